#pragma once
// A data module on its own copy of the upgraded database, an order dataset
// over REPARACIONES on its connection, and a log of the calls the rules
// make outside themselves.

#include "datamodule/support/dm_fixture.h"
#include "platform/db/table_dataset.h"
#include "support/qt_print.h"
#include "workshop/support/typing.h"

#include <QStringList>

#include <memory>

namespace test {

class EditingTest : public DMTest {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Value scalar(const QString& sql, const db::Params& p = {}) { return dmConn().scalar(sql, p); }
    void exec(const QString& sql, const db::Params& p = {}) { dmConn().execute(sql, p); }

    // A dataset over `tabla` on the module's connection, opened.
    db::TableDataset& tabla(const QString& nombre);
    // REPARACIONES, open, with a new order `numero` being inserted.
    db::Dataset& ordenNueva(int numero = 900001);
    // REPARACIONES, open, on stored order `numero` in edit state.
    db::Dataset& ordenEditada(int numero = 900002);

    QStringList llamadas;  // "Operation(arguments)" in call order

private:
    std::vector<std::unique_ptr<db::TableDataset>> tablas_;
};

}  // namespace test
