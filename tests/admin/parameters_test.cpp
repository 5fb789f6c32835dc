// The parameters window through its controls, after a start-up as a user:
// every field of both records edited, saved, read back from the database
// and shown again; the particular loads and saves; a number that is no
// number and a refused save changing nothing.

#include "admin/admin_fixture.h"
#include "admin/parameters_window.h"

#include "common/parameters.h"
#include "platform/db/query.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <map>

namespace {

using admin::NombreControl;
using admin::TFParametros;
using P = TipoParametrosDefecto;
using U = TipoParametrosUsuario;

// What a control shows, its own parts included, as one text.
QString estado(QWidget* w) {
    QStringList partes;
    // The control itself comes first, then its descendants, so a composite control is described by
    // its parts. Two windows built alike give the parts in the same order, which makes their texts
    // comparable.
    QList<QWidget*> todos = {w};
    todos += w->findChildren<QWidget*>();
    for (QWidget* x : todos) {
        // The state goes in as Qt's number, so a half-checked box (1) differs from a checked one
        // (2). Further down, the line edit inside a combo box or date edit is skipped, because its
        // parent has already given that text.
        if (auto* c = qobject_cast<QCheckBox*>(x)) partes << QString::number(c->checkState());
        else if (auto* r = qobject_cast<QRadioButton*>(x)) partes << (r->isChecked() ? "1" : "0");
        else if (auto* c = qobject_cast<QComboBox*>(x)) partes << c->currentText();
        else if (auto* d = qobject_cast<QDateEdit*>(x)) partes << d->date().toString(Qt::ISODate);
        else if (auto* l = qobject_cast<QLineEdit*>(x);
                 l && !qobject_cast<QComboBox*>(l->parentWidget()) && !qobject_cast<QDateEdit*>(l->parentWidget()))
            partes << l->text();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(x)) partes << m->toPlainText();
        else if (auto* t = qobject_cast<QTreeWidget*>(x))
            partes << (t->currentItem() && t->currentItem()->isSelected() ? t->currentItem()->text(0) : "-");
        else if (auto* lw = qobject_cast<QListWidget*>(x))
            for (int i = 0; i < lw->count(); ++i) partes << QString::number(lw->item(i)->checkState());
    }
    return partes.join('|');
}

// The value of a record's field as text, through its descriptor.
template <class R>
QString valor(const R& r, const ColumnaParametro<R>& c) {
    // The descriptor holds a pointer to member in a variant. Visiting it picks the code for the
    // field's type; int, double and bool all end in QString::number, so true reads "1".
    return std::visit(
        [&](auto m) -> QString {
            const auto& x = r.*m;
            using V = std::remove_cvref_t<decltype(x)>;
            if constexpr (std::is_same_v<V, QString>) return x;
            else if constexpr (std::is_same_v<V, QDate>) return x.toString(Qt::ISODate);
            else return QString::number(x);
        },
        c.miembro);
}

