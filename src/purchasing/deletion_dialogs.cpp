/*
 * Asks for the first and last number of the orders to delete, in one form for customers and one
 * for the warehouse. It deletes nothing itself: OK ends in done(), which has Rango convert both
 * fields and keeps the dialog open if that fails. The help button and F1 open the same topic,
 * chosen when the dialog is built.
 */
#include "purchasing/deletion_dialogs.h"

#include "core/windows/help_viewer.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace purchasing {

RangoPedidosDlg::RangoPedidosDlg(bool clientes, QWidget* parent)
    : QDialog(parent), ayuda_(clientes ? "EliminarPedidosdeVenta.html" : "elim_alb_almacen.html") {
    setObjectName(clientes ? "FSelPedVentasEliminar" : "SelPedidosAmacenDlg");
    setWindowTitle(QString::fromUtf8(clientes ? "Eliminar Pedidos de Clientes" : "Eliminar Pedidos de Almacén"));
    auto* f = new QFormLayout;
    pNum = new QLineEdit("0", this);
    pNum->setObjectName("pNum");
    uNum = new QLineEdit("0", this);
    uNum->setObjectName("uNum");
    f->addRow(QStringLiteral("Primer número de pedido"), pNum);
    f->addRow(QStringLiteral("Ultimo número de pedido"), uNum);
    // Only the customer form creates this box; in the warehouse form the member is not assigned
    // here and must not be relied on.
    if (clientes) {
        cbBorrarNoCompletos = new QCheckBox("Eliminar tambien pedidos no completos", this);
        cbBorrarNoCompletos->setObjectName("cbBorrarNoCompletos");
        f->addRow(cbBorrarNoCompletos);
    }
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OKBtn");
    // Makes Enter in a number field act as OK.
    ok->setDefault(true);
    auto* cancelar = new QPushButton("Cancelar", this);
    cancelar->setObjectName("CancelBtn");
    auto* ayuda = new QPushButton("&Ayuda", this);
    ayuda->setObjectName("HelpBtn");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [this] { ui::guard([this] { TFHelp::MuestraTema(ayuda_); }); });
    botones->addWidget(ok);
    botones->addWidget(cancelar);
    botones->addWidget(ayuda);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(f);
    capa->addLayout(botones);
}

// Both outputs are written even on failure, with 0 for a text that is no number, so use them only
// when this returns true. Spaces around a number are accepted, an empty field is not. The error
// message is shown here, so callers need not add one.
bool RangoPedidosDlg::Rango(int& primero, int& ultimo) const {
    bool ok1 = false, ok2 = false;
    primero = pNum->text().trimmed().toInt(&ok1);
    ultimo = uNum->text().trimmed().toInt(&ok2);
    if (ok1 && ok2) return true;
    ui::Messages::error(QStringLiteral("Los números de pedido deben ser números enteros."));
    return false;
}

void RangoPedidosDlg::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        ui::guard([this] { TFHelp::MuestraTema(ayuda_); });
        // Accepting the event keeps it from being passed on to the parent widget.
        return e->accept();
    }
    // The base class still has to get the other keys, as it handles Enter and Escape.
    QDialog::keyPressEvent(e);
}

void RangoPedidosDlg::done(int r) {
    // A range that is no range keeps the dialog open: nothing would be deleted as asked.
    int p = 0, u = 0;
    // accept() and reject() both end up in done(), so one check covers every way of confirming.
    // Cancelling skips it, so a bad number does not keep the user in the dialog. `p` and `u` serve
    // only the check.
    if (r == QDialog::Accepted && !Rango(p, u)) return;
    QDialog::done(r);
}

}  // namespace purchasing
