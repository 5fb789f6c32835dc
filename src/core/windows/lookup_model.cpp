/*
 * Feeds a grid with a table's rows one page at a time, so a large table is not read whole. abre
 * fixes the sort key and clears the rows without reading any; primero, ultimo, cercano or refresca
 * then loads a page, and fetchMore and cargaAnteriores extend it at either end. Each read goes
 * through lee, which continues from the key of a loaded row instead of counting rows. alPrincipio_
 * and alFinal_ record whether an end of the table has been reached.
 */
#include "core/windows/lookup_model.h"

#include "core/utils/error.h"
#include "core/utils/identifiers.h"
#include "core/utils/regional.h"
#include "platform/db/query.h"
#include "platform/db/readable_name.h"
#include "platform/db/table_metadata.h"
#include "platform/ui/dataset_model.h"

#include <algorithm>

namespace windows {

namespace {

// Formats with a fixed number of decimals and no thousands separator: with a comma as separator,
// 1234.5 to 2 decimals gives "1234,50".
QString Numero(double v, int decimales) {
    QString s = QString::number(v, 'f', decimales);
    if (decimales > 0) s.replace('.', utils::formatoRegional().separadorDecimal);
    return s;
}

}  // namespace

// Text that does not read as the column's type gives a null value, not an error. Text columns get
// the string as typed, surrounding spaces included, while blank text is null for the other types.
db::Value ValorParaCampo(const db::Column& c, const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty() && c.type != db::Type::Text) return {};
    bool ok = false;
    switch (c.type) {
    case db::Type::Text: return texto;
    case db::Type::Integer: {
        const qint64 v = t.toLongLong(&ok);
        return ok ? db::Value(v) : db::Value();
    }
    case db::Type::Decimal:
    case db::Type::Float: {
        const db::Decimal d = db::Decimal::fromString(t, &ok);
        return ok ? db::Value(d) : db::Value();
    }
    case db::Type::Date:
    case db::Type::Timestamp: try { return utils::LeeFechaCorta(t);
        } catch (const utils::Error&) {
            return {};
        }
    case db::Type::Time: {
        QTime h = QTime::fromString(t, "H:mm:ss");
        if (!h.isValid()) h = QTime::fromString(t, "H:mm");
        return h.isValid() ? db::Value(h) : db::Value();
    }
    default: return {};
    }
}

ModeloPaginado::ModeloPaginado(QObject* parent) : QAbstractTableModel(parent) {}

// Must come before the loading methods. The key starts with the columns of `orden` and is extended
// until it tells rows apart.
void ModeloPaginado::abre(db::Connection& conn, const InfoTabla& tabla, const QStringList& orden,
                          const db::Condition& condicion) {
    beginResetModel();
    filas_.clear();
    conn_ = &conn;
    tabla_ = tabla;
    orden_ = orden;
    condicion_ = condicion;
    claves_.clear();
    conDbKey_ = false;
    QStringList usados;
    auto anade = [&](const QString& campo) {
        const QString nombre = tabla_.compruebaColumna(campo);
        // A column already in the key adds nothing to the order, as when the primary key is also a
        // sort column.
        if (usados.contains(nombre)) return;
        usados << nombre;
        const int i = tabla_.indice(nombre);
        claves_.push_back({"T." + db::quoteIdentifier(nombre), i, tabla_.columnas[size_t(i)].nullable});
    };
    for (const QString& c : orden_) anade(c);
    // Paging needs a unique key: if two rows shared one, a page ending between them would lose the
    // second. Sorting by NOMBRE with primary key CODIGO gives the key NOMBRE, CODIGO.
    if (!tabla_.esUnico(usados)) {
        for (const QString& c : tabla_.clavePrimaria) anade(c);
        if (tabla_.clavePrimaria.isEmpty()) {
            conDbKey_ = true;
            // Without a primary key, Firebird's own row identifier breaks ties. Its index is one
            // past the table's columns because lee selects it after T.*.
            claves_.push_back({"T.RDB$DB_KEY", int(tabla_.columnas.size()), false});
        }
    }
    // Both ends count as reached until a page is loaded, so the grid asks for no rows yet.
    alPrincipio_ = alFinal_ = true;
    titulos_.clear();
    endResetModel();
}

void ModeloPaginado::cierra() {
    beginResetModel();
    filas_.clear();
    conn_ = nullptr;
    alPrincipio_ = alFinal_ = true;
    endResetModel();
}

