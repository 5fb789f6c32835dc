// The notes through their windows on the data module: a transfer of
// serialised units between warehouses typed in (stock, serial rows, the
// warehouses fixed once there are lines, deletions without a question of
// the window's own), an entry into stock, the shipping and receiving notes
// of repairs with their questions and the search by repair, and the range
// the bulk deletion asks for.

#include "stock/registration.h"
#include "stock/repair_notes.h"
#include "stock/warehouse_notes.h"
#include "platform/ui/top_bar.h"
#include "stock_fixture.h"

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/support/template_chooser.h"
#include "core/startup/support/startup_fixture.h"
#include "platform/report/support/read_back.h"
#include "core/registry/openers.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

class Notas : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        if (IsSkipped()) return;
        usuario_ = ParametrosUsuario;
        ParametrosUsuario.Usuario = "SYSDBA";
        ParametrosUsuario.Almacen = "02";
        exec("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('01', 'CENTRAL')");
        exec("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('02', 'TIENDA')");
        exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('SERIE ARTICULO', 100)");
        exec(
            "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, SERIES, PRECIO, COSTE) "
            "VALUES ('TV', 'TELEVISOR', TRUE, TRUE, 300, 200)");
        stockEn("01", "TV", 5);
    }
    void TearDown() override {
        ParametrosUsuario = usuario_;
        StockTest::TearDown();
    }
    double stock(const QString& almacen) {
        return valor("SELECT COALESCE(SUM(STOCK), 0) FROM ALMACENES WHERE ALMACEN = :A AND CODIGO_ARTICULO = 'TV'",
                     {{"A", almacen}});
    }
    // Types into the grid's cell of `campo` on the current row, then Tab.
    static void tecleaCelda(ui::DataGrid* g, const QString& campo, const QString& texto) {
        const QModelIndex i = g->model()->index(qMax(0, g->currentIndex().row()), g->datasetModel()->columnOf(campo));
        g->setFocus();
        g->setCurrentIndex(i);
        g->edit(i);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(g->isAncestorOf(editor)) << campo.toStdString();
        if (auto* l = qobject_cast<QLineEdit*>(editor)) l->selectAll();
        QTest::keyClicks(editor, texto);
        QTest::keyClick(editor, Qt::Key_Tab);
    }
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    }
    TipoParametrosUsuario usuario_;
};

TEST_F(Notas, ATransferOfSerialisedUnitsMovesTheStockAndMakesTheirSerials) {
    auto v = std::make_unique<stock::TFAlbaranes>(dm());
    muestra(v.get());
    v->barra()->navigator()->run(ui::DbNavigator::Insert);
    EXPECT_EQ(QApplication::focusWidget(), v->edit("NUMERO"));
    db::Dataset& cab = *dm().TAlbaranes;
    EXPECT_EQ(cab["ALMACEN_DESTINO"].asString(), "02") << "the user's warehouse";
    const qint64 numero = cab["NUMERO"].asInt();
    EXPECT_GT(numero, 0);
    teclea(v->edit("ALMACEN_ORIGEN"), "01");
    teclea(v->edit("DESCRIPCION"), "A LA TIENDA");
    pulsa(Qt::Key_F9);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES_ALMACEN WHERE NUMERO = :N AND ALMACEN_ORIGEN = '01'",
                    {{"N", numero}}),
              1);

    // A line typed into the grid: the code found in the user's warehouse, two units.
    v->gridLineas()->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    db::Dataset& lin = *dm().TLineasAlbaran;
    ASSERT_EQ(lin.state(), db::DatasetState::Insert);
    tecleaCelda(v->gridLineas(), "CODIGO_RECAMBIO", "TV");
    EXPECT_EQ(lin["DESCRIPCION"].asString(), "TELEVISOR");
    tecleaCelda(v->gridLineas(), "UNIDADES", "2");
    lin["SERIES"].setAsBool(true);
    v->gridLineas()->setFocus();
    pulsa(Qt::Key_F9);
    EXPECT_FALSE(lin.isEditing());
    EXPECT_DOUBLE_EQ(stock("01"), 3);
    EXPECT_DOUBLE_EQ(stock("02"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_ALM_SER WHERE NUMERO = :N", {{"N", numero}}), 2);
    EXPECT_EQ(dm().TLineasAlbaranSeries->recordCount(), 2) << "the serial grid shows them";
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_SERIES WHERE CODIGO_ARTICULO = 'TV'"), 2);

    captura(v.get(), "albaran_almacen");
    // With lines, origin and destination stay as they are.
    EXPECT_TRUE(v->edit("ALMACEN_ORIGEN")->isReadOnly());
    EXPECT_TRUE(v->edit("ALMACEN_DESTINO")->isReadOnly());
    EXPECT_TRUE(cab["ALMACEN_ORIGEN"].isReadOnly());

    // The line deleted from the toolbar without a question: the units go back.
    v->gridLineas()->setFocus();
    v->barra()->findChild<QToolButton*>("btnEliminar")->click();
    EXPECT_EQ(msgs.count(), 0);
    EXPECT_DOUBLE_EQ(stock("01"), 5);
    EXPECT_DOUBLE_EQ(stock("02"), 0);
    EXPECT_FALSE(v->edit("ALMACEN_ORIGEN")->isReadOnly());

    // The note: the data module asks.
    v->edit("DESCRIPCION")->setFocus();
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar este albarán?"), ui::Result::Yes);
    v->barra()->findChild<QToolButton*>("btnEliminar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES_ALMACEN"), 0);
    v->close();
    EXPECT_FALSE(dm().TAlbaranes->isActive());
    EXPECT_FALSE(dm().TLineasAlbaran->isActive());
}

