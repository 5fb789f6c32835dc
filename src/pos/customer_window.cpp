/*
 * Takes a new customer's data and inserts one row in CLIENTES. The constructor builds the form and
 * fills the VAT and payment lists from the database, selecting the defaults held in Parametros.
 * When the name is left, eventFilter proposes it as the business name; when the postcode is left,
 * it looks up the province and town. OK runs btnOKClick, and the dialog is accepted only when that
 * returns true. The TDM is held by reference and must outlive the dialog.
 */
#include "pos/customer_window.h"

#include "common/parameters.h"
#include "pos/data_module.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace pos {

TFCliente::TFCliente(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FCliente");
    setWindowTitle("Ficha de Cliente");
    auto* form = new QFormLayout(this);
    auto edit = [this](const QString& nombre, int largo) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nombre);
        e->setMaxLength(largo);
        return e;
    };
    eNombre = edit("eNombre", 50);
    eRazonSocial = edit("eRazonSocial", 100);
    eCalle = edit("eCalle", 100);
    eDistrito = edit("eDistrito", 5);
    eCiudad = edit("eCiudad", 50);
    eProvincia = edit("eProvincia", 20);
    eTel1 = edit("eTel1", 20);
    eTel2 = edit("eTel2", 20);
    eFax = edit("eFax", 20);
    eNIF = edit("eNIF", 12);
    eContacto = edit("eContacto", 50);
    eMail = edit("eMail", 100);
    cbIVA = new QComboBox(this);
    cbIVA->setObjectName("cbIVA");
    cbRecargo = new QCheckBox("Recargo Equivalencia", this);
    cbRecargo->setObjectName("cbRecargo");
    cbFormaPago = new QComboBox(this);
    cbFormaPago->setObjectName("cbFormaPago");
    pmPoblaciones = new QMenu(this);
    pmPoblaciones->setObjectName("pmPoblaciones");

    form->addRow("Nombre", eNombre);
    form->addRow(QStringLiteral("Razón Social"), eRazonSocial);
    form->addRow(QStringLiteral("Dirección"), eCalle);
    auto* poblacion = new QHBoxLayout;
    poblacion->addWidget(eDistrito);
    poblacion->addWidget(eCiudad, 1);
    form->addRow(QStringLiteral("CP-Población"), poblacion);
    form->addRow("Provincia", eProvincia);
    auto* telefonos = new QHBoxLayout;
    telefonos->addWidget(eTel1);
    telefonos->addWidget(new QLabel(QStringLiteral("Móvil"), this));
    telefonos->addWidget(eTel2);
    telefonos->addWidget(new QLabel("Fax", this));
    telefonos->addWidget(eFax);
    form->addRow("Tels: Fijo", telefonos);
    form->addRow("NIF", eNIF);
    form->addRow("Contacto", eContacto);
    form->addRow("E-Mail", eMail);
    form->addRow("Tipo de IVA", cbIVA);
    form->addRow(QString(), cbRecargo);
    form->addRow("Forma de pago", cbFormaPago);
    auto* caja = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = caja->button(QDialogButtonBox::Ok);
    btnOK->setObjectName("btnOK");
    btnCancel = caja->button(QDialogButtonBox::Cancel);
    btnCancel->setObjectName("btnCancel");
    form->addRow(caja);
    connect(caja, &QDialogButtonBox::accepted, this, [this] {
        // Stays false unless btnOKClick returns true, so a refused customer leaves the dialog open
        // with what was typed.
        bool hecho = false;
        ui::guard([&] { hecho = btnOKClick(); });
        if (hecho) accept();
    });
    connect(caja, &QDialogButtonBox::rejected, this, &QDialog::reject);

    cbIVA->addItems(dm.ListaTabla("TIPOS_DE_IVA", "DESCRIPCION"));
    // The list shows descriptions while Parametros holds the type's code, so the code is turned
    // into its description first. The items must be in before findText; with no match it gives -1
    // and nothing is selected.
    cbIVA->setCurrentIndex(cbIVA->findText(
        dm.DatabaseMAESTROS.scalar("SELECT DESCRIPCION FROM TIPOS_DE_IVA WHERE TIPO = :T", {{"T", Parametros.TipoIVA}})
            .asString()));
    cbFormaPago->addItems(dm.ListaTabla("FORMAS_DE_PAGO", "FORMA_PAGO"));
    cbFormaPago->setCurrentIndex(cbFormaPago->findText(Parametros.FormaDePagoFactura));

    eNombre->installEventFilter(this);
    eDistrito->installEventFilter(this);
    eNombre->setFocus();
}

