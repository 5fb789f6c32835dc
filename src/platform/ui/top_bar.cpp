/*
 * Lays out a window's tool buttons in one flow with two groups: the window's own from the front,
 * and the closing ones, such as options, help and exit, at the end. ownEnd_ marks the border, so
 * both groups can grow in any order of calls. toolButton makes the buttons and runs the actions
 * given to it inside guard, which shows an exception as a message.
 */
#include "platform/ui/top_bar.h"

#include "platform/ui/flow_layout.h"
#include "platform/ui/messages.h"

#include <QDialog>
#include <QLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include <vector>

namespace ui {

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, const QString& hint,
                        std::function<void()> action, bool enabled) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    // A click leaves the keyboard focus in the field being edited.
    b->setFocusPolicy(Qt::NoFocus);
    b->setEnabled(enabled);
    if (action) QObject::connect(b, &QToolButton::clicked, b, [action = std::move(action)] { guard(action); });
    return b;
}

TopBar::TopBar(db::DataSource* source, QWidget* parent, const QList<DbNavigator::Button>& buttons)
    : QWidget(parent), flow_(new FlowLayout(this)) {
    setObjectName("ToolBar1");
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
    if (!buttons.isEmpty()) {
        navigator_ = new DbNavigator(this, buttons);
        navigator_->setDataSource(source);
        flow_->insertWidget(ownEnd_++, navigator_);
    }
}

QToolButton* TopBar::add(const QString& name, const QString& text, const QString& hint, std::function<void()> action,
                         bool enabled) {
    QToolButton* b = toolButton(this, name, text, hint, std::move(action), enabled);
    flow_->insertWidget(ownEnd_++, b);
    return b;
}

void TopBar::addWidget(QWidget* w) {
    w->setParent(this);
    flow_->insertWidget(ownEnd_++, w);
}

QToolButton* TopBar::addEnd(const QString& name, const QString& text, const QString& hint,
                            std::function<void()> action) {
    QToolButton* b = toolButton(this, name, text, hint, std::move(action));
    // ownEnd_ does not move here: add A, addEnd X, add B gives A, B, X.
    flow_->insertWidget(flow_->count(), b);
    return b;
}

QToolButton* TopBar::addOptions(QMenu* menu, const QString& name) {
    QToolButton* b = addEnd(name, "Opciones", "Opciones disponibles");
    // The menu is not taken over, so it has to live as long as the button can be clicked.
    connect(b, &QToolButton::clicked, this, [b, menu] { menu->popup(b->mapToGlobal(QPoint(0, b->height()))); });
    return b;
}

void TopBar::addHelpAndExit(std::function<void()> help, QWidget* window, const QString& helpName,
                            const QString& exitName, const QString& helpHint, std::function<void()> exit) {
    addEnd(helpName, "Ayuda", helpHint, std::move(help));
    if (!exit)
        exit = [window] {
            // An accepted dialog ends its exec() with Accepted; close() can still be refused by
            // the window's closeEvent.
            if (auto* d = qobject_cast<QDialog*>(window)) d->accept();
            else window->close();
        };
    QToolButton* b = addEnd(exitName, "Salir", "Salir");
    // The window as context ends the connection when it is destroyed.
    connect(b, &QToolButton::clicked, window, [exit = std::move(exit)] { exit(); });
}

}  // namespace ui