// Without an origin the note only brings units in, counted as entries.
TEST_F(Notas, ANoteWithoutOriginIsAnEntryIntoStock) {
    exec("UPDATE ARTICULOS SET SERIES = FALSE, ACUMULADO_ENTRADAS = 0");
    auto v = std::make_unique<stock::TFAlbaranes>(dm());
    muestra(v.get());
    v->barra()->navigator()->run(ui::DbNavigator::Insert);
    pulsa(Qt::Key_F9);
    v->gridLineas()->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    tecleaCelda(v->gridLineas(), "CODIGO_RECAMBIO", "TV");
    tecleaCelda(v->gridLineas(), "UNIDADES", "4");
    // Ctrl+Delete of a line does not ask either.
    v->gridLineas()->setFocus();
    pulsa(Qt::Key_F9);
    EXPECT_DOUBLE_EQ(stock("01"), 5);
    EXPECT_DOUBLE_EQ(stock("02"), 4);
    EXPECT_EQ(count("SELECT ACUMULADO_ENTRADAS FROM ARTICULOS WHERE CODIGO_ARTICULO = 'TV'"), 4);
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(msgs.count(), 0);
    EXPECT_DOUBLE_EQ(stock("02"), 0);
}

// The note and its labels printed with the "Standard" templates, as a PDF
// read back: the note with its warehouses and serials, a label per unit.
TEST_F(Notas, TheNoteAndItsLabelsPrintWithTheStandardTemplates) {
    db::Dataset& cab = *dm().TAlbaranes;
    db::Dataset& lin = *dm().TLineasAlbaran;
    cab.open();
    cab.append();
    cab["ALMACEN_ORIGEN"].setAsString("01");
    cab.post();
    lin.open();
    lin.applyMasterChange();
    lin.append();
    lin["CODIGO_RECAMBIO"].setAsString("TV");
    lin["DESCRIPCION"].setAsString("TELEVISOR");
    lin["UNIDADES"].setAsDouble(2);
    lin["SERIES"].setAsBool(true);
    lin.post();
    const qint64 numero = cab["NUMERO"].asInt();
    output::Servicios& servicios = output::SalidaDocumentos::instancia().servicios;
    servicios.conexion = &dmConn();
    servicios.abreFichero = [](const QString&) {};
    // The note has no archive name of its own: the user is asked where it goes.
    QStringList pedidos;
    servicios.pideNombrePdf = [&](const QString&) {
        pedidos << home_.filePath(QString("pdf%1.pdf").arg(pedidos.size()));
        return pedidos.last();
    };
    auto v = std::make_unique<stock::TFAlbaranes>(dm());
    muestra(v.get());
    ASSERT_EQ(cab["NUMERO"].asInt(), numero);

    // The user takes "Standard" as a PDF.
    test::eligePdf();
    v->barra()->findChild<QToolButton*>("btnImprimir")->click();
    ASSERT_EQ(pedidos.size(), 1) << msgs.texts().join("|").toStdString();
    const QString pdf = pedidos[0];
    ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString() << msgs.texts().join("|").toStdString();
    const QString texto = test::pdfText(pdf);
    for (const QString& e : {QStringLiteral("ALBARÁN DE ALMACÉN"), QString::number(numero), QString("01 CENTRAL"),
                             QString("02 TIENDA"), QString("TELEVISOR"), QString("100, 101")})
        EXPECT_TRUE(texto.contains(e)) << e.toStdString() << "\n" << texto.toStdString();

    msgs.expect(ui::MessageKind::Input, QStringLiteral("Nº de Etiquetas"), ui::Result::Ok, "1");
    test::eligePdf();
    v->barra()->findChild<QToolButton*>("btnEtiquetas")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ETIART WHERE OPERADOR = 'SYSDBA'"), 2);
    // The labels ask for their own file: the note's PDF stays.
    ASSERT_EQ(pedidos.size(), 2);
    const QString etiquetas = pedidos[1];
    EXPECT_TRUE(test::pdfText(pdf).contains("100, 101"));
    ASSERT_TRUE(QFileInfo::exists(etiquetas)) << etiquetas.toStdString();
    const QStringList paginas = test::pdfText(etiquetas).split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(paginas.size(), 2);
    EXPECT_TRUE(paginas[0].contains("TELEVISOR")) << paginas[0].toStdString();
    servicios = output::Servicios();
}

