// The purchase, article and stock listings driven through their windows:
// ranges typed as a user types them, the shipped "Standard" templates
// printed to PDF and read back with pdftotext (rows, subtotals, totals, the
// filter in the heading), the choices particular to these windows, hostile
// texts, a number range left half empty, and an XLSX export read back with
// openpyxl.

#include "selection/support/purchase_fixture.h"

#include "core/output/template_chooser.h"
#include "platform/report/support/read_back.h"
#include "platform/db/query.h"
#include "core/startup/support/startup_fixture.h"
#include "platform/ui/masked_line_edit.h"
#include "selection/purchase_windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using seleccion::VentanaSeleccion;

// The listings' folders under "Formatos Impresión/".
const QString kAlmacen = QStringLiteral("Informes/Almacén/");
// The trailing slash is part of the value, because file names are appended to these folders
// directly, as in dir + "Sin consulta.fr3".
const QString kProveedores = "Informes/Proveedores/";
const QString kCompras = "Informes/Facturas de Compra/";
const QString kPedidos = "Informes/Pedidos a Proveedores/";
const QString kAlbaranesAlmacen = QStringLiteral("Informes/Albaranes de Almacén/");

// What a user does in the window before pressing "Imprimir".
struct Paso {
    // Teclea and Elige read texto, while Marca and Desmarca ignore it and can leave it empty.
    enum Tipo { Teclea, Marca, Desmarca, Elige } tipo;
    QString control;
    QString texto;  // typed, or the option's caption
};

// One row of a table of cases. Both lists are searched as plain substrings of the whole PDF text,
// heading included, so a text in noEstan must not be one that the heading prints back from the
// filter. That is why the hostile cases forbid article or supplier names and not the typed code.
struct CasoListado {
    const char* nombre;
    std::vector<Paso> pasos;
    QStringList estan;    // texts the PDF holds
    QStringList noEstan;  // texts it must not hold
};

// Turns tables of cases into window sessions: compruebaCasos opens a window for each case, aplica
// plays its steps and the text of the printed PDF is searched. Tests that need a template of their
// own, the messages or the contents of a table call the same helpers one by one.
class ListadosCompras : public test::PurchaseSelectionTest {
protected:
    // Ventana is named by the caller because it cannot be deduced from the arguments. It has to be
    // constructible from dm() and be a QWidget that muestra and imprimePdf accept.
    template <class Ventana>
    void compruebaCasos(const QString& carpeta, const std::vector<CasoListado>& casos) {
        for (const CasoListado& c : casos) {
            SCOPED_TRACE(c.nombre);
            // A new window for each case keeps the ranges and ticks of one case from filtering the
            // next.
            Ventana v(dm());
            muestra(v, carpeta);
            aplica(v, c.pasos);
            const QString texto = imprimePdf(v);
            // An empty text would satisfy every noEstan check without proving anything, so it
            // stops here. The ASSERT returns from this helper, which skips the remaining cases of
            // the table but not the code after the call in the test.
            ASSERT_FALSE(texto.isEmpty()) << msgs.texts().join("|").toStdString();
            for (const QString& t : c.estan)
                EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
            for (const QString& t : c.noEstan)
                EXPECT_FALSE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
        }
    }

    // The steps run in the order of the vector, and some cases depend on it: a date box is
    // unticked before its dates are typed, and one case ticks it again afterwards to show that the
    // dates then no longer count.
    void aplica(QWidget& v, const std::vector<Paso>& pasos) {
        for (const Paso& p : pasos) {
            switch (p.tipo) {
            case Paso::Teclea: teclea(&v, p.control, p.texto); break;
            case Paso::Marca: marca(&v, p.control, true); break;
            case Paso::Desmarca: marca(&v, p.control, false); break;
            case Paso::Elige: elige(&v, p.control, p.texto); break;
            }
        }
    }

    // A date as typed into a date picker of the past year.
    QString fecha(int mes, int dia) const { return QDate(anyoPasado(), mes, dia).toString("ddMMyyyy"); }
    QString fechaImpresa(int mes, int dia) const { return QDate(anyoPasado(), mes, dia).toString("dd/MM/yyyy"); }
    // Lines of the PDF's text that hold `texto`.
    static int lineasCon(const QString& pdf, const QString& texto) {
        // Counts lines and not occurrences, so a text found twice in one printed row adds one.
        // That lets a caller read the result as a number of listed rows.
        int n = 0;
        for (const QString& l : pdf.split('\n'))
            if (l.contains(texto)) ++n;
        return n;
    }
};

