/*
 * Opens table datasets on the test's connection and owns them until teardown, which releases them
 * before the base fixture's own teardown runs.
 */
#include "editing_fixture.h"

namespace test {

void EditingTest::SetUp() { DMTest::SetUp(); }

void EditingTest::TearDown() {
    tablas_.clear();
    DMTest::TearDown();
}

db::TableDataset& EditingTest::tabla(const QString& nombre) {
    // Held by pointer, so references handed out earlier stay valid when the vector grows.
    tablas_.push_back(std::make_unique<db::TableDataset>(&dmConn(), nombre));
    tablas_.back()->open();
    return *tablas_.back();
}

db::Dataset& EditingTest::ordenNueva(int numero) {
    db::TableDataset& t = tabla("REPARACIONES");
    t.append();
    t["NUMERO"].setAsInt(numero);
    return t;
}

db::Dataset& EditingTest::ordenEditada(int numero) {
    exec("INSERT INTO REPARACIONES (NUMERO) VALUES (:N)", {{"N", numero}});
    db::TableDataset& t = tabla("REPARACIONES");
    t.locate("NUMERO", {db::Value(numero)});
    t.edit();
    return t;
}

}  // namespace test
