#pragma once
// What table and query datasets share: the connection (or its definition
// name), the reading and the update transactions, reading rows through a
// cursor as they are needed, and storing changes with parameterized INSERT,
// UPDATE and DELETE statements on one table by its key. An UPDATE writes
// only the columns changed in the edit; what the database fills in
// (generators, identity columns, triggers) comes back with RETURNING.

#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/db/table_metadata.h"
#include "platform/db/transaction.h"

#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

#include <map>
#include <memory>

namespace db {

// An update refused because another workstation changed, since this one
// read them, columns it changes (or deleted the row): the message names
// the record and the other change; the edit stays to be saved again.
class ChangedByOther : public Error {
public:
    using Error::Error;
};

// Names a table's row for the user ("la reparación 12") from its fields'
// values; empty for a table it does not know.
using RecordNamer = std::function<QString(const QString& table, const std::function<Value(const QString&)>& value)>;

class SqlDataset : public Dataset {
    Q_OBJECT
public:
    explicit SqlDataset(Connection* connection = nullptr, QObject* parent = nullptr);
    ~SqlDataset() override;

    // Change these only while closed.
    void setConnection(Connection* c);
    Connection* connection() const { return conn_; }
    // A connection definition name ("MAESTROS") looked up when opening; it
    // wins over setConnection while set.
    void setConnectionName(const QString& name);
    QString connectionName() const { return connName_; }

    // Reading: null reads in the connection's shared read transaction while
    // the auto-commit transaction is idle, in it while it is started.
    void setTransaction(Transaction* t);
    Transaction* transaction() const { return tra_; }
    // Writing: null is the connection's auto-commit transaction. Each post
    // commits by itself unless this transaction has been started explicitly.
    void setUpdateTransaction(Transaction* t) { updTra_ = t; }
    Transaction* updateTransaction() const { return updTra_; }

    // Read every row when opening (always so when reading in a transaction
    // of its own, whose commit would end the cursor).
    void setFetchAll(bool on) { fetchAll_ = on; }
    bool fetchAll() const { return fetchAll_; }
    // Rows read at most (0: all).
    void setMaxRows(int n) { maxRows_ = n; }
    int maxRows() const { return maxRows_; }

    // While on, an update writes only over the row as this dataset last
    // read or wrote it: when another transaction has changed it since, the
    // update finds no row and fails as for a row gone, writing nothing. A
    // row this dataset wrote in an earlier transaction is told by its
    // version (any change counts); one it read, by its stored columns
    // (blobs aside).
    void setUpdateIfUnchanged(bool on) { ifUnchanged_ = on; }

    // Such an update handed out as PSQL instead of run, for a block of the
    // caller's that writes more in the same statement: the block's input
    // parameters it takes (each typed as its column, given by name from
    // `values`), the outputs it reads back into, its variables, what the
    // block runs before any statement of its own, and the statement, which
    // leaves ROW_COUNT as the rows it wrote. The runner runs it and answers
    // the outputs' values when the row was written, nothing when it was
    // not (the update then fails as when run here).
    struct GuardedUpdate {
        QString inputs;
        QString outputs;
        QString variables;  // "DECLARE ...; "
        QString before;
        QString statement;
        Params values;
        // The statement with every check in its own WHERE, for a block none
        // of whose statements before it writes or locks the row: it then
        // runs without the variables and without what goes before.
        QString checkedStatement;
    };
    using GuardedUpdateRunner = std::function<std::optional<Row>(const GuardedUpdate&)>;
    // While set, a guarded update goes to the runner.
    void setGuardedUpdateRunner(GuardedUpdateRunner runner) { runner_ = std::move(runner); }

    // How every dataset names its rows in a refusal (set once by the data module).
    static void setRecordNamer(RecordNamer namer);
    // Columns every save writes (who saved last, when): written whoever
    // wrote them since, never compared.
    static void setStampColumns(const QStringList& columns);
    QString recordName(const Record& r) const;
    QString currentRecordName() const;

    // An insert handed out as PSQL the same way, for a block that writes
    // the new row with more: its inputs (each typed as its column, given by
    // name from `values`), the outputs it reads back into (empty when
    // nothing comes back) and the statement. The runner runs it and answers
    // the outputs' values.
    struct InsertPart {
        QString inputs;
        QString outputs;
        QString statement;
        Params values;
    };
    using InsertRunner = std::function<Row(const InsertPart&)>;
    // While set, an insert goes to the runner.
    void setInsertRunner(InsertRunner runner) { insertRunner_ = std::move(runner); }
    bool hasInsertRunner() const { return bool(insertRunner_); }
    // The insert the post of the record being inserted would send, as the
    // runner would be handed it.
    InsertPart pendingInsert();
    // That insert was written by the caller's own block, which read back
    // `back`: the next post takes it instead of sending the insert, when it
    // is the same insert; the record changed since, the row written is
    // deleted and the record inserted. Forgotten by an empty call.
    void answerNextInsert(std::optional<std::pair<InsertPart, Row>> answer) { insertAnswer_ = std::move(answer); }

