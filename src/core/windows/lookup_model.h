#pragma once
// The rows of a table (or of a search on it) for the lookup grid, read a
// page at a time with keyed SELECTs: each page starts after (or before) the
// key of the last row held, so a table of any size opens at once and never
// is read whole. The order is the caller's fields, completed with the
// primary key (or the record key) so that every row has one place.

#include "core/windows/lookup_filter.h"
#include "core/windows/lookup_table.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <deque>

namespace db {
class Connection;
}

namespace windows {

class ModeloPaginado : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPagina = 200;

    explicit ModeloPaginado(QObject* parent = nullptr);

    // Binds the model; rows come with primero(), ultimo() or cercano().
    // `orden`: columns of the table (already checked); `condicion`: ours.
    void abre(db::Connection& conn, const InfoTabla& tabla, const QStringList& orden,
              const db::Condition& condicion = {});
    void cierra();
    bool abierto() const { return conn_ != nullptr; }

    // Each loads a page and returns the row to make current, -1 when there
    // are no rows.
    int primero();
    int ultimo();
    // The first row whose first order field is not less than `valor`
    // (a null value: the first row); the last row when there is none.
    int cercano(const db::Value& valor);
    // Reloads around the row's key; returns its new index.
    int refresca(int fila);

    // Puts up to one page before the rows held; returns how many came.
    int cargaAnteriores();
    bool hayAnteriores() const { return abierto() && !alPrincipio_; }
    bool hayPosteriores() const { return abierto() && !alFinal_; }

    const db::Row& fila(int i) const { return filas_.at(size_t(i)); }
    const InfoTabla& tabla() const { return tabla_; }
    const QStringList& orden() const { return orden_; }
    int columnaDe(const QString& campo) const { return tabla_.indice(campo); }

    void setTitulos(const QStringList& titulos);  // per column; empty: the field name

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Statements run since the model was made (tests and the benchmark).
    int consultas() const { return consultas_; }

private:
    struct Clave {
        QString expr;  // in SQL
        int columna;   // in the row
        bool anulable;
    };
    enum class Sentido { Adelante, Atras };

    std::vector<db::Row> lee(Sentido s, const db::Row* desde, bool incluido, const db::Value* minimo);
    void reemplaza(std::vector<db::Row> filas, bool alPrincipio, bool alFinal);
    QString texto(const db::Value& v, const db::Column& c) const;

    db::Connection* conn_ = nullptr;
    InfoTabla tabla_;
    QStringList orden_;
    std::vector<Clave> claves_;
    bool conDbKey_ = false;
    db::Condition condicion_;
    std::deque<db::Row> filas_;
    bool alPrincipio_ = true;
    bool alFinal_ = true;
    QStringList titulos_;
    int consultas_ = 0;
};

// The value typed for a key field as the field's type; a null value when
// the text does not read as one (the lookup then starts at the first row).
db::Value ValorParaCampo(const db::Column& columna, const QString& texto);

}  // namespace windows
