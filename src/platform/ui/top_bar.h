#pragma once
// The top bar of the data windows: the navigator on the window's data
// source, the window's own buttons, then the buttons that end every bar
// (options, help, exit). Its buttons take no focus, so the keys stay in the
// field being typed into, and run their actions under ui::guard. The bar
// wraps its buttons onto further rows when the window is narrower than
// one row of them, so every button stays reachable.

#include "platform/db/data_source.h"
#include "platform/ui/db_navigator.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QToolButton;

namespace ui {

// A bar's tool button: named, with its text and hint, taking no focus;
// clicking runs `action` under ui::guard.
QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, const QString& hint,
                        std::function<void()> action = {}, bool enabled = true);

class TopBar : public QWidget {
    Q_OBJECT
public:
    // A bar with a navigator on `source` showing `buttons` (none when empty).
    TopBar(db::DataSource* source, QWidget* parent,
           const QList<DbNavigator::Button>& buttons = DbNavigator::withoutDelete());

    DbNavigator* navigator() const { return navigator_; }
    // A button of the window's own, after the previous one.
    QToolButton* add(const QString& name, const QString& text, const QString& hint, std::function<void()> action = {},
                     bool enabled = true);
    // A widget of the window's own (a group of controls), after the buttons added so far.
    void addWidget(QWidget* w);
    // A button at the end of the bar, before help and exit.
    QToolButton* addEnd(const QString& name, const QString& text, const QString& hint,
                        std::function<void()> action = {});
    // The options button: pops `menu` up under itself.
    QToolButton* addOptions(QMenu* menu, const QString& name = QStringLiteral("btnOpciones"));
    // Help ("Indice de la Ayuda" unless told) and exit ("Salir": a dialog
    // is accepted, another window closed, unless `exit` says otherwise).
    void addHelpAndExit(std::function<void()> help, QWidget* window,
                        const QString& helpName = QStringLiteral("btnAyuda"),
                        const QString& exitName = QStringLiteral("btnSalir"),
                        const QString& helpHint = QStringLiteral("Indice de la Ayuda"),
                        std::function<void()> exit = {});

private:
    DbNavigator* navigator_ = nullptr;
    class FlowLayout* flow_;
    int ownEnd_ = 0;  // where the next own button goes
};

}  // namespace ui
