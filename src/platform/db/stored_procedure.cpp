/*
 * Calls a stored procedure through one prepared EXECUTE PROCEDURE statement built from the
 * database's system tables. prepare() finds the stored name, reads the parameter names and builds
 * the statement; setting an input, listing names and executing go through it first. Values sit in
 * vectors parallel to the name lists, so a name's position picks both its value and its numbered
 * mark.
 */
#include "platform/db/stored_procedure.h"

#include "platform/db/error.h"
#include "platform/db/table_metadata.h"

namespace db {

StoredProcedure::StoredProcedure(Connection& connection, const QString& name) : conn_(&connection), name_(name) {}

StoredProcedure::~StoredProcedure() = default;

// Dropping the statement makes the next prepare() look up the new name and its parameters.
void StoredProcedure::setProcedureName(const QString& name) {
    name_ = name;
    query_.reset();
    inputs_.clear();
    outputs_.clear();
}

void StoredProcedure::setTransaction(Transaction* t) {
    tra_ = t;
    if (query_) query_->setTransaction(t);
}

int StoredProcedure::indexOf(const QStringList& names, const QString& name) const {
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void StoredProcedure::prepare() {
    if (query_) return;
    if (name_.trimmed().isEmpty()) throw Error("No se ha indicado el procedimiento almacenado");
    QString stored;
    {
        Query q(*conn_,
                "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES "
                "WHERE RDB$PROCEDURE_NAME = :EXACTO OR RDB$PROCEDURE_NAME = :MAYUSCULAS");
        q.setParam("EXACTO", name_.trimmed());
        q.setParam("MAYUSCULAS", databaseName(name_.trimmed()));
        q.execute();
        // Both spellings may exist as separate procedures: the exact one wins whatever order the
        // rows come in, else the first row stands.
        while (q.next())
            if (stored.isEmpty() || q.value(0).asString() == name_.trimmed()) stored = q.value(0).asString();
    }
    if (stored.isEmpty()) throw Error(QString("No existe el procedimiento %1").arg(name_));
    // An earlier attempt that threw after reading the names may have left them here, and appending
    // would double them.
    inputs_.clear();
    outputs_.clear();
    {
        Query q(*conn_,
                "SELECT TRIM(RDB$PARAMETER_NAME), RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS "
                "WHERE RDB$PROCEDURE_NAME = :P AND RDB$PACKAGE_NAME IS NULL "
                "ORDER BY RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER");
        q.setParam("P", stored);
        q.execute();
        while (q.next()) (q.value(1).asInt() == 0 ? inputs_ : outputs_) << q.value(0).asString();
    }
    QStringList marks;
    // Marks are numbered from 1, so two inputs give (:BRV_I1, :BRV_I2); without inputs the
    // parentheses are left out too.
    for (int i = 0; i < inputs_.size(); ++i) marks << QString(":BRV_I%1").arg(i + 1);
    QString sql =
        "EXECUTE PROCEDURE " + quoteIdentifier(stored) + (marks.isEmpty() ? QString() : "(" + marks.join(", ") + ")");
    auto q = std::make_unique<Query>(*conn_, sql);
    q->setTransaction(tra_);
    q->prepare();
    // Kept only once prepared: if anything above throws, query_ stays null and the next call
    // starts over.
    query_ = std::move(q);
    inValues_.resize(size_t(inputs_.size()));
    outValues_.assign(size_t(outputs_.size()), Value());
}

QStringList StoredProcedure::inputNames() {
    prepare();
    return inputs_;
}

QStringList StoredProcedure::outputNames() {
    prepare();
    return outputs_;
}

void StoredProcedure::setParam(const QString& name, const Value& v) {
    prepare();
    int i = indexOf(inputs_, name);
    if (i < 0) throw Error(QString("El procedimiento %1 no tiene el parámetro %2").arg(name_, name));
    inValues_[size_t(i)] = v;
}

// Outputs hide inputs of the same name. This does not prepare, so before prepare() every name
// throws.
Value StoredProcedure::param(const QString& name) const {
    int i = indexOf(outputs_, name);
    if (i >= 0) return outValues_[size_t(i)];
    i = indexOf(inputs_, name);
    if (i >= 0) return inValues_[size_t(i)];
    throw Error(QString("El procedimiento %1 no tiene el parámetro %2").arg(name_, name));
}

void StoredProcedure::clearInputs() { inValues_.assign(inValues_.size(), Value()); }

void StoredProcedure::execute() {
    prepare();
    for (size_t i = 0; i < inValues_.size(); ++i) query_->setParam(QString("BRV_I%1").arg(i + 1), inValues_[i]);
    // Cleared before running, so a call that throws or returns no row leaves no outputs of the
    // previous one.
    outValues_.assign(outValues_.size(), Value());
    query_->execute();
    if (query_->next()) {
        const Row& row = query_->row();
        for (size_t i = 0; i < outValues_.size() && i < row.size(); ++i) outValues_[i] = row[i];
    }
    query_->close();
}

}  // namespace db