// Reads at most kPagina rows on one side of `desde`, which is itself included when `incluido`, or
// from that end of the table when it is null. The rows come back in ascending key order for both
// directions.
std::vector<db::Row> ModeloPaginado::lee(Sentido s, const db::Row* desde, bool incluido, const db::Value* minimo) {
    if (!conn_) return {};
    const bool adelante = s == Sentido::Adelante;
    db::Params params = condicion_.params;
    QStringList donde;
    // The brackets keep an OR inside the condition from mixing with the ANDs added after it.
    if (!condicion_.empty()) donde << '(' + condicion_.sql + ')';

    auto param = [&](const db::Value& v) {
        // Numbered by the count of parameters so far: after a condition with two, the next are K3
        // and K4, so no K name is given twice here.
        const QString n = QString("K%1").arg(params.size() + 1);
        params.push_back({n, v});
        return db::parameterSql(n, v);
    };
    // Only the first key column is compared, so this is a lower bound on the leading sort column.
    if (minimo && !minimo->isNull()) donde << claves_.front().expr + " >= " + param(*minimo);

    if (desde) {
        // Rows after (or before) the key of `desde`, nulls sorting first.
        std::vector<db::KeyColumn> columnas;
        std::vector<db::Value> clave;
        for (const Clave& k : claves_) {
            columnas.push_back({k.expr, false, k.anulable});
            // For a key with RDB$DB_KEY this reads the extra value at the end of the row, so rows
            // must be kept as lee returned them.
            clave.push_back((*desde)[size_t(k.columna)]);
        }
        donde << db::keysetCondition(columnas, clave, adelante, incluido,
                                     [&](size_t, const db::Value& v) { return param(v); });
    }

    QStringList orden;
    for (const Clave& k : claves_) orden << k.expr + (adelante ? "" : " DESC");
    const QString sql =
        "SELECT FIRST " + QString::number(kPagina) + " T.*" + (conDbKey_ ? QString(", T.RDB$DB_KEY") : QString()) +
        " FROM " + db::quoteIdentifier(tabla_.nombre) + " T" +
        (donde.isEmpty() ? QString() : " WHERE " + donde.join(" AND ")) + " ORDER BY " + orden.join(", ");
    db::Query q(*conn_, sql);
    q.setParams(params);
    q.execute();
    ++consultas_;
    std::vector<db::Row> out;
    out.reserve(kPagina);
    while (q.next()) out.push_back(q.row());
    // Going back, the query sorts downwards to get the rows nearest to `desde`. Before key 10 it
    // yields 9, 8, 7, turned round here to 7, 8, 9 for the grid.
    if (!adelante) std::reverse(out.begin(), out.end());
    return out;
}

void ModeloPaginado::reemplaza(std::vector<db::Row> filas, bool alPrincipio, bool alFinal) {
    // Rows go and come without a reset, so the grid keeps its columns as laid out.
    if (!filas_.empty()) {
        beginRemoveRows({}, 0, int(filas_.size()) - 1);
        filas_.clear();
        endRemoveRows();
    }
    // Set before the insertion signals so that whoever reacts to them sees the new state, and
    // before the return so that an empty page updates them too.
    alPrincipio_ = alPrincipio;
    alFinal_ = alFinal;
    if (filas.empty()) return;
    beginInsertRows({}, 0, int(filas.size()) - 1);
    filas_.assign(std::make_move_iterator(filas.begin()), std::make_move_iterator(filas.end()));
    endInsertRows();
}

// Returns the row to select, or -1 for no rows. A short page proves the end was reached; a page of
// exactly kPagina rows does not, and then the next fetchMore finds nothing and sets alFinal_.
int ModeloPaginado::primero() {
    auto f = lee(Sentido::Adelante, nullptr, false, nullptr);
    const bool fin = f.size() < size_t(kPagina);
    reemplaza(std::move(f), true, fin);
    return filas_.empty() ? -1 : 0;
}

int ModeloPaginado::ultimo() {
    auto f = lee(Sentido::Atras, nullptr, false, nullptr);
    const bool inicio = f.size() < size_t(kPagina);
    reemplaza(std::move(f), inicio, true);
    return filas_.empty() ? -1 : int(filas_.size()) - 1;
}

// Goes to the first row whose leading key is not below `valor`, or to the last row when there is
// none. With 10, 20 and 30, 15 lands on 20 and 40 on 30.
int ModeloPaginado::cercano(const db::Value& valor) {
    if (valor.isNull()) return primero();
    auto f = lee(Sentido::Adelante, nullptr, false, &valor);
    if (f.empty()) return ultimo();
    const bool fin = f.size() < size_t(kPagina);
    // Earlier rows may exist, so the start is left open; cargaAnteriores finds out when it reads a
    // short page.
    reemplaza(std::move(f), false, fin);
    return 0;
}

