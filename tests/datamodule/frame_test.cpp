// The frame of the data module: configuration, the shared close rule, grid
// columns, other attachments, the stop event, the message timer, caption
// translations and the connection's type mapping.

#include "datamodule/support/dm_fixture.h"

#include <QFontMetrics>
#include <QHeaderView>

#include "common/parameters.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/stock_ops.h"
#include "platform/db/query.h"
#include "platform/ui/alert_window.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/support/scripted_messages.h"

#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

using test::DMTest;

namespace {

// Exercises what surrounds the module's datasets on a live test database: settings applied to
// them, records stored or dropped on closing, grid layouts, events, the message timer and form
// captions. Cases act through dm() and, where data is stored, read it back with SQL, so a change
// must have reached the tables and not just the dataset. Scripted messages stand in for the user's
// answers. Parametros and ParametrosUsuario are shared beyond one test, so the case that changes
// them puts the defaults back.
class FrameTest : public DMTest {};

}  // namespace

TEST_F(FrameTest, ConfiguraDMTakesTheParametersAndTheUsersEditMode) {
    Parametros.AvisoActualizacion = true;
    Parametros.AvisoStockCero = true;
    ParametrosUsuario.F9Opcional = false;
    // Set beforehand so that the check below shows ConfiguraDM clearing it, and not just a value
    // that was false already.
    dm().Reparaciones().CambioPoliza = true;
    dm().ConfiguraDM();
    EXPECT_TRUE(dm().Reparaciones().IndicarActualizacion);
    EXPECT_TRUE(dm().Stock().IndicarStockCero);
    EXPECT_EQ(dm().Reparaciones().NombreContadorResguardo, "RESGUARDO");
    EXPECT_FALSE(dm().Reparaciones().CambioPoliza);
    EXPECT_FALSE(dm().dsTReparaciones->autoEdit());
    EXPECT_FALSE(dm().dsQRep->autoEdit());
    EXPECT_EQ(dm().LKClientes->transaction(), nullptr);
    EXPECT_EQ(dm().QRep->transaction(), &dm().TRRead);  // queries keep theirs
    ParametrosUsuario.F9Opcional = true;
    // Called again to carry the changed setting over to the data sources: F9Opcional false gave no
    // automatic editing, true gives it.
    dm().ConfiguraDM();
    EXPECT_TRUE(dm().dsTReparaciones->autoEdit());
    // The checks above are all EXPECT, so a failed one still reaches this reset and later tests
    // start from the defaults.
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
}

TEST_F(FrameTest, CloseRulePostsAKeyedRecordAndDropsAnUnkeyedOne) {
    // Nothing is scripted, and the count at the end must be 0: the close rule does its work
    // without asking.
    test::ScriptedMessages msgs;
    db::TableDataset& marcas = *dm().TMarcas;
    marcas.open();
    marcas.append();
    marcas["MARCA"].setAsString("SONY");
    // The new record is still pending here and its key is filled, so closing stores it.
    marcas.close();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MARCAS WHERE MARCA = 'SONY'").asInt(), 1);

    marcas.open();
    marcas.append();
    marcas["CONDICION_NORMAL"].setAsString("NORMAL");
    marcas.close();  // the key is empty: the new record goes without a word
    // The dropped record had no key to search by, so it is looked for by the one field that was
    // set.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MARCAS WHERE CONDICION_NORMAL = 'NORMAL'").asInt(), 0);

    marcas.open();
    ASSERT_TRUE(marcas.findKey({"SONY"}));
    marcas.edit();
    marcas["EMPRESA_GARANTIA"].setAsString("SONY ESPAÑA");
    // An edit of an existing record follows the same rule as a new one: the key is there, so
    // closing stores the change.
    marcas.close();
    EXPECT_EQ(scalar("SELECT EMPRESA_GARANTIA FROM MARCAS WHERE MARCA = 'SONY'").asString(), "SONY ESPAÑA");
    EXPECT_EQ(msgs.count(), 0);

    // The suppliers' lookup of purchase orders goes with every such close.
    dm().lkProveedoresPedidos->open();
    // TMarcas is closed with nothing pending, which shows that the lookup is closed even when
    // there is no record to post.
    dm().TMarcas->open();
    dm().TMarcas->close();
    EXPECT_FALSE(dm().lkProveedoresPedidos->isActive());
}

