// The access rights window after a start-up as an administrator: options
// denied through the tree and read back, saved without loading, applied at
// the user's next start; new users with the login's password hash; and the
// rights window always left to one administrator.

#include "admin/access_rights.h"
#include "admin/admin_fixture.h"

#include "common/password_hash.h"
#include "core/startup/restrictions.h"
#include "platform/db/dataset.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using admin::TFAccesos;

class Accesos : public test::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The password given here is that of an administrator created for the test; the program is
        // then started as that user, so the windows opened below run with administrator rights.
        administrador_ = creaUsuario("secreta", "RDB$ADMIN");
        ASSERT_NO_FATAL_FAILURE(arrancaComo(administrador_));
    }
    // The window works on the current record of the shared TUsuarios dataset, so opening it for a
    // user means moving that dataset to the user's row.
    std::unique_ptr<TFAccesos> abre(const QString& usuario) {
        auto v = std::make_unique<TFAccesos>(dm());
        muestra(v.get());
        EXPECT_TRUE(dm().Dataset("TUsuarios")->locate("USUARIO", {db::Value(usuario)}));
        return v;
    }
    static void pulsa(QWidget* v, const QString& boton) {
        // Looks the button up by object name as QAbstractButton, which covers both the push
        // buttons and tool buttons such as tb10.
        QTest::mouseClick(v->findChild<QAbstractButton*>(boton), Qt::LeftButton);
    }
    // Switches the option with the space bar, as the user does.
    static void cambia(TFAccesos& v, const QString& opcion) {
        // This toggles, so a second call for the same option restores it. A failed ASSERT_TRUE
        // leaves just this helper, not the test that called it.
        QTreeWidgetItem* i = v.nodo(opcion);
        ASSERT_TRUE(i) << opcion.toStdString();
        v.arbol()->setFocus();
        v.arbol()->setCurrentItem(i);
        QTest::keyClick(v.arbol(), Qt::Key_Space);
    }
    static QStringList denegadas(TFAccesos& v) {
        QStringList d;
        // Walks the whole tree and collects the names kept in the item data, not the visible
        // captions. Partially checked nodes do not count as denied.
        for (QTreeWidgetItemIterator it(v.arbol()); *it; ++it)
            if ((*it)->checkState(0) == Qt::Unchecked) d << (*it)->data(0, Qt::UserRole).toString();
        return d;
    }
    QStringList filas(const QString& usuario) {
        QStringList o;
        // Reads the denials straight from the table, past the window. A row with DISPONIBLE true
        // would not show up, and the order is by option name.
        db::Query q(conn(), "SELECT OPCION FROM ACCESOS WHERE USUARIO = :U AND DISPONIBLE = FALSE ORDER BY OPCION");
        q.setParam("U", usuario);
        q.execute();
        while (q.next()) o << q.value(0).asString();
        return o;
    }
    QString administrador_;
};

TEST_F(Accesos, DeniedOptionsAreReadBackAndCountFromTheNextStart) {
    auto v = abre(usuario_);
    pulsa(v.get(), "btnCargarPermisos");
    EXPECT_TRUE(denegadas(*v).isEmpty()) << "a user without rows may use everything";
    const QList<admin::OpcionAcceso> opciones = admin::OpcionesAcceso();
    ASSERT_EQ(opciones[0].nombre, "Borrar");
    // A menu item inside a submenu of a menu.
    QString anidada;
    // Takes the first item found at the third level instead of a fixed name, so the test does not
    // depend on which submenu the menus contain.
    for (const auto& m : opciones)
        for (const auto& i : m.hijos)
            if (!i.hijos.isEmpty() && anidada.isEmpty()) anidada = i.hijos[0].nombre;
    ASSERT_FALSE(anidada.isEmpty());
    for (const QString& o : {QString("Borrar"), QString("Clientes1"), anidada}) cambia(*v, o);
    cambia(*v, "Clientes1");  // and back
    AdminTest::captura(v.get(), "accesos");
    pulsa(v.get(), "btnGuardarPermisos");
    EXPECT_EQ(msgs_->count(), 0) << msgs_->texts().join("|").toStdString();
    EXPECT_EQ(v->arbol()->topLevelItemCount(), 0) << "the tree is cleared";
    // Clientes1 was switched twice and must not be stored. The list is sorted because filas
    // returns the options by name.
    QStringList esperado = {"Borrar", anidada};
    esperado.sort();
    EXPECT_EQ(filas(usuario_), esperado);
    pulsa(v.get(), "btnCargarPermisos");
    // The tree gives the options in menu order, so they need sorting before the comparison.
    QStringList leidas = denegadas(*v);
    leidas.sort();
    EXPECT_EQ(leidas, esperado);

    // Another denial, then the user's next start.
    cambia(*v, "Clientes1");
    // The tree was loaded again after the first save, so this one stores the two earlier denials
    // together with Clientes1.
    pulsa(v.get(), "btnGuardarPermisos");
    v->close();
    // Starts the program again, this time as the restricted user, because the rights are taken up
    // at start-up. The denied menu option must end up disabled, and the denial of "Borrar" must
    // clear PuedeBorrar.
    ASSERT_EQ(int(arranca(entorno({"Splash=N"}, usuario_, "secreta"))), int(ResultadoArranque::Completo))
        << msgs_->texts().join("|").toStdString();
    EXPECT_FALSE(OpcionPermitida("Clientes1"));
    EXPECT_FALSE(OpcionPermitida(anidada));
    EXPECT_TRUE(OpcionPermitida("Proveedores1"));
    EXPECT_FALSE(ventana_->Clientes1->isEnabled());
    EXPECT_TRUE(ventana_->Parametros1->isEnabled());
    EXPECT_FALSE(Restricciones.PuedeBorrar);
}

