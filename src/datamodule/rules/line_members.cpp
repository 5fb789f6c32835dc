// What each document line does to the rest of the database: one
// registration per line dataset (see line_families.h). The warehouse
// transfer lines are in stock_moves.cpp, the repair lines with the repair
// rules. What a document's area adds later (recycling-fee lines, the
// header's derived totals, serial numbers, closed-document refusals) goes
// into the same registrations' slots.

#include "datamodule/areas/lines_stock.h"
#include "datamodule/rules/line_families.h"

#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <cmath>

namespace {

using dm::Linea;

// The first stored line of `tabla` matching the conditions, by ID.
db::Value primeraLinea(TDM& dm, const QString& tabla, const QString& donde, const db::Params& p) {
    return db::Query::scalar(dm.DatabaseMAESTROS,
                             QString("SELECT FIRST 1 ID FROM %1 WHERE %2 ORDER BY ID").arg(tabla, donde), p);
}

// Goods go to the gross amount, expenses (VAT type "0") to the expenses.
QString totalDeCompra(const Linea& l) { return l.texto("TIPO_IVA") == "0" ? "GASTOS" : "BRUTO"; }

}  // namespace

void dm::AreaLineasStock::InstalaReglasLineas() {
    // Sales invoices: free lines move stock; lines from a repair order count no sale.
    {
        dm::FamiliaLineas f;
        f.lineas = TLineasFactura;
        f.cabecera = TFacturas;
        f.calculaLinea = true;
        f.descuentoCabecera = true;
        f.almacenesCabecera = {"ALMACEN"};
        f.efectos = [](Linea& l) {
            l.sumaCabecera("BRUTO", l.numero("IMPORTE"));
            if (l.esCanon() || !l.vacio("REPARACION")) return;
            if (l.vacio("PEDIDO")) l.stock("ALMACEN", l.numero("UNIDADES"), -1);
            l.dm.ActualizaVentas(l.articulo(), l.numero("UNIDADES"), l.numero("IMPORTE"), l.signo);
        };
        RegistraFamiliaLineas(std::move(f));
        TLineasFactura->addHandler(db::DatasetEvent::AfterInsert, [this](db::Dataset& x) {
            if (modulo.ModoTicketFacturas) x.fieldByName("TICKET").setAsInt(modulo.NumeroTicketFacturas);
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
            l.dm.ActualizaReservadas(l.articulo(), l.numero("UNIDADES"), l.numero("UNIDADES_SERVIDAS"), l.signo);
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
            l.dm.ActualizaCompras(l.articulo(), l.numero("UNIDADES"), l.numero("IMPORTE"), l.signo);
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
            const db::Value pedido = l.vacio("PEDIDO") ? db::Value() : l.valor("PEDIDO");
            const db::Value linea =
                pedido.isNull() ? db::Value()
                                : primeraLinea(modulo, "LINEAS_PEDIDOS_MAT", "NUMERO = :N AND CODIGO_RECAMBIO = :C",
                                               {{"N", pedido}, {"C", l.articulo()}});
            if (!linea.isNull())
                dm::CambiaLineaGuardada(modulo, *TLineasPedidos, linea, "RECIBIDAS = COALESCE(RECIBIDAS, 0) + :U",
                                        {{"U", l.signo * unidades}});
            else
                l.stock("ALMACEN", unidades, 1);
            modulo.ActualizaAcumuladoEtradas(l.articulo(), unidades, l.signo);
        };
        f.alGuardar = [this](Linea& l) {
            modulo.CambiaCosteArticulo(l.articulo(), l.deCabecera("NOMBRE").asString().trimmed(), l.numero("PRECIO"));
        };
        RegistraFamiliaLineas(std::move(f));
    }
    // Sales quotes: the units stay reserved for the customer.
    {
        dm::FamiliaLineas f;
        f.lineas = TLineasPresupuestos;
        f.cabecera = TPresupuestos;
        f.calculaLinea = true;
        f.descuentoCabecera = true;
        f.efectos = [](Linea& l) {
            l.sumaCabecera("BRUTO", l.numero("IMPORTE"));
            if (!l.esCanon()) l.dm.ActualizaReservadas(l.articulo(), l.numero("UNIDADES"), 0, l.signo);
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
            l.dm.ActualizaEnPedido(l.articulo(), l.numero("UNIDADES"), l.numero("RECIBIDAS"), -l.signo);
        };
        f.alGuardar = [](Linea& l) {
            const double coste = l.numero("COSTE_REAL");
            if (std::lround(coste) != 0) l.dm.ActualizaCosteyPrecio(l.articulo(), coste, -1, -1, -1);
        };
        f.antesDeGuardar = [](TDM&, db::Dataset& x) {
            if (x.fieldByName("UNIDADES").asDouble() == 0) {
                ui::Messages::notice("Debe introducir las unidades");
                throw db::Abort();
            }
        };
        f.trasConfirmar = [this](Linea& l) {
            const QString proveedor = l.deCabecera("NOMBRE").asString().trimmed();
            if (l.articulo().isEmpty() || proveedor.isEmpty()) return;
            const bool suyo = !db::Query::scalar(DatabaseMAESTROS,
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
    // customer order's line served (its reservation follows).
    {
        dm::FamiliaLineas f;
        f.lineas = TLinAlbVentas;
        f.cabecera = TAlbVentas;
        f.calculaLinea = true;
        f.descuentoCabecera = true;
        f.almacenesCabecera = {"ALMACEN"};
        f.efectos = [this](Linea& l) {
            l.sumaCabecera("BRUTO", l.numero("IMPORTE"));
            l.stock("ALMACEN", l.numero("UNIDADES"), -1);
            if (l.vacio("PEDIDO")) return;
            QString donde = "PEDIDO = :P AND CODIGO_RECAMBIO = :C";
            db::Params p{{"P", l.valor("PEDIDO")}, {"C", l.articulo()}};
            if (!l.texto("OT").isEmpty()) {
                donde += " AND OT = :OT";
                p.push_back({"OT", l.texto("OT")});
            }
            const db::Value linea = primeraLinea(modulo, "LINEAS_PEDIDOS", donde, p);
            if (!linea.isNull())
                dm::CambiaLineaGuardada(modulo, *TLinPedClientes, linea,
                                        "UNIDADES_SERVIDAS = COALESCE(UNIDADES_SERVIDAS, 0) + :U",
                                        {{"U", l.signo * l.numero("UNIDADES")}});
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
            DatabaseMAESTROS.execute("UPDATE REPARACIONES SET OPERARIO = :OPERARIO WHERE NUMERO = :NUMERO",
                                     {{"OPERARIO", l.signo > 0 ? l.deCabecera("SAT") : db::Value()},
                                      {"NUMERO", l.valor("RESGUARDO")}});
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
