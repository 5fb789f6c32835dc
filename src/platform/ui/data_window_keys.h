#pragma once
// The keys every data window handles before its controls, on the dataset
// its navigator shows: Ctrl+Home/Page Up/Page Down/End move, Ctrl+Insert
// inserts, Ctrl+Delete asks its question (only when there are rows) and
// deletes, Ctrl+Backspace cancels the edit, Ctrl+Enter does nothing, Enter moves on as Tab does except in a
// memo, F1 shows the window's help, F9 edits or saves; a window adds its
// own keys (F7 search, Ctrl+B...). Each action runs inside ui::guard; on a
// read-only dataset the keys that change it do nothing.
//
// Also here: a missing right makes a window's datasets and editors read-only.

#include "platform/ui/key_filter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace db {
class Dataset;
}

namespace ui {

class DbNavigator;

class DataWindowKeys : public QObject {
    Q_OBJECT
public:
    // The keys of `window`, acting on what `navigator` shows.
    DataWindowKeys(QWidget* window, DbNavigator* navigator);
    // The keys of `window`, acting on what `dataset` returns (null: nothing).
    DataWindowKeys(QWidget* window, std::function<db::Dataset*()> dataset);

    // Ctrl+Delete's question; empty: Ctrl+Delete deletes without asking.
    void setDeleteQuestion(const QString& question) { deleteQuestion_ = question; }
    // What Yes to Ctrl+Delete deletes (default: the current record).
    void setDelete(std::function<void()> remove) { remove_ = std::move(remove); }
    // F1.
    void setHelp(std::function<void()> help) { help_ = std::move(help); }
    // A key of the window's own (F7 search, Ctrl+B), consumed.
    void addKey(QKeyCombination key, std::function<void()> action);

    KeyFilter& filter() { return *filter_; }
    db::Dataset* dataset() const { return dataset_ ? dataset_() : nullptr; }

    // What each key does, for windows that also run it from a button.
    void ctrlDelete();
    void f9();

private:
    void bind();
    void act(const std::function<void(db::Dataset&)>& f);

    KeyFilter* filter_;
    std::function<db::Dataset*()> dataset_;
    QString deleteQuestion_;
    std::function<void()> remove_;
    std::function<void()> help_;
};

// Makes `datasets` read-only while `window` lives (they may be shared with
// other windows: each gets its own setting back when the window goes), and
// the window's editors and grids with them.
void setReadOnlyWhileOpen(QWidget* window, const QList<db::Dataset*>& datasets);

}  // namespace ui
