/*
 * Seeds repair orders and reads integer columns back over the fixture's connection, and queues
 * actions for a nested event loop.
 */
#include "windows_fixture.h"

#include "platform/db/query.h"

#include <QTimer>

namespace test {

void VentanasTest::SetUp() { DMTest::SetUp(); }

void VentanasTest::TearDown() { DMTest::TearDown(); }

void VentanasTest::orden(int numero, const QString& nombre, int proceso) {
    exec("INSERT INTO REPARACIONES (NUMERO, NOMBRE, PROCESO) VALUES (:N, :NOMBRE, :P)",
         {{"N", numero}, {"NOMBRE", nombre}, {"P", proceso}});
}

QList<int> VentanasTest::numeros(const QString& sql, const db::Params& p) {
    db::Query q(dmConn(), sql);
    q.setParams(p);
    q.execute();
    QList<int> r;
    while (q.next()) r << int(q.value(0).asInt());
    return r;
}

// Call before opening the window: its exec blocks, and the zero timer fires in whichever event
// loop this thread runs next.
void EnVentanaModal(std::function<void()> accion) { QTimer::singleShot(0, std::move(accion)); }

}  // namespace test
