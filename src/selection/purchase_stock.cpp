// Warehouse notes (a listing and a print by range) and the stock-movement
// date dialog.

#include "selection/purchase_lookups.h"
#include "selection/purchase_windows.h"

#include "core/utils/identifiers.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/query.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/messages.h"
#include "platform/ui/edit_mask.h"
#include "platform/ui/masked_line_edit.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace seleccion {

namespace {

// The folder for document mode; the listing uses the shorter one given to the base constructor. It
// is decoded with fromUtf8 on use because the name has accents.
constexpr const char* kCarpetaAlbaranesAlmacen = "Almacén/Albaranes de Almacén/";

// The warehouse's name; null when no warehouse has the code.
QString nombreAlmacenNota(db::Connection& c, const QString& almacen) {
    db::Query q(c, "SELECT NOMBRE FROM NOMBRES_ALMACENES WHERE ALMACEN = :ALMACEN");
    q.setParam("ALMACEN", almacen);
    q.execute();
    // The null string is the sign for an unknown code, which muestraNombreAlmacen tests with
    // isNull().
    return q.next() ? q.value(0).asString() : QString();
}

QLineEdit* editNombreAlmacen(QWidget* parent, const QString& nombre) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nombre);
    // The name is filled in by the program only: it cannot be typed over, and without a focus
    // policy the Tab key passes it by.
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

}  // namespace

// Serves both the listing and the document print. Numbers, dates and warehouses filter the note's
// header, article codes filter its lines, and the two tables are linked by NUMERO.
TFImpAlbaranesAlmacen::TFImpAlbaranesAlmacen(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFImpAlbaranesAlmacen", QStringLiteral("Selección Albaranes Almacén"),
                       QStringLiteral("Albaranes de Almacén/"), parent) {
    sinExportacion();
    enlazaDetalle("LINEAS_ALBARANES_ALM", "CABECERAS_ALBARANES_ALMACEN", "NUMERO");
    seccion("Albaranes");
    numeros_ = rangoNumero(QStringLiteral("Números"), {"pNum", "NUMERO1"}, {"uNum", "NUMERO2"},
                           "CABECERAS_ALBARANES_ALMACEN", "NUMERO BETWEEN :pNum AND :uNum)");
    const RangoFechas fechas =
        rangoFechas("Fechas", {"cbTodasFechas", "Todas las Fechas"}, {"pFec", "F_ENTRADA1"}, {"uFec", "F_ENTRADA2"},
                    "CABECERAS_ALBARANES_ALMACEN", "FECHA BETWEEN :pFec AND :uFec)");
    // These pickers start enabled, their box ticked all the same.
    fechas.desde->setEnabled(true);
    fechas.hasta->setEnabled(true);
    botonBusqueda(rangoTexto("Recambios", {"pCod", "CODIGO_ARTICULO1"}, {"uCod", "CODIGO_ARTICULO2"},
                             "LINEAS_ALBARANES_ALM", "CODIGO_RECAMBIO BETWEEN :pCod AND :uCod)"),
                  BuscaOrdenado(this, "ARTICULOS", "CODIGO_ARTICULO"));

    auto* almOrigen = new ui::DbEdit(this);
    almOrigen->setObjectName("pAlm");
    almOrigen->bind(this->origen(), "ALMACEN1");
    almOrigen->setMaxLength(2);
    auto* almDestino = new ui::DbEdit(this);
    almDestino->setObjectName("uAlm");
    almDestino->bind(this->origen(), "ALMACEN2");
    almDestino->setMaxLength(2);
    nombreOrigen_ = editNombreAlmacen(this, "eNombreOrigen");
    nombreDestino_ = editNombreAlmacen(this, "eNombreDestino");
    anadeFila("Almacenes: Origen", almOrigen, nombreOrigen_);
    anadeFila("Destino", almDestino, nombreDestino_);
    // Origin and destination are separate columns, so each edit filters its own and an empty one
    // adds nothing. Filling both gives two conditions, each with its own parameter.
    agregaCondicion([almOrigen, almDestino](Condiciones& c) {
        if (!almOrigen->text().isEmpty()) {
            c.agrega("CABECERAS_ALBARANES_ALMACEN", "ALMACEN_ORIGEN = :pAlm)", {almOrigen->text()});
            c.describe("Origen", almOrigen->text());
        }
        if (!almDestino->text().isEmpty()) {
            c.agrega("CABECERAS_ALBARANES_ALMACEN", "ALMACEN_DESTINO = :uAlm)", {almDestino->text()});
            c.describe("Destino", almDestino->text());
        }
    });
    // The chosen warehouse's name beside the edit it went into.
    const BuscaClave almacenes = BuscaOrdenado(this, "NOMBRES_ALMACENES", "ALMACEN");
    // One lookup serves both edits, and the address of the edit tells which name field to fill.
    // Cancelling leaves the name alone. The name is set here because changing a QLineEdit from
    // code does not emit editingFinished. Unlike a typed code, a key with no warehouse would empty
    // the field, as a null string clears it.
    botonBusqueda({almOrigen, almDestino}, [this, almOrigen, almacenes](ui::DbEdit& e, QString& clave) {
        if (!almacenes(e, clave)) return false;
        (&e == almOrigen ? nombreOrigen_ : nombreDestino_)
            ->setText(nombreAlmacenNota(this->dm().DatabaseMAESTROS, clave));
        return true;
    });
    // This is the path for typed codes: the name is looked up when the user presses Enter or
    // leaves the edit.
    connect(almOrigen, &ui::DbEdit::editingFinished, this,
            [this, almOrigen] { muestraNombreAlmacen(almOrigen, nombreOrigen_); });
    connect(almDestino, &ui::DbEdit::editingFinished, this,
            [this, almDestino] { muestraNombreAlmacen(almDestino, nombreDestino_); });
    terminaFormulario();
}

