// Articles found and loaded into document lines; the repair line's save
// loads a missing serial again and merges a reservation that became a stock
// line; IRIS codes checked against their tables; the Philips conditions of
// an order's save.

#include "repair_lines_fixture.h"

#include "common/parameters.h"
#include "datamodule/areas/articles.h"
#include "datamodule/areas/repairs.h"
#include "platform/db/memory_dataset.h"
#include "platform/db/query.h"
#include "support/page_fetches.h"

#include <optional>

#include <gtest/gtest.h>

namespace test {
namespace {

// Goes through UTF-8 so that accented literals such as "Frágil" compare equal to the text the data
// module produces.
QString S(const char* s) { return QString::fromUtf8(s); }

// Must match the message word for word: it is the text scripted for the refused article in the
// stock cases. It is built with S, so S has to stand above it.
const QString kSinStock = S("No hay stock de este artículo.");

// Articles with known prices and stock, a document line kept in memory, and a hook in place of the
// lookup window. A test types a line with tecleada, runs one of the searches on it and then looks
// at three things: what the line holds, which lookups were opened, and which messages were told.
class SpareParts : public RepairLinesTest {
protected:
    void SetUp() override {
        RepairLinesTest::SetUp();
        // code, barcode, stock control, series, sale, warranty, distributor price, cost, stock in 01
        articulo("A1", "8400001", true, false, 10, 7, 8, 4, 1);
        // Has no stock control, so five units load although its stock is 0. Its warranty and
        // distributor prices are left empty, which lets a case ask for a price that isn't there.
        articulo("A2", nullptr, false, false, 12, {}, {}, 5, 0);
        // Under stock control with nothing in stock, so asking for a single unit already meets the
        // stock rule.
        articulo("Z0", nullptr, true, false, 3, 2, 1, 1, 0);
        // S1 and S2 are both kept by serial number with 2 units in stock, but just S1 gets serial
        // rows below. S2 is the article whose serial cannot be found.
        articulo("S1", nullptr, true, true, 50, 40, 45, 30, 2);
        articulo("S2", nullptr, true, true, 60, 50, 55, 35, 2);
        exec(
            "INSERT INTO ARTICULOS_SERIES (CODIGO_ARTICULO, SERIE, SERIE_FACTURA, NUMERO_FACTURA) "
            "VALUES ('S1', 'SN1', 'A', 11)");
        // There is deliberately a gap between SN1 and SN5: a test picks SN3, which has no row, and
        // expects SN5, while a search without a usable pick is expected to take SN1.
        exec(
            "INSERT INTO ARTICULOS_SERIES (CODIGO_ARTICULO, SERIE, SERIE_FACTURA, NUMERO_FACTURA) "
            "VALUES ('S1', 'SN5', 'B', 15)");

        // A document line with every column the loading fills.
        lin.addField("CODIGO_RECAMBIO", db::FieldType::String, 18);
        lin.addField("DESCRIPCION", db::FieldType::String, 50);
        lin.addField("UNIDADES", db::FieldType::Decimal, 0, 3);
        lin.addField("PRECIO", db::FieldType::Money);
        lin.addField("COSTE", db::FieldType::Money);
        lin.addField("PRECIO_GARANTIA", db::FieldType::Money);
        lin.addField("SERIES", db::FieldType::Boolean);
        lin.addField("NSERIE", db::FieldType::String, 30);
        lin.addField("SERIE_ULTIMA_FACTURA", db::FieldType::String, 3);
        lin.addField("NUMERO_ULTIMA_FACTURA", db::FieldType::Integer);
        lin.addField("REFERENCIA", db::FieldType::String, 30);
        lin.open();

        // Plays the lookup window. The request is noted before the pick is looked at, so a window
        // closed without a pick still counts as opened. An empty code in eleccion answers false
        // and leaves the caller's structure untouched; otherwise the whole pick is copied, serial
        // and serial stock included.
        dm().Hooks.LocalizaArticulo = [this](const QString& indice, const QString& valor, TArticuloElegido& e) {
            buscado << indice + "|" + valor;
            if (eleccion.Codigo.isEmpty()) return false;
            e = eleccion;
            return true;
        };
    }