TEST_F(ListadosCompras, ArticlesAndStockByWarehouse) {
    // The expected figures add up by warehouse: 01 has 100 units worth 10,00, 02 has 40 + 5 = 45
    // units worth 8,00 + 7,50 = 15,50, and the total is 145 units and 25,50. The ranges compare
    // text, so "N-" to "N-Z" takes N-T1 and leaves out S-T2. A listing with no rows still prints
    // its count line, which is what the cases that find nothing look for.
    compruebaCasos<seleccion::TFSelArticulos>(
        kAlmacen, {
                      {"sin filtros: cada almacén con su subtotal y el total",
                       {},
                       {"Almacén 01 Central", "Almacén 02 Tienda", "Tornillo", "Tuerca", "Bombilla", "N-T1", "S-T2",
                        // 01: T1 100 x 0,10 + B1 0; 02: T2 40 x 0,20 + B1 5 x 1,50
                        "100", "10,00", "45", "15,50", "145", "25,50 €", "Página 1 de 1"},
                       {}},
                      {"un código",
                       {{Paso::Teclea, "pCod", "T1"}, {Paso::Teclea, "uCod", "T1"}},
                       {"Tornillo", "Códigos"},
                       {"Tuerca", "Bombilla"}},
                      {"referencias del proveedor",
                       {{Paso::Teclea, "pRefPro", "N-"}, {Paso::Teclea, "uRefPro", "N-Z"}},
                       {"Tornillo", "Bombilla"},
                       {"Tuerca"}},
                      {"proveedor y referencia a la vez, cada uno con sus valores",
                       {{Paso::Teclea, "pPro", "PROV SUR"},
                        {Paso::Teclea, "uPro", "PROV SUR"},
                        {Paso::Teclea, "pRefPro", "S-T2"},
                        {Paso::Teclea, "uRefPro", "S-T2"}},
                       {"Tuerca"},
                       {"Tornillo", "Bombilla"}},
                      {"proveedor de uno, referencia de otro: nada",
                       {{Paso::Teclea, "pPro", "PROV NORTE"},
                        {Paso::Teclea, "uPro", "PROV NORTE"},
                        {Paso::Teclea, "pRefPro", "S-T2"},
                        {Paso::Teclea, "uRefPro", "S-T2"}},
                       {"(líneas de existencias: 0)"},
                       {"Tornillo", "Tuerca", "Bombilla"}},
                      {"descripciones",
                       {{Paso::Teclea, "pDes", "Tornillo"}, {Paso::Teclea, "uDes", "Tuerca"}},
                       {"Tornillo", "Tuerca"},
                       {"Bombilla"}},
                      {"familia",
                       {{Paso::Teclea, "pFam", "ELEC"}, {Paso::Teclea, "uFam", "ELEC"}},
                       {"Bombilla"},
                       {"Tornillo", "Tuerca"}},
                      {"almacén",
                       {{Paso::Teclea, "pAlm", "02"}, {Paso::Teclea, "uAlm", "02"}},
                       {"Tuerca", "Bombilla", "15,50"},
                       {"Tornillo", "Almacén 01"}},
                      {"texto hostil: se busca tal cual",
                       {{Paso::Teclea, "pCod", "T1' OR '1'='1"}, {Paso::Teclea, "uCod", "T1' OR '1'='1"}},
                       {"(líneas de existencias: 0)"},
                       {"Tornillo", "Tuerca", "Bombilla"}},
                  });
}

TEST_F(ListadosCompras, SupplierFiltersReachAnArticleTemplateWithoutSuppliers) {
    // This query reads ARTICULOS alone, so a condition on the supplier's reference has no supplier
    // table in it to refer to. The listing must still be narrowed.
    escribeFormato(QStringLiteral("Almacén"), "Sin proveedores",
                   "SELECT A.CODIGO_ARTICULO\nFROM\nARTICULOS A\nORDER BY A.CODIGO_ARTICULO", {"CODIGO_ARTICULO"});
    seleccion::TFSelArticulos v(dm());
    muestra(v, kAlmacen);
    teclea(&v, "pRefPro", "N-");
    teclea(&v, "uRefPro", "N-Z");
    const QString texto = imprimePdf(v, "Sin proveedores");
    ASSERT_FALSE(texto.isEmpty()) << msgs.texts().join("|").toStdString();
    // T1 and B1 have references from "N-" to "N-Z" and T2 has S-T2, so the missing T2 proves that
    // the filter was applied and not dropped.
    EXPECT_TRUE(texto.contains("T1")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("B1"));
    EXPECT_FALSE(texto.contains("T2"));
}

