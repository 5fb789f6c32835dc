#pragma once
// A grid's view of a dBase table: its fields as columns and the records
// (not those marked deleted) as rows, read once when loaded.

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

namespace accounting_link {

class ModeloDbf : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Reads the file; files::FileError when it cannot (the model is then empty).
    void carga(const QString& path);
    void vacia();
    const QString& fichero() const { return fichero_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString fichero_;
    QStringList campos_;
    QVector<char> tipos_;
    QVector<QStringList> filas_;
};

}  // namespace accounting_link
