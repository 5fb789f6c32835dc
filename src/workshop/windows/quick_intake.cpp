/*
 * Creates a batch of equal repair orders from one form. The drop-downs query the database when
 * they open: types depend on the brand chosen, and models on brand and type, so a change higher up
 * blanks the fields below it. GenerarReparaciones checks the count, then has the repairs area make
 * the orders one by one on the shared TReparaciones dataset, moving the bar after each. An error
 * ends the loop, the half-made order is cancelled, and the closing message still gives the number
 * made.
 */
#include "workshop/windows/quick_intake.h"

#include "core/windows/help_viewer.h"
#include "datamodule/areas/repairs.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

namespace workshop {

void ComboAlAbrir::ponLista(const QStringList& items) {
    // Refilling changes the edit text several times. Unblocked, those changes would reach the
    // handlers that blank the type and the model, and merely opening a list would wipe the user's
    // choices.
    const QSignalBlocker b(this);
    // Must be read before clear, which empties the edit text; addItems then puts the first item in
    // its place.
    const QString texto = currentText();
    clear();
    addItems(items);
    setEditText(texto);
}

void ComboAlAbrir::showPopup() {
    // Runs before the base call so that the popup opens with the new list. If the query fails, the
    // guard deals with the error and the popup opens with the items it had.
    if (antesDeAbrir) ui::guard(antesDeAbrir);
    QComboBox::showPopup();
}

TFReciclado::TFReciclado(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FReciclado");
    setWindowTitle(QStringLiteral("Entrada Rápida de Aparatos"));
    auto* capa = new QFormLayout(this);
    auto combo = [this](const char* nombre) {
        auto* c = new ComboAlAbrir(this);
        c->setObjectName(nombre);
        c->setEditable(true);
        // Text typed by hand stays in the edit box and is not added to the list on Enter.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(300);
        return c;
    };
    cbEmpresa = combo("cbEmpresa");
    cbTipo = combo("cbTipo");
    cbMarca = combo("cbMarca");
    cbModelo = combo("cbModelo");
    cbContador = combo("cbContador");
    eUnidades = new QLineEdit(this);
    eUnidades->setObjectName("eUnidades");
    eUnidades->setMaximumWidth(80);
    eSuReferencia = new QLineEdit(this);
    eSuReferencia->setObjectName("eSuReferencia");
    Progreso = new QProgressBar(this);
    Progreso->setValue(0);
    capa->addRow("Empresa", cbEmpresa);
    capa->addRow("Tipo", cbTipo);
    capa->addRow("Marca", cbMarca);
    capa->addRow("Modelo", cbModelo);
    capa->addRow("Udes.", eUnidades);
    capa->addRow("Su Referencia", eSuReferencia);
    capa->addRow("Contador", cbContador);
    capa->addRow(Progreso);
    auto* botones = new QHBoxLayout;
    auto* generar = new QPushButton("Generar Reparaciones", this);
    auto* salir = new QPushButton("Salir", this);
    auto* ayuda = new QPushButton("Indice de la Ayuda", this);
    for (QPushButton* b : {generar, salir, ayuda}) {
        b->setAutoDefault(false);
        botones->addWidget(b);
    }
    capa->addRow(botones);

    cbMarca->addItems(lista("SELECT DISTINCT MARCA FROM MODELOS ORDER BY MARCA", {}));
    // Filling an empty combo selects its first item; this leaves the brand blank at the start. It
    // comes before the connections, so no handler runs yet.
    cbMarca->setEditText(QString());
    // Fires at each typed character as well as on a choice. The model is cleared explicitly
    // because clearing a type that is already empty sends no signal to the handler below.
    connect(cbMarca, &QComboBox::currentTextChanged, this, [this] {
        cbTipo->setEditText(QString());
        cbModelo->setEditText(QString());
    });
    connect(cbTipo, &QComboBox::currentTextChanged, this, [this] { cbModelo->setEditText(QString()); });
    cbTipo->antesDeAbrir = [this] { cbTipo->ponLista(Tipos()); };
    cbModelo->antesDeAbrir = [this] { cbModelo->ponLista(Modelos()); };
    cbContador->antesDeAbrir = [this] { cbContador->ponLista(Contadores()); };
    // Text typed beforehand works as a search: the list holds only the matching names and the
    // first one replaces the text. With no match the typed text stays, and with an empty box the
    // full list opens with nothing chosen.
    cbEmpresa->antesDeAbrir = [this] {
        const bool filtrado = !cbEmpresa->currentText().isEmpty();
        cbEmpresa->ponLista(Empresas());
        if (filtrado && cbEmpresa->count() > 0) cbEmpresa->setCurrentIndex(0);
    };
    connect(generar, &QPushButton::clicked, this, [this] { GenerarReparaciones(); });
    connect(salir, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { TFHelp::MuestraTema("EntradaRapidadeAparatos.html"); });
}

// Returns the first column of each row, in the query's order. Typed values travel as parameters,
// so a quote in a name does not break the SQL.
QStringList TFReciclado::lista(const QString& sql, const QList<std::pair<QString, QString>>& params) const {
    db::Query q(dm_.DatabaseMAESTROS, sql);
    for (const auto& [nombre, valor] : params) q.setParam(nombre, valor);
    q.execute();
    QStringList r;
    while (q.next()) r << q.value(0).asString();
    return r;
}

QStringList TFReciclado::Empresas() const {
    const QString texto = cbEmpresa->currentText();
    if (texto.isEmpty()) return lista("SELECT NOMBRE FROM CLIENTES ORDER BY NOMBRE", {});
    // Finds the text anywhere in the name, with both sides in upper case: "gar" becomes GAR and
    // matches "Talleres Garrido". POSITION has no wildcards, so % and _ are plain characters.
    return lista("SELECT NOMBRE FROM CLIENTES WHERE POSITION(:TEXTO IN UPPER(NOMBRE)) > 0 ORDER BY NOMBRE",
                 {{"TEXTO", texto.toUpper()}});
}

QStringList TFReciclado::Tipos() const {
    return lista("SELECT DISTINCT TIPO FROM MODELOS WHERE MARCA = :MARCA ORDER BY TIPO",
                 {{"MARCA", cbMarca->currentText()}});
}

QStringList TFReciclado::Modelos() const {
    return lista("SELECT DISTINCT MODELO FROM MODELOS WHERE MARCA = :MARCA AND TIPO = :TIPO ORDER BY MODELO",
                 {{"MARCA", cbMarca->currentText()}, {"TIPO", cbTipo->currentText()}});
}

QStringList TFReciclado::Contadores() const {
    // The first nine characters are exactly the length of RESGUARDO, so "Resguardo" and
    // "RESGUARDO2" are both listed.
    return lista(
        "SELECT DOCUMENTO FROM CONTADORES WHERE UPPER(SUBSTRING(DOCUMENTO FROM 1 FOR 9)) = 'RESGUARDO' "
        "ORDER BY DOCUMENTO",
        {});
}

int TFReciclado::GenerarReparaciones() {
    // An empty choice keeps the counter the orders use now.
    if (const QString contador = cbContador->currentText().trimmed(); !contador.isEmpty())
        dm_.Reparaciones().NombreContadorResguardo = contador;
    bool ok = false;
    const int n = eUnidades->text().trimmed().toInt(&ok);
    // An empty box, "2.5" or -3 is refused with a message. A zero passes this test and ends just
    // below without one.
    if (!ok || n < 0) {
        ui::Messages::error(eUnidades->text() + QStringLiteral(" no es un número."));
        return 0;
    }
    if (n == 0) return 0;

    db::TableDataset& R = *dm_.TReparaciones;
    Progreso->setRange(0, n);
    Progreso->setValue(0);
    // Each order is saved (and committed) on its own: an error stops the run
    // and the orders made before it stay, as the closing count says.
    int hechas = 0;
    {
        // Keeps bound controls from following each new record. The inner block ends its life
        // before the refresh below, which can then reach the screen.
        const db::ControlsDisabled sinPantalla(R);
        ui::guard([&] {
            try {
                if (!R.isActive()) R.open();
                // The counter lives outside the guard and goes up only after an order is made.
                // With 5 asked for and an error in the third, it stays at 2, and that is the
                // number told and returned.
                for (; hechas < n; ++hechas) {
                    dm_.Reparaciones().GeneraReparacion(cbEmpresa->currentText(), cbMarca->currentText(),
                                                        eSuReferencia->text(), cbModelo->currentText(),
                                                        cbTipo->currentText());
                    Progreso->setValue(hechas + 1);
                    // Repaints the bar but holds back the user's input, so the form's fields, read
                    // anew for each order, cannot change halfway through the batch.
                    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                }
            } catch (...) {
                // The order left half-made is not kept.
                ui::guard([&] {
                    // The guard around the cancel keeps an error in it from taking the place of
                    // the first one, which is thrown again below for the outer guard.
                    if (R.isEditing()) R.cancel();
                });
                throw;
            }
        });
    }
    ui::guard([&] {
        // A refresh would disturb a row still in editing, which can remain if the cancel failed.
        if (R.isActive() && !R.isEditing()) R.refresh();
    });
    // Shown after a failed run too, even when the count is 0.
    ui::Messages::information(hechas == 1 ? QStringLiteral("Creada 1 reparación.")
                                          : QStringLiteral("Creadas %1 reparaciones.").arg(hechas));
    return hechas;
}

void TFReciclado::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        TFHelp::MuestraTema("EntradaRapidadeAparatos.html");
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace workshop
