#pragma once
// A data module on its own copy of the upgraded database with the repair
// order datasets open as the main window opens them, and scripted dialogs.

#include "datamodule/areas/customers.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/support/dm_fixture.h"

#include "platform/ui/support/scripted_messages.h"

#include <memory>

namespace test {

class RepairLinesTest : public DMTest {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Dataset& R() { return *dm_->TReparaciones; }
    // Stock of article `a` in warehouse 01, and a column of the article (0 when empty).
    double stock(const char* a) {
        return scalar("SELECT STOCK FROM ALMACENES WHERE ALMACEN = '01' AND CODIGO_ARTICULO = :C", {{"C", QString(a)}})
            .asDouble();
    }
    double deArticulo(const char* campo, const char* a) {
        return scalar(QString("SELECT COALESCE(%1, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C").arg(campo),
                      {{"C", QString(a)}})
            .asDouble();
    }

    // A stored order (columns given as parameters), shown as the current one.
    int orden(const db::Params& columnas = {});
    void muestra(int numero);

    std::unique_ptr<ScriptedMessages> msgs;
};

}  // namespace test
