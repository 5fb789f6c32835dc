#include "core/utils/documents.h"

#include "core/utils/folders.h"

#include <array>

namespace utils {

namespace {

struct Kind {
    const char* folder;
    const char* code;
    const char* title;  // %s series, %d number
    const char* file;
    const char* name;
};

const std::array<Kind, 11> kKinds{{
    {"Reparaciones/Resguardos/", "OT_RES", "Resguardo %d", "OT_RES_%d.PDF", "Resguardo de Reparación"},
    {"Reparaciones/Resguardos Agrupados/", "OT_RES_AGR", "Resguardo Agrupado %d", "OT_RES_AGR_%d.PDF",
     "Resguardo de Reparación"},
    {"Reparaciones/Presupuestos/", "OT_PRE", "Presupuesto Reparación %d", "OT_PRE_%d.PDF",
     "Presupuesto de Reparación"},
    {"Reparaciones/Reparaciones/", "OT_REP", "Reparación %d", "OT_REP_%d.PDF", "Albarán de Reparación"},
    {"Reparaciones/Facturas/", "OT_FAC", "Factura %s_%d", "OT_FAC_%s_%d.PDF", "Factura de Reparación"},
    {"Reparaciones/Facturas Garantía/", "OT_FAG", "Factura (G) %s_%d", "OT_FAG_%s_%d.PDF",
     "Factura de Reparación"},
    {"Ventas/Albaranes/", "VEN_ALB", "Albaran Ventas %d", "VEN_ALB_%d.PDF", "Albarán de Venta"},
    {"Ventas/Facturas/", "VEN_FAC", "Factura Ventas %s_%d", "VEN_FAC_%s_%d.PDF", "Factura de Venta"},
    {"Ventas/Presupuestos/", "VEN_PRE", "Presupuesto Venta %d", "VEN_PRE_%d.PDF", "Presupuesto"},
    {"Ventas/Pedidos Ventas/", "VEN_PED", "Pedido Ventas %d", "VEN_PED_%d.PDF", "Pedido"},
    {"Compras/Pedidos de Compra/", "PED_PRO", "Pedido Proveedor %d", "PED_PRO_%d.PDF", "Pedido de Material"},
}};

QString fill(const char* pattern, const QString& serie, qint64 numero)
{
    QString s = QString::fromUtf8(pattern);
    s.replace("%s", serie);
    s.replace("%d", QString::number(numero));
    return s;
}

}  // namespace

QString GetNombreTipoDocumento(const QString& codigo)
{
    for (const Kind& k : kKinds)
        if (codigo == QLatin1String(k.code)) return QString::fromUtf8(k.name);
    return {};
}

bool GetNombresArchivoDocumento(const QString& carpeta, const QString& serie, qint64 numero,
                                QString& titulo, QString& codigo, QString& fichero)
{
    QString folder = AnadeBarraFinal(QString(carpeta).replace('\\', '/'));
    if (folder.startsWith(GetFormatosDocumentos())) folder = folder.mid(GetFormatosDocumentos().size());
    for (const Kind& k : kKinds) {
        if (folder.compare(QString::fromUtf8(k.folder), Qt::CaseInsensitive) != 0) continue;
        titulo = fill(k.title, serie, numero);
        codigo = QString::fromLatin1(k.code);
        fichero = fill(k.file, serie, numero);
        return true;
    }
    return false;
}

}  // namespace utils
