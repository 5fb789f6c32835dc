// The article card through its real widgets on the data module's datasets:
// prices from cost and margins and with VAT as the user leaves the edits,
// new codes from the counter, equivalences, the default supplier, the
// serial mismatch and its deletion guard, pending units, the history of
// the documents, attached documents (numbered names, hostile codes, no row
// without its file), the picture, the rights and the article's own rules.

#include "articles_fixture.h"

#include "articles/article_card.h"
#include "articles/registration.h"

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/support/template_chooser.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/restrictions.h"
#include "core/startup/support/startup_fixture.h"
#include "datamodule/areas/purchasing.h"
#include "platform/db/query.h"
#include "platform/db/query_dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/report/support/read_back.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantMap>

#include <cmath>
#include <memory>

namespace {

using articles::TFRMArticulos;

class FichaArticulos : public test::ArticulosTest {
protected:
    std::unique_ptr<TFRMArticulos> abre(const QString& codigo = {}) {
        auto v = std::make_unique<TFRMArticulos>(dm());
        if (!codigo.isEmpty()) dm().TArticulos->findKey({db::Value(codigo)});
        v->show();
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        return v;
    }
    static void pagina(TFRMArticulos& v, const char* nombre) {
        QWidget* p = v.findChild<QWidget*>(nombre);
        ASSERT_TRUE(p) << nombre;
        v.paginas()->setCurrentWidget(p);
    }
    db::Dataset& art() { return *dm().TArticulos; }
    static double dinero(const db::Dataset& d, const char* campo) { return d[campo].asDouble(); }
};

// Cost 100 and margin 25 as the user types them: the price as the
// parameters say (on the cost, on the price, or not computed), and the
// price with the 21 % of VAT type "1" beside it.
TEST_F(FichaArticulos, LeavingTheCostOrAMarginGivesThePricesTheParametersSay) {
    articulo("M-1", "Mando", 0, "TIPO_IVA, PRECIO, PRECIO_CON_IVA", "'1', 50, 60.5");
    const struct {
        bool calculo, inverso;
        double precio;
    } casos[] = {{false, false, 50}, {true, false, 125}, {true, true, 133.33}};
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << "calculo " << c.calculo << " inverso " << c.inverso);
        Parametros.CalculoBeneficio = c.calculo;
        Parametros.CalculoBeneficioInverso = c.inverso;
        auto v = abre("M-1");
        EXPECT_TRUE(v->edit("COSTE")->isHidden()) << "cost and margins start hidden";
        QTest::mouseDClick(v->etiqueta("Label_Coste"), Qt::LeftButton);
        ASSERT_TRUE(v->edit("COSTE")->isVisible());
        teclea(v->edit("BENEFICIO_PVP"), "25");
        sal();
        teclea(v->edit("COSTE"), "100");
        sal();
        EXPECT_DOUBLE_EQ(dinero(art(), "PRECIO"), c.precio);
        EXPECT_DOUBLE_EQ(dinero(art(), "PRECIO_CON_IVA"), c.calculo ? std::round(c.precio * 121) / 100 : 60.5);
        art().cancel();
    }
}

