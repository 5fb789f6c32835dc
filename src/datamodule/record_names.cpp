// How a refusal names a row another workstation changed: the user's words
// for the tables people edit, from the row's own key.

#include "datamodule/dm.h"

#include "platform/db/sql_dataset.h"

#include <QHash>

namespace dm {

namespace {

struct Nombre {
    const char* tabla;
    const char* nombre;  // %1, %2: the values of the fields below
    const char* campos[3];
};

constexpr Nombre kNombres[] = {
    {"REPARACIONES", "la reparación %1", {"NUMERO", nullptr, nullptr}},
    {"CLIENTES", "la ficha del cliente %1", {"NOMBRE", nullptr, nullptr}},
    {"PROVEEDORES", "la ficha del proveedor %1", {"NOMBRE", nullptr, nullptr}},
    {"ARTICULOS", "la ficha del artículo %1", {"CODIGO_ARTICULO", nullptr, nullptr}},
    {"CABECERAS_FACTURAS", "la factura %1/%2", {"SERIE_FACTURA", "FACTURA", nullptr}},
    {"CABECERAS_ALBARANES", "el albarán %1", {"ALBARAN", nullptr, nullptr}},
    {"CABECERAS_PRESUPUESTOS", "el presupuesto %1", {"NUMERO", nullptr, nullptr}},
    {"CABECERAS_PEDIDOS", "el pedido %1", {"PEDIDO", nullptr, nullptr}},
    {"CABECERAS_ALBARANES_ENTRADA", "el albarán de entrada %1", {"NUMERO", nullptr, nullptr}},
    {"FACTURAS_PROVEEDORES", "la factura de proveedor %1/%2", {"SERIE", "NUMERO", nullptr}},
    {"REMESAS", "la remesa %1", {"REMESA", nullptr, nullptr}},
    {"EFECTOS", "el efecto %1 de la factura %2/%3", {"NEFECTO", "SERIE_FACTURA", "FACTURA"}},
};

}  // namespace

void NombraRegistros() {
    // Written at every save of an order: the last one's, not an edit of anyone's.
    db::SqlDataset::setStampColumns({"FUA", "MODIFICADAPOR", "ULTIMA_MODIFICACION"});
    db::SqlDataset::setRecordNamer(
        [](const QString& tabla, const std::function<db::Value(const QString&)>& valor) -> QString {
            for (const Nombre& n : kNombres) {
                if (tabla.compare(QLatin1String(n.tabla), Qt::CaseInsensitive) != 0) continue;
                QString s = QString::fromUtf8(n.nombre);
                for (const char* c : n.campos)
                    if (c) s = s.arg(valor(QString::fromLatin1(c)).asString().trimmed());
                return s;
            }
            return {};
        });
}

}  // namespace dm
