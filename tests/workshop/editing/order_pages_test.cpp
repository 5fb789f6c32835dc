// The order's pages over the data module on the offscreen platform: typing
// into the bound controls runs the field rules, the grids point the
// navigator, the combos read their tables when they drop down.

#include "editing_fixture.h"
#include "common/parameters.h"
#include "datamodule/areas/repairs.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/support/scripted_messages.h"
#include "workshop/editing/order_commands.h"
#include "workshop/editing/order_editing.h"
#include "workshop/editing/order_pages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

using workshop::GridOrden;
using workshop::TPaginasOrden;

// Puts one order, 900100, and one catalogue model in the database, opens the order's datasets on
// them and shows the pages over them in a real window. Of the operations the pages can call, the
// two recalculations and the policy lookup only add their names to llamadas, so a test reads there
// what ran and in which order; GetNumero goes to the data module's own counters.
class PaginasTest : public test::EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // Parametros is global, so it starts from its defaults here. CalcularNIF is switched on
        // before the pages are built, because the first test expects the tax number to gain its
        // letter.
        Parametros = TipoParametrosDefecto{};
        Parametros.CalcularNIF = true;
        exec("INSERT INTO REPARACIONES (NUMERO) VALUES (900100)");
        exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('LG', 'TV', 'OLED55')");
        // The rows are inserted before the datasets open, so the order they open on is 900100. The
        // master change is applied by hand before the pages are built, and the tests rely on
        // finding that order current.
        dm().QRep->open();
        dm().TReparaciones->open();
        dm().TReparaciones->applyMasterChange();
        // The lambdas capture this fixture, so the pages holding them must not outlive it;
        // TearDown destroys the pages explicitly for that reason.
        workshop::OperacionesOrden ops;
        ops.GetNumero = [this](const QString& n, int& v) { return dm().GetNumero(n, v); };
        ops.CalculosPresupuesto = [this] { llamadas << "CalculosPresupuesto"; };
        ops.CalculosReparacion = [this] { llamadas << "CalculosReparacion"; };
        ops.BuscaClientePoliza = [this](const QString& p) { llamadas << "BuscaClientePoliza(" + p + ")"; };
        paginas = std::make_unique<TPaginasOrden>(dm(), ops, workshop::OperacionesLineas{});
        paginas->resize(1000, 700);
        paginas->show();
        // Focus, clicks and isVisible need a window that is really exposed. A fatal failure in
        // SetUp also keeps the test body from running on pages that were not shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(paginas.get()));
    }
    void TearDown() override {
        // The pages go first, while the data module they were built over and the lambdas they call
        // are still there; only then does the base class tear down.
        paginas.reset();
        // Put back to the defaults so that CalcularNIF does not carry over into the next test of
        // the same process.
        Parametros = TipoParametrosDefecto{};
        EditingTest::TearDown();
    }

    // Types into the control bound to the field campo. The callers check the effect of the field's
    // rules straight afterwards, without moving the focus themselves.
    void teclea(const QString& campo, const QString& texto) { test::Teclea(*paginas, campo, texto); }

    std::unique_ptr<TPaginasOrden> paginas;
};

// One order filled in as a user would, through the controls, and then saved. Each step relies on
// the dataset being in edit, which is why edit() comes before the first typed field.
TEST_F(PaginasTest, TypingRunsTheFieldRulesAndTheOrderIsSaved) {
    db::Dataset& orden = *dm().TReparaciones;
    ASSERT_EQ(orden["NUMERO"].asInt(), 900100);
    orden.edit();
    teclea("NOMBRE", "GARCIA LOPEZ");
    teclea("NIF", "12345678");
    // The letter follows from the number modulo 23: 12345678 leaves 14, and 14 stands for Z. It is
    // appended with a hyphen to the digits as typed.
    EXPECT_EQ(orden["NIF"].asString(), "12345678-Z");
    // Two digits are too short for a telephone number: the control warns by painting its text red,
    // and no message is scripted because none is expected.
    teclea("TELEFONO1", "12");
    EXPECT_EQ(paginas->control("TELEFONO1")->palette().color(QPalette::Text), QColor(Qt::red));
    // Exactly one catalogue row, the one from SetUp, has this model, so the order takes its brand
    // and device type from that row without asking.
    teclea("MODELO", "OLED55");
    EXPECT_EQ(orden["MARCA"].asString(), "LG");
    EXPECT_EQ(orden["TIPO_APARATO"].asString(), "TV");
    teclea("DESCUENTO", "5");
    // The comparison is with the whole log: the discount runs each recalculation once, the quote
    // first, and none of the fields typed before it ran any.
    EXPECT_EQ(llamadas, QStringList({"CalculosPresupuesto", "CalculosReparacion"}));
    // The order's save rules run behind the page: a new customer is offered a
    // card before and after the save.
    test::ScriptedMessages msgs;
    // The same question comes twice, so it is scripted twice. Cancel declines the customer card
    // but does not stop the save, as the queries below confirm.
    for (int i = 0; i < 2; ++i)
        msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea crear una ficha para este cliente?"),
                    ui::Result::Cancel);
    orden.post();
    // Read back with SQL rather than from the dataset, which shows that the row reached the
    // database. The brand is checked too, because it was filled in by a rule and not typed.
    EXPECT_EQ(scalar("SELECT NIF FROM REPARACIONES WHERE NUMERO = 900100").asString(), "12345678-Z");
    EXPECT_EQ(scalar("SELECT MARCA FROM REPARACIONES WHERE NUMERO = 900100").asString(), "LG");
}