// The price with VAT follows the price left (and the recycling edit), with
// the article's VAT type or none; leaving an edit without typing changes nothing.
TEST_F(FichaArticulos, ThePriceWithVatFollowsThePriceLeft) {
    articulo("V-1", "Con IVA", 0, "TIPO_IVA, PRECIO", "'1', 10");
    auto v = abre("V-1");
    const double guardado = dinero(art(), "PRECIO_CON_IVA");
    v->edit("PRECIO")->setFocus();
    sal();
    EXPECT_EQ(art().state(), db::DatasetState::Browse);
    EXPECT_DOUBLE_EQ(dinero(art(), "PRECIO_CON_IVA"), guardado) << "browsing: nothing computed";

    const struct {
        const char* tipo;
        const char* precio;
        const char* conIva;
        double esperado;
    } casos[] = {{"1", "PRECIO", "PRECIO_CON_IVA", 121},
                 {"1", "PRECIO_GARANTIA", "PRECIO_GARANTIA_IVA", 121},
                 {"1", "PRECIO_DISTRIBUIDOR", "PRECIO_DISTRIBUIDOR_IVA", 121},
                 {"1", "PRECIO_CAMBIO", "PRECIO_CAMBIO_IVA", 121},
                 {"X", "PRECIO", "PRECIO_CON_IVA", 100}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.precio);
        teclea(v->edit("TIPO_IVA"), c.tipo);
        teclea(v->edit(c.precio), "100");
        sal();
        EXPECT_DOUBLE_EQ(dinero(art(), c.conIva), c.esperado);
        art().cancel();
    }
    // The recycling edit gives the sale price's VAT, the fee left out.
    teclea(v->edit("RECICLAJE"), "5");
    sal();
    EXPECT_DOUBLE_EQ(dinero(art(), "PRECIO_CON_IVA"), 12.1);
    art().cancel();
}

// "Nuevo Recambio" puts the focus in the code; left empty it takes the
// next "ARTICULO" number; a code that exists is told, and the insert goes on.
TEST_F(FichaArticulos, ANewArticleTakesItsCodeFromTheCounterAndADuplicateIsTold) {
    exec("UPDATE OR INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('ARTICULO', 41) MATCHING (DOCUMENTO)");
    articulo("D-1", "Ya está");
    auto v = abre("D-1");
    v->boton("btnNuevo")->click();
    ASSERT_EQ(art().state(), db::DatasetState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), v->edit("CODIGO_ARTICULO"));
    sal();
    EXPECT_EQ(art()["CODIGO_ARTICULO"].asString(), "41");
    EXPECT_EQ(msgs.count(), 0);

    teclea(v->edit("CODIGO_ARTICULO"), "D-1");
    sal();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.texts().last(), QStringLiteral("Este código ya existe."));
    EXPECT_EQ(art().state(), db::DatasetState::Insert);
    art().cancel();
}

// A new article typed in and saved with F9 gets the invoices' VAT type;
// its family's presets caption its free values.
TEST_F(FichaArticulos, ANewArticleIsSavedThroughTheRules) {
    exec("INSERT INTO FAMILIAS (FAMILA, PREDEFINIDO1, PREDEFINIDO5) VALUES ('TV', 'Pulgadas', 'Panel')");
    Parametros.TipoIVAFactura = "2";
    articulo("A-0", "Primero");
    auto v = abre("A-0");
    EXPECT_EQ(v->combo("FAMILIA")->findText("TV"), 0) << "the families fill the drop-down";
    v->boton("btnNuevo")->click();
    EXPECT_EQ(art()["TIPO_IVA"].asString(), "2");
    QTest::keyClicks(QApplication::focusWidget(), "N-1");
    teclea(v->edit("DESCRIPCION_ARTICULO"), "Panel nuevo");
    teclea(v->edit("PRECIO"), "100");
    v->combo("FAMILIA")->setFocus();
    v->combo("FAMILIA")->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(dinero(art(), "PRECIO_CON_IVA"), 110) << "the card's VAT type, 10 %";
    pulsa(Qt::Key_F9);
    ASSERT_EQ(art().state(), db::DatasetState::Browse) << msgs.texts().join("\n").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE CODIGO_ARTICULO = 'N-1' AND FAMILIA = 'TV'"), 1);
    // Stored as shown, although the insert trigger gives the general type.
    EXPECT_EQ(scalar("SELECT TIPO_IVA FROM ARTICULOS WHERE CODIGO_ARTICULO = 'N-1'").asString(), "2");
    EXPECT_DOUBLE_EQ(scalar("SELECT PRECIO_CON_IVA FROM ARTICULOS WHERE CODIGO_ARTICULO = 'N-1'").asDouble(), 110);
    EXPECT_EQ(v->edit("TIPO_IVA")->text(), "2");
    EXPECT_DOUBLE_EQ(dinero(art(), "PRECIO_CON_IVA"), 110);
    EXPECT_EQ(v->etiqueta("LabelPRE1")->text(), "Pulgadas");
    EXPECT_EQ(v->etiqueta("LabelPRE5")->text(), "Panel");
    art().findKey({db::Value("A-0")});
    // Without a family's captions each free value still says what it is.
    EXPECT_EQ(v->etiqueta("LabelPRE1")->text(), "Valor libre 1") << "no family, no presets";
    EXPECT_EQ(v->etiqueta("LabelPRE5")->text(), "Valor libre 5");
}

