/*
 * Serves pending customer-order lines into sales delivery notes and holds the dialog that previews
 * and starts the run. Visualiza and Genera read the same range and use the same query, so the grid
 * shows the lines that a run would consider. GeneraAlbaranesPedidos reads that list in full, walks
 * it group by group and posts headers and lines through the data module's shared datasets
 * TAlbVentas and TLinAlbVentas. The header has to be posted before its lines, since lineaAlbaran
 * copies the note number from the header's current row.
 */
#include "purchasing/sales_note_generation.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/windows/help_viewer.h"
#include "core/windows/lookup_window.h"
#include "datamodule/dm.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/stock_ops.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/window_positions.h"
#include "purchasing/order_generation.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace purchasing {

namespace {

// The pending customer-order lines of the range, in serving order.
const char* const kPendientes =
    "SELECT C.SERIE_FACTURA, C.NOMBRE, L.PEDIDO, L.ID, L.CODIGO_RECAMBIO, L.DESCRIPCION, "
    "COALESCE(L.UNIDADES, 0) - COALESCE(L.UNIDADES_SERVIDAS, 0) AS PENDIENTES, A.STOCK "
    "FROM LINEAS_PEDIDOS L JOIN CABECERAS_PEDIDOS C ON C.PEDIDO = L.PEDIDO "
    "LEFT JOIN ARTICULOS A ON A.CODIGO_ARTICULO = L.CODIGO_RECAMBIO "
    "WHERE COALESCE(L.UNIDADES, 0) > COALESCE(L.UNIDADES_SERVIDAS, 0) "
    "AND C.NOMBRE BETWEEN :PNOM AND :UNOM AND L.PEDIDO BETWEEN :PNUM AND :UNUM "
    "AND COALESCE(C.SERIE_FACTURA, '') BETWEEN :PSER AND :USER "
    "ORDER BY C.SERIE_FACTURA, C.NOMBRE, L.PEDIDO, L.ID";

// The order header's customer and terms that a delivery note carries too.
const char* const kDeCabecera[] = {
    "SERIE_FACTURA",   "NOMBRE",    "RAZON_SOCIAL", "CALLE",       "DISTRITO",  "CIUDAD",     "PROVINCIA", "NIF",
    "CODIGO_CONTABLE", "TIPO_IVA",  "IVA",          "TIPO_RE",     "RE",        "FORMA_PAGO", "DPP",       "BANCO",
    "CUENTA",          "DIA_PAGO1", "DIA_PAGO2",    "DIA_PAGO3",   "PLAZO1",    "PLAZO2",     "PLAZO3",    "PLAZO4",
    "PLAZO5",          "NOTAS",     "CODIGO_ENVIO", "CODIGO_IBAN", "CODIGO_BIC"};

db::Params parametros(const RangoGeneracion& r) {
    return {{"PNOM", r.primerCliente}, {"UNOM", r.ultimoCliente}, {"PNUM", r.primerPedido},
            {"UNUM", r.ultimoPedido},  {"PSER", r.primeraSerie},  {"USER", r.ultimaSerie}};
}

// Asked again for each line and not taken from the STOCK column of the pending list, because lines
// posted earlier in the run may already have used part of it.
double stockDe(TDM& dm, const QString& codigo) {
    return db::Query::scalar(dm.DatabaseMAESTROS, "SELECT COALESCE(STOCK, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C",
                             {{"C", codigo}})
        .asDouble();
}

// A delivery line posted through the note's line rules.
void lineaAlbaran(TDM& dm, const db::Row& orden, const QString& codigo, const QString& descripcion, double unidades,
                  const db::Value& precio) {
    // The positions in orden follow the SELECT in GeneraAlbaranesPedidos: 0 OT, 1 line discount, 2
    // order number, 3 line price, 4 header discount. Reordering that SELECT without changing these
    // indexes would put values in the wrong fields.
    db::Dataset& L = *dm.TLinAlbVentas;
    L.append();
    L["ALBARAN"].setValue((*dm.TAlbVentas)["ALBARAN"].value());
    L["OT"].setValue(orden[0]);
    L["CODIGO_RECAMBIO"].setAsString(codigo);
    L["DESCRIPCION"].setAsString(descripcion);
    L["UNIDADES"].setAsDouble(unidades);
    L["PRECIO"].setValue(L["PRECIO"].convert(precio));
    L["DESCUENTO"].setValue(L["DESCUENTO"].convert(orden[1]));
    L["PEDIDO"].setValue(orden[2]);
    L.post();
}

}  // namespace

