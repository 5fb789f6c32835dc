// The main window's key map, menus and workflow buttons, each on its own
// widgets: keys through the window's key filter, menu items and their
// names, buttons read from fixture tables.

#include "workshop/process_buttons.h"
#include "workshop/key_map.h"

#include "platform/ui/key_filter.h"
#include "platform/ui/toggle_panel.h"
#include "support/database_fixture.h"
#include "images.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace workshop;

namespace {

// Checks the way from a key press to an action, and from table rows to buttons. The first test
// looks keys up in the static map, the next sends real key events through a window whose filter
// and pop-up share one callback, and the third asks which part carries out an action for a given
// focus. The last one inserts rows, reads them once with LeeTablasTaller and feeds the result to
// the button panels. Tests that depend on focus must show and activate their window before they
// send keys or ask for actions.
TEST(MapaTeclas, CadaTeclaSuAccionYSiLaConsume) {
    using A = AccionTecla;
    // With hay false the lookup has to return null and the last two fields are not compared. A row
    // with hay true and A::Ninguna is a key the map knows without giving it an action; consume
    // still says whether the control gets to see it.
    struct Caso {
        int tecla;
        Qt::KeyboardModifiers mods;
        bool hay;
        A accion;
        bool consume;
    };
    // Modifiers are part of the match: Ctrl+A and Ctrl+Alt+A give different actions, and B is
    // found with Ctrl+Shift but neither alone nor with Ctrl+Alt.
    const Caso casos[] = {
        {Qt::Key_F4, Qt::NoModifier, true, A::BuscaPorCodigoBarras, false},
        {Qt::Key_F5, Qt::NoModifier, true, A::Refresca, false},
        {Qt::Key_F7, Qt::AltModifier | Qt::ShiftModifier, true, A::BuscaPorCampo, true},
        {Qt::Key_F9, Qt::NoModifier, true, A::EditaOGraba, true},
        {Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, true, A::BuscaPorNumero, true},
        {Qt::Key_A, Qt::ControlModifier, true, A::MostrarAlbaran, true},
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, true, A::MostrarAlbaranGarantia, true},
        {Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, false, A::Ninguna, false},
        {Qt::Key_D, Qt::ControlModifier, true, A::AparatosCompatibles, false},
        {Qt::Key_L, Qt::ControlModifier, true, A::MostrarCliente, false},
        {Qt::Key_T, Qt::ControlModifier, true, A::Ninguna, true},
        {Qt::Key_F6, Qt::ControlModifier, true, A::Ninguna, true},
        {Qt::Key_K, Qt::ControlModifier, false, A::Ninguna, false},
        {Qt::Key_F5, Qt::ControlModifier, true, A::FiltraPorValorCampo, true},
        {Qt::Key_Home, Qt::ControlModifier, true, A::Primero, true},
        {Qt::Key_B, Qt::NoModifier, false, A::Ninguna, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QKeySequence(c.tecla | int(c.mods)).toString().toStdString());
        const Tecla* t = BuscaTecla(c.tecla, c.mods);
        // An ASSERT, because a missing row would otherwise be dereferenced below.
        ASSERT_EQ(t != nullptr, c.hay);
        if (!t) continue;
        EXPECT_EQ(t->accion, c.accion);
        EXPECT_EQ(t->consume, c.consume);
    }
    // One row per key and modifier: a key never runs two actions.
    QSet<QString> claves;
    for (const Tecla& t : MapaTeclas()) {
        // The slash keeps the two numbers apart; without it 1 with 23 and 12 with 3 would make the
        // same text.
        const QString clave = QString("%1/%2").arg(t.tecla).arg(int(t.modificador));
        EXPECT_FALSE(claves.contains(clave)) << clave.toStdString();
        claves.insert(clave);
    }
}

// Counts the presses that get as far as the control, which is how the test tells a key the filter
// swallowed from one it let through.
class EditContador : public QLineEdit {
public:
    int teclas = 0;  // keys other than the modifiers themselves
protected:
    void keyPressEvent(QKeyEvent* e) override {
        // QTest::keyClick with Ctrl also sends a press of Ctrl itself, so without this exclusion a
        // single Ctrl+D would count as two keys.
        if (e->key() != Qt::Key_Control && e->key() != Qt::Key_Shift && e->key() != Qt::Key_Alt) ++teclas;
        QLineEdit::keyPressEvent(e);
    }
};

