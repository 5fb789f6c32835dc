// The login row, the filter state stored at close, and the style picker.

#include "core/startup/session.h"
#include "core/startup/style_picker.h"
#include "platform/db/query.h"
#include "platform/ui/styles.h"
#include "core/startup/support/startup_fixture.h"

#include <QComboBox>
#include <QDateTime>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using Sesion = test::ArranqueTest;

// Both entries belong to the same user and only the second is closed. A close that matched on the
// user instead of the returned ID would fill SALIDA in the first row too, and the isNull check
// would fail.
TEST_F(Sesion, EachRunClosesItsOwnLoginRow) {
    // The second of slack keeps the later comparison true if ENTRADA is stored a fraction earlier
    // than this clock reading, through rounding for instance.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    const qint64 primero = RegistraEntrada(conn(), usuario_);
    const qint64 segundo = RegistraEntrada(conn(), usuario_);
    ASSERT_NE(primero, segundo);
    RegistraSalida(conn(), segundo);
    db::Query q(conn(), "SELECT ID, USUARIO, ENTRADA, SALIDA FROM LOGINS WHERE USUARIO = :U ORDER BY ID");
    q.setParam("U", usuario_);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("ID").asInt(), primero);
    EXPECT_GE(q.value("ENTRADA").asDateTime(), antes);
    EXPECT_TRUE(q.value("SALIDA").isNull());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("ID").asInt(), segundo);
    EXPECT_GE(q.value("SALIDA").asDateTime(), q.value("ENTRADA").asDateTime());
    EXPECT_FALSE(q.next());
}

TEST_F(Sesion, FilterButtonsRoundTrip) {
    QList<QToolButton*>& b = ventana_->filtros;
    // Needs at least one entry per button, since the loop runs over the buttons and indexes this
    // list.
    const QList<bool> pulsados = {false, true, false, true};
    for (int i = 0; i < b.size(); ++i) b[i]->setChecked(pulsados[i]);
    EXPECT_EQ(BotonesFiltroDe(ventana_->PanelFiltro), "0101");
    // A string shorter than the row of buttons releases the rest: "1" applied over 0101 gives
    // 1000, so the second and fourth do not keep their earlier state.
    AplicaBotonesFiltro(ventana_->PanelFiltro, "1");
    EXPECT_EQ(BotonesFiltroDe(ventana_->PanelFiltro), "1000");
    EXPECT_EQ(BotonesFiltroDe(nullptr), "");
}

TEST_F(Sesion, CloseStoresFilterAndTechnician) {
    ParametrosUsuario.Usuario = usuario_;
    ParametrosUsuario.Carga(conn());
    // The window starts with its four buttons pressed, so releasing the first gives "0111".
    ventana_->filtros[0]->setChecked(false);
    GuardaEstadoUsuario(conn(), ventana_->PanelFiltro, "PEPE");
    db::Query q(conn(), "SELECT BOTONESFILTRO, OPERARIO FROM PARAMETROS_USUARIO WHERE USUARIO = :U");
    q.setParam("U", usuario_);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).asString(), "0111");
    EXPECT_EQ(q.value(1).asString(), "PEPE");
}

// Starts each test with "Carbon" both stored in the user's row and applied, so that a later
// difference between the saved and the active style comes from the test itself.
class Estilos : public test::ArranqueTest {
protected:
    void SetUp() override {
        ArranqueTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so it has to
        // be checked before the connection is used here.
        if (IsSkipped() || HasFatalFailure()) return;
        conn().setDefinitionName("MAESTROS");
        ParametrosUsuario.Usuario = usuario_;
        ParametrosUsuario.Carga(conn());
        ParametrosUsuario.Estilo = "Carbon";
        ParametrosUsuario.Guarda(conn());
        ui::styles::apply("Carbon");
    }
    // Reads the row and not the global, so a choice held only in memory does not pass for a saved
    // one.
    QString guardado() {
        return db::Query::scalar(conn(), "SELECT ESTILO FROM PARAMETROS_USUARIO WHERE USUARIO = :U", {{"U", usuario_}})
            .asString();
    }
    void elige(TFSelEstilo& f, const QString& nombre) {
        const int i = f.cbEstilos->findText(nombre);
        ASSERT_GE(i, 0) << nombre.toStdString();
        f.cbEstilos->setCurrentIndex(i);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so the signal is sent by hand.
        emit f.cbEstilos->activated(i);
    }
};

TEST_F(Estilos, ListsEveryStyleWithTheActiveOneSelected) {
    TFSelEstilo f;
    EXPECT_EQ(f.windowTitle(), "Selección de Estilo");
    EXPECT_EQ(f.cbEstilos->count(), ui::styles::names().size());
    EXPECT_EQ(f.cbEstilos->currentText(), "Carbon");
}

TEST_F(Estilos, CancelGoesBackToTheSavedStyle) {
    TFSelEstilo f;
    // Several changes come before the cancel, so returning to the previous choice is not enough:
    // the result has to be the saved "Carbon".
    for (const char* n : {"Windows", "Lavender Classico", "Windows"}) {
        elige(f, n);
        EXPECT_EQ(ui::styles::active(), n);
    }
    f.BitBtn2->click();
    EXPECT_EQ(ui::styles::active(), "Carbon");
    EXPECT_EQ(guardado(), "Carbon");
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

TEST_F(Estilos, OkStoresTheChoice) {
    TFSelEstilo f;
    elige(f, "Lavender Classico");
    f.BitBtn1->click();
    EXPECT_EQ(guardado(), "Lavender Classico");
    EXPECT_EQ(ParametrosUsuario.Estilo, "Lavender Classico");
    EXPECT_EQ(ui::styles::active(), "Lavender Classico");
}

TEST_F(Estilos, OkWithoutChoosingStoresTheActiveStyle) {
    // The active style now differs from the stored "Carbon", and no activated signal is sent, so
    // OK has to take the style from what the dialog shows or what is active.
    ui::styles::apply("Windows");
    TFSelEstilo f;
    f.BitBtn1->click();
    EXPECT_EQ(guardado(), "Windows");
}

TEST_F(Estilos, ClosingKeepsTheStyleForTheRunOnly) {
    TFSelEstilo f;
    // QDialog turns a close into a reject only while it is visible, hence the show. Unlike the
    // cancel button, this way out leaves "Windows" active while the row keeps "Carbon".
    f.show();
    elige(f, "Windows");
    f.close();
    EXPECT_EQ(ui::styles::active(), "Windows");
    EXPECT_EQ(guardado(), "Carbon");
}

}  // namespace
