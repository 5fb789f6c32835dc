/*
 * Runs Firebird service actions such as backup, restore, validation and shutdown. Each public
 * method only describes its action in a parameter block; runService() does the rest: it attaches,
 * starts the action, reads its output to the end and detaches. The methods therefore return when
 * the action has finished, not when it has started.
 */
#include "platform/db/services.h"

#include "platform/db/firebird.h"

#include <ibase.h>

#include <array>

namespace db {

using namespace Firebird;

namespace {

// Owns a parameter block builder and disposes of it on leaving the scope. It keeps a reference to
// the status, which must outlive it.
class Spb {
public:
    Spb(fb::Status& st, unsigned kind) : st_(st), b_(fb::util()->getXpbBuilder(&st, kind, nullptr, 0)) {}
    ~Spb() { b_->dispose(); }
    Spb(const Spb&) = delete;
    Spb& operator=(const Spb&) = delete;
    IXpbBuilder* operator->() { return b_; }
    void text(unsigned char tag, const QString& v) { b_->insertString(&st_, tag, v.toUtf8().constData()); }
    unsigned length() { return b_->getBufferLength(&st_); }
    const unsigned char* buffer() { return b_->getBuffer(&st_); }

private:
    fb::Status& st_;
    IXpbBuilder* b_;
};

// Attaches to the services manager, starts the action built by `fill`
// and reads its output line by line until it ends; Firebird reports the
// action's failure through the last query.
void runService(const ConnectionParams& p, const QString& manager, const QString& context,
                const std::function<void(fb::Status&, Spb&)>& fill, const Services::Progress& progress) {
    fb::Status st;
    fb::call(context, [&] {
        Spb attach(st, IXpbBuilder::SPB_ATTACH);
        // Declares the strings of the block as UTF-8, which is how text() encodes them.
        attach->insertTag(&st, isc_spb_utf8_filename);
        // Empty credentials are left out of the block, not sent as empty strings.
        if (!p.user.isEmpty()) attach.text(isc_spb_user_name, p.user);
        if (!p.password.isEmpty()) attach.text(isc_spb_password, p.password);
        IService* svc =
            fb::provider()->attachServiceManager(&st, manager.toUtf8().constData(), attach.length(), attach.buffer());
        // Detaches on every way out, also when start or query throws. An exception must not leave
        // a destructor, so a failed detach is caught and the interface is released instead.
        struct Detach {
            IService* s;
            ~Detach() {
                // A status of its own, because st may still hold the error that is being reported.
                fb::Status ds;
                try {
                    s->detach(&ds);
                } catch (const FbException&) {
                    s->release();
                }
            }
        } guard{svc};

        Spb start(st, IXpbBuilder::SPB_START);
        fill(st, start);
        svc->start(&st, start.length(), start.buffer());

        const unsigned char items[] = {isc_info_svc_line};
        std::vector<unsigned char> buf(16384);
        // Reading to the end matters even without a progress callback: the action's failure
        // arrives through these queries, and leaving early would lose it.
        for (;;) {
            svc->query(&st, 0, nullptr, sizeof items, items, unsigned(buf.size()), buf.data());
            const unsigned char* q = buf.data();
            const unsigned char* end = q + buf.size();
            bool more = false;
            while (q < end && *q != isc_info_end) {
                unsigned char tag = *q++;
                if (tag == isc_info_svc_line) {
                    // A line is the tag, a two-byte length and the text: for "Hello" q moves 1 + 2
                    // + 5 = 8 bytes.
                    auto len = unsigned(isc_portable_integer(q, 2));
                    q += 2;
                    // An empty line does not ask for another round, so an answer with nothing else
                    // in it ends the reading.
                    if (len > 0) {
                        more = true;
                        if (progress) progress(QString::fromUtf8(reinterpret_cast<const char*>(q), int(len)));
                    }
                    // No complete output yet, but the action has not ended: ask again.
                    q += len;
                } else if (tag == isc_info_truncated || tag == isc_info_svc_timeout || tag == isc_info_data_not_ready) {
                    more = true;
                } else {
                    // Leaves only the parsing of this buffer, since the length of an unknown item
                    // is not known; `more` still decides whether to query again.
                    break;
                }
            }
            if (!more) break;
        }
    });
}

}  // namespace

// Server "srv" with port 3051 gives "srv/3051:service_mgr", and without a port "srv:service_mgr".
// With no server the port is ignored.
QString Services::serviceManager() const {
    QString server = params_.server.trimmed();
    if (server.isEmpty()) return "service_mgr";
    if (params_.port > 0) server += '/' + QString::number(params_.port);
    return server + ":service_mgr";
}

void Services::nbackup(const QString& database, const QString& backupFile, int level, const Progress& progress) {
    runService(
        params_, serviceManager(), "nbackup " + database,
        [&](fb::Status& st, Spb& spb) {
            spb->insertTag(&st, isc_action_svc_nbak);
            spb.text(isc_spb_dbname, database);
            spb.text(isc_spb_nbk_file, backupFile);
            spb->insertInt(&st, isc_spb_nbk_level, level);
        },
        progress);
}

void Services::nrestore(const QString& database, const QStringList& backupFiles, const Progress& progress) {
    runService(
        params_, serviceManager(), "nbackup restore " + database,
        [&](fb::Status& st, Spb& spb) {
            spb->insertTag(&st, isc_action_svc_nrest);
            spb.text(isc_spb_dbname, database);
            // One tag per file, in the list's order, which has to be that of the chain: level 0,
            // then 1, then 2.
            for (const QString& f : backupFiles) spb.text(isc_spb_nbk_file, f);
        },
        progress);
}

void Services::validate(const QString& database) {
    runService(params_, serviceManager(), "validate " + database,
               [&](fb::Status& st, Spb& spb) {
                   spb->insertTag(&st, isc_action_svc_repair);
                   spb.text(isc_spb_dbname, database);
                   // The two options are bits of one integer, so they go in a single item. The
                   // output is read but passed to no one, as the callback is empty.
                   spb->insertInt(&st, isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
               },
               {});
}

void Services::backup(const QString& database, const QString& backupFile) {
    runService(params_, serviceManager(), "backup " + database,
               [&](fb::Status& st, Spb& spb) {
                   spb->insertTag(&st, isc_action_svc_backup);
                   spb.text(isc_spb_dbname, database);
                   spb.text(isc_spb_bkp_file, backupFile);
               },
               {});
}

void Services::restore(const QString& backupFile, const QString& database) {
    runService(params_, serviceManager(), "restore " + database,
               [&](fb::Status& st, Spb& spb) {
                   spb->insertTag(&st, isc_action_svc_restore);
                   spb.text(isc_spb_bkp_file, backupFile);
                   spb.text(isc_spb_dbname, database);
                   // Create, not replace: the action fails if the database already exists.
                   spb->insertInt(&st, isc_spb_options, isc_spb_res_create);
               },
               {});
}

void Services::shutdown(const QString& database) {
    runService(params_, serviceManager(), "shutdown " + database,
               [&](fb::Status& st, Spb& spb) {
                   spb->insertTag(&st, isc_action_svc_properties);
                   spb.text(isc_spb_dbname, database);
                   // The mode is a single byte, so it goes in as bytes and not as an integer. The
                   // temporary array lives until the end of the statement, long enough for the
                   // call.
                   spb->insertBytes(&st, isc_spb_prp_shutdown_mode,
                                    std::array<unsigned char, 1>{isc_spb_prp_sm_full}.data(), 1);
                   // Zero seconds of waiting for the other attachments.
                   spb->insertInt(&st, isc_spb_prp_attachments_shutdown, 0);
               },
               {});
}

// Undoes shutdown(): the same properties action, with the online mode set back to normal.
void Services::bringOnline(const QString& database) {
    runService(params_, serviceManager(), "online " + database,
               [&](fb::Status& st, Spb& spb) {
                   spb->insertTag(&st, isc_action_svc_properties);
                   spb.text(isc_spb_dbname, database);
                   spb->insertBytes(&st, isc_spb_prp_online_mode,
                                    std::array<unsigned char, 1>{isc_spb_prp_sm_normal}.data(), 1);
               },
               {});
}

}  // namespace db
