#pragma once
// A connection to one Firebird database, embedded (a file path) or over TCP
// ("host/port:path").

#include "platform/db/value.h"

#include <QObject>
#include <QString>

#include <future>
#include <memory>
#include <vector>

namespace Firebird {
class IAttachment;
}

namespace db {

class Transaction;

struct ConnectionParams {
    QString server;    // empty: the embedded engine opens `database` itself
    int port = 0;      // 0: the server's default port (3050)
    QString database;  // file path (or alias on a server)
    QString user = "SYSDBA";
    QString password;
    QString role;
    QString charset = "UTF8";

    QString connectionString() const;
};

namespace detail {
struct Attachment;
// Objects living on a connection (transactions, statements) are told when it
// closes so they can let go of their handles.
class Resource {
public:
    virtual ~Resource() = default;
    virtual void connectionClosing() = 0;
    virtual void connectionDestroyed() = 0;
};
}  // namespace detail

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    explicit Connection(const ConnectionParams& params, QObject* parent = nullptr);
    ~Connection() override;

    void setParams(const ConnectionParams& params) { params_ = params; }
    const ConnectionParams& params() const { return params_; }

    void open();
    void open(const ConnectionParams& params);
    void close();  // rolls back what is still active
    // Attached anew with `params`; the old attachment is let go once the new
    // one stands, and detached meanwhile on a thread of its own (an embedded
    // detach writes back and frees that attachment's page and metadata
    // caches: tens of ms the caller need not wait for). Nothing more runs on
    // the old one. A failed attach leaves the old one as it was.
    void reopen(const ConnectionParams& params);
    // After the connection was lost (the server stopped or restarted):
    // attached anew with the same settings, the lost attachment let go.
    // What ran on it is gone (the server rolled it back); statements and
    // transactions go on on the new one. Fails as open() while the server
    // is not back, leaving the connection as it was.
    void reconnect() { reopen(params_); }
    bool isOpen() const;

    // Connection definition name (e.g. "MAESTROS"), looked up without regard to case.
    void setDefinitionName(const QString& name);
    QString definitionName() const { return definitionName_; }
    static Connection* find(const QString& definitionName);

    // The auto-commit transaction: each statement run on it while it is not
    // explicitly started commits by itself. Started by hand, it gathers
    // statements until commit or rollback.
    Transaction& defaultTransaction();

    qint64 execute(const QString& sql, const Params& params = {});
    Value scalar(const QString& sql, const Params& params = {});

    qint64 attachmentId();
    // Attachments to the database other than this one and the server's own.
    int otherAttachmentCount();
    QString currentUser();
    QString currentRole();

    static void createDatabase(const ConnectionParams& params, int pageSize = 8192);
    static void dropDatabase(const ConnectionParams& params);

    // For the rest of platform/db.
    Firebird::IAttachment* attachment() const;
    Transaction& readTransaction();  // read-only read committed, for cursors under auto-commit
    void addResource(detail::Resource* r);
    void removeResource(detail::Resource* r);

signals:
    void afterConnect();
    void beforeDisconnect();
    void afterDisconnect();

private:
    Firebird::IAttachment* letGo();
    void awaitDetach();

    ConnectionParams params_;
    QString definitionName_;
    Firebird::IAttachment* att_ = nullptr;
    std::vector<detail::Resource*> resources_;
    std::unique_ptr<Transaction> default_;
    std::unique_ptr<Transaction> read_;
    std::future<void> detaching_;  // the attachment reopen() let go
};

}  // namespace db