    // Stores an article described as "Art" plus its code, with its stock row in warehouse 01. A
    // null barcode and the empty optional prices are stored as NULL, not as an empty text or 0,
    // because the searches are expected to tell a missing price from a price.
    void articulo(const char* codigo, const char* barras, bool control, bool series, double precio,
                  std::optional<double> garantia, std::optional<double> distribuidor, double coste, double stock) {
        exec(
            "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CODIGO_BARRAS, CONTROL_STOCK, SERIES, "
            "PRECIO, PRECIO_GARANTIA, PRECIO_DISTRIBUIDOR, COSTE) VALUES (:C, :D, :B, :CS, :S, :P, :G, :PD, :CO)",
            {{"C", S(codigo)},
             {"D", QString("Art %1").arg(codigo)},
             {"B", barras ? db::Value(S(barras)) : db::Value()},
             {"CS", control},
             {"S", series},
             {"P", db::Value::money(precio)},
             {"G", garantia ? db::Value::money(*garantia) : db::Value()},
             {"PD", distribuidor ? db::Value::money(*distribuidor) : db::Value()},
             {"CO", db::Value::money(coste)}});
        // The row is written even when the stock is 0, since later tests change the stock with a
        // plain UPDATE, which would do nothing without a row.
        exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', :C, :S)",
             {{"C", S(codigo)}, {"S", stock}});
    }

    // A new line as typed: code, units, a price of its own.
    void tecleada(const QString& codigo, double unidades) {
        // The previous case leaves its line unposted, so that edit is dropped first and the rows
        // emptied; the new line is then the one record there is.
        if (lin.isEditing()) lin.cancel();
        lin.emptyDataset();
        lin.append();
        lin["CODIGO_RECAMBIO"].setAsString(codigo);
        // "tecleada" here and the price 99 below are marks: no article has them, so finding them
        // after a search shows that the description or the price was not loaded.
        lin["DESCRIPCION"].setAsString("tecleada");
        lin["UNIDADES"].setAsDouble(unidades);
        lin["PRECIO"].setAsMoney(99.0);
    }

