#pragma once
// A data module set up for money documents, as the sales, invoicing and
// finance fixtures share it: a program folder of its own (the parameters
// wired to it as the start-up does), two currency decimals, the general and
// user parameters back to their defaults with series "A", warehouse 01 and
// VAT type "1" for invoices, scripted answers; and the documents typed into
// the data module's datasets as their windows type them.

#include "datamodule/support/dm_fixture.h"
#include "platform/ui/support/scripted_messages.h"
#include "support/money_data.h"

#include <QList>
#include <QTemporaryDir>

#include <memory>

namespace test {

// A line as typed: article, units, price and the line's discount (%).
struct LineaPrueba {
    QString articulo;
    double unidades = 1;
    double precio = 0;
    double descuento = 0;
};

class DocumentosTest : public DMTest {
protected:
    void SetUp() override;
    void TearDown() override;

    double num(const QString& sql, const db::Params& p = {}) { return scalar(sql, p).asDouble(); }
    QString text(const QString& sql, const db::Params& p = {}) { return scalar(sql, p).asString(); }
    QString programa() const { return home_.path(); }
    // Units of the article in warehouse 01.
    double stock(const QString& articulo);

    // Appends the line to `lineas` and saves it.
    static void linea(db::Dataset& lineas, const LineaPrueba& l);
    // A delivery note of `cliente` (its card loaded as the window loads it)
    // with its lines, saved; its number.
    int albaran(const QString& cliente, const QList<LineaPrueba>& lineas, const QString& serie = "A",
                const QString& tipoRe = "0");

    QTemporaryDir home_;
    std::unique_ptr<ScriptedMessages> msgs;
};

}  // namespace test