// An article with stock rows in two warehouses goes with them, each
// deletion in the incident register, after the toolbar's question.
TEST_F(FichaArticulos, DeletingAnArticleRecordsItsStockRowsAndItself) {
    articulo("B-1", "Borrable", 5);
    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'B-1', 2)");
    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('02', 'B-1', 3)");
    const QString borrados =
        "SELECT LIST(INCIDENCIA, '|') FROM (SELECT INCIDENCIA FROM INCIDENCIAS "
        "WHERE INCIDENCIA STARTING WITH 'BORRADO' ORDER BY INCIDENCIA)";
    auto v = abre("B-1");
    msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar este dato ?", ui::Result::No);
    v->boton("btnEliminar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE CODIGO_ARTICULO = 'B-1'"), 1) << "No keeps it";
    msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar este dato ?", ui::Result::Yes);
    v->boton("btnEliminar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE CODIGO_ARTICULO = 'B-1'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALMACENES WHERE CODIGO_ARTICULO = 'B-1'"), 0);
    EXPECT_EQ(scalar(borrados).asString(),
              "BORRADO B-1 DEL ALMACEN 01|BORRADO B-1 DEL ALMACEN 02|BORRADO RECAMBIO B-1");
}

TEST_F(FichaArticulos, EquivalencesAreSetFromAnotherArticleAndRemoved) {
    articulo("E-1", "Solo");
    articulo("E-2", "En grupo");
    exec("UPDATE ARTICULOS SET EQUIVALENCIA = 'G-9' WHERE CODIGO_ARTICULO = 'E-2'");
    auto v = abre("E-1");
    pagina(*v, "TabEquivalencias");
    EXPECT_EQ(dm().TEquivalentes->recordCount(), 1) << "alone in its group, it lists itself";

    art().findKey({db::Value("E-2")});
    v->boton("btnEstableceEquivalencia")->click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.texts().last(), QStringLiteral("Este artículo tiene equivalente (G-9). Póngala en el nuevo."));
    EXPECT_EQ(art().state(), db::DatasetState::Browse) << "and nothing changes";

    v->boton("btnEliminaEquivalencia")->click();
    EXPECT_EQ(art()["EQUIVALENCIA"].asString(), "E-2");
    pulsa(Qt::Key_F9);
    EXPECT_EQ(scalar("SELECT EQUIVALENCIA FROM ARTICULOS WHERE CODIGO_ARTICULO = 'E-2'").asString(), "E-2");
}

TEST_F(FichaArticulos, DoubleClickingASupplierMakesItTheOnlyDefault) {
    articulo("P-1", "Con proveedores");
    for (const char* p : {"ALFA", "BETA", "GAMMA"})
        exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, DEFECTO) VALUES ('P-1', :P, :D)",
             {{"P", p}, {"D", QLatin1String(p) != QLatin1String("BETA")}});
    auto v = abre("P-1");
    pagina(*v, "TabCompras");
    ui::DataGrid* g = v->grid("DBGridProveedores");
    ASSERT_TRUE(dm().TArtProv->locate("PROVEEDOR", {db::Value("BETA")}));
    const QModelIndex celda = g->model()->index(dm().TArtProv->currentRow(), 1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(celda).center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(celda).center());
    EXPECT_EQ(scalar("SELECT LIST(PROVEEDOR) FROM ARTICULOS_PROVEEDORES WHERE CODIGO = 'P-1' AND DEFECTO").asString(),
              "BETA");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_PROVEEDORES WHERE CODIGO = 'P-1' AND NOT DEFECTO"), 2);
    const QModelIndex d = g->model()->index(dm().TArtProv->currentRow(), 0);
    EXPECT_EQ(d.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
}

