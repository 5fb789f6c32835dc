/*
 * Places items from left to right and starts a new row when the next one would pass the right
 * edge. One routine, coloca, both measures and places, so the height that heightForWidth reports
 * follows the same wrapping that setGeometry applies. The layout owns its items and deletes those
 * still in it when it is destroyed.
 */
#include "platform/ui/flow_layout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace ui {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* i = takeAt(0)) delete i;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

void FlowLayout::insertWidget(int index, QWidget* w) {
    // The item made below only refers to the widget and does not own it, so the widget needs the
    // layout's parent as its own.
    addChildWidget(w);
    auto* item = new QWidgetItem(w);
    if (index < 0 || index > items_.size()) items_.append(item);
    else items_.insert(index, item);
    invalidate();
}

int FlowLayout::count() const { return int(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return coloca(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
    QSize s;
    for (const QLayoutItem* i : items_)
        if (!i->isEmpty()) s = s.expandedTo(i->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One row when there is room for it.
    int ancho = 0, alto = 0;
    for (const QLayoutItem* i : items_) {
        if (i->isEmpty()) continue;
        // The gap goes only between items: widths 30 and 40 with spacing 2 give 72.
        ancho += i->sizeHint().width() + (ancho ? spacing() : 0);
        alto = std::max(alto, i->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(ancho + m.left() + m.right(), alto + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    coloca(rect, true);
}

// Lays the items out left to right, wrapping at the width; returns the height used.
int FlowLayout::coloca(const QRect& rect, bool aplica) const {
    const QRect r = rect.marginsRemoved(contentsMargins());
    int x = r.x(), y = r.y(), altoFila = 0;
    for (QLayoutItem* i : items_) {
        if (i->isEmpty()) continue;
        const QSize s = i->sizeHint();
        // The first item of a row stays there even when it is too wide, so no row is left empty.
        // QRect::right() is one less than x plus width, hence the + 1: in width 100 with spacing
        // 2, items of 49 and 49 end at 100 and share a row, while 50 and 49 wrap.
        if (x > r.x() && x + s.width() > r.right() + 1) {
            x = r.x();
            y += altoFila + spacing();
            altoFila = 0;
        }
        if (aplica) i->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + spacing();
        altoFila = std::max(altoFila, s.height());
    }
    const QMargins m = contentsMargins();
    return y + altoFila - rect.y() + m.bottom();
}

}  // namespace ui