    // The line the searches fill. It lives in memory and is not posted, so these tests see the
    // loading by itself, without the save rules of the repair lines.
    db::MemoryDataset lin;
    TArticuloElegido eleccion;  // what the lookup window picks (empty code: closed without a pick)
    QStringList buscado;        // the lookups opened: "index|text"
};

TEST_F(SpareParts, SearchByCodeOrBarcodeLoadsTheArticleWhenThereIsStock) {
    struct Caso {
        const char* nombre;
        const char* tecleado;
        double unidades;
        // Which price is copied: 1 takes PRECIO, 2 PRECIO_GARANTIA and 3 PRECIO_DISTRIBUIDOR, so
        // A1 gives 10, 7 or 8. With 0 the line's own price stays, as it does when the chosen price
        // is empty in the article.
        int tipo;
        // Lets an article load with more units than there are. A1 with 2 units and 1 in stock is
        // refused with the notice when this is false, and loads without a notice when it is true.
        bool permite;
        bool barras;
        const char* elige;  // the window's pick
        bool negativo;      // negative stock allowed
        // What the search returns, which is not whether something was loaded. A refused article, a
        // closed window and a free-text line all answer true; the false case is Z0, allowed with a
        // stock of 0, and there the article is loaded all the same.
        bool respuesta;
        const char* codigo;  // the line afterwards
        const char* descripcion;
        double precio;
        const char* ventana;  // the lookup opened, or nothing
        bool aviso;           // "no stock" told
    } casos[] = {
        {"an exact code, sale price", "A1", 1, 1, false, false, nullptr, false, true, "A1", "Art A1", 10, nullptr,
         false},
        {"a partial code opens the window", "A", 1, 1, false, false, "A2", false, true, "A2", "Art A2", 12, "|A",
         false},
        {"an empty code is a free-text line: no window", "", 1, 1, false, false, "A2", false, true, "", "tecleada", 99,
         nullptr, false},
        {"a scanned barcode", "8400001", 1, 3, false, true, nullptr, false, true, "A1", "Art A1", 8, nullptr, false},
        {"an unknown barcode opens the window", "999", 1, 2, false, true, "A1", false, true, "A1", "Art A1", 7, "|999",
         false},
        {"the window closed without a pick", "X", 1, 1, false, false, nullptr, false, true, "X", "tecleada", 99, "|X",
         false},
        {"a pick of an article that is gone", "X", 1, 1, false, false, "NOEXISTE", false, true, "X", "tecleada", 99,
         "|X", false},
        {"more units than stock", "A1", 2, 1, false, false, nullptr, false, true, "A1", "tecleada", 99, nullptr, true},
        {"more units than stock, allowed", "A1", 2, 1, true, false, nullptr, false, true, "A1", "Art A1", 10, nullptr,
         false},
        {"no stock, allowed: answers false", "Z0", 1, 1, true, false, nullptr, false, false, "Z0", "Art Z0", 3, nullptr,
         false},
        {"negative stock allowed", "Z0", 5, 1, false, false, nullptr, true, true, "Z0", "Art Z0", 3, nullptr, false},
        {"no stock control", "A2", 5, 1, false, false, nullptr, false, true, "A2", "Art A2", 12, nullptr, false},
        {"no warranty price keeps the line's", "A2", 1, 2, false, false, nullptr, false, true, "A2", "Art A2", 99,
         nullptr, false},
        {"no price kind copies no price", "A1", 1, 0, false, false, nullptr, false, true, "A1", "Art A1", 99, nullptr,
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The parameter is global, so it is set on every pass; otherwise the case that allows
        // negative stock would change the ones after it.
        Parametros.StockNegativo = c.negativo;
        // Starts from an empty pick, so a case without one gets a window closed with nothing
        // chosen instead of the pick of the case before.
        eleccion = TArticuloElegido();
        if (c.elige) eleccion.Codigo = c.elige;
        buscado.clear();
        if (c.aviso) msgs->expect(ui::MessageKind::Information, kSinStock, ui::Result::Ok);
        tecleada(c.tecleado, c.unidades);
        EXPECT_EQ(dm().Articulos().BuscaRecambios("01", lin, c.tipo, c.permite, c.barras), c.respuesta);
        EXPECT_EQ(lin["CODIGO_RECAMBIO"].asString(), S(c.codigo));
        EXPECT_EQ(lin["DESCRIPCION"].asString(), S(c.descripcion));
        EXPECT_DOUBLE_EQ(lin["PRECIO"].asDouble(), c.precio);
        // Checks both ways: the expected window was opened once with the text as typed, and where
        // none is expected nothing was opened.
        EXPECT_EQ(buscado, c.ventana ? QStringList{S(c.ventana)} : QStringList{});
        EXPECT_EQ(msgs->pending(), 0);
        // Nothing of a refused article reaches the line.
        if (QString(c.descripcion) == "tecleada") {
            // tecleada gives no cost, so a value here could only have come from the article that
            // was not to be loaded.
            EXPECT_TRUE(lin["COSTE"].isNull());
        }
    }
    // Across the fourteen cases the notice is told once, for the refused A1. A case that should be
    // silent and is not would raise this count.
    EXPECT_EQ(msgs->count(), 1);
}

// A scanned barcode finds its article by the barcode's index: with many
// other articles on file the lookup fetches about the pages it fetches
// without them (it walked the article codes in order up to the one scanned,
// so a code late in the alphabet cost more each article a shop added).
TEST_F(SpareParts, ABarcodeIsFoundByItsIndexWhateverTheArticlesOnFile) {
    // Its code sorts after the B codes added below and its barcode differs from theirs, so a
    // search that walked the codes in order would have to pass all of the new rows to reach it. It
    // has no stock control, so its stock of 0 does not refuse it.
    articulo("ZZ9", "8499999", false, false, 5, {}, {}, 2, 0);
    // The second of two lookups: the first prepares what every later one uses.
    auto paginas = [&] {
        qint64 n = 0;
        for (int vez = 0; vez < 2; ++vez) {
            tecleada("8499999", 1);
            // Overwritten on the second pass, so the figure returned is that of the second lookup.
            n = test::paginasDe(dmConn(),
                                [&] { EXPECT_TRUE(dm().Articulos().BuscaRecambios("01", lin, 1, false, true)); });
            EXPECT_EQ(lin["CODIGO_RECAMBIO"].asString(), "ZZ9");
        }
        return n;
    };
    const qint64 pocos = paginas();
    // Adds codes B000000 to B039999 with barcodes 7000000 to 7039999. Inserting them in one block
    // on the server avoids 40,000 separate statements. With the five articles of SetUp and ZZ9
    // they make the 40,006 counted next.
    exec(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 40000) DO BEGIN "
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CODIGO_BARRAS) "
        "VALUES ('B' || LPAD(:I, 6, '0'), 'Otro', '7' || LPAD(:I, 6, '0')); I = I + 1; END END");
    // A first pass over the new rows, as any day's work makes before the lookup.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS"), 40006);
    const qint64 muchos = paginas();
    // Compares with the first measure rather than a fixed number of pages. The half on top leaves
    // room for a slightly larger index: if 20 pages were fetched before, up to 29 pass now,
    // whereas a walk through the articles would go far beyond that.
    EXPECT_LT(muchos, 1.5 * pocos) << pocos << " page fetches among 6 articles, " << muchos << " among 40,006";
}