// Tests share one cycle: set the running records, open the window, act on its controls, press
// save, and read the records back with leidos() for comparison.
class Parametros_ : public test::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sql("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('01', 'Central')");
        sql("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('02', 'Tienda')");
        // The states are replaced by three known ones whose tags differ from their places: rows 0,
        // 1 and 2 carry the tags 3, 5 and 7. A test can then tell a saved tag from a saved row
        // number.
        sql("DELETE FROM ESTADOS");
        int orden = 1;
        for (int tag : {3, 5, 7})
            sql("INSERT INTO ESTADOS (ORDEN, DESCRIPCION, TAG) VALUES (:O, :D, :T)",
                {{"O", orden++}, {"D", QString("Estado %1").arg(tag)}, {"T", tag}});
        // Runs after the inserts, so the start-up and the windows opened later find these rows.
        ASSERT_NO_FATAL_FAILURE(arrancaComo(usuario_));
    }
    std::unique_ptr<TFParametros> abre() {
        // The window shows the running records, so a test that wants particular values sets them
        // before this call. The caller owns the window.
        auto v = std::make_unique<TFParametros>(conexion());
        muestra(v.get());
        return v;
    }
    QWidget* control(TFParametros& v, bool usuario, const QString& campo) {
        // Gives null when the window has no control of that name.
        return v.findChild<QWidget*>(NombreControl(usuario, campo));
    }
    // The character length of each text column of a table.
    std::map<QString, int> longitudes(const QString& tabla) {
        std::map<QString, int> l;
        // Firebird pads the names in its system tables with blanks, hence the TRIM. A column that
        // holds no text has a null length and is entered as 0, which cambia() reads as no limit
        // known.
        db::Query q(conn(),
                    "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF "
                    "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = :T");
        q.setParam("T", tabla);
        q.execute();
        while (q.next()) l[q.value(0).asString()] = q.value(1).isNull() ? 0 : int(q.value(1).asInt());
        return l;
    }
    // Shows the page of a control, as the user turns to it.
    static void aLaPagina(TFParametros& v, QWidget* w) {
        // Climbs from the control to the window. An ancestor that is a page of the tabs gets a
        // valid index and is brought to the front; for the others indexOf gives -1.
        for (QWidget* x = w; x; x = x->parentWidget())
            if (int i = v.paginas()->indexOf(x); i >= 0) v.paginas()->setCurrentIndex(i);
    }
    // Gives the control a value other than the one it shows, as a user does.
    enum class Numero { No, Entero, Decimal };
    template <class R>
    static Numero numero(const ColumnaParametro<R>& c) {
        // Looks at the type of the member alone, through declval, so no record is needed. A bool
        // or a text gives No.
        return std::visit(
            [](auto m) {
                using V = std::remove_reference_t<decltype(std::declval<R&>().*m)>;
                return std::is_same_v<V, int>      ? Numero::Entero
                       : std::is_same_v<V, double> ? Numero::Decimal
                                                   : Numero::No;
            },
            c.miembro);
    }
    // Picks the gesture by the kind of control, and the order of the branches matters: an editable
    // combo box is caught before the plain one. A control that matches no class is treated as a
    // folder field if it has an inner "_texto" edit, otherwise as a group of radio buttons.
    void cambia(TFParametros& v, QWidget* w, int n, int longitud, Numero numero) {
        aLaPagina(v, w);
        // Lets pending events run, so the page just turned to is laid out before positions in it
        // are clicked.
        QTest::qWait(0);
        // Cut to the column so that the database accepts it: n = 12 gives "T12", but "T1" in a
        // column of two characters. Without a known length, eight characters are the limit.
        const QString texto = QString("T%1").arg(n).left(longitud > 0 ? longitud : 8);
        if (auto* c = qobject_cast<QCheckBox*>(w)) {
            // Six pixels from the left edge hits the box itself; the middle of a wide control
            // could lie beyond its label, where a click does nothing.
            QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2));
        } else if (auto* d = qobject_cast<QDateEdit*>(w)) {
            d->setDate(QDate(2026, 3, 4));
        } else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) {
            teclea(c->lineEdit(), texto);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            c->setFocus();
            // Moves to the next entry, which changes the value as long as the box does not already
            // stand on its last one.
            QTest::keyClick(c, Qt::Key_Down);
        } else if (auto* l = qobject_cast<QLineEdit*>(w)) {
            // Typed as a Spanish user would, with a decimal comma: n = 7 gives "7,25" for a
            // decimal field and "9" for an integer one.
            teclea(l, numero == Numero::Decimal  ? QString("%1,25").arg(n)
                      : numero == Numero::Entero ? QString::number(n + 2)
                                                 : texto);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            teclea(m, "SELECT NUMERO FROM REPARACIONES ");
        } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
            QTreeWidgetItem* ultimo = t->topLevelItem(t->topLevelItemCount() - 1);
            // The rectangle of an item is relative to the viewport, so the row has to be scrolled
            // into view before its centre can be clicked.
            t->scrollToItem(ultimo);
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(ultimo).center());
        } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
            lw->setFocus();
            lw->setCurrentRow(0);
            // Space toggles the check mark of the current row, here the first.
            QTest::keyClick(lw, Qt::Key_Space);
        } else if (auto* texto_ = w->findChild<QLineEdit*>(w->objectName() + "_texto")) {
            const QString carpeta = tempPath(texto);
            // The window refuses a folder that does not exist, so it is created before its path is
            // typed.
            QDir().mkpath(carpeta);
            teclea(texto_, carpeta);
        } else {
            for (QRadioButton* r : w->findChildren<QRadioButton*>())
                if (!r->isChecked()) {
                    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
                    // One click is enough. Going on would click the later buttons too, as they are
                    // unchecked as well.
                    break;
                }
        }
    }
    bool guarda(TFParametros& v) {
        QTest::mouseClick(v.findChild<QPushButton*>("btnGuardar"), Qt::LeftButton);
        // Success is read from the absence of messages, so a message left over from earlier would
        // make a good save look refused.
        return msgs_->count() == 0;
    }
    // The records as the next start-up reads them.
    std::pair<P, U> leidos() {
        // Fresh records filled from the database, not the running ones, so a value that was
        // changed in memory but never written shows up as a difference.
        P p;
        p.Carga(conn());
        U u;
        // Set before loading, because the user's record is looked up by this name.
        u.Usuario = ParametrosUsuario.Usuario;
        u.Carga(conn());
        return {p, u};
    }
};

