// Philips warranty conditions loaded into the repair order being saved.

#include "repair_lines_fixture.h"

#include "common/parameters.h"
#include "datamodule/areas/repairs.h"

#include <gtest/gtest.h>

namespace test {
namespace {

// Two models with different outcomes: M1 has a substitute and category C1, which pays additional
// labour; M2 has category C2, which pays none.
class Philips : public RepairLinesTest {
protected:
    void SetUp() override {
        RepairLinesTest::SetUp();
        Parametros.MarcaPhillips = "PHILIPS";
        Parametros.CangeReparacionAutomatico = true;
        exec("INSERT INTO PHSUSTITUTOS (MODELO, MODELO2) VALUES ('M1', 'M1S')");
        exec("INSERT INTO PHCLAIM_MODELS (CLAIM_MODEL, CTG, ESP) VALUES ('M1', 'C1', 'S')");
        exec("INSERT INTO PHCLAIM_MODELS (CLAIM_MODEL, CTG, ESP) VALUES ('M2', 'C2', 'N')");
        // The amounts all differ between columns and categories, so an expected price shows which
        // one it came from: 30 can only be the repair price of C1, and 21 only the collection
        // price of C2.
        exec(
            "INSERT INTO PHTARIFAS_ECS (CTG, TU, LABOUR_COLLECTION, LABOUR_REPAIR, LABOUR_ADDITIONAL) "
            "VALUES ('C1', 7, 20, 30, 5)");
        exec(
            "INSERT INTO PHTARIFAS_ECS (CTG, TU, LABOUR_COLLECTION, LABOUR_REPAIR, LABOUR_ADDITIONAL) "
            "VALUES ('C2', 8, 21, 31, 0)");
    }

