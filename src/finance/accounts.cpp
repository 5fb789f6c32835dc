/*
 * Gives customers and suppliers new account codes, and rewrites the codes stored on sales and
 * purchase invoices, each job from its own dialog with two progress bars. The work is done by two
 * free functions that know nothing of the dialogs: they report through a callback, which moves a
 * bar and runs pending events so that the window repaints and takes clicks. Numbering the cards is
 * one transaction that the callback can stop, undoing it whole. The invoice job goes invoice by
 * invoice, passes over those the database refuses and has no stop. Both finish the customer side
 * before they start on the supplier side.
 */
#include "finance/accounts.h"

#include "common/parameters.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace finance {

namespace {

// The table name is pasted into the SQL because a name cannot be a bound parameter, so pass fixed
// names, never typed text. The order matters: GeneraCuentas asks for its numbers in the order of
// this list.
QStringList nombresDe(db::Connection& c, const QString& tabla) {
    db::Query q(c, QString("SELECT NOMBRE FROM %1 ORDER BY NOMBRE").arg(tabla));
    q.execute();
    QStringList n;
    while (q.next()) n << q.value(0).asString();
    return n;
}

QPushButton* botonCuentas(QWidget* padre, const char* nombre, const QString& texto) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    // Qt makes a dialog's push buttons auto-default, so Enter could press one of them; with this
    // off, Enter does not start a run by accident.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// These counts feed the question and the bars' maximum. GeneraCuentas reads its own lists of names
// afterwards, so its loops do not depend on them.
Partes CuentaPartes(TDM& dm) {
    Partes p;
    p.clientes = int(dm.DatabaseMAESTROS.scalar("SELECT COUNT(*) FROM CLIENTES").asInt());
    p.proveedores = int(dm.DatabaseMAESTROS.scalar("SELECT COUNT(*) FROM PROVEEDORES").asInt());
    return p;
}

// Returns true once everything is committed and false when `avance` asks to stop; an exception
// also leaves before the commit. `avance` may be empty, and then nothing can stop the run.
bool GeneraCuentas(TDM& dm, const std::function<bool(bool cliente, int hechos)>& avance) {
    db::Connection& c = dm.DatabaseMAESTROS;
    // Both lists are in memory before the transaction starts, so no read cursor stays open on the
    // tables while their rows are updated.
    const QStringList clientes = nombresDe(c, "CLIENTES"), proveedores = nombresDe(c, "PROVEEDORES");
    db::Transaction t(c);
    db::TransactionGuard g(t);
    // What saving the card would also set: the WhatsApp key from the phone.
    db::Query cliente(c, t,
                      "UPDATE CLIENTES SET CODIGO_CONTABLE = :CODIGO, CLAVE_WP = COALESCE(CLAVE_WP, TELEFONO1) "
                      "WHERE NOMBRE = :NOMBRE");
    db::Query proveedor(c, t, "UPDATE PROVEEDORES SET CODIGO_CONTABLE = :CODIGO WHERE NOMBRE = :NOMBRE");
    // One loop serves both sides. The struct holds references to the lists and queries above,
    // which must therefore outlive it.
    const struct {
        const QStringList& nombres;
        const char* contador;
        db::Query& q;
        bool esCliente;
    } lados[] = {{clientes, "CUENTA CLIENTE", cliente, true}, {proveedores, "CUENTA PROVEEDOR", proveedor, false}};
    for (const auto& l : lados) {
        // Starts again for each side, as each has its own bar: with 3 customers and 2 suppliers
        // the callback gets 1, 2, 3 and then 1, 2.
        int hechos = 0;
        for (const QString& nombre : l.nombres) {
            int n = -1;
            // Without a number the card keeps the code it had, yet it still counts as a step
            // below, so the bar reaches its end.
            if (dm.GetNumero(l.contador, n)) {
                l.q.setParams({{"CODIGO", QString::number(n)}, {"NOMBRE", nombre}});
                l.q.execute();
            }
            if (avance && !avance(l.esCliente, ++hechos)) return false;  // the guard rolls back
        }
    }
    // Written in the same transaction as the codes, so a stopped or failed run leaves no log entry
    // either.
    db::Query inc(c, t,
                  "INSERT INTO INCIDENCIAS (FECHA, USUARIO, DOCUMENTO, NUMERO, INCIDENCIA) "
                  "VALUES (CURRENT_TIMESTAMP, CURRENT_USER, 'CC', :N, :TEXTO)");
    // The fixed words take 42 of the 50 characters, which leaves 8 digits for the two counts: 1200
    // and 300 give 49 characters. Anything longer loses its end to the cut.
    inc.setParams({{"N", int(clientes.size() + proveedores.size())},
                   {"TEXTO", QString("GENERADAS CUENTAS: %1 CLIENTES, %2 PROVEEDORES")
                                 .arg(clientes.size())
                                 .arg(proveedores.size())
                                 .left(50)}});
    inc.execute();
    g.commit();
    // Open datasets still show the old codes after the commit. One being edited is left alone so
    // that the refresh does not disturb what the user is typing.
    for (db::Dataset* d : {dm.TClientes, dm.TProveedores})
        if (d->isActive() && !d->isEditing()) d->refresh();
    return true;
}

// Unlike GeneraCuentas, this opens no transaction of its own around the run, and its callback
// returns nothing, so it goes through to the last invoice.
void ActualizaSubcuentas(TDM& dm, const Subcuentas& s, const std::function<void(bool ventas, int hechas)>& avance) {
    db::Connection& c = dm.DatabaseMAESTROS;
    // The two sides differ in tables and columns but must agree in shape: each list gives series,
    // number, card name and card code in that order, and each update takes PARTE, CUENTA, SERIE
    // and NUMERO. The LEFT JOIN keeps invoices whose name has no card.
    const struct {
        const char* lista;
        const char* cambia;
        QString cuentaParte, cuentaDocumento;
        bool ventas;
    } lados[] = {
        {"SELECT F.SERIE_FACTURA, F.FACTURA, C.NOMBRE, C.CODIGO_CONTABLE FROM CABECERAS_FACTURAS F "
         "LEFT JOIN CLIENTES C ON C.NOMBRE = F.NOMBRE ORDER BY F.SERIE_FACTURA, F.FACTURA",
         "UPDATE CABECERAS_FACTURAS SET CODIGO_CONTABLE = :PARTE, GRUPO_DE_VENTAS = :CUENTA "
         "WHERE SERIE_FACTURA = :SERIE AND FACTURA = :NUMERO",
         s.clientes, s.ventas, true},
        {"SELECT F.SERIE, F.NUMERO, P.NOMBRE, P.CODIGO_CONTABLE FROM FACTURAS_PROVEEDORES F "
         "LEFT JOIN PROVEEDORES P ON P.NOMBRE = F.NOMBRE ORDER BY F.SERIE, F.NUMERO",
         "UPDATE FACTURAS_PROVEEDORES SET CODIGO_CONTABLE = :PARTE, GRUPO_GASTO = :CUENTA "
         "WHERE SERIE = :SERIE AND NUMERO = :NUMERO",
         s.proveedores, s.compras, false},
    };
    // An account left blank in the parameters is sent as a Value with nothing in it, not as an
    // empty string.
    auto texto = [](const QString& t) { return t.isEmpty() ? db::Value() : db::Value(t); };
    for (const auto& l : lados) {
        db::Query lista(c, l.lista);
        // All rows are fetched before the first update, since the updates change the very table
        // the list reads.
        const std::vector<db::Row> filas = [&] {
            lista.execute();
            return lista.fetchAll();
        }();
        db::Query cambia(c, l.cambia);
        int hechas = 0;
        for (const db::Row& f : filas) {
            // The card's code when the card is there, else the default.
            const db::Value parte = f[2].isNull() ? texto(l.cuentaParte) : f[3];
            try {
                cambia.setParams(
                    {{"PARTE", parte}, {"CUENTA", texto(l.cuentaDocumento)}, {"SERIE", f[0]}, {"NUMERO", f[1]}});
                cambia.execute();
            } catch (const db::Error&) {
                // Refused by the database: that invoice keeps what it had.
            }
            // Refused invoices count too, so the count ends at the number of rows listed.
            if (avance) avance(l.ventas, ++hechas);
        }
    }
}

// ---- TFGenerarCuentas ----------------------------------------------------------

TFGenerarCuentas::TFGenerarCuentas(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FGenerarCuentas");
    setWindowTitle("Generar Cuentas Clientes y Proveedores");
    barraClientes = new QProgressBar(this);
    barraClientes->setObjectName("pbClientes");
    barraProveedores = new QProgressBar(this);
    barraProveedores->setObjectName("pbProveedores");
    ok = botonCuentas(this, "btnOK", "OK");
    auto* cancelar = botonCuentas(this, "btnCancel", "Cancel");
    auto* ayuda = botonCuentas(this, "btnAyuda", "Ayuda");
    connect(ok, &QPushButton::clicked, this, [this] { Genera(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { TFHelp::MuestraTema("GenerarCuentasContabilidad.html"); });
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(new QLabel("Cuentas Clientes Generadas", this));
    capa->addWidget(barraClientes);
    capa->addWidget(new QLabel("Cuentas Proveedores Generadas", this));
    capa->addWidget(barraProveedores);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    for (QPushButton* b : {ok, cancelar, ayuda}) botones->addWidget(b);
    capa->addLayout(botones);
    resize(420, 180);
}

// Other keys must reach QDialog, which turns Escape into reject() and so into a stop while a run
// is on.
void TFGenerarCuentas::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        TFHelp::MuestraTema("GenerarCuentasContabilidad.html");
        return;
    }
    QDialog::keyPressEvent(e);
}

// Escape and the window's close button also end up here through QDialog, so none of them can close
// the dialog while Genera is still on the stack using it.
void TFGenerarCuentas::reject() {
    // While it runs, Cancel stops it (nothing is kept).
    if (enMarcha_) {
        // The callback reads this after the current name, GeneraCuentas then returns false, and
        // Genera tells the user.
        parar_ = true;
        return;
    }
    QDialog::reject();
}

void TFGenerarCuentas::Genera() {
    // The callback processes events in the middle of a run, so a second call could arrive before
    // the first ends.
    if (enMarcha_) return;
    // OK that does nothing would leave the user guessing why.
    if (!Parametros.GenerarCuentas) {
        ui::Messages::information(
            QStringLiteral("La generación de cuentas no está activada: marque «Generar "
                           "cuentas» en Configuración > Parámetros del Programa."));
        return;
    }
    ui::guard([this] {
        const Partes p = CuentaPartes(dm_);
        if (p.clientes + p.proveedores == 0) {
            ui::Messages::information(QStringLiteral("No hay clientes ni proveedores a los que dar cuenta."));
            return;
        }
        if (!ui::Messages::askYes(QStringLiteral("Se dará una cuenta nueva a %1 clientes y %2 proveedores. "
                                                 "¿Desea continuar?")
                                      .arg(p.clientes)
                                      .arg(p.proveedores)))
            return;
        // A range of 0 to 0 makes QProgressBar show an endless busy animation, so a side with no
        // cards gets a maximum of 1 and stays at zero.
        barraClientes->setRange(0, qMax(1, p.clientes));
        barraProveedores->setRange(0, qMax(1, p.proveedores));
        barraClientes->setValue(0);
        barraProveedores->setValue(0);
        enMarcha_ = true;
        // Left over from a stopped run, it would end the next one at its first name.
        parar_ = false;
        ok->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        bool hecho = false;
        try {
            hecho = GeneraCuentas(dm_, [this](bool cliente, int hechos) {
                (cliente ? barraClientes : barraProveedores)->setValue(hechos);
                // Repaints the bar and delivers the click on Cancel; without it parar_ could not
                // change during the loop.
                QApplication::processEvents();
                return !parar_;
            });
        } catch (...) {
            // Override cursors stack, so each one set needs its own restore. The dialog is made
            // usable again before the exception goes on to ui::guard.
            QApplication::restoreOverrideCursor();
            enMarcha_ = false;
            ok->setEnabled(true);
            throw;
        }
        QApplication::restoreOverrideCursor();
        enMarcha_ = false;
        ok->setEnabled(true);
        if (!hecho)
            ui::Messages::information(
                QStringLiteral("Generación de cuentas interrumpida: no se ha "
                               "cambiado ninguna cuenta."));
    });
}

// ---- TFActualizarSubcuentasFacturas ----------------------------------------------

TFActualizarSubcuentasFacturas::TFActualizarSubcuentasFacturas(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FActualizarSubcuentasFacturas");
    setWindowTitle("Actualizar Subcuentas Facturas");
    // Filled by position, so the order here must follow the fields of Subcuentas. The copy is
    // taken once: the labels and the run use the same accounts, even if the parameters change
    // while the dialog is open.
    s_ = {Parametros.CuentaFactura, Parametros.CuentaClienteFactura, Parametros.CuentaFacturaCompra,
          Parametros.CuentaProveedorFactura};
    // `barra` is a reference to the member pointer, so each call both builds a group and sets
    // barraVentas or barraCompras, which Actualiza needs later.
    auto grupo = [this](const QString& titulo, const QString& e1, const QString& v1, const QString& e2,
                        const QString& v2, QProgressBar*& barra, const char* nombre) {
        auto* g = new QGroupBox(titulo, this);
        auto* l = new QGridLayout(g);
        l->addWidget(new QLabel(e1, g), 0, 0);
        l->addWidget(new QLabel(v1, g), 0, 1);
        l->addWidget(new QLabel(e2, g), 1, 0);
        l->addWidget(new QLabel(v2, g), 1, 1);
        barra = new QProgressBar(g);
        barra->setObjectName(nombre);
        l->addWidget(barra, 2, 0, 1, 2);
        return g;
    };
    auto* ventas = grupo(" Facturas de Ventas ", "Cuenta de Ventas:", s_.ventas, "Cuenta de Clientes:", s_.clientes,
                         barraVentas, "pbVentas");
    auto* compras = grupo(" Facturas de Compra ", "Cuenta de Compras:", s_.compras,
                          "Cuenta de Proveedor:", s_.proveedores, barraCompras, "pbCompras");
    ok = botonCuentas(this, "btnOK", "OK");
    auto* cancelar = botonCuentas(this, "btnCancelar", "Cancelar");
    auto* cerrar = botonCuentas(this, "btnCerrar", "&Cerrar");
    auto* ayuda = botonCuentas(this, "btnAyuda", "A&yuda");
    connect(ok, &QPushButton::clicked, this, [this] { Actualiza(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    connect(ayuda, &QPushButton::clicked, this, [] { TFHelp::MuestraTema("ActualizarSubcuentasFacturas.html"); });
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(ventas);
    capa->addWidget(compras);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    for (QPushButton* b : {ok, cancelar, cerrar, ayuda}) botones->addWidget(b);
    capa->addLayout(botones);
    resize(460, 260);
}

void TFActualizarSubcuentasFacturas::Actualiza() {
    ui::guard([this] {
        db::Connection& c = dm_.DatabaseMAESTROS;
        // The maximum is the number of invoices, the same unit the callback counts in.
        barraVentas->setRange(0, qMax<int>(1, int(c.scalar("SELECT COUNT(*) FROM CABECERAS_FACTURAS").asInt())));
        barraCompras->setRange(0, qMax<int>(1, int(c.scalar("SELECT COUNT(*) FROM FACTURAS_PROVEEDORES").asInt())));
        // Events are processed after each invoice, so an enabled OK could start a second run
        // inside the first.
        ok->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            ActualizaSubcuentas(dm_, s_, [this](bool ventas, int hechas) {
                (ventas ? barraVentas : barraCompras)->setValue(hechas);
                QApplication::processEvents();
            });
        } catch (...) {
            QApplication::restoreOverrideCursor();
            ok->setEnabled(true);
            throw;
        }
        QApplication::restoreOverrideCursor();
        ok->setEnabled(true);
    });
}

}  // namespace finance