TEST_F(Parametros_, EveryFieldIsEditedOnceSavedAndShownAgain) {
    const std::map<QString, int> largoP = longitudes("PARAMETROS"), largoU = longitudes("PARAMETROS_USUARIO");
    // Copies of the running records, taken before the window can change them; the comparison after
    // saving needs the old values.
    const P antesP = Parametros;
    const U antesU = ParametrosUsuario;
    auto v = abre();
    for (int i = 0; i < v->paginas()->count(); ++i) {
        v->paginas()->setCurrentIndex(i);
        captura(v.get(), QString("parametros-%1").arg(i));
    }
    std::map<QString, QString> mostrado;
    int n = 0;
    // Handles one field: finds its control, changes it and notes what it then shows. An ASSERT in
    // here leaves the lambda, not the test, so the remaining fields are still tried.
    auto recorre = [&](bool usuario, const char* campo, const char* columna, Numero tipo) {
        SCOPED_TRACE(NombreControl(usuario, campo).toStdString());
        const QList<QWidget*> hay = v->findChildren<QWidget*>(NombreControl(usuario, campo));
        // A derived field takes its value from another one on saving, so it must have no control
        // of its own.
        if (admin::CampoDerivado(usuario, campo)) {
            EXPECT_TRUE(hay.isEmpty()) << "follows another field";
            return;
        }
        ASSERT_EQ(hay.size(), 1) << "every field has one control";
        const auto& largos = usuario ? largoU : largoP;
        const auto l = largos.find(QString::fromLatin1(columna));
        // The counter grows with each control, so neighbouring text fields get different values
        // and a swapped pair would be noticed. A column missing from the map counts as one without
        // a known length.
        cambia(*v, hay[0], ++n, l == largos.end() ? 0 : l->second, tipo);
        mostrado[NombreControl(usuario, campo)] = estado(hay[0]);
    };
    for (const auto& c : P::Columnas()) recorre(false, c.campo, c.columna, numero(c));
    for (const auto& c : U::Columnas()) recorre(true, c.campo, c.columna, numero(c));
    ASSERT_TRUE(guarda(*v)) << msgs_->texts().join("|").toStdString();
    v.reset();

    // Read back as a new start does: every field changed, then the window
    // shows what it showed before saving.
    auto [p, u] = leidos();
    for (const auto& c : P::Columnas()) {
        if (admin::CampoDerivado(false, c.campo)) continue;
        EXPECT_NE(valor(p, c), valor(antesP, c)) << c.campo;
    }
    for (const auto& c : U::Columnas()) {
        if (admin::CampoDerivado(true, c.campo)) continue;
        EXPECT_NE(valor(u, c), valor(antesU, c)) << c.campo;
    }
    // The derived fields were skipped by the loops above, so their links to the fields they follow
    // are checked one by one.
    EXPECT_EQ(p.Autoedicion, u.F9Opcional) << "F9 setting also saved as the general one";
    EXPECT_EQ(p.NumeroReadOnly, !p.ResguardoEditable);
    EXPECT_EQ(p.CambiarPago, p.CambiarPagoFactura);
    EXPECT_EQ(u.BotonesFiltro, antesU.BotonesFiltro) << "the main window's own";
    // The reopened window reads the running records, so these are replaced by what came from the
    // database; otherwise the window might show values that were never stored.
    Parametros = p;
    ParametrosUsuario = u;
    v = abre();
    for (const auto& [nombre, texto] : mostrado)
        EXPECT_EQ(estado(v->findChild<QWidget*>(nombre)), texto) << nombre.toStdString();
}