ResultadoGeneraAlbaranes GeneraAlbaranesPedidos(TDM& dm, const RangoGeneracion& rango,
                                                const dm::ProgresoLote& progreso) {
    ResultadoGeneraAlbaranes r;
    db::Query q(dm.DatabaseMAESTROS, kPendientes);
    q.setParams(parametros(rango));
    q.execute();
    // The whole list is fetched and the query closed before the first post, so the changes made
    // below cannot alter the rows being walked.
    const std::vector<db::Row> pendientes = q.fetchAll();
    q.close();
    r.pendientes = int(pendientes.size());
    if (progreso.inicia) progreso.inicia(int(pendientes.size()));
    db::Dataset& A = *dm.TAlbVentas;
    db::Dataset& L = *dm.TLinAlbVentas;
    if (!A.isActive()) A.open();
    if (!L.isActive()) L.open();
    size_t i = 0;
    // The outer loop takes one group per pass and the inner loop moves the same index i past it. A
    // stop request is looked at here only, so a group once begun is carried to its end.
    while (i < pendientes.size()) {
        if (progreso.parar && progreso.parar()) {
            r.parado = true;
            break;
        }
        // One note per series and customer, written whole or not at all.
        const QString clave = pendientes[i][0].asString() + pendientes[i][1].asString();
        // The order lines are included because posting a delivery line also serves the line of the
        // order. If an exception leaves this pass, cambio goes out of scope unconfirmed, while
        // groups confirmed before it stay.
        dm::CambioDocumento cambio(dm);
        cambio.toca(A);
        cambio.toca(L);
        cambio.toca(*dm.TLinPedClientes);
        bool abierto = false;
        int servidas = 0;
        // Works only because kPendientes sorts by series and customer first, which puts the rows
        // of one group next to each other.
        for (; i < pendientes.size() && pendientes[i][0].asString() + pendientes[i][1].asString() == clave; ++i) {
            const db::Row& p = pendientes[i];
            if (progreso.avanza) progreso.avanza(int(i + 1));
            const QString codigo = p[4].asString();
            const QString sustituto = dm.Stock().Sustituto(codigo);
            // When the article has a substitute, it is the substitute's stock that counts.
            // Fractions are cut: a stock of 3.7 gives 3, and 0.9 gives 0, which skips the line and
            // leaves it pending.
            const double stock = std::trunc(stockDe(dm, sustituto.isEmpty() ? codigo : sustituto));
            if (stock <= 0) continue;
            // With 5 pending and 3 in stock, 3 are delivered and the other 2 wait for a later run;
            // with 2 pending and 3 in stock, 2 are delivered.
            const double unidades = std::min(p[6].asDouble(), stock);
            db::Query o(dm.DatabaseMAESTROS,
                        "SELECT L.OT, L.DESCUENTO, L.PEDIDO, L.PRECIO, C.DESCUENTO, C.* FROM LINEAS_PEDIDOS L "
                        "JOIN CABECERAS_PEDIDOS C ON C.PEDIDO = L.PEDIDO WHERE L.ID = :ID");
            o.setParam("ID", p[3]);
            o.execute();
            // A line deleted since the list was read gives no row and is passed over.
            if (!o.next()) continue;
            const db::Row orden = o.row();
            // The header is created at the first line that can be served, so a group without stock
            // leaves no empty note behind.
            if (!abierto) {
                A.append();
                for (const char* c : kDeCabecera)
                    if (db::Field* f = A.findField(c); f && o.columnIndex(c) >= 0) f->setValue(f->convert(o.value(c)));
                A["FECHA"].setAsDate(QDate::currentDate());
                A["BRUTO"].setAsMoney(0);
                // Read by position, because the joined row has more than one DESCUENTO column;
                // index 4 is the header's. Only the whole part is kept, so 7.5 becomes 7.
                A["DESCUENTO"].setAsDouble(std::trunc(orden[4].asDouble()));
                A.post();
                // Brings the line dataset onto the header just posted before the first line is
                // appended.
                L.applyMasterChange();
                abierto = true;
                ++r.albaranes;
                r.numeros << int(A["ALBARAN"].asInt());
            }
            // Closed only here, since copying the header above still reads columns from this query
            // by name.
            o.close();
            if (sustituto.isEmpty()) {
                lineaAlbaran(dm, orden, codigo, p[5].asString(), unidades, orden[3]);
            } else {
                // The ordered article, then what is delivered in its place.
                lineaAlbaran(dm, orden, codigo, p[5].asString(), 0, orden[3]);
                db::Query s(dm.DatabaseMAESTROS,
                            "SELECT DESCRIPCION_ARTICULO, PRECIO FROM ARTICULOS WHERE CODIGO_ARTICULO = :C");
                s.setParam("C", sustituto);
                s.execute();
                s.next();
                const db::Row art = s.row();
                s.close();
                // The units go on the substitute, with its own description and price, while OT,
                // discount and order number still come from the ordered line.
                lineaAlbaran(dm, orden, sustituto, art[0].asString(), unidades, art[1]);
            }
            ++servidas;
        }
        cambio.confirma();
        r.lineas += servidas;
    }
    // Brings the served units into the open order lines; skipped while a line is being edited, so
    // the edit is not disturbed.
    if (dm.TLinPedClientes->isActive() && !dm.TLinPedClientes->isEditing()) dm.TLinPedClientes->refresh();
    return r;
}