class NotasReparacion : public Notas {
protected:
    void SetUp() override {
        Notas::SetUp();
        if (IsSkipped()) return;
        exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES ('SAT OFICIAL')");
        for (int n : {901, 902, 903})
            exec(
                "INSERT INTO REPARACIONES (NUMERO, TIPO_REPARACION, PROCESO, MARCA, MODELO, SERIE) "
                "VALUES (:N, '1', :P, 'MARCA', 'MOD', 'S' || :N)",
                {{"N", n}, {"P", n == 903 ? 7 : 2}});
    }
    qint64 proceso(int n) { return count("SELECT PROCESO FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}); }
};

TEST_F(NotasReparacion, AShippingNoteSendsRepairsAndItsSearchFindsThemByNumber) {
    auto v = std::make_unique<stock::TFAlbaranesEnvio>(dm());
    muestra(v.get());
    // The navigator's own hints.
    using N = ui::DbNavigator;
    for (const auto& [boton, hint] : {std::pair{N::First, "Primer Albarán"}, std::pair{N::Prior, "Albarán anterior"},
                                      std::pair{N::Next, "Siguiente Albarán"}, std::pair{N::Last, "Ultimo Albarán"},
                                      std::pair{N::Insert, "Nuevo Albarán"}}) {
        ASSERT_TRUE(v->barra()->navigator()->button(boton));
        EXPECT_EQ(v->barra()->navigator()->button(boton)->toolTip(), QString::fromUtf8(hint));
    }
    QTest::mouseClick(v->barra()->navigator()->button(N::Insert), Qt::LeftButton);
    db::Dataset& cab = v->cabeceras();
    ASSERT_EQ(cab.state(), db::DatasetState::Insert);
    cab["SAT"].setAsString("SAT OFICIAL");
    teclea(v->edit("OBSERVACIONES"), "URGENTE");
    pulsa(Qt::Key_F9);
    const qint64 primera = cab["NUMERO"].asInt();
    v->gridLineas()->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    tecleaCelda(v->gridLineas(), "RESGUARDO", "901");
    v->gridLineas()->setFocus();
    pulsa(Qt::Key_F9);
    EXPECT_EQ(scalar("SELECT OPERARIO FROM REPARACIONES WHERE NUMERO = 901").asString(), "SAT OFICIAL");
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_INC WHERE NUMERO = 901 AND INCIDENCIA = :I",
                    {{"I", QString("Envío Reparación en Albarán %1").arg(primera)}}),
              1);
    EXPECT_EQ(v->lineas()["LKMARCA"].asString(), "MARCA");

    // A second note; the search by repair from the line grid goes back to the first.
    v->edit("OBSERVACIONES")->setFocus();
    v->barra()->navigator()->run(ui::DbNavigator::Insert);
    cab["SAT"].setAsString("SAT OFICIAL");
    pulsa(Qt::Key_F9);
    ASSERT_NE(cab["NUMERO"].asInt(), primera);
    v->gridLineas()->setFocus();
    msgs.expect(ui::MessageKind::Input, QStringLiteral("Nº de Resguardo"), ui::Result::Ok, "901");
    v->barra()->findChild<QToolButton*>("btnBuscar")->click();
    EXPECT_EQ(cab["NUMERO"].asInt(), primera);
    // A repair never shipped leaves the current note.
    msgs.expect(ui::MessageKind::Input, QStringLiteral("Nº de Resguardo"), ui::Result::Ok, "902");
    v->barra()->findChild<QToolButton*>("btnBuscar")->click();
    EXPECT_EQ(cab["NUMERO"].asInt(), primera);

    // Deleting a line asks for the line; No keeps it, Yes deletes it.
    v->gridLineas()->setFocus();
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar esta Linea del Albarán?"),
                ui::Result::No);
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENV"), 1);
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar esta Linea del Albarán?"),
                ui::Result::Yes);
    v->barra()->findChild<QToolButton*>("btnEliminar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENV"), 0);
    EXPECT_TRUE(scalar("SELECT OPERARIO FROM REPARACIONES WHERE NUMERO = 901").asString().isEmpty());
    // The note itself, from the header.
    v->edit("OBSERVACIONES")->setFocus();
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar este Albarán?"), ui::Result::Yes);
    v->barra()->findChild<QToolButton*>("btnEliminar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALBARANES_ENVIO"), 1);

    // Printing holds the note's number and the template "Standard".
    QString desde, hasta, informe;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<stock::TFImpAlbaranesReparacion*>(QApplication::activeModalWidget());
        if (!d) return;
        desde = d->desde->text();
        hasta = d->hasta->text();
        informe = d->informe->text();
        d->findChild<QPushButton*>("btnSalir")->click();
    });
    v->barra()->findChild<QToolButton*>("btnImprimir")->click();
    EXPECT_EQ(desde, QString::number(cab["NUMERO"].asInt()));
    EXPECT_EQ(hasta, desde);
    EXPECT_EQ(informe, "Standard");
}

