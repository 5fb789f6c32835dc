#include "platform/ui/top_bar.h"

#include "platform/ui/messages.h"

#include <QDialog>
#include <QLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include <vector>

namespace ui {

// Items left to right, wrapping onto a new row when the next one does not fit.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(2, 2, 2, 2); }
    ~FlowLayout() override {
        for (QLayoutItem* i : items_) delete i;
    }
    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    void insertWidgetAt(int index, QWidget* w) {
        addChildWidget(w);
        items_.insert(items_.begin() + qBound(0, index, int(items_.size())), new QWidgetItem(w));
        invalidate();
    }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) return nullptr;
        QLayoutItem* i = items_[size_t(index)];
        items_.erase(items_.begin() + index);
        return i;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        place(rect, true);
    }
    QSize sizeHint() const override {
        // One row of everything.
        int w = 0, h = 0;
        for (QLayoutItem* i : items_) {
            if (i->isEmpty()) continue;
            w += i->sizeHint().width() + spacing();
            h = qMax(h, i->sizeHint().height());
        }
        const QMargins m = contentsMargins();
        return {w + m.left() + m.right(), h + m.top() + m.bottom()};
    }
    QSize minimumSize() const override {
        QSize s;
        for (QLayoutItem* i : items_)
            if (!i->isEmpty()) s = s.expandedTo(i->minimumSize());
        const QMargins m = contentsMargins();
        return s + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    int spacing() const {
        const int s = QLayout::spacing();
        return s >= 0 ? s : 4;
    }

private:
    int place(const QRect& rect, bool apply) const {
        const QMargins m = contentsMargins();
        const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
        int x = area.x(), y = area.y(), row = 0;
        for (QLayoutItem* i : items_) {
            if (i->isEmpty()) continue;
            const QSize s = i->sizeHint();
            if (x + s.width() > area.right() + 1 && x > area.x()) {
                x = area.x();
                y += row + spacing();
                row = 0;
            }
            if (apply) i->setGeometry(QRect(QPoint(x, y), s));
            x += s.width() + spacing();
            row = qMax(row, s.height());
        }
        return y + row - rect.y() + m.bottom();
    }
    std::vector<QLayoutItem*> items_;
};

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, const QString& hint,
                        std::function<void()> action, bool enabled) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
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
        flow_->insertWidgetAt(ownEnd_++, navigator_);
    }
}

QToolButton* TopBar::add(const QString& name, const QString& text, const QString& hint, std::function<void()> action,
                         bool enabled) {
    QToolButton* b = toolButton(this, name, text, hint, std::move(action), enabled);
    flow_->insertWidgetAt(ownEnd_++, b);
    return b;
}

void TopBar::addWidget(QWidget* w) {
    w->setParent(this);
    flow_->insertWidgetAt(ownEnd_++, w);
}

QToolButton* TopBar::addEnd(const QString& name, const QString& text, const QString& hint,
                            std::function<void()> action) {
    QToolButton* b = toolButton(this, name, text, hint, std::move(action));
    flow_->insertWidgetAt(flow_->count(), b);
    return b;
}

QToolButton* TopBar::addOptions(QMenu* menu, const QString& name) {
    QToolButton* b = addEnd(name, "Opciones", "Opciones disponibles");
    connect(b, &QToolButton::clicked, this, [b, menu] { menu->popup(b->mapToGlobal(QPoint(0, b->height()))); });
    return b;
}

void TopBar::addHelpAndExit(std::function<void()> help, QWidget* window, const QString& helpName,
                            const QString& exitName, const QString& helpHint, std::function<void()> exit) {
    addEnd(helpName, "Ayuda", helpHint, std::move(help));
    if (!exit)
        exit = [window] {
            if (auto* d = qobject_cast<QDialog*>(window)) d->accept();
            else window->close();
        };
    QToolButton* b = addEnd(exitName, "Salir", "Salir");
    connect(b, &QToolButton::clicked, window, [exit = std::move(exit)] { exit(); });
}

}  // namespace ui
