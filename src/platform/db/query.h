#pragma once
// One SQL statement with named parameters, run on a connection.

#include "platform/db/connection.h"
#include "platform/db/value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
class ITransaction;
}  // namespace Firebird

namespace db {

namespace fb {
class Status;
}

class Transaction;

// A column of a result as Firebird describes it.
struct Column {
    QString name;      // the alias (label) of the column
    QString field;     // the column of the table, when it comes from one
    QString relation;  // the table, when the column comes from one
    Type type = Type::Null;
    int sqlType = 0;  // Firebird's SQL_* code without the null bit
    int subType = 0;
    int scale = 0;       // digits after the point for exact numbers
    int length = 0;      // bytes in the message
    int charLength = 0;  // characters, for text
    int charSet = 0;
    bool nullable = true;
};

using Row = std::vector<Value>;

class Query : public detail::Resource {
public:
    explicit Query(Connection& connection, const QString& sql = {});
    Query(Connection& connection, Transaction& transaction, const QString& sql = {});
    ~Query() override;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(const QString& sql);
    QString sql() const { return sql_; }
    Connection& connection() const { return *conn_; }

    // Null: the connection's default (auto-commit) transaction.
    void setTransaction(Transaction* t);
    Transaction* transaction() const { return tra_; }

    // Selects under the auto-commit transaction read in a shared read-only
    // transaction; a selectable procedure that writes needs this set.
    void setWritable(bool w) { writable_ = w; }

    // Parameter names: ":NAME" rewritten to positions. Off for PSQL bodies
    // by default; force it with setParamRewriting.
    void setParamRewriting(bool on);
    QStringList paramNames() const;  // distinct, in order of first use
    bool hasParam(const QString& name) const;
    void setParam(const QString& name, const Value& v);  // unknown name: Error
    void setParams(const Params& params);
    // By the placeholder's place in the text (0 first), for statements run
    // again and again.
    void setParamAt(int position, const Value& v) { values_.at(size_t(position)) = v; }
    Value param(const QString& name) const;
    void clearParams();

    void prepare();
    bool isPrepared() const { return stmt_ != nullptr; }
    bool isSelect();  // returns rows through a cursor

    // Runs the statement. A cursor's rows come through next(); a statement
    // that returns one row (EXECUTE PROCEDURE, RETURNING) has it at once,
    // and next() yields it once.
    void execute();
    // For a select read for its first row only (a lookup): from a server
    // that row comes back with the execution, one exchange fewer.
    void executeForFirstRow();
    bool next();
    // The same for a reader that keeps its rows: the row goes straight into
    // `values`, column i into values[targets[i]] (none where it is negative),
    // and row() is left as it was.
    bool nextInto(std::vector<Value>& values, const std::vector<int>& targets);
    void close();
    bool isActive() const { return cursor_ != nullptr || pendingRow_; }

    int columnCount();
    const Column& column(int i);
    const std::vector<Column>& columns();
    int columnIndex(const QString& name);  // -1 when absent; name compared without case
    const Row& row() const { return row_; }
    const Value& value(int i);
    const Value& value(const QString& name);
    // Asked of the engine when wanted: one exchange with a server that a
    // statement run for its effect alone does without.
    qint64 rowsAffected() const;

    std::vector<Row> fetchAll();

    static qint64 exec(Connection& c, const QString& sql, const Params& params = {}, Transaction* t = nullptr);
    static Value scalar(Connection& c, const QString& sql, const Params& params = {}, Transaction* t = nullptr);

    void connectionClosing() override;
    void connectionDestroyed() override;

private:
    void unprepare();
    void describe();
    void describeDecoding();
    Firebird::IMessageMetadata* buildInput(Firebird::ITransaction* tra);
    void releaseMetadata();
    bool executeSingleton();
    void decodeRow(Firebird::ITransaction* tra);
    void reserveTexts(const std::vector<int>* targets);
    void decodeColumn(unsigned i, Value& out, Firebird::ITransaction* tra);
    void readBlob(unsigned i, Value& out, Firebird::ITransaction* tra);
    bool fetchNext();
    Transaction& effectiveTransaction(bool cursor);
    void finishCursor(bool ok);

    Connection* conn_;
    Transaction* tra_ = nullptr;
    QString sql_;
    bool rewrite_ = true;
    bool rewriteSet_ = false;
    bool writable_ = false;
    QStringList names_;  // per position
    // Each name's first position and, per position, the next of the same
    // name (-1): a block of thirty parameters set by name finds each at once.
    QHash<QString, int> firstOf_;
    std::vector<int> nextOf_;
    std::vector<Value> values_;  // per position
    Firebird::IStatement* stmt_ = nullptr;
    unsigned stmtType_ = 0;
    Firebird::IMessageMetadata* inMeta_ = nullptr;
    Firebird::IMessageMetadata* outMeta_ = nullptr;
    // The input message: the parameters as described, and the layout last
    // sent (kept while the values still fit it) with its buffer.
    struct Slot {
        unsigned type = 0;
        int scale = 0;
        unsigned length = 0;
        unsigned charSet = 0;
    };
    std::vector<Slot> inSlots_;
    Firebird::IMessageMetadata* sendMeta_ = nullptr;
    std::vector<Slot> sendSlots_;
    std::vector<unsigned> sendOffsets_, sendNullOffsets_;
    std::vector<unsigned char> inBuf_;
    std::vector<Column> columns_;
    std::vector<unsigned char> outBuf_;
    // Where each column is in the output message, read once with the columns.
    std::vector<unsigned> outOffsets_, outNullOffsets_;
    // How each column leaves the message, and which are texts, worked out
    // with the columns: a row's decoding then asks nothing of them again.
public:
    enum class Decoding : unsigned char;

private:
    std::vector<Decoding> decoding_;
    std::vector<unsigned> textColumns_;
    // Where the current row's texts are in the message.
    struct TextAt {
        const char* data = nullptr;
        qsizetype size = 0;
    };
    std::vector<TextAt> textsAt_;
    // For the calls made on every row (a status is an allocation).
    std::unique_ptr<fb::Status> status_;
    Firebird::IResultSet* cursor_ = nullptr;
    Transaction* cursorTra_ = nullptr;
    Firebird::ITransaction* cursorHandle_ = nullptr;
    bool cursorImplicit_ = false;
    bool pendingRow_ = false;
    Row row_;
    TextBlock texts_;  // where the rows' texts go
    mutable qint64 affected_ = 0;
    mutable bool affectedAsked_ = true;  // affected_ holds the count of the last execution
};

}  // namespace db