TEST_F(SpareParts, LoadedArticleBringsCostWarrantyPriceAndSerial) {
    struct Caso {
        const char* nombre;
        const char* codigo;
        int tipo;
        const char* serieElegida;
        // Decides whether the picked serial counts. SN3 with 1 in stock leads to SN5 of invoice B
        // 15; the same SN3 with 0 is ignored, and the line gets SN1 of invoice A 11 as if no
        // serial had been picked.
        double stockSerie;
        const char* nserie;
        const char* serieFactura;
        double precio;
    } casos[] = {
        {"first serial of the article", "S1", 2, nullptr, 0, "SN1", "A", 40},
        {"the serial picked in the window, in stock", "S1", 1, "SN3", 1, "SN5", "B", 50},
        {"a picked serial out of stock counts for nothing", "S1", 1, "SN3", 0, "SN1", "A", 50},
        {"no serial row", "S2", 3, nullptr, 0, "<sin stock>", nullptr, 55},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Through the window, so the picked serial counts.
        eleccion = TArticuloElegido();
        eleccion.Codigo = c.codigo;
        if (c.serieElegida) eleccion.Serie = c.serieElegida;
        eleccion.StockSerie = c.stockSerie;
        // No article code begins with "?", so the window has to open and its pick is used. The 2
        // units are typed on purpose, to see them change.
        tecleada("?", 2);
        EXPECT_TRUE(dm().Articulos().BuscaRecambios("01", lin, c.tipo, false, false));
        EXPECT_EQ(lin["CODIGO_RECAMBIO"].asString(), S(c.codigo));
        // A line of an article kept by serials carries one serial, so the 2 units typed become 1.
        EXPECT_DOUBLE_EQ(lin["UNIDADES"].asDouble(), 1);
        // Without a serial row the line gets the marker "<sin stock>" instead of an empty serial.
        // The save of a repair line recognises this marker and searches again.
        EXPECT_EQ(lin["NSERIE"].asString(), S(c.nserie));
        EXPECT_EQ(lin["SERIE_ULTIMA_FACTURA"].asString(), c.serieFactura ? S(c.serieFactura) : QString());
        EXPECT_DOUBLE_EQ(lin["PRECIO"].asDouble(), c.precio);
        EXPECT_TRUE(lin["SERIES"].asBool());
    }
    // The counterpart without serials: cost and warranty price are brought whatever price kind was
    // asked for, while the serial stays null and SERIES is false.
    tecleada("A1", 1);
    dm().Articulos().BuscaRecambios("01", lin, 1, false, false);
    EXPECT_DOUBLE_EQ(lin["COSTE"].asDouble(), 4);
    EXPECT_DOUBLE_EQ(lin["PRECIO_GARANTIA"].asDouble(), 7);
    EXPECT_FALSE(lin["SERIES"].asBool());
    EXPECT_TRUE(lin["NSERIE"].isNull());

    // A line without a price or serial column takes what it has.
    db::MemoryDataset corta;
    corta.addField("CODIGO_RECAMBIO", db::FieldType::String, 18);
    corta.addField("DESCRIPCION", db::FieldType::String, 50);
    corta.addField("UNIDADES", db::FieldType::Decimal, 0, 3);
    corta.open();
    corta.append();
    corta["CODIGO_RECAMBIO"].setAsString("S1");
    corta["UNIDADES"].setAsDouble(2);
    EXPECT_TRUE(dm().Articulos().BuscaRecambios("01", corta, 1, false, false));
    EXPECT_EQ(corta["DESCRIPCION"].asString(), "Art S1");
    // The same S1 reduces the units to 1 in a line with serial columns. This line has none to hold
    // a serial, so the 2 units typed stay.
    EXPECT_DOUBLE_EQ(corta["UNIDADES"].asDouble(), 2);
}

