// The stock file: one count per line, "almacén,código,stock", no quoting.
// Read whole into MemTable1 first (a bad line stops the read and names its
// line), then applied to the warehouse stock rows in one transaction.

#include "datamodule/areas/lines_stock.h"

#include "platform/db/query.h"
#include "platform/files/text_codec.h"

#include <QFile>

#include <csv.h>

namespace {

struct Campos {
    QStringList textos;
};

// libcsv hands over one finished field per call as raw bytes. They are UTF-8 because
// CargaFicheroStock encodes each line with toUtf8 before campos parses it.
void alCampo(void* s, size_t len, void* data) {
    static_cast<Campos*>(data)->textos << QString::fromUtf8(static_cast<const char*>(s), qsizetype(len));
}

// Each line gets a parser of its own, so the end of a record carries no news; the fields gathered
// in Campos are the whole result.
void alRegistro(int, void*) {}

[[noreturn]] void lineaMala(int linea, const QString& que) {
    throw db::Error(QString("Línea %1 del fichero de stock: %2").arg(linea).arg(que));
}

// The fields of one line; libcsv with no quote character, fields trimmed.
QStringList campos(const QByteArray& linea) {
    csv_parser p;
    csv_init(&p, 0);
    csv_set_delim(&p, ',');
    csv_set_quote(&p, '\0');
    Campos c;
    csv_parse(&p, linea.constData(), size_t(linea.size()), alCampo, alRegistro, &c);
    // A line arrives here without its newline, so the last field is still pending after csv_parse.
    // For "01,123,5" the parse delivers 01 and 123, and csv_fini delivers the 5.
    csv_fini(&p, alCampo, alRegistro, &c);
    csv_free(&p);
    return c.textos;
}

}  // namespace

int dm::AreaLineasStock::CargaFicheroStock(const QString& fichero) {
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly))
        throw db::Error(QString("No se puede abrir el fichero de stock %1: %2").arg(fichero, f.errorString()));
    const QStringList lineas = files::decodeText(f.readAll()).split('\n');

    // Columns of the memory table: ALMACEN, CODIGO_BARRAS, STOCK.
    std::vector<db::Field*> destino;
    // Columns are matched to the file by position, so the order of the data fields in MemTable1 is
    // the order the file must have. Fields of other kinds take no value from the file.
    for (db::Field* c : MemTable1->fields())
        if (c->kind() == db::FieldKind::Data) destino.push_back(c);

    // Records wait here until the whole file has passed, so a bad line leaves MemTable1 as it was.
    std::vector<std::vector<db::Value>> registros;
    for (int n = 0; n < lineas.size(); ++n) {
        QString texto = lineas[n];
        // Splitting at '\n' leaves the '\r' of a Windows line ending on the text.
        if (texto.endsWith('\r')) texto.chop(1);
        // Blank lines are skipped but n still counts them, so the number in an error is the line
        // an editor shows.
        if (texto.trimmed().isEmpty()) continue;
        QStringList t = campos(texto.toUtf8());
        // The column names the window shows as the file's format.
        if (registros.empty() && t.size() == 3 && t[2].compare("stock", Qt::CaseInsensitive) == 0 &&
            t[1].compare("codigo", Qt::CaseInsensitive) == 0)
            continue;
        if (t.size() != int(destino.size()))
            lineaMala(
                n + 1,
                QString("tiene %1 campos y deben ser %2 (almacén, código, stock)").arg(t.size()).arg(destino.size()));
        std::vector<db::Value> valores;
        for (size_t i = 0; i < destino.size(); ++i) {
            db::Field& campo = *destino[i];
            const QString v = t[int(i)].trimmed();
            if (campo.type() == db::FieldType::String && v.size() > campo.size())
                lineaMala(n + 1,
                          QString("%1 \"%2\" tiene más de %3 caracteres").arg(campo.name(), v).arg(campo.size()));
            // An empty text column is accepted here; an empty column of another type stops the
            // read, so a missing stock is not taken as zero.
            if (campo.type() != db::FieldType::String && v.isEmpty())
                lineaMala(n + 1, QString("falta %1").arg(campo.name()));
            try {
                valores.push_back(campo.convert(db::Value(v)));
            } catch (const db::Error& e) {
                // The conversion error is thrown again with the line number, which the field
                // itself does not know.
                lineaMala(n + 1, e.message());
            }
        }
        registros.push_back(std::move(valores));
    }
    MemTable1->close();
    MemTable1->open();
    for (const auto& r : registros) MemTable1->appendRecord(r);
    MemTable1->first();
    return int(registros.size());
}

