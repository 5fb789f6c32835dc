// What each document line does to the rest of the database: one
// registration per line dataset (see line_families.h). The warehouse
// transfer lines are in stock_moves.cpp, the repair lines with the repair
// rules. What a document's area adds later (recycling-fee lines, the
// header's derived totals, serial numbers, closed-document refusals) goes
// into the same registrations' slots.

#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/articles.h"
#include "datamodule/areas/sales.h"
#include "datamodule/rules/line_families.h"

#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <algorithm>
#include <cmath>

namespace {

using dm::Linea;

// The first stored line of the purchase order matching the conditions (which
// name the order's NUMERO), by ID. The order's number leads the sort: the
// engine sorts its few lines instead of walking every line on file by ID.
db::Value primeraLineaPedido(TDM& dm, const QString& donde, const db::Params& p) {
    return db::Query::scalar(
        dm.DatabaseMAESTROS,
        QString("SELECT FIRST 1 ID FROM LINEAS_PEDIDOS_MAT WHERE %1 ORDER BY NUMERO, ID").arg(donde), p);
}

// Goods go to the gross amount, expenses (VAT type "0") to the expenses.
QString totalDeCompra(const Linea& l) { return l.texto("TIPO_IVA") == "0" ? "GASTOS" : "BRUTO"; }

// A delivery line's units are served units of its order's lines of the same
// article and work reference (an empty one matches an empty one), or of the
// lines of an article it substitutes. The lines asked come first: those of
// the article itself, unless the note holds the replaced article's line
// left with 0 units (the units asked for it went to this substitute), and
// then those of that replaced article. Put in, the units fill the lines in
// turn up to what each lacks; taken out, they leave the same lines first,
// each group from its last; the last line in turn takes what is left, so
// the order's served units always add up to its delivery lines.
void sirvePedido(TDM& dm, db::TableDataset& pedidos, Linea& l) {
    QString donde =
        "L.PEDIDO = :P AND (L.CODIGO_RECAMBIO = :C OR EXISTS (SELECT 1 FROM ARTICULOS A "
        "WHERE A.CODIGO_ARTICULO = L.CODIGO_RECAMBIO AND A.SUSTITUTO = :C))";
    db::Params p{{"P", l.valor("PEDIDO")}, {"C", l.articulo()}, {"N", l.valor("ALBARAN")}};
    if (l.texto("OT").isEmpty()) {
        donde += " AND COALESCE(L.OT, '') = ''";
    } else {
        donde += " AND L.OT = :OT";
        p.push_back({"OT", l.texto("OT")});
    }
    db::Query q(dm.DatabaseMAESTROS,
                QString("SELECT L.ID, COALESCE(L.UNIDADES, 0), COALESCE(L.UNIDADES_SERVIDAS, 0), "
                        "IIF(L.CODIGO_RECAMBIO = :C, 1, IIF(EXISTS (SELECT 1 FROM LINEAS_ALBARANES S "
                        "WHERE S.ALBARAN = :N AND S.PEDIDO = L.PEDIDO AND S.CODIGO_RECAMBIO = L.CODIGO_RECAMBIO "
                        "AND COALESCE(S.OT, '') = COALESCE(L.OT, '') AND COALESCE(S.UNIDADES, 0) = 0), 0, 2)) "
                        "FROM LINEAS_PEDIDOS L WHERE %1 ORDER BY 4, L.ID")
                    .arg(donde));
    q.setParams(p);
    q.execute();
    std::vector<db::Row> lineas = q.fetchAll();
    q.close();
    if (lineas.empty()) return;
    if (l.signo < 0) {
        // Each group from its last line, the groups in the same order.
        for (auto desde = lineas.begin(); desde != lineas.end();) {
            auto hasta = std::find_if(desde, lineas.end(),
                                      [&](const db::Row& r) { return r[3].asInt() != (*desde)[3].asInt(); });
            std::reverse(desde, hasta);
            desde = hasta;
        }
    }
    double resto = l.numero("UNIDADES");
    for (size_t i = 0; i < lineas.size() && resto != 0; ++i) {
        const db::Row& o = lineas[i];
        const double cabe = l.signo > 0 ? o[1].asDouble() - o[2].asDouble() : o[2].asDouble();
        const double parte = i + 1 == lineas.size() ? resto : std::min(std::max(cabe, 0.0), resto);
        if (parte == 0) continue;
        dm::CambiaLineaGuardada(dm, pedidos, o[0], "UNIDADES_SERVIDAS = COALESCE(UNIDADES_SERVIDAS, 0) + :U",
                                {{"U", l.signo * parte}});
        resto -= parte;
    }
}

}  // namespace

