/*
 * Turns document codes into display titles and template folders into the names of archived
 * documents. The titles come from a fixed table here, while the folder kinds belong to the
 * document output, which gets the folder in the form it expects.
 */
#include "core/utils/documents.h"

#include "core/output/output_folders.h"
#include "core/utils/folders.h"

#include <utility>

namespace utils {

// The code must match exactly, case included; several codes share one title, such as OT_FAC and
// OT_FAG.
QString GetNombreTipoDocumento(const QString& codigo) {
    static const std::pair<const char*, const char*> names[] = {
        {"OT_RES", "Resguardo de Reparación"},
        {"OT_RES_AGR", "Resguardo de Reparación"},
        {"OT_PRE", "Presupuesto de Reparación"},
        {"OT_REP", "Albarán de Reparación"},
        {"OT_FAC", "Factura de Reparación"},
        {"OT_FAG", "Factura de Reparación"},
        {"VEN_ALB", "Albarán de Venta"},
        {"VEN_FAC", "Factura de Venta"},
        {"VEN_PRE", "Presupuesto"},
        {"VEN_PED", "Pedido"},
        {"PED_PRO", "Pedido de Material"},
        {"ALB_PRO", "Albarán de Proveedor"},
    };
    for (const auto& [code, name] : names)
        if (codigo == QLatin1String(code)) return QString::fromUtf8(name);
    return {};
}

bool GetNombresArchivoDocumento(const QString& carpeta, const QString& serie, qint64 numero, QString& titulo,
                                QString& codigo, QString& fichero) {
    // The kinds of document folders are the document output's table.
    QString folder = output::normalizaCarpeta(carpeta);
    // The folder may come with the documents root or already relative to it. It is normalised
    // first so that the prefix comparison sees a single form of separator.
    if (folder.startsWith(GetFormatosDocumentos())) folder = folder.mid(GetFormatosDocumentos().size());
    return output::nombresArchivoDocumento(folder, serie, numero, titulo, codigo, fichero);
}

}  // namespace utils
