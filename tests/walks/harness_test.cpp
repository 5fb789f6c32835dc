// The walks' driver itself: what a step does not state fails it. Each case
// runs a one-step walk on a program folder (no program started) whose text
// shows something from the window thread, and reads the failure the walk
// reports.

#include "walks/support/walk.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

using walk::Paseo;

// The failures a one-day walk with this text reports, joined.
QString Fallos(const std::function<void(Paseo&)>& texto) {
    qputenv("BRENVO_WALK_DIAS", "1");
    ::testing::TestPartResultArray r;
    {
        Paseo p("arnes");
        ::testing::ScopedFakeTestPartResultReporter espia(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &r);
        p.recorre([&] {
            p.paso("El paso");
            texto(p);
        });
    }
    QStringList t;
    for (int i = 0; i < r.size(); ++i) t << QString::fromStdString(r.GetTestPartResult(i).message());
    return t.join("\n");
}

// A dialog of the window's own, shown on the window thread.
void Muestra(Paseo& p, const QString& titulo, QSize minimo = {}) {
    p.actua([titulo, minimo] {
        auto* d = new QDialog;
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setWindowTitle(titulo);
        if (minimo.isValid()) d->setMinimumSize(minimo);
        d->show();
    });
}

// A window that shows without taking the focus, as an alert does; gone
// again at once when `sevaSola`.
void Alerta(Paseo& p, bool sevaSola) {
    p.actua([sevaSola] {
        auto* w = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->setWindowTitle("Aviso");
        w->show();
        if (sevaSola) w->hide();
    });
}

enum class Campo { Linea, Mayusculas, Parrafo };

// A dialog with one focused field (a line, a line that takes capitals only,
// a paragraph) holding `previo`; types `texto` into it with teclea, or over
// it with reescribe, and fails with what the field holds if it is not
// `queda`.
std::function<void(Paseo&)> Teclea(Campo campo, const QString& previo, bool encima, const QString& texto,
                                   const QString& queda) {
    return [=](Paseo& p) {
        p.actua([campo, previo] {
            auto* d = new QDialog;
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->setWindowTitle("Campo");
            QWidget* w = nullptr;
            if (campo == Campo::Parrafo) {
                auto* t = new QPlainTextEdit(d);
                t->setPlainText(previo);
                t->moveCursor(QTextCursor::End);
                w = t;
            } else {
                auto* l = new QLineEdit(previo, d);
                if (campo == Campo::Mayusculas)
                    l->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-ZÁÉÍÓÚÜÑ ]*"), l));
                w = l;
            }
            (new QVBoxLayout(d))->addWidget(w);
            w->setFocus();
            d->show();
        });
        p.espera("QDialog", "Campo");
        if (encima) p.reescribe(texto);
        else p.teclea(texto);
        const QString hay = p.gui([] {
            QWidget* f = QApplication::focusWidget();
            if (auto* l = qobject_cast<QLineEdit*>(f)) return l->text();
            if (auto* t = qobject_cast<QPlainTextEdit*>(f)) return t->toPlainText();
            return QString("(sin campo con el foco)");
        });
        if (hay != queda) throw walk::Fallo(QString("el campo tiene \"%1\"").arg(hay).toStdString());
    };
}

struct Caso {
    const char* que;
    std::function<void(Paseo&)> texto;
    const char* falla;  // empty: the walk passes
};