void dm::AreaLineasStock::InstalaReglasLineas() {
    // Sales invoices: free lines move stock; lines from a repair order count no sale.
    {
        dm::FamiliaLineas f;
        f.lineas = TLineasFactura;
        f.cabecera = TFacturas;
        f.cabeceraSinReleer = true;
        f.filaEnBloque = true;
        f.calculaLinea = true;
        f.descuentoCabecera = true;
        f.almacenesCabecera = {"ALMACEN"};
        // A line taken from a delivery note (REPARACION: minus the note's
        // number) counts its sale here, so deleting the invoice takes it
        // back; the note moved the stock.
        f.efectos = [](Linea& l) {
            l.sumaCabecera("BRUTO", l.numero("IMPORTE"));
            if (l.esCanon() || l.numero("REPARACION") > 0) return;
            // A free line's stock and sales move in one statement.
            if (l.vacio("REPARACION") && l.vacio("PEDIDO")) {
                const QString almacen = l.deCabecera("ALMACEN").asString().trimmed();
                // With the header's totals when they are written in one block.
                if (!l.enBloque(dm::ParteVentaStock(l.dm, almacen, l.articulo(), l.numero("UNIDADES"),
                                                    l.numero("IMPORTE"), l.signo)))
                    l.dm.Stock().ActualizaVentaStock(almacen, l.articulo(), l.numero("UNIDADES"), l.numero("IMPORTE"),
                                                     l.signo);
            } else {
                l.dm.Stock().ActualizaVentas(l.articulo(), l.numero("UNIDADES"), l.numero("IMPORTE"), l.signo);
            }
        };
        RegistraFamiliaLineas(std::move(f));
        TLineasFactura->addHandler(db::DatasetEvent::AfterInsert, [this](db::Dataset& x) {
            if (modulo.Ventas().ModoTicketFacturas)
                x.fieldByName("TICKET").setAsInt(modulo.Ventas().NumeroTicketFacturas);
        });
    }
    // Customer orders: the pending units stay reserved.
    {
        dm::FamiliaLineas f;
        f.lineas = TLinPedClientes;
        f.cabecera = TPedClientes;
        f.descuentoCabecera = true;
        f.guardaAlCerrar = true;
        f.efectos = [](Linea& l) {
            l.dm.Stock().ActualizaReservadas(l.articulo(), l.numero("UNIDADES"), l.numero("UNIDADES_SERVIDAS"),
                                             l.signo);
        };
        RegistraFamiliaLineas(std::move(f));
    }
    // Carrier shipping notes: parcels and weight on the header.
    {
        dm::FamiliaLineas f;
        f.lineas = TLinAlbSalida;
        f.cabecera = TAlbSalida;
        f.guardaAlCerrar = true;
        f.efectos = [](Linea& l) {
            l.sumaCabecera("BULTOS", l.numero("BULTOS"), false);
            l.sumaCabecera("KILOS", l.numero("KILOS"), false);
        };
        f.antesDeGuardar = [](TDM&, db::Dataset& x) {
            if (x.fieldByName("CODIGO_ENVIO").asString().trimmed().isEmpty())
                x.fieldByName("CODIGO_ENVIO").setAsString("00");
        };
        RegistraFamiliaLineas(std::move(f));
    }
    // Supplier invoices: goods or expenses, and the purchases accumulator.
    {
        dm::FamiliaLineas f;
        f.lineas = TLineasFacProv;
        f.cabecera = TFacProv;
        f.calculaLinea = true;
        f.guardaAlCerrar = true;
        f.efectos = [](Linea& l) {
            l.sumaCabecera(totalDeCompra(l), l.numero("IMPORTE"));
            l.dm.Stock().ActualizaCompras(l.articulo(), l.numero("UNIDADES"), l.numero("IMPORTE"), l.signo);
        };
        RegistraFamiliaLineas(std::move(f));
    }
    // Purchase delivery notes: received into the purchase order's line when
    // there is one (its own rules move the stock), else into the warehouse.
    {
        dm::FamiliaLineas f;
        f.lineas = TLineasAlbProv;
        f.cabecera = TAlbProv;
        f.calculaLinea = true;
        f.guardaAlCerrar = true;
        f.preguntaCancelar = "Anular los cambios efectuados?";
        f.efectos = [this](Linea& l) {
            l.sumaCabecera(totalDeCompra(l), l.numero("IMPORTE"));
            const double unidades = l.numero("UNIDADES");
            // The order line it came from is the one of its item; a line typed
            // with an order but no item receives into that order's first line
            // of the article.
            db::Value linea;
            if (!l.vacio("PEDIDO")) {
                QString donde = "NUMERO = :N AND CODIGO_RECAMBIO = :C";
                db::Params p{{"N", l.valor("PEDIDO")}, {"C", l.articulo()}};
                if (!l.vacio("ITEM")) {
                    donde += " AND ITEM = :I";
                    p.push_back({"I", l.valor("ITEM")});
                }
                linea = primeraLineaPedido(modulo, donde, p);
            }
            if (!linea.isNull())
                dm::CambiaLineaGuardada(modulo, *TLineasPedidos, linea, "RECIBIDAS = COALESCE(RECIBIDAS, 0) + :U",
                                        {{"U", l.signo * unidades}});
            else l.stock("ALMACEN", unidades, 1);
            modulo.Stock().ActualizaAcumuladoEtradas(l.articulo(), unidades, l.signo);
        };
        f.alGuardar = [this](Linea& l) {
            modulo.Articulos().CambiaCosteArticulo(l.articulo(), l.deCabecera("NOMBRE").asString().trimmed(),
                                                   l.numero("PRECIO"));
        };
        RegistraFamiliaLineas(std::move(f));
    }
    // Sales quotes: the units stay reserved for the customer until the
    // quote becomes an order (its order's lines reserve them then).
    {
        dm::FamiliaLineas f;
        f.lineas = TLineasPresupuestos;
        f.cabecera = TPresupuestos;
        f.cabeceraSinReleer = true;
        f.calculaLinea = true;
        f.descuentoCabecera = true;
        f.efectos = [this](Linea& l) {
            l.sumaCabecera("BRUTO", l.numero("IMPORTE"));
            if (l.esCanon()) return;
            const bool pasado =
                db::Query::scalar(DatabaseMAESTROS, "SELECT FACTURADO FROM CABECERAS_PRESUPUESTOS WHERE NUMERO = :N",
                                  {{"N", l.valor("NUMERO")}})
                    .asBool();
            if (!pasado) l.dm.Stock().ActualizaReservadas(l.articulo(), l.numero("UNIDADES"), 0, l.signo);
        };
        RegistraFamiliaLineas(std::move(f));
    }
    // Purchase orders: received units are in stock, pending ones on order.
    // The entries accumulator counts receptions once, from the purchase
    // delivery note lines, so an order line leaves it alone.
    {
        dm::FamiliaLineas f;
        f.lineas = TLineasPedidos;
        f.cabecera = TPedidos;
        f.almacenesCabecera = {"ALMACEN"};
        f.efectos = [](Linea& l) {
            l.stock("ALMACEN", l.numero("RECIBIDAS"), 1);
            l.dm.Stock().ActualizaEnPedido(l.articulo(), l.numero("UNIDADES"), l.numero("RECIBIDAS"), -l.signo);
        };
        f.alGuardar = [](Linea& l) {
            // Any real cost counts, a part cheaper than half a unit too.
            const double coste = l.numero("COSTE_REAL");
            if (coste != 0) l.dm.Articulos().ActualizaCosteyPrecio(l.articulo(), coste, -1, -1, -1);
        };
        f.antesDeGuardar = [](TDM&, db::Dataset& x) {
            if (x.fieldByName("UNIDADES").asDouble() == 0) {
                ui::Messages::notice("Debe introducir las unidades");
                throw db::Abort();
            }
        };
        // A deleted line took all its received units out of stock; those a
        // delivery note brought in stay there, the note's own now (its lines,
        // without this line to receive into, move the note's warehouse), so
        // they leave when the note does, once.
        f.alBorrar = [this](Linea& l) {
            const db::Value id = l.valor("ID");
            auto esEsta = [&](const db::Value& v) { return !v.isNull() && !id.isNull() && v.asInt() == id.asInt(); };
            db::Params p{{"N", l.valor("NUMERO")}, {"C", l.articulo()}};
            // The note lines that receive into this one: those of its item,
            // and those without an item when it is the article's first line.
            QStringList recibe;
            if (esEsta(primeraLineaPedido(modulo, "NUMERO = :N AND CODIGO_RECAMBIO = :C", p)))
                recibe << "COALESCE(N.ITEM, 0) = 0";
            if (!l.vacio("ITEM")) {
                p.push_back({"I", l.valor("ITEM")});
                if (esEsta(primeraLineaPedido(modulo, "NUMERO = :N AND CODIGO_RECAMBIO = :C AND ITEM = :I", p)))
                    recibe << "N.ITEM = :I";
                else p.pop_back();
            }
            if (recibe.isEmpty()) return;
            db::Query q(DatabaseMAESTROS,
                        "SELECT C.ALMACEN, N.UNIDADES FROM LINEAS_ALBARANES_ENTRADA N "
                        "JOIN CABECERAS_ALBARANES_ENTRADA C ON C.NUMERO = N.ALBARAN "
                        "WHERE N.PEDIDO = :N AND N.CODIGO_RECAMBIO = :C AND (" +
                            recibe.join(" OR ") + ")");
            q.setParams(p);
            q.execute();
            const std::vector<db::Row> recibidas = q.fetchAll();
            q.close();
            for (const db::Row& r : recibidas)
                modulo.Stock().ActualizaStock(r[0].asString().trimmed(), l.articulo(), r[1].asDouble(), 1);
        };
        f.trasConfirmar = [this](Linea& l) {
            const QString proveedor = l.deCabecera("NOMBRE").asString().trimmed();
            if (l.articulo().isEmpty() || proveedor.isEmpty()) return;
            const bool suyo =
                !db::Query::scalar(DatabaseMAESTROS,
                                   "SELECT 1 FROM ARTICULOS_PROVEEDORES WHERE CODIGO = :C AND PROVEEDOR = :P",
                                   {{"C", l.articulo()}, {"P", proveedor}})
                     .isNull();
            if (suyo || ui::Messages::ask(ui::MessageKind::Information,
                                          "El artículo no es de este proveedor. ¿Desea asignarlo?",
                                          {ui::Result::Ok, ui::Result::Cancel}) != ui::Result::Ok)
                return;
            DatabaseMAESTROS.execute("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR) VALUES (:C, :P)",
                                     {{"C", l.articulo()}, {"P", proveedor}});
            if (TArtProv->isActive() && !TArtProv->isEditing()) TArtProv->refresh();
        };
        RegistraFamiliaLineas(std::move(f));
    }
    // Sales delivery notes: stock out of the note's warehouse, and the
    // customer order's lines served (their reservations follow).
    {
        dm::FamiliaLineas f;
        f.lineas = TLinAlbVentas;
        f.cabecera = TAlbVentas;
        f.cabeceraSinReleer = true;
        f.calculaLinea = true;
        f.descuentoCabecera = true;
        f.almacenesCabecera = {"ALMACEN"};
        f.efectos = [this](Linea& l) {
            l.sumaCabecera("BRUTO", l.numero("IMPORTE"));
            l.stock("ALMACEN", l.numero("UNIDADES"), -1);
            if (!l.vacio("PEDIDO")) sirvePedido(modulo, *TLinPedClientes, l);
        };
        RegistraFamiliaLineas(std::move(f));
    }
    // Repair shipping notes: the outside service is the repair's technician
    // while the repair is away; a cancelled change saves the line instead.
    {
        dm::FamiliaLineas f;
        f.lineas = TLinAlbEnvio;
        f.cabecera = TAlbEnvio;
        f.cancelarGuarda = true;
        f.efectos = [this](Linea& l) {
            if (l.vacio("RESGUARDO")) return;
            DatabaseMAESTROS.execute(
                "UPDATE REPARACIONES SET OPERARIO = :OPERARIO WHERE NUMERO = :NUMERO",
                {{"OPERARIO", l.signo > 0 ? l.deCabecera("SAT") : db::Value()}, {"NUMERO", l.valor("RESGUARDO")}});
        };
        RegistraFamiliaLineas(std::move(f));
    }
    // Bills: a bill of a remittance counts in its totals.
    {
        dm::FamiliaLineas f;
        f.lineas = TEfectos;
        f.efectos = [this](Linea& l) {
            if (l.vacio("REMESA")) return;
            dm::Reintenta([&] {
                DatabaseMAESTROS.execute(
                    "UPDATE REMESAS SET T_REMESA = COALESCE(T_REMESA, 0) + :LIQUIDO, "
                    "GASTOS_DEVOLUCION = COALESCE(GASTOS_DEVOLUCION, 0) + :GASTOS WHERE REMESA = :REMESA",
                    {{"LIQUIDO", db::Value::money(l.signo * l.numero("LIQUIDO"))},
                     {"GASTOS", db::Value::money(l.signo * l.numero("GASTOS_DEVOLUCION"))},
                     {"REMESA", l.texto("REMESA")}});
            });
        };
        auto releeRemesas = [this](Linea&) {
            if (TRemesas->isActive() && !TRemesas->isEditing()) TRemesas->refresh();
        };
        f.trasConfirmar = releeRemesas;
        RegistraFamiliaLineas(std::move(f));
        // A deleted bill's remittance shows its new totals too.
        TEfectos->addHandler(db::DatasetEvent::AfterDelete, [this](db::Dataset&) {
            if (TRemesas->isActive() && !TRemesas->isEditing()) TRemesas->refresh();
        });
    }

    InstalaFamiliasDatasets();
}
