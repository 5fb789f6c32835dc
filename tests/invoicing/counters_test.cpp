// Invoice series and counters: a new series creates both counters or
// neither, through the window's dialog; the user's default series changes
// the next invoice at once; the plain counters' edit and cancel rules.

#include "invoicing_fixture.h"

#include "invoicing/counters.h"

#include "common/parameters.h"
#include "core/startup/support/startup_fixture.h"
#include "platform/db/query.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using invoicing::AltaSerie;

class ContadoresTest : public test::InvoicingTest {
protected:
    QStringList contadores(const QString& serie) {
        QStringList out;
        db::Query q(conn(), "SELECT DOCUMENTO, SIGUIENTE FROM CONTADORES_SERIES WHERE SERIE = :S ORDER BY DOCUMENTO");
        q.setParam("S", serie);
        q.execute();
        while (q.next()) out << QString("%1=%2").arg(q.value(0).asString()).arg(q.value(1).asInt());
        return out;
    }
    QString descripcion(const QString& serie) {
        return scalar("SELECT DESCRIPCION_SERIE FROM SERIES WHERE SERIE = :S", {{"S", serie}}).asString();
    }
};

TEST_F(ContadoresTest, ANewSeriesGetsBothCountersOrNone) {
    exec("INSERT INTO SERIES (SERIE, DESCRIPCION_SERIE) VALUES ('C', 'Vieja')");
    exec("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES ('FACTURA COMPRAS', 'D', 7)");
    const QStringList ambos{"FACTURA COMPRAS=1", "FACTURA VENTAS=1"};
    const struct {
        const char* serie;
        const char* descripcion;
        AltaSerie resultado;
        QStringList contadores;
        const char* descripcionFinal;
    } casos[] = {
        {"B", "Serie B", AltaSerie::Creada, ambos, "Serie B"},
        {"C", "Nueva", AltaSerie::Creada, ambos, "Nueva"},  // in SERIES only: counters made, description updated
        {"D", "Otra", AltaSerie::Existe, {"FACTURA COMPRAS=7"}, ""},
        {"A", "Otra", AltaSerie::Existe, ambos, "Serie general"},
        {"", "Vacía", AltaSerie::NoValida, {}, ""},
        {"ABC", "Larga", AltaSerie::NoValida, {}, ""},
    };
    const qint64 antes = count("SELECT COUNT(*) FROM CONTADORES_SERIES");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.serie);
        AltaSerie r = AltaSerie::NoValida;
        DB_ASSERT_NO_THROW(r = invoicing::CreaSerie(dmConn(), c.serie, c.descripcion));
        EXPECT_EQ(int(r), int(c.resultado));
        if (r == AltaSerie::NoValida) continue;  // nothing written (the code does not fit the column)
        EXPECT_EQ(contadores(c.serie), c.contadores);
        EXPECT_EQ(descripcion(c.serie), QString::fromUtf8(c.descripcionFinal));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONTADORES_SERIES"), antes + 4);
    EXPECT_FALSE(dmConn().defaultTransaction().isActive()) << "nothing left open";
}

// Through the window: the dialog cancelled changes nothing; OK creates the
// series; the same series again is refused with its message.
TEST_F(ContadoresTest, TheSeriesWindowCreatesASeriesFromItsDialog) {
    invoicing::TFContadoresEmpresa v(dm());
    v.show();
    auto rellena = [](const QString& serie, bool acepta) {
        test::AlAbrir<invoicing::TFNuevaSerie>([serie, acepta](invoicing::TFNuevaSerie* d) {
            QTest::keyClicks(d->eSerie, serie);
            QTest::keyClicks(d->eDescripcion, "Rectificativas");
            acepta ? d->accept() : d->reject();
        });
    };
    rellena("R", false);
    QTest::mouseClick(v.boton("btnNuevaSerie"), Qt::LeftButton);
    EXPECT_TRUE(contadores("R").isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM SERIES WHERE SERIE = 'R'"), 0);

    rellena("R", true);
    QTest::mouseClick(v.boton("btnNuevaSerie"), Qt::LeftButton);
    EXPECT_EQ(contadores("R"), (QStringList{"FACTURA COMPRAS=1", "FACTURA VENTAS=1"}));
    EXPECT_EQ(descripcion("R"), "Rectificativas");
    EXPECT_EQ(v.contadores()["SERIE"].asString(), "R") << "the grid shows the new counter";

    rellena("R", true);
    msgs->expect(ui::MessageKind::Error, "La serie R ya existe.", ui::Result::Ok);
    QTest::mouseClick(v.boton("btnNuevaSerie"), Qt::LeftButton);
    EXPECT_EQ(msgs->pending(), 0);
    v.accept();
}

// The default sales series chosen in "Selección Series" is stored for the
// user and the next new invoice takes it.
TEST_F(ContadoresTest, TheDefaultSalesSeriesIsTheNextInvoicesSeries) {
    exec("INSERT INTO PARAMETROS_USUARIO (USUARIO) VALUES ('SYSDBA')");
    ASSERT_EQ(invoicing::CreaSerie(dmConn(), "B", "Segunda"), AltaSerie::Creada);
    invoicing::TFSeleccionEmpresa v(dm());
    ASSERT_TRUE(dm().TSeries->locate("SERIE", {db::Value(QString("B"))}));
    QTest::mouseClick(v.boton("btnSerie0"), Qt::LeftButton);
    EXPECT_EQ(ParametrosUsuario.SerieVentas, "B");
    EXPECT_EQ(scalar("SELECT SERIEVENTAS FROM PARAMETROS_USUARIO WHERE USUARIO = 'SYSDBA'").asString(), "B");
    v.accept();
    db::Dataset& F = *dm().TFacturas;
    F.open();
    F.append();
    EXPECT_EQ(F["SERIE_FACTURA"].asString(), "B");
    msgs->yes();
    F.cancel();
}

// Editing a plain counter reads it again first (the procedures moved it
// meanwhile); cancelling asks, and No keeps the edit.
TEST_F(ContadoresTest, APlainCounterIsEditedAsStored) {
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('TICKET', 5)");
    invoicing::TFContadores v(dm());
    db::Dataset& c = v.contadores();
    ASSERT_TRUE(c.locate("DOCUMENTO", {db::Value(QString("TICKET"))}));
    int n = 0;
    ASSERT_TRUE(dm().GetNumero("TICKET", n));
    EXPECT_EQ(n, 5);
    c.edit();
    EXPECT_EQ(c["SIGUIENTE"].asInt(), 6);
    c["SIGUIENTE"].setAsInt(1);
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Anular los cambios efectuados?"), ui::Result::No);
    ui::guard([&] { c.cancel(); });
    EXPECT_TRUE(c.isEditing());
    c.post();
    ASSERT_TRUE(dm().GetNumero("TICKET", n));
    EXPECT_EQ(n, 1) << "the number typed is the next one given";
    v.accept();
}

}  // namespace