TEST_F(SpareParts, SearchByDescriptionOrSupplierReference) {
    exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES ('PROV')");
    // The reference belongs to the pair of article and supplier: R-77 means A2 for PROV and
    // nothing for another supplier.
    exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, REF_PROVEEDOR) VALUES ('A2', 'PROV', 'R-77')");

    // The description always goes through the window, by its index.
    tecleada("", 1);
    lin["DESCRIPCION"].setAsString("Art");
    eleccion.Codigo = "A1";
    EXPECT_TRUE(dm().Articulos().BuscaRecambiosporDescripcion("01", lin, 1, false));
    EXPECT_EQ(buscado, QStringList{"IDX_ARTICULOS_DESCRIPCION|Art"});
    EXPECT_EQ(lin["CODIGO_RECAMBIO"].asString(), "A1");
    // A description no article begins with (or none) is a free-text line:
    // no window stands in the way of the next cell.
    for (const char* libre : {"CABLE HDMI", "  "}) {
        buscado.clear();
        tecleada("", 1);
        lin["DESCRIPCION"].setAsString(libre);
        EXPECT_TRUE(dm().Articulos().BuscaRecambiosporDescripcion("01", lin, 1, false));
        EXPECT_TRUE(buscado.isEmpty()) << libre;
        // The pick is still A1 from the search above, so a window opened by mistake would also
        // have filled the code.
        EXPECT_TRUE(lin["CODIGO_RECAMBIO"].asString().isEmpty());
    }
    // Upper or lower case, the start of an article's description opens it.
    buscado.clear();
    tecleada("", 1);
    lin["DESCRIPCION"].setAsString("art a");
    dm().Articulos().BuscaRecambiosporDescripcion("01", lin, 1, false);
    // The text reaches the window as typed, in lower case; the case is ignored when deciding
    // whether an article begins with it.
    EXPECT_EQ(buscado, QStringList{"IDX_ARTICULOS_DESCRIPCION|art a"});

    // The supplier's reference becomes the article's code, found directly.
    buscado.clear();
    tecleada("", 1);
    lin["REFERENCIA"].setAsString("R-77");
    EXPECT_TRUE(dm().Articulos().BuscaRecambiosporReferencia("01", lin, 1, false, "PROV"));
    EXPECT_EQ(lin["CODIGO_RECAMBIO"].asString(), "A2");
    // The sale price of A2 shows that the article was really loaded and not just its code written
    // in the line.
    EXPECT_DOUBLE_EQ(lin["PRECIO"].asDouble(), 12);
    EXPECT_TRUE(buscado.isEmpty());
    // Another supplier's reference is not translated: the window opens on the code typed.
    tecleada("A", 1);
    lin["REFERENCIA"].setAsString("R-77");
    // With the pick emptied the window closes without a choice, so the typed "A" must remain at
    // the end.
    eleccion = TArticuloElegido();
    EXPECT_TRUE(dm().Articulos().BuscaRecambiosporReferencia("01", lin, 1, false, "OTRO"));
    EXPECT_EQ(buscado.last(), "|A");
    EXPECT_EQ(lin["CODIGO_RECAMBIO"].asString(), "A");
}

TEST_F(SpareParts, ArticleNotesAreShownWhenAsked) {
    exec("UPDATE ARTICULOS SET NOTAS = 'Frágil' WHERE CODIGO_ARTICULO = 'A1'");
    QStringList mostradas;
    // Stands for the window that shows the notes and writes down each call, so the test can tell
    // both which article was shown and how often.
    dm().Hooks.MuestraNotasArticulo = [&](const QString& codigo, const QString& notas) {
        mostradas << codigo + ":" + notas;
    };
    for (bool mostrar : {false, true}) {
        Parametros.MostrarNotasArticulos = mostrar;
        tecleada("A1", 1);
        dm().Articulos().BuscaRecambios("01", lin, 1, false, false);
        tecleada("A2", 1);  // no notes
        dm().Articulos().BuscaRecambios("01", lin, 1, false, false);
    }
    // Four searches give one entry: A1 with the parameter on. With it off nothing is shown, and A2
    // has no notes to show in either pass.
    EXPECT_EQ(mostradas, QStringList{S("A1:Frágil")});
}

// ---- the repair line's save -----------------------------------------------------