TEST_F(Accesos, SavingWithoutLoadingClearsTheDenials) {
    sql("INSERT INTO ACCESOS (ID, USUARIO, OPCION, DISPONIBLE) VALUES (GEN_ID(ACCESOS_ID_GEN, 1), :U, 'Clientes1', FALSE)",
        {{"U", usuario_}});
    auto v = abre(usuario_);
    // The tree is still empty as btnCargarPermisos was not pressed. Saving replaces the user's
    // stored denials with those of the tree, and an empty tree has none.
    pulsa(v.get(), "btnGuardarPermisos");
    EXPECT_TRUE(filas(usuario_).isEmpty());
}

TEST_F(Accesos, OneAdministratorAlwaysKeepsThisWindow) {
    ASSERT_EQ(admin::AdministradoresConAccesos(conn()), 1);
    // The path to the rights window has two steps, ending in DefinirAccesos1. Denying the step
    // above it would shut the window off just as well, so the loop below tries both.
    const QStringList camino = admin::OpcionesDeAccesos();
    ASSERT_EQ(camino.size(), 2) << camino.join('/').toStdString();
    EXPECT_EQ(camino.last(), "DefinirAccesos1");
    const QString aviso = QStringLiteral(
        "Al menos un administrador debe conservar el acceso a «Definir Accesos»: no se ha guardado nada.");
    for (const QString& opcion : camino) {
        SCOPED_TRACE(opcion.toStdString());
        msgs_->clear();
        auto v = abre(administrador_);
        pulsa(v.get(), "btnCargarPermisos");
        cambia(*v, opcion);
        pulsa(v.get(), "btnGuardarPermisos");
        ASSERT_EQ(msgs_->count(), 1);
        EXPECT_EQ(msgs_->messages()[0].text, aviso);
        // The refusal covers the whole save: no denial is left behind in the table.
        EXPECT_TRUE(filas(administrador_).isEmpty());
    }
    // Nor is the last administrator deleted, rights and all.
    sql("INSERT INTO ACCESOS (ID, USUARIO, OPCION, DISPONIBLE) VALUES (GEN_ID(ACCESOS_ID_GEN, 1), :U, 'Clientes1', FALSE)",
        {{"U", administrador_}});
    // The denial inserted above gives the refused deletion something to lose; both the user and
    // this row must still be there afterwards.
    msgs_->clear();
    auto v = abre(administrador_);
    pulsa(v.get(), "btnEliminarUsuario");
    ASSERT_EQ(msgs_->count(), 1);
    EXPECT_EQ(msgs_->messages()[0].text, aviso);
    EXPECT_EQ(count("SELECT COUNT(*) FROM USUARIOS WHERE USUARIO = :U", {{"U", administrador_}}), 1);
    EXPECT_EQ(filas(administrador_), QStringList{"Clientes1"});

    // With a second administrator, the first may give it up.
    msgs_->clear();
    creaUsuario("otra", "RDB$ADMIN");
    // The second administrator was created outside this dataset, so it is read again. The record
    // is then located anew, because the window acts on whichever user is current.
    dm().Dataset("TUsuarios")->refresh();
    ASSERT_TRUE(dm().Dataset("TUsuarios")->locate("USUARIO", {db::Value(administrador_)}));
    pulsa(v.get(), "btnCargarPermisos");
    cambia(*v, "DefinirAccesos1");
    pulsa(v.get(), "btnGuardarPermisos");
    EXPECT_EQ(msgs_->count(), 0) << msgs_->texts().join("|").toStdString();
    // Loading brought in the Clientes1 denial stored earlier, so the save keeps it and adds the
    // new one.
    EXPECT_EQ(filas(administrador_), (QStringList{"Clientes1", "DefinirAccesos1"}));
}

TEST_F(Accesos, ANewUserGetsThePasswordTheLoginChecks) {
    auto v = abre(usuario_);
    // An empty error means that the user must be created; otherwise it is the exact message
    // expected.
    struct Caso {
        const char* usuario;
        const char* clave;
        QString error;
    };
    const Caso casos[] = {
        {"SINCLAVE", "", "Escriba la clave del nuevo usuario."},
        {"NUEVO", "clave-nueva", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.usuario);
        msgs_->clear();
        pulsa(v.get(), "btnNuevoUsuario");
        teclea(v->findChild<QLineEdit*>("DBEditUSUARIO"), c.usuario);
        teclea(v->clave(), c.clave);
        EXPECT_EQ(v->clave()->echoMode(), QLineEdit::Password);
        pulsa(v.get(), "tb10");  // edit or save
        if (!c.error.isEmpty()) {
            ASSERT_EQ(msgs_->count(), 1);
            EXPECT_EQ(msgs_->messages()[0].text, c.error);
            // Leaves the unsaved new record, so that the next case can start another one and the
            // count below sees the stored users.
            dm().Dataset("TUsuarios")->cancel();
            EXPECT_EQ(count("SELECT COUNT(*) FROM USUARIOS WHERE USUARIO = :U", {{"U", QString(c.usuario)}}), 0);
            continue;
        }
        EXPECT_EQ(msgs_->count(), 0) << msgs_->texts().join("|").toStdString();
        const QString guardada =
            scalar("SELECT CONTRASENYA FROM USUARIOS WHERE USUARIO = :U", {{"U", QString(c.usuario)}}).asString();
        // What is stored must be a hash and not the typed text, and the function that checks the
        // login must accept the typed password against it.
        EXPECT_TRUE(EsHashContrasenya(guardada));
        EXPECT_TRUE(VerificaContrasenyaUsuario(conn(), c.usuario, c.clave, false));
        EXPECT_TRUE(v->clave()->text().isEmpty()) << "the typed password does not stay on screen";
    }
}

}  // namespace