// A received repair moves on from "to quote" and takes the texts typed;
// one in stage 7 keeps its stage. Cancelling a line asks first.
TEST_F(NotasReparacion, AReceivingNoteBringsRepairsBackWithTheirTexts) {
    auto v = std::make_unique<stock::TFAlbaranesRecepcion>(dm());
    muestra(v.get());
    v->barra()->navigator()->run(ui::DbNavigator::Insert);
    teclea(v->edit("SUREFERENCIA"), "R-77");
    pulsa(Qt::Key_F9);
    auto linea = [&](int resguardo, const QString& averia, const QString& reparacion) {
        v->gridLineas()->setFocus();
        pulsa(Qt::Key_Insert, Qt::ControlModifier);
        tecleaCelda(v->gridLineas(), "RESGUARDO", QString::number(resguardo));
        teclea(v->findChild<QPlainTextEdit*>("DBMemoAVERIA"), averia);
        teclea(v->findChild<QPlainTextEdit*>("DBMemoREPARACION"), reparacion);
        v->gridLineas()->setFocus();
        pulsa(Qt::Key_F9);
    };
    linea(901, "FUENTE", "CAMBIO FUENTE");
    EXPECT_EQ(proceso(901), 3);
    EXPECT_EQ(scalar("SELECT AVERIA FROM REPARACIONES WHERE NUMERO = 901").asString(), "FUENTE");
    EXPECT_EQ(scalar("SELECT REPARACION FROM REPARACIONES WHERE NUMERO = 901").asString(), "CAMBIO FUENTE");
    linea(903, "PANEL", "NINGUNA");
    EXPECT_EQ(proceso(903), 7);
    EXPECT_EQ(scalar("SELECT AVERIA FROM REPARACIONES WHERE NUMERO = 903").asString(), "PANEL");

    v->gridLineas()->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    msgs.expect(ui::MessageKind::Confirmation, "Anular los cambios efectuados?", ui::Result::Yes);
    v->barra()->navigator()->run(ui::DbNavigator::Cancel);
    EXPECT_FALSE(v->lineas().isEditing());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_REC"), 2);
}

// The bulk deletion's dialog through its slot: both numbers start at 0,
// OK hands back what was typed, Cancel nothing.
TEST_F(Notas, TheDeletionDialogOnlyAsksForTheRange) {
    stock::RegistraVentanas();
    registry::Entradas::RangoEliminacion rango;
    QString inicial;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<stock::TSelAlbAmacenDlg*>(QApplication::activeModalWidget());
        if (!d) return;
        inicial = d->pNum->text() + "-" + d->uNum->text();
        teclea(d->pNum, "12");
        teclea(d->uNum, "40");
        d->accept();
    });
    ASSERT_TRUE(registry::entradas().TSelAlbAmacenDlg.Pide(nullptr, rango));
    EXPECT_EQ(inicial, "0-0");
    EXPECT_EQ(rango.primero, 12);
    EXPECT_EQ(rango.ultimo, 40);
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    EXPECT_FALSE(registry::entradas().TSelAlbAmacenDlg.Pide(nullptr, rango));
}

// "Imprimir Formato Gráfico": the print by range on this note when the
// program has it.
TEST_F(Notas, PrintOpensTheNotePrintOnThisNote) {
    db::Dataset& cab = *dm().TAlbaranes;
    cab.open();
    cab.append();
    cab["ALMACEN_ORIGEN"].setAsString("01");
    cab.post();
    const int numero = int(cab["NUMERO"].asInt());
    auto& imprime = registry::entradas().TFImpAlbaranesAlmacen.SeleccionaDocumento;
    const auto antes = imprime;
    QList<int> numeros;
    imprime = [&](QWidget*, int n) {
        numeros << n;
        return 1;
    };
    auto v = std::make_unique<stock::TFAlbaranes>(dm());
    muestra(v.get());
    ASSERT_EQ(cab["NUMERO"].asInt(), numero);
    v->barra()->findChild<QToolButton*>("btnImprimir")->click();
    EXPECT_EQ(numeros, QList<int>{numero});
    imprime = antes;
}

}  // namespace