void dm::AreaLineasStock::ActualizaAlmacenCSV(bool ABorrarStock, bool ARecalcularTotal, int ATipoCodigo) {
    db::Transaction& t = DatabaseMAESTROS.defaultTransaction();
    db::TransactionGuard guarda(t);
    // With ATipoCodigo 0 the file's code is a bar code and the article is looked up from it; with
    // another value it is the article code itself. A bar code without an article gives null, which
    // matches no row.
    const QString articulo =
        ATipoCodigo == 0 ? "(SELECT A.CODIGO_ARTICULO FROM ARTICULOS A WHERE A.CODIGO_BARRAS = :CODIGO)" : ":CODIGO";
    if (!MemTable1->isActive()) MemTable1->open();
    MemTable1->first();
    // Only the first record decides what is cleared: its warehouse, and the family of its article.
    // Articles of that family that the file leaves out end with stock 0, so this must run before
    // the loop that writes the new counts.
    if (ABorrarStock && !MemTable1->eof()) {
        const QString codigo = MemTable1->fieldByName("CODIGO_BARRAS").asString();
        const QString almacen = MemTable1->fieldByName("ALMACEN").asString();
        db::Query q(DatabaseMAESTROS, t,
                    ATipoCodigo == 0 ? "SELECT FAMILIA FROM ARTICULOS WHERE CODIGO_BARRAS = :CODIGO"
                                     : "SELECT FAMILIA FROM ARTICULOS WHERE CODIGO_ARTICULO = :CODIGO");
        q.setParam("CODIGO", codigo);
        q.execute();
        // No article, no family: nothing is cleared (articles without a family are not one).
        if (q.next() && !q.value(0).isNull()) {
            const db::Value familia = q.value(0);
            q.close();
            db::Query::exec(DatabaseMAESTROS,
                            "UPDATE ALMACENES S SET S.STOCK = 0 WHERE S.ALMACEN = :ALMACEN AND EXISTS "
                            "(SELECT 1 FROM ARTICULOS A WHERE A.CODIGO_ARTICULO = S.CODIGO_ARTICULO "
                            "AND A.FAMILIA = :FAMILIA)",
                            {{"ALMACEN", almacen}, {"FAMILIA", familia}}, &t);
        }
    }
    // The count replaces the stock instead of adding to it, so of two lines for one article, 5 and
    // then 3, the 3 stays. An article without a row in that warehouse gets none, as this is only
    // an update.
    db::Query pon(DatabaseMAESTROS, t,
                  "UPDATE ALMACENES SET STOCK = :STOCK WHERE ALMACEN = :ALMACEN AND CODIGO_ARTICULO = " + articulo);
    for (MemTable1->first(); !MemTable1->eof(); MemTable1->next()) {
        pon.setParams({{"STOCK", MemTable1->fieldByName("STOCK").value()},
                       {"ALMACEN", MemTable1->fieldByName("ALMACEN").asString()},
                       {"CODIGO", MemTable1->fieldByName("CODIGO_BARRAS").asString()}});
        pon.execute();
    }
    // Comes after the loop, so the totals are worked out from the new counts, and before the
    // commit.
    if (ARecalcularTotal) Stock.RecalculaStockTotal();
    guarda.commit();
}