class SparePartLines : public SpareParts {
protected:
    void SetUp() override {
        SpareParts::SetUp();
        numero = orden({{"ALMACEN", QString("01")}, {"C_TIPO_RECAMBIOS", QString("1")}});
        dm().TLineasReparacion->open();
    }
    db::Dataset& L() { return *dm().TLineasReparacion; }
    // Leaves DESCONTAR unset so that the save decides it by the stock: S when the units are there,
    // R when there are none. The price is always 10, so the materials of the order are ten times
    // its units.
    void linea(const char* articulo, double unidades, const char* nserie = nullptr) {
        L().append();
        L()["CODIGO_RECAMBIO"].setAsString(articulo);
        L()["DESCRIPCION"].setAsString(articulo);
        L()["UNIDADES"].setAsDouble(unidades);
        L()["PRECIO"].setAsMoney(10.0);
        if (nserie) L()["NSERIE"].setAsString(nserie);
        DB_ASSERT_NO_THROW(L().post());
    }
    // "units/DESCONTAR" of the order's lines of the article, in order of entry.
    QStringList lineas(const char* a) {
        // Reads the stored rows with a query of its own, not the open dataset, so a line merged or
        // split by the save is seen as the database holds it.
        db::Query q(conn(),
                    "SELECT UNIDADES, DESCONTAR FROM LINEAS_REPARACION WHERE NUMERO = :N AND "
                    "CODIGO_RECAMBIO = :C ORDER BY ID");
        q.setParams({{"N", numero}, {"C", S(a)}});
        q.execute();
        QStringList r;
        while (q.next()) r << QString("%1/%2").arg(q.value(0).asDouble()).arg(q.value(1).asString());
        return r;
    }
    // Stands on the order's newest line.
    void ultima() {
        // Found by its ID because a save may split or merge lines, and the record the dataset
        // stands on afterwards need not be the newest.
        const db::Value id = scalar("SELECT MAX(ID) FROM LINEAS_REPARACION WHERE NUMERO = :N", {{"N", numero}});
        ASSERT_TRUE(L().locate("ID", {id}));
    }
    // Saves the newest line again as it is.
    void guardaOtraVez() {
        ultima();
        // No field is changed between edit and post; the save still runs its rules, which is how a
        // reservation gets another look at the stock.
        L().edit();
        DB_ASSERT_NO_THROW(L().post());
    }
    double materiales() {
        return scalar("SELECT T_MATERIALES FROM REPARACIONES WHERE NUMERO = :N", {{"N", numero}}).asDouble();
    }
    int numero = 0;
};

TEST_F(SparePartLines, AMissingSerialIsLookedForAgainOnTheSave) {
    linea("S1", 1, "<sin stock>");
    ultima();
    // The marker typed in the line is replaced by the first serial of S1. The cost checked below
    // was not typed either, so it comes from the same loading.
    EXPECT_EQ(L()["NSERIE"].asString(), "SN1");
    EXPECT_EQ(L()["DESCONTAR"].asString(), "S");
    EXPECT_DOUBLE_EQ(L()["COSTE"].asDouble(), 30);
    // Still none: the marker stays for the next save.
    linea("S2", 1, "<sin stock>");
    ultima();
    EXPECT_EQ(L()["NSERIE"].asString(), "<sin stock>");
    // Finding no serial again is not reported: the save goes through without a dialog.
    EXPECT_EQ(msgs->count(), 0);
}

TEST_F(SparePartLines, AReservationThatFindsItsStockJoinsTheStockLine) {
    linea("A1", 1);  // takes the one unit there is
    linea("A1", 2);  // none left: reserved
    ASSERT_EQ(lineas("A1"), (QStringList{"1/S", "2/R"}));
    ASSERT_DOUBLE_EQ(deArticulo("UNIDADES_RESERVADAS", "A1"), 2);
    // Reserved units count in the materials like sold ones: 1 x 10 + 2 x 10 = 30. That is why the
    // total must not move when the reservation becomes stock.
    ASSERT_DOUBLE_EQ(materiales(), 30);

    // With 5 in stock the next save covers the 2 reserved units: the stock falls to 3, the
    // reservation goes to 0, and the 2 units are added to the line that already had 1, leaving a
    // single line of 3.
    exec("UPDATE ALMACENES SET STOCK = 5 WHERE ALMACEN = '01' AND CODIGO_ARTICULO = 'A1'");
    guardaOtraVez();

    EXPECT_EQ(lineas("A1"), QStringList{"3/S"});
    EXPECT_DOUBLE_EQ(stock("A1"), 3);
    EXPECT_DOUBLE_EQ(deArticulo("UNIDADES_RESERVADAS", "A1"), 0);
    // The unit sold by the first line plus the 2 of the reservation. A merge that counted the
    // joined line anew would give more than 3.
    EXPECT_DOUBLE_EQ(deArticulo("VENTAS_UNIDADES", "A1"), 3);
    EXPECT_DOUBLE_EQ(materiales(), 30);
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTE FROM LINEAS_REPARACION WHERE NUMERO = :N", {{"N", numero}}).asDouble(), 30);
    // The screen shows the one line left, standing on it.
    EXPECT_EQ(L().recordCount(), 1);
    EXPECT_DOUBLE_EQ(L()["UNIDADES"].asDouble(), 3);
}

