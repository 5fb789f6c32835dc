#pragma once
// The record set that windows and business rules share: a cached,
// scrollable set of records with a current record, fields, the states
// inactive/browse/edit/insert, events before and after each operation,
// master-detail links, lookup and calculated fields, searches and
// bookmarks. Table, query and memory datasets derive from it and supply
// where the rows come from and how changes are stored.

#include "platform/db/error.h"
#include "platform/db/field.h"
#include "platform/db/value.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class DataSource;

enum class DatasetState { Inactive, Browse, Edit, Insert, Calc };

enum class DatasetEvent {
    BeforeOpen,
    AfterOpen,
    BeforeClose,
    AfterClose,
    BeforeInsert,
    AfterInsert,
    BeforeEdit,
    AfterEdit,
    BeforePost,
    AfterPost,
    BeforeCancel,
    AfterCancel,
    BeforeDelete,
    AfterDelete,
    BeforeScroll,
    AfterScroll,
    BeforeRefresh,
    AfterRefresh,
    NewRecord,
    CalcFields,
    // A post or delete failed between its before- and after-event (the write
    // or the required-field check); the error then reaches the caller.
    PostError,
    DeleteError,
};
constexpr int DatasetEventCount = int(DatasetEvent::DeleteError) + 1;
const char* eventName(DatasetEvent e);

using DatasetHandler = std::function<void(class Dataset&)>;

// A remembered row: found again by its identity while cached, else by its key.
struct Bookmark {
    quint64 serial = 0;
    std::vector<Value> key;
    bool isValid() const { return serial != 0 || !key.empty(); }
};

struct SearchOptions {
    bool caseInsensitive = false;
    bool partialKey = false;        // text values match the beginning of the column
    bool emptyMatchesNull = false;  // an empty or null value matches both null and ''
};