// A model without a catalogue row brings a message but is not rejected: the text stays in the
// order, and the brand stays null since there is no row to take it from.
TEST_F(PaginasTest, UnknownModelIsKeptWithItsMessage) {
    db::Dataset& orden = *dm().TReparaciones;
    orden.edit();
    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Information, workshop::kModeloNoDefinido, ui::Result::Ok);
    teclea("MODELO", "NADA");
    EXPECT_EQ(orden["MODELO"].asString(), "NADA");
    EXPECT_TRUE(orden["MARCA"].isNull());
}

// The navigator follows the focus: a grid points it at the grid's own lines, a plain field points
// it back at the order. The second half covers combos that query their table each time they drop
// down.
TEST_F(PaginasTest, GridsPointTheNavigatorAndCombosReadTheirTables) {
    QList<db::DataSource*> vistos;
    QObject::connect(paginas.get(), &TPaginasOrden::navegadorCambiado, [&](db::DataSource* s) { vistos << s; });
    // The page has to be current before its grid is given the focus, because a widget on a hidden
    // page does not receive it until it is shown.
    paginas->setCurrentIndex(TPaginasOrden::Reparacion);
    paginas->grid(GridOrden::LineasReparacion)->setFocus();
    EXPECT_EQ(paginas->navegador(), dm().dsTLineasReparacion);
    EXPECT_EQ(paginas->gridNavegador(), GridOrden::LineasReparacion);
    paginas->control("PESO")->setFocus();
    EXPECT_EQ(paginas->navegador(), dm().dsTReparaciones);
    // Two signals in all, one for the lines and one for the order, so no source is announced
    // twice.
    EXPECT_EQ(vistos, (QList<db::DataSource*>{dm().dsTLineasReparacion, dm().dsTReparaciones}));
    EXPECT_EQ(paginas->campoActivo(), "PESO");

    auto* marca = qobject_cast<QComboBox*>(paginas->control("MARCA"));
    // Inserted when the combo already exists, so the new brand can only get there through the read
    // that showPopup starts.
    exec("INSERT INTO MARCAS (MARCA) VALUES ('SONY')");
    marca->showPopup();
    marca->hidePopup();
    // Index 0 means that no blank entry is put in front of the table's rows.
    EXPECT_EQ(marca->findText("SONY"), 0);
    exec("INSERT INTO MARCAS (MARCA) VALUES ('AKAI')");
    marca->showPopup();  // no cache: read again
    marca->hidePopup();
    // Two entries, not three: the second read replaces the list. Appending to the one entry
    // already there would have given 1 + 2 = 3.
    EXPECT_EQ(marca->count(), 2);
}

