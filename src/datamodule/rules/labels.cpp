// Article label rows (ETIART) for the lines of one document, for the user.

#include "datamodule/areas/lines_stock.h"

#include "common/parameters.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/table_metadata.h"
#include "platform/ui/messages.h"

#include <cmath>

namespace {

// The document line tables that print labels, with their number column:
// no other table or column name ever enters the statement.
struct TablaEtiquetas {
    const char* tabla;
    const char* campo;
};
constexpr TablaEtiquetas kTablasEtiquetas[] = {
    {"LINEAS_ALBARANES_ENTRADA", "ALBARAN"},  // purchase delivery notes
    {"LINEAS_ALBARANES_ALM", "NUMERO"},       // warehouse notes
};

// Both names must match the same entry: LINEAS_ALBARANES_ALM with ALBARAN gives null. The pointer
// refers to the constant table, so the caller builds its SQL from these literals and not from the
// text it was given.
const TablaEtiquetas* tablaEtiquetas(const QString& tabla, const QString& campo) {
    for (const TablaEtiquetas& t : kTablasEtiquetas)
        if (tabla.compare(QLatin1String(t.tabla), Qt::CaseInsensitive) == 0 &&
            campo.compare(QLatin1String(t.campo), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// The order of the names matters, since the caller drops columns by position.
QStringList columnas(db::Connection& c, const QString& tabla) {
    QStringList r;
    for (const db::ColumnInfo& col : db::tableInfo(c, tabla)->columns) r << col.name;
    return r;
}

}  // namespace

// Replaces all of the user's label rows with those of one document. An unsupported table and
// column pair throws before anything is deleted.
void dm::AreaLineasStock::GeneraEtiquetasAlbaranes(const QString& ATabla, const QString& ACampo, int Anumero) {
    const TablaEtiquetas* t = tablaEtiquetas(ATabla, ACampo);
    if (!t) throw db::Error(QStringLiteral("No se generan etiquetas de las líneas de %1 por %2.").arg(ATabla, ACampo));
    const QString usuario = ParametrosUsuario.Usuario;

    // The delete and the inserts share TRManual and are committed together at the end.
    db::TransactionGuard guarda(TRManual);
    db::Connection& c = DatabaseMAESTROS;
    db::Query::exec(c, "DELETE FROM ETIART WHERE OPERADOR = :OPERADOR", {{"OPERADOR", usuario}}, &TRManual);

    bool ok = false;
    const int copias =
        ui::Messages::input(QStringLiteral("Número de Etiquetas"), QStringLiteral("Nº de Etiquetas"), "1")
            .value_or("1")
            .trimmed()
            .toInt(&ok);
    // Text that is not a number counts as 1 copy, as does a cancelled prompt; an entered 0 is
    // accepted and produces no labels.
    const int porUnidad = ok ? copias : 1;

    // The label columns between the key and the last one that the article has.
    QStringList etiqueta = columnas(c, "ETIART");
    const QStringList articulo = columnas(c, "ARTICULOS");
    // Drops the first and the last column: of five, the middle three remain.
    etiqueta = etiqueta.mid(1, etiqueta.size() - 2);
    QStringList copiadas;
    // OPERADOR is skipped because the insert already supplies it, and naming it twice would make
    // the statement invalid.
    for (const QString& col : etiqueta)
        if (col != "OPERADOR" && articulo.contains(col)) copiadas << col;

    const QString lista = copiadas.join(", ");
    db::Query art(c, TRManual, QString("SELECT %1 FROM ARTICULOS WHERE CODIGO_ARTICULO = :CODIGO").arg(lista));
    QString marcas;
    // Each parameter is named after its column, so the values pushed for a line bind by that name.
    for (const QString& col : copiadas) marcas += ", :" + col;
    const QString insercion =
        QString("INSERT INTO ETIART (ID, OPERADOR%1) VALUES (GEN_ID(ETIART_ID_GEN, 1), :OPERADOR%2)")
            .arg(copiadas.isEmpty() ? QString() : ", " + lista, marcas);

    db::Query lineas(c, TRManual,
                     QString("SELECT CODIGO_RECAMBIO, UNIDADES FROM %1 WHERE %2 = :NUMERO").arg(t->tabla, t->campo));
    lineas.setParam("NUMERO", Anumero);
    lineas.execute();
    for (const db::Row& linea : lineas.fetchAll()) {
        // Units are rounded before multiplying: 2.6 units at 2 copies each give 3 * 2 = 6 labels.
        // Lines with zero or negative units print none.
        const int etiquetas = int(std::lround(linea[1].asDouble())) * porUnidad;
        if (etiquetas <= 0) continue;
        db::Params valores{{"OPERADOR", usuario}};
        art.setParam("CODIGO", linea[0]);
        art.execute();
        const bool hay = art.next();
        // An article that is not found still gets its labels, with the copied columns null.
        for (int i = 0; i < copiadas.size(); ++i) valores.push_back({copiadas[i], hay ? art.value(i) : db::Value()});
        art.close();
        // The same values serve every copy; only ID differs, drawn from the generator by each
        // insert.
        for (int n = 0; n < etiquetas; ++n) {
            try {
                db::Query::exec(c, insercion, valores, &TRManual);
            } catch (const db::Error&) {
                // A row the table refuses is left out; the others are written.
            }
        }
    }
    guarda.commit();
}