// Stock 3 and two serials: the mismatch shows 1 in red, and a serial may
// not go while the serials do not exceed the stock; the rules reach the
// label only while a card is open.
TEST_F(FichaArticulos, TheSerialMismatchShowsAndGuardsTheSerials) {
    articulo("S-1", "Serializado", 3, "SERIES", "TRUE");
    for (const char* s : {"SN1", "SN2"})
        exec("INSERT INTO ARTICULOS_SERIES (CODIGO_ARTICULO, SERIE, STOCK) VALUES ('S-1', :S, 1)", {{"S", s}});
    EXPECT_FALSE(dm().Compras().Desfase);
    {
        auto v = abre("S-1");
        EXPECT_TRUE(articles::FichaArticulosAbierta);
        EXPECT_TRUE(dm().Compras().Desfase);
        pagina(*v, "TabSeries");
        QLabel* l = v->etiqueta("LabelDesfase");
        EXPECT_EQ(l->text(), "1");
        EXPECT_EQ(l->palette().color(QPalette::Window), QColor(Qt::red));

        v->grid("DBGridSeries")->setFocus();
        msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar este dato"), ui::Result::Yes);
        pulsa(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(msgs.texts().last(), "Stock insuficiente para borrar serie.");
        EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_SERIES WHERE CODIGO_ARTICULO = 'S-1'"), 2);

        // A third serial typed in: they match, sky blue.
        dm().TArtSeries->append();
        (*dm().TArtSeries)["SERIE"].setAsString("SN3");
        (*dm().TArtSeries)["STOCK"].setAsDouble(1);
        dm().TArtSeries->post();
        EXPECT_EQ(l->text(), "0");
        EXPECT_NE(l->palette().color(QPalette::Window), QColor(Qt::red));
        v->close();
    }
    EXPECT_FALSE(articles::FichaArticulosAbierta);
    EXPECT_FALSE(dm().Compras().Desfase);
}

// The units pending in documents, read as the article becomes current,
// and "Calcular" over the documents not invoiced yet.
TEST_F(FichaArticulos, PendingUnitsComeFromTheOpenDocuments) {
    articulo("Q-1", "Pendiente");
    articulo("Q-0", "Otro");
    exec("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE) VALUES (1, 'CLI')");
    exec("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS) VALUES (1, 'Q-1', 5, 2)");
    exec("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS) VALUES (1, 'Q-1', 1, 4)");
    exec("INSERT INTO REPARACIONES (NUMERO, PROCESO) VALUES (10, 2)");
    exec("INSERT INTO REPARACIONES (NUMERO, PROCESO) VALUES (11, 8)");
    for (int rep : {10, 11})
        exec("INSERT INTO LINEAS_REPARACION (NUMERO, CODIGO_RECAMBIO, UNIDADES, DESCONTAR) VALUES (:N, 'Q-1', 2, 'R')",
             {{"N", rep}});
    exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, NOMBRE) VALUES (7, 'PROV')");
    exec(
        "INSERT INTO LINEAS_PEDIDOS_MAT (NUMERO, CODIGO_RECAMBIO, UNIDADES, RECIBIDAS, UDES_CANCELADAS) "
        "VALUES (7, 'Q-1', 10, 3, 1)");
    exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, NOMBRE, FACTURADA) VALUES (3, 'CLI', FALSE)");
    exec("INSERT INTO LINEAS_ALBARANES (ALBARAN, CODIGO_RECAMBIO, UNIDADES) VALUES (3, 'Q-1', 4)");
    auto v = abre("Q-0");
    pagina(*v, "TabStocks");
    EXPECT_EQ(v->etiqueta("ValorPendientesServir")->text(), "0");
    art().findKey({db::Value("Q-1")});
    EXPECT_EQ(v->etiqueta("ValorPendientesServir")->text(), "5") << "3 to serve and 2 reserved by the open repair";
    EXPECT_EQ(v->etiqueta("ValorPendienteRecibir")->text(), "6");
    v->findChild<QPushButton*>("btnCalcular")->click();
    EXPECT_EQ(v->etiqueta("ValorAlbaranesVenta")->text(), "4");
    EXPECT_EQ(v->etiqueta("ValorReparaciones")->text(), "2");
    art().findKey({db::Value("Q-0")});
    v->findChild<QPushButton*>("btnCalcular")->click();
    EXPECT_EQ(v->etiqueta("ValorAlbaranesVenta")->text(), "") << "a sum over nothing is empty";
}

