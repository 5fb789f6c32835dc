#pragma once
// Small helpers the rule files share.

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace dm {

// A field with no value or an empty (blank) text.
inline bool vacio(const db::Field& f) { return f.isNull() || f.asString().trimmed().isEmpty(); }

// A document number field still without a number.
inline bool sinNumero(const db::Field& f) { return f.isNull() || f.asInt() == 0; }

// What a change reads again and again (rates, fees), kept for the
// connection's running transaction and dropped when another one starts: a
// value may change between two.
template <class T>
class DeLaTransaccion {
public:
    // The values of the running transaction; null outside one.
    T* valores(db::Connection& c) {
        const db::Transaction& t = c.defaultTransaction();
        if (!t.isActive()) return nullptr;
        if (serial_ != t.serial()) {
            serial_ = t.serial();
            valores_ = T{};
        }
        return &valores_;
    }

private:
    quint64 serial_ = 0;
    T valores_{};
};

// Whether the statement returns a row.
inline bool hayFila(db::Connection& c, const QString& sql, const db::Params& p) {
    return !db::Query::scalar(c, sql, p).isNull();
}

// Keeps a dataset open for a while and closes it again when it was closed.
class Abierto {
public:
    explicit Abierto(db::Dataset& ds) : ds_(ds), cerrado_(!ds.isActive()) {
        if (cerrado_) ds_.open();
    }
    ~Abierto() {
        if (!cerrado_) return;
        try {
            if (ds_.isEditing()) {
                // Left half-done by a failure: dropped without the cancel question.
                db::HandlerHook sinPregunta(ds_, db::DatasetEvent::BeforeCancel, {});
                ds_.cancel();
            }
            ds_.close();
        } catch (...) {
        }
    }
    Abierto(const Abierto&) = delete;
    Abierto& operator=(const Abierto&) = delete;

private:
    db::Dataset& ds_;
    bool cerrado_;
};

// Inserts a row of `tabla` with these columns (the table's own names) and
// an ID from `generador`; returns the ID.
db::Value insertaFila(db::Connection& c, const QString& tabla, const QString& generador,
                      const QHash<QString, db::Value>& fila);

// Sets the edit mask on the fields of `ds` that exist.
void mascara(db::Dataset& ds, const QStringList& campos, const QString& mascara);

}  // namespace dm