TEST_F(ListadosCompras, ATemplateWithoutItsMainQueryIsRefusedInTheWindowsOwnWords) {
    // The windows are of different types, so each row carries a function that builds its own and
    // hands it back as the common base. The two messages differ only in the case of the first
    // letter of the query's name, which is why they are compared whole.
    const std::tuple<std::function<std::unique_ptr<VentanaSeleccion>()>, QString, const char*> casos[] = {
        {[&] { return std::make_unique<seleccion::TFSelArticulos>(dm()); }, kAlmacen,
         "No se encuentra la consulta principal \"QMain\"."},
        {[&] { return std::make_unique<seleccion::TFSelProveedores>(dm()); }, kProveedores,
         "No se encuentra la consulta principal \"qMain\"."},
    };
    for (const auto& [crea, carpeta, mensaje] : casos) {
        SCOPED_TRACE(carpeta.toStdString());
        const QString dir = programa() + QStringLiteral("Formatos Impresión/") + carpeta;
        QFile f(dir + "Sin consulta.fr3");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A page with no query at all: the template can be read as XML, but it has nothing to
        // list.
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"x\" version=\"1\"><page/></report>\n");
        // Closing flushes the buffered text to disk before the window reads the template.
        f.close();
        std::unique_ptr<VentanaSeleccion> v = crea();
        muestra(*v, carpeta);
        // Drops whatever was reported up to this point, so that the comparison below sees only the
        // messages of the print attempt.
        msgs.clear();
        // An empty name is how imprime reports that no output was made; in the other tests the
        // name it returns leads to the PDF or the export file.
        EXPECT_TRUE(imprime(*v, "Sin consulta", {tsiPDF}).isEmpty());
        EXPECT_EQ(msgs.texts(), QStringList{QString::fromUtf8(mensaje)});
    }
}

TEST_F(ListadosCompras, StockAboveZeroLeavesOutTheEmptyWarehouses) {
    seleccion::TFSelArticulos v(dm());
    muestra(v, kAlmacen);
    // The tick stays on for both templates below, since the same window prints them one after the
    // other.
    marca(&v, "cbStock", true);
    const QString texto = imprimePdf(v);
    ASSERT_FALSE(texto.isEmpty());
    // B1 is listed in 02 (5) and no longer in 01 (0).
    EXPECT_EQ(lineasCon(texto, "Bombilla"), 1) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Tornillo"));

    // On a template that does not join ALMACENES the condition stands unqualified (the article's own STOCK).
    escribeFormato(QStringLiteral("Almacén"), "Sin almacenes",
                   "SELECT A.CODIGO_ARTICULO, A.STOCK\nFROM\nARTICULOS A\nORDER BY A.CODIGO_ARTICULO",
                   {"CODIGO_ARTICULO"});
    // Gives T2 stock in the article's own column. T1 has 100 units in warehouse 01, yet it must be
    // missing from the second listing, so that listing can pass only if the condition reads
    // ARTICULOS.STOCK and not the warehouse rows.
    exec("UPDATE ARTICULOS SET STOCK = 3 WHERE CODIGO_ARTICULO = 'T2'");
    const QString sin = imprimePdf(v, "Sin almacenes");
    EXPECT_TRUE(sin.contains("T2")) << sin.toStdString();
    EXPECT_FALSE(sin.contains("T1")) << sin.toStdString();
    // Calling last() on an empty list is not allowed, so the test stops here if no condition was
    // recorded.
    ASSERT_FALSE(v.ultimasCondiciones().lista().isEmpty());
    // The condition is compared whole, so a table prefix before STOCK would fail the test.
    EXPECT_EQ(v.ultimasCondiciones().lista().last(), "(STOCK > 0)");
}

