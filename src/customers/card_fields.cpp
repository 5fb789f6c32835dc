/*
 * Attaches typing and leaving rules to the edits of a card. The two free functions connect to an
 * edit's text signals, while SalidaCampos is one event filter shared by many edits: vigila notes
 * each edit's dataset on the edit, and losing the focus leads through eventFilter to sale. There
 * the text is stored first, and the field name then picks the rule.
 */
#include "customers/card_fields.h"

#include "core/utils/identifiers.h"
#include "core/utils/parameters.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/messages.h"

#include <QEvent>
#include <QPalette>

namespace customers {

void MantenMayusculas(ui::DbEdit* e) {
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        if (t == t.toUpper()) return;
        const int c = e->cursorPosition();
        // setText does not emit textEdited, so this does not call itself; it does clear the
        // modified flag and move the cursor, hence the next two lines.
        e->setText(t.toUpper());
        e->setModified(true);  // still the user's text, to be stored
        e->setCursorPosition(c);
    });
}

void ColoreaSegunValidez(QLineEdit* e, bool (*valida)(const QString&)) {
    auto pinta = [e, valida](const QString& t) {
        QPalette p = e->palette();
        p.setColor(QPalette::Text, valida(t) ? QColor(Qt::black) : QColor(Qt::red));
        e->setPalette(p);
    };
    // textChanged also fires for text set by the program, so a loaded record is coloured too.
    QObject::connect(e, &QLineEdit::textChanged, e, pinta);
}

SalidaCampos::SalidaCampos(TDM& dm, QObject* parent, std::function<void(const QString&)> nifRepetido)
    : QObject(parent), dm_(dm), nifRepetido_(std::move(nifRepetido)) {}

void SalidaCampos::vigila(ui::DbEdit* edit, db::Dataset& tabla) {
    // Kept on the edit itself, so one filter can serve edits of different datasets.
    edit->setProperty("salidaTabla", QVariant::fromValue(static_cast<QObject*>(&tabla)));
    edit->installEventFilter(this);
}

bool SalidaCampos::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut)
        if (auto* e = qobject_cast<ui::DbEdit*>(watched))
            if (auto* t = qobject_cast<db::Dataset*>(e->property("salidaTabla").value<QObject*>())) sale(e, *t);
    return QObject::eventFilter(watched, event);
}

void SalidaCampos::sale(ui::DbEdit* e, db::Dataset& t) {
    const QString campo = e->link().fieldName();
    ui::guard([&] {
        // What is typed goes into the field before the rule looks at it.
        if (!e->store()) return;
        const QString texto = e->text();
        if (campo == QLatin1String("DISTRITO")) {
            dm_.BuscaCiudadProvincia(texto, t);
        } else if (campo == QLatin1String("CIUDAD")) {
            if (texto.length() != 5) dm_.BuscaCodigoProvincia(texto, t);
        } else if (campo == QLatin1String("NIF") && utils::GetCalcularNIF()) {
            // A text with a hyphen, such as 12345678-Z, is left as it is.
            if (t.isEditing() && !texto.contains('-')) t["NIF"].setAsString(texto + utils::CalculaLetraNIF(texto));
            // Reads the field again, not `texto`, to include what was just appended.
            if (nifRepetido_ && t.state() == db::DatasetState::Insert) nifRepetido_(t["NIF"].asString());
        }
    });
}

}  // namespace customers
