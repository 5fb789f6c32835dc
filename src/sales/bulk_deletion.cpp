/*
 * Collects from the user a range of delivery note numbers, a range of series and one flag, and
 * hands them to the caller in a RangoEliminacion. Pide drives the exchange: it runs the form
 * modally, OK goes through the overridden accept, which keeps the form open until both numbers
 * parse, and Pide then copies the widgets into the caller's struct. On Cancel that struct is left
 * as it was. The help button and F1 open the same topic.
 */
#include "sales/bulk_deletion.h"

#include "core/windows/help_viewer.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace sales {

namespace {
const char* const kAyudaEliminar = "EliminarAlbaranesdeAlmacen.html";
}

TFSelAlbVentasEliminar::TFSelAlbVentasEliminar(QWidget* parent) : QDialog(parent) {
    setObjectName("FSelAlbVentasEliminar");
    setWindowTitle("Eliminar Albaranes de Venta Facturados");
    auto campo = [this](const char* nombre, const QString& valor, int largo) {
        auto* e = new QLineEdit(valor, this);
        e->setObjectName(nombre);
        e->setMaxLength(largo);
        return e;
    };
    pNum = campo("pNum", "0", 10);
    uNum = campo("uNum", "0", 10);
    pSer = campo("pSer", "", 2);
    uSer = campo("uSer", "", 2);
    cbBorrarNoFactuados = new QCheckBox("Eliminar tambien albaranes no facturados", this);
    cbBorrarNoFactuados->setObjectName("cbBorrarNoFactuados");
    OKBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("Cancel", this);
    HelpBtn = new QPushButton("&Ayuda", this);
    // Enter in a text field presses OK, so it goes through the same check as a click.
    OKBtn->setDefault(true);

    auto* l = new QGridLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Primer número de albarán"), this), 0, 0);
    l->addWidget(pNum, 0, 1, 1, 3);
    l->addWidget(new QLabel(QStringLiteral("Ultimo número de albarán"), this), 1, 0);
    l->addWidget(uNum, 1, 1, 1, 3);
    l->addWidget(new QLabel("Series de Factura de Ventas", this), 2, 0);
    l->addWidget(pSer, 2, 1);
    l->addWidget(new QLabel("a", this), 2, 2);
    l->addWidget(uSer, 2, 3);
    l->addWidget(cbBorrarNoFactuados, 3, 0, 1, 4);
    auto* b = new QHBoxLayout;
    b->addStretch();
    for (QPushButton* p : {OKBtn, CancelBtn, HelpBtn}) b->addWidget(p);
    l->addLayout(b, 4, 0, 1, 4);
    connect(OKBtn, &QPushButton::clicked, this, &TFSelAlbVentasEliminar::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema(kAyudaEliminar); }); });
}

void TFSelAlbVentasEliminar::accept() {
    // Each text must parse as an int once trimmed: " 12 " passes, while an empty field, "12a" and
    // "9999999999" do not. The last fits the ten characters allowed but exceeds the largest int,
    // 2147483647. The first field refused stops the check and gets the focus with its text
    // selected, so typing replaces it.
    for (QLineEdit* e : {pNum, uNum}) {
        bool ok = false;
        e->text().trimmed().toInt(&ok);
        if (!ok) {
            ui::Messages::error(QStringLiteral("«%1» no es un número de albarán.").arg(e->text()));
            e->setFocus();
            e->selectAll();
            return;
        }
    }
    QDialog::accept();
}

bool TFSelAlbVentasEliminar::Pide(registry::Entradas::RangoEliminacion& rango) {
    if (exec() != QDialog::Accepted) return false;
    // These conversions need no check of their own, because exec returns Accepted only after
    // accept has parsed the same trimmed texts.
    rango.primero = pNum->text().trimmed().toInt();
    rango.ultimo = uNum->text().trimmed().toInt();
    rango.primeraSerie = pSer->text();
    rango.ultimaSerie = uSer->text();
    rango.tambienPendientes = cbBorrarNoFactuados->isChecked();
    return true;
}

void TFSelAlbVentasEliminar::keyPressEvent(QKeyEvent* e) {
    // F1 is consumed here; other keys must reach QDialog, which handles Enter and Escape.
    if (e->key() == Qt::Key_F1) {
        ui::guard([] { TFHelp::MuestraTema(kAyudaEliminar); });
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace sales