    // The table changes go to, once open (empty: read-only).
    QString writeTable() const { return writeInfo_ ? writeInfo_->name : QString(); }

protected:
    Connection& resolveConnection();
    Query& statement(const QString& sql);
    static void bindParams(Query& q, const Params& params);
    // Runs a writing statement on the update transaction as a post must.
    void runWrite(Query& q);

    // Reading rows: `q` has its parameters; the dataset maps columns to fields
    // by colFields_. `firstRows` are read at once (0: a screenful).
    void startReading(Query& q, int firstRows = 0);
    void stopReading();
    bool fetchRows(int count) override;
    bool fetchedAll() const override { return cursor_ == nullptr; }
    void doClose() override;
    Value fromDatabase(int fieldIndex, const Value& v) const;
    // The next row of `q` (its columns as colFields_ maps them) as a new
    // record, converted as fromDatabase does; false at the end.
    bool nextRecord(Query& q, Record& r);
    bool isLocallyInserted(const Record& r) const;

    // Writing.
    void setWriteTable(std::shared_ptr<const TableInfo> info);
    void bindColumn(Field& f, const QString& column, const ColumnInfo* info, bool declaredType);
    bool canWrite() const override { return writeInfo_ && !keyFields_.empty(); }
    bool postUndoneWhole() const override;
    void doInsert(Record& r) override;
    void doUpdate(const Record& old, Record& r) override;
    void doDelete(const Record& r) override;
    bool doRefreshRecord(Record& r, bool lock) override;
    QStringList identityFields() const override;

    std::vector<int> colFields_;  // per column of the cursor's statement
    std::shared_ptr<const TableInfo> writeInfo_;
    std::vector<int> keyFields_;
    std::vector<int> storedFields_;
    QSet<QString> localInserted_;
    std::vector<bool> convert_;  // per field: values from the database need converting
    void markConversion(const Field& f, FieldType natural);
    void clearConversions();

private:
    QString returningList(std::vector<int>& fields) const;
    QString keyCondition(const Record& r, Params& params) const;
    void readReturned(Query& q, const std::vector<int>& fields, Record& r);
    void takeReturned(Query& q, const std::vector<int>& fields, Record& r);
    bool keepsVersions() const;
    Transaction& writeTransaction();
    void noteVersion(Record& r, const Value& number);
    bool versionGuards(const Record& old);
    static QSet<QString>& stampColumns();
    void refuseChanged(const Record& old, const Record& r, const std::vector<int>& guarded);
    bool doRefreshRecordIn(Record& r, Transaction* t, bool lock = false);

    std::vector<int> converting_;  // the fields convert_ marks, for the rows read

    QPointer<Connection> conn_;
    QString connName_;
    QPointer<Connection> resolved_;
    Transaction* tra_ = nullptr;
    Transaction* updTra_ = nullptr;
    bool fetchAll_ = false;
    bool ifUnchanged_ = false;
    GuardedUpdateRunner runner_;
    InsertRunner insertRunner_;
    int maxRows_ = 0;
    int fetched_ = 0;
    Query* cursor_ = nullptr;
    std::map<QString, std::unique_ptr<Query>> statements_;
    // Per set of columns with values: its INSERT (in statements_), the
    // fields whose values it takes in order, and what it reads back.
    struct InsertStatement {
        Query* query = nullptr;
        std::vector<int> values, back;
        bool reads = false;  // it has a RETURNING
        // The same insert as PSQL (setInsertRunner): inputs, outputs, statement.
        QString psqlInputs, psqlOutputs, psqlStatement;
        QStringList psqlNames;  // the inputs' names, made once: each post hands them out
    };
    std::map<QByteArray, InsertStatement> inserts_;
    InsertStatement& insertStatement(const Record& r);
    InsertPart insertPartOf(const InsertStatement& s, const Record& r) const;
    void forgetWritten(const InsertPart& part, const Row& back);
    std::optional<std::pair<InsertPart, Row>> insertAnswer_;
    // Per set of changed columns: its UPDATE (in statements_), the fields
    // whose values it takes in order, then the key fields, and what it
    // reads back.
    struct UpdateStatement {
        Query* query = nullptr;
        std::vector<int> values, keys, back;
        std::vector<int> unchanged;  // the columns compared with what was read (setUpdateIfUnchanged)
        bool byVersion = false;      // or the row's version compared instead
        std::vector<int> guarded;    // the changed columns compared with what was read, or with their new value
        // Where every key column is among those read back: an UPDATE that
        // found no row returns them null, so no count has to be asked.
        std::vector<size_t> keysBack;
        // The same update as PSQL (setGuardedUpdateRunner): inputs, outputs, variables, before, statement,
        // and the statement that checks the row by itself.
        QString psqlInputs, psqlOutputs, psqlVariables, psqlBefore, psqlStatement, psqlChecked;
    };
    std::map<QByteArray, UpdateStatement> updates_;
};

}  // namespace db
