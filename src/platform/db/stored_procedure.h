#pragma once
// A caller of one stored procedure: its input and output parameters are read
// from the database and the call is prepared once; each execute() runs it
// with the inputs set and leaves the outputs to read by name.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QStringList>

#include <memory>

namespace db {

class StoredProcedure {
public:
    explicit StoredProcedure(Connection& connection, const QString& name = {});
    ~StoredProcedure();
    StoredProcedure(const StoredProcedure&) = delete;
    StoredProcedure& operator=(const StoredProcedure&) = delete;

    void setProcedureName(const QString& name);
    QString procedureName() const { return name_; }
    // Null: the connection's auto-commit transaction.
    void setTransaction(Transaction* t);

    void prepare();
    bool isPrepared() const { return query_ != nullptr; }
    QStringList inputNames();
    QStringList outputNames();

    // Inputs and, after execute(), outputs; names without regard to case.
    void setParam(const QString& name, const Value& v);  // an unknown input: Error
    Value param(const QString& name) const;
    void clearInputs();

    void execute();

private:
    int indexOf(const QStringList& names, const QString& name) const;

    Connection* conn_;
    QString name_;
    Transaction* tra_ = nullptr;
    QStringList inputs_;
    QStringList outputs_;
    std::vector<Value> inValues_;
    std::vector<Value> outValues_;
    std::unique_ptr<Query> query_;
};

}  // namespace db
