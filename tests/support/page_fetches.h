#pragma once
// The pages an attachment fetches for a piece of work: a read that walks a
// whole index instead of its own rows shows here as the table grows, long
// before anyone times it.

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <functional>

namespace test {

// The attachment's page fetches so far, read in a transaction of its own:
// the monitoring tables are a snapshot per transaction.
inline qint64 paginasLeidas(db::Connection& c) {
    db::Transaction t(c);
    db::Query q(c, t,
                "SELECT S.MON$PAGE_FETCHES FROM MON$ATTACHMENTS A JOIN MON$IO_STATS S ON S.MON$STAT_ID = "
                "A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    q.execute();
    return q.next() ? q.value(0).asInt() : -1;
}

// Those of `trabajo` alone: less what a look at the count itself fetches,
// taken from a look with nothing between.
inline qint64 paginasDe(db::Connection& c, const std::function<void()>& trabajo) {
    const qint64 antes = paginasLeidas(c);
    trabajo();
    const qint64 despues = paginasLeidas(c);
    return 2 * despues - antes - paginasLeidas(c);
}

}  // namespace test
