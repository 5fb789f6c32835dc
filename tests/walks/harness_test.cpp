// The walks' driver itself: what a step does not state fails it. Each case
// runs a one-step walk on a program folder (no program started) whose text
// shows something from the window thread, and reads the failure the walk
// reports.

#include "walks/support/walk.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QTimer>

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
        {"a window too big for the screen",
         [](Paseo& p) {
             Muestra(p, "Grande", QSize(1400, 500));
             p.espera("QDialog", "Grande");
         },
         "tamaño mínimo 1400x500"},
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
