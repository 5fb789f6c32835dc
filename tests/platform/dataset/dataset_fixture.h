#pragma once
// Dataset tests run on a copy of a small schema made once per test binary:
// a header table and its lines (generator key), a table with an identity
// key, one whose key a trigger fills, a lookup table and a customers table
// with several indexes.

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "support/database_fixture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace test {

class DatasetTest : public DatabaseTest {
protected:
    DatasetTest();
    void SetUp() override;

    db::Value scalar(const QString& sql, const db::Params& p = {}) { return conn().scalar(sql, p); }
    // n customers "CLIENTE 0001".. with cities and codes, in one transaction.
    void addCustomers(int n);
};

// Records the events a dataset fires, by name.
class EventLog {
public:
    explicit EventLog(db::Dataset& ds);
    QStringList take();
    QStringList& entries() { return log_; }

private:
    QStringList log_;
};

}  // namespace test
