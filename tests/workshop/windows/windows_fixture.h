#pragma once
// A data module on its own copy of the upgraded database with a few
// repair orders, and a way to act inside a modal window.

#include "datamodule/support/dm_fixture.h"
#include "support/qt_print.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace test {

class VentanasTest : public DMTest {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Value scalar(const QString& sql, const db::Params& p = {}) { return dmConn().scalar(sql, p); }
    void exec(const QString& sql, const db::Params& p = {}) { dmConn().execute(sql, p); }
    void orden(int numero, const QString& nombre, int proceso);
    // The numbers `sql` selects, in its order.
    QList<int> numeros(const QString& sql, const db::Params& p = {});
};

// Runs `accion` once the next modal window's loop is running.
void EnVentanaModal(std::function<void()> accion);

}  // namespace test
