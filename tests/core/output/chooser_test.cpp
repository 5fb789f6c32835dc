/*
 * Drives the template chooser window as a user would, with clicks sent while its modal loop runs.
 * The fixture fills a temporary folder with four files, and each test opens the window on a
 * folder, then reads the chosen template, the set of outputs and the return code. The output
 * toggles live in the window object and outlast a call, while the PDF checkbox is written to the
 * output singleton.
 */
#include "core/output/document_output.h"
#include "core/output/template_chooser.h"
#include "platform/ui/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

QStringList captions(const QList<QToolButton*>& buttons) {
    QStringList out;
    for (QToolButton* b : buttons) out << b->text();
    return out;
}

class ChooserTest : public ::testing::Test {
protected:
    // Just two of the four names end in .fr3; "notas.txt" and "Zeta.FR3.bak" are there to be left
    // out of the list.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char* name : {"Standard.fr3", "Agrupado.fr3", "notas.txt", "Zeta.FR3.bak"}) {
            QFile f(dir_.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QString folder() const { return dir_.path() + '/'; }

    // Runs the chooser and, once it shows, does `step`.
    int choose(TFSelInformeFormato& w, const std::function<void()>& step) {
        // Queued before the call blocks, the step runs as soon as the window's event loop turns.
        // It must close the window, by a template click or reject(), or the call never returns.
        QTimer::singleShot(0, &w, step);
        return w.SeleccionaNombreFormato(folder());
    }

    QTemporaryDir dir_;
};

TEST_F(ChooserTest, ListsTheFoldersTemplatesAndReturnsTheClickedOneWithTheOutputs) {
    TFSelInformeFormato w;
    EXPECT_EQ(w.windowTitle(), "Seleccione el Formato");
    int shown = 0;
    const int rc = choose(w, [&] {
        shown = int(w.botonesFormato().size());
        w.boton(tsiPDF)->click();
        w.boton(tsiEMAIL)->click();
        // The buttons are sorted by name, so index 1 is "Standard". This click comes last because
        // it closes the window.
        w.botonesFormato().at(1)->click();
    });
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(captions(w.botonesFormato()), (QStringList{"Agrupado", "Standard"}));
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(w.FormatoSeleccionado, "Standard");
    EXPECT_EQ(w.SalidasImpresion, (TSalidasImpresion{tsiPDF, tsiEMAIL}));
    EXPECT_EQ(w.formatoExportacion(), tfeXLSX);

    // "Salir": no template; the toggles stay as they were for the next call.
    EXPECT_EQ(choose(w, [&] { w.reject(); }), 2);
    EXPECT_TRUE(w.FormatoSeleccionado.isEmpty());
    EXPECT_EQ(w.SalidasImpresion, (TSalidasImpresion{tsiPDF, tsiEMAIL}));
}

TEST_F(ChooserTest, ThePreviewNeverGoesWithAnotherOutputAndOneOutputStaysChosen) {
    struct Case {
        std::vector<TSalidaImpresion> clicks;
        TSalidasImpresion expected;
    };
    const Case cases[] = {
        {{}, {tsiPantalla}},               // preview when first created
        {{tsiImpresora}, {tsiImpresora}},  // another output releases the preview
        {{tsiPDF, tsiExportacion}, {tsiPDF, tsiExportacion}},
        {{tsiPDF, tsiExportacion, tsiPantalla}, {tsiPantalla}},  // the preview releases the others
        {{tsiPantalla}, {tsiImpresora}},                         // releasing the preview alone prints
        {{tsiPDF, tsiPDF}, {tsiPDF}},                            // the last output cannot be released
    };
    // A new window for each case, since the toggles would otherwise carry over from the one
    // before.
    for (const Case& c : cases) {
        TFSelInformeFormato w;
        choose(w, [&] {
            for (TSalidaImpresion s : c.clicks) w.boton(s)->click();
            w.botonesFormato().at(0)->click();
        });
        EXPECT_EQ(w.SalidasImpresion, c.expected) << "tras " << c.clicks.size() << " pulsaciones";
    }
}

TEST_F(ChooserTest, ShowPdfIsCopiedToTheOutputAndAnEmptyFolderIsSaidSo) {
    TFSelInformeFormato w;
    auto& st = output::SalidaDocumentos::instancia();
    st.abrirPdfTrasExportar = true;
    choose(w, [&] {
        w.findChild<QCheckBox*>()->setChecked(false);
        w.botonesFormato().at(0)->click();
    });
    EXPECT_FALSE(st.abrirPdfTrasExportar);
    // Set back to true because the singleton outlives this test.
    st.abrirPdfTrasExportar = true;

    QTemporaryDir empty;
    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Warning,
                QStringLiteral("No hay formatos de impresión en la carpeta \"%1/\".").arg(empty.path()),
                ui::Result::Ok);
    // Called without a step: the warning must replace the window, as nothing here would close it.
    // The name chosen just before must be cleared too.
    EXPECT_EQ(w.SeleccionaNombreFormato(empty.path() + '/'), 2);
    EXPECT_TRUE(w.FormatoSeleccionado.isEmpty());
}

}  // namespace