class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    // The name used in messages ("TReparaciones"); the object name.
    QString name() const;
    void setName(const QString& name) { setObjectName(name); }

    // ---- fields ----------------------------------------------------------
    // Declared fields come first, in the order declared; columns the dataset
    // does not declare follow while it is open (and go when it closes, so
    // keep no Field of theirs across a close). A declared field over a
    // column takes its type, size and attributes from the declaration.
    Field& addField(const QString& name, FieldType type, int size = 0, int scale = 0);
    Field& addCalculatedField(const QString& name, FieldType type, int size = 0);
    // keyFields of this dataset = lookupKeyFields of `lookupDataset`; shows resultField.
    Field& addLookupField(const QString& name, FieldType type, int size, const QString& keyFields,
                          Dataset& lookupDataset, const QString& lookupKeyFields, const QString& resultField);
    int fieldCount() const { return int(fields_.size()); }
    Field& field(int i) const { return *fields_.at(size_t(i)); }
    const std::vector<Field*>& fields() const { return fieldList_; }
    Field* findField(const QString& name) const;
    Field& fieldByName(const QString& name) const;  // missing: Error
    Field& operator[](const QString& name) const { return fieldByName(name); }
    Field* findField(const char* name) const;
    Field& fieldByName(const char* name) const;
    Field& operator[](const char* name) const { return fieldByName(name); }
    QStringList fieldNames() const;

    // ---- state -----------------------------------------------------------
    bool isActive() const { return state_ != DatasetState::Inactive; }
    DatasetState state() const { return state_; }
    bool isEditing() const { return state_ == DatasetState::Edit || state_ == DatasetState::Insert; }
    void open();
    // Opened on its last record: where the rows can be read from the end
    // (a table along its index), only its last ones are, not its first ones
    // and then the last.
    void openAtLast();
    void close();
    void setActive(bool active) { active ? open() : close(); }
    // Reads the rows again and returns to the current record where it still exists.
    void refresh();
    // Reads the current record again from where it is stored.
    void refreshRecord();
    // The same, its row locked in the dataset's running transaction until
    // that ends: one read where a lock and a read again were two.
    void lockRecord();
    bool isModified() const { return modified_; }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }
    bool canModify() const;

    // ---- navigation ------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const;
    int recordCount();
    int recNo();  // 1-based position of the current record, 0 when empty

    // ---- changes ---------------------------------------------------------
    void insert();  // before the current record
    void append();  // after the last fetched record
    void edit();    // on an empty dataset: insert
    // A save whose unit of work met a row another workstation was writing
    // (a deadlock between two saves) and was undone whole runs again, its
    // events too, a few times before the conflict is said.
    void post();
    void cancel();
    void deleteRecord();
    // A row a statement of this program stored beside the dataset's own
    // writes, shown where an appended and posted one would be (after every
    // row), the current record staying: no reading again. Values by column
    // name in capitals; fields missing from them are empty. A row of the
    // same key already shown (read on meanwhile) stays as it is.
    void appendStored(const QHash<QString, Value>& values);
    // The current record as a statement of this program has just stored it,
    // its row held locked meanwhile: no reading again. Values by column name
    // in capitals; fields missing from them keep what they hold.
    void takeStored(const QHash<QString, Value>& values);
    // For bound editors while the data sources ask for what is typed (their
    // updateRecord, before a post or a move): an editor whose text its field
    // refused calls it, and the post or move stops with Abort, the record
    // left in edit as it is.
    void refuseUpdate() { updateRefused_ = true; }

    // ---- search ----------------------------------------------------------
    // The current order's fields ("index"), first to last.
    virtual QStringList indexFields() const;
    // The first record whose first N index fields equal `values` (N = 1..).
    virtual bool findKey(const std::vector<Value>& values, SearchOptions options = {});
    // The first record at or after `values` in index order; when there is
    // none, the last record.
    virtual bool findNearest(const std::vector<Value>& values);
    // The first record whose `fields` ("A;B") equal `values`.
    virtual bool locate(const QString& fields, const std::vector<Value>& values, SearchOptions options = {});
    // The value of `resultField` in the first record matching, without moving.
    virtual Value lookup(const QString& keyFields, const std::vector<Value>& values, const QString& resultField);
    Bookmark bookmark() const;
    bool gotoBookmark(const Bookmark& b);

    // ---- master-detail ---------------------------------------------------
    // This dataset holds the rows whose `detailFields` equal the current
    // record's `masterFields` of the master (same names when detailFields is
    // empty; for a query they name its parameters).
    void setMaster(DataSource* master, const QString& masterFields, const QString& detailFields = {});
    DataSource* master() const { return master_; }
    QStringList masterFields() const { return masterFields_; }
    QStringList detailFields() const { return detailFields_; }
    // Milliseconds to wait after the master moves before reading again.
    void setMasterDelay(int ms) { masterDelay_ = ms; }
    int masterDelay() const { return masterDelay_; }
    // Reads now what a delayed master change is still waiting for.
    void applyMasterChange();
    bool masterChangePending() const { return masterTimer_.isActive(); }

    // ---- events ----------------------------------------------------------
    // An event runs every handler added to it, in the order added; rules and
    // windows each add their own and none replaces another's. A handler
    // throwing Abort cancels a before-event's operation and the handlers after
    // it do not run. addHandler returns the handler's token for removeHandler
    // (never 0); a handler may remove itself or another while the event runs,
    // and one added meanwhile runs from the next event on.
    using HandlerId = quint64;
    HandlerId addHandler(DatasetEvent e, DatasetHandler h);
    void removeHandler(HandlerId id);  // an unknown or spent token does nothing
    // Whether the event would run a handler now.
    bool hasHandlers(DatasetEvent e) const;

    // ---- bound controls --------------------------------------------------
    void disableControls();
    void enableControls();  // tells the data sources everything changed
    bool controlsDisabled() const { return controlsDisabled_ > 0; }

    // ---- rows for grids --------------------------------------------------
    int rowCount() const { return int(rows_.size()); }  // rows read so far
    int currentRow() const { return cur_; }
    void setCurrentRow(int row);  // moves there with the scroll events
    Value valueAt(int row, int fieldIndex);
    bool canFetchMore() const { return isActive() && !fetchedAll(); }
    void fetchMore(int rows = 100);

