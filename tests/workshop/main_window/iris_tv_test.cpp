// The IRIS help window from the repair page's button of the real main
// window: the program folder's workbook (written by xlwt) shown as a grid,
// where it goes when it is missing, and a workbook that cannot be read told.

#include "platform/files/support/sheet_writer.h"
#include "platform/ui/support/scripted_messages.h"
#include "workshop/editing/order_pages.h"
#include "workshop/iris_tv.h"
#include "workshop/main_window/main_window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using workshop::TFIRISTV;
using workshop::TPaginasOrden;

// Each test starts on the repair page of order 80 with an empty message list. A test may call
// abre() more than once, and each call returns a fresh Visto.
class AyudaIRIS : public test::VentanaPrincipalTest {
protected:
    void SetUp() override {
        VentanaPrincipalTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The row has to be there before arranca(), which loads the list that vaA(80) then
        // searches.
        sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, MARCA, F_ENTRADA) VALUES (80, 4, 0, 'PHILIPS', "
            "CURRENT_DATE)");
        arranca();
        ASSERT_TRUE(vaA(80));
        sat_->paginas()->setCurrentIndex(TPaginasOrden::Reparacion);
        // Drops whatever the start-up said, so the counts in the tests cover the help window
        // alone.
        msgs_->clear();
    }
    // Clicks the page's button and hands back what the window showed.
    struct Visto {
        QString titulo;
        QStringList celdas;  // "row,column=text"
        // -1 means the window never opened, which a check for 0 rows can then tell from an empty
        // grid.
        int filas = -1, columnas = -1;
        int altoCorta = 0, altoLarga = 0;
        QString aviso;  // the missing workbook's notice, when shown
    };
    // The callback is registered before the click and fills v by reference. Reading v straight
    // after the click relies on the window running modally inside it.
    Visto abre() {
        Visto v;
        test::AlAbrir<TFIRISTV>(
            [&v](TFIRISTV* w) {
                v.titulo = w->windowTitle();
                QTableWidget* g = w->grid();
                v.filas = g->rowCount();
                v.columnas = g->columnCount();
                if (!w->aviso()->isHidden()) v.aviso = w->aviso()->text();
                // A cell without an item adds no entry, so celdas can be shorter than rows times
                // columns.
                for (int f = 0; f < g->rowCount(); ++f)
                    for (int c = 0; c < g->columnCount(); ++c)
                        if (QTableWidgetItem* i = g->item(f, c))
                            v.celdas << QString("%1,%2=%3").arg(f).arg(c).arg(i->text());
                // Rows 1 and 2 are the short and the long text of the first test; with fewer than
                // three rows both heights stay 0.
                if (v.filas > 2) {
                    v.altoCorta = g->rowHeight(1);
                    v.altoLarga = g->rowHeight(2);
                }
                // With BRENVO_CAPTURAS set, the window as the user saw it.
                if (const QString capturas = qEnvironmentVariable("BRENVO_CAPTURAS"); !capturas.isEmpty())
                    w->grab().save(capturas + "/ayuda-iris-" + QString::number(v.filas) + ".png");
                // Closes the window so that click() can return.
                w->reject();
            },
            3000);
        auto* boton = sat_->paginas()->findChild<QPushButton*>("sbAyudaIRIS");
        // ASSERT_NE needs a void function, hence EXPECT_NE and the guard on the next line.
        EXPECT_NE(boton, nullptr);
        if (boton) boton->click();
        return v;
    }
};

TEST_F(AyudaIRIS, ShowsTheProgramFoldersWorkbookAsAGrid) {
    const QString largo = QString("Fuente de alimentación sin tensión en el secundario ").repeated(8).trimmed();
    // Covers a number, an empty cell and a second sheet, which must not appear.
    test::EscribeLibro(TFIRISTV::Fichero(), {{"IRIS", QJsonArray{QJsonArray{"Código", "Descripción", "Sección"},
                                                                 QJsonArray{"A1", "No enciende", 12},
                                                                 QJsonArray{"A2", largo, QJsonValue()}}},
                                             {"Otra", QJsonArray{QJsonArray{"no se muestra"}}}});
    const Visto v = abre();
    EXPECT_EQ(v.titulo, "Ayuda IRIS TV");
    EXPECT_EQ(v.filas, 3);
    EXPECT_EQ(v.columnas, 3);
    // Eight entries for nine cells: the null at 2,2 leaves no item, and the number 12 reads "12",
    // without decimals.
    EXPECT_EQ(v.celdas, (QStringList{QStringLiteral("0,0=Código"), QStringLiteral("0,1=Descripción"),
                                     QStringLiteral("0,2=Sección"), "1,0=A1", "1,1=No enciende", "1,2=12", "2,0=A2",
                                     "2,1=" + largo}));
    EXPECT_GT(v.altoLarga, v.altoCorta) << "rows as tall as their text";
}

TEST_F(AyudaIRIS, WithoutTheWorkbookItSaysWhereItGoesAndABrokenOneIsTold) {
    Visto v = abre();
    EXPECT_EQ(v.titulo, "Ayuda IRIS TV");
    EXPECT_EQ(v.filas, 0);
    EXPECT_TRUE(v.aviso.contains("\"PhilipsTVIRIS.xls\"")) << v.aviso.toStdString();
    EXPECT_TRUE(v.aviso.contains(QDir::toNativeSeparators(QFileInfo(TFIRISTV::Fichero()).absolutePath())))
        << v.aviso.toStdString();
    // A missing workbook is told by the notice in the window, not by a message.
    EXPECT_EQ(msgs_->count(), 0) << msgs_->texts().join("|").toStdString();

    QFile f(TFIRISTV::Fichero());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no es un libro");
    // Closing flushes the text to disk before the window reads it.
    f.close();
    v = abre();
    EXPECT_EQ(v.filas, 0);
    EXPECT_TRUE(v.aviso.isEmpty()) << "the workbook is there";
    // The first opening left the count at 0, so this one message comes from the broken workbook.
    // The ASSERT also keeps first() off an empty list.
    ASSERT_EQ(msgs_->count(), 1);
    EXPECT_TRUE(msgs_->texts().first().startsWith(QStringLiteral("No se puede leer el fichero «")))
        << msgs_->texts().join("|").toStdString();
}

}  // namespace