// Hides the base overload that takes a folder; the using declaration in the class keeps that one
// callable too.
int TFImpAlbaranesAlmacen::SeleccionaDocumento() {
    return VentanaSeleccion::SeleccionaDocumento(QString::fromUtf8(kCarpetaAlbaranesAlmacen));
}

// Both ends get the same number, which leaves one note in the range. The print opener calls this
// after construction and before SeleccionaDocumento.
void TFImpAlbaranesAlmacen::PresetNumero(int numero) {
    fila()["NUMERO1"].setValue(numero);
    fila()["NUMERO2"].setValue(numero);
}

void TFImpAlbaranesAlmacen::muestraNombreAlmacen(QLineEdit* edit, QLineEdit* nombre) {
    ui::guard([&] {
        const QString n = nombreAlmacenNota(dm().DatabaseMAESTROS, edit->text());
        // A code no warehouse has leaves the name shown.
        if (!n.isNull()) nombre->setText(n);
    });
}

// Builds the dialog once, with empty fields; Lista fills them at each showing. The fields are not
// bound to a data row, so the results are read through the accessors.
TFSelMovimientosAlmacen::TFSelMovimientosAlmacen(QWidget* parent) : QDialog(parent) {
    setObjectName("TFSelMovimientosAlmacen");
    setWindowTitle(QStringLiteral("Selección Movimientos Almacén"));
    auto* l = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    // The program's date mask is converted to Qt's notation before the edits can use it. Lista
    // checks the same mask to choose a date format that fits.
    const QString mascara = ui::EditMask::parse(utils::GetMascaraFecha()).inputMask;
    auto fecha = [&](const char* nombre) {
        auto* e = new ui::MaskedLineEdit(this);
        e->setObjectName(nombre);
        e->setInputMask(mascara);
        return e;
    };
    primeraFecha_ = fecha("ePrimeraFecha");
    ultimaFecha_ = fecha("eUltimaFecha");
    primerCodigo_ = new QLineEdit(this);
    primerCodigo_->setObjectName("ePrimerCodigo");
    ultimoCodigo_ = new QLineEdit(this);
    ultimoCodigo_->setObjectName("eUltimoCodigo");
    f->addRow("Primera Fecha", primeraFecha_);
    f->addRow("Ultima Fecha", ultimaFecha_);
    f->addRow(QStringLiteral("Primer Código"), primerCodigo_);
    f->addRow(QStringLiteral("Ultimo Código"), ultimoCodigo_);
    l->addLayout(f);
    auto* botones = new QDialogButtonBox(this);
    auto boton = [&](const char* nombre, const QString& texto, QDialogButtonBox::ButtonRole papel) {
        QPushButton* b = botones->addButton(texto, papel);
        b->setObjectName(nombre);
        return b;
    };
    QPushButton* pantalla = boton("bbPantalla", "Pantalla", QDialogButtonBox::AcceptRole);
    QPushButton* impresora = boton("bbImpresora", "&Impresora", QDialogButtonBox::AcceptRole);
    QPushButton* cancelar = boton("bbCancelar", "Cancelar", QDialogButtonBox::RejectRole);
    QPushButton* ayuda = boton("bbAyuda", "A&yuda", QDialogButtonBox::HelpRole);
    // Nothing listens to the button box's own signals, so the dialog closes only through these
    // connections. Pantalla and Impresora both accept, and the caller gets the same result for
    // either.
    connect(pantalla, &QPushButton::clicked, this, &QDialog::accept);
    connect(impresora, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Help leaves the dialog open, as it neither accepts nor rejects.
    connect(ayuda, &QPushButton::clicked, this, [] { TFHelp::MuestraTema("index.html"); });
    l->addWidget(botones);
}

// Starts from fresh values at each call, so what was typed the last time is lost. The fields keep
// their text after the dialog closes, and the caller reads them then.
int TFSelMovimientosAlmacen::Lista(const QString& informe) {
    informe_ = informe;
    // The text must have as many year digits as the mask has places: 14 March 2024 is written
    // 14/03/2024 under a mask with 0000 in it, and 14/03/24 otherwise.
    const QString formato = utils::GetMascaraFecha().contains("0000") ? "dd/MM/yyyy" : "dd/MM/yy";
    // This goes back 365 days, not a calendar year: from 14/03/2025 it gives 14/03/2024, but from
    // 14/03/2024, across a leap day, it gives 15/03/2023.
    primeraFecha_->setText(QDate::currentDate().addDays(-365).toString(formato));
    ultimaFecha_->setText(QDate::currentDate().toString(formato));
    // An empty first code and a last one made of z give a wide range to start from.
    primerCodigo_->clear();
    ultimoCodigo_->setText("zzzzzzzzzzzzzzzz");
    // Closing the window or pressing Escape counts as cancelling and also gives 2.
    return exec() == QDialog::Accepted ? 1 : 2;
}

}  // namespace seleccion
