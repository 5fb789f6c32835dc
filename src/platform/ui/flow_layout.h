#pragma once
// A row of widgets that wraps onto further rows when the width runs out,
// so a long bar of buttons never asks for more width than one button.

#include <QLayout>
#include <QList>

namespace ui {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 2);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    // Puts `w` at `index` (past the end: last).
    void insertWidget(int index, QWidget* w);
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int coloca(const QRect& rect, bool aplica) const;
    QList<QLayoutItem*> items_;
};

}  // namespace ui
