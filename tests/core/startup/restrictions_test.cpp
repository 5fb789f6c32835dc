// The user's rights: management flags, parts of the main window, denied
// menu items and the deletion right.

#include "common/password_hash.h"
#include "core/startup/restrictions.h"
#include "platform/db/query.h"
#include "core/startup/support/startup_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QToolBox>

namespace {

// Creates users with chosen rights, logs them in through establece() and then looks at the three
// places where rights end up: global flags, the controls of a test window and the callback for
// deleting.
class Restricciones_ : public test::ArranqueTest {
protected:
    // A row with only these columns set (the others NULL).
    QString usuarioCon(const QStringList& verdaderas, const QString& filtro = {}) {
        // The counter gives each user of a test its own name: R1, R2 and so on.
        const QString u = "R" + QString::number(++n_);
        // Column names cannot be bound as parameters, so they are joined into the statement, with
        // one TRUE added for each. {"BBRESGUARDO"} adds ", BBRESGUARDO" to the columns and ",
        // TRUE" to the values; the data itself is bound.
        QString cols, vals;
        for (const QString& c : verdaderas) {
            cols += ", " + c;
            vals += ", TRUE";
        }
        sql("INSERT INTO USUARIOS (USUARIO, CONTRASENYA, FILTRO_REPARACIONES" + cols + ") VALUES (:U, :C, :F" + vals +
                ")",
            {{"U", u}, {"C", HashContrasenya("clave")}, {"F", filtro.isEmpty() ? db::Value() : db::Value(filtro)}});
        return u;
    }
    void deniega(const QString& usuario, const QString& opcion) {
        sql("INSERT INTO ACCESOS (USUARIO, OPCION) VALUES (:U, :O)", {{"U", usuario}, {"O", opcion}});
    }
    // -1 means the callback was not called, 0 that deleting is denied and 1 that it is allowed.
    int puedeBorrar_ = -1;
    // The default password is the one usuarioCon() hashes into its rows; the fixture's usuario_
    // has "secreta" instead.
    bool establece(const QString& usuario, const QString& clave = "clave") {
        return EstableceRestricciones(conn(), ventana_.get(), usuario, clave,
                                      [this](bool p) { puedeBorrar_ = p ? 1 : 0; });
    }
    bool visible(const char* nombre) {
        QWidget* w = ventana_->control(nombre);
        EXPECT_TRUE(w) << nombre;
        // isHidden() tells whether the control itself was hidden. isVisible() would also be false
        // while its window is not shown. A missing control is recorded as a failure and counts as
        // not visible.
        return w && !w->isHidden();
    }
    int n_ = 0;
};

TEST_F(Restricciones_, AllRightsAndNoDenials) {
    ASSERT_TRUE(establece(usuario_, "secreta"));
    for (bool b : {ModificarFacturas, ModificarPedidos, ModificarAlbaranes, ModificarArticulos, ModificarClientes,
                   ModificarProveedores})
        EXPECT_TRUE(b);
    for (const char* n : {"GroupBoxDatosDelCliente", "gbCondiciones", "gbPresupuesto1", "gbResumenPto",
                          "GroupBoxRecambios", "gbFacturas", "PanelHistorico", "scrbOperarios"})
        EXPECT_TRUE(visible(n)) << n;
    EXPECT_TRUE(ventana_->cbOperario->isEnabled());
    for (QAction* a : {ventana_->Clientes1, ventana_->Parametros1, ventana_->SeleccionarEstilo1})
        EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(puedeBorrar_, 1);
    EXPECT_TRUE(msgs_->texts().isEmpty());
}

TEST_F(Restricciones_, NullColumnsDenyAndHide) {
    // With no columns given, each right is NULL, which must count as denied and not as unknown or
    // allowed.
    ASSERT_TRUE(establece(usuarioCon({})));
    for (bool b : {ModificarFacturas, ModificarPedidos, ModificarAlbaranes, ModificarArticulos, ModificarClientes,
                   ModificarProveedores})
        EXPECT_FALSE(b);
    EXPECT_TRUE(FiltroReparaciones.isEmpty());
    for (const char* n :
         {"GroupBoxDatosDelCliente", "gbCondiciones", "gbPresupuesto1", "gbPresupuesto2",
          "GroupBoxRecambiosPresupuesto", "gbResumenPto", "GroupBoxReparacion", "GroupBoxDescripcionReparacion",
          "GroupBoxRecambios", "gbFacturas", "PanelHistorico", "scrbOperarios"})
        EXPECT_FALSE(visible(n)) << n;
    EXPECT_FALSE(ventana_->cbOperario->isEnabled());
    auto* nav = ventana_->findChild<QToolBox*>("AdvNavBar1");
    // Only the first section of the navigation bar is blocked; the second stays open to a user
    // without rights.
    EXPECT_FALSE(nav->isItemEnabled(0));
    EXPECT_TRUE(nav->isItemEnabled(1));
}

TEST_F(Restricciones_, QuotePageShowsOnlyItsSummary) {
    // The right to the quote page alone brings back just the summary; the other three boxes stay
    // hidden. MODIFICARFACTURAS also checks that one granted flag does not switch on its
    // neighbours.
    ASSERT_TRUE(establece(usuarioCon({"TABSHEETRPRESUPUESTO", "MODIFICARFACTURAS"}, "PROCESO <> 8")));
    EXPECT_FALSE(visible("gbPresupuesto1"));
    EXPECT_FALSE(visible("gbPresupuesto2"));
    EXPECT_FALSE(visible("GroupBoxRecambiosPresupuesto"));
    EXPECT_TRUE(visible("gbResumenPto"));
    EXPECT_TRUE(ModificarFacturas);
    EXPECT_FALSE(ModificarClientes);
    EXPECT_EQ(FiltroReparaciones, "PROCESO <> 8");
}

TEST_F(Restricciones_, DeniedMenuItemsAndDeletion) {
    struct Caso {
        QStringList opciones;
        bool clientes, parametros, estilo;
        int puedeBorrar;
    };
    // Menu names are matched without regard to case, so "seleccionarestilo1" disables
    // SeleccionarEstilo1, and a name with no menu item is ignored. "Borrar" does count case:
    // "borrar" leaves deleting allowed.
    const Caso casos[] = {
        {{"Clientes1"}, false, true, true, 1},
        {{"seleccionarestilo1", "NoExiste"}, true, true, false, 1},
        {{"Borrar"}, true, true, true, 0},
        // More than one "Borrar" row still denies deleting.
        {{"Borrar", "Borrar", "Parametros1"}, true, false, true, 0},
        // Compared as the engine compares the column: trailing blanks aside, case counts.
        {{"Borrar  "}, true, true, true, 0},
        {{"borrar"}, true, true, true, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.opciones.join(",").toStdString());
        // A new window for each case, so an item disabled by one row cannot affect the next.
        ventana_ = std::make_unique<test::VentanaPrueba>();
        // This user's right columns are all NULL, yet menu items and deleting are allowed until a
        // row in ACCESOS denies them: the opposite default to the columns.
        const QString u = usuarioCon({});
        for (const QString& o : c.opciones) deniega(u, o);
        deniega(usuario_, "Clientes1");  // another user's row
        ASSERT_TRUE(establece(u));
        EXPECT_EQ(ventana_->Clientes1->isEnabled(), c.clientes);
        EXPECT_EQ(ventana_->Parametros1->isEnabled(), c.parametros);
        EXPECT_EQ(ventana_->SeleccionarEstilo1->isEnabled(), c.estilo);
        EXPECT_EQ(puedeBorrar_, c.puedeBorrar);
        // The answer goes out twice, through the callback and in the global Restricciones, and
        // both must agree.
        EXPECT_EQ(Restricciones.PuedeBorrar, c.puedeBorrar == 1);
    }
}

TEST_F(Restricciones_, WrongPasswordSetsNothing) {
    // usuario_ has all the rights, so a login that went ahead would turn this flag to true; still
    // false afterwards means that nothing was applied.
    ModificarFacturas = false;
    EXPECT_FALSE(establece(usuario_, "otra"));
    EXPECT_EQ(msgs_->texts(), QStringList{"Clave de acceso incorrecta."});
    EXPECT_EQ(msgs_->messages()[0].kind, ui::MessageKind::Information);
    EXPECT_FALSE(ModificarFacturas);
    EXPECT_FALSE(Restricciones.cargadas);
    // Still at its starting value: the callback must not be called at all after a failed login.
    EXPECT_EQ(puedeBorrar_, -1);
    msgs_->clear();
    // An unknown user gets the same text as a wrong password, so the message does not tell which
    // of the two was wrong. The list was cleared first because it accumulates.
    EXPECT_FALSE(establece("NADIE"));
    EXPECT_EQ(msgs_->texts(), QStringList{"Clave de acceso incorrecta."});
}

TEST_F(Restricciones_, ProcessButtonsBuiltLaterGetTheirRights) {
    ASSERT_TRUE(establece(usuarioCon({"BBRESGUARDO"})));
    // The buttons do not exist while establece() runs, so it cannot set them.
    ventana_->creaBotonesProceso();
    // Gets only the window, with no user or connection, so it works from the rights loaded at
    // login and must be called after the buttons are built.
    AplicaRestricciones(ventana_.get());
    EXPECT_TRUE(ventana_->control("bbResguardo")->isEnabled());
    // Buttons whose columns are NULL are disabled, as happens with the other controls.
    EXPECT_FALSE(ventana_->control("bbPresupuestar")->isEnabled());
    EXPECT_FALSE(ventana_->control("bbArchivar")->isEnabled());
}

}  // namespace