// The fields shown in another form than they are stored.
TEST_F(Parametros_, ParticularLoadsAndSaves) {
    // The steps run in the order of the members, with the window opened after "antes" and saved
    // after "enVentana". The check gets the records as read from the database.
    struct Caso {
        const char* nombre;
        std::function<void()> antes;  // on the running records
        std::function<void(TFParametros&)> enVentana;
        std::function<void(const P&, const U&)> comprueba;
    };
    auto radio = [](TFParametros& v, const QString& control, int i) {
        // The buttons of a group are named after the control plus their index, so
        // "P_TipoFacturacion_1" is the one that saves "A".
        return v.findChild<QRadioButton*>(control + "_" + QString::number(i));
    };
    const Caso casos[] = {
        {"billing kind empty shows and saves a delivery note", [] { Parametros.TipoFacturacion.clear(); },
         [&](TFParametros& v) { EXPECT_TRUE(radio(v, "P_TipoFacturacion", 1)->isChecked()); },
         [](const P& p, const U&) { EXPECT_EQ(p.TipoFacturacion, "A"); }},
        {"untouched values are written back",
         [] {
             Parametros.Confidencialidad = 2;
             Parametros.PDFResguardo = "<ninguno>";
             Parametros.PDFFacturaVentas = "Factura.rep";
             Parametros.Pagada = false;
             Parametros.Descuento = 12.5;
         },
         [](TFParametros& v) {
             // 12.5 is shown with a comma, as the Spanish locale of the fixture writes it.
             EXPECT_EQ(v.findChild<QLineEdit*>("P_Descuento")->text(), "12,5");
             // The stored 2 appears as the half-checked state, which is 1 in Qt's own numbering,
             // so the field cannot be a plain copy of the check state.
             EXPECT_EQ(v.findChild<QCheckBox*>("P_Confidencialidad")->checkState(), Qt::PartiallyChecked);
         },
         [](const P& p, const U&) {
             EXPECT_EQ(p.Confidencialidad, 2);
             EXPECT_EQ(p.PDFResguardo, "<ninguno>");
             EXPECT_EQ(p.PDFFacturaVentas, "Factura.rep");
             EXPECT_FALSE(p.Pagada);
             EXPECT_DOUBLE_EQ(p.Descuento, 12.5);
         }},
        {"default process by its tag, whatever its place", [] { Parametros.ProcesoPorDefecto = 4; },
         [](TFParametros& v) {
             auto* t = v.findChild<QTreeWidget*>("P_ProcesoPorDefecto");
             ASSERT_TRUE(t->currentItem());
             // The tag stands in the second column of the row, so the check does not depend on
             // where the row is placed.
             EXPECT_EQ(t->currentItem()->text(1), "4");
         },
         [](const P& p, const U&) { EXPECT_EQ(p.ProcesoPorDefecto, 4); }},
        {"states checked give two digits each, no blanks", [] { Parametros.EstadosCambioEnDomicilio.clear(); },
         [](TFParametros& v) {
             auto* l = v.findChild<QListWidget*>("P_EstadosCambioEnDomicilio");
             aLaPagina(v, l);
             l->setFocus();
             // Rows 0 and 2 are the states with tags 3 and 7 from SetUp, hence "[03,07]" after
             // saving.
             for (int fila : {0, 2}) {
                 l->setCurrentRow(fila);
                 QTest::keyClick(l, Qt::Key_Space);
             }
         },
         [](const P& p, const U&) { EXPECT_EQ(p.EstadosCambioEnDomicilio, "[03,07]"); }},
        // Opening a drop-down fills it afresh: a payment method's box then
        // shows nothing until one is picked, the carrier's "LO RECOGERA",
        // the condition's the text it had.
        {"drop-downs opened",
         [this] {
             // The rows are there before the window opens, so the drop-downs have the stored
             // values to offer.
             conn().execute("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO) VALUES ('RECIBO')");
             conn().execute("INSERT INTO AGENCIAS (AGENCIA) VALUES ('SEUR')");
             conn().execute("INSERT INTO CONDICIONES (CONDICION) VALUES ('NUEVO')");
             Parametros.FormaDePago = "RECIBO";
             Parametros.FormaDePagoFactura = "RECIBO";
             Parametros.Agencia = "SEUR";
             Parametros.Condicion = "USADO";
         },
         [](TFParametros& v) {
             const std::pair<const char*, const char*> abiertos[] = {
                 {"P_FormaDePagoFactura", ""}, {"P_Agencia", "LO RECOGERA"}, {"P_Condicion", "USADO"}};
             for (const auto& [nombre, texto] : abiertos) {
                 auto* c = v.findChild<QComboBox*>(nombre);
                 ASSERT_TRUE(c) << nombre;
                 aLaPagina(v, c);
                 c->setFocus();
                 // F4 opens the list and fills it. Escape then closes it without a choice, so
                 // whatever the box shows afterwards comes from the filling alone.
                 QTest::keyClick(c, Qt::Key_F4);
                 ASSERT_TRUE(c->view()->isVisible()) << nombre;
                 QTest::keyClick(c->view(), Qt::Key_Escape);
                 EXPECT_EQ(c->currentText(), texto) << nombre;
             }
             // This box held the same value but was never opened, so it keeps its text and saves
             // it.
             EXPECT_EQ(v.findChild<QComboBox*>("P_FormaDePago")->currentText(), "RECIBO");
         },
         [](const P& p, const U&) {
             EXPECT_EQ(p.FormaDePagoFactura, "");
             EXPECT_EQ(p.FormaDePago, "RECIBO");
             EXPECT_EQ(p.Agencia, "LO RECOGERA");
             EXPECT_EQ(p.Condicion, "USADO");
         }},
        {"the first warehouse row saves no warehouse", [] { Parametros.AlmacenSustitutos = "02"; },
         [](TFParametros& v) {
             auto* t = v.findChild<QTreeWidget*>("P_AlmacenSustitutos");
             // Starting on "02" makes sure that the empty value saved later comes from the click
             // on the first row.
             EXPECT_EQ(t->currentItem()->text(0), "02");
             aLaPagina(v, t);
             QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->topLevelItem(0)).center());
         },
         [](const P& p, const U&) { EXPECT_EQ(p.AlmacenSustitutos, ""); }},
        {"the SMTP password is masked and stored enciphered", [] { Parametros.SMTPpassword.clear(); },
         [](TFParametros& v) {
             auto* l = v.findChild<QLineEdit*>("P_SMTPpassword");
             EXPECT_EQ(l->echoMode(), QLineEdit::Password);
             aLaPagina(v, l);
             teclea(l, "clave-smtp");
         },
         [this](const P& p, const U&) {
             EXPECT_EQ(p.SMTPpassword, "clave-smtp");
             // Read straight from the column, because loading the record gives back the plain
             // password that the check above compares.
             const QString guardada = scalar("SELECT SMTPPASSWORD FROM PARAMETROS WHERE ID = 0").asString();
             EXPECT_FALSE(guardada.contains("clave-smtp"));
             EXPECT_TRUE(guardada.startsWith("{CRIPTA2}"));
         }},
    };
    // The cases share one database and the running records, so what one saves is still there for
    // the next; each therefore sets the fields it looks at.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.antes();
        auto v = abre();
        c.enVentana(*v);
        ASSERT_TRUE(guarda(*v)) << msgs_->texts().join("|").toStdString();
        auto [p, u] = leidos();
        c.comprueba(p, u);
        EXPECT_EQ(Parametros.TipoFacturacion, p.TipoFacturacion) << "the running record is the saved one";
    }
}