// The notes start hidden, and a double click on their label brings them up. The second half fixes
// the captions and the order of the tabs.
TEST_F(PaginasTest, NotesLabelShowsAndHidesTheNotes) {
    // isVisible is also false for anything on a page that is not current, so the page is shown
    // first; otherwise the check for hidden notes would pass for the wrong reason.
    paginas->setCurrentIndex(TPaginasOrden::Condiciones);
    QWidget* notas = paginas->control("NOTAS");
    auto* etiqueta = paginas->findChild<QLabel*>("LNotas");
    ASSERT_NE(etiqueta, nullptr);
    EXPECT_FALSE(notas->isVisible());
    QTest::mouseDClick(etiqueta, Qt::LeftButton);
    EXPECT_TRUE(notas->isVisible());
    QStringList paginasVistas;
    for (int i = 0; i < paginas->count(); ++i) paginasVistas << paginas->tabText(i);
    // The tests select pages through the TPaginasOrden values as tab indexes, so a tab moved or
    // inserted here has to be matched by those values.
    EXPECT_EQ(paginasVistas,
              QStringList({"Resguardo", "Condiciones", "Presupuesto", "Reparación", "Facturas", "Docs.", "Incid.",
                           "Movimientos", "Cambios Estados", "Historial Aparato", "Filtro Avanzado"}));
}

// What Tab walks through in a window, in order: the widgets Qt gives the
// focus to by Tab (taking the focus by Tab, shown, enabled, no proxy).
QStringList Tabulacion(QWidget& ventana) {
    // Names are collected instead of pointers because the lists of two separate windows are
    // compared. A widget without a name is written as its class, an @ and its parent's name.
    QStringList r;
    // The focus chain is a ring, so the walk ends when it comes back to the window itself.
    // isVisibleTo asks whether a widget would be visible if the window were, which lets the
    // function work on windows that are not shown and still leaves out the pages behind the
    // current one.
    for (QWidget* w = ventana.nextInFocusChain(); w != &ventana; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisibleTo(&ventana) &&
            w->isEnabled())
            r << (w->objectName().isEmpty()
                      ? QString(w->metaObject()->className()) + "@" + w->parentWidget()->objectName()
                      : w->objectName());
    return r;
}

// A new widget joins the end of its window's focus chain, so the controls of a page made late
// would come after the edit that follows the pages. The test checks that each page is linked into
// its proper place whatever the order of construction.
TEST_F(PaginasTest, APageIsMadeWhenFirstShownAndTabCrossesItAsBefore) {
    // Two windows of the pages between two edits: one makes every page in
    // order at once, the other each page as it is first shown, the last first.
    auto ventana = [&](QWidget& v) {
        (new QLineEdit(&v))->setObjectName("antes");
        // The operations stay empty since nothing is typed in this test. The pages and both edits
        // are children of v, which deletes them with itself.
        auto* p = new TPaginasOrden(dm(), workshop::OperacionesOrden{}, workshop::OperacionesLineas{}, &v);
        (new QLineEdit(&v))->setObjectName("despues");
        return p;
    };
    // Both windows are locals, so they and their pages are gone before TearDown takes the data
    // module down.
    QWidget enOrden, alMostrar;
    TPaginasOrden* todas = ventana(enOrden);
    todas->construyeTodas();
    TPaginasOrden* mostradas = ventana(alMostrar);
    // The first page is current from the start and therefore already made; another page has no
    // controls at all yet, not merely hidden ones.
    EXPECT_TRUE(mostradas->construida(TPaginasOrden::Resguardo));
    EXPECT_FALSE(mostradas->construida(TPaginasOrden::Presupuesto));
    EXPECT_EQ(mostradas->findChild<QWidget*>("DBGridRepuestosPresupuesto"), nullptr);
    // Going from the last page to the first makes each one before its predecessors exist, apart
    // from the first page, which was made with the window. Both windows are set to the same page
    // because the walk only counts the current page's controls.
    for (int k = mostradas->count() - 1; k >= 0; --k) {
        mostradas->setCurrentIndex(k);
        todas->setCurrentIndex(k);
        EXPECT_TRUE(mostradas->construida(k)) << k;
        const QStringList orden = Tabulacion(enOrden);
        EXPECT_EQ(Tabulacion(alMostrar), orden) << k;
        // From the edit before to the tab bar, the page's own controls, then the edit after.
        ASSERT_GE(orden.size(), 3) << k;
        // Even a page without controls leaves three entries: the edit before, the tab bar and the
        // edit after. The size check above guards the accesses here to the first two and the last.
        EXPECT_EQ(orden.mid(0, 2), QStringList({"antes", "qt_tabwidget_tabbar"})) << k;
        EXPECT_EQ(orden.last(), "despues") << k;
    }
    // A page's grid lines go in after its fields, as typing by Tab meets them.
    mostradas->setCurrentIndex(TPaginasOrden::Presupuesto);
    const QStringList presupuesto = Tabulacion(alMostrar);
    // A grid that is not in the list has index -1 and fails this comparison as well.
    EXPECT_GT(presupuesto.indexOf("DBGridRepuestosPresupuesto"), presupuesto.indexOf("P_LIQUIDO"));
}