// The filter and the menu items write to the same list, so a key that ran its action by both
// routes would leave two entries there.
TEST(MapaTeclas, ElFiltroEjecutaUnaVezYElPopUpSoloMuestraLaTecla) {
    QWidget ventana;
    auto* edit = new EditContador;
    auto* l = new QVBoxLayout(&ventana);
    l->addWidget(edit);
    // Child of the window yet on the stack: being declared after it, the menu is destroyed first
    // and the window does not try to delete it.
    QMenu opciones(&ventana);
    QList<AccionTecla> hechas;
    auto ejecuta = [&](AccionTecla a) { hechas << a; };
    QList<AccionTecla> disponibles = {AccionTecla::BuscaPorNumero};
    // The availability lambda reads disponibles by reference, so assigning a new list later
    // changes its answer without rebuilding the menu.
    ConstruyeMenuOpciones(&opciones, ejecuta, [&](AccionTecla a) { return disponibles.contains(a); });
    // With its actions added to the window, a shortcut set on an item would answer the keyboard as
    // well as the filter; the check for empty shortcuts below guards against that.
    ventana.addActions(opciones.actions());
    ui::KeyFilter filtro(&ventana);
    InstalaMapaTeclas(filtro, ejecuta);
    ventana.show();
    edit->setFocus();
    // Keyboard focus takes effect only in the active window.
    QApplication::setActiveWindow(&ventana);

    QTest::keyClick(edit, Qt::Key_F7);
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(hechas, (QList<AccionTecla>{AccionTecla::BuscaPorCampo, AccionTecla::BuscaPorNumero}));
    // Both keys so far are consumed by the filter, so the edit has seen neither.
    EXPECT_EQ(edit->teclas, 0);
    QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier);  // acts and still reaches the control
    EXPECT_EQ(hechas.size(), 3);
    EXPECT_EQ(edit->teclas, 1);
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_EQ(edit->teclas, 2);

    // The pop-up shows the key beside the caption and binds none.
    const QList<QAction*> items = opciones.actions();
    // Searched by prefix, since the item's text goes on with a tab and the name of the key.
    const auto it = std::find_if(items.begin(), items.end(), [](QAction* a) {
        return a->text().startsWith(QStringLiteral("Buscar Reparación por Número"));
    });
    ASSERT_NE(it, items.end());
    // Qt menus draw what follows a tab in the shortcut column without binding it. NativeText is
    // used because the spelling of the key depends on the platform.
    EXPECT_TRUE((*it)->text().endsWith("\t" + QKeySequence(Qt::CTRL | Qt::Key_B).toString(QKeySequence::NativeText)));
    for (QAction* a : items) EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    (*it)->trigger();
    // Looks at the newest entry, since the earlier Ctrl+B already left the same action second in
    // the list.
    EXPECT_EQ(hechas.last(), AccionTecla::BuscaPorNumero);

    // Items are enabled by what is there each time the pop-up is shown;
    // the carrier note's item shows the key its caption names.
    const auto agencia = std::find_if(items.begin(), items.end(), [](QAction* a) {
        return a->text().startsWith(QStringLiteral("Mostar Albarán de Agencia\t"));
    });
    ASSERT_NE(agencia, items.end());
    // The first test expects no map row for Ctrl+K, so this text is not backed by a lookup in the
    // map.
    EXPECT_TRUE((*agencia)->text().endsWith("\tCtrl+K"));
    // These two states date from building the menu, when only BuscaPorNumero was available.
    EXPECT_TRUE((*it)->isEnabled());
    EXPECT_FALSE((*agencia)->isEnabled());
    disponibles = {AccionTecla::MostrarAlbaranAgencia};
    // popup() returns at once, unlike exec(), so the test can close the menu itself; showing it is
    // what makes the items ask again for their availability.
    opciones.popup(QPoint(0, 0));
    opciones.close();
    EXPECT_FALSE((*it)->isEnabled());
    EXPECT_TRUE((*agencia)->isEnabled());
    (*agencia)->trigger();
    EXPECT_EQ(hechas.last(), AccionTecla::MostrarAlbaranAgencia);
}

