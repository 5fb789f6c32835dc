#include "workshop/batch_utilities.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "datamodule/areas/purchasing.h"
#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"
#include "platform/base/error.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/messages.h"
#include "platform/ui/progress_window.h"

#include <QList>
#include <QRegularExpression>

#include <functional>
#include <optional>

namespace workshop {

namespace {

using Rango = registry::Entradas::RangoEliminacion;
using registry::entradas;

const QString kFinalizado = QStringLiteral("Proceso finalizado con éxito.");

// One kind of range deletion: which headers, and the statements of one.
struct DefEliminacion {
    const char* destino;
    registry::Entradas::PideRango& (*dialogo)();
    const char* documentos;  // "albaranes de almacén"
    const char* cabecera;
    const char* clave;
    // The headers of the range, by the dialog's values.
    std::function<QString(const Rango&)> condicion;
    // Statements deleting one document's rows; :CLAVE is its key. With an
    // incident, the first deletes the header.
    QStringList borrado;
    // Run once at the end: rows left without their header.
    QString limpieza;
    // When set, a deleted header's row in the incident register, in the
    // document's transaction.
    std::function<void(TDM&, const db::Value& clave)> incidencia;
    // When set, each document is deleted instead through this header
    // dataset of the data module, so its rules run (its lines with their
    // effects, its incident); `lineasReglas` is its lines' dataset.
    const char* porReglas = nullptr;
    const char* lineasReglas = nullptr;
};

// The parameters a statement names, of those given.
db::Params parametrosDe(const QString& sql, const db::Params& todos) {
    db::Params propios;
    for (const auto& p : todos)
        if (sql.contains(QRegularExpression(":" + p.first + "\\b"))) propios.push_back(p);
    return propios;
}

db::Params paramsRango(const Rango& r) {
    return {{"PRIMERO", r.primero}, {"ULTIMO", r.ultimo}, {"PSERIE", r.primeraSerie}, {"USERIE", r.ultimaSerie}};
}

const QList<DefEliminacion>& eliminaciones() {
    static const QList<DefEliminacion> l = {
        {"#EliminarAlbaranesAlmacen",
         []() -> registry::Entradas::PideRango& { return entradas().TSelAlbAmacenDlg.Pide; },
         "albaranes de almacén",
         "CABECERAS_ALBARANES_ALMACEN",
         "NUMERO",
         [](const Rango&) { return QString("NUMERO BETWEEN :PRIMERO AND :ULTIMO"); },
         {"DELETE FROM LINEAS_ALBARANES_ALM WHERE NUMERO = :CLAVE",
          "DELETE FROM CABECERAS_ALBARANES_ALMACEN WHERE NUMERO = :CLAVE"},
         "DELETE FROM LINEAS_ALBARANES_ALM WHERE NUMERO BETWEEN :PRIMERO AND :ULTIMO",
         {},
         nullptr,
         nullptr},
        {"#EliminarPedidosAlmacen",
         []() -> registry::Entradas::PideRango& { return entradas().TSelPedidosAmacenDlg.Pide; },
         "pedidos de almacén",
         "CABECERA_PEDIDO_MATERIAL",
         "NUMERO",
         [](const Rango&) { return QString("NUMERO BETWEEN :PRIMERO AND :ULTIMO"); },
         {"DELETE FROM LINEAS_PEDIDOS_MAT_SER WHERE NUMERO = :CLAVE",
          "DELETE FROM LINEAS_PEDIDOS_MAT WHERE NUMERO = :CLAVE",
          "DELETE FROM CABECERA_PEDIDO_MATERIAL WHERE NUMERO = :CLAVE"},
         "DELETE FROM LINEAS_PEDIDOS_MAT WHERE NUMERO BETWEEN :PRIMERO AND :ULTIMO",
         {},
         nullptr,
         nullptr},
        {"#EliminarAlbaranesVenta",
         []() -> registry::Entradas::PideRango& { return entradas().TFSelAlbVentasEliminar.Pide; },
         "albaranes de venta",
         "CABECERAS_ALBARANES",
         "ALBARAN",
         [](const Rango& r) {
             return QString("ALBARAN BETWEEN :PRIMERO AND :ULTIMO AND SERIE_FACTURA BETWEEN :PSERIE AND :USERIE") +
                    (r.tambienPendientes ? "" : " AND FACTURADA = TRUE");
         },
         // A purge of delivered notes: the goods left, so no stock comes back
         // and the orders they served stay served; each note leaves the
         // incident its deletion by hand leaves. Its lines go with it only
         // when no note of another series keeps that number.
         {"DELETE FROM CABECERAS_ALBARANES WHERE ALBARAN = :CLAVE AND SERIE_FACTURA BETWEEN :PSERIE AND :USERIE",
          "DELETE FROM LINEAS_ALBARANES L WHERE L.ALBARAN = :CLAVE AND NOT EXISTS "
          "(SELECT 1 FROM CABECERAS_ALBARANES C WHERE C.ALBARAN = L.ALBARAN)"},
         "DELETE FROM LINEAS_ALBARANES L WHERE NOT EXISTS "
         "(SELECT 1 FROM CABECERAS_ALBARANES C WHERE C.ALBARAN = L.ALBARAN)",
         [](TDM& dm, const db::Value& albaran) { dm.Ventas().RegistraBorradoAlbaran(int(albaran.asInt())); },
         nullptr,
         nullptr},
        {"#EliminarPedidosVenta",
         []() -> registry::Entradas::PideRango& { return entradas().TFSelPedVentasEliminar.Pide; },
         "pedidos de venta",
         "CABECERAS_PEDIDOS",
         "PEDIDO",
         [](const Rango& r) {
             return QString("PEDIDO BETWEEN :PRIMERO AND :ULTIMO") +
                    (r.tambienPendientes ? "" : " AND COMPLETO = TRUE");
         },
         {},
         "DELETE FROM LINEAS_PEDIDOS L WHERE NOT EXISTS "
         "(SELECT 1 FROM CABECERAS_PEDIDOS C WHERE C.PEDIDO = L.PEDIDO)",
         {},
         // Through the order's rules: what its pending units held reserved
         // is free again, and the deletion leaves its incident.
         "TPedClientes",
         "TLinPedClientes"},
    };
    return l;
}

const DefEliminacion* eliminacion(const QString& destino) {
    for (const DefEliminacion& d : eliminaciones())
        if (destino == QLatin1String(d.destino)) return &d;
    return nullptr;
}

// The work of one record in one transaction: committed when `unidad`
// returns, rolled back (its datasets read again) when it throws.
void enUnaTransaccion(TDM& dm, const QList<db::Dataset*>& datasets, const std::function<void()>& unidad) {
    dm::CambioDocumento cambio(dm);
    for (db::Dataset* d : datasets) cambio.toca(*d);
    unidad();
    cambio.confirma();
}

// A job's walk over `total` records: progress, stop between records, the
// first failure shown and the end.
ResultadoLote recorre(QWidget* ventana, const QString& texto, int total, const std::function<bool(int)>& unidad) {
    ResultadoLote r;
    r.total = total;
    ui::ProgressWindow progreso("Información", ventana);
    progreso.setObjectName("TFEstadoProceso");
    // The window's own title until the job names its work.
    progreso.setText(QStringLiteral("Estado del Proceso"));
    progreso.setCancellable(true);
    progreso.start(total);
    progreso.setText(texto);
    for (int i = 0; i < total; ++i) {
        if (progreso.cancelled()) {
            r.parado = true;
            break;
        }
        bool sigue = true;
        if (!ui::guard([&] { sigue = unidad(i); })) {
            r.fallo = true;
            break;
        }
        if (!sigue) break;
        ++r.hechos;
        progreso.step();
    }
    progreso.finish();
    return r;
}

void informaFin(const ResultadoLote& r, const char* documentos) {
    if (r.fallo) return;  // its error was shown
    if (r.parado)
        ui::Messages::information(
            QStringLiteral("Proceso detenido: %1 de %2 %3.").arg(r.hechos).arg(r.total).arg(documentos));
    else ui::Messages::information(kFinalizado);
}

// The pending work of the connection's own transaction is not part of a job's first record.
void cierraPendiente(TDM& dm) {
    db::Transaction& t = dm.DatabaseMAESTROS.defaultTransaction();
    if (t.isActive()) t.commit();
}

// ActualizandoFacturas while it lives, cleared also when the job fails.
struct ActualizandoFacturasMientras {
    ActualizandoFacturasMientras() { ActualizandoFacturas = true; }
    ~ActualizandoFacturasMientras() { ActualizandoFacturas = false; }
};

}  // namespace

bool UtilidadesLote::EsLote(const QString& destino) {
    return eliminacion(destino) || destino == QLatin1String("#RecalcularVencimientosVentas") ||
           destino == QLatin1String("#RecalcularVencimientosCompras") ||
           destino == QLatin1String("#GenerarFicheroEfectos");
}

bool UtilidadesLote::EliminacionDisponible(const QString& destino) {
    const DefEliminacion* d = eliminacion(destino);
    return !d || bool(d->dialogo());
}

ResultadoLote UtilidadesLote::Ejecuta(const QString& destino) {
    if (const DefEliminacion* d = eliminacion(destino)) {
        Rango rango;
        const auto& pide = d->dialogo();
        if (!pide || !pide(ventana_, rango)) return {};
        cierraPendiente(dm_);
        db::Params params = paramsRango(rango);
        const QString seleccion =
            QString("SELECT %1 FROM %2 WHERE %3 ORDER BY %1").arg(d->clave, d->cabecera, d->condicion(rango));
        db::Query q(dm_.DatabaseMAESTROS, seleccion);
        q.setParams(parametrosDe(seleccion, params));
        q.execute();
        QList<db::Value> claves;
        while (q.next()) claves << q.value(0);
        q.close();
        const char* documentos = d->documentos;
        if (!claves.isEmpty() &&
            !ui::Messages::askYes(QStringLiteral("Se van a eliminar %1 %2 con sus líneas. ¿Desea continuar?")
                                      .arg(claves.size())
                                      .arg(QString::fromUtf8(documentos))))
            return {};
        // The header dataset a deletion through the rules works on, open for the job.
        db::Dataset* cabecera = d->porReglas ? dm_.Dataset(d->porReglas) : nullptr;
        const QList<db::Dataset*> tocados =
            cabecera ? QList<db::Dataset*>{cabecera, dm_.Dataset(d->lineasReglas)} : QList<db::Dataset*>{};
        std::optional<dm::Abierto> abierta;
        if (cabecera) abierta.emplace(*cabecera);
        ResultadoLote r = recorre(ventana_, QStringLiteral("Eliminando %1 ...").arg(QString::fromUtf8(documentos)),
                                  int(claves.size()), [&](int i) {
                                      enUnaTransaccion(dm_, tocados, [&] {
                                          if (cabecera) {
                                              if (cabecera->findKey({claves[i]})) cabecera->deleteRecord();
                                              return;
                                          }
                                          db::Params p = params;
                                          p.push_back({"CLAVE", claves[i]});
                                          qint64 borrada = 0;
                                          for (const QString& s : d->borrado) {
                                              const qint64 n = dm_.DatabaseMAESTROS.execute(s, parametrosDe(s, p));
                                              if (s == d->borrado.first()) borrada = n;
                                          }
                                          if (d->incidencia && borrada > 0) d->incidencia(dm_, claves[i]);
                                      });
                                      return true;
                                  });
        abierta.reset();
        if (!r.parado && !r.fallo)
            r.fallo = !ui::guard([&] {
                enUnaTransaccion(dm_, {},
                                 [&] { dm_.DatabaseMAESTROS.execute(d->limpieza, parametrosDe(d->limpieza, params)); });
            });
        informaFin(r, documentos);
        return r;
    }
    if (destino == QLatin1String("#RecalcularVencimientosVentas")) return RecalculaVencimientosVentas();
    if (destino == QLatin1String("#RecalcularVencimientosCompras")) return RecalculaVencimientosCompras();
    if (destino == QLatin1String("#GenerarFicheroEfectos")) return GeneraFicheroEfectos();
    return {};
}

ResultadoLote UtilidadesLote::EliminaAlbaranesAlmacen() { return Ejecuta("#EliminarAlbaranesAlmacen"); }
ResultadoLote UtilidadesLote::EliminaPedidosAlmacen() { return Ejecuta("#EliminarPedidosAlmacen"); }
ResultadoLote UtilidadesLote::EliminaAlbaranesVenta() { return Ejecuta("#EliminarAlbaranesVenta"); }
ResultadoLote UtilidadesLote::EliminaPedidosVenta() { return Ejecuta("#EliminarPedidosVenta"); }

namespace {

// Every record of `cab` (opened for the job, closed after it) edited,
// recalculated by `calcula` and saved, one transaction each.
ResultadoLote recalculaTodas(TDM& dm, QWidget* ventana, db::Dataset& cab, db::Dataset& ven, const char* documentos,
                             const std::function<void()>& calcula) {
    const bool abierta = cab.isActive();
    if (!abierta) cab.open();
    const int total = int(cab.recordCount());
    if (!ui::Messages::askYes(QStringLiteral("¿Desea proceder con el recálculo de vencimientos?") + "\n" +
                              QStringLiteral("(%1 %2)").arg(total).arg(QString::fromUtf8(documentos)))) {
        if (!abierta) cab.close();
        return {};
    }
    cierraPendiente(dm);
    cab.first();
    ResultadoLote r = recorre(ventana, "Generando Vencimientos ...", total, [&](int i) {
        if (i > 0) {
            cab.next();
            if (cab.eof()) return false;
        }
        enUnaTransaccion(dm, {&cab, &ven}, [&] {
            cab.edit();
            calcula();
            cab.post();
        });
        return true;
    });
    if (!abierta) cab.close();
    if (ven.isActive() && !abierta) ven.close();
    informaFin(r, documentos);
    return r;
}

}  // namespace

ResultadoLote UtilidadesLote::RecalculaVencimientosVentas() {
    db::Dataset& cab = *dm_.TFacturas;
    db::Dataset& ven = *dm_.TFacCliVen;
    return recalculaTodas(dm_, ventana_, cab, ven, "facturas de venta",
                          [&] { dm_.Ventas().CalculosFacturayVencimientos(cab, ven); });
}

ResultadoLote UtilidadesLote::RecalculaVencimientosCompras() {
    ActualizandoFacturasMientras actualizando;
    db::Dataset& cab = *dm_.TFacProv;
    db::Dataset& ven = *dm_.TFacProvVenc;
    if (!ven.isActive()) ven.open();
    return recalculaTodas(dm_, ventana_, cab, ven, "facturas de compra",
                          [&] { dm_.Compras().CalculosFacturaProveedor(cab, ven); });
}

ResultadoLote UtilidadesLote::GeneraFicheroEfectos() {
    db::Dataset& efectos = *dm_.TEfectos;
    db::Dataset& remesas = *dm_.TRemesas;
    db::Dataset& facturas = *dm_.TFacturas;
    db::Dataset& vencimientos = *dm_.TFacCliVen;
    const int bills = int(db::Query::scalar(dm_.DatabaseMAESTROS, "SELECT COUNT(*) FROM EFECTOS").asInt());
    const int fechas =
        int(db::Query::scalar(dm_.DatabaseMAESTROS, "SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS").asInt());
    if (!ui::Messages::askOk(
            QStringLiteral("¿Desea generar de nuevo todos los efectos?") + "\n" +
            QStringLiteral("(se borrarán %1 efectos y se generarán de %2 vencimientos)").arg(bills).arg(fechas)))
        return {};
    cierraPendiente(dm_);

    // The bills go one by one through their rules (remittance totals...).
    ResultadoLote borrados;
    {
        if (!efectos.isActive()) efectos.open();
        if (!remesas.isActive()) remesas.open();
        efectos.first();
        borrados = recorre(ventana_, "Generando Vencimientos ...", int(efectos.recordCount()), [&](int) {
            if (efectos.isEmpty()) return false;
            enUnaTransaccion(dm_, {&efectos, &remesas}, [&] { efectos.deleteRecord(); });
            return true;
        });
        efectos.close();
        remesas.close();
    }
    if (borrados.parado || borrados.fallo) {
        informaFin(borrados, "efectos borrados");
        return borrados;
    }

    // Every due date saved again: its rule makes its bill.
    db::DataSource* maestro = vencimientos.master();
    const QStringList camposMaestro = vencimientos.masterFields();
    const QStringList camposDetalle = vencimientos.detailFields();
    if (vencimientos.isActive()) vencimientos.close();
    vencimientos.setMaster(nullptr, {});
    ResultadoLote r;
    const bool hecho = ui::guard([&] {
        facturas.open();
        vencimientos.open();
        vencimientos.first();
        r = recorre(ventana_, "Generando Efectos ...", int(vencimientos.recordCount()), [&](int i) {
            if (i > 0) {
                vencimientos.next();
                if (vencimientos.eof()) return false;
            }
            // A due date whose invoice is gone gets no bill.
            if (!facturas.locate("SERIE_FACTURA;FACTURA",
                                 {vencimientos["SERIE"].value(), vencimientos["NUMERO"].value()}))
                return true;
            enUnaTransaccion(dm_, {&vencimientos, &efectos}, [&] {
                vencimientos.edit();
                vencimientos.post();
            });
            return true;
        });
    });
    // Attached again to the invoices, also after a failure.
    ui::guard([&] {
        facturas.close();
        if (vencimientos.isActive()) vencimientos.close();
        vencimientos.setMaster(maestro, camposMaestro.join(';'), camposDetalle.join(';'));
    });
    if (!hecho) r.fallo = true;
    informaFin(r, "vencimientos");
    return r;
}

}  // namespace workshop
