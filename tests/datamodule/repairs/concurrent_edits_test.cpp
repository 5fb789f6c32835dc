// Two workstations editing the same order, card or document header: a
// field the other changed since this one read it is refused in Spanish,
// naming the record and the other change, with the edit kept to save
// again; changes to different fields both go in.

#include "repairs_fixture.h"

#include "platform/db/sql_dataset.h"

#include <functional>

namespace {

using test::RepairsTest;

class ConcurrentEditsTest : public RepairsTest {};

TEST_F(ConcurrentEditsTest, AFieldAnotherWorkstationChangedSinceIsRefusedAndTheEditKept) {
    const int orden = ordenGuardada();
    exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO) VALUES ('ART1', 'uno')");
    exec("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, NOMBRE) VALUES ('A', 7, :N)", {{"N", kCliente}});
    struct Case {
        const char* nombre;
        std::function<db::Dataset&(TDM&)> abre;  // positioned on the record
        const char* campo;                       // both change it
        QString titulo;                          // as the refusal names it: no window, made from the column
        const char* otroCampo;                   // only the other workstation changes it
        QString registro;                        // as the refusal names it
        QString lee;                             // the stored field
    };
    auto orden_ = [this, orden](TDM& d) -> db::Dataset& {
        d.QRep->setSql(QString("SELECT * FROM REPARACIONES WHERE NUMERO = %1").arg(orden));
        d.QRep->open();
        if (!d.TReparaciones->isActive()) d.TReparaciones->open();
        d.TReparaciones->applyMasterChange();
        return *d.TReparaciones;
    };
    auto ficha = [](db::Dataset* (*de)(TDM&), const char* campo, db::Value valor) {
        return [de, campo, valor](TDM& d) -> db::Dataset& {
            db::Dataset& ds = *de(d);
            ds.open();
            EXPECT_TRUE(ds.locate(campo, {valor}));
            return ds;
        };
    };
    const Case cases[] = {
        {"orden", orden_, "NOTAS", "Notas", "AVERIA", QString("la reparación %1").arg(orden),
         "SELECT %1 FROM REPARACIONES WHERE NUMERO = " + QString::number(orden)},
        {"cliente", ficha([](TDM& d) -> db::Dataset* { return d.TClientes; }, "NOMBRE", kCliente), "NOTAS", "Notas",
         "TELEFONO1", "la ficha del cliente " + kCliente, "SELECT %1 FROM CLIENTES WHERE NOMBRE = '" + kCliente + "'"},
        {"artículo", ficha([](TDM& d) -> db::Dataset* { return d.TArticulos; }, "CODIGO_ARTICULO", "ART1"),
         "DESCRIPCION_ARTICULO", QStringLiteral("Descripción Artículo"), "ESPECIFICACION", "la ficha del artículo ART1",
         "SELECT %1 FROM ARTICULOS WHERE CODIGO_ARTICULO = 'ART1'"},
        {"factura", ficha([](TDM& d) -> db::Dataset* { return d.TFacturas; }, "FACTURA", 7), "NOTAS", "Notas",
         "RAZON_SOCIAL", "la factura A/7",
         "SELECT %1 FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'A' AND FACTURA = 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        auto otro = otroPuesto();
        db::Dataset& mio = c.abre(dm());
        db::Dataset& suyo = c.abre(*otro);
        auto lee = [&](const char* campo) { return scalar(c.lee.arg(campo)).asString(); };

        // The same field: the second save is refused and says why.
        suyo.edit();
        suyo[c.campo].setAsString("nota A");
        DB_ASSERT_NO_THROW(suyo.post());
        mio.edit();
        mio[c.campo].setAsString("nota B");
        try {
            mio.post();
            ADD_FAILURE() << "the other workstation's change was written over";
        } catch (const db::ChangedByOther& e) {
            EXPECT_TRUE(e.message().startsWith("Otro usuario ha cambiado " + c.titulo + " de " + c.registro +
                                               " desde que la leyó"))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("«nota A»")) << e.message().toStdString();
        }
        EXPECT_EQ(lee(c.campo), "nota A");
        EXPECT_TRUE(mio.isEditing());
        EXPECT_EQ(mio[c.campo].asString(), "nota B");
        // Saved again once told, it goes in.
        DB_ASSERT_NO_THROW(mio.post());
        EXPECT_EQ(lee(c.campo), "nota B");

        // Different fields: both go in.
        suyo.edit();
        suyo[c.otroCampo].setAsString("suyo");
        DB_ASSERT_NO_THROW(suyo.post());
        mio.edit();
        mio[c.campo].setAsString("nota C");
        DB_ASSERT_NO_THROW(mio.post());
        EXPECT_EQ(lee(c.campo), "nota C");
        EXPECT_EQ(lee(c.otroCampo), "suyo");
    }
}

}  // namespace