TEST_F(FrameTest, EmptyRepairListLeavesTheOrderEmptyAndInsertStillWorks) {
    // No order matches, so the list is empty; the order and its lines must then open empty rather
    // than fail.
    dm().QRep->setSql("SELECT * FROM REPARACIONES WHERE NUMERO = -1");
    dm().QRep->open();
    dm().TReparaciones->open();
    dm().TLineasReparacion->open();
    EXPECT_TRUE(dm().TReparaciones->isEmpty());
    EXPECT_TRUE(dm().TLineasReparacion->isEmpty());
    dm().TReparaciones->append();
    dm().TReparaciones->fieldByName("NUMERO").setAsInt(900001);
    dm().TReparaciones->fieldByName("NOMBRE").setAsString("CLIENTE DE PRUEBA");
    // The save asks for a customer card before and after storing the order.
    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Confirmation, "¿Desea crear una ficha para este cliente?", ui::Result::Cancel)
        .expect(ui::MessageKind::Confirmation, "¿Desea crear una ficha para este cliente?", ui::Result::Cancel);
    // Both questions are answered with Cancel, and the order must be stored all the same.
    DB_ASSERT_NO_THROW(dm().TReparaciones->post());
    EXPECT_EQ(scalar("SELECT NOMBRE FROM REPARACIONES WHERE NUMERO = 900001").asString(), "CLIENTE DE PRUEBA");
}

TEST_F(FrameTest, ConfiguraGridGivesPictureColumnsTheirWidth) {
    db::QueryDataset& q = *dm().Q;
    q.setSql("SELECT NUMERO, PROCESO, ESTADO, NOMBRE FROM REPARACIONES");
    q.open();
    ui::GridLayout grid;
    // A column left over from an earlier layout: the size of 4 below shows that it is replaced and
    // not added to.
    grid.columns.append({"VIEJA", "Vieja", 40, false});
    TDM::ConfiguraGrid(grid, q);
    ASSERT_EQ(grid.columns.size(), 4);
    EXPECT_EQ(grid.columns[0].field, "NUMERO");
    // Ordinary columns get 8 per character of display width, so the 50 characters of NOMBRE make
    // 400. PROCESO and ESTADO get a fixed 18 instead.
    EXPECT_EQ(grid.columns[0].width, q.fieldByName("NUMERO").displayWidth() * 8);
    EXPECT_EQ(grid.columns[1].width, 18);
    EXPECT_EQ(grid.columns[2].width, 18);
    EXPECT_EQ(grid.columns[3].width, 50 * 8);

    ui::DataGrid rejilla;
    ui::DatasetModel modelo(dm().dsQ);
    // The model starts with a single column; configuring the grid must rebuild all four from the
    // dataset behind it.
    modelo.setColumns({"NOMBRE"});
    rejilla.setDatasetModel(&modelo);
    TDM::ConfiguraGrid(rejilla);
    ASSERT_EQ(modelo.columns().size(), 4);
    EXPECT_EQ(modelo.columns()[0].field, "NUMERO");
    // 18 in the layout; on screen a picture column widens to show its title.
    const QFontMetrics titulos(rejilla.horizontalHeader()->font());
    // Only a lower bound, because the width of the title depends on the font of the machine
    // running the test.
    EXPECT_GE(rejilla.columnWidth(1), titulos.horizontalAdvance("PROCESO"));
    EXPECT_GE(rejilla.columnWidth(2), titulos.horizontalAdvance("ESTADO"));
    EXPECT_EQ(rejilla.columnWidth(3), 400);
}

TEST_F(FrameTest, NumeroConexionesCountsOtherAttachmentsOnly) {
    // The fixture's own connection is one other attachment.
    EXPECT_EQ(dm().NumeroConexiones(), 1);
    auto otra = newConnection();
    EXPECT_EQ(dm().NumeroConexiones(), 2);
    otra->close();
    conn().close();
    // With both other connections closed the count is 0, so the module's own attachment is never
    // part of it.
    EXPECT_EQ(dm().NumeroConexiones(), 0);
}