TEST_F(ListadosCompras, Suppliers) {
    // The count line checks how many rows were listed, which a search for names alone would not
    // show. The same value typed at both ends selects that value, so both ends of the range are
    // inclusive.
    compruebaCasos<seleccion::TFSelProveedores>(
        kProveedores,
        {
            {"todos, por provincia",
             {},
             {"Asturias", "Sevilla", "PROV NORTE", "Norte Suministros SL", "B22222222", "4000001", "(proveedores: 2)"},
             {}},
            {"un nombre",
             {{Paso::Teclea, "pNom", "PROV SUR"}, {Paso::Teclea, "uNom", "PROV SUR"}},
             {"PROV SUR", "(proveedores: 1)"},
             {"PROV NORTE"}},
            {"subcuentas",
             {{Paso::Teclea, "pSub", "4000001"}, {Paso::Teclea, "uSub", "4000001"}},
             {"PROV NORTE"},
             {"PROV SUR"}},
            {"texto hostil",
             {{Paso::Teclea, "pNom", "PROV') OR 1=1 --"}, {Paso::Teclea, "uNom", "PROV') OR 1=1 --"}},
             {"(proveedores: 0)"},
             {"PROV NORTE", "PROV SUR"}},
        });
}

TEST_F(ListadosCompras, SupplierInvoices) {
    // Sets G1 on invoice C/3 itself, before any window prints. The last case of the table filters
    // by that value and has to find this invoice alone.
    exec("UPDATE FACTURAS_PROVEEDORES SET GRUPO_GASTO = 'G1' WHERE NUMERO = 3");
    // The totals come from 2.420 + 1.210 = 3.630,00 for PROV NORTE, and 500 more from PROV SUR
    // makes 4.130,00. In the case with the box ticked again the dates typed cover January only,
    // and C/2 is dated after February, so it would vanish if the dates still filtered.
    compruebaCasos<seleccion::TFSelCompras>(
        kCompras, {
                      {"todas: subtotal por proveedor y total",
                       {},
                       {"PROV NORTE", "PROV SUR", "C/1", "C/2", "C/3", "3.630,00", "4.130,00", "(facturas: 3)"},
                       {}},
                      // The paid flag of C/2 was never set: it is not paid.
                      {"no pagadas", {{Paso::Elige, "rgPagadas", "No"}}, {"C/2", "C/3"}, {"C/1"}},
                      {"pagadas", {{Paso::Elige, "rgPagadas", "Si"}}, {"C/1"}, {"C/2", "C/3"}},
                      {"serie y números",
                       {{Paso::Teclea, "pSer", "C"},
                        {Paso::Teclea, "uSer", "C"},
                        {Paso::Teclea, "pNum", "2"},
                        {Paso::Teclea, "uNum", "3"}},
                       {"C/2", "C/3"},
                       {"C/1"}},
                      {"fechas: la caja marcada no filtra, aunque las fechas digan otra cosa",
                       {{Paso::Desmarca, "cbTodasFechas", {}},
                        {Paso::Teclea, "pFec", fecha(1, 1)},
                        {Paso::Teclea, "uFec", fecha(1, 31)},
                        {Paso::Marca, "cbTodasFechas", {}}},
                       {"C/1", "C/2", "C/3"},
                       {}},
                      {"fechas con la caja desmarcada",
                       {{Paso::Desmarca, "cbTodasFechas", {}},
                        {Paso::Teclea, "pFec", fecha(1, 1)},
                        {Paso::Teclea, "uFec", fecha(2, 28)}},
                       {"C/1", "C/3"},
                       {"C/2"}},
                      {"nombre del proveedor",
                       {{Paso::Teclea, "pCli", "PROV SUR"}, {Paso::Teclea, "uCli", "PROV SUR"}},
                       {"C/3"},
                       {"C/1", "C/2"}},
                      {"grupo (el de gasto de la factura)",
                       {{Paso::Teclea, "pGru", "G1"}, {Paso::Teclea, "uGru", "G1"}},
                       {"C/3"},
                       {"C/1", "C/2"}},
                  });
}

TEST_F(ListadosCompras, SupplierInvoiceDueDatesWithAndWithoutTheDueDatesInTheTemplate) {
    // Standard lists the invoices, with or without the due dates joined; Vencimientos lists the due dates.
    for (const auto& [plantilla, esperado] :
         {std::pair{QString("Standard"), QString("C/2")}, std::pair{QString("Vencimientos"), QString("C/2-1")}}) {
        SCOPED_TRACE(plantilla.toStdString());
        seleccion::TFSelCompras v(dm());
        muestra(v, kCompras);
        // The box is unticked before the range is typed, as in the invoice date cases; while it is
        // ticked, all due dates are meant to be listed.
        marca(&v, "cbTodosVencimientos", false);
        teclea(&v, "pVen", fecha(5, 1));
        teclea(&v, "uVen", fecha(5, 31));
        const QString texto = imprimePdf(v, plantilla);
        ASSERT_FALSE(texto.isEmpty()) << msgs.texts().join("|").toStdString();
        EXPECT_TRUE(texto.contains(esperado)) << texto.toStdString();
        // C/2 and its due date in May both amount to 1.210,00, so the same figure holds for either
        // template.
        EXPECT_TRUE(texto.contains("1.210,00"));
        EXPECT_FALSE(texto.contains("C/1"));
        EXPECT_FALSE(texto.contains("C/3"));
    }
}