// A part is filled in with an owner object, an optional zone widget and its rows. A part with a
// zone counts only while the focus is inside it and is then asked first; those without a zone
// follow, the last one filled first.
TEST(AccionesTeclas, LaParteConElFocoPrimeroLuegoLaUltimaLlenada) {
    using A = AccionTecla;
    QWidget ventana;
    auto* l = new QVBoxLayout(&ventana);
    auto* lista = new QWidget;
    auto* campo = new QLineEdit;
    auto* dentro = new QLineEdit(lista);  // inside the list's zone
    auto* fuera = new QLineEdit;
    l->addWidget(lista);
    l->addWidget(campo);
    l->addWidget(fuera);
    QStringList hechas;
    auto fila = [&](A a, const QString& quien) {
        // The name is copied into the lambda because the row runs long after this call; the list
        // is shared by reference.
        return AccionesTeclas::Fila{a, [&hechas, quien] { hechas << quien; }};
    };
    // Read by the condition of the MostrarCaja row at each question, so the row can become
    // available without being filled in again.
    bool cajaRegistrada = false;
    AccionesTeclas t;
    QObject ventanaParte, campoParte;
    // These two owners are on the heap so that the test can destroy them halfway and see what
    // becomes of their rows.
    auto edicion = std::make_unique<QObject>();
    auto listaParte = std::make_unique<QObject>();
    t.llena(&ventanaParte, nullptr,
            {fila(A::Siguiente, "ventana"),
             fila(A::EditaOGraba, "ventana"),
             fila(A::Ayuda, "ventana"),
             {A::MostrarCaja, [&] { hechas << "caja"; }, [&] { return cajaRegistrada; }}});
    t.llena(edicion.get(), nullptr, {fila(A::EditaOGraba, "edición")});
    t.llena(listaParte.get(), lista, {fila(A::Siguiente, "lista")});
    t.llena(&campoParte, campo, {fila(A::BuscaPorCodigoBarras, "campo")});
    ventana.show();
    QApplication::setActiveWindow(&ventana);

    struct Caso {
        QWidget* foco;
        A accion;
        const char* quien;  // null: no part carries it out
    };
    // With the focus in dentro, Siguiente goes to the list, but EditaOGraba has no row there and
    // falls to the edition, filled after the window. From fuera, the row of campo is out of reach,
    // so BuscaPorCodigoBarras finds nobody.
    const Caso casos[] = {
        {dentro, A::Siguiente, "lista"},           {fuera, A::Siguiente, "ventana"},
        {dentro, A::EditaOGraba, "edición"},       {fuera, A::Ayuda, "ventana"},
        {campo, A::BuscaPorCodigoBarras, "campo"}, {fuera, A::BuscaPorCodigoBarras, nullptr},
        {fuera, A::MostrarCaja, nullptr},          {fuera, A::Inserta, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.quien ? c.quien : "nadie") + " " + std::to_string(int(c.accion)));
        c.foco->setFocus();
        // Without the focus really in place, the answers below would belong to another case.
        ASSERT_EQ(QApplication::focusWidget(), c.foco);
        hechas.clear();
        // disponible and ejecuta have to agree, and the list must hold exactly one name or none:
        // an action does not run in two parts.
        EXPECT_EQ(t.disponible(c.accion), c.quien != nullptr);
        EXPECT_EQ(t.ejecuta(c.accion), c.quien != nullptr);
        EXPECT_EQ(hechas, c.quien ? QStringList{c.quien} : QStringList{});
    }

    // The same row that was refused in the loop now runs, with the focus still on fuera.
    cajaRegistrada = true;
    EXPECT_TRUE(t.ejecuta(A::MostrarCaja));
    EXPECT_EQ(hechas, QStringList{"caja"});

    // A part's rows go with it.
    edicion.reset();
    listaParte.reset();
    // The zone widget still exists and has the focus, but its part is gone, so both actions must
    // fall back to the window's rows.
    dentro->setFocus();
    hechas.clear();
    EXPECT_TRUE(t.ejecuta(A::EditaOGraba));
    EXPECT_TRUE(t.ejecuta(A::Siguiente));
    EXPECT_EQ(hechas, (QStringList{"ventana", "ventana"}));
}

// Samples the middle of the 8 by 8 square that png() paints, away from the edges.
QColor colorIcono(const QToolButton* b) { return b->icon().pixmap(8, 8).toImage().pixelColor(4, 4); }

class BotonesTest : public test::DatabaseTest {};