TEST(Arnes, loQueElPasoNoDiceLoHaceFallar) {
    const Caso casos[] = {
        {"a notice nobody expected", [](Paseo& p) { p.actua([] { ui::Messages::notice("Hecho."); }); },
         "mensaje inesperado: notice: Hecho."},
        {"an information nobody expected",
         [](Paseo& p) { p.actua([] { ui::Messages::information("Importación completada."); }); },
         "mensaje inesperado: information: Importación completada."},
        {"the expected message, answered",
         [](Paseo& p) {
             p.responde(ui::MessageKind::Confirmation, "¿Seguro?", ui::Result::No);
             p.actua([] {
                 if (ui::Messages::askYes("¿Seguro?")) ui::Messages::error("respondió sí");
             });
         },
         ""},
        {"another text than the expected one",
         [](Paseo& p) {
             p.responde(ui::MessageKind::Warning, "Falta el NIF.", ui::Result::Ok);
             p.actua([] { ui::Messages::warning("Falta el nombre."); });
         },
         "mensaje inesperado: warning: Falta el nombre."},
        {"an expected message that never came",
         [](Paseo& p) { p.responde(ui::MessageKind::Information, "Hecho.", ui::Result::Ok); },
         "no salió el mensaje esperado: information: Hecho."},
        {"a QMessageBox of the window's own",
         [](Paseo& p) { p.actua([] { QMessageBox::warning(nullptr, "Aviso", "Sin papel."); }); },
         "mensaje inesperado: warning: Sin papel. (QMessageBox)"},
        {"a QMessageBox of the window's own, expected",
         [](Paseo& p) {
             p.responde(ui::MessageKind::Confirmation, "¿Salir?", ui::Result::Yes);
             p.actua([] {
                 if (QMessageBox::question(nullptr, "Salir", "¿Salir?") != QMessageBox::Yes)
                     ui::Messages::error("respondió no");
             });
         },
         ""},
        {"a dialog the step did not wait for", [](Paseo& p) { Muestra(p, "Selección Aparatos Clientes"); },
         "se abrió una ventana que el paso no esperaba: QDialog \"Selección Aparatos Clientes\""},
        {"a dialog the step waited for",
         [](Paseo& p) {
             Muestra(p, "Ficha de Cliente");
             p.espera("QDialog", "Ficha de Cliente");
         },
         ""},
        {"an alert that shows without the focus, nobody waiting", [](Paseo& p) { Alerta(p, false); },
         "se abrió una ventana que el paso no esperaba: QWidget \"Aviso\""},
        {"an alert that shows without the focus and goes at once, waited for",
         [](Paseo& p) {
             Alerta(p, true);
             p.espera("QWidget", "Aviso");
         },
         ""},
        {"a window too big for the screen",
         [](Paseo& p) {
             Muestra(p, "Grande", QSize(1400, 500));
             p.espera("QDialog", "Grande");
         },
         "tamaño mínimo 1400x500"},
        // What a Spanish user types, as the keyboard sends it: one key
        // event per character, with its text, through the field's own
        // key handling and validator.
        {"a name with accents and ñ", Teclea(Campo::Linea, "", false, "MARÍA PEÑA", "MARÍA PEÑA"), ""},
        {"small letters, a diaeresis and the euro sign",
         Teclea(Campo::Linea, "", false, "año, pingüino: 12,50 €", "año, pingüino: 12,50 €"), ""},
        {"a character outside the basic plane", Teclea(Campo::Linea, "", false, "ok 😀", "ok 😀"), ""},
        {"typed over what the field held", Teclea(Campo::Linea, "ANA", true, "ÁNGELES", "ÁNGELES"), ""},
        {"the validator drops what it does not take", Teclea(Campo::Mayusculas, "", false, "PEÑa1 ÍÑ", "PEÑ ÍÑ"), ""},
        {"a paragraph",
         Teclea(Campo::Parrafo, "Revisión: ", false, "caña rota, pieza nº 3", "Revisión: caña rota, pieza nº 3"), ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const QString f = Fallos(c.texto);
        if (QString(c.falla).isEmpty()) EXPECT_TRUE(f.isEmpty()) << f.toStdString();
        else {
            EXPECT_TRUE(f.contains(QString::fromUtf8(c.falla))) << f.toStdString();
            // The failure names the step.
            EXPECT_TRUE(f.contains("paso 1 \"El paso\"")) << f.toStdString();
        }
    }
}

}  // namespace