// The pending documents' list gets its statement with the article as a
// parameter; the purchase documents of the history and the supplier's
// order open through their entries.
TEST_F(FichaArticulos, PendingAndPurchaseDocumentsOpenThroughTheirEntries) {
    articulo("W-1", "Pedido");
    exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, DEFECTO) VALUES ('W-1', 'PROV', TRUE)");
    for (int n : {3, 4})
        exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, NOMBRE, EMITIDO) VALUES (:N, 'PROV', :E)",
             {{"N", n}, {"E", n == 3}});
    exec("INSERT INTO LINEAS_PEDIDOS_MAT (NUMERO, CODIGO_RECAMBIO, UNIDADES, RECIBIDAS) VALUES (3, 'W-1', 5, 1)");
    exec("INSERT INTO REPARACIONES (NUMERO, PROCESO, NOMBRE) VALUES (9, 2, 'CLI')");
    exec("INSERT INTO LINEAS_REPARACION (NUMERO, CODIGO_RECAMBIO, UNIDADES, DESCONTAR) VALUES (9, 'W-1', 2, 'R')");
    exec("INSERT INTO CABECERAS_ALBARANES_ENTRADA (NUMERO, NOMBRE, FECHA) VALUES (21, 'PROV', '2026-04-01')");
    exec("INSERT INTO LINEAS_ALBARANES_ENTRADA (ALBARAN, CODIGO_RECAMBIO, UNIDADES) VALUES (21, 'W-1', 1)");
    registry::Entradas& en = registry::entradas();
    QStringList vistos;
    en.TFMostrarPendientes.Muestra = [&](QWidget*, const QString& titulo, const QStringList& sentencia,
                                         const QVariantMap& parametros) {
        db::Query q(dmConn(), sentencia.join(' '));
        q.setParam("CODIGO", parametros.value("CODIGO").toString());
        q.execute();
        int filas = 0;
        while (q.next()) ++filas;
        vistos << QString("%1 %2").arg(titulo).arg(filas);
        return 1;
    };
    en.TFAlbProv.Muestra = [&](QWidget*, int numero) {
        vistos << QString("albaran %1").arg(numero);
        return 1;
    };
    en.TFPedidos.Muestra = [&](QWidget*, int numero) {
        vistos << QString("pedido %1").arg(numero);
        return 1;
    };
    auto v = abre("W-1");
    pagina(*v, "TabStocks");
    QTest::mouseClick(v->etiqueta("LabelPendienteRecibir"), Qt::LeftButton);
    QTest::mouseClick(v->etiqueta("LabelPendientesServir"), Qt::LeftButton);
    pagina(*v, "TabDocumentos");
    v->pestanasHistorial()->setCurrentIndex(3);
    v->AbreDocumentoHistorial();
    pagina(*v, "TabCompras");
    v->findChild<QPushButton*>("btnPedidos")->click();
    EXPECT_EQ(vistos, (QStringList{"Pendientes Recibir 1", "Pendientes Servir 1", "albaran 21", "pedido 4"}))
        << "the default supplier's order not sent yet";
    en.TFMostrarPendientes.Muestra = nullptr;
    en.TFAlbProv.Muestra = nullptr;
    en.TFPedidos.Muestra = nullptr;
}