// Pages are made on demand, so data handed over early has to be kept until the combo that shows it
// exists.
TEST_F(PaginasTest, ListsHandedOverBeforeAPageIsMadeReachItsCombos) {
    ASSERT_FALSE(paginas->construida(TPaginasOrden::Reparacion));
    // The OPERARIO combo does not exist at this point; the two names are kept and go into it when
    // its page is made below.
    paginas->CargaComboOperarios(QStringList{"ANA", "LUIS"});
    paginas->setCurrentIndex(TPaginasOrden::Reparacion);
    auto* operario = qobject_cast<QComboBox*>(paginas->control("OPERARIO"));
    ASSERT_NE(operario, nullptr);
    EXPECT_EQ(operario->count(), 2);
    EXPECT_EQ(operario->itemText(1), "LUIS");
    // Asked for from code, a page is made without being shown.
    EXPECT_FALSE(paginas->construida(TPaginasOrden::Facturas));
    EXPECT_NE(paginas->control("SERIE_FACTURA"), nullptr);
    EXPECT_TRUE(paginas->construida(TPaginasOrden::Facturas));
    // Building the invoices page through control() must not move the user: the current page is
    // still the one selected above.
    EXPECT_EQ(paginas->currentIndex(), int(TPaginasOrden::Reparacion));
}

// Triggering a counter in the popup menu starts a new order that will be numbered from that
// counter, brings the receipt page forward and calls the hook that prepares the list.
TEST_F(PaginasTest, NewOrderFromTheReceiptCounterOfThePopup) {
    // Updates the counter if the row exists and inserts it otherwise, so the test does not depend
    // on what the table already holds.
    exec("UPDATE OR INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('RESGUARDO TALLER', 5) MATCHING (DOCUMENTO)");
    workshop::EdicionOrden edicion(dm(), *paginas);
    bool listaPreparada = false;
    edicion.preparaListaParaAlta = [&] { listaPreparada = true; };
    QMenu menu;
    edicion.CargaContadores(menu);
    QStringList textos;
    for (QAction* a : menu.actions()) textos << a->text();
    ASSERT_TRUE(textos.contains("RESGUARDO TALLER"));
    // Starts on another page, so that ending on the receipt page is a visible effect of the menu
    // action.
    paginas->setCurrentIndex(TPaginasOrden::Reparacion);
    // Found by its text, because its position depends on which other counters are in the menu.
    menu.actions().at(int(textos.indexOf("RESGUARDO TALLER")))->trigger();
    EXPECT_EQ(dm().Reparaciones().NombreContadorResguardo, "RESGUARDO TALLER");
    EXPECT_EQ(dm().TReparaciones->state(), db::DatasetState::Insert);
    EXPECT_EQ(paginas->currentIndex(), int(TPaginasOrden::Resguardo));
    EXPECT_TRUE(listaPreparada);
    test::ScriptedMessages msgs;
    // Cancelling the new order asks first. The answer is scripted before cancel() because the
    // question comes up inside that call.
    msgs.expect(ui::MessageKind::Confirmation, "Anular los cambios efectuados?", ui::Result::Yes);
    dm().TReparaciones->cancel();
}

// EliminaActual deletes from whatever the navigator points at, which depends on the focus: with
// the focus in the lines grid a line goes, with it in a field the whole order would.
TEST_F(PaginasTest, DeleteWorksOnTheFocusedGridAndClearingOnTheFocusedField) {
    exec("INSERT INTO LINEAS_REPARACION (ID, NUMERO, DESCRIPCION) VALUES (41, 900100, 'PANTALLA')");
    dm().TLineasReparacion->open();
    // The line was inserted with SQL, so the lines dataset is opened afterwards and tied to the
    // current order; the count of 1 confirms that it is in reach of the grid.
    dm().TLineasReparacion->applyMasterChange();
    ASSERT_EQ(dm().TLineasReparacion->recordCount(), 1);
    workshop::EdicionOrden edicion(dm(), *paginas);
    test::ScriptedMessages msgs;
    paginas->setCurrentIndex(TPaginasOrden::Reparacion);
    paginas->grid(GridOrden::LineasReparacion)->setFocus();
    msgs.expect(ui::MessageKind::Confirmation, workshop::kPreguntaEliminar, ui::Result::Yes);
    EXPECT_TRUE(edicion.EliminaActual());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LINEAS_REPARACION WHERE ID = 41").asInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = 900100").asInt(), 1);

    // Without permission the question still comes first and the refusal follows the Yes, so both
    // messages are scripted in that order.
    edicion.puedeBorrar = false;
    paginas->control("PESO")->setFocus();
    msgs.expect(ui::MessageKind::Confirmation, workshop::kPreguntaEliminar, ui::Result::Yes);
    msgs.expect(ui::MessageKind::Information, workshop::kNoAutorizado, ui::Result::Ok);
    EXPECT_FALSE(edicion.EliminaActual());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = 900100").asInt(), 1);

    // The weight is posted first so that the dataset is back in browse. BorraCampoActivo then has
    // to open the edit itself, and it leaves it open for the user to save or cancel.
    dm().TReparaciones->edit();
    (*dm().TReparaciones)["PESO"].setAsString("2.5");
    dm().TReparaciones->post();
    edicion.BorraCampoActivo();
    EXPECT_TRUE((*dm().TReparaciones)["PESO"].isNull());
    EXPECT_EQ(dm().TReparaciones->state(), db::DatasetState::Edit);
}