TEST_F(SparePartLines, OnlyAPlainStockLineTakesAReservation) {
    // The reservation split off a line finding part of its stock is not
    // the stock line a reservation joins.
    exec("UPDATE ALMACENES SET STOCK = 0 WHERE CODIGO_ARTICULO IN ('A1', 'Z0')");
    // With no stock, the 3 units are stored as one reservation. Once 1 unit arrives, the save
    // splits it into 1/S and 2/R; joining them again would undo the split and claim stock that is
    // not there.
    linea("A1", 3);
    exec("UPDATE ALMACENES SET STOCK = 1 WHERE CODIGO_ARTICULO = 'A1'");
    guardaOtraVez();
    EXPECT_EQ(lineas("A1"), (QStringList{"1/S", "2/R"}));
    EXPECT_DOUBLE_EQ(stock("A1"), 0);
    EXPECT_DOUBLE_EQ(deArticulo("UNIDADES_RESERVADAS", "A1"), 2);

    // Nor does a line that takes no stock.
    linea("Z0", 1);
    ultima();
    L().edit();
    // Turns the reservation of 1 unit into a line that takes no stock, which also releases its
    // reserved unit; the count of 0 at the end depends on that.
    L()["DESCONTAR"].setAsString("N");
    DB_ASSERT_NO_THROW(L().post());
    linea("Z0", 2);
    exec("UPDATE ALMACENES SET STOCK = 4 WHERE CODIGO_ARTICULO = 'Z0'");
    guardaOtraVez();
    // The second line finds its 2 units among the 4 and becomes S, leaving 2 in stock. It stays
    // apart from the 1/N line, because joining would mix units that took stock with one that did
    // not.
    EXPECT_EQ(lineas("Z0"), (QStringList{"1/N", "2/S"}));
    EXPECT_DOUBLE_EQ(stock("Z0"), 2);
    EXPECT_DOUBLE_EQ(deArticulo("UNIDADES_RESERVADAS", "Z0"), 0);
}

// ---- IRIS codes -------------------------------------------------------------------

class Iris : public RepairLinesTest {
protected:
    void SetUp() override {
        RepairLinesTest::SetUp();
        // Gives each table the code A under STANDARD, so A is known there and Z is not known in
        // any of them.
        for (const char* t : {"DEFECTO", "REPARACION", "CONDICION", "SINTOMA", "SECCION"})
            exec(QString("INSERT INTO %1 (OBJETO, CODIGO) VALUES ('STANDARD', 'A')").arg(t));
        // LCD exists under Philips_TV and not under STANDARD, and A the other way round. The same
        // two codes thus show which code set a search used.
        exec("INSERT INTO SECCION (OBJETO, CODIGO) VALUES ('Philips_TV', 'LCD')");
        // Plays the code lookup. Every request is kept with its field, table, code set and text;
        // an empty elegido acts as a window closed without a choice, after which the field must
        // keep what was typed.
        dm().Hooks.BuscaCodigoIRIS = [this](const QString& campo, const QString& tabla, const QString& objeto,
                                            const QString& valor, QString& codigo) {
            pedidos << QStringList{campo, tabla, objeto, valor}.join("|");
            codigo = elegido;
            return !elegido.isEmpty();
        };
    }
    QStringList pedidos;
    QString elegido;
};

