#pragma once
// A data module with two articles under stock control, A (price 10) and B
// (price 20), holding 10 units in warehouses 01 and 02, and the answers to
// its questions scripted.

#include "datamodule/support/dm_fixture.h"
#include "platform/ui/support/scripted_messages.h"

#include <memory>

namespace test {

class LinesTest : public DMTest {
protected:
    void SetUp() override;
    void TearDown() override;

    double stock(const QString& almacen, const QString& articulo);
    double articulo(const QString& columna, const QString& codigo);
    double num(const QString& sql, const db::Params& p = {}) { return scalar(sql, p).asDouble(); }
    // No change left half done on the connection.
    bool sinTransaccion() { return !dm().DatabaseMAESTROS.defaultTransaction().isActive(); }

    std::unique_ptr<ScriptedMessages> msgs;
    int pitidos = 0;  // zero-stock warnings sounded
};

}  // namespace test