    // Loads the conditions into a stored order with these columns and lines
    // of these sections, and reads the given columns back.
    QHash<QString, QString> carga(const db::Params& columnas, const QStringList& secciones = {}) {
        // The order is stored first because the lines need its number. They are inserted before
        // the conditions are loaded, since their sections decide the additional labour.
        const int n = orden(columnas);
        for (const QString& s : secciones)
            exec("INSERT INTO LINEAS_REPARACION (NUMERO, IRIS_SECCION) VALUES (:N, :S)", {{"N", n}, {"S", s}});
        R().edit();
        dm().Reparaciones().CargaCondicionesPhilips();
        QHash<QString, QString> r;
        // Null reads as "-", so an untouched text column can be told from an empty one. The three
        // text columns are picked by the start of their name; the rest are written as plain
        // numbers, 7.00 as "7". All are read before cancel() drops the edit.
        for (const char* c : {"MODELO_SUSTUTUCION", "CTG", "KIND_OF_CLAIM", "T_PORTES_ENTRADA", "C_PRECIO_MANO_OBRA",
                              "ADDITIONAL_LABOUR"})
            r.insert(c,
                     R()[c].isNull() ? QString("-")
                     : QString(c).startsWith("MODELO") || QString(c).startsWith("CTG") || QString(c).startsWith("KIND")
                         ? R()[c].asString()
                         : QString::number(R()[c].asDouble()));
        db::HandlerHook sinReglas(R(), db::DatasetEvent::BeforeCancel, {});
        R().cancel();
        return r;
    }
};

QString S(const char* s) { return QString::fromUtf8(s); }

// In a warranty repair TU goes to T_PORTES_ENTRADA and the kind of claim picks the labour price.
// Kind "R" takes the repair price; kind "E" takes the collection price, 21 for C2, unless
// KIND_OF_CLAIM_CR is "R", which gives 31. Section LCD earns the additional labour and ABC does
// not. Values already in the kind and substitute columns are kept.
TEST_F(Philips, ConditionsOfTheOrder) {
    struct Caso {
        const char* nombre;
        db::Params columnas;
        QStringList secciones;
        QHash<QString, QString> esperado;
    } casos[] = {
        {"another brand is left alone",
         {{"MARCA", S("SONY")}, {"MODELO", S("M1")}, {"TIPO_REPARACION", S("2")}},
         {},
         {{"MODELO_SUSTUTUCION", "-"}, {"CTG", "-"}, {"T_PORTES_ENTRADA", "0"}}},
        {"warranty repair of a model repaired on site",
         {{"MARCA", S("PHILIPS")}, {"MODELO", S("M1")}, {"TIPO_REPARACION", S("2")}},
         {"ABC"},
         {{"MODELO_SUSTUTUCION", "M1S"},
          {"CTG", "C1"},
          {"KIND_OF_CLAIM", "R"},
          {"T_PORTES_ENTRADA", "7"},
          {"C_PRECIO_MANO_OBRA", "30"},
          {"ADDITIONAL_LABOUR", "0"}}},
        {"a priced section earns the additional labour",
         {{"MARCA", S("PHILIPS")}, {"MODELO", S("M1")}, {"TIPO_REPARACION", S("2")}},
         {"ABC", "LCD"},
         {{"ADDITIONAL_LABOUR", "5"}}},
        {"an exchanged model, a chosen kind and a filled substitute stay",
         {{"MARCA", S("PHILIPS")},
          {"MODELO", S("M2")},
          {"TIPO_REPARACION", S("2")},
          {"KIND_OF_CLAIM", S("E")},
          {"KIND_OF_CLAIM_CR", S("C")},
          {"MODELO_SUSTUTUCION", S("OTRO")}},
         {},
         {{"MODELO_SUSTUTUCION", "OTRO"},
          {"CTG", "C2"},
          {"KIND_OF_CLAIM", "E"},
          {"T_PORTES_ENTRADA", "8"},
          {"C_PRECIO_MANO_OBRA", "21"}}},
        {"exchange collected for repair takes the repair price",
         {{"MARCA", S("PHILIPS")},
          {"MODELO", S("M2")},
          {"TIPO_REPARACION", S("2")},
          {"KIND_OF_CLAIM", S("E")},
          {"KIND_OF_CLAIM_CR", S("R")}},
         {},
         {{"C_PRECIO_MANO_OBRA", "31"}, {"KIND_OF_CLAIM", "E"}}},
        {"no extra labour when the category pays none",
         {{"MARCA", S("PHILIPS")}, {"MODELO", S("M2")}, {"TIPO_REPARACION", S("2")}, {"KIND_OF_CLAIM", S("R")}},
         {"LCD"},
         {{"ADDITIONAL_LABOUR", "0"}, {"C_PRECIO_MANO_OBRA", "31"}}},
        {"out of warranty: category only",
         {{"MARCA", S("PHILIPS")}, {"MODELO", S("M2")}, {"TIPO_REPARACION", S("1")}},
         {},
         {{"CTG", "C2"}, {"KIND_OF_CLAIM", "-"}, {"T_PORTES_ENTRADA", "0"}, {"C_PRECIO_MANO_OBRA", "0"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto r = carga(c.columnas, c.secciones);
        for (auto it = c.esperado.begin(); it != c.esperado.end(); ++it)
            EXPECT_EQ(r.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    }
    // None of these cases may warn, not even the one with a brand that is not Philips.
    EXPECT_EQ(msgs->count(), 0);
}

// A model without a claim row becomes its own substitute. The order is stored with category C1,
// which is not cleared, so its TU of 7 is still applied.
TEST_F(Philips, UnknownModelWarnsAndTheSaveGoesOn) {
    msgs->expect(ui::MessageKind::Warning, "El modelo de Philips M3 no existe.", ui::Result::Ok);
    const auto r = carga({{"MARCA", S("PHILIPS")}, {"MODELO", S("M3")}, {"TIPO_REPARACION", S("2")}, {"CTG", S("C1")}});
    EXPECT_EQ(r["MODELO_SUSTUTUCION"], "M3");
    // The category it had still prices the warranty repair.
    EXPECT_EQ(r["CTG"], "C1");
    EXPECT_EQ(r["T_PORTES_ENTRADA"], "7");
}

// Brand setting and order's brand are both empty, so they would compare as equal. M1 has a
// substitute on file, so loading the conditions by mistake would show in this column.
TEST_F(Philips, NoBrandSetNoConditions) {
    Parametros.MarcaPhillips.clear();
    const auto r = carga({{"MARCA", S("")}, {"MODELO", S("M1")}, {"TIPO_REPARACION", S("2")}});
    EXPECT_EQ(r["MODELO_SUSTUTUCION"], "-");
}

}  // namespace
}  // namespace test