TEST_F(FrameTest, StopEventFromAnotherAttachmentEndsTheLoopAfterPostingEdits) {
    test::ScriptedMessages msgs;
    QEventLoop loop;
    bool terminada = false;
    // The hook takes the place of ending the program. The flag tells the two ways out of the loop
    // apart: the time limit below quits the loop as well, but leaves terminada false.
    dm().Hooks.TerminaAplicacion = [&] {
        terminada = true;
        loop.quit();
    };
    dm().TMarcas->open();
    dm().TMarcas->append();
    // Left unposted on purpose: the record can reach the table only if the stop closes the dataset
    // and stores it.
    dm().TMarcas->fieldByName("MARCA").setAsString("GRUNDIG");
    // An event the module only registers changes nothing.
    exec("EXECUTE BLOCK AS BEGIN POST_EVENT 'REPARACION_ACTUALIZADA'; END");
    exec("UPDATE PARAR_PROGRAMAS SET PARAR = TRUE");
    // Time limit of 20 seconds, so a stop event that never arrives fails the test instead of
    // hanging it.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(terminada);
    EXPECT_FALSE(dm().TMarcas->isActive());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MARCAS WHERE MARCA = 'GRUNDIG'").asInt(), 1);
    EXPECT_EQ(msgs.count(), 0);
}

TEST_F(FrameTest, AlerterIsOnExactlyWhileConnected) {
    EXPECT_TRUE(dm().EventsAlerts.isActive());
    dm().DatabaseMAESTROS.close();
    EXPECT_FALSE(dm().EventsAlerts.isActive());
    dm().DatabaseMAESTROS.open(params());
    // The test only reopens the connection; the alerter must come back on with it.
    EXPECT_TRUE(dm().EventsAlerts.isActive());
}

TEST_F(FrameTest, MessageTextListsFlaggedOrdersUnderTheHeadingOfTheLastOne) {
    // The texts are compared whole, so the double spaces here and in linea3 are part of what is
    // expected.
    const QString app = "<FONT  size=\"12\" face=\"Arial\"><B>Reparaciones recibidas de las APP</B></FONT><HR><BR>";
    const QString philips = "<FONT  size=\"12\" face=\"Arial\"><B>Notificaciones de reparaciones</B></FONT><HR><BR>";
    // Expected line for an order with ALERTA_APP 1, which names the operator; linea3 is the one
    // for 3, which doesn't.
    auto linea1 = [](int n, const QString& op) {
        return QString("<FONT color=\"#006600\">Recibida OT: %1 del Operario: %2</FONT><BR>").arg(n).arg(op);
    };
    auto linea3 = [](int n) {
        return QString("<FONT color=\"#006600\">Recibida notificación de philips para  OT: %1 </FONT><BR>").arg(n);
    };
    // Inserts straight into the table, so none of the dataset's own handling of a new order takes
    // part.
    auto repara = [this](int numero, int alerta, const QString& operario) {
        exec("INSERT INTO REPARACIONES (NUMERO, NOMBRE, OPERARIO, ALERTA_APP) VALUES (:N, 'C', :O, :A)",
             {{"N", numero}, {"O", operario}, {"A", alerta}});
    };
    EXPECT_EQ(dm().TextoMensajes(), "");
    repara(1, 2, "VISTA");  // already seen
    EXPECT_EQ(dm().TextoMensajes(), "");
    repara(2, 3, "");
    // Order 2 carries alert 3 and is the only one listed; order 1, with alert 2, adds neither a
    // line nor a heading.
    EXPECT_EQ(dm().TextoMensajes(), philips + linea3(2));
    repara(3, 1, "Ana <b>&</b>");
    // Two rows, 3 then 1: the heading of the last one over both; outside names as text.
    EXPECT_EQ(dm().TextoMensajes(), app + linea3(2) + linea1(3, "Ana &lt;b&gt;&amp;&lt;/b&gt;"));
    // Nothing is marked as shown: the next tick lists them again.
    EXPECT_EQ(dm().TextoMensajes(), app + linea3(2) + linea1(3, "Ana &lt;b&gt;&amp;&lt;/b&gt;"));
}

TEST_F(FrameTest, TimerRunsOnlyWhileTheAlertWindowIsClosed) {
    EXPECT_FALSE(dm().TMensajes.isActive());
    // In milliseconds, two minutes. The test calls the handler itself instead of waiting for the
    // timer.
    EXPECT_EQ(dm().TMensajes.interval(), 120000);
    dm().TMensajesTimer();  // nothing flagged: no window
    EXPECT_FALSE(dm().AdvAlertWindow1->isShowing());
    exec("INSERT INTO REPARACIONES (NUMERO, NOMBRE, OPERARIO, ALERTA_APP) VALUES (7, 'C', 'PEPE', 1)");
    dm().TMensajesTimer();
    EXPECT_TRUE(dm().AdvAlertWindow1->isShowing());
    EXPECT_TRUE(dm().AdvAlertWindow1->text().contains("Recibida OT: 7 del Operario: PEPE"));
    // The timer rests while the window is up, so no further tick comes before the user closes it;
    // hiding the window starts it again.
    EXPECT_FALSE(dm().TMensajes.isActive());
    dm().AdvAlertWindow1->hide();
    EXPECT_TRUE(dm().TMensajes.isActive());
    // Order 7 is still flagged, so this tick shows the window again and stops the timer once more.
    dm().TMensajesTimer();
    EXPECT_FALSE(dm().TMensajes.isActive());
}

