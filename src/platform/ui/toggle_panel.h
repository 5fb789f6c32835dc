#pragma once
// A panel of buttons built at run time from table rows (processes, states,
// technicians, filters): caption under a picture from a blob, a tag, a
// name, in the order of the rows. Only the user's clicks are reported;
// states set by code stay silent.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QButtonGroup;
class QToolButton;

namespace db {
class Query;
}

namespace ui {

struct ToggleItem {
    int tag = 0;
    QString name;     // object name of the button ("bbResguardo"); may be empty
    QString caption;  // empty: picture only
    QString hint;
    QByteArray picture;  // image file bytes (BMP, PNG, JPEG...) as stored in a blob
};

// Column names of the rows a panel is built from; an empty name is not read.
struct ToggleColumns {
    QString tag = QStringLiteral("TAG");
    QString caption;
    QString picture;
    QString hint;
};

class ToggleButtonPanel : public QWidget {
    Q_OBJECT
public:
    enum class Arrangement { Column, Row };

    explicit ToggleButtonPanel(QWidget* parent = nullptr);

    void setArrangement(Arrangement a);
    // Toggles (filters) or plain buttons (actions).
    void setCheckable(bool on);
    // Only one button down at a time; all may be up.
    void setExclusive(bool on);
    // 0 in a dimension: the panel's width (column) or the button's own size.
    void setButtonSize(QSize size);
    void setIconSize(QSize size);

    void setItems(const QList<ToggleItem>& items);
    void clear();
    // Reads every row of an executed-or-not query, in order.
    static QList<ToggleItem> itemsFrom(db::Query& query, const ToggleColumns& columns);

    int count() const { return int(buttons_.size()); }
    const QList<QToolButton*>& buttons() const { return buttons_; }
    QToolButton* button(int tag) const;
    QToolButton* buttonByName(const QString& name) const;
    int tagOf(const QToolButton* b) const;

    QList<int> checkedTags() const;  // in button order
    void setChecked(int tag, bool on);
    void setAllChecked(bool on);

signals:
    // A click by the user (or a click() by code, which stands for one).
    void clicked(int tag, bool checked);

private:
    QToolButton* makeButton(const ToggleItem& item);
    void applySize(QToolButton* b) const;

    QBoxLayout* layout_;
    QButtonGroup* group_;
    QList<QToolButton*> buttons_;
    bool checkable_ = false;
    bool exclusive_ = false;
    QSize buttonSize_;
    QSize iconSize_{32, 32};
};

}  // namespace ui