// A spare part charged on a repair line as the user types it: a click on
// each cell of the stored line and the keys, Tab on; leaving the grid
// stores the line. The columns read the captions the pages give them,
// although the lines open after the pages are built.
TEST_F(PaginasTest, RepairLineCellsTakeWhatIsTypedAndReadTheirCaptions) {
    // Every value typed below differs from what is stored here (one unit, price 0, no position or
    // discount), so each one read back comes from the typing.
    exec(
        "INSERT INTO LINEAS_REPARACION (ID, NUMERO, DESCRIPCION, UNIDADES, PRECIO) "
        "VALUES (42, 900100, 'PANTALLA', 1, 0)");
    dm().TLineasReparacion->open();
    dm().TLineasReparacion->applyMasterChange();
    paginas->setCurrentIndex(TPaginasOrden::Reparacion);
    ui::DataGrid* g = paginas->grid(GridOrden::LineasReparacion);
    ui::DatasetModel* m = g->datasetModel();
    const std::pair<const char*, const char*> titulos[] = {{"CODIGO_RECAMBIO", "Código Recambio"},
                                                           {"UNIDADES", "Udes."},
                                                           {"DESCUENTO", "Dtl."},
                                                           {"POSICION", "Posición"},
                                                           {"NSERIE", "Nº de Serie"},
                                                           {"ID", "ID"}};
    // Looked up by field name, since the columns' positions are not what is being checked.
    for (const auto& [campo, titulo] : titulos)
        EXPECT_EQ(m->headerData(m->columnOf(campo), Qt::Horizontal).toString(), QString::fromUtf8(titulo)) << campo;
    // A header equal to the field's own name means that no caption was given. ID is left out
    // because its caption and its name are the same.
    QStringList sinTitulo;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == m->columns().at(c).field && m->columns().at(c).field != "ID")
            sinTitulo << m->columns().at(c).field;
    EXPECT_TRUE(sinTitulo.isEmpty()) << sinTitulo.join(", ").toStdString();

    // The text typed and the text the field gives back may differ: 45,50 is read with a decimal
    // comma and comes back as 45,5, without the trailing zero.
    struct Tecleo {
        const char* campo;
        const char* texto;
        const char* queda;  // the field's text afterwards
    };
    const Tecleo tecleos[] = {
        {"POSICION", "A-3", "A-3"}, {"UNIDADES", "2", "2"}, {"PRECIO", "45,50", "45,5"}, {"DESCUENTO", "10", "10"}};
    db::Dataset& lineas = *dm().TLineasReparacion;
    for (const auto& [campo, texto, queda] : tecleos) {
        SCOPED_TRACE(campo);
        const QModelIndex i = m->index(0, m->columnOf(campo));
        // visualRect only gives a point that can be clicked when the cell lies inside the
        // viewport, so the cell is scrolled into view first. The click goes to the viewport, where
        // item views receive the mouse.
        g->scrollTo(i);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
        // Key by key into whatever has the focus: the first key opens the cell's editor.
        for (const QChar c : QString::fromUtf8(texto)) QTest::keyClicks(QApplication::focusWidget(), QString(c));
        ASSERT_TRUE(g->isEditingCell()) << "the cell opens its editor";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Checked in the dataset, not in the table: Tab has passed the cell's text to the field,
        // while the line itself is stored later, on leaving the grid.
        EXPECT_EQ(lineas[campo].asString(), queda);
    }
    // Leaving the grid for a field of the page stores the line.
    auto* horas = paginas->control("F_HORAS");
    QTest::mouseClick(horas, Qt::LeftButton, {}, QPoint(4, horas->height() / 2));
    // Back in browse means that the line was posted. The queries that follow confirm all four
    // values in the table, the price as 45.5.
    EXPECT_EQ(lineas.state(), db::DatasetState::Browse);
    EXPECT_EQ(scalar("SELECT POSICION FROM LINEAS_REPARACION WHERE ID = 42").asString(), "A-3");
    EXPECT_EQ(scalar("SELECT UNIDADES FROM LINEAS_REPARACION WHERE ID = 42").asDouble(), 2);
    EXPECT_EQ(scalar("SELECT PRECIO FROM LINEAS_REPARACION WHERE ID = 42").asDouble(), 45.5);
    EXPECT_EQ(scalar("SELECT DESCUENTO FROM LINEAS_REPARACION WHERE ID = 42").asDouble(), 10);
}