// The history is read only on its page, one kind of document per tab.
TEST_F(FichaArticulos, TheHistoryListsTheArticlesDocumentsTabByTab) {
    articulo("H-1", "Con historia");
    exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, NOMBRE, FECHA) VALUES (31, 'CLI', '2026-03-01')");
    exec("INSERT INTO LINEAS_ALBARANES (ALBARAN, CODIGO_RECAMBIO, UNIDADES) VALUES (31, 'H-1', 2)");
    exec("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, NOMBRE, FECHA) VALUES ('A', 5, 'CLI', '2026-03-02')");
    for (int u : {1, 3})
        exec(
            "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, UNIDADES) VALUES ('A', 5, 'H-1', :U)",
            {{"U", u}});
    exec("INSERT INTO REPARACIONES (NUMERO, PROCESO) VALUES (12, 2)");
    exec("INSERT INTO LINEAS_REPARACION (NUMERO, CODIGO_RECAMBIO, UNIDADES) VALUES (12, 'H-1', 1)");
    auto v = abre("H-1");
    EXPECT_FALSE(v->Qr().isActive());
    pagina(*v, "TabDocumentos");
    ASSERT_TRUE(v->Qr().isActive());
    EXPECT_EQ(v->Qr().recordCount(), 1) << "Reparaciones";
    v->pestanasHistorial()->setCurrentIndex(1);
    ASSERT_EQ(v->Qr().recordCount(), 1);
    EXPECT_EQ(v->Qr()["NUMERO"].asInt(), 31);
    v->pestanasHistorial()->setCurrentIndex(2);
    ASSERT_EQ(v->Qr().recordCount(), 1) << "units summed per invoice";
    EXPECT_EQ(v->Qr()["SERIE"].asString(), "A");
    EXPECT_DOUBLE_EQ(v->Qr()["UNIDADES"].asDouble(), 4);
    for (int t : {3, 4}) {
        v->pestanasHistorial()->setCurrentIndex(t);
        EXPECT_EQ(v->Qr().recordCount(), 0);
    }
    v->pestanasHistorial()->setCurrentIndex(0);
    v->AbreDocumentoHistorial();
    EXPECT_EQ(msgs.texts().last(), "No pueden mostrarse reparaciones");
    pagina(*v, "TabGeneral");
    EXPECT_FALSE(v->Qr().isActive());
}

// Documents chosen twice from one file name get 001 and 002; a code with
// the characters a file cannot hold loses them; a dropped file never
// replaces one stored; a row that cannot be stored leaves no copy.
TEST_F(FichaArticulos, AttachedDocumentsGetNumberedNamesAndAlwaysTheirFile) {
    articulo("AB/1", "Con barra");
    auto v = abre("AB/1");
    const QString f = fichero("manual.pdf", "%PDF-1");
    EXPECT_EQ(v->AnadeDocumentos({f}), QStringList{"CRAB1_001_manual.pdf"});
    EXPECT_EQ(v->AnadeDocumentos({f}), QStringList{"CRAB1_002_manual.pdf"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_DOCUMENTOS WHERE CODIGO_ARTICULO = 'AB/1' "
                    "AND DESCRIPCION = 'manual.pdf'"),
              2);

    const QString soltado = fichero("otro/CRAB1_001_manual.pdf", "distinto");
    v->Drop({soltado});
    QFile guardado(QDir(carpetaDocumentos()).filePath("CRAB1_001_manual.pdf"));
    ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
    EXPECT_EQ(guardado.readAll(), "%PDF-1") << "the first document is still there";
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM ARTICULOS_DOCUMENTOS ORDER BY ID DESC ROWS 1").asString(),
              QFileInfo(soltado).absoluteFilePath());

    // A user without the right: the row is refused, the copy goes too.
    const QStringList antes = QDir(carpetaDocumentos()).entryList(QDir::Files);
    ModificarArticulos = false;
    v.reset();
    v = abre("AB/1");
    EXPECT_TRUE(v->AnadeDocumentos({fichero("nuevo.txt", "x")}).isEmpty());
    EXPECT_EQ(QDir(carpetaDocumentos()).entryList(QDir::Files), antes);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_DOCUMENTOS"), 3);
}

