/*
 * Finds or creates the article for a line's code, then opens a dialog to complete it. Muestra is
 * the way in: PreparaArticuloRapido must succeed first, because it leaves TArticulos on the
 * article to edit. The dialog's editors work through dsArticulos, and closing it posts or cancels
 * whatever edit is pending in TArticulos.
 */
#include "workshop/editing/quick_article.h"

#include "datamodule/areas/repairs.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/messages.h"

#include <QDialogButtonBox>
#include <QFormLayout>

namespace workshop {

bool PreparaArticuloRapido(TDM& dm, db::Dataset& lineas) {
    // A line dataset without this field is treated like an empty code.
    const db::Field* campo = lineas.findField(QStringLiteral("CODIGO_RECAMBIO"));
    const QString codigo = campo ? campo->asString().trimmed() : QString();
    // No code, no article: one with an empty code would be a broken record.
    if (codigo.isEmpty()) return false;
    db::Dataset& art = *dm.TArticulos;
    if (!art.isActive()) art.open();
    // A known article is left as it is, and nothing from the line overwrites it; the question is
    // only for a new code.
    if (art.findKey({db::Value(codigo)})) return true;
    if (!ui::Messages::askYes(QString::fromUtf8(kPreguntaAltaArticulo))) return false;
    art.append();
    art["CODIGO_ARTICULO"].setAsString(codigo);
    // Description and price are copied only if the line dataset has those fields, since other
    // kinds of lines may lack them.
    if (const db::Field* d = lineas.findField(QStringLiteral("DESCRIPCION")))
        art["DESCRIPCION_ARTICULO"].setValue(d->value());
    if (const db::Field* p = lineas.findField(QStringLiteral("PRECIO"))) art["PRECIO"].setValue(p->value());
    // Posted before the dialog opens, so cancelling there drops later edits but not the new
    // article.
    art.post();
    return true;
}

TFRMArticulosRapido::TFRMArticulosRapido(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FRMArticulosRapido");
    setWindowTitle(QStringLiteral("Entrada Artículo Rápida"));
    auto* form = new QFormLayout(this);
    const struct {
        const char* campo;
        const char* titulo;
    } campos[] = {
        {"CODIGO_ARTICULO", "Código"},
        {"DESCRIPCION_ARTICULO", "Descripción"},
        {"FAMILIA", "Familia"},
        {"CODIGO_BARRAS", "Código de Barras"},
        {"COSTE", "Coste"},
        {"PRECIO", "Precio"},
        {"PRECIO_GARANTIA", "Precio Garantía"},
        {"TIPO_IVA", "Tipo IVA"},
    };
    for (const auto& c : campos) {
        auto* e = new ui::DbEdit;
        e->setObjectName(c.campo);
        e->bind(dm.dsArticulos, c.campo);
        // The code ties the article to the line that asked for it, so it is shown but cannot be
        // edited.
        if (QLatin1String(c.campo) == QLatin1String("CODIGO_ARTICULO")) e->setReadOnly(true);
        form->addRow(QString::fromUtf8(c.titulo), e);
    }
    auto* control = new ui::DbCheckBox(QStringLiteral("Control de Stock"));
    control->setObjectName("CONTROL_STOCK");
    control->bind(dm.dsArticulos, "CONTROL_STOCK");
    form->addRow(control);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(botones, &QDialogButtonBox::accepted, this, &TFRMArticulosRapido::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &TFRMArticulosRapido::reject);
    form->addRow(botones);
}

void TFRMArticulosRapido::accept() {
    // Focus must go before the isEditing test: the write it triggers may be the only change, and
    // testing first could miss it.
    if (!ui::guard([&] {
            if (focusWidget()) focusWidget()->clearFocus();  // the focused editor writes its field
            if (dm_.TArticulos->isEditing()) dm_.TArticulos->post();
        }))
        return;  // refused: the window stays with what was typed
    QDialog::accept();
}

void TFRMArticulosRapido::reject() {
    // The result of the guard is not checked, so the window closes even if the cancel fails.
    ui::guard([&] {
        if (dm_.TArticulos->isEditing()) dm_.TArticulos->cancel();
    });
    QDialog::reject();
}

int TFRMArticulosRapido::Muestra(TDM& dm, db::Dataset& T2, QWidget* parent) {
    // Stays Rejected when there is no code, the user declines the new article or an error stops
    // the work, so callers see these like a cancelled dialog.
    int r = QDialog::Rejected;
    ui::guard([&] {
        if (!PreparaArticuloRapido(dm, T2)) return;
        TFRMArticulosRapido w(dm, parent);
        r = w.exec();
    });
    return r;
}

}  // namespace workshop
