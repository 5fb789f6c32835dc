// The searches' state from one to the next: what each asks of the list,
// the extra filter, its hint, the prompts' text and the lock image.

#include "workshop/editing/order_searches.h"

#include "platform/ui/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using workshop::BusquedasOrden;
using workshop::PasoLista;
using A = PasoLista::Accion;

// These cases fix the text helpers that the searches depend on: reading a number, cutting the sort
// clause and picking a field.
TEST(BusquedasOrden, PromptTextIsAWholeNumberOrNothing) {
    // Surrounding spaces are accepted, so " 45 " gives 45, while "12a" and "1.5" are refused whole
    // rather than read up to the bad character. The last row overflows a 32-bit int and must give
    // nothing, not a wrapped number; nullopt in is a cancelled prompt.
    const std::pair<std::optional<QString>, std::optional<int>> casos[] = {
        {QString("123"), 123},
        {QString(" 45 "), 45},
        {QString("12a"), std::nullopt},
        {QString(""), std::nullopt},
        {QString("1.5"), std::nullopt},
        {std::nullopt, std::nullopt},
        {QString("99999999999"), std::nullopt},
    };
    for (const auto& [texto, numero] : casos)
        EXPECT_EQ(workshop::NumeroBuscado(texto), numero) << texto.value_or("<cancel>").toStdString();
    // The cut ignores case and takes the blanks before it too. The next two cases keep it from
    // firing inside a quoted value or on the tail of a longer word such as BORDER.
    EXPECT_EQ(workshop::SinOrden("(A = 1) order by  B desc"), "(A = 1)");
    EXPECT_EQ(workshop::SinOrden("(A = 'x ORDER BY y')"), "(A = 'x ORDER BY y')");
    EXPECT_EQ(workshop::SinOrden("(BORDER BY = 1)"), "(BORDER BY = 1)");
    // An empty first argument falls back to the second; otherwise the first wins.
    EXPECT_EQ(workshop::CampoBuscado("", "NUMERO"), "NUMERO");
    EXPECT_EQ(workshop::CampoBuscado("MODELO", "NOMBRE"), "MODELO");
}

// Each step: a search and what the list must do, with the state after it.
struct Paso {
    const char* que;
    std::function<PasoLista(BusquedasOrden&)> busca;
    A accion;
    int numero;
    bool reinicia;
    QString filtro;
    bool imagen;
};

// The rows run in order on one object, so each expects the state left by those before it; moving
// or removing one changes what later rows should see.
TEST(BusquedasOrden, EachSearchStartsFromTheEstablishedFilters) {
    using B = BusquedasOrden;
    // The doubled quote is SQL's escape for a single one inside a literal.
    const QString cond = "(NOMBRE = 'O''BRIEN')";
    // A number search keeps the extra filter and turns the image on: after 17, the filter is still
    // cond. A valid barcode instead drops the filter, so 23 leaves it empty, while X1 changes
    // nothing.
    const Paso pasos[] = {
        {"field filter on", [&](B& b) { return b.AlternaFiltroCampo(cond); }, A::Reconstruye, 0, false, cond, false},
        {"number while filtered", [](B& b) { return b.PorNumero(QString("17")); }, A::SoloNumero, 17, false, cond,
         true},
        {"number cancelled", [](B& b) { return b.PorNumero(std::nullopt); }, A::Nada, 0, false, cond, true},
        {"image restores", [](B& b) { return b.RestauraFiltros(); }, A::Reconstruye, 0, false, cond, false},
        {"barcode not a number", [](B& b) { return b.PorCodigoBarras(QString("X1")); }, A::Nada, 0, false, cond, false},
        {"barcode resets", [](B& b) { return b.PorCodigoBarras(QString("23")); }, A::PosicionaNumero, 23, true, "",
         false},
        {"filter window condition", [](B& b) { return b.CondicionElegida("WHERE (MODELO = 'X') ORDER BY NUMERO"); },
         A::Reconstruye, 0, false, "WHERE (MODELO = 'X')", false},
        {"name search resets", [](B& b) { return b.ReiniciaParaNombre(); }, A::Reconstruye, 0, true, "", false},
        {"field filter on again", [&](B& b) { return b.AlternaFiltroCampo(cond); }, A::Reconstruye, 0, false, cond,
         false},
        {"pressed twice: off", [&](B& b) { return b.AlternaFiltroCampo(cond); }, A::Reconstruye, 0, false, "", false},
    };
    BusquedasOrden b;
    for (const Paso& p : pasos) {
        const PasoLista r = p.busca(b);
        EXPECT_EQ(r.accion, p.accion) << p.que;
        EXPECT_EQ(r.numero, p.numero) << p.que;
        EXPECT_EQ(r.reiniciaFiltros, p.reinicia) << p.que;
        EXPECT_EQ(b.filtroExtra(), p.filtro) << p.que;
        // The button has no column of its own: it must be down exactly when the extra filter has
        // text.
        EXPECT_EQ(b.botonFiltroPulsado(), !p.filtro.isEmpty()) << p.que;
        EXPECT_EQ(b.imagenBloqueo(), p.imagen) << p.que;
    }
}

TEST(BusquedasOrden, PromptsOfferTheLastText) {
    test::ScriptedMessages msgs;
    BusquedasOrden b;
    msgs.expect(ui::MessageKind::Input, "Código de Barras:", ui::Result::Ok, "321");
    EXPECT_EQ(b.PideCodigoBarras().numero, 321);
    msgs.cancel();
    EXPECT_EQ(b.PideNumero().accion, A::Nada);
    // Index 1 is the cancelled number prompt, after the barcode one at 0.
    EXPECT_EQ(msgs.messages().at(1).caption, "Buscar Reparación por Número");
    msgs.type("322");
    EXPECT_EQ(b.PideNumero().numero, 322);
    EXPECT_EQ(b.ultimoTexto(), "322");
}

TEST(BusquedasOrden, HintAndLastTextAndNewOrder) {
    BusquedasOrden b;
    EXPECT_EQ(b.hintFiltro(), workshop::kHintFiltroCampo);
    b.CondicionElegida("WHERE (MARCA = 'SONY')");
    // The hint drops the leading WHERE, though filtroExtra() keeps it.
    EXPECT_EQ(b.hintFiltro(), "Filtro adicional: (MARCA = 'SONY')");
    b.PorCodigoBarras(QString("ABC"));
    EXPECT_EQ(b.ultimoTexto(), "ABC");  // offered again, also to the number prompt
    b.PorNumero(std::nullopt);
    EXPECT_EQ(b.ultimoTexto(), "ABC");
    // The condition chosen above is still on, since neither the bad barcode nor the cancelled
    // prompt clears it. The first call removes it and returns true; the second finds nothing to
    // remove.
    EXPECT_TRUE(b.NuevaOrden());
    EXPECT_FALSE(b.botonFiltroPulsado());
    EXPECT_FALSE(b.NuevaOrden());
}

}  // namespace