TFGeneraAlbaranes::TFGeneraAlbaranes(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FGeneraAlbaranes");
    setWindowTitle(QStringLiteral("Generación Albaranes de Ventas"));
    auto edit = [this](const char* nombre, const QString& valor) {
        auto* e = new QLineEdit(valor, this);
        e->setObjectName(nombre);
        return e;
    };
    pNom = edit("pNom", {});
    // The upper bounds start high and the lower ones empty or 0, so an unchanged form asks for a
    // very wide range.
    uNom = edit("uNom", QString(50, 'z'));
    pNum = edit("pNum", "0");
    uNum = edit("uNum", "999999999");
    pSer = edit("pSer", {});
    uSer = edit("uSer", "zz");
    auto* f = new QFormLayout;
    auto conBuscar = [this](QLineEdit* e) {
        auto* h = new QHBoxLayout;
        h->addWidget(e, 1);
        auto* b = new QToolButton(this);
        b->setText("...");
        b->setToolTip("Buscar Cliente");
        connect(b, &QToolButton::clicked, this, [this, e] { ui::guard([this, e] { BuscaCliente(e); }); });
        h->addWidget(b);
        return h;
    };
    f->addRow("Primer Cliente", conBuscar(pNom));
    f->addRow("Ultimo Cliente", conBuscar(uNom));
    f->addRow("Primer Pedido", pNum);
    f->addRow("Ultimo Pedido", uNum);
    f->addRow("Primera Serie", pSer);
    f->addRow("Ultima Serie", uSer);
    grid_ = new QTableWidget(this);
    grid_->setObjectName("DBGrid1");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* botones = new QHBoxLayout;
    auto boton = [&](const char* nombre, const char* texto, std::function<void()> accion) {
        auto* b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(nombre);
        connect(b, &QPushButton::clicked, this, [accion] { ui::guard(accion); });
        botones->addWidget(b);
        return b;
    };
    boton("btnVisualizar", "&Visualizar", [this] { Visualiza(); });
    boton("btnGenerar", "&Generar", [this] { Genera(); });
    // The order of the row the grid stands on (column PEDIDO of the pending lines).
    boton("btnPedido", "&Pedido", [this] {
        const auto& muestra = registry::entradas().TFPedidosClientes.MuestraPedidoCliente;
        const int fila = grid_->currentRow();
        // Before the first preview the grid has no columns, and currentRow is -1 when nothing is
        // selected. Column 2 is PEDIDO by its place in kPendientes.
        if (!muestra || fila < 0 || grid_->columnCount() < 3) return;
        muestra(this, grid_->item(fila, 2)->text().toInt());
    });
    boton("btnAlbaranes", "& Albaranes", [this] {
        registry::FabricaVentanas::Abre("TFAlbaranesVentas", this);
    })->setEnabled(registry::FabricaVentanas::Existe("TFAlbaranesVentas"));
    botones->addStretch(1);
    boton("btnAyuda", "Ayuda", [] { TFHelp::MuestraTema("GenerarAlbaranesdeVentas.html"); });
    boton("btnSalir", "Salir", [this] { accept(); });
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(f);
    capa->addWidget(grid_, 1);
    capa->addLayout(botones);
    resize(760, 560);
    new ui::PositionSaver(this, "FGeneraAlbaranes");
}

