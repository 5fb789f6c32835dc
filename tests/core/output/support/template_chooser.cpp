/*
 * Gives AlAbrir a handler that answers the chooser when it opens, by ticking PDF and clicking a
 * format button, or by rejecting it.
 */
#include "core/output/support/template_chooser.h"

#include "core/startup/support/startup_fixture.h"

#include <QToolButton>

namespace test {

void soloPdf(TFSelInformeFormato* sel) {
    // PDF is checked before the rest are cleared, so there is no moment with no output chosen.
    sel->boton(tsiPDF)->setChecked(true);
    for (TSalidaImpresion s : {tsiPantalla, tsiImpresora, tsiEMAIL, tsiExportacion}) sel->boton(s)->setChecked(false);
}

void eligePdf(const QString& formato, QStringList* ofrecidos, bool cancela, int intentos) {
    AlAbrir<TFSelInformeFormato>(
        [formato, ofrecidos, cancela](TFSelInformeFormato* sel) {
            if (cancela) return sel->reject();
            const QList<QToolButton*> botones = sel->botonesFormato();
            if (ofrecidos)
                for (QToolButton* b : botones) *ofrecidos << b->text();
            soloPdf(sel);
            for (QToolButton* b : botones)
                if (formato.isEmpty() || b->text() == formato) return b->click();
            // Reached when no button matched; rejecting keeps the chooser from staying open.
            sel->reject();
        },
        intentos);
}

}  // namespace test