protected:
    // The version of a stored row as this dataset last wrote it: the number
    // of the transaction that wrote it, and which unit of work of ours that
    // was (a transaction and the serial of its start). 0: not known.
    struct RowVersion {
        qint64 number = 0;
        const void* transaction = nullptr;
        quint64 serial = 0;
    };
    struct Record {
        std::vector<Value> values;
        quint64 serial = 0;
        bool calcValid = false;
        RowVersion version;
    };

    // Reloaded: the rows were replaced; Refreshed: read again on purpose (details follow).
    enum class Note { Active, Data, Reloaded, Refreshed, Fetched, Scroll, Record, State, Update };

    // What a derived dataset supplies.
    virtual void doOpen() = 0;  // builds fields (bindColumns) and starts reading rows
    virtual void doClose() {}
    virtual bool fetchRows(int count) { return false; }  // appends up to count rows; false at the end
    virtual bool fetchedAll() const { return true; }
    virtual void doRequery() {
        doClose();
        rows_.clear();
        doOpen();
    }  // same fields, rows again
    virtual bool canWrite() const { return true; }
    // Whether a failed post left nothing of its unit of work running, so it
    // can run again from the start.
    virtual bool postUndoneWhole() const { return false; }
    virtual void doInsert(Record& r) {}  // store; r gets what the database filled in
    virtual void doUpdate(const Record& old, Record& r) {}
    virtual void doDelete(const Record& r) {}
    virtual bool doRefreshRecord(Record& r, bool lock) { return true; }  // false when gone
    // Puts rows before the first cached one (a window opened by a search) and
    // returns how many; 0 at the first row.
    virtual int fetchRowsBefore(int count) { return 0; }
    // After a posted record went back into the rows (a memory index re-sorts).
    virtual void afterStore() {}
    // The row of the first record matching (nearest: at or after) `values`
    // on `fields`, reading or seeking as needed; -1 when none.
    virtual int seekRow(const QStringList& fields, const std::vector<Value>& values, const SearchOptions& o,
                        bool nearest);
    virtual bool startsAtFirstRow() const { return true; }
    virtual void reloadFromStart() {}
    // Replaces the rows with the last ones of the order, read backwards,
    // instead of reading on to the end; false when it cannot (all is read
    // then).
    virtual bool reloadAtEnd() { return false; }
    // Reads (or, as a window, takes) the rows up to the end before a new row goes after them.
    void reachEnd();
    // doOpen may read the last rows instead of the first (openAtLast).
    bool openingAtLast() const { return openingAtLast_; }
    virtual int countAllRows() { return -1; }
    // The fields that identify a row for bookmarks (empty: only the cached identity).
    virtual QStringList identityFields() const { return {}; }
    virtual bool seekIdentity(const std::vector<Value>& key) { return false; }

    // Helpers for derived datasets.
    Record newRecord() const;
    std::vector<Record>& rows() { return rows_; }
    const std::vector<Record>& rows() const { return rows_; }
    void clearUndeclaredFields();
    Field& addColumnField(const QString& column, FieldType type, int size, int scale);
    Field* fieldForColumn(const QString& column) const;
    void setFieldColumn(Field& f, const QString& column, bool readOnly);
    void checkActive() const;
    // A pending edit is posted when it changed something, else cancelled.
    void checkBrowseMode();
    void notify(Note n, Field* f = nullptr);
    void positionAt(int row);  // without events
    int findRowByKey(const QStringList& fields, const std::vector<Value>& key) const;
    int findRowBySerial(quint64 serial) const;
    std::vector<Value> keyOf(const Record& r, const QStringList& fields) const;
    bool matches(const Record& r, const std::vector<int>& fieldIdx, const std::vector<Value>& values,
                 const SearchOptions& o) const;
    std::vector<int> fieldIndexes(const QStringList& names) const;
    // Client-side search over the cached rows, reading on as needed.
    int scanFor(const std::vector<int>& fieldIdx, const std::vector<Value>& values, const SearchOptions& o);
    // Moves to `row` with the scroll events; true when moved.
    void scrollTo(int row);
    const std::vector<Value>& masterValues() const { return linkValues_; }
    bool masterRecordIsNew() const;
    bool hasCalculations() const { return hasCalc_; }
    void bumpData() { ++dataVersion_; }
    static int compareValues(const Value& a, const Value& b);
    // One text for a list of values, equal for equal values of any numeric type.
    QString lookupKey(const std::vector<Value>& values) const;
    QString fallbackName_;  // for messages when the dataset has no object name

    QString indexSpec_;  // memory and table datasets