// Images go to the buttons by position: with three buttons and two images the first two get theirs
// in order and the third keeps no icon.
TEST(PersonalizaBotonesProcesos, ImagesInThePanelsOrder) {
    QWidget panel;
    QToolButton a(&panel), b(&panel), c(&panel);
    // A copy of a QIcon keeps its cacheKey, so equal keys show that a button received that very
    // image and not another of the same size.
    auto icono = [](QColor color) {
        QPixmap p(8, 8);
        p.fill(color);
        return QIcon(p);
    };
    const QList<QIcon> imagenes = {icono(Qt::red), icono(Qt::green)};
    workshop::PersonalizaBotonesProcesos(&panel, imagenes);
    EXPECT_EQ(a.icon().cacheKey(), imagenes[0].cacheKey());
    EXPECT_EQ(b.icon().cacheKey(), imagenes[1].cacheKey());
    EXPECT_TRUE(c.icon().isNull());
}

}  // namespace

// Follows the billing of one order: the button takes a number, the fields are checked as they are
// typed, saving writes the invoice, and a delivery note already invoiced gets its mark.
TEST_F(PaginasTest, TheOrdersDocumentsAreNumberedAndCheckedOnTheFacturasPage) {
    test::ScriptedMessages msgs;
    ParametrosUsuario.SerieReparacion = "RP";
    // Deleted and inserted again, so the series starts at 41 whatever the table held before.
    exec("DELETE FROM CONTADORES_SERIES WHERE DOCUMENTO = 'FACTURA VENTAS' AND SERIE = 'RP'");
    exec("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES ('FACTURA VENTAS', 'RP', 41)");
    // Only the customer side has an amount, 121; the warranty total is 0, which is why its button
    // must not take a number. Customer billing is F and warranty billing is A.
    exec(
        "UPDATE REPARACIONES SET F_BASE_IMPONIBLE = 100, F_LIQUIDO = 121, G_LIQUIDO = 0, TIPO_IVA = '1', "
        "TIPO_FACTURACION = 'F', SERIE_FACTURA = 'RP', TIPO_FACTURACION_GARANTIA = 'A' WHERE NUMERO = 900100");
    db::Dataset& orden = *dm().TReparaciones;
    // The update went straight to the table, so the open dataset must reread the row before the
    // pages use it.
    orden.refresh();
    paginas->setCurrentIndex(TPaginasOrden::Facturas);
    auto* cliente = paginas->findChild<QPushButton*>("sbDocumentoCliente");
    auto* garantia = paginas->findChild<QPushButton*>("sbDocumentoGarantia");
    ASSERT_NE(cliente, nullptr);
    ASSERT_NE(garantia, nullptr);
    EXPECT_EQ(cliente->text(), QStringLiteral("&Generar Documento Cliente"));
    EXPECT_EQ(garantia->text(), QStringLiteral("&Generar Documento Garantía"));
    paginas->construye(TPaginasOrden::Presupuesto);  // the quote's button is on its page
    for (const auto& [nombre, texto] : {std::pair{"sbRecalcularImportes", "Recalcular importes"},
                                        std::pair{"sbRecalcularPresupuesto", "Recalcular importes presupuesto"}}) {
        auto* b = paginas->findChild<QPushButton*>(nombre);
        ASSERT_NE(b, nullptr) << nombre;
        EXPECT_EQ(b->text(), QString::fromUtf8(texto));
    }
    QTest::mouseClick(cliente, Qt::LeftButton);
    // The first click takes the series' next number, 41, and puts today's date beside it.
    EXPECT_EQ(orden["FACTURA"].asInt(), 41);
    EXPECT_EQ(orden["F_FACTURA"].asDate(), QDate::currentDate());
    // Numbered once; the warranty side has nothing to charge and gets no number.
    QTest::mouseClick(cliente, Qt::LeftButton);
    QTest::mouseClick(garantia, Qt::LeftButton);
    EXPECT_EQ(orden["FACTURA"].asInt(), 41);
    EXPECT_TRUE(orden["FACTURA_GARANTIA"].isNull());
    // The counter moved once, from 41 to 42. A number taken by the second click or by the warranty
    // button would have left it at 43 or more.
    EXPECT_EQ(
        scalar("SELECT SIGUIENTE FROM CONTADORES_SERIES WHERE DOCUMENTO = 'FACTURA VENTAS' AND SERIE = 'RP'").asInt(),
        42);
    EXPECT_EQ(msgs.count(), 0);

    // The billing kind is F, A or both; a number wants its date.
    msgs.expect(ui::MessageKind::Error, QStringLiteral("Sólo puede se A o F"), ui::Result::Ok);
    // Only X is refused. FA and F pass without a message, and the field is left at F, the kind the
    // invoice is saved with.
    teclea("TIPO_FACTURACION", "X");
    teclea("TIPO_FACTURACION", "FA");
    teclea("TIPO_FACTURACION", "F");
    // With the date removed, typing the number again brings the notice about the missing date.
    orden["F_FACTURA"].clear();
    msgs.expect(ui::MessageKind::Notice, "Fecha factura no establecida.", ui::Result::Ok);
    teclea("FACTURA", "41");
    // The error for X and the notice for the date, and nothing else since the test began.
    EXPECT_EQ(msgs.count(), 2);
    // The date goes back in before the save, so the invoice is stored with both its number and its
    // date.
    orden["F_FACTURA"].setAsDate(QDate::currentDate());

    // Saved, the order has its invoice, closed, with its line and totals.
    DB_ASSERT_NO_THROW(orden.post());
    // Saving the order wrote the invoice header. Its total is the order's F_LIQUIDO, 121, and the
    // queries after it find the header closed and one line that refers to the order.
    EXPECT_EQ(scalar("SELECT LIQUIDO FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'RP' AND FACTURA = 41").asDouble(),
              121);
    EXPECT_TRUE(scalar("SELECT CERRADA FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'RP' AND FACTURA = 41").asBool());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE REPARACION = 900100").asInt(), 1);

    // The warranty delivery note invoiced from the sales side shows "(FACTURADO)".
    auto* facturado = paginas->findChild<QLabel*>("LFacturadoGarantia");
    ASSERT_NE(facturado, nullptr);
    // isHidden tells the label's own state whichever page is current, whereas the isVisible checks
    // further down also need the invoices page to be the one shown.
    EXPECT_TRUE(facturado->isHidden());
    exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, FACTURADA) VALUES (77, TRUE)");
    // The warranty billing kind is A, so this number points at delivery note 77, which the row
    // above marks as invoiced.
    exec("UPDATE REPARACIONES SET FACTURA_GARANTIA = 77 WHERE NUMERO = 900100");
    orden.refresh();
    // The new number came in through SQL, so after the refresh the pages are told that the current
    // order changed and work out the mark again.
    paginas->OrdenActualCambiada();
    paginas->setCurrentIndex(TPaginasOrden::Facturas);
    EXPECT_TRUE(facturado->isVisible());
    // The mark belongs to the warranty side alone; the customer side is billed with an invoice and
    // its own label stays hidden.
    EXPECT_FALSE(paginas->findChild<QLabel*>("LFacturado")->isVisible());
}

