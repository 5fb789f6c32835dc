// The alert rules one by one, where they apply, and how findings are shown.

#include "datamodule/rules/alert_rules.h"

#include <gtest/gtest.h>

#include <set>

using namespace dm::alertas;
using dm::calc::RegistroMemoria;

namespace {

using Columnas = QHash<QString, db::Value>;
using L = LineaIris;

// Bit flags, tested with & in corre(). PH stands for an order of the Philips brand with the TV
// flag on, EMP for one whose warranty company is the Philips one, and NM for an order that created
// both a new brand and a new model. They can be joined with |.
enum Extra : unsigned { Ninguno = 0, PH = 1, EMP = 2, NM = 4 };

// One case of the table: a rule, the order and lines it is run on, and everything it must find. An
// empty `esperado` with `bloquea` false means the rule has to stay silent.
struct Fila {
    int id;
    // Only shown in the failure trace; nothing is decided by it.
    const char* nombre;
    // Only the columns that matter to the rule. A column left out and a column holding an empty
    // text are different inputs, so rule 1 is run with both.
    Columnas orden;
    // Filled by position with seven codes: condition, symptom, section, defect, repair, position
    // and part. So {"", "", "", "X", "D", "", ""} is defect X with repair code D. Swapping two of
    // them still compiles and silently tests something else.
    std::vector<L> lineas;
    unsigned extra;
    // Compared as a whole list, so order and number count too. Findings on a line carry its
    // number, counted from 1, before the text. Rule 5, and rule 6 on an order without lines, give
    // wording of their own instead of "T".
    QStringList esperado;  // "T" is the rule's text
    // True when at least one finding blocks. It does not follow from `esperado`: rule 5 and the
    // missing section of rule 6 do find something, yet let the order through.
    bool bloquea;
};

// Each of these two serves both as the shop's setting and as the value put into the order, so a
// flagged case matches exactly. The texts differ, so a rule comparing the brand with the company
// setting would not match.
const QString kMarcaPhilips = "PHILIPS";
const QString kEmpresaPhilips = "PHILIPS IBERICA";

// A small database: model "SINAREA" has no business area, "M1" is replaced
// by "M1S", "NOCLAIM" is no claim model, technician "TEC" has an
// application user, condition "NORMAL" exists, RMA "R1" is on another order.
Consultas consultas(const RegistroMemoria& o) {
    Consultas c;
    // The match is exact, while the rule 23 case has the RMA " R1 " with blanks around it: the
    // finding is only reached if the rule trims the number before asking. The third argument is
    // ignored here.
    c.otrasConRMA = [](const QString& rma, const QString& marca, int) {
        return rma == "R1" && marca == "SONY" ? 1 : 0;
    };
    // This lookup gets no argument and reads the model from the order when it is called. It holds
    // `o` by reference, so the returned object must not outlive the record it was built from.
    c.areaNegocio = [&o] { return o.texto("MODELO") == "SINAREA" ? QString() : QString("6918"); };
    // No value means that the table has no row for the model, which is not a mismatch: M7 with
    // substitute M2 gives no finding, while M1 with M2 does because the table says M1S.
    c.sustitutoPhilips = [](const QString& m) { return m == "M1" ? std::optional<QString>("M1S") : std::nullopt; };
    c.modeloReclamacion = [](const QString& m) { return m != "NOCLAIM"; };
    c.operarioConUsuario = [](const QString& op) { return op == "TEC"; };
    c.existeCondicion = [](const QString& cd) { return cd == "NORMAL"; };
    return c;
}

// Runs a single rule on a single case, so an order may break many other rules without disturbing
// the result. The fixed default date keeps the serial age of rule 16 independent of the day the
// tests run.
std::vector<Hallazgo> corre(const Fila& f, const QDate& hoy = QDate(2026, 12, 15)) {
    // A copy, since the case is const and the flags below add columns. An insert replaces a value
    // of the same name, so PH and EMP win over a MARCA or EMPRESA_GARANTIA given in the case.
    Columnas cols = f.orden;
    if (f.extra & PH) cols.insert("MARCA", kMarcaPhilips);
    if (f.extra & EMP) cols.insert("EMPRESA_GARANTIA", kEmpresaPhilips);
    RegistroMemoria o(cols);
    Caso c{o, f.lineas};
    // Both settings are filled even when the flags are off, so cases without PH or EMP check that
    // an order of another brand or company is left alone. Unset settings have a test of their own
    // below.
    c.marcaPhilips = kMarcaPhilips;
    c.empresaPhilips = kEmpresaPhilips;
    // The TV flag is a separate input, not worked out from the brand column; a Philips case needs
    // both, which is why PH sets the two.
    c.esPhilipsTV = f.extra & PH;
    // The & is evaluated first, giving 4 or 0, and the assignment to the flags turns that into
    // true or false. Both are raised together, hence the two findings of rule 5 in the table.
    c.nuevaMarca = c.nuevoModelo = f.extra & NM;
    c.hoy = hoy;
    // Must come after the record is complete, and `o` has to stay alive until the rule has run,
    // because the business area is read from it on demand.
    c.consultas = consultas(o);
    // An unknown number yields no rule at all, so the id has to be one that exists before the
    // result is called.
    return regla(f.id)(c, "T");
}

// Reads the literal as UTF-8; the expected texts with accents, such as the one of rule 6, would
// not compare equal otherwise.
const QString S(const char* s) { return QString::fromUtf8(s); }
db::Value D(int y, int m, int d) { return QDate(y, m, d); }

// Complete codes of each kind of Philips line.
const L kREM{"1", "150", "REM", "N", "A", "X1", "ART1"};
// The rule 39 case repeats this line with symptom 150 in place of 310 and expects only that second
// line to be reported.
const L kAXN{"1", "310", "AXN", "Z", "A", "X1", "ART1"};

// Most rules have a case that must be found beside a near miss that must not. Limits are set close
// together: in rule 47 an amount of 0.01 counts as nothing due and 0.02 is reported. With 50 due
// on invoice 7 and 30 due from the warranty company without an invoice, only the second debt gives
// a finding.
TEST(AlertRules, EachRule) {
    // Line rules can stop early, and the cases show where. In rule 7, the lines W1/D, X/no repair
    // code and X/D give nothing, because the walk ends at the second line and never reaches the
    // wrong third. Without the gap, W1/D and X/D give "Linea 2 T".
    const Fila filas[] = {
        {1, "warranty without its number", {{"TIPO_REPARACION", S("2")}}, {}, 0, {"T"}, true},
        {1,
         "an emptied number is empty",
         {{"TIPO_REPARACION", S("2")}, {"NUMERO_GARANTIA", S("")}},
         {},
         0,
         {"T"},
         true},
        {1, "not a warranty repair", {{"TIPO_REPARACION", S("1")}}, {}, 0, {}, false},
        {2, "warranty without serial", {{"TIPO_REPARACION", S("2")}, {"NUMERO_GARANTIA", S("G1")}}, {}, 0, {"T"}, true},
        {3,
         "warranty without place of purchase",
         {{"TIPO_REPARACION", S("2")}, {"LUGAR_COMPRA", S(" ")}},
         {},
         0,
         {"T"},
         true},
        {4, "warranty with its company", {{"TIPO_REPARACION", S("2")}, {"EMPRESA_GARANTIA", S("X")}}, {}, 0, {}, false},
        {5,
         "new brand and model",
         {{"MARCA", S("ACME")}, {"MODELO", S("Z9")}, {"TIPO_APARATO", S("TV")}},
         {},
         NM,
         {"Generada nueva Marca: ACME", "Generada nueva Modelo: Z9"},
         false},
        {5, "no new masters", {{"MARCA", S("ACME")}}, {}, 0, {}, false},
        {6, "no lines at all", {}, {}, 0, {S("No hay definido ningún código IRIS")}, true},
        {6, "first line without section", {}, {{"1", "150", "", "N", "A", "", ""}, kREM}, 0, {"Linea 1 T"}, false},
        {7,
         "the walk stops at a line without repair code",
         {},
         {{"", "", "", "W1", "D", "", ""}, {"", "", "", "X", "", "", ""}, {"", "", "", "X", "D", "", ""}},
         0,
         {},
         false},
        {7,
         "D with a defect not W",
         {},
         {{"", "", "", "W1", "D", "", ""}, {"", "", "", "X", "D", "", ""}},
         0,
         {"Linea 2 T"},
         true},
        {8,
         "defect 4 with section 5..",
         {},
         {{"", "", "5AB", "4", "", "", ""}, {"", "", "2AB", "4", "", "", ""}},
         0,
         {"Linea 1 T"},
         true},
        {8,
         "defect 3 without section; empty defect is no piece",
         {},
         {{"", "", "", "3", "", "", ""}, {"", "", "", "", "", "", ""}},
         0,
         {"Linea 1 T"},
         true},
        {9,
         "part code too short, walk stops",
         {},
         {{"", "", "", "", "A", "P1", "AB"}, {"", "", "", "", "", "", "AB"}, {"", "", "", "", "K", "", "AB"}},
         0,
         {"Linea 1 T"},
         true},
        {10,
         "K without position",
         {},
         {{"", "", "", "", "K", "", "ART"}, {"", "", "", "", "A", "P", "ART"}},
         0,
         {"Linea 1 T"},
         true},
        {11,
         "C without position, A not in the set",
         {},
         {{"", "", "", "", "A", "", ""}, {"", "", "", "", "C2", "", ""}},
         0,
         {"Linea 2 T"},
         true},
        {12,
         "OHNE and one character flagged, longer text passes",
         {},
         {{"", "", "", "", "A", "OHNE", ""},
          {"", "", "", "", "K", "7", ""},
          {"", "", "", "", "P", "OHNEX", ""},
          {"", "", "", "", "B", "0000", ""},
          {"", "", "", "", "A", "XXXX", ""}},
         0,
         {"Linea 1 T", "Linea 2 T"},
         true},
        {13,
         "bought where the customer is",
         {{"FECHA_COMPRA", D(2026, 1, 1)}, {"NOMBRE", S("PEPE")}, {"LUGAR_COMPRA", S("PEPE")}},
         {},
         0,
         {"T"},
         true},
        {13, "without purchase date", {{"NOMBRE", S("PEPE")}, {"LUGAR_COMPRA", S("PEPE")}}, {}, 0, {}, false},
        {14,
         "repaired after the expected date",
         {{"F_REPARACION", D(2026, 3, 2)}, {"F_PREVISTA", D(2026, 3, 1)}},
         {},
         0,
         {"T"},
         true},
        {14, "no expected date is not a date before", {{"F_REPARACION", D(2026, 3, 2)}}, {}, 0, {}, false},
        {15,
         "repair claim with collection",
         {{"KIND_OF_CLAIM", S("R")}, {"KIND_OF_CLAIM_CR", S("C")}},
         {},
         0,
         {"T"},
         true},
        {15, "exchange with collection", {{"KIND_OF_CLAIM", S("E")}, {"KIND_OF_CLAIM_CR", S("C")}}, {}, 0, {}, false},
        {16, "serial from week 3 of 2020 without purchase date", {{"SERIE", S("AB122003123456")}}, {}, 0, {"T"}, true},
        {16, "with purchase date", {{"SERIE", S("AB122003123456")}, {"FECHA_COMPRA", D(2020, 2, 1)}}, {}, 0, {}, false},
        {16, "letters where the date goes", {{"SERIE", S("AB12XX03123456")}}, {}, 0, {}, false},
        {16, "not 14 characters", {{"SERIE", S("AB1220031234567")}}, {}, 0, {}, false},
        {17, "no start date", {}, {}, 0, {"T"}, true},
        {18, "no repair date", {{"F_COMIENZO", D(2026, 1, 1)}}, {}, 0, {"T"}, true},
        {18, "repair date set", {{"F_REPARACION", D(2026, 1, 1)}}, {}, 0, {}, false},
        {19,
         "bought after it came in",
         {{"FECHA_COMPRA", D(2026, 3, 2)}, {"F_ENTRADA", D(2026, 3, 1)}},
         {},
         0,
         {"T"},
         true},
        {19, "no entry date is not a date before", {{"FECHA_COMPRA", D(2026, 3, 2)}}, {}, 0, {}, false},
        {20,
         "came in after its repair",
         {{"F_ENTRADA", D(2026, 3, 2)}, {"F_REPARACION", D(2026, 3, 1)}},
         {},
         0,
         {"T"},
         true},
        {20, "not repaired yet is left to the repair date rule", {{"F_ENTRADA", D(2026, 3, 2)}}, {}, 0, {}, false},
        {20, "same day", {{"F_ENTRADA", D(2026, 3, 2)}, {"F_REPARACION", D(2026, 3, 2)}}, {}, 0, {}, false},
        {21,
         "home repair without travel price",
         {{"A_DOMICILIO", S("S")}, {"C_PRECIO_DESPLAZAMIENTOS", db::Value::money(0)}},
         {},
         0,
         {"T"},
         true},
        {21,
         "home repair priced",
         {{"A_DOMICILIO", S("S")}, {"C_PRECIO_DESPLAZAMIENTOS", db::Value::money(10)}},
         {},
         0,
         {},
         false},
        {22, "no labour", {}, {}, 0, {"T"}, true},
        {22, "labour", {{"T_MANO_OBRA", db::Value::money(10)}}, {}, 0, {}, false},
        {23,
         "RMA on another order of the brand",
         {{"RMA", S(" R1 ")}, {"MARCA", S("SONY")}, {"NUMERO", qint64(5)}},
         {},
         0,
         {"T"},
         true},
        {23, "RMA of another brand", {{"RMA", S("R1")}, {"MARCA", S("LG")}}, {}, 0, {}, false},
        {23, "no RMA", {{"RMA", S("")}, {"MARCA", S("SONY")}}, {}, 0, {}, false},
        {24, "Philips company, model without area", {{"MODELO", S("SINAREA")}}, {}, EMP, {"T"}, true},
        {24, "Philips company, model with area", {{"MODELO", S("M1")}}, {}, EMP, {}, false},
        {24, "no warranty company is not the Philips company", {{"MODELO", S("SINAREA")}}, {}, 0, {}, false},
        {25,
         "defect N with a section code as repair",
         {},
         {{"", "", "", "N", "SET", "", ""}, {"", "", "", "N", "A", "", ""}},
         PH,
         {"Linea 1 T"},
         true},
        {25, "not a Philips order", {}, {{"", "", "", "N", "SET", "", ""}}, 0, {}, false},
        {26,
         "FMW line by its condition, repair code and no position",
         {},
         {{"1", "", "FMW", "", "Q", "", ""}, {"1", "", "FMW", "", "Q", "P", ""}, {"2", "", "FMW", "", "1", "", ""}},
         PH,
         {"Linea 2 T", "Linea 3 T"},
         true},
        {27,
         "REM complete, and without position",
         {},
         {kREM, {"1", "150", "REM", "N", "A", " ", ""}},
         PH,
         {"Linea 2 T"},
         true},
        {28,
         "E complete, and with another symptom",
         {},
         {{"1", "383", "LCD", "B", "E", "", ""}, {"1", "384", "LCD", "B", "E", "", ""}},
         PH,
         {"Linea 2 T"},
         true},
        {29,
         "231 complete, and without NFF",
         {},
         {{"", "", "231", "3", "M", "NFF", ""}, {"", "", "231", "3", "M", "X", ""}},
         PH,
         {"Linea 2 T"},
         true},
        {30,
         "B with a defect not C",
         {},
         {{"", "", "", "C", "B", "", ""}, {"", "", "", "X", "B", "", ""}},
         PH,
         {"Linea 2 T"},
         true},
        {31,
         "C with a defect not P",
         {},
         {{"", "", "", "X", "C", "", ""}, {"", "", "", "P", "C", "", ""}},
         PH,
         {"Linea 1 T"},
         true},
        {32,
         "D with W3, W1 passes",
         {},
         {{"", "", "", "W3", "D", "", ""}, {"", "", "", "W1", "D", "", ""}},
         PH,
         {"Linea 1 T"},
         true},
        {33,
         "D1 outside WIR, and WIR with defect I",
         {},
         {{"", "", "LCD", "N", "D1", "", ""},
          {"", "", "WIR", "I", "D1", "", ""},
          {"", "", "WIR", "N", "D1", "", ""},
          {"", "", "WIR", "", "D1", "", ""}},
         PH,
         {"Linea 1 T", "Linea 2 T"},
         true},
        {34,
         "WIR with N and A, and with D",
         {},
         {{"", "", "WIR", "N", "A", "", ""}, {"", "", "WIR", "D", "A", "", ""}},
         PH,
         {"Linea 2 T"},
         true},
        {35,
         "CBT with D and X, and with N",
         {},
         {{"", "", "CBT", "D", "X", "", ""}, {"", "", "CBT", "N", "A", "", ""}},
         PH,
         {"Linea 2 T"},
         true},
        {36,
         "B2 exchange: complete and not",
         {{"AUTORIZACION", S("B2")}, {"KIND_OF_CLAIM", S("E")}},
         {{"1", "170", "431", "6", "Z0", "SET", ""}, {"1", "170", "431", "6", "Z1", "SET", ""}},
         PH,
         {"Linea 2 T"},
         true},
        {36,
         "B2 repair claim",
         {{"AUTORIZACION", S("B2")}, {"KIND_OF_CLAIM", S("R")}},
         {{"", "", "", "", "", "", ""}},
         PH,
         {},
         false},
        {37,
         "exchange: SET with Z2, and without",
         {{"AUTORIZACION", S("B1")}, {"KIND_OF_CLAIM", S("E")}},
         {{"", "", "", "", "Z2", "SET", ""}, {"", "", "", "", "Z5", "SET", ""}},
         PH,
         {"Linea 2 T"},
         true},
        {37,
         "B2 is rule 36's",
         {{"AUTORIZACION", S("B2")}, {"KIND_OF_CLAIM", S("E")}},
         {{"", "", "", "", "Z5", "", ""}},
         PH,
         {},
         false},
        {38, "no street", {{"CALLE", S("")}}, {}, 0, {"T"}, true},
        {39,
         "AXN complete, and with symptom 150",
         {},
         {kAXN, {"1", "150", "AXN", "Z", "A", "X1", ""}},
         PH,
         {"Linea 2 T"},
         true},
        {40,
         "431 complete, and with SET",
         {},
         {{"", "", "431", "3", "M", "SWS", ""}, {"", "", "431", "3", "M", "SET", ""}},
         PH,
         {"Linea 2 T"},
         true},
        {41, "defect D", {}, {{"", "", "", "D", "", "", ""}, {"", "", "", "DD", "", "", ""}}, PH, {"Linea 1 T"}, true},
        {42,
         "collection without substitute model",
         {{"KIND_OF_CLAIM_CR", S("C")}, {"MODELO_SUSTUTUCION", S("")}},
         {},
         0,
         {"T"},
         true},
        {42, "collection with it", {{"KIND_OF_CLAIM_CR", S("C")}, {"MODELO_SUSTUTUCION", S("M")}}, {}, 0, {}, false},
        {43, "collection without substitute serial", {{"KIND_OF_CLAIM_CR", S("C")}}, {}, 0, {"T"}, true},
        {43, "repair claim", {{"KIND_OF_CLAIM_CR", S("R")}}, {}, 0, {}, false},
        {44,
         "substitute differs from the table",
         {{"MODELO", S("M1")}, {"MODELO_SUSTUTUCION", S("M2")}},
         {},
         EMP,
         {"T"},
         true},
        {44, "substitute as the table", {{"MODELO", S("M1")}, {"MODELO_SUSTUTUCION", S("M1S")}}, {}, EMP, {}, false},
        {44,
         "model without a substitute row",
         {{"MODELO", S("M7")}, {"MODELO_SUSTUTUCION", S("M2")}},
         {},
         EMP,
         {},
         false},
        {45, "model without claim model", {{"MODELO", S("NOCLAIM")}}, {}, EMP, {"T"}, true},
        {45, "another warranty company", {{"MODELO", S("NOCLAIM")}, {"EMPRESA_GARANTIA", S("SONY")}}, {}, 0, {}, false},
        {46,
         "technician with user, unknown condition",
         {{"OPERARIO", S("TEC")}, {"CONDICION", S("RARA")}},
         {},
         0,
         {"T"},
         true},
        {46, "technician without user", {{"OPERARIO", S("OTRO")}, {"CONDICION", S("RARA")}}, {}, 0, {}, false},
        {46, "known condition", {{"OPERARIO", S("TEC")}, {"CONDICION", S("NORMAL")}}, {}, 0, {}, false},
        {47, "0.01 due is nothing", {{"F_LIQUIDO", db::Value::money(0.01)}}, {}, 0, {}, false},
        {47, "0.02 due to the customer without invoice", {{"F_LIQUIDO", db::Value::money(0.02)}}, {}, 0, {"T"}, true},
        {47,
         "due to the warranty company without invoice",
         {{"FACTURA", qint64(7)}, {"F_LIQUIDO", db::Value::money(50)}, {"G_LIQUIDO", db::Value::money(30)}},
         {},
         0,
         {"T"},
         true},
        {47,
         "both invoiced",
         {{"FACTURA", qint64(7)},
          {"FACTURA_GARANTIA", qint64(8)},
          {"F_LIQUIDO", db::Value::money(50)},
          {"G_LIQUIDO", db::Value::money(30)}},
         {},
         0,
         {},
         false},
    };
    // Collects the rule numbers the table exercises; repeated cases of one rule count once.
    std::set<int> vistas;
    for (const Fila& f : filas) {
        // All cases share the same two checks, so without this trace a failure would not tell
        // which row it came from.
        SCOPED_TRACE(testing::Message() << "rule " << f.id << ": " << f.nombre);
        vistas.insert(f.id);
        const auto r = corre(f);
        QStringList textos;
        bool bloquea = false;
        for (const Hallazgo& h : r) {
            textos << h.texto;
            // Keeps an earlier blocking finding when a later one does not block.
            bloquea = bloquea || h.bloquea;
        }
        // EXPECT rather than ASSERT, so one wrong rule does not hide the results of the rows after
        // it.
        EXPECT_EQ(textos, f.esperado);
        EXPECT_EQ(bloquea, f.bloquea);
    }
    // Guards the table's coverage. Together with the two checks below, which find no rule just
    // outside 1 to 47, it makes a new rule 48 fail here until it has a case and the limits are
    // moved.
    EXPECT_EQ(vistas.size(), 47u);
    EXPECT_FALSE(regla(0));
    EXPECT_FALSE(regla(48));
}

TEST(AlertRules, SerialAgeCountsFromItsWeekAndYear) {
    // The fifth and sixth characters are the year, 20, and the next two the week, 03. There is no
    // purchase date, which would silence the rule. The expected fields of this row are not read;
    // only the date passed to corre() varies.
    const Fila f{16, "", {{"SERIE", S("AB122003123456")}}, {}, 0, {}, false};
    // Week 3 of 2020: 14 months is not yet too old, 15 is.
    EXPECT_TRUE(corre(f, QDate(2021, 3, 22)).empty());   // week 12 of 2021: 9/4 = 2 + 12
    // Weeks are divided by 4 as whole numbers and each year adds 12. By that sum the step from 14
    // to 15 already falls in week 15, where 12/4 = 3, so this date lies just past the limit and
    // the one above before it.
    EXPECT_EQ(corre(f, QDate(2021, 4, 19)).size(), 1u);  // week 16: 13/4 = 3 + 12
}

// The settings are left unset and the order lacks both columns, so a plain comparison would take
// one missing value for the other and treat each order as a Philips one.
TEST(AlertRules, EmptyPhilipsSettingsMatchNoOrder) {
    // A shop that is no Philips agent: orders without warranty company or
    // brand are not Philips orders.
    RegistroMemoria o(Columnas{{"MODELO", S("SINAREA")}, {"TIPO_REPARACION", S("1")}});
    // Model SINAREA and defect D are what rules 24 and 41 report on a real Philips order, so their
    // silence here comes from the order not being recognised as one.
    Caso c{o, {{"", "", "", "D", "", "", ""}}};
    // Switched on so that the silence cannot be owed to this flag.
    c.esPhilipsTV = true;
    c.consultas = consultas(o);
    for (int id : {24, 41, 45}) EXPECT_TRUE(regla(id)(c, "T").empty()) << id;
}

// A row applies when its list contains the process and its flag for the repair type is set: "1" is
// normal, "2" warranty and "3" claim. An empty type matches none of them.
TEST(AlertRules, WhereARowApplies) {
    FilaAlerta fila;
    // Each process is two digits in brackets, with a leading zero, so 4 is looked for as [04].
    fila.procesos = "[04][07]";
    fila.garantia = true;
    // Hides the rules' own Caso inside this test only.
    struct Caso {
        int proceso;
        const char* tipo;
        bool aplica;
    } casos[] = {{4, "2", true}, {7, "2", true}, {5, "2", false}, {4, "1", false}, {4, "3", false}, {4, "", false}};
    for (const auto& c : casos) EXPECT_EQ(aplica(fila, c.proceso, c.tipo), c.aplica) << c.proceso << " " << c.tipo;

    // The same row is used again, so the warranty flag from above has to be cleared for type "2"
    // to be refused.
    fila.procesos = "[09]";
    fila.normal = fila.reclamacion = true;
    fila.garantia = false;
    EXPECT_TRUE(aplica(fila, 9, "1"));
    EXPECT_TRUE(aplica(fila, 9, "3"));
    EXPECT_FALSE(aplica(fila, 9, "2"));
    // Process 90 has the digits of 09 in another order; it must not match the entry [09].
    EXPECT_FALSE(aplica(fila, 90, "1"));
}

// Runs comprueba(), which filters the rows, runs their rules and joins the findings into one HTML
// text, a count and a single blocking flag.
TEST(AlertRules, FindingsColouredAndBlocking) {
    // Rule 17 at level 1, rule 38 at level 2, rule 18 at level 3, rule 5 at level 3 (never blocks).
    auto fila = [](int id, int nivel, const char* texto) {
        // Applies to process 1 and normal repairs, which fits the order below with its type "1";
        // tests that want a row left out change one of these.
        FilaAlerta f;
        f.id = id;
        f.mostrar = f.normal = true;
        f.procesos = "[01]";
        f.nivel = nivel;
        f.texto = QString::fromUtf8(texto);
        return f;
    };
    RegistroMemoria o(Columnas{{"TIPO_REPARACION", S("1")}, {"MARCA", S("A&B")}});
    // No lines and almost no columns: the missing start date, street and repair date are what
    // rules 17, 38 and 18 report.
    Caso c{o, {}};
    // Only the brand is new, so rule 5 gives one finding here instead of two, and the count stays
    // at 3.
    c.nuevaMarca = true;

    // The last two arguments are the order's number, shown in the heading, and its process,
    // matched against the rows.
    const Resultado r = comprueba({fila(17, 1, "Sin comienzo"), fila(38, 2, "Sin calle"), fila(5, 3, "")}, c, 12, 1);
    EXPECT_EQ(r.lineas, 3);
    // Blocking takes two things: a finding that blocks by its rule and a row at level 3. Rules 17
    // and 38 block by themselves but stand at levels 1 and 2; rule 5 stands at level 3 but never
    // blocks.
    EXPECT_FALSE(r.bloquea);
    // Green, blue and red are levels 1, 2 and 3, in the order the rows were given. The last row
    // has no text of its own and still shows the one rule 5 builds. The brand A&B comes out
    // escaped, as it would otherwise break the HTML. The comparison is exact, down to the double
    // blank in the heading.
    EXPECT_EQ(r.html, S("<FONT  size=\"12\" face=\"Arial\"><B>Incidencias Reparación 12</B></FONT><HR><BR>"
                        "<FONT color=\"#006600\">Sin comienzo</FONT><BR>"
                        "<FONT color=\"#0000FF\">Sin calle</FONT><BR>"
                        "<FONT color=\"#CC0000\">Generada nueva Marca: A&amp;B</FONT><BR>"));

    // The same finding at levels 3 and 2: only the level decides whether it holds the order.
    EXPECT_TRUE(comprueba({fila(18, 3, "Sin fecha")}, c, 12, 1).bloquea);
    EXPECT_FALSE(comprueba({fila(18, 2, "Sin fecha")}, c, 12, 1).bloquea);
    // Disabled, another process, an unknown rule: nothing.
    FilaAlerta apagada = fila(18, 3, "x");
    apagada.mostrar = false;
    // Rule 99 does not exist, so a row left over with an unknown number has to be skipped rather
    // than called.
    EXPECT_EQ(comprueba({apagada, fila(99, 3, "x")}, c, 12, 1).lineas, 0);
    EXPECT_EQ(comprueba({fila(18, 3, "x")}, c, 12, 2).lineas, 0);
    // A level outside 1 to 3 is counted but not shown.
    const Resultado raro = comprueba({fila(18, 4, "x")}, c, 12, 1);
    EXPECT_EQ(raro.lineas, 1);
    // The text is looked for right before its closing tag, since a bare "x" could also turn up
    // elsewhere in the HTML.
    EXPECT_FALSE(raro.html.contains("x</FONT>"));
}

}  // namespace