TEST_F(FrameTest, TranslationsAreGeneratedOnceAndThenApplied) {
    QWidget form;
    form.setObjectName("FPrueba");
    auto* titulo = new QLabel("Cliente", &form);
    titulo->setObjectName("lTitulo");
    // The controls from here on are the ones that must get no row: an empty caption, a label
    // without an object name, a caption of 60 characters and a button.
    auto* vacia = new QLabel("", &form);
    vacia->setObjectName("lVacia");
    auto* sinNombre = new QLabel("Sin nombre", &form);
    (void)sinNombre;
    auto* larga = new QLabel(QString(60, 'x'), &form);
    larga->setObjectName("lLarga");
    auto* boton = new QPushButton("Aceptar", &form);
    boton->setObjectName("bAceptar");

    dm().LeeTraduccionForm(&form);
    // Of the five controls only lTitulo is written, with the same text as original and as new, so
    // the form looks unchanged after the first call.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TRADUCCIONES WHERE FORM = 'FPrueba'").asInt(), 1);
    EXPECT_EQ(scalar("SELECT ORIGINAL || '/' || NUEVO FROM TRADUCCIONES WHERE CONTROL = 'lTitulo'").asString(),
              "Cliente/Cliente");
    EXPECT_EQ(titulo->text(), "Cliente");
    EXPECT_EQ(larga->text(), QString(60, 'x'));

    exec("UPDATE TRADUCCIONES SET NUEVO = 'Abonado' WHERE FORM = 'FPrueba' AND CONTROL = 'lTitulo'");
    // A button gets no row by itself, but one that is stored is applied. The row after it names a
    // control the form doesn't have and must be passed over.
    exec("INSERT INTO TRADUCCIONES (FORM, CONTROL, ORIGINAL, NUEVO) VALUES ('FPrueba', 'bAceptar', 'Aceptar', 'Vale')");
    exec("INSERT INTO TRADUCCIONES (FORM, CONTROL, ORIGINAL, NUEVO) VALUES ('FPrueba', 'lYaNoEsta', 'x', 'y')");
    dm().LeeTraduccionForm(&form);
    EXPECT_EQ(titulo->text(), "Abonado");
    EXPECT_EQ(boton->text(), "Vale");
    // One generated row and the two inserted by hand: the second call applies rows and generates
    // none.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TRADUCCIONES WHERE FORM = 'FPrueba'").asInt(), 3);

    // A stored row for something without a caption ends the call.
    auto* caja = new QWidget(&form);
    caja->setObjectName("pCaja");
    exec("INSERT INTO TRADUCCIONES (FORM, CONTROL, ORIGINAL, NUEVO) VALUES ('FPrueba', 'pCaja', 'x', 'y')");
    EXPECT_THROW(dm().LeeTraduccionForm(&form), db::Error);
    // The table must be closed on the way out by exception too, or it would stay open in the
    // shared module.
    EXPECT_FALSE(dm().TTRaducciones->isActive());
}