TEST_F(BotonesTest, BotonesDeLasTablasEnSuOrdenConSusImagenes) {
    // Both tables are emptied so that the counts and positions below depend on the rows inserted
    // here alone.
    conn().execute("DELETE FROM PROCESOS");
    conn().execute("DELETE FROM ESTADOS");
    const char* insProc =
        "INSERT INTO PROCESOS (ORDEN, TAG, DESCRIPCION, DESCRIPCION_BOTON, BMP) VALUES (:O, :T, :D, :B, :I)";
    // ORDEN and TAG differ on purpose in these rows (1 with 4, 2 with 1, 3 with 99), so a mix-up
    // of position and tag would show.
    conn().execute(insProc, {{"O", 1}, {"T", 4}, {"D", "Reparar"}, {"B", "Reparación"}, {"I", png(Qt::red)}});
    conn().execute(insProc, {{"O", 2}, {"T", 1}, {"D", "Resguardo"}, {"B", "Resguardo"}, {"I", db::Value()}});
    conn().execute(insProc, {{"O", 3}, {"T", 99}, {"D", "Archivo"}, {"B", "Archivar"}, {"I", png(Qt::blue)}});
    const char* insEst =
        "INSERT INTO ESTADOS (ORDEN, TAG, DESCRIPCION, IMAGEN, CONFIRMACION_ENVIO) VALUES (:O, :T, :D, :I, :C)";
    conn().execute(insEst, {{"O", 1}, {"T", 12}, {"D", "Urgente"}, {"I", db::Value()}, {"C", true}});
    conn().execute(insEst, {{"O", 2}, {"T", 3}, {"D", "Esperando"}, {"I", png(Qt::green)}, {"C", false}});
    // Inserted with LUIS first, so the expected ANA, LUIS shows that the list comes out sorted.
    conn().execute("INSERT INTO OPERARIOS (OPERARIO, NOMBRE) VALUES ('LUIS', 'Luis Pérez')");
    conn().execute("INSERT INTO OPERARIOS (OPERARIO, NOMBRE) VALUES ('ANA', 'Ana Ruiz')");

    const TablasTaller t = LeeTablasTaller(conn());

    ui::ToggleButtonPanel procesos;
    procesos.setItems(t.procesos);
    ASSERT_EQ(procesos.count(), 3);
    // The object name is "bb" plus the button's caption without its accent, while the tool tip
    // comes from DESCRIPCION.
    EXPECT_EQ(procesos.buttons()[0]->objectName(), "bbReparacion");
    EXPECT_EQ(procesos.buttons()[0]->text(), QStringLiteral("Reparación"));
    EXPECT_EQ(procesos.buttons()[0]->toolTip(), "Reparar");
    EXPECT_EQ(colorIcono(procesos.buttons()[0]), QColor(Qt::red));
    EXPECT_TRUE(procesos.buttons()[1]->icon().isNull());  // no picture, none borrowed
    EXPECT_EQ(procesos.buttons()[2]->objectName(), "bbArchivar");
    // The row with tag 99 has a fixed tool tip; its DESCRIPCION, "Archivo", does not appear.
    EXPECT_EQ(procesos.buttons()[2]->toolTip(), "Archivar/Desarchivar Reparaciones");
    EXPECT_EQ(colorIcono(procesos.buttons()[2]), QColor(Qt::blue));

    ui::ToggleButtonPanel estados;
    estados.setItems(t.estados);
    // Two rows make three buttons, because "<ninguno>" comes first and moves each row one place
    // on: Esperando, second in the table, is button 2.
    ASSERT_EQ(estados.count(), 3);
    EXPECT_EQ(estados.buttons()[0]->text(), "<ninguno>");
    EXPECT_EQ(estados.buttons()[0]->toolTip(), "Borrar estado");
    EXPECT_EQ(estados.tagOf(estados.buttons()[2]), 3);
    EXPECT_EQ(estados.buttons()[2]->toolTip(), "Establecer estado Esperando");
    EXPECT_EQ(colorIcono(estados.buttons()[2]), QColor(Qt::green));
    EXPECT_TRUE(estados.buttons()[1]->icon().isNull());
    // The filter list has no "<ninguno>" entry, so here Esperando is at index 1.
    ASSERT_EQ(t.filtroEstados.size(), 2);
    EXPECT_EQ(t.filtroEstados[1].hint, "Establecer Filtro Estado Esperando");
    EXPECT_TRUE(t.filtroEstados[1].caption.isEmpty());
    EXPECT_TRUE(t.imagenEstado.value(12).isEmpty());
    EXPECT_EQ(t.imagenEstado.value(3), png(Qt::green));
    EXPECT_FALSE(t.imagenEstado.contains(7));
    EXPECT_TRUE(t.confirmacionEnvio.value(12));

    // A blank name leads both operator lists, which puts ANA at index 1 of each.
    EXPECT_EQ(t.nombresOperarios, (QStringList{"", "ANA", "LUIS"}));
    ASSERT_EQ(t.operarios.size(), 3);
    EXPECT_EQ(t.operarios[1].caption, "ANA");
    EXPECT_EQ(t.operarios[1].hint, "Ana Ruiz");

    // The top bar's filters take the pictures and hints of their rows only.
    const QList<ui::ToggleItem> filtros = ItemsFiltroProcesos(t);
    // Nine filters from three rows: the number does not follow the table. The row with tag 4 fills
    // index 3 and the one with tag 1 fills index 0, and the last filter has a hint although no row
    // was inserted for it.
    ASSERT_EQ(filtros.size(), 9);
    EXPECT_EQ(filtros[3].name, "SpeedButton12");
    EXPECT_EQ(filtros[3].hint, "Reparar");
    EXPECT_EQ(filtros[3].picture, png(Qt::red));
    EXPECT_EQ(filtros[0].hint, "Resguardo");
    EXPECT_TRUE(filtros[0].picture.isEmpty());
    EXPECT_EQ(filtros[8].hint, "Mostrar entregados");
}

}  // namespace