// The group boxes and captions of the pages as the user reads them: the
// depositary's own group on the receipt, the policy number again among the
// insurance data (typed there, it is the order's, and its rule runs), and
// the quote's " Presupuestar " choice.
TEST_F(PaginasTest, TheInsurancePolicyDepositaryAndQuoteGroupsCarryTheirCaptions) {
    // Climbs from the widget itself through its parents, so a group box answers with itself. The
    // result is null when there is none above.
    auto grupoDe = [](QWidget* w) {
        while (w && !qobject_cast<QGroupBox*>(w)) w = w->parentWidget();
        return qobject_cast<QGroupBox*>(w);
    };
    // Gives the index of the tab whose page contains the widget, or -1 when no page does.
    auto paginaDe = [&](QWidget* w) {
        for (int i = 0; i < paginas->count(); ++i)
            if (paginas->widget(i)->isAncestorOf(w)) return i;
        return -1;
    };
    // Reads the caption that a form layout pairs with the widget. The widget must sit in a group
    // box; an empty text means that the group has no form layout or that the widget has no label
    // in it.
    auto etiquetaDe = [&](QWidget* w) -> QString {
        auto* form = qobject_cast<QFormLayout*>(grupoDe(w)->layout());
        auto* l = form ? qobject_cast<QLabel*>(form->labelForField(w)) : nullptr;
        return l ? l->text() : QString();
    };

    QWidget* depositario = paginas->control("DEPOSITARIO");
    ASSERT_TRUE(depositario);
    EXPECT_EQ(grupoDe(depositario)->title(), " Depositario ");
    EXPECT_EQ(paginaDe(depositario), int(TPaginasOrden::Resguardo));

    paginas->setCurrentIndex(TPaginasOrden::Condiciones);
    // A second edit bound to the same field, found by its object name; control("NUMERO_POLIZA")
    // returns the receipt's edit, as the check on its caption shows.
    auto* poliza = paginas->findChild<ui::DbEdit*>("NUMERO_POLIZA_2");
    ASSERT_TRUE(poliza);
    EXPECT_EQ(grupoDe(poliza)->title(), "Datos Seguro:");
    EXPECT_EQ(etiquetaDe(poliza), QStringLiteral("Nº Póliza"));
    EXPECT_EQ(paginaDe(poliza), int(TPaginasOrden::Condiciones));
    EXPECT_EQ(etiquetaDe(paginas->control("NUMERO_POLIZA")), QStringLiteral("Póliza")) << "the receipt's stays";

    // A new order's policy typed among the insurance data: the field takes
    // it, the receipt's edit shows it and the customer is looked up by it.
    db::Dataset& orden = *dm().TReparaciones;
    test::ScriptedMessages msgs;
    // Each cancel of a changed order asks once, so every use of this helper scripts its own answer
    // just before cancelling.
    auto anula = [&] {
        msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("Anular los cambios efectuados?"), ui::Result::Yes);
        orden.cancel();
    };
    orden.insert();
    paginas->setCurrentIndex(TPaginasOrden::Condiciones);
    poliza->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "POL-42");
    // Leaving the edit is what hands its text to the field and runs the policy rule, so the page
    // is changed and the focus moved to another field before anything is checked.
    paginas->setCurrentIndex(TPaginasOrden::Resguardo);
    paginas->control("RMA")->setFocus();
    EXPECT_EQ(orden["NUMERO_POLIZA"].asString(), "POL-42");
    EXPECT_EQ(qobject_cast<QLineEdit*>(paginas->control("NUMERO_POLIZA"))->text(), "POL-42");
    EXPECT_TRUE(llamadas.contains("BuscaClientePoliza(POL-42)")) << llamadas.join("|").toStdString();
    anula();

    // The bound control is the group box itself, with the choices as radio buttons inside it.
    auto* presupuestar = qobject_cast<QGroupBox*>(paginas->control("PRESUPUESTAR"));
    ASSERT_TRUE(presupuestar);
    EXPECT_EQ(presupuestar->title(), " Presupuestar ");
    EXPECT_EQ(paginaDe(presupuestar), int(TPaginasOrden::Presupuesto));
    paginas->setCurrentIndex(TPaginasOrden::Presupuesto);
    orden.edit();
    QRadioButton* si = nullptr;
    for (QRadioButton* b : presupuestar->findChildren<QRadioButton*>())
        if (b->text() == "Si") si = b;
    ASSERT_TRUE(si);
    // Waits until the button is laid out and actually showing; a click sent earlier could miss it.
    QTRY_VERIFY(si->isVisible() && !si->visibleRegion().isEmpty());
    // On its round mark: a radio button takes clicks on its mark and caption only.
    QTest::mouseClick(si, Qt::LeftButton, {}, QPoint(6, si->height() / 2));
    // The field stores S, while the caption the user clicks reads Si.
    EXPECT_EQ(orden["PRESUPUESTAR"].asString(), "S");
    anula();
}