// Scanning hands the documents folder and "CA_" + the code without what a
// file name cannot hold; a scan that saved nothing adds no row.
TEST_F(FichaArticulos, AScannedDocumentBecomesARowOnlyWhenAFileWasSaved) {
    articulo("SC:2", "Escaneable");
    QString carpeta, prefijo;
    bool guarda = false;
    registry::entradas().TFEscaner.Escanea = [&](QWidget*, const QString& c, const QString& p, QString& archivo,
                                                 QString& titulo) {
        carpeta = c;
        prefijo = p;
        if (!guarda) return false;
        archivo = p + " factura 000.PDF";
        titulo = "factura";
        return true;
    };
    auto v = abre("SC:2");
    v->Escanea();
    EXPECT_EQ(prefijo, "CA_SC2");
    EXPECT_EQ(carpeta, carpetaDocumentos());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_DOCUMENTOS"), 0);
    guarda = true;
    v->Escanea();
    EXPECT_EQ(scalar("SELECT DOCUMENTO FROM ARTICULOS_DOCUMENTOS").asString(), "CA_SC2 factura 000.PDF");
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM ARTICULOS_DOCUMENTOS").asString(), "factura");
    registry::entradas().TFEscaner.Escanea = nullptr;
}

// "Cargar Imagen": the picture into the blob, its copy in "Imagenes" under
// the code (without a path in it) and its extension; a copy there stays.
TEST_F(FichaArticulos, APictureIsStoredAndCopiedWithoutReplacingOne) {
    articulo("../IM", "Con foto");
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString png = origen_.filePath("foto.png");
    ASSERT_TRUE(img.save(png));
    auto v = abre("../IM");
    art().edit();
    v->CargaImagen(png);
    EXPECT_EQ(art()["FICHERO_IMAGEN"].asString(), "..IM.png");
    EXPECT_FALSE(art()["IMAGEN"].isNull());
    const QString copia = QDir(home_.path()).filePath("Imagenes/..IM.png");
    EXPECT_TRUE(QFileInfo::exists(copia));
    EXPECT_FALSE(QFileInfo::exists(QDir(home_.path()).filePath("IM.png")));
    pulsa(Qt::Key_F9);

    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    art().edit();
    v->CargaImagen(png);
    EXPECT_EQ(QImage(copia).pixelColor(0, 0), QColor(Qt::blue)) << "the file there stays";
    art().cancel();
}

// Without the right to change articles nothing typed reaches the article.
TEST_F(FichaArticulos, WithoutTheRightNothingChanges) {
    articulo("R-1", "Intocable");
    ModificarArticulos = false;
    auto v = abre("R-1");
    teclea(v->edit("DESCRIPCION_ARTICULO"), "Cambiada");
    sal();
    EXPECT_EQ(art().state(), db::DatasetState::Browse);
    EXPECT_EQ(scalar("SELECT DESCRIPCION_ARTICULO FROM ARTICULOS WHERE CODIGO_ARTICULO = 'R-1'").asString(),
              "Intocable");
    v.reset();
    ModificarArticulos = true;
    EXPECT_FALSE(art().isReadOnly()) << "the datasets get their setting back";
}