// Reads again from the key of the given row, that row included, and puts it at row 0. If it has
// been deleted the next one takes its place, or the last page is shown when nothing follows.
int ModeloPaginado::refresca(int fila) {
    if (fila < 0 || fila >= int(filas_.size())) return primero();
    const db::Row clave = filas_[size_t(fila)];
    auto f = lee(Sentido::Adelante, &clave, true, nullptr);
    if (f.empty()) return ultimo();
    const bool fin = f.size() < size_t(kPagina);
    reemplaza(std::move(f), false, fin);
    return 0;
}

// Returns how many rows went in at the top, which is how far the rows already loaded have moved
// down.
int ModeloPaginado::cargaAnteriores() {
    if (!hayAnteriores()) return 0;
    if (filas_.empty()) return 0;
    auto f = lee(Sentido::Atras, &filas_.front(), false, nullptr);
    if (f.size() < size_t(kPagina)) alPrincipio_ = true;
    if (f.empty()) return 0;
    beginInsertRows({}, 0, int(f.size()) - 1);
    filas_.insert(filas_.begin(), std::make_move_iterator(f.begin()), std::make_move_iterator(f.end()));
    endInsertRows();
    return int(f.size());
}

// Needs a loaded row, because fetchMore continues from the last one.
bool ModeloPaginado::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && hayPosteriores() && !filas_.empty();
}

void ModeloPaginado::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    auto f = lee(Sentido::Adelante, &filas_.back(), false, nullptr);
    if (f.size() < size_t(kPagina)) alFinal_ = true;
    if (f.empty()) return;
    const int n = int(filas_.size());
    beginInsertRows({}, n, n + int(f.size()) - 1);
    for (auto& r : f) filas_.push_back(std::move(r));
    endInsertRows();
}

void ModeloPaginado::setTitulos(const QStringList& titulos) {
    titulos_ = titulos;
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int ModeloPaginado::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(filas_.size()); }

// Counts only the table's columns, so an RDB$DB_KEY value at the end of a row is not shown.
int ModeloPaginado::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(tabla_.columnas.size());
}

QString ModeloPaginado::texto(const db::Value& v, const db::Column& c) const {
    if (v.isNull()) return {};
    switch (v.type()) {
    case db::Type::Date: return v.asDate().toString(utils::formatoRegional().formatoFechaCorta);
    case db::Type::Timestamp: return v.asDateTime().toString(utils::formatoRegional().formatoFechaCorta + " HH:mm:ss");
    case db::Type::Time: return v.asTime().toString("HH:mm:ss");
    // At most 4 decimals are shown: in a column of scale 6, 1.234567 reads 1.2346. The stored
    // value is not changed.
    case db::Type::Decimal: return Numero(v.asDouble(), std::min(c.scale, 4));
    case db::Type::Float: return Numero(v.asDouble(), 2);
    case db::Type::Boolean: return v.asBool() ? "Sí" : "No";
    case db::Type::Blob: return "(BLOB)";
    default: {
        const QString s = v.asString();
        // Columns of this type show only their first line, so "a\nb" reads "a" in the cell and in
        // its tooltip.
        return c.sqlType == 520 ? s.section('\n', 0, 0) : s;
    }
    }
}

QVariant ModeloPaginado::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(filas_.size())) return {};
    const auto& c = tabla_.columnas[size_t(index.column())];
    const db::Value& v = filas_[size_t(index.row())][size_t(index.column())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return texto(v, c);
    if (role == Qt::TextAlignmentRole) {
        const bool numero =
            v.type() == db::Type::Integer || v.type() == db::Type::Decimal || v.type() == db::Type::Float;
        return QVariant::fromValue(Qt::AlignVCenter | (numero ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant ModeloPaginado::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const QString& nombre = tabla_.columnas[size_t(section)].name;
    // Gives the real column name whatever title is shown, so code can identify a column by it.
    if (role == ui::FieldNameRole) return nombre;
    if (role != Qt::DisplayRole) return {};
    // A null title falls through to the readable name, while an empty one that is not null is kept
    // and leaves the header blank.
    if (section < titulos_.size() && !titulos_[section].isNull()) return titulos_[section];
    // A column without a title of its own reads as words, not as its name.
    return db::readableName(nombre);
}

// Without the editable flag, views offer no editing of the cells.
Qt::ItemFlags ModeloPaginado::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace windows