// Only the order numbers are checked; names and series go through as typed. If both numbers fail,
// the message quotes the first. On false, r may be partly filled and must not be used.
bool TFGeneraAlbaranes::rango(RangoGeneracion& r) const {
    bool ok1 = false, ok2 = false;
    r.primerPedido = pNum->text().trimmed().toInt(&ok1);
    r.ultimoPedido = uNum->text().trimmed().toInt(&ok2);
    if (!ok1 || !ok2) {
        ui::Messages::error(QStringLiteral("«%1» no es un número de pedido.").arg(ok1 ? uNum->text() : pNum->text()));
        return false;
    }
    r.primerCliente = pNom->text();
    r.ultimoCliente = uNom->text();
    r.primeraSerie = pSer->text();
    r.ultimaSerie = uSer->text();
    return true;
}

void TFGeneraAlbaranes::Visualiza() {
    RangoGeneracion r;
    if (!rango(r)) return;
    db::Query q(dm_.DatabaseMAESTROS, kPendientes);
    q.setParams(parametros(r));
    q.execute();
    // Columns and titles are taken from the query itself, so a change to the column list of
    // kPendientes shows here without further work.
    grid_->clear();
    grid_->setRowCount(0);
    grid_->setColumnCount(q.columnCount());
    QStringList titulos;
    for (int c = 0; c < q.columnCount(); ++c) titulos << q.column(c).name;
    grid_->setHorizontalHeaderLabels(titulos);
    while (q.next()) {
        const int fila = grid_->rowCount();
        grid_->insertRow(fila);
        for (int c = 0; c < q.columnCount(); ++c) grid_->setItem(fila, c, new QTableWidgetItem(q.value(c).asString()));
    }
    grid_->resizeColumnsToContents();
}

ResultadoGeneraAlbaranes TFGeneraAlbaranes::Genera() {
    RangoGeneracion r;
    if (!rango(r)) return {};
    ui::ProgressWindow ventana(QStringLiteral("Información"), this);
    ventana.setObjectName("TFEstadoProceso");
    const dm::ProgresoLote progreso = ProgresoEn(ventana, QStringLiteral("Generando albaranes..."));
    ResultadoGeneraAlbaranes hecho;
    // The progress window is finished on failure too, and the exception goes on to the caller.
    try {
        hecho = GeneraAlbaranesPedidos(dm_, r, progreso);
    } catch (...) {
        ventana.finish();
        throw;
    }
    ventana.finish();
    // A stopped run is reported first, even when some notes were already written. The last two
    // cases tell an empty range from one whose lines had no stock.
    if (hecho.parado)
        ui::Messages::information(
            QStringLiteral("Generación de albaranes detenida. Los pedidos que faltan siguen pendientes."));
    else if (!hecho.numeros.isEmpty()) {
        QStringList numeros;
        for (int n : hecho.numeros) numeros << QString::number(n);
        ui::Messages::information(QStringLiteral("Albaranes generados: %1.").arg(numeros.join(", ")));
    } else if (hecho.pendientes == 0)
        ui::Messages::information(
            QStringLiteral("No se ha generado ningún albarán: no hay pedidos pendientes de servir en el rango."));
    else
        ui::Messages::information(QStringLiteral(
            "No se ha generado ningún albarán: no hay stock de las unidades pendientes de los pedidos del rango."));
    // Lists the range again, so what stays pending is visible at once.
    Visualiza();
    return hecho;
}

void TFGeneraAlbaranes::BuscaCliente(QLineEdit* destino) {
    TVLoc v(this);
    if (v.Localiza("MAESTROS", "CLIENTES", destino->text()) == 1) destino->setText(v.Clave->text());
}

}  // namespace purchasing
