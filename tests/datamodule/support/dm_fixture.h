#pragma once
// A data module on its own copy of the upgraded database, connected the
// way the start-up connects it.

#include "datamodule/dm.h"
#include "support/database_fixture.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace test {

// Another workstation holding a change open: `trabajo` runs in a
// transaction of its own connection on another thread, and the
// transaction commits once a statement of attachment `espera` waits (on a
// row it holds), or after about ten seconds. Made once `trabajo` has run.
class PuestoQueRetiene {
public:
    PuestoQueRetiene(const db::ConnectionParams& params, qint64 espera,
                     std::function<void(db::Connection&, db::Transaction&)> trabajo);
    ~PuestoQueRetiene();
    // Waits for the other workstation; false when its work failed.
    bool termina();

private:
    std::thread hilo_;
    std::atomic<bool> fallo_{false};
};

class DMTest : public DatabaseTest {
protected:
    DMTest() : DatabaseTest("current") {}
    void SetUp() override;
    void TearDown() override;

    TDM& dm() { return *dm_; }
    // A second data module on the same database, as another workstation.
    std::unique_ptr<TDM> otroPuesto();
    db::Value scalar(const QString& sql, const db::Params& p = {}) { return conn().scalar(sql, p); }
    qint64 count(const QString& sql, const db::Params& p = {}) { return scalar(sql, p).asInt(); }
    void exec(const QString& sql, const db::Params& p = {}) { conn().execute(sql, p); }
    // The module's own connection, for work that must see what it holds open.
    db::Connection& dmConn() { return dm_->DatabaseMAESTROS; }

    // Created and connected by SetUp; fixtures of other areas configure it further.
    std::unique_ptr<TDM> dm_;
};

}  // namespace test
