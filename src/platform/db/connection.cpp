/*
 * Keeps one Firebird attachment and tells those who depend on it when it comes and goes. Opening
 * builds a parameter block and attaches; closing first warns the registered resources, then
 * detaches. reopen() attaches to the new database before leaving the old one, whose detach runs on
 * another thread, so open(), close() and reopen() first wait for any such detach. Connections
 * given a definition name can be found through a process-wide list, and two shared transactions
 * are made on first use.
 */
#include "platform/db/connection.h"

#include "platform/db/firebird.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <ibase.h>

#include <algorithm>

namespace db {

using namespace Firebird;

// Server "srv", port 3051 and database "/db/a.fdb" give "srv/3051:/db/a.fdb"; port 0 is left out,
// giving "srv:/db/a.fdb". A blank server gives the database alone, with no host part.
QString ConnectionParams::connectionString() const {
    if (server.trimmed().isEmpty()) return database;
    QString s = server.trimmed();
    if (port > 0) s += '/' + QString::number(port);
    return s + ':' + database;
}

namespace {

// Holds plain pointers and owns none of them; a connection takes itself out in its destructor.
// Being a local static, it exists from its first use, whatever the order of start-up.
std::vector<Connection*>& registry() {
    static std::vector<Connection*> r;
    return r;
}

// The caller must dispose of the builder. Empty user, password or role leave their tag out
// altogether, and the file name is marked as UTF-8 because callers pass the target that way.
IXpbBuilder* buildDpb(fb::Status& st, const ConnectionParams& p, int pageSize) {
    IXpbBuilder* dpb = fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertTag(&st, isc_dpb_utf8_filename);
    if (!p.user.isEmpty()) dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
    if (!p.password.isEmpty()) dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
    if (!p.role.isEmpty()) dpb->insertString(&st, isc_dpb_sql_role_name, p.role.toUtf8().constData());
    dpb->insertString(&st, isc_dpb_lc_ctype, (p.charset.isEmpty() ? QString("UTF8") : p.charset).toUtf8().constData());
    // These tags are for creating a database; attaching and dropping pass 0 and skip them.
    if (pageSize > 0) {
        dpb->insertInt(&st, isc_dpb_page_size, pageSize);
        dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    }
    return dpb;
}

IAttachment* attach(const ConnectionParams& p) {
    fb::Status st;
    const QString target = p.connectionString();
    return fb::call("attach " + target, [&] {
        IXpbBuilder* dpb = buildDpb(st, p, 0);
        IAttachment* a = fb::provider()->attachDatabase(&st, target.toUtf8().constData(), dpb->getBufferLength(&st),
                                                        dpb->getBuffer(&st));
        dpb->dispose();
        return a;
    });
}

// A successful detach also frees the handle, so release() belongs to the failing path only. No
// FbException leaves here, which suits the background call in reopen().
void detach(IAttachment* a) {
    fb::Status st;
    try {
        a->detach(&st);
    } catch (const FbException&) {
        // A lost connection cannot be detached cleanly; let the handle go.
        a->release();
    }
}

}  // namespace

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::Connection(const ConnectionParams& params, QObject* parent) : QObject(parent), params_(params) {}

// Nothing may escape a destructor, so what close() throws is dropped. The two transactions refer
// to this connection and go before the remaining resources are told that it is gone.
Connection::~Connection() {
    try {
        close();
    } catch (...) {
    }
    default_.reset();
    read_.reset();
    // Walks a copy, since a resource that answers by calling removeResource() would change the
    // list under the loop.
    for (detail::Resource* r : std::vector<detail::Resource*>(resources_)) r->connectionDestroyed();
    auto& reg = registry();
    reg.erase(std::remove(reg.begin(), reg.end(), this), reg.end());
}

// A second call only renames: the connection is listed once, and find() compares the current name,
// without case.
void Connection::setDefinitionName(const QString& name) {
    definitionName_ = name;
    auto& reg = registry();
    if (std::find(reg.begin(), reg.end(), this) == reg.end()) reg.push_back(this);
}

Connection* Connection::find(const QString& definitionName) {
    for (Connection* c : registry())
        if (c->definitionName_.compare(definitionName, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

// On a connection already open this changes only the stored parameters; reopen() is what moves it
// to another database.
void Connection::open(const ConnectionParams& params) {
    params_ = params;
    open();
}

void Connection::open() {
    awaitDetach();
    if (att_) return;
    att_ = attach(params_);
    emit afterConnect();
}

// If the new attach throws, the old attachment and params_ are still in place. During
// afterDisconnect there is no attachment and params_ still holds the old values; both are new by
// afterConnect.
void Connection::reopen(const ConnectionParams& params) {
    awaitDetach();
    IAttachment* nuevo = attach(params);
    if (IAttachment* viejo = att_ ? letGo() : nullptr) {
        detaching_ = std::async(std::launch::async, [viejo] { detach(viejo); });
        emit afterDisconnect();
    }
    params_ = params;
    att_ = nuevo;
    emit afterConnect();
}

// Signal and resources come first, while att_ is still set, so they can finish their work on it.
// Callers check att_ beforehand and must detach the pointer returned.
IAttachment* Connection::letGo() {
    emit beforeDisconnect();
    for (detail::Resource* r : std::vector<detail::Resource*>(resources_)) r->connectionClosing();
    IAttachment* a = att_;
    att_ = nullptr;
    return a;
}

// get() leaves the future invalid, so a second call returns at once.
void Connection::awaitDetach() {
    if (detaching_.valid()) detaching_.get();
}

void Connection::close() {
    awaitDetach();
    if (!att_) return;
    detach(letGo());
    emit afterDisconnect();
}

bool Connection::isOpen() const { return att_ != nullptr; }

IAttachment* Connection::attachment() const {
    if (!att_) throw Error("No hay conexión con la base de datos");
    return att_;
}

// Made once and kept through close() and reopen(), so the reference holds until the connection is
// destroyed.
Transaction& Connection::defaultTransaction() {
    if (!default_) {
        TransactionOptions o;
        o.autoCommit = true;
        default_ = std::make_unique<Transaction>(*this, o);
    }
    return *default_;
}

// Kept while reads follow each other (a read-only read-committed
// transaction holds back no garbage collection), so a read costs no
// transaction of its own; ended once the program is back in its event loop
// with no cursor on it, and before DDL (statement_cache.cpp): the tables it
// has read are held from DDL while it lasts. The monitoring tables are read
// in a transaction of their own per statement, so their snapshot never
// grows stale.
Transaction& Connection::readTransaction() {
    if (!read_) {
        TransactionOptions o;
        o.readOnly = true;
        read_ = std::make_unique<Transaction>(*this, o);
    }
    return *read_;
}

void Connection::addResource(detail::Resource* r) { resources_.push_back(r); }

void Connection::removeResource(detail::Resource* r) {
    resources_.erase(std::remove(resources_.begin(), resources_.end(), r), resources_.end());
}

qint64 Connection::execute(const QString& sql, const Params& params) { return Query::exec(*this, sql, params); }

Value Connection::scalar(const QString& sql, const Params& params) { return Query::scalar(*this, sql, params); }

qint64 Connection::attachmentId() {
    return scalar("SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION").asInt();
}

// Leaves out this connection and Firebird's own system attachments: two other programs connected
// give 2. Firebird shows an ordinary user only that user's attachments, so the count then covers
// no others.
int Connection::otherAttachmentCount() {
    awaitDetach();  // the one reopen() let go is not another
    qint64 id = attachmentId();
    return int(scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE (MON$ATTACHMENT_ID <> :ID) AND "
                      "((MON$SYSTEM_FLAG <> 1))",
                      {{"ID", id}})
                   .asInt());
}

// RDB$DATABASE has exactly one row, so the query yields a single value.
QString Connection::currentUser() { return scalar("SELECT CURRENT_USER FROM RDB$DATABASE").asString().trimmed(); }

// Firebird answers NONE, not an empty text, when no role is active.
QString Connection::currentRole() { return scalar("SELECT CURRENT_ROLE FROM RDB$DATABASE").asString().trimmed(); }

// Leaves nothing open: the attachment that creates the database is detached at once, and a
// Connection must be opened to use it. A pageSize of 0 also leaves character set and dialect to
// the defaults.
void Connection::createDatabase(const ConnectionParams& params, int pageSize) {
    fb::Status st;
    QString target = params.connectionString();
    fb::call("create " + target, [&] {
        IXpbBuilder* dpb = buildDpb(st, params, pageSize);
        IAttachment* a = fb::provider()->createDatabase(&st, target.toUtf8().constData(), dpb->getBufferLength(&st),
                                                        dpb->getBuffer(&st));
        dpb->dispose();
        a->detach(&st);
    });
}

// Firebird drops a database through an attachment to it, so this makes one of its own; other
// connections to it must be closed first, or the drop is refused.
void Connection::dropDatabase(const ConnectionParams& params) {
    fb::Status st;
    QString target = params.connectionString();
    fb::call("drop " + target, [&] {
        IXpbBuilder* dpb = buildDpb(st, params, 0);
        IAttachment* a = fb::provider()->attachDatabase(&st, target.toUtf8().constData(), dpb->getBufferLength(&st),
                                                        dpb->getBuffer(&st));
        dpb->dispose();
        a->dropDatabase(&st);
    });
}

}  // namespace db