// Acts when a field loses focus, and hands the event on so the edit still handles it. The business
// name is filled only while empty, so one already typed is kept; the postcode is looked up each
// time it is left, so a corrected one is searched again.
bool TFCliente::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusOut) {
        if (o == eNombre && eRazonSocial->text().isEmpty()) eRazonSocial->setText(eNombre->text());
        if (o == eDistrito) ui::guard([this] { eDistritoExit(); });
    }
    return QDialog::eventFilter(o, e);
}

void TFCliente::eDistritoExit() {
    const QString cp = eDistrito->text().trimmed();
    // An incomplete postcode changes nothing and leaves the focus where the user went.
    if (cp.size() != 5) return;
    bool numero = false;
    // The first two digits are the province's code: "08001" gives 8. toInt also accepts a sign, as
    // in "+8", so both characters are checked as digits too.
    const int provincia = cp.left(2).toInt(&numero);
    if (numero && cp.at(0).isDigit() && cp.at(1).isDigit())
        eProvincia->setText(
            dm_.DatabaseMAESTROS.scalar("SELECT PROVINCIA FROM PROVINCIAS WHERE CODIGO = :C", {{"C", provincia}})
                .asString());
    // The towns are searched by the whole postcode as text, which keeps its leading zero.
    db::Query q(dm_.DatabaseMAESTROS, "SELECT PUEBLO FROM PUEBLOS WHERE CODIGO_POSTAL = :CP ORDER BY PUEBLO");
    q.setParam("CP", cp);
    q.execute();
    QStringList pueblos;
    while (q.next()) pueblos << q.value(0).asString();
    // One town is written at once, several go to the menu, and with none eCiudad keeps its text.
    if (pueblos.size() == 1) {
        eCiudad->setText(pueblos.first());
    } else if (pueblos.size() > 1) {
        // Removes the towns of the former lookup, which would otherwise stay in the menu.
        pmPoblaciones->clear();
        for (const QString& p : pueblos)
            connect(pmPoblaciones->addAction(p), &QAction::triggered, this, [this, p] { eCiudad->setText(p); });
        // popup returns at once, so the focus moves to eNIF while the menu is still open; the town
        // is written when one is chosen.
        pmPoblaciones->popup(eCiudad->mapToGlobal(QPoint(0, eCiudad->height())));
    }
    eNIF->setFocus();
}

bool TFCliente::btnOKClick() {
    if (eNombre->text().trimmed().isEmpty()) {
        ui::Messages::error("Escriba el nombre del cliente");
        eNombre->setFocus();
        return false;
    }
    QString tipo;
    // GetIVAPorNombre hands back the rate here; the customer's row takes only the type.
    int iva = 0;
    // An unknown description: its message, and the customer without a VAT type.
    if (!dm_.GetIVAPorNombre(cbIVA->currentText(), tipo, iva)) tipo.clear();
    // A refused insert shows the database's message and returns false, so the user can correct the
    // fields and try again.
    try {
        // Discount and risk start at 0. The surcharge goes in as the text "1" or "0", and the
        // payment method as the text shown, empty when none is selected.
        dm_.DatabaseMAESTROS.execute(
            "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CALLE, DISTRITO, CIUDAD, PROVINCIA, NIF, CONTACTO, TELEFONO1, "
            "TELEFONO2, EMAIL, FAX, TIPO_IVA, TIPO_RE, FORMA_PAGO, DESCUENTO, RIESGO) VALUES (:NOMBRE, :RAZON, :CALLE, "
            ":DISTRITO, :CIUDAD, :PROVINCIA, :NIF, :CONTACTO, :TEL1, :TEL2, :EMAIL, :FAX, :TIPO_IVA, :TIPO_RE, :FORMA, "
            "0, 0)",
            {{"NOMBRE", eNombre->text()},
             {"RAZON", eRazonSocial->text()},
             {"CALLE", eCalle->text()},
             {"DISTRITO", eDistrito->text()},
             {"CIUDAD", eCiudad->text()},
             {"PROVINCIA", eProvincia->text()},
             {"NIF", eNIF->text()},
             {"CONTACTO", eContacto->text()},
             {"TEL1", eTel1->text()},
             {"TEL2", eTel2->text()},
             {"EMAIL", eMail->text()},
             {"FAX", eFax->text()},
             {"TIPO_IVA", tipo},
             {"TIPO_RE", cbRecargo->isChecked() ? "1" : "0"},
             {"FORMA", cbFormaPago->currentText()}});
    } catch (const db::Error& e) {
        ui::Messages::error(e.message());
        return false;
    }
    return true;
}

}  // namespace pos