TEST_F(Iris, AnUnknownCodeIsLookedUpInItsTable) {
    const int n = orden({{"MODELO", QString("M1")}});
    db::Dataset& L = *dm().TLineasReparacion;
    L.open();
    // Inserted directly to have a bare line without going through its save rules; the refresh is
    // what makes the open dataset see it.
    exec("INSERT INTO LINEAS_REPARACION (NUMERO, DESCRIPCION, DESCONTAR) VALUES (:N, 'x', 'N')", {{"N", n}});
    L.refresh();
    ASSERT_FALSE(L.isEmpty());
    struct Caso {
        const char* campo;
        const char* valor;
        const char* elegido;
        const char* pedido;  // the lookup asked, or nothing
        // What the field holds afterwards: the pick when there was one, the typed code when it was
        // known, when the lookup was closed, or when the field has no lookup, as IRIS_TRABAJO.
        const char* queda;
    } casos[] = {
        {"IRIS_DEFECTO", "A", "B", nullptr, "A"},
        {"IRIS_DEFECTO", "Z", "B", "IRIS_DEFECTO|DEFECTO|STANDARD|Z", "B"},
        {"IRIS_REPARACION", "Z", "", "IRIS_REPARACION|REPARACION|STANDARD|Z", "Z"},
        {"IRIS_SECCION", "LCD", "A", "IRIS_SECCION|SECCION|STANDARD|LCD", "A"},
        {"IRIS_TRABAJO", "Z", "B", nullptr, "Z"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.campo << " " << c.valor);
        pedidos.clear();
        elegido = c.elegido;
        L.edit();
        L[c.campo].setAsString(c.valor);
        dm().Reparaciones().BuscaIRIS(c.campo, L);
        EXPECT_EQ(L[c.campo].asString(), S(c.queda));
        EXPECT_EQ(pedidos, c.pedido ? QStringList{S(c.pedido)} : QStringList{});
        db::HandlerHook sin(L, db::DatasetEvent::BeforeCancel, {});
        // The edit is dropped rather than saved, so every case starts from the same stored line.
        L.cancel();
    }

    // The order's own codes, under the code set of a Philips agent's model.
    Parametros.EmpresaPhillips = "PHILIPS IBERICA";
    // The code set is reached in steps: the order's CTG C1 and its model M1 lead to G1, G1 leads
    // to TV, and the set searched becomes "Philips_TV".
    exec("INSERT INTO PHCLAIM_MODELS (CLAIM_MODEL, CTG, MAC) VALUES ('M1', 'C1', 'G1')");
    exec("INSERT INTO PHMAG_IRIS (MAG, IRIS) VALUES ('G1', 'TV')");
    exec("UPDATE REPARACIONES SET CTG = 'C1' WHERE NUMERO = :N", {{"N", n}});
    // The CTG was changed directly in the database, so the order is shown again before it is
    // edited; the dataset would otherwise still hold the old row.
    muestra(n);
    R().edit();
    R()["IRIS_SECCION"].setAsString("LCD");
    pedidos.clear();
    dm().Reparaciones().BuscaIRIS("IRIS_SECCION", R());
    EXPECT_TRUE(pedidos.isEmpty());
    EXPECT_EQ(vObjetoIRIS, "Philips_TV");
    // A is known under STANDARD but not under Philips_TV, so the lookup must open now, although
    // the same code in a line was accepted above.
    R()["IRIS_SECCION"].setAsString("A");
    dm().Reparaciones().BuscaIRIS("IRIS_SECCION", R());
    EXPECT_EQ(pedidos, QStringList{"IRIS_SECCION|SECCION|Philips_TV|A"});
    db::HandlerHook sin(R(), db::DatasetEvent::BeforeCancel, {});
    R().cancel();
}

// ---- the order's save -------------------------------------------------------------

TEST_F(RepairLinesTest, TheOrdersSaveLoadsThePhilipsConditions) {
    Parametros.MarcaPhillips = "PHILIPS";
    exec("INSERT INTO PHSUSTITUTOS (MODELO, MODELO2) VALUES ('M1', 'M1S')");
    exec("INSERT INTO PHCLAIM_MODELS (CLAIM_MODEL, CTG, ESP) VALUES ('M1', 'C1', 'S')");
    // The charge hangs from the CTG, not from the model: M1 gives C1, and C1 gives the 7 expected
    // in T_PORTES_ENTRADA.
    exec("INSERT INTO PHTARIFAS_ECS (CTG, TU) VALUES ('C1', 7)");
    const int n = orden(
        {{"MARCA", QString("PHILIPS")}, {"MODELO", QString("M1")}, {"TIPO_REPARACION", QString("2")}, {"PROCESO", 1}});
    msgs->acknowledgeNotices();
    R().edit();
    // An unrelated field is enough: the test changes neither the model nor the brand, so the
    // loaded values come from the save itself and not from typing the model.
    R()["OBSERVACIONES"].setAsString("revisado");
    DB_ASSERT_NO_THROW(R().post());
    // Read back from the table, so the values are known to be stored and not just shown in the
    // dataset.
    db::Query q(conn(), "SELECT MODELO_SUSTUTUCION, CTG, T_PORTES_ENTRADA FROM REPARACIONES WHERE NUMERO = :N");
    q.setParam("N", n);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).asString(), "M1S");
    EXPECT_EQ(q.value(1).asString(), "C1");
    EXPECT_DOUBLE_EQ(q.value(2).asDouble(), 7);
}

}  // namespace
}  // namespace test
