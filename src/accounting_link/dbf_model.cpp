/*
 * Loads a whole dBase file into memory as text and serves it to a Qt view. The field names, their
 * types and the rows are filled together by carga and emptied together by vacia, so a column index
 * means the same field in all three.
 */
#include "accounting_link/dbf_model.h"

#include "platform/files/dbf_table.h"

namespace accounting_link {

void ModeloDbf::vacia() {
    beginResetModel();
    fichero_.clear();
    campos_.clear();
    tipos_.clear();
    filas_.clear();
    endResetModel();
}

void ModeloDbf::carga(const QString& path) {
    // Emptying first means that a file that cannot be opened leaves an empty model, not the
    // previous table.
    vacia();
    files::DbfTable t(path, files::DbfTable::Mode::Read);
    beginResetModel();
    fichero_ = path;
    for (const auto& f : t.fields()) {
        campos_ << f.name;
        tipos_ << f.type;
    }
    for (int r = 0; r < t.recordCount(); ++r) {
        // Skipped records leave no gap, so a row number here may be lower than the record's number
        // in the file.
        if (t.isDeleted(r)) continue;
        QStringList fila;
        for (int i = 0; i < campos_.size(); ++i) fila << t.text(r, i);
        filas_ << fila;
    }
    endResetModel();
}

// A table has no child rows, so any valid parent has none.
int ModeloDbf::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(filas_.size()); }

int ModeloDbf::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(campos_.size()); }

QVariant ModeloDbf::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) {
        const QString& t = filas_[index.row()][index.column()];
        // 20240315 is shown as 15/03/2024; a date of another length is shown as stored.
        if (tipos_[index.column()] == 'D' && t.size() == 8)  // stored yyyyMMdd
            return t.mid(6, 2) + "/" + t.mid(4, 2) + "/" + t.left(4);
        return t;
    }
    if (role == Qt::TextAlignmentRole) {
        const char tipo = tipos_[index.column()];
        return QVariant::fromValue(Qt::AlignVCenter | (tipo == 'N' || tipo == 'F' ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant ModeloDbf::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < campos_.size() ? campos_[section] : QVariant();
    return section + 1;
}

}  // namespace accounting_link
