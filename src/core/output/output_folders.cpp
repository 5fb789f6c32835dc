/*
 * Builds the program's folder paths, lists the templates of a folder, and derives the names that a
 * document or a listing's SQL needs. The paths start at carpetaPrograma() and are joined by plain
 * concatenation, so each folder piece has to end in "/"; normalizaCarpeta() gives that form to
 * folders received from callers. listaFormatos() has completaFormatos() fill the folder before it
 * reads it. The functions keep no state between calls.
 */
#include "core/output/output_folders.h"

#include "platform/os/paths.h"

#include <QDir>
#include <QFileInfo>

namespace output {

QString carpetaPrograma() { return os::programFolder(); }

QString carpetaAplicacion(const QString& nombre, bool crear) {
    // An empty name yields the program folder itself, since normalizaCarpeta() adds no slash to
    // it.
    const QString dir = carpetaPrograma() + normalizaCarpeta(nombre);
    if (crear) QDir().mkpath(dir);
    return dir;
}

QString formatosRaiz() { return carpetaPrograma() + QStringLiteral("Formatos Impresión/"); }
QString formatosDocumentos() { return formatosRaiz() + QStringLiteral("Documentos/"); }
QString formatosInformes() { return formatosRaiz() + QStringLiteral("Informes/"); }
QString formatosEtiquetas() { return formatosRaiz() + QStringLiteral("Etiquetas/"); }

void completaFormatos(const QString& carpeta) {
    const QString raiz = formatosRaiz();
    // cleanPath() resolves "..", so a path that climbs out of the templates root fails the prefix
    // test below and nothing is filled. It also drops the final slash, which is put back so that
    // the root itself still matches.
    const QString c = QDir::cleanPath(normalizaCarpeta(carpeta)) + '/';
    if (!c.startsWith(raiz)) return;
    os::completeFromShipped(QStringLiteral("Formatos Impresión/") + c.mid(raiz.size()));
}

QString normalizaCarpeta(const QString& carpeta) {
    QString c = carpeta;
    c.replace('\\', '/');
    if (!c.isEmpty() && !c.endsWith('/')) c += '/';
    return c;
}

QStringList listaFormatos(const QString& carpeta) {
    completaFormatos(carpeta);
    QDir dir(carpeta);
    QStringList nombres;
    const QFileInfoList files = dir.entryInfoList({"*.fr3"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // completeBaseName() cuts only the last suffix: "Factura.A4.fr3" is listed as "Factura.A4".
    for (const QFileInfo& f : files) nombres << f.completeBaseName();
    return nombres;
}

// Uses the first line that contains FROM in any case: when the next line is "ARTICULOS A" the
// result is "A.", and when it is "ARTICULOS" the result is "ARTICULOS.".
QString aliasPrincipal(const QStringList& lineas) {
    for (int i = 0; i < lineas.size(); ++i) {
        if (!lineas[i].toUpper().contains("FROM")) continue;
        if (i + 1 >= lineas.size()) return {};
        const QString tabla = lineas[i + 1].trimmed();
        const int blank = tabla.indexOf(' ');
        return (blank < 0 ? tabla : tabla.mid(blank + 1).trimmed()) + '.';
    }
    return {};
}

bool nombresArchivoDocumento(const QString& carpeta, const QString& serie, qint64 numero, QString& titulo,
                             QString& codigo, QString& archivo) {
    struct Tipo {
        const char* carpeta;
        const char* codigo;
        const char* titulo;  // %s series, %d number
        bool conSerie;
    };
    static const Tipo tipos[] = {
        {"Reparaciones/Resguardos/", "OT_RES", "Resguardo %d", false},
        {"Reparaciones/Resguardos Agrupados/", "OT_RES_AGR", "Resguardo Agrupado %d", false},
        {"Reparaciones/Presupuestos/", "OT_PRE", "Presupuesto Reparación %d", false},
        {"Reparaciones/Reparaciones/", "OT_REP", "Reparación %d", false},
        {"Reparaciones/Facturas/", "OT_FAC", "Factura %s_%d", true},
        {"Reparaciones/Facturas Garantía/", "OT_FAG", "Factura (G) %s_%d", true},
        {"Ventas/Albaranes/", "VEN_ALB", "Albaran Ventas %d", false},
        {"Ventas/Facturas/", "VEN_FAC", "Factura Ventas %s_%d", true},
        {"Ventas/Presupuestos/", "VEN_PRE", "Presupuesto Venta %d", false},
        {"Ventas/Pedidos Ventas/", "VEN_PED", "Pedido Ventas %d", false},
        {"Compras/Pedidos de Compra/", "PED_PRO", "Pedido Proveedor %d", false},
        {"Compras/Albaranes de Compra/", "ALB_PRO", "Albaran Proveedor %d", false},
    };
    const QString c = normalizaCarpeta(carpeta);
    for (const Tipo& t : tipos) {
        // The whole path must match, ignoring case. "ventas\facturas" with series "A" and number
        // 12 gives the title "Factura Ventas A_12" and the file "VEN_FAC_A_12.PDF";
        // "Ventas/Albaranes" leaves the series out and gives "VEN_ALB_12.PDF".
        if (c.compare(QString::fromUtf8(t.carpeta), Qt::CaseInsensitive) != 0) continue;
        const QString n = QString::number(numero);
        QString tit = QString::fromUtf8(t.titulo);
        tit.replace("%s", serie).replace("%d", n);
        codigo = QString::fromLatin1(t.codigo);
        titulo = tit;
        archivo = codigo + '_' + (t.conSerie ? serie + '_' : QString()) + n + ".PDF";
        return true;
    }
    return false;
}

}  // namespace output
