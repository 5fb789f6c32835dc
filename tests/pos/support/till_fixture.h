#pragma once
// The till's data module on its own copy of the upgraded database, with a
// till user's settings, the series counter, the ticket customer and a few
// articles.

#include "pos/data_module.h"
#include "support/database_fixture.h"

#include <QDate>

#include <memory>

namespace test {

// A till user's settings: series 01, warehouse 01, the ticket customer
// "CLIENTE TPV", paid in cash.
void ajustesDeCaja(const QString& usuario);

class TillTest : public DatabaseTest {
protected:
    TillTest() : DatabaseTest("current") {}
    void SetUp() override;
    void TearDown() override;

    pos::TDM& dm() { return *dm_; }
    // Another till on the same database, with the same settings.
    std::unique_ptr<pos::TDM> otraCaja();
    db::Value scalar(const QString& sql, const db::Params& p = {}) { return conn().scalar(sql, p); }
    double numero(const QString& sql, const db::Params& p = {}) { return scalar(sql, p).asDouble(); }
    void exec(const QString& sql, const db::Params& p = {}) { conn().execute(sql, p); }

    // A line of the current ticket, saved.
    void vende(pos::TDM& caja, const QString& codigo, const QString& descripcion, double unidades, double precio,
               double descuento = 0);
    void vende(const QString& codigo, const QString& descripcion, double unidades, double precio,
               double descuento = 0) {
        vende(*dm_, codigo, descripcion, unidades, precio, descuento);
    }
    double stock(const QString& codigo);  // warehouse 01, 0 without a row
    double ventasUnidades(const QString& codigo);
    double ventasImporte(const QString& codigo);

    QDate hoy_ = QDate(2026, 3, 2);
    std::unique_ptr<pos::TDM> dm_;
};

}  // namespace test