TEST_F(ListadosCompras, APartlyTypedNumberRangeStopsBeforeAnyOutput) {
    seleccion::TFSelCompras v(dm());
    muestra(v, kCompras);
    // Only the first end of the range is typed; uNum stays empty, and that is the state the window
    // must refuse.
    teclea(&v, "pNum", "2");
    // Taken just before the click, so that a message shown while opening the window or typing
    // cannot pass for the refusal.
    const int antes = msgs.count();
    // The answer to the template chooser has to be ready before the click. If the half range were
    // let through, a PDF would be requested and the check on the folder would notice it.
    respondeSelector(v.selector(), "Standard", {tsiPDF});
    QTest::mouseClick(v.botonImprimir(), Qt::LeftButton);
    EXPECT_GT(msgs.count(), antes);
    // QDir gives an empty list for a folder that does not exist, so this also holds when no print
    // has created it yet.
    EXPECT_TRUE(QDir(programa() + "Documentos PDF").entryList(QDir::Files).isEmpty());
}

TEST_F(ListadosCompras, PurchaseOrders) {
    // In this window pAlm and uAlm are not the two ends of a range, as they are in the article
    // listing: each one filters by itself, pAlm on the origin warehouse and uAlm on the
    // destination. The other p and u pairs are ranges, such as 2 to 3 March, which takes orders 2
    // and 3.
    compruebaCasos<seleccion::TFSelPedidosAProveedores>(
        kPedidos,
        {
            {"todos: por proveedor y pedido con sus totales",
             {},
             {"PROV NORTE", "PROV SUR", "Pedido 1", "Pedido 2", "Pedido 3", "Total PROV NORTE", "Total general"},
             {}},
            // Order 3 was never marked either way: it has not been issued.
            {"emitidos No", {{Paso::Elige, "rgEmitidos", "No"}}, {"Pedido 2", "Pedido 3"}, {"Pedido 1"}},
            {"emitidos Si", {{Paso::Elige, "rgEmitidos", "Si"}}, {"Pedido 1"}, {"Pedido 2", "Pedido 3"}},
            {"emitidos Todos", {{Paso::Elige, "rgEmitidos", "Todos"}}, {"Pedido 1", "Pedido 2", "Pedido 3"}, {}},
            {"recibidas >0", {{Paso::Elige, "rgRecibidas", ">0"}}, {"Pedido 1"}, {"Pedido 2", "Pedido 3"}},
            // Line of order 3 holds no received count: none were received.
            {"recibidas =0", {{Paso::Elige, "rgRecibidas", "=0"}}, {"Pedido 2", "Pedido 3"}, {"Pedido 1"}},
            {"sólo el almacén de destino", {{Paso::Teclea, "uAlm", "02"}}, {"Pedido 2", "Pedido 3"}, {"Pedido 1"}},
            {"sólo el de origen", {{Paso::Teclea, "pAlm", "01"}}, {"Pedido 1"}, {"Pedido 2", "Pedido 3"}},
            {"códigos de las líneas",
             {{Paso::Teclea, "pCod", "B1"}, {Paso::Teclea, "uCod", "B1"}},
             {"Pedido 3"},
             {"Pedido 1", "Pedido 2"}},
            {"números",
             {{Paso::Teclea, "pNum", "2"}, {Paso::Teclea, "uNum", "2"}},
             {"Pedido 2", "PROV SUR"},
             {"Pedido 1", "Pedido 3"}},
            {"fecha de pedido con la caja desmarcada",
             {{Paso::Desmarca, "cbTodasFechasPedido", {}},
              {Paso::Teclea, "pFec", fecha(3, 2)},
              {Paso::Teclea, "uFec", fecha(3, 3)}},
             {"Pedido 2", "Pedido 3"},
             {"Pedido 1"}},
        });
}