// Two workstations opening a window for the first time at once: both find
// no rows, the other writes them first, and this one waits for it, then
// finds a label's row already there.
TEST_F(FrameTest, TranslationsWrittenMeanwhileByAnotherWorkstationAreKept) {
    QWidget form;
    form.setObjectName("FPrueba");
    auto* titulo = new QLabel("Cliente", &form);
    titulo->setObjectName("lTitulo");
    auto* otro = new QLabel("Aparato", &form);
    otro->setObjectName("lAparato");
    {
        // The other workstation writes lTitulo in its own transaction t, and is told the module's
        // attachment so that the two can be made to meet. The braces end its life before the
        // results are read.
        test::PuestoQueRetiene puesto(params(), dm().DatabaseMAESTROS.attachmentId(),
                                      [](db::Connection& c, db::Transaction& t) {
                                          db::Query::exec(c,
                                                          "INSERT INTO TRADUCCIONES (FORM, CONTROL, ORIGINAL, NUEVO) "
                                                          "VALUES ('FPrueba', 'lTitulo', 'Cliente', 'Abonado')",
                                                          {}, &t);
                                      });
        // Finding the label's row already there must not come out as an error.
        EXPECT_NO_THROW(dm().LeeTraduccionForm(&form));
        ASSERT_TRUE(puesto.termina());
    }
    // One row from each side: lTitulo from the other workstation and lAparato from this one.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TRADUCCIONES WHERE FORM = 'FPrueba'").asInt(), 2);
    // The translation stored by the other workstation stays; writing this form's own caption over
    // it would give Cliente.
    EXPECT_EQ(scalar("SELECT NUEVO FROM TRADUCCIONES WHERE CONTROL = 'lTitulo'").asString(), "Abonado");
    EXPECT_EQ(scalar("SELECT NUEVO FROM TRADUCCIONES WHERE CONTROL = 'lAparato'").asString(), "Aparato");
    EXPECT_FALSE(dm().TTRaducciones->isActive());
}

TEST_F(FrameTest, TimestampsStayTimestampsAndMoneyIsExact) {
    // Carries a time of day, so a column treated as a plain date would lose 10:11:12 and fail the
    // comparison.
    const QDateTime cuando(QDate(2024, 3, 5), QTime(10, 11, 12));
    exec("INSERT INTO INCIDENCIAS (FECHA, USUARIO, INCIDENCIA) VALUES (:F, 'ANA', 'PRUEBA')", {{"F", cuando}});
    dm().TIncidencias->open();
    ASSERT_FALSE(dm().TIncidencias->isEmpty());
    EXPECT_EQ(dm().TIncidencias->fieldByName("FECHA").type(), db::FieldType::Timestamp);
    EXPECT_EQ(dm().TIncidencias->fieldByName("FECHA").asDateTime(), cuando);
    dm().TIncidencias->edit();
    dm().TIncidencias->fieldByName("INCIDENCIA").setAsString("CAMBIADA");
    dm().TIncidencias->post();
    // The row is found by its full timestamp, so this also shows that the edit left FECHA as it
    // was.
    EXPECT_EQ(scalar("SELECT INCIDENCIA FROM INCIDENCIAS WHERE FECHA = :F", {{"F", cuando}}).asString(), "CAMBIADA");

    exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, PRECIO) VALUES ('A1', 0.1234)");
    dm().TArticulos->open();
    ASSERT_TRUE(dm().TArticulos->findKey({"A1"}));
    db::Field& precio = dm().TArticulos->fieldByName("PRECIO");
    EXPECT_EQ(precio.type(), db::FieldType::Money);
    // Money is counted in ten-thousandths: 0.1234 is 1234 units.
    EXPECT_EQ(precio.asMoney().units, 1234);
    dm().TArticulos->edit();
    precio.setAsMoney(db::Decimal{1234567, 4});  // 123.4567
    dm().TArticulos->post();
    // Read back with four decimals as whole units, so a rounding of even 0.0001 would show.
    EXPECT_EQ(scalar("SELECT PRECIO FROM ARTICULOS WHERE CODIGO_ARTICULO = 'A1'").asDecimal(4).units, 1234567);
}

TEST_F(FrameTest, ProcedureCallersFindTheirProcedures) {
    // The names each caller relies on. Lists are compared in order, so a parameter moved to
    // another position fails just like a renamed one, and an empty list means that there must be
    // none.
    struct Caso {
        db::StoredProcedure* sp;
        QStringList entradas;
        QStringList salidas;
    } casos[] = {
        {&dm().spGetContador, {"NOMBRE_DOCUMENTO"}, {"NUMERO", "RESULTADO", "CREADO"}},
        {&dm().spGetContadorSerie, {"NOMBRE_DOCUMENTO", "NUMERO_SERIE"}, {"NUMERO", "RESULTADO"}},
        {&dm().spCreaClienteReparacion, {"NREP"}, {}},
        {&dm().spCALC_PENDIENTE_ART, {"CODIGO"}, {"RESERVADAS"}},
    };
    for (const Caso& c : casos) {
        DB_ASSERT_NO_THROW(c.sp->prepare());
        EXPECT_EQ(c.sp->inputNames(), c.entradas) << c.sp->procedureName().toStdString();
        EXPECT_EQ(c.sp->outputNames(), c.salidas) << c.sp->procedureName().toStdString();
    }
}
