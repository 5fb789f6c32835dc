#pragma once
// A data module on its own copy of the upgraded database, with the settings
// of a plain workshop, a known customer and a few processes and states, and
// the repair order datasets open the way the main window opens them.

#include "datamodule/areas/customers.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/support/dm_fixture.h"

#include "platform/ui/support/scripted_messages.h"

#include <QDate>

#include <memory>

namespace test {

class RepairsTest : public DMTest {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Dataset& R() { return *dm_->TReparaciones; }

    // The list shows order `numero` and TReparaciones follows it.
    void muestra(int numero);
    // A new order of the known customer (in insert state), its number.
    int nuevaOrden();
    // A new order stored with the known customer; its number.
    int ordenGuardada();
    // Stock of an article under stock control in a warehouse.
    void articulo(const QString& codigo, const QString& almacen, double stock);
    double stock(const QString& almacen, const QString& codigo);

    static const QString kCliente;  // on file, with a postal code and a condition
    std::unique_ptr<ScriptedMessages> msgs;
};

}  // namespace test