TEST_F(ListadosCompras, LineFiltersReachATemplateWithoutTheLines) {
    // Each case brings a query that reads only the header table, while its steps filter on
    // something held in the lines: an article code or a received count.
    struct Caso {
        const char* nombre;
        std::function<std::unique_ptr<VentanaSeleccion>()> crea;
        QString carpeta;
        QString sql;
        std::vector<Paso> pasos;
        QStringList estan, noEstan;
    };
    const Caso casos[] = {
        {"pedidos: códigos",
         [&] { return std::make_unique<seleccion::TFSelPedidosAProveedores>(dm()); },
         "Pedidos a Proveedores",
         "SELECT P.NUMERO\nFROM\nCABECERA_PEDIDO_MATERIAL P\nORDER BY P.NUMERO",
         {{Paso::Teclea, "pCod", "B1"}, {Paso::Teclea, "uCod", "B1"}},
         {"3"},
         {"1", "2"}},
        {"pedidos: nada recibido",
         [&] { return std::make_unique<seleccion::TFSelPedidosAProveedores>(dm()); },
         "Pedidos a Proveedores",
         "SELECT P.NUMERO\nFROM\nCABECERA_PEDIDO_MATERIAL P\nORDER BY P.NUMERO",
         {{Paso::Elige, "rgRecibidas", "=0"}},
         {"2", "3"},
         {"1"}},
        {"albaranes de almacén: recambios",
         [&] { return std::make_unique<seleccion::TFImpAlbaranesAlmacen>(dm()); },
         QStringLiteral("Albaranes de Almacén"),
         "SELECT C.NUMERO\nFROM\nCABECERAS_ALBARANES_ALMACEN C",
         {{Paso::Teclea, "pCod", "B1"}, {Paso::Teclea, "uCod", "B1"}},
         {"2"},
         {"1"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // escribeFormato takes the bare folder name, whereas muestra below needs it with
        // "Informes/" in front and a slash behind. The two order cases write the same file with
        // the same query, so the second simply replaces the first.
        escribeFormato(c.carpeta, "Sin lineas", c.sql);
        std::unique_ptr<VentanaSeleccion> v = c.crea();
        muestra(*v, "Informes/" + c.carpeta + "/");
        aplica(*v, c.pasos);
        const QString texto = imprimePdf(*v, "Sin lineas");
        ASSERT_FALSE(texto.isEmpty()) << msgs.texts().join("|").toStdString();
        // One number a line: the detail band's only field.
        QStringList numeros;
        // Only lines made of digits and blanks count, so a page number or a date in the heading is
        // not mistaken for a listed document: "  3 " gives "3", while "Página 1 de 1" gives
        // nothing.
        for (const QString& l : texto.split('\n'))
            if (QRegularExpression("^\\s*\\d+\\s*$").match(l).hasMatch()) numeros << l.trimmed();
        // These are lists of strings, so contains compares whole items here: "1" would not be
        // found in "12", as it would in a search of the raw text.
        for (const QString& n : c.estan)
            EXPECT_TRUE(numeros.contains(n)) << n.toStdString() << "\n" << texto.toStdString();
        for (const QString& n : c.noEstan) EXPECT_FALSE(numeros.contains(n)) << n.toStdString();
    }
}

TEST_F(ListadosCompras, WarehouseNotes) {
    // As with the purchase orders, uAlm alone selects by destination: "01" finds note 2 and leaves
    // out note 1. The parts case goes through the lines, where T1 belongs to note 1 only.
    compruebaCasos<seleccion::TFImpAlbaranesAlmacen>(
        kAlbaranesAlmacen,
        {
            {"todos", {}, {"Albarán 1", "Albarán 2", "Origen: 01 Central", "Destino: 02 Tienda", "Total general"}, {}},
            {"sólo el destino", {{Paso::Teclea, "uAlm", "01"}}, {"Albarán 2"}, {"Albarán 1"}},
            {"recambios",
             {{Paso::Teclea, "pCod", "T1"}, {Paso::Teclea, "uCod", "T1"}},
             {"Albarán 1", "Tornillo"},
             {"Albarán 2"}},
            {"números", {{Paso::Teclea, "pNum", "2"}, {Paso::Teclea, "uNum", "2"}}, {"Albarán 2"}, {"Albarán 1"}},
        });
}

TEST_F(ListadosCompras, WarehouseNoteNamesFollowTheWarehouseCodes) {
    seleccion::TFImpAlbaranesAlmacen v(dm());
    muestra(v, kAlbaranesAlmacen);
    // The name is looked up as soon as the code is typed; nothing is printed in this test. pAlm
    // drives the origin's name and uAlm the destination's.
    teclea(&v, "pAlm", "02");
    EXPECT_EQ(v.nombreOrigen()->text(), "Tienda");
    // A code no warehouse has leaves the name as it was.
    teclea(&v, "pAlm", "99");
    EXPECT_EQ(v.nombreOrigen()->text(), "Tienda");
    teclea(&v, "uAlm", "01");
    EXPECT_EQ(v.nombreDestino()->text(), "Central");
}

TEST_F(ListadosCompras, PrintWindowsWriteNoExportFile) {
    struct Caso {
        const char* nombre;
        std::function<std::unique_ptr<VentanaSeleccion>()> crea;
        QString carpeta;
        QString esperado;
    };
    // The warehouse notes window appears twice because it serves two folders, the listing and the
    // documents, and neither may export.
    const Caso casos[] = {
        {"albaranes de almacén (listado)", [&] { return std::make_unique<seleccion::TFImpAlbaranesAlmacen>(dm()); },
         kAlbaranesAlmacen, QStringLiteral("Albarán 1")},
        {"albaranes de almacén (documentos)", [&] { return std::make_unique<seleccion::TFImpAlbaranesAlmacen>(dm()); },
         QStringLiteral("Documentos/Almacén/Albaranes de Almacén/"), "Traspaso 1"},
        {"pedidos de compra", [&] { return std::make_unique<seleccion::TFImpPedidosCompras>(dm()); },
         "Documentos/Compras/Pedidos de Compra/", "PEDIDO"},
        {"albaranes de compra", [&] { return std::make_unique<seleccion::TFImpAlbaranesCompras>(dm()); },
         "Documentos/Compras/Albaranes de Compra/", "PROV SUR"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::unique_ptr<VentanaSeleccion> v = c.crea();
        muestra(*v, c.carpeta);
        // Both outputs are requested together, so the missing export file is the window's doing
        // and not the lack of a request. In the article listing the same tsiExportacion does write
        // a file.
        const QString nombre = imprime(*v, "Standard", {tsiPDF, tsiExportacion});
        ASSERT_FALSE(nombre.isEmpty()) << msgs.texts().join("|").toStdString();
        // Finding the expected text shows that the print really ran, without which the missing
        // export would mean nothing.
        EXPECT_TRUE(test::pdfText(pdf(nombre)).contains(c.esperado));
        EXPECT_FALSE(QFileInfo::exists(exportacion(nombre)));
    }
}

TEST_F(ListadosCompras, ArticleListingExportsToXlsx) {
    seleccion::TFSelArticulos v(dm());
    muestra(v, kAlmacen);
    // Tornillo has stock rows in warehouse 01 only, so its absence from the cells shows that the
    // filter reaches the export as well as the PDF.
    teclea(&v, "pAlm", "02");
    teclea(&v, "uAlm", "02");
    const QString nombre = imprime(v, "Standard", {tsiExportacion});
    ASSERT_FALSE(nombre.isEmpty());
    // Stops before the read-back, which needs the file to be there.
    ASSERT_TRUE(QFileInfo::exists(exportacion(nombre))) << exportacion(nombre).toStdString();
    const QString celdas = test::xlsxCells(exportacion(nombre));
    EXPECT_TRUE(celdas.contains("Tuerca")) << celdas.toStdString();
    EXPECT_TRUE(celdas.contains("Bombilla"));
    EXPECT_FALSE(celdas.contains("Tornillo"));
    // The warehouse's subtotal of value: 40 x 0,20 + 5 x 1,50.
    EXPECT_TRUE(celdas.contains("15.5")) << celdas.toStdString();
}

TEST_F(ListadosCompras, SuppliersAboveTheThresholdByQuarterThenTheirListing) {
    // This foreign row serves two checks: it must survive the refused attempt, and it must be gone
    // after a successful calculation, which replaces the whole table.
    exec("INSERT INTO RES3000 (RAZON_SOCIAL, TRIMESTRE, NIF) VALUES ('DE OTRO PUESTO', 1, 'X')");
    seleccion::TFSelCompras v(dm());
    muestra(v, kCompras);
    // The test never types a year, so the window has to open on the one in which the test's
    // invoices are dated.
    EXPECT_EQ(v.anyo()->text(), QString::number(anyoPasado()));
    // The button is found by its object name, and findChild returns null if that name changes,
    // hence the check before the first click.
    auto* calcula = v.findChild<QPushButton*>("Button1");
    ASSERT_TRUE(calcula);

    // Without series nothing is touched.
    QTest::mouseClick(calcula, Qt::LeftButton);
    EXPECT_EQ(msgs.texts(), QStringList{"Debe indicar la serie de facturas."});
    EXPECT_EQ(count("SELECT COUNT(*) FROM RES3000"), 1);

    // Without this the refusal would still be in the list and the comparison with a single message
    // would fail.
    msgs.clear();
    teclea(&v, "pSer", "C");
    teclea(&v, "uSer", "C");
    QTest::mouseClick(calcula, Qt::LeftButton);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Seleccione el informe de 3005 € y pulse imprimir.")});
    // PROV NORTE: 2420 in the first quarter, 1210 in the second; PROV SUR's 500 stays below.
    QStringList filas;
    // The ordering fixes the sequence of rows, since the comparison below depends on it.
    db::Query q(conn(), "SELECT NIF, TRIMESTRE, LIQUIDO FROM RES3000 ORDER BY NIF, TRIMESTRE");
    q.execute();
    while (q.next())
        filas << QString("%1 %2 %3").arg(q.value(0).asString()).arg(q.value(1).asInt()).arg(q.value(2).asDouble());
    // The threshold applies to the whole year and not to each quarter: neither 2420 nor 1210 goes
    // above 3005, but their sum, 3630, does, so both quarters are stored.
    EXPECT_EQ(filas, (QStringList{"B11111111 1 2420", "B11111111 2 1210"}));
    // The series range is emptied so that the summary's listing is not filtered by it.
    EXPECT_TRUE(v.findChild<QLineEdit*>("pSer")->text().isEmpty());

    // This template lists what the calculation has just left in RES3000, so it has to be printed
    // after it. The 3.630,00 is the supplier's year, 2.420 + 1.210.
    const QString texto = imprimePdf(v, QStringLiteral("Proveedores 3005 €"));
    ASSERT_FALSE(texto.isEmpty()) << msgs.texts().join("|").toStdString();
    EXPECT_TRUE(texto.contains("Norte Suministros SL")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Trimestre 2"));
    EXPECT_TRUE(texto.contains("3.630,00"));
    EXPECT_FALSE(texto.contains("Sur Distribuciones"));
}

TEST_F(ListadosCompras, StockMovementDatesFromAYearAgoAndProducesNothing) {
    // One object serves all three rounds, so the values read in each round also show that the
    // boxes return to their defaults after any of the buttons.
    seleccion::TFSelMovimientosAlmacen d;
    struct Caso {
        const char* boton;
        int resultado;
    };
    // Screen and printer give the same result, so a caller cannot tell them apart by this value,
    // only from cancelling.
    for (const Caso& c : {Caso{"bbPantalla", 1}, Caso{"bbImpresora", 1}, Caso{"bbCancelar", 2}}) {
        SCOPED_TRACE(c.boton);
        QStringList vistos;
        // The handler is set up before Lista is called, because Lista returns only once a button
        // has been pressed. It reads the boxes first and clicks last, since the click ends the
        // dialog.
        test::AlAbrir<seleccion::TFSelMovimientosAlmacen>([&vistos, c](seleccion::TFSelMovimientosAlmacen* v) {
            vistos << v->primeraFecha()->text() << v->ultimaFecha()->text() << v->primerCodigo()->text()
                   << v->ultimoCodigo()->text();
            v->findChild<QPushButton*>(c.boton)->click();
        });
        EXPECT_EQ(d.Lista("Movimientos"), c.resultado);
        // The first date is a fixed 365 days back and not the same day of the previous year: from
        // 1 March 2024 it gives 2 March 2023. The codes start as the widest range, from empty to a
        // run of z.
        EXPECT_EQ(vistos, (QStringList{QDate::currentDate().addDays(-365).toString("dd/MM/yyyy"),
                                       QDate::currentDate().toString("dd/MM/yyyy"), QString(), "zzzzzzzzzzzzzzzz"}));
        // The report's name is kept whichever button closes the dialog, cancel included.
        EXPECT_EQ(d.informe(), "Movimientos");
    }
}

}  // namespace
