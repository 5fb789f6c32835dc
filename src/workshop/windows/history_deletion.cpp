/*
 * Asks for a range of repair numbers, confirms it and hands it to the repairs area of the data
 * module, which does the deletion. The OK button runs Elimina under a guard and closes the window
 * only on a result of zero or more.
 */
#include "workshop/windows/history_deletion.h"

#include "core/windows/help_viewer.h"
#include "datamodule/areas/repairs.h"
#include "platform/ui/messages.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace workshop {

namespace {
constexpr const char* kAyuda = "EliminarReparacionesdelHistorico.html";
}  // namespace

TFBorraHistorico::TFBorraHistorico(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FBorraHistorico");
    setWindowTitle(QStringLiteral("Eliminar Reparaciones del Histórico"));
    auto* capa = new QVBoxLayout(this);
    auto* campos = new QFormLayout;
    ePrimero = new QLineEdit("0", this);
    ePrimero->setObjectName("ePrimero");
    eUltimo = new QLineEdit("0", this);
    eUltimo->setObjectName("eUltimo");
    campos->addRow(QStringLiteral("Primer número de reparación a eliminar"), ePrimero);
    campos->addRow(QStringLiteral("Ultimo número de reparación a eliminar"), eUltimo);
    capa->addLayout(campos);
    auto* fila = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    auto* cancelar = new QPushButton("Cancelar", this);
    auto* ayuda = new QPushButton("A&yuda", this);
    for (QPushButton* b : {ok, cancelar, ayuda}) fila->addWidget(b);
    capa->addLayout(fila);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        ui::guard([&] {
            // A range that holds no orders gives 0 and closes the window. Refused numbers or a No
            // give -1, and an error leaves through the guard; in these cases the window stays with
            // the numbers as typed.
            if (Elimina() >= 0) accept();
        });
    });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { TFHelp::MuestraTema(kAyuda); });
}

int TFBorraHistorico::Elimina() {
    bool ok1 = false, ok2 = false;
    // Spaces around the number are accepted. An empty box, "12.5" or a number too large for an int
    // such as 3000000000 clears the flag, and the range is refused before the question is asked.
    const int primero = ePrimero->text().trimmed().toInt(&ok1);
    const int ultimo = eUltimo->text().trimmed().toInt(&ok2);
    if (!ok1 || !ok2) {
        ui::Messages::error(QStringLiteral("Los números de reparación deben ser números enteros."));
        return -1;
    }
    if (!ui::Messages::askYes("Desea eliminar las Reparaciones Seleccionadas ?")) return -1;
    return dm_.Reparaciones().BorraHistorico(primero, ultimo);
}

void TFBorraHistorico::keyPressEvent(QKeyEvent* e) {
    // Plain F1 is consumed here; Ctrl+F1 goes on to QDialog.
    if (e->key() == Qt::Key_F1 && !(e->modifiers() & Qt::ControlModifier)) {
        TFHelp::MuestraTema(kAyuda);
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace workshop
