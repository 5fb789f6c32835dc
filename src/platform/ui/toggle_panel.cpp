/*
 * Builds a row or column of tool buttons from a list of items and reports the clicks on them by
 * tag. itemsFrom turns query rows into items, and setItems replaces the present buttons with new
 * ones. Size, icon and checkable settings are stored for later buttons and applied to the present
 * ones. buttons_ gives the order for lookups and checked tags, while the button group gathers the
 * clicks into one signal.
 */
#include "platform/ui/toggle_panel.h"

#include "platform/db/query.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QPixmap>
#include <QToolButton>

namespace ui {

ToggleButtonPanel::ToggleButtonPanel(QWidget* parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)), group_(new QButtonGroup(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(1);
    layout_->addStretch(1);
    // Qt's own exclusive mode would not let a click raise the button that is down, so the rule is
    // kept by hand below.
    group_->setExclusive(false);
    connect(group_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        auto* tb = static_cast<QToolButton*>(b);
        // An exclusive group that may be all up: a second click raises the button.
        if (exclusive_ && tb->isChecked()) {
            for (QToolButton* other : buttons_)
                if (other != tb) other->setChecked(false);
        }
        emit clicked(tagOf(tb), tb->isChecked());
    });
}

// applySize reads this direction when a button is made or resized, so set the arrangement before
// the items and the button size.
void ToggleButtonPanel::setArrangement(Arrangement a) {
    layout_->setDirection(a == Arrangement::Column ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void ToggleButtonPanel::setCheckable(bool on) {
    checkable_ = on;
    for (QToolButton* b : buttons_) b->setCheckable(on);
}

void ToggleButtonPanel::setExclusive(bool on) { exclusive_ = on; }

void ToggleButtonPanel::setButtonSize(QSize size) {
    buttonSize_ = size;
    for (QToolButton* b : buttons_) applySize(b);
}

void ToggleButtonPanel::setIconSize(QSize size) {
    iconSize_ = size;
    for (QToolButton* b : buttons_) b->setIconSize(size);
}

void ToggleButtonPanel::applySize(QToolButton* b) const {
    const bool column = layout_->direction() == QBoxLayout::TopToBottom;
    if (buttonSize_.height() > 0) b->setFixedHeight(buttonSize_.height());
    if (buttonSize_.width() > 0) b->setFixedWidth(buttonSize_.width());
    // QSize(0, 40) in a column fixes the height at 40 and lets the width fill the panel; in a row
    // the width is the button's own.
    b->setSizePolicy(column && buttonSize_.width() <= 0 ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                     QSizePolicy::Fixed);
}

QToolButton* ToggleButtonPanel::makeButton(const ToggleItem& item) {
    auto* b = new QToolButton(this);
    b->setObjectName(item.name);
    b->setText(item.caption);
    b->setToolTip(item.hint);
    b->setProperty("tag", item.tag);
    b->setCheckable(checkable_);
    b->setAutoRaise(false);
    QPixmap pixmap;
    // Bytes that are no readable image leave pixmap null, and a captioned button then shows its
    // text alone.
    if (!item.picture.isEmpty() && pixmap.loadFromData(item.picture)) {
        b->setIcon(QIcon(pixmap));
        b->setIconSize(iconSize_);
    }
    b->setToolButtonStyle(item.caption.isEmpty() ? Qt::ToolButtonIconOnly
                          : pixmap.isNull()      ? Qt::ToolButtonTextOnly
                                                 : Qt::ToolButtonTextUnderIcon);
    applySize(b);
    return b;
}

void ToggleButtonPanel::setItems(const QList<ToggleItem>& items) {
    clear();
    for (const ToggleItem& item : items) {
        QToolButton* b = makeButton(item);
        layout_->insertWidget(layout_->count() - 1, b);  // before the stretch
        group_->addButton(b);
        buttons_.append(b);
    }
}

// The buttons are deleted at once, so pointers taken earlier from button() or buttons() must not
// be used afterwards.
void ToggleButtonPanel::clear() {
    for (QToolButton* b : buttons_) {
        group_->removeButton(b);
        delete b;
    }
    buttons_.clear();
}

QList<ToggleItem> ToggleButtonPanel::itemsFrom(db::Query& query, const ToggleColumns& columns) {
    if (!query.isActive()) query.execute();
    auto text = [&](const QString& column) { return column.isEmpty() ? QString() : query.value(column).asString(); };
    QList<ToggleItem> items;
    while (query.next()) {
        ToggleItem item;
        // With no tag column every item gets 0, and button(0) then finds just the first.
        item.tag = columns.tag.isEmpty() ? 0 : int(query.value(columns.tag).asInt());
        item.caption = text(columns.caption);
        item.hint = text(columns.hint);
        if (!columns.picture.isEmpty()) item.picture = query.value(columns.picture).asBytes();
        items.append(item);
    }
    return items;
}

QToolButton* ToggleButtonPanel::button(int tag) const {
    for (QToolButton* b : buttons_)
        if (tagOf(b) == tag) return b;
    return nullptr;
}

QToolButton* ToggleButtonPanel::buttonByName(const QString& name) const {
    for (QToolButton* b : buttons_)
        if (b->objectName() == name) return b;
    return nullptr;
}

int ToggleButtonPanel::tagOf(const QToolButton* b) const { return b->property("tag").toInt(); }

QList<int> ToggleButtonPanel::checkedTags() const {
    QList<int> tags;
    for (QToolButton* b : buttons_)
        if (b->isChecked()) tags.append(tagOf(b));
    return tags;
}

// Unlike button(), this reaches every button that shares the tag.
void ToggleButtonPanel::setChecked(int tag, bool on) {
    for (QToolButton* b : buttons_)
        if (tagOf(b) == tag) b->setChecked(on);
}

void ToggleButtonPanel::setAllChecked(bool on) {
    for (QToolButton* b : buttons_) b->setChecked(on);
}

}  // namespace ui
