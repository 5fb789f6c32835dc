/*
 * Builds a modal message box from a list of results, turning each result into a Qt standard button
 * and the message kind into an icon. The buttons are remembered next to the results they stand
 * for, so the pressed one leads back to the caller's own value. When a responder is set, no box is
 * built and the responder's answer is returned instead.
 */
#include "core/utils/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace utils {

namespace {

// Not reversible: All and YesToAll both become Qt's YesToAll, so the caller's result can't be
// recovered from the standard button.
QMessageBox::StandardButton standard(ui::Result r) {
    switch (r) {
    case ui::Result::Ok: return QMessageBox::Ok;
    case ui::Result::Cancel: return QMessageBox::Cancel;
    case ui::Result::Abort: return QMessageBox::Abort;
    case ui::Result::Retry: return QMessageBox::Retry;
    case ui::Result::Ignore: return QMessageBox::Ignore;
    case ui::Result::Yes: return QMessageBox::Yes;
    case ui::Result::No: return QMessageBox::No;
    case ui::Result::All: return QMessageBox::YesToAll;
    case ui::Result::NoToAll: return QMessageBox::NoToAll;
    case ui::Result::YesToAll: return QMessageBox::YesToAll;
    case ui::Result::Close: return QMessageBox::Close;
    default: return QMessageBox::NoButton;
    }
}

QMessageBox::Icon icon(ui::MessageKind k) {
    switch (k) {
    case ui::MessageKind::Error: return QMessageBox::Critical;
    case ui::MessageKind::Warning: return QMessageBox::Warning;
    case ui::MessageKind::Confirmation: return QMessageBox::Question;
    case ui::MessageKind::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

ui::Result MuestraMensajeBotones(const QString& mensaje, ui::MessageKind tipo, const QList<ui::Result>& botones,
                                 const QStringList& captions) {
    if (ui::Messages::responder()) {
        ui::Message m;
        m.kind = tipo;
        m.text = mensaje;
        m.buttons = botones;
        return ui::Messages::show(m).result;
    }
    QMessageBox box(icon(tipo), QApplication::applicationDisplayName(), mensaje, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Pairs each button with the result it was asked for; the click is matched by pointer, which
    // still tells All from YesToAll.
    QList<QPair<QPushButton*, ui::Result>> made;
    for (qsizetype i = 0; i < botones.size(); ++i) {
        QPushButton* b = box.addButton(standard(botones[i]));
        if (b && i < captions.size()) b->setText(captions[i]);
        made.append({b, botones[i]});
    }
    box.exec();
    for (const auto& [b, r] : made)
        if (box.clickedButton() == b) return r;
    // Reached when the clicked button is none of those made here, as with an empty list, where Qt
    // adds an OK button of its own.
    return ui::Result::Cancel;
}

}  // namespace utils