// A value that is no number, and a save the database refuses, change
// nothing: neither the database nor the running records.
TEST_F(Parametros_, ABadValueOrARefusedSaveChangesNothing) {
    const QString antes = scalar("SELECT CLIENTESREFERENCIA1 FROM PARAMETROS WHERE ID = 0").asString();
    // "texto" is typed into the field named by "usuario" and "campo", and "mensaje" is the exact
    // refusal expected.
    struct Caso {
        const char* nombre;
        bool usuario;
        const char* campo;
        QString texto;
        QString mensaje;  // empty: the database's own
    };
    // The first three values are refused by the window with its own words. The last is a valid
    // text for the control, but its 400 characters do not fit the column, so the database refuses
    // it.
    const Caso casos[] = {
        {"integer", false, "PlazoReparacion", "12a",
         QStringLiteral("«12a» no es un número entero válido (Plazo reparación).")},
        {"decimal", false, "DPP", "1.2.3", QStringLiteral("«1.2.3» no es un número válido (Descuento P.P.).")},
        {"folder", false, "DirectorioDocumentos", "/no/existe",
         QStringLiteral("La carpeta «/no/existe» no existe (Directorio Documentos).")},
        {"longer than the user's column", true, "DE", QString(400, 'x'), {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto v = abre();
        QLineEdit* referencia = v->findChild<QLineEdit*>("P_ClientesReferencia1");
        aLaPagina(*v, referencia);
        // A good value beside the bad one: if anything were written or taken over before the
        // refusal, it would show in this field.
        teclea(referencia, "Nueva");
        auto* l = v->findChild<QLineEdit*>(NombreControl(c.usuario, c.campo));
        // A folder field is a composite whose name belongs to the outer widget, so the line edit
        // is found under the "_texto" name instead.
        if (!l) l = v->findChild<QLineEdit*>(NombreControl(c.usuario, c.campo) + "_texto");
        aLaPagina(*v, l);
        teclea(l, c.texto);
        EXPECT_FALSE(guarda(*v));
        ASSERT_EQ(msgs_->count(), 1);
        EXPECT_EQ(msgs_->messages()[0].kind, ui::MessageKind::Error);
        if (!c.mensaje.isEmpty()) {
            EXPECT_EQ(msgs_->messages()[0].text, c.mensaje);
            // Checked for the window's own refusals, which know the field at fault; a refusal by
            // the database names none here.
            EXPECT_EQ(QApplication::focusWidget(), l) << "the focus goes to the field";
        }
        // Has to be emptied before the next case, since both the count above and guarda() look at
        // the total.
        msgs_->clear();
        EXPECT_EQ(scalar("SELECT CLIENTESREFERENCIA1 FROM PARAMETROS WHERE ID = 0").asString(), antes);
        EXPECT_NE(Parametros.ClientesReferencia1, "Nueva");
        EXPECT_TRUE(v->isVisible());
    }
}

TEST_F(Parametros_, TheF9SettingTakesEffectAtOnce) {
    // Both the setting and the data source start switched off, so one click turns the setting on
    // and any change in autoEdit must come from the save.
    ParametrosUsuario.F9Opcional = false;
    dm().dsTReparaciones->setAutoEdit(false);
    auto v = abre();
    auto* f9 = v->findChild<QCheckBox*>("U_F9Opcional");
    aLaPagina(*v, f9);
    QTest::mouseClick(f9, Qt::LeftButton, {}, QPoint(6, f9->height() / 2));
    ASSERT_TRUE(guarda(*v));
    // The data module was created before the window and is not reopened, so the save itself must
    // have reached its data source.
    EXPECT_TRUE(dm().dsTReparaciones->autoEdit());
    EXPECT_TRUE(Parametros.Autoedicion);
    EXPECT_TRUE(v->isVisible()) << "the window stays open after saving";
}

}  // namespace