private:
    friend class Field;
    friend class DataSource;

    const Value& readValue(int fieldIndex) const;
    const Value& readOldValue(int fieldIndex) const;
    void writeValue(Field& f, const Value& v);
    void fire(DatasetEvent e);
    void fireError(DatasetEvent e);
    void readRecordAgain(bool lock);
    void checkCanModify() const;
    void checkRequired() const;
    void updateRecord();  // Abort when an editor refused its text
    void computeCalc(Record& r);
    void ensureCalc(Record& r) {
        if (!r.calcValid) computeCalc(r);
    }
    Record& currentRecord();
    void indexFieldNames();
    void indexName(const QString& name, int i);
    Field& addDeclared(const QString& name, FieldType type, int size, int scale, FieldKind kind);
    void masterNotify(Note n, Field* f);
    void masterSourceGone();
    std::vector<Value> currentMasterValues() const;
    void requeryForMaster(bool force, bool now = false);
    void runPendingMasterChange();
    void addSource(DataSource* s);
    void removeSource(DataSource* s);
    void resetAfterClose();
    bool search(const QStringList& fields, const std::vector<Value>& values, const SearchOptions& o, bool nearest);
    void finishBusy();
    void leaveEditState();
    void postOnce();
    void dropInsertedRow();

    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<Field*> fieldList_;
    QHash<QString, int> fieldIndex_;
    QHash<QByteArray, int> byteIndex_;  // the same, by the UTF-8 of the names
    // A name written in the code comes as the same pointer every time: the
    // field last found for it, taken again when the text still matches and
    // no field came or went since (a generation, not a sweep of the slots).
    struct NameHit {
        const char* name = nullptr;
        QByteArray text;
        int index = -1;
        quint64 generation = 0;
    };
    mutable std::array<NameHit, 256> nameHits_;
    quint64 nameGeneration_ = 1;
    int declaredCount_ = 0;
    bool hasCalc_ = false;

    std::vector<Record> rows_;
    int cur_ = -1;
    int restoreRow_ = -1;  // current row before an insert, for cancel
    bool bof_ = true;
    bool eof_ = true;
    DatasetState state_ = DatasetState::Inactive;
    Record edit_;
    Record* calcRecord_ = nullptr;
    bool modified_ = false;
    bool readOnly_ = false;
    mutable quint64 nextSerial_ = 1;
    quint64 dataVersion_ = 0;

    struct HandlerSlot {
        HandlerId id;
        DatasetHandler handler;
        bool live = true;
    };
    using HandlerList = std::vector<std::shared_ptr<HandlerSlot>>;
    friend class HandlerHook;
    // Handlers up to `barrier` (the last token issued then) do not run until resumed.
    HandlerId suspendHandlers(DatasetEvent e);
    void resumeHandlers(DatasetEvent e, HandlerId barrier);
    bool suspended(DatasetEvent e, HandlerId id) const;
    void handlersChanged(DatasetEvent e);
    std::array<HandlerList, DatasetEventCount> handlers_;
    std::array<std::vector<HandlerId>, DatasetEventCount> barriers_;
    HandlerId lastHandlerId_ = 0;

    std::vector<DataSource*> sources_;
    int controlsDisabled_ = 0;
    bool changedWhileDisabled_ = false;

    DataSource* master_ = nullptr;  // tells us when it goes (masterSourceGone)
    QStringList masterFields_;
    QStringList detailFields_;
    std::vector<Value> linkValues_;
    bool linked_ = false;  // linkValues_ hold what the rows were read for
    bool openingAtLast_ = false;
    int masterDelay_ = 0;
    QTimer masterTimer_;
    int busy_ = 0;
    bool deferredRequery_ = false;
    bool deferredForce_ = false;
    bool appending_ = false;
    bool updateRefused_ = false;

    // lookup() on this dataset as a lookup source: key -> row, per key fields.
    struct LookupIndex {
        quint64 version = ~quint64(0);
        QHash<QString, int> rows;
    };
    QHash<QString, LookupIndex> lookupIndexes_;
};

// While it lives, `h` (nothing when empty) runs for the event instead of
// the handlers added before it; handlers added after it run as usual. Tests
// and rules use it to run an operation without the rules of that event.
class HandlerHook {
public:
    HandlerHook(Dataset& ds, DatasetEvent e, DatasetHandler h);
    ~HandlerHook();
    HandlerHook(const HandlerHook&) = delete;
    HandlerHook& operator=(const HandlerHook&) = delete;

private:
    QPointer<Dataset> ds_;
    DatasetEvent e_;
    Dataset::HandlerId barrier_;
    Dataset::HandlerId id_ = 0;
};

// A handler that goes when its holder goes (or when the dataset went first):
// a window keeps its handlers on the data module's datasets this way.
class ScopedHandler {
public:
    ScopedHandler() = default;
    ScopedHandler(Dataset& ds, DatasetEvent e, DatasetHandler h) : ds_(&ds), id_(ds.addHandler(e, std::move(h))) {}
    ~ScopedHandler() { reset(); }
    ScopedHandler(ScopedHandler&& o) noexcept : ds_(o.ds_), id_(o.id_) { o.id_ = 0; }
    ScopedHandler& operator=(ScopedHandler&& o) noexcept {
        if (this != &o) {
            reset();
            ds_ = o.ds_;
            id_ = o.id_;
            o.id_ = 0;
        }
        return *this;
    }
    void reset() {
        if (ds_ && id_) ds_->removeHandler(id_);
        id_ = 0;
    }

private:
    QPointer<Dataset> ds_;
    Dataset::HandlerId id_ = 0;
};

// Keeps bound controls quiet during a batch; tells them at the end.
class ControlsDisabled {
public:
    explicit ControlsDisabled(Dataset& ds) : ds_(&ds) { ds.disableControls(); }
    ~ControlsDisabled() {
        if (ds_) ds_->enableControls();
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    QPointer<Dataset> ds_;
};

// The close rule shared by the edited tables: a pending record is posted
// when the first field of the current order is filled, and otherwise left
// for the close to discard.
void autoPostOnClose(Dataset& ds);

}  // namespace db
