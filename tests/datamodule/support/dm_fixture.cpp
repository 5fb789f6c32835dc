/*
 * Runs a competing connection on its own thread for lock tests, and opens a data module on the
 * test database around each test. The constructor blocks until the competing work has run, so the
 * caller can then collide with it; the thread polls the server's monitoring table before
 * committing. Joining it yields the outcome.
 */
#include "datamodule/support/dm_fixture.h"

#include "platform/db/query.h"

#include <QThread>

#include <future>

namespace test {

PuestoQueRetiene::PuestoQueRetiene(const db::ConnectionParams& params, qint64 espera,
                                   std::function<void(db::Connection&, db::Transaction&)> trabajo) {
    std::promise<void> hecho;
    std::future<void> listo = hecho.get_future();
    hilo_ = std::thread([this, params, espera, trabajo = std::move(trabajo), hecho = std::move(hecho)]() mutable {
        try {
            db::Connection c;
            c.open(params);
            db::Transaction t(c);
            t.start();
            trabajo(c, t);
            hecho.set_value();
            for (int i = 0; i < 1000; ++i) {
                const qint64 esperando =
                    db::Query::scalar(
                        c, "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = :A AND MON$STATE = 1",
                        {{"A", espera}})
                        .asInt();
                if (esperando > 0) break;
                QThread::msleep(10);
            }
            t.commit();
        } catch (...) {
            // If the work failed before signalling, the constructor is still waiting and must be
            // released. If it had already signalled, the second set_value throws and is swallowed.
            fallo_ = true;
            try {
                hecho.set_value();
            } catch (...) {
            }
        }
    });
    listo.wait();
}

PuestoQueRetiene::~PuestoQueRetiene() { termina(); }

bool PuestoQueRetiene::termina() {
    // The joinable check lets the destructor call this again after a test has. Joining first makes
    // the failure flag final.
    if (hilo_.joinable()) hilo_.join();
    return !fallo_;
}

void DMTest::SetUp() {
    DatabaseTest::SetUp();
    dm_ = std::make_unique<TDM>();
    dm_->DatabaseMAESTROS.open(params());
}

void DMTest::TearDown() {
    dm_.reset();
    DatabaseTest::TearDown();
}

std::unique_ptr<TDM> DMTest::otroPuesto() {
    auto otro = std::make_unique<TDM>();
    otro->DatabaseMAESTROS.open(params());
    return otro;
}

}  // namespace test