// The registry's opener shows the card on the code asked for, or where
// the articles stood for a code that does not exist; the main menu's class is there.
// "Etiquetas" with the shipped "Standard" as a PDF: one label of the card's
// article (code, description, price with VAT), in a file the user names,
// not over the PDF of the document printed before.
TEST_F(FichaArticulos, TheLabelCarriesTheArticlesCodeDescriptionAndPrice) {
    // The database's trigger gives the price with the 21 % of VAT: 1,234.50.
    articulo("ETQ-1", "BOMBILLA LED 9W", 0, "PRECIO", "1020.25");
    articulo("ETQ-2", "OTRO ARTICULO", 0, "PRECIO", "7");
    output::SalidaDocumentos& salida = output::SalidaDocumentos::instancia();
    salida.servicios.conexion = &dmConn();
    salida.servicios.abreFichero = [](const QString&) {};
    QStringList pedidos;
    salida.servicios.pideNombrePdf = [&](const QString&) {
        pedidos << home_.filePath(QString("etiqueta%1.pdf").arg(pedidos.size()));
        return pedidos.last();
    };
    salida.archivoPdf = "FAC_A_7.PDF";  // the document printed last
    auto v = abre("ETQ-1");
    QStringList formatos;
    test::eligePdf("Standard", &formatos, false, test::kIntentosVentana);
    v->boton("btnEtiquetas")->click();
    salida.servicios = output::Servicios();
    EXPECT_EQ(formatos, QStringList{"Standard"});
    ASSERT_EQ(pedidos.size(), 1) << msgs.texts().join("|").toStdString();
    ASSERT_TRUE(QFileInfo::exists(pedidos[0])) << msgs.texts().join("|").toStdString();
    const QStringList paginas = test::pdfText(pedidos[0]).split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(paginas.size(), 1);
    for (const char* e : {"ETQ-1", "BOMBILLA LED 9W", "1.234,50 €"})
        EXPECT_TRUE(paginas[0].contains(QString::fromUtf8(e))) << e << "\n" << paginas[0].toStdString();
    EXPECT_FALSE(paginas[0].contains("OTRO ARTICULO"));
}

TEST_F(FichaArticulos, TheOpenerShowsTheCardOnTheCode) {
    articulo("O-1", "Uno");
    articulo("O-2", "Dos");
    articles::RegistraVentanas();
    EXPECT_TRUE(registry::FabricaVentanas::Existe("TFRMArticulos"));
    ASSERT_TRUE(registry::entradas().TFRMArticulos.Muestra);
    for (const auto& [pedido, visto] : {std::pair{"O-2", "O-2"}, std::pair{"NO-EXISTE", "O-1"}}) {
        QString codigo;
        test::AlAbrir<TFRMArticulos>(
            [&](TFRMArticulos* v) {
                codigo = v->edit("CODIGO_ARTICULO")->text();
                v->done(1);
            },
            test::kIntentosVentana);
        EXPECT_EQ(registry::entradas().TFRMArticulos.Muestra(nullptr, pedido), 1);
        EXPECT_EQ(codigo, visto);
    }
    registry::FabricaVentanas::Quita("TFRMArticulos");
    registry::FabricaVentanas::QuitaPermanentes();
}

// "Informes Cliente": the article listing on the card's article, through
// the slot the listings fill (disabled without it).
TEST_F(FichaArticulos, InformesClienteOpensTheArticleListingOnTheArticle) {
    articulo("I-1", "Uno");
    articulo("I-2", "Dos");
    auto& informe = registry::entradas().TFSelArticulos.SeleccionaInforme;
    const auto antes = informe;
    informe = nullptr;
    EXPECT_FALSE(abre()->boton("btnInformes")->isEnabled());
    QStringList pedidos;
    informe = [&](QWidget*, const QString& codigo) {
        pedidos << codigo;
        return 1;
    };
    auto v = abre("I-2");
    ASSERT_TRUE(v->boton("btnInformes")->isEnabled());
    v->boton("btnInformes")->click();
    EXPECT_EQ(pedidos, QStringList{"I-2"});
    v->done(1);
    informe = antes;
}

}  // namespace
