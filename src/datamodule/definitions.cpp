/*
 * Turns the text that describes the data module's datasets into DefinicionDataset records and
 * keeps the parsed list for the rest of the program. LeeDefiniciones walks the lines: an
 * unindented one opens a dataset and hands its trailing words to leeAtributo, while one that
 * starts with a space adds SQL or a column to the dataset opened last. Columns go through
 * leeColumna, which leaves the type word to leeTipo. Definiciones does this once with the embedded
 * resource, and Definicion searches the result. Whatever the parser rejects goes to fallo, which
 * throws, so a caller gets the complete list or none.
 */
#include "datamodule/definitions.h"

#include "platform/db/error.h"

#include <QFile>
#include <QRegularExpression>

// The resource of a static library is registered by hand, outside any namespace.
static void cargaRecursoDatamodule() { Q_INIT_RESOURCE(datamodule); }

namespace dm {

namespace {

struct TipoTexto {
    const char* texto;
    db::FieldType tipo;
};

// Read in both directions: leeTipo goes from word to type and textoTipo from type to word, so each
// type needs a single row here.
const TipoTexto kTipos[] = {
    {"string", db::FieldType::String}, {"smallint", db::FieldType::SmallInt},   {"integer", db::FieldType::Integer},
    {"bigint", db::FieldType::BigInt}, {"double", db::FieldType::Float},        {"decimal", db::FieldType::Decimal},
    {"money", db::FieldType::Money},   {"boolean", db::FieldType::Boolean},     {"date", db::FieldType::Date},
    {"time", db::FieldType::Time},     {"timestamp", db::FieldType::Timestamp}, {"text", db::FieldType::Memo},
    {"blob", db::FieldType::Blob},
};

// The text is inserted after the number, so a % sequence in the quoted input is left as it is.
[[noreturn]] void fallo(int linea, const QString& que) {
    throw db::Error(QString("Definición de datasets, línea %1: %2").arg(linea).arg(que));
}

// Fills the type fields of c, whose nombre must already be set because the errors quote it.
// "decimal(9,2)" gives precision 9 and scale 2; "decimal(9)" gives scale 0, since an absent group
// converts to 0.
void leeTipo(const QString& texto, DefinicionColumna& c, int linea) {
    static const QRegularExpression re(R"(^([a-z]+)(?:\((\d+)(?:,(\d+))?\))?$)");
    auto m = re.match(texto);
    if (!m.hasMatch()) fallo(linea, "tipo no válido " + texto);
    for (const TipoTexto& t : kTipos) {
        if (m.captured(1) != t.texto) continue;
        c.tipo = t.tipo;
        if (t.tipo == db::FieldType::String) {
            c.tamano = m.captured(2).toInt();
            // A bare "string" also ends here, because its missing size reads as 0.
            if (c.tamano <= 0) fallo(linea, "falta el tamaño de " + c.nombre);
        } else if (t.tipo == db::FieldType::Decimal) {
            c.precision = m.captured(2).toInt();
            c.escala = m.captured(3).toInt();
            if (c.precision <= 0) fallo(linea, "falta la precisión de " + c.nombre);
        } else if (t.tipo == db::FieldType::Money) {
            // Money takes no numbers from the text: its precision and scale are fixed.
            c.precision = 18;
            c.escala = 4;
        }
        return;
    }
    fallo(linea, "tipo no válido " + texto);
}

// p holds the words of one column line: name, type, then attributes in any order. As the words
// were split on spaces, no single value can contain one.
DefinicionColumna leeColumna(const QStringList& p, int linea) {
    if (p.size() < 2) fallo(linea, "columna sin tipo");
    DefinicionColumna c;
    c.nombre = p[0];
    leeTipo(p[1], c, linea);
    for (int i = 2; i < p.size(); ++i) {
        const QString& f = p[i];
        if (f == "required") c.requerida = true;
        else if (f == "key") c.clave = true;
        else if (f == "autoinc") c.autoincremento = true;
        else if (f == "calculated") c.clase = db::FieldKind::Calculated;
        else if (f == "readonly") c.soloLectura = true;
        else if (f.startsWith("mask=")) {
            c.mascara = f.mid(5);
            // Strips one pair of enclosing quotes; the size check keeps a lone quote from counting
            // as both ends.
            if (c.mascara.size() >= 2 && c.mascara.startsWith('\'') && c.mascara.endsWith('\''))
                c.mascara = c.mascara.mid(1, c.mascara.size() - 2);
        } else if (f == "lookup") {
            // lookup DATASET KEYS=LOOKUPKEYS RESULT
            if (i + 3 >= p.size()) fallo(linea, "búsqueda incompleta en " + c.nombre);
            c.clase = db::FieldKind::Lookup;
            c.datasetBusqueda = p[i + 1];
            QStringList par = p[i + 2].split('=');
            if (par.size() != 2) fallo(linea, "claves de búsqueda no válidas en " + c.nombre);
            c.campos = par[0];
            c.camposBusqueda = par[1];
            c.resultado = p[i + 3];
            // Skips the three words just used, so the loop does not take them for attributes.
            i += 3;
        } else {
            fallo(linea, "atributo desconocido " + f);
        }
    }
    return c;
}

void leeAtributo(DefinicionDataset& d, const QString& a, int linea) {
    // Only the first '=' separates, so a value may contain more of them. A flag such as "autopost"
    // has none and gets an empty value.
    int eq = a.indexOf('=');
    QString clave = eq < 0 ? a : a.left(eq);
    QString valor = eq < 0 ? QString() : a.mid(eq + 1);
    if (clave == "index") d.indice = valor;
    else if (clave == "master") {
        // Form master=SOURCE:MASTERFIELDS:DETAILFIELDS. Parts left out come back empty from
        // value(), which for the detail fields means the same names as the master's.
        QStringList p = valor.split(':');
        d.maestro = p.value(0);
        d.camposMaestro = p.value(1);
        d.camposDetalle = p.value(2);
    } else if (clave == "id") {
        QStringList p = valor.split(':');
        d.campoId = p.value(0);
        QString g = p.value(1);
        // "id=ID:GEN_X" stores GEN_X as the generator. With "identity", "database" or no second
        // part it stays empty, and TDM::creaDatasets then marks the field as auto-increment.
        if (g != "identity" && g != "database") d.generador = g;
    } else if (clave == "autopost") d.autoPost = true;
    else if (clave == "delay") d.retardoMaestro = valor.toInt();
    else if (clave == "readonly") d.soloLectura = true;
    else if (clave == "transaction") d.transaccion = valor;
    else if (clave == "update") d.transaccionEscritura = valor;
    else if (clave == "maxrows") d.maxFilas = valor.toInt();
    else if (clave == "fetchall") d.leerTodo = true;
    else if (clave == "filtered") d.filtrado = true;
    else if (clave == "source") d.origen = valor;
    else if (clave == "file") d.fichero = valor;
    else if (clave == "area") {
        if (!AreasDatasets().contains(valor)) fallo(linea, "área desconocida " + valor);
        d.area = valor;
    } else fallo(linea, "atributo desconocido " + a);
}

}  // namespace

const QStringList& AreasDatasets() {
    static const QStringList areas = {"LineasStock", "Articulos", "Clientes", "Reparaciones",
                                      "Ventas",      "Compras",   "Caja",     "Listados"};
    return areas;
}

// The inverse of leeTipo, except that the scale is written even when it was omitted: "decimal(9)"
// comes back as "decimal(9,0)".
QString DefinicionColumna::textoTipo() const {
    for (const TipoTexto& t : kTipos) {
        if (t.tipo != tipo) continue;
        if (tipo == db::FieldType::String) return QString("%1(%2)").arg(t.texto).arg(tamano);
        if (tipo == db::FieldType::Decimal) return QString("%1(%2,%3)").arg(t.texto).arg(precision).arg(escala);
        return t.texto;
    }
    return "?";
}

// Ignores case, unlike Definicion. The pointer goes into columnas and is valid only until that
// vector changes.
const DefinicionColumna* DefinicionDataset::columna(const QString& n) const {
    for (const DefinicionColumna& c : columnas)
        if (c.nombre.compare(n, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

std::vector<DefinicionDataset> LeeDefiniciones(const QString& texto) {
    std::vector<DefinicionDataset> out;
    const QStringList lineas = texto.split('\n');
    for (int n = 0; n < lineas.size(); ++n) {
        const QString& bruta = lineas[n];
        QString l = bruta.trimmed();
        if (l.isEmpty() || l.startsWith('#')) continue;
        // Tested on the raw line, because trimming has already removed the indentation from l.
        const bool sangrada = bruta.startsWith(' ');
        if (sangrada) {
            if (out.empty()) fallo(n + 1, "columna fuera de un dataset");
            DefinicionDataset& d = out.back();
            if (l.startsWith("sql ")) {
                // A statement may span several sql lines; they are joined with one space, so words
                // at the line ends do not run together.
                d.sql += (d.sql.isEmpty() ? "" : " ") + l.mid(4).trimmed();
                continue;
            }
            d.columnas.push_back(leeColumna(l.split(' ', Qt::SkipEmptyParts), n + 1));
            continue;
        }
        QStringList p = l.split(' ', Qt::SkipEmptyParts);
        DefinicionDataset d;
        int attrs = 2;
        if (p.size() < 2) fallo(n + 1, "falta el nombre");
        if (p[0] == "table") {
            d.tipo = TipoDataset::Tabla;
            if (p.size() < 3) fallo(n + 1, "falta la tabla de " + p[1]);
            // "-" stands for a table set later and leaves tabla empty.
            if (p[2] != "-") d.tabla = p[2];
            attrs = 3;
        } else if (p[0] == "query") {
            d.tipo = TipoDataset::Consulta;
        } else if (p[0] == "memory") {
            d.tipo = TipoDataset::Memoria;
        } else {
            fallo(n + 1, "clase desconocida " + p[0]);
        }
        d.nombre = p[1];
        for (int i = attrs; i < p.size(); ++i) leeAtributo(d, p[i], n + 1);
        // Done after the attributes, so that source= wins: TReparaciones without it gets
        // dsTReparaciones.
        if (d.origen.isEmpty()) d.origen = "ds" + d.nombre;
        out.push_back(std::move(d));
    }
    return out;
}

const std::vector<DefinicionDataset>& Definiciones() {
    // Parsed on the first call. If that throws, the static stays uninitialised and the next call
    // tries again. Once built the list is constant, so the pointers Definicion returns remain
    // valid.
    static const std::vector<DefinicionDataset> defs = [] {
        // Must come before the open: until the resource is registered, the path does not exist.
        cargaRecursoDatamodule();
        QFile f(":/datamodule/datasets.def");
        if (!f.open(QIODevice::ReadOnly)) throw db::Error("No se encuentra la definición de los datasets");
        return LeeDefiniciones(QString::fromUtf8(f.readAll()));
    }();
    return defs;
}

const DefinicionDataset* Definicion(const QString& nombre) {
    for (const DefinicionDataset& d : Definiciones())
        if (d.nombre == nombre) return &d;
    return nullptr;
}

}  // namespace dm
