/*
 * Keeps a run of rows in memory with a current position and one edit buffer, and leaves reading
 * and storing to the do..., fetch... and reload... methods it calls. A move applies a waiting
 * master change, ends any edit, fires BeforeScroll, shifts cur_, notifies the sources and fires
 * AfterScroll. While editing, values go to edit_, and rows_ keeps the old ones until postOnce()
 * has stored the record. A detail reads again when its master's link values differ from
 * linkValues_: at once, after a timer, or once the running operation ends if busy_ is above zero.
 */
#include "platform/db/dataset.h"

#include "platform/db/data_source.h"
#include "platform/db/readable_name.h"

#include <QDebug>
#include <QScopedValueRollback>
#include <QVarLengthArray>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace db {

namespace {

// Rows asked for at a time when a move or a search runs off the rows in memory. Calls that want
// the whole set pass 1 << 20 instead and repeat until nothing comes.
constexpr int kBatch = 64;

// One shared null, so that readValue() and readOldValue() can return a reference even when there
// is no record.
const Value& nullValue() {
    static const Value v;
    return v;
}

QStringList splitFields(const QString& s) {
    QStringList out;
    for (const QString& p : s.split(';', Qt::SkipEmptyParts)) {
        QString t = p.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

bool isNumeric(Type t) { return t == Type::Integer || t == Type::Decimal || t == Type::Float; }
bool isTemporal(Type t) { return t == Type::Date || t == Type::Time || t == Type::Timestamp; }
bool isEmptyText(const Value& v) { return v.isNull() || (v.type() == Type::Text && v.asString().isEmpty()); }

// Writes equal numbers of different types alike, for lookupKey(): the texts "3.00" and "3." both
// come down to "3", which is also what the double 3.0 gives. Zeros are cut only after a decimal
// point, so "100" stays whole.
QString normalizedNumber(const Value& v) {
    if (v.type() == Type::Float) {
        double d = v.asDouble();
        if (d == double(qint64(d)) && std::abs(d) < 9e18) return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    QString s = v.exact().toString();
    if (s.contains('.')) {
        while (s.endsWith('0')) s.chop(1);
        if (s.endsWith('.')) s.chop(1);
    }
    return s == "-0" ? "0" : s;
}

// Marks a dataset busy while an operation runs, so a master moving under it
// (from a handler) waits until the operation is over.
struct BusyGuard {
    // A count and not a flag, since a handler may start another operation on the same dataset.
    // finishBusy() lets a waiting requery run only at depth 1, the outermost operation.
    int& depth;
    explicit BusyGuard(int& d) : depth(d) { ++depth; }
    ~BusyGuard() { --depth; }
};

}  // namespace

const char* eventName(DatasetEvent e) {
    // Indexed by the enumerator's number, so the names must stay in the order of DatasetEvent.
    static const char* names[] = {"BeforeOpen",   "AfterOpen",     "BeforeClose",  "AfterClose",  "BeforeInsert",
                                  "AfterInsert",  "BeforeEdit",    "AfterEdit",    "BeforePost",  "AfterPost",
                                  "BeforeCancel", "AfterCancel",   "BeforeDelete", "AfterDelete", "BeforeScroll",
                                  "AfterScroll",  "BeforeRefresh", "AfterRefresh", "NewRecord",   "CalcFields",
                                  "PostError",    "DeleteError"};
    return names[int(e)];
}

Dataset::Dataset(QObject* parent) : QObject(parent) {
    // Starting a running QTimer restarts it, so a burst of master moves, each within masterDelay_
    // of the one before, ends in a single reading.
    masterTimer_.setSingleShot(true);
    connect(&masterTimer_, &QTimer::timeout, this, [this] {
        // Nothing may escape into the event loop; the next operation on the
        // dataset reads again and reports.
        try {
            runPendingMasterChange();
        } catch (const std::exception& e) {
            qWarning("%s: %s", qPrintable(name()), e.what());
        }
    });
}

Dataset::~Dataset() {
    masterTimer_.stop();
    // setDataset(nullptr) calls back removeSource(), which changes sources_ during the loop; hence
    // the copy.
    for (DataSource* s : std::vector<DataSource*>(sources_)) s->setDataset(nullptr);
    if (master_) master_->removeDetail(this);
}

QString Dataset::name() const {
    if (!objectName().isEmpty()) return objectName();
    return fallbackName_.isEmpty() ? QString(metaObject()->className()).section("::", -1) : fallbackName_;
}

// ---- fields ---------------------------------------------------------------

Field& Dataset::addDeclared(const QString& name, FieldType type, int size, int scale, FieldKind kind) {
    if (isActive()) throw Error(QString("No se pueden declarar campos con %1 abierto").arg(this->name()));
    if (findField(name)) throw Error(QString("El campo %1 ya existe en %2").arg(name, this->name()));
    auto f = std::unique_ptr<Field>(new Field(this, name, type, size, kind, true));
    // For a decimal the size argument is its number of digits, kept as precision_, and size_ stays
    // 0.
    if (type == FieldType::Decimal) {
        f->precision_ = size;
        f->scale_ = scale;
        f->size_ = 0;
    }
    Field& ref = *f;
    // Declared fields fill the first declaredCount_ places and column fields follow them, so
    // clearUndeclaredFields() can simply cut the tail. Inserting before column fields would shift
    // their positions, and then all names are indexed again.
    const bool last = size_t(declaredCount_) == fields_.size();
    fields_.insert(fields_.begin() + declaredCount_, std::move(f));
    ++declaredCount_;
    if (kind != FieldKind::Data) hasCalc_ = true;
    // Declared after the others: only its own name is new (a data module
    // declares hundreds, one by one).
    if (last) {
        ref.index_ = int(fields_.size()) - 1;
        fieldList_.push_back(&ref);
        indexName(ref.name_, ref.index_);
    } else {
        indexFieldNames();
    }
    return ref;
}

Field& Dataset::addField(const QString& name, FieldType type, int size, int scale) {
    return addDeclared(name, type, size, scale, FieldKind::Data);
}

Field& Dataset::addCalculatedField(const QString& name, FieldType type, int size) {
    // The signature has no scale, so a calculated decimal gets 4.
    return addDeclared(name, type, size, type == FieldType::Decimal ? 4 : 0, FieldKind::Calculated);
}

Field& Dataset::addLookupField(const QString& name, FieldType type, int size, const QString& keyFields,
                               Dataset& lookupDataset, const QString& lookupKeyFields, const QString& resultField) {
    // Checked before the field is added, so a definition whose key lists differ in length leaves
    // no field behind.
    LookupDef def{splitFields(keyFields), &lookupDataset, splitFields(lookupKeyFields), resultField};
    if (def.keyFields.isEmpty() || def.keyFields.size() != def.lookupKeyFields.size())
        throw Error(QString("Los campos clave de la búsqueda %1 no cuadran").arg(name));
    Field& f = addDeclared(name, type, size, 0, FieldKind::Lookup);
    f.lookup_ = def;
    return f;
}

// Rebuilds the name tables and each index_ from the order of fields_. index_ must equal the
// field's position there, because the values of a Record are laid out by it.
void Dataset::indexFieldNames() {
    fieldList_.clear();
    fieldIndex_.clear();
    byteIndex_.clear();
    ++nameGeneration_;
    for (size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->index_ = int(i);
        fieldList_.push_back(fields_[i].get());
        indexName(fields_[i]->name_, int(i));
    }
}

// Enters the capitalised name twice, as QString and as UTF-8 bytes, for the two findField()
// overloads. Raising nameGeneration_ makes every remembered NameHit stale, since a hit holds a
// position that may no longer be right.
void Dataset::indexName(const QString& name, int i) {
    const QString upper = name.toUpper();
    fieldIndex_.insert(upper, i);
    byteIndex_.insert(upper.toUtf8(), i);
    ++nameGeneration_;
}

Field* Dataset::findField(const QString& name) const {
    // Names are kept in capitals; most callers already write them so.
    auto it = fieldIndex_.constFind(name);
    int i = it != fieldIndex_.cend() ? *it : fieldIndex_.value(name.toUpper(), -1);
    return i < 0 ? nullptr : fields_[size_t(i)].get();
}

Field& Dataset::fieldByName(const QString& name) const {
    Field* f = findField(name);
    if (!f) throw Error(QString("No existe el campo %1 en %2").arg(name, this->name()));
    return *f;
}

// Names written in the code: found without making a string of them first
// (rules look fields up by name hundreds of times a save).
Field* Dataset::findField(const char* name) const {
    // Literals lie packed together: the address is mixed before it picks a slot.
    NameHit& hit = nameHits_[(quint64(quintptr(name)) * 0x9E3779B97F4A7C15ull) >> 56];
    // The address alone proves little: a buffer can hold another text later. The generation shows
    // that positions still hold, and the text is compared as well.
    if (hit.name == name && hit.generation == nameGeneration_ && qstrcmp(name, hit.text.constData()) == 0)
        return fields_[size_t(hit.index)].get();
    // fromRawData() wraps the caller's bytes without copying them. What the hit keeps is it.key(),
    // the table's own copy, so nothing points into the caller's memory for longer than this call.
    auto it = byteIndex_.constFind(QByteArray::fromRawData(name, qsizetype(qstrlen(name))));
    if (it != byteIndex_.cend()) {
        hit = NameHit{name, it.key(), *it, nameGeneration_};
        return fields_[size_t(*it)].get();
    }
    // Names not written in capitals end here; they are found by the other overload and are not
    // remembered.
    return findField(QString::fromUtf8(name));
}

Field& Dataset::fieldByName(const char* name) const {
    Field* f = findField(name);
    if (!f) throw Error(QString("No existe el campo %1 en %2").arg(QString::fromUtf8(name), this->name()));
    return *f;
}

QStringList Dataset::fieldNames() const {
    QStringList out;
    for (const auto& f : fields_) out << f->name_;
    return out;
}

void Dataset::clearUndeclaredFields() {
    // Destroys the fields made by addColumnField(), so a pointer to one of them must not be kept
    // across a close.
    fields_.resize(size_t(declaredCount_));
    for (auto& f : fields_) {
        f->column_.clear();
        f->columnReadOnly_ = false;
    }
    indexFieldNames();
}

Field& Dataset::addColumnField(const QString& column, FieldType type, int size, int scale) {
    auto f = std::unique_ptr<Field>(new Field(this, column, type, size, FieldKind::Data, false));
    // The field goes after the declared ones and declaredCount_ stays as it is, which is what
    // marks it to be dropped at close.
    f->column_ = column;
    if (type == FieldType::Decimal) f->scale_ = scale;
    f->index_ = int(fields_.size());
    Field& ref = *f;
    indexName(column, ref.index_);
    fieldList_.push_back(&ref);
    fields_.push_back(std::move(f));
    return ref;
}

Field* Dataset::fieldForColumn(const QString& column) const {
    Field* f = findField(column);
    // A calculated or lookup field that happens to bear the column's name does not take the
    // column's values.
    return f && f->kind_ == FieldKind::Data ? f : nullptr;
}

void Dataset::setFieldColumn(Field& f, const QString& column, bool readOnly) {
    f.column_ = column;
    f.columnReadOnly_ = readOnly;
    if (readOnly) f.readOnly_ = true;
}

// Turns names into positions once, before a loop over rows. Throws on the first unknown name.
std::vector<int> Dataset::fieldIndexes(const QStringList& names) const {
    std::vector<int> out;
    for (const QString& n : names) out.push_back(fieldByName(n).index_);
    return out;
}

// ---- values ---------------------------------------------------------------

Dataset::Record Dataset::newRecord() const {
    Record r;
    // A record is as wide as fields_ is at this moment, so the fields must be complete before the
    // first row is made.
    r.values.resize(fields_.size());
    // The serial tells rows apart in memory even when the dataset has no key. Copying a record
    // copies it too, so edit_ and the row it came from share one.
    r.serial = nextSerial_++;
    return r;
}

// Needs a current row when nothing is being edited; cur_ is not checked here.
Dataset::Record& Dataset::currentRecord() {
    if (isEditing()) return edit_;
    return rows_[size_t(cur_)];
}

const Value& Dataset::readValue(int i) const {
    // Reading a calculated field may fill it in first, which changes the record though the caller
    // sees a const read.
    auto* self = const_cast<Dataset*>(this);
    // During CalcFields the record being calculated answers, whichever row that is: valueAt() may
    // ask for one far from the current row.
    if (state_ == DatasetState::Calc && calcRecord_) return calcRecord_->values[size_t(i)];
    if (state_ == DatasetState::Inactive) return nullValue();
    Record* r = nullptr;
    if (isEditing()) r = &self->edit_;
    else if (cur_ >= 0 && cur_ < int(rows_.size())) r = &self->rows_[size_t(cur_)];
    else return nullValue();
    if (fields_[size_t(i)]->kind_ != FieldKind::Data) self->ensureCalc(*r);
    return r->values[size_t(i)];
}

const Value& Dataset::readOldValue(int i) const {
    // The row in rows_ is left alone until the post succeeds, so it still holds the values from
    // before the edit. A new record has no old values.
    if (state_ == DatasetState::Edit) return rows_[size_t(cur_)].values[size_t(i)];
    if (state_ == DatasetState::Insert) return nullValue();
    return readValue(i);
}

void Dataset::writeValue(Field& f, const Value& v) {
    // A CalcFields handler may write only calculated and lookup fields. Nothing is marked modified
    // and nobody is told, as the writing is part of a read.
    if (state_ == DatasetState::Calc) {
        if (f.kind_ == FieldKind::Data)
            throw Error(QString("El campo %1 no se puede modificar durante el cálculo").arg(caption(f)));
        calcRecord_->values[size_t(f.index_)] = f.convert(v);
        return;
    }
    checkActive();
    if (!isEditing()) throw Error(QString("%1 no está en modo de edición").arg(name()));
    if (f.kind_ != FieldKind::Data || f.readOnly_)
        throw Error(QString("El campo %1 no se puede modificar").arg(caption(f)));
    edit_.values[size_t(f.index_)] = f.convert(v);
    modified_ = true;
    // Calculated when next read: a record filled field by field is not
    // calculated once per field.
    edit_.calcValid = false;
    if (f.onChange_) {
        // Called through a copy, because the handler may replace or clear the field's onChange_
        // while it runs. The sources are told afterwards, when what the handler set in other
        // fields is in place too.
        Field::ChangeHandler h = f.onChange_;
        h(f);
    }
    notify(Note::Record, &f);
}

Value Dataset::valueAt(int row, int fieldIndex) {
    // Any loaded row can be asked for; at() throws for a row or field out of range. The current
    // row answers from edit_ during an edit, so a grid shows what is being typed.
    Record& r = (row == cur_ && isEditing()) ? edit_ : rows_.at(size_t(row));
    if (fields_.at(size_t(fieldIndex))->kind_ != FieldKind::Data) ensureCalc(r);
    return r.values[size_t(fieldIndex)];
}

void Dataset::computeCalc(Record& r) {
    // Set before the work starts, so the record already counts as calculated while lookups and
    // handlers run.
    r.calcValid = true;
    if (!hasCalc_) return;
    for (const auto& f : fields_) {
        if (f->kind_ == FieldKind::Data) continue;
        Value& slot = r.values[size_t(f->index_)];
        // Slots are cleared and filled in field order. A lookup whose key is itself a lookup field
        // needs that field to stand before it.
        slot = Value();
        if (f->kind_ != FieldKind::Lookup) continue;
        Dataset* lk = f->lookup_.dataset;
        if (!lk) continue;
        std::vector<Value> key;
        bool hasNull = false;
        for (const QString& k : f->lookup_.keyFields) {
            Field* kf = findField(k);
            key.push_back(kf ? r.values[size_t(kf->index_)] : Value());
            if (key.back().isNull()) hasNull = true;
        }
        // With part of the key null there is nothing to look for, and the slot stays null.
        if (hasNull) continue;
        // A lookup shows nothing when it cannot be read; it never stops the record.
        try {
            if (!lk->isActive()) lk->open();
            slot = f->convert(lk->lookup(f->lookup_.lookupKeyFields.join(';'), key, f->lookup_.resultField));
        } catch (const std::exception& e) {
            qWarning("%s.%s: %s", qPrintable(name()), qPrintable(f->name_), e.what());
            slot = Value();
        }
    }
    if (!hasHandlers(DatasetEvent::CalcFields)) return;
    // The Calc state and calcRecord_ turn readValue() and writeValue() towards r while the
    // handlers run. Both are saved and put back, also on an exception, because a calculation can
    // start during an edit or within another calculation.
    DatasetState prevState = state_;
    Record* prevRec = calcRecord_;
    state_ = DatasetState::Calc;
    calcRecord_ = &r;
    try {
        fire(DatasetEvent::CalcFields);
    } catch (...) {
        state_ = prevState;
        calcRecord_ = prevRec;
        throw;
    }
    state_ = prevState;
    calcRecord_ = prevRec;
}

// ---- events and notifications ---------------------------------------------

Dataset::HandlerId Dataset::addHandler(DatasetEvent e, DatasetHandler h) {
    // An empty handler gets id 0, which removeHandler() ignores.
    if (!h) return 0;
    // Ids only rise, and suspended() relies on it: a higher id means a later handler.
    const HandlerId id = ++lastHandlerId_;
    handlers_[size_t(e)].push_back(std::make_shared<HandlerSlot>(HandlerSlot{id, std::move(h)}));
    handlersChanged(e);
    return id;
}

void Dataset::removeHandler(HandlerId id) {
    if (id == 0) return;
    for (int e = 0; e < DatasetEventCount; ++e) {
        HandlerList& list = handlers_[size_t(e)];
        const auto it = std::find_if(list.begin(), list.end(), [id](const auto& s) { return s->id == id; });
        if (it == list.end()) continue;
        (*it)->live = false;  // a running event skips it from now on
        list.erase(it);
        handlersChanged(DatasetEvent(e));
        return;
    }
}

// A barrier silences the handlers with ids up to its own, and the highest barrier decides. With
// barriers 5 and 8, handlers 1 to 8 are silent and 9 runs; once 8 is lifted, 6 to 8 run again.
bool Dataset::suspended(DatasetEvent e, HandlerId id) const {
    const auto& b = barriers_[size_t(e)];
    return !b.empty() && id <= *std::max_element(b.begin(), b.end());
}

bool Dataset::hasHandlers(DatasetEvent e) const {
    const HandlerList& list = handlers_[size_t(e)];
    return std::any_of(list.begin(), list.end(), [&](const auto& s) { return !suspended(e, s->id); });
}

Dataset::HandlerId Dataset::suspendHandlers(DatasetEvent e) {
    // The barrier is the last id given out, so what is registered from now on still runs.
    barriers_[size_t(e)].push_back(lastHandlerId_);
    handlersChanged(e);
    return lastHandlerId_;
}

void Dataset::resumeHandlers(DatasetEvent e, HandlerId barrier) {
    auto& b = barriers_[size_t(e)];
    // Two suspensions with no handler added between them share one number. Only one entry goes for
    // each call, so the other suspension stays in force.
    if (const auto it = std::find(b.begin(), b.end(), barrier); it != b.end()) b.erase(it);
    handlersChanged(e);
}

void Dataset::handlersChanged(DatasetEvent e) {
    // Only CalcFields handlers shape values kept in the records. When they change, what was
    // calculated is out of date in each row and in the edit buffer.
    if (e != DatasetEvent::CalcFields) return;
    for (auto& r : rows_) r.calcValid = false;
    edit_.calcValid = false;
    hasCalc_ = hasHandlers(e) ||
               std::any_of(fields_.begin(), fields_.end(), [](const auto& f) { return f->kind_ != FieldKind::Data; });
}

void Dataset::fire(DatasetEvent e) {
    const HandlerList& list = handlers_[size_t(e)];
    if (list.empty()) return;
    // The handlers may add or remove handlers: the event runs those it had.
    if (list.size() == 1) {
        // Holding the slot keeps the handler alive even if it removes itself while running. The
        // usual single handler is spared the copy of the list.
        const std::shared_ptr<HandlerSlot> s = list.front();
        if (!suspended(e, s->id)) s->handler(*this);
        return;
    }
    // The copy shares the slots. A handler removed meanwhile is skipped by its live flag, and one
    // added meanwhile is not in the copy.
    const HandlerList snapshot = list;
    for (const auto& s : snapshot)
        if (s->live && !suspended(e, s->id)) s->handler(*this);
}

// The error event's own failure must not hide the error being reported.
void Dataset::fireError(DatasetEvent e) {
    try {
        fire(e);
    } catch (...) {
    }
}

void Dataset::notify(Note n, Field* f) {
    // lookup() rebuilds its index when dataVersion_ has moved on. It is raised before the test for
    // disabled controls, so lookups stay right while windows are told nothing.
    if (n != Note::Scroll && n != Note::Record && n != Note::State && n != Note::Update) ++dataVersion_;
    if (controlsDisabled_ > 0) {
        // An Update note asks editors to write their text now and means nothing later, so it is
        // dropped rather than remembered. Details hear through the sources and are not told either
        // while controls are disabled.
        if (n != Note::Update) changedWhileDisabled_ = true;
        return;
    }
    // A copy: a source may go while it is told. On the stack, as every field
    // set tells them.
    const QVarLengthArray<DataSource*, 8> sources(sources_.begin(), sources_.end());
    for (DataSource* s : sources) s->deliver(n, f);
}

void Dataset::disableControls() { ++controlsDisabled_; }

void Dataset::enableControls() {
    if (controlsDisabled_ == 0) return;
    // Calls nest; only the last one speaks. One Data and one Scroll note then stand for whatever
    // happened in between.
    if (--controlsDisabled_ > 0 || !changedWhileDisabled_) return;
    changedWhileDisabled_ = false;
    notify(Note::Data);
    notify(Note::Scroll);
}

void Dataset::addSource(DataSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void Dataset::removeSource(DataSource* s) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

// ---- checks ----------------------------------------------------------------

void Dataset::checkActive() const {
    if (!isActive()) throw Error(QString("%1 no está abierto").arg(name()));
}

bool Dataset::canModify() const { return isActive() && !readOnly_ && canWrite(); }

void Dataset::checkCanModify() const {
    if (!canModify()) throw Error(QString("%1 es de solo lectura").arg(name()));
}

void Dataset::checkRequired() const {
    for (const auto& f : fields_) {
        if (f->kind_ != FieldKind::Data || !f->required_ || f->autoInc_) continue;
        if (edit_.values[size_t(f->index_)].isNull())
            throw Error(QString("El campo %1 debe tener un valor").arg(caption(*f)));
    }
}

void Dataset::updateRecord() {
    // A signal returns nothing, so editors answer through this flag. It is cleared before asking
    // and again before Abort is thrown, so one refusal does not stop the next attempt.
    updateRefused_ = false;
    notify(Note::Update);
    if (std::exchange(updateRefused_, false)) throw Abort();
}

void Dataset::checkBrowseMode() {
    // Whatever was typed must reach the record first, as it may be what sets modified_. A changed
    // record is posted and an untouched one cancelled; if the post fails, its exception stops the
    // caller before anything has moved.
    if (!isEditing()) return;
    updateRecord();
    if (modified_) post();
    else cancel();
}

bool Dataset::isEmpty() const { return !isActive() || rows_.empty(); }

// ---- open and close ---------------------------------------------------------

void Dataset::open() {
    if (isActive()) return;
    fire(DatasetEvent::BeforeOpen);
    // Noted before the rows are read: requeryForMaster() later compares the master against these
    // values to see whether the rows still fit.
    linkValues_ = master_ ? currentMasterValues() : std::vector<Value>();
    linked_ = master_ != nullptr;
    try {
        rows_.clear();
        doOpen();
    } catch (...) {
        // A half-made opening is taken down. An error from doClose() is swallowed so that the
        // caller gets the one that made the opening fail.
        try {
            doClose();
        } catch (...) {
        }
        resetAfterClose();
        throw;
    }
    hasCalc_ = hasHandlers(DatasetEvent::CalcFields) ||
               std::any_of(fields_.begin(), fields_.end(), [](const auto& f) { return f->kind_ != FieldKind::Data; });
    state_ = DatasetState::Browse;
    modified_ = false;
    // Read from the end: on the last record, so that details read its rows alone.
    const bool alFinal = openingAtLast_ && fetchedAll() && !rows_.empty();
    positionAt(rows_.empty() ? -1 : (alFinal ? int(rows_.size()) - 1 : 0));
    // positionAt() clears both flags when there is a row, so the edge is marked after it: the
    // start as a rule, the end when the rows were read from there. An empty dataset has both set.
    bof_ = !alFinal;
    if (alFinal) eof_ = true;
    notify(Note::Active);
    fire(DatasetEvent::AfterOpen);
    if (!isEmpty()) fire(DatasetEvent::AfterScroll);
}

void Dataset::openAtLast() {
    if (!isActive()) {
        // The flag holds for this one open() and falls back even if it throws.
        const QScopedValueRollback<bool> alFinal(openingAtLast_, true);
        open();
    }
    last();
}

void Dataset::resetAfterClose() {
    state_ = DatasetState::Inactive;
    rows_.clear();
    edit_ = Record();
    cur_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    linked_ = false;
    // The indexes hold row numbers, which mean nothing once the rows are gone.
    lookupIndexes_.clear();
    clearUndeclaredFields();
}

void Dataset::close() {
    if (!isActive()) return;
    fire(DatasetEvent::BeforeClose);
    // A BeforeClose handler may have closed the dataset itself.
    if (!isActive()) return;
    masterTimer_.stop();
    // A failure to close is only logged: the dataset ends up inactive either way, and AfterClose
    // still fires.
    try {
        doClose();
    } catch (const std::exception& e) {
        qWarning("%s: %s", qPrintable(name()), e.what());
    }
    resetAfterClose();
    notify(Note::Active);
    fire(DatasetEvent::AfterClose);
}

void Dataset::refresh() {
    checkActive();
    applyMasterChange();
    checkBrowseMode();
    fire(DatasetEvent::BeforeRefresh);
    // Taken before the rows are replaced. The record is found again by its key, with
    // seekIdentity() bringing it in if it lies outside the rows just read.
    Bookmark b = bookmark();
    int old = cur_;
    doRequery();
    int r = -1;
    if (!b.key.empty()) {
        r = findRowByKey(identityFields(), b.key);
        if (r < 0 && seekIdentity(b.key)) r = findRowByKey(identityFields(), b.key);
    }
    // With the record gone or no key to find it by, the old position serves as far as there are
    // rows: row 9 with five rows left becomes row 4.
    if (r < 0 && !rows_.empty()) r = std::clamp(old, 0, int(rows_.size()) - 1);
    positionAt(r);
    notify(Note::Refreshed);
    fire(DatasetEvent::AfterRefresh);
}

void Dataset::refreshRecord() { readRecordAgain(false); }

void Dataset::lockRecord() { readRecordAgain(true); }

void Dataset::readRecordAgain(bool lock) {
    checkActive();
    if (isEditing()) throw Error(QString("%1: no se puede releer el registro mientras se edita").arg(name()));
    if (cur_ < 0) return;
    Record& r = rows_[size_t(cur_)];
    if (!doRefreshRecord(r, lock)) {
        // The record is no longer there, so its row goes and the one after it takes its index. The
        // windows are told before the error is thrown, so they do not go on showing the lost row.
        rows_.erase(rows_.begin() + cur_);
        positionAt(std::min(cur_, int(rows_.size()) - 1));
        notify(Note::Data);
        notify(Note::Scroll);
        throw Error("El registro ya no existe: lo ha borrado o cambiado otro usuario");
    }
    r.calcValid = false;
    notify(Note::Data);
    notify(Note::Record);
}

// ---- navigation -------------------------------------------------------------

void Dataset::positionAt(int row) {
    // Lands on a row with both edge flags clear, or on none (-1) with both set. Callers that know
    // they are at an edge set that flag afterwards.
    cur_ = row;
    bof_ = row < 0;
    eof_ = row < 0;
}

void Dataset::first() {
    checkActive();
    applyMasterChange();
    checkBrowseMode();
    fire(DatasetEvent::BeforeScroll);
    // Placed before it tells of the new rows: a detail follows the record
    // it is to show, read once, not the one the old place names among them.
    const bool reloaded = !startsAtFirstRow();
    if (reloaded) reloadFromStart();
    positionAt(rows_.empty() ? -1 : 0);
    bof_ = true;
    if (reloaded) notify(Note::Reloaded);
    notify(Note::Scroll);
    fire(DatasetEvent::AfterScroll);
}

void Dataset::last() {
    checkActive();
    applyMasterChange();
    checkBrowseMode();
    fire(DatasetEvent::BeforeScroll);
    bool fetched = false;
    // When the end can be read directly, the rows in between are not fetched at all.
    const bool reloaded = !fetchedAll() && reloadAtEnd();
    if (!reloaded)
        while (fetchRows(1 << 20)) fetched = true;
    // Rows added at the end leave cur_ valid, so they are told before the move. A replaced set is
    // told only after cur_ points into it.
    if (fetched) notify(Note::Fetched);
    positionAt(int(rows_.size()) - 1);
    eof_ = true;
    if (reloaded) notify(Note::Reloaded);
    notify(Note::Scroll);
    fire(DatasetEvent::AfterScroll);
}

void Dataset::next() { moveBy(1); }
void Dataset::prior() { moveBy(-1); }

int Dataset::moveBy(int distance) {
    checkActive();
    applyMasterChange();
    checkBrowseMode();
    fire(DatasetEvent::BeforeScroll);
    // Counts the steps really made, with the sign of the direction. From row 2 of five rows, with
    // no more to read, a distance of 5 gives 2 and sets eof_.
    int moved = 0;
    bool fetched = false, prepended = false;
    while (distance > 0) {
        if (cur_ + 1 >= int(rows_.size())) {
            if (!fetchRows(kBatch)) {
                eof_ = true;
                break;
            }
            fetched = true;
        }
        ++cur_;
        ++moved;
        --distance;
        bof_ = eof_ = false;
    }
    while (distance < 0) {
        if (cur_ <= 0) {
            int got = fetchRowsBefore(kBatch);
            if (got <= 0) {
                bof_ = true;
                break;
            }
            // Rows put in front push the current record down by as many. At row 0 with 64 rows
            // read, cur_ becomes 64 and the step back below lands on 63.
            cur_ += got;
            prepended = true;
        }
        --cur_;
        --moved;
        ++distance;
        bof_ = eof_ = false;
    }
    if (prepended) notify(Note::Reloaded);  // the rows before moved down
    else if (fetched) notify(Note::Fetched);
    // Without a step taken neither Scroll nor AfterScroll follows, although BeforeScroll has
    // already fired.
    if (moved != 0) {
        notify(Note::Scroll);
        fire(DatasetEvent::AfterScroll);
    }
    return moved;
}

void Dataset::scrollTo(int row) {
    fire(DatasetEvent::BeforeScroll);
    positionAt(row);
    notify(Note::Scroll);
    fire(DatasetEvent::AfterScroll);
}

void Dataset::setCurrentRow(int row) {
    checkActive();
    applyMasterChange();
    // Returns before checkBrowseMode(), so choosing the row being edited does not post or cancel
    // it.
    if (row == cur_) return;
    checkBrowseMode();
    // Tested after the edit has ended, since posting or cancelling can change the number of rows.
    if (row < 0 || row >= int(rows_.size())) return;
    scrollTo(row);
}

void Dataset::fetchMore(int rows) {
    if (!isActive()) return;
    if (fetchRows(rows)) notify(Note::Fetched);
}

int Dataset::recordCount() {
    checkActive();
    applyMasterChange();
    if (!startsAtFirstRow()) {
        int n = countAllRows();
        if (n >= 0) return n;
    }
    bool fetched = false;
    while (fetchRows(1 << 20)) fetched = true;
    if (fetched) notify(Note::Fetched);
    return int(rows_.size());
}

int Dataset::recNo() {
    checkActive();
    // Numbers start at 1 and 0 means no record. When rows exist before those in memory the true
    // number is unknown, and -1 says so.
    if (cur_ < 0) return 0;
    return startsAtFirstRow() ? cur_ + 1 : -1;
}

// ---- changes ----------------------------------------------------------------

void Dataset::insert() {
    checkActive();
    applyMasterChange();
    checkBrowseMode();
    checkCanModify();
    BusyGuard busy(busy_);
    fire(DatasetEvent::BeforeInsert);
    fire(DatasetEvent::BeforeScroll);
    // The values that tie the new row to its master are read before the row exists.
    std::vector<Value> link = master_ && master_->dataset() ? currentMasterValues() : std::vector<Value>();
    // An insert takes the place of the current row and pushes it down; an append goes after the
    // last. With cur_ at 2 among five rows, pos is 2 or 5.
    int pos = appending_ ? int(rows_.size()) : std::max(cur_, 0);
    restoreRow_ = cur_ < 0 ? -1 : (cur_ >= pos ? cur_ + 1 : cur_);
    rows_.insert(rows_.begin() + pos, newRecord());
    cur_ = pos;
    bof_ = eof_ = false;
    // rows_ holds only a blank placeholder, so row numbers are right for grids. The new values
    // gather in edit_ and replace it when the post succeeds.
    edit_ = rows_[size_t(pos)];
    // A detail's new row belongs to the master's current row.
    for (size_t i = 0; i < link.size(); ++i) {
        Field* f = findField(detailFields_[int(i)]);
        if (f && f->kind_ == FieldKind::Data && !link[i].isNull()) {
            try {
                edit_.values[size_t(f->index_)] = f->convert(link[i]);
            } catch (const Error&) {
                // a link value the field cannot hold stays empty
            }
        }
    }
    state_ = DatasetState::Insert;
    modified_ = false;
    try {
        fire(DatasetEvent::NewRecord);
    } catch (...) {
        // A NewRecord handler that fails stops the insert: the placeholder goes and the dataset is
        // back in Browse before the error travels on.
        dropInsertedRow();
        leaveEditState();
        notify(Note::Data);
        throw;
    }
    // Defaults set by NewRecord handlers do not count as changes. A new record the user leaves
    // untouched is thus cancelled by checkBrowseMode() and not posted.
    modified_ = false;
    // The link values went straight into edit_ without writeValue(), which would have marked the
    // calculated fields out of date.
    edit_.calcValid = false;
    notify(Note::State);
    notify(Note::Data);
    notify(Note::Scroll);
    fire(DatasetEvent::AfterInsert);
    fire(DatasetEvent::AfterScroll);
    finishBusy();
}

// New rows go after every row, so reading on never brings them again: the
// rows up to the end are read first. A table read as a window takes its last
// batch instead of every row from the start (the first document of a day
// read every document on file); what it reads back later leaves out the rows
// it inserted.
void Dataset::reachEnd() {
    if (fetchedAll()) return;
    if (reloadAtEnd()) {
        // A cancelled insert comes back to the last record, not to the old place's index.
        positionAt(int(rows_.size()) - 1);
        notify(Note::Reloaded);
        return;
    }
    if (!startsAtFirstRow()) reloadFromStart();
    bool fetched = false;
    while (fetchRows(1 << 20)) fetched = true;
    if (fetched) notify(Note::Fetched);
}

void Dataset::append() {
    checkActive();
    applyMasterChange();
    checkBrowseMode();
    checkCanModify();
    reachEnd();
    // Tells insert() to place the row at the end. It is cleared on failure as well, or the next
    // plain insert would go there too.
    appending_ = true;
    try {
        insert();
    } catch (...) {
        appending_ = false;
        throw;
    }
    appending_ = false;
}

void Dataset::appendStored(const QHash<QString, Value>& values) {
    checkActive();
    if (isEditing()) throw Error(QString("%1: una fila guardada aparte no se muestra durante una edición").arg(name()));
    // The current row stays current: every row up to the end is read.
    if (!startsAtFirstRow()) reloadFromStart();
    while (fetchRows(1 << 20)) {
    }
    // Nothing is written to the database here; the row is only shown. Values are looked up by
    // capitalised field name, and a field without one stays null.
    Record r = newRecord();
    for (const auto& f : fields_) {
        if (f->kind_ != FieldKind::Data) continue;
        auto it = values.constFind(f->name().toUpper());
        if (it != values.constEnd() && !it->isNull()) r.values[size_t(f->index_)] = f->convert(*it);
    }
    // Read on meanwhile, or read again by someone else: shown already.
    const QStringList clave = identityFields();
    if (!clave.isEmpty() && findRowByKey(clave, keyOf(r, clave)) >= 0) return;
    const bool vacio = rows_.empty();
    rows_.push_back(std::move(r));
    // The first row of an empty dataset becomes current; otherwise the position is left alone.
    if (vacio) positionAt(0);
    notify(Note::Fetched);
}

void Dataset::takeStored(const QHash<QString, Value>& values) {
    checkActive();
    if (isEditing()) throw Error(QString("%1: no se puede releer el registro mientras se edita").arg(name()));
    if (cur_ < 0) return;
    Record& r = rows_[size_t(cur_)];
    for (const auto& f : fields_) {
        if (f->kind_ != FieldKind::Data) continue;
        auto it = values.constFind(f->name().toUpper());
        // A null that is present clears the field, while a name that is absent leaves its value as
        // it was.
        if (it != values.constEnd()) r.values[size_t(f->index_)] = it->isNull() ? Value() : f->convert(*it);
    }
    r.calcValid = false;
    r.version = {};  // stored by someone else
    notify(Note::Data);
    notify(Note::Record);
}

void Dataset::edit() {
    checkActive();
    applyMasterChange();
    if (isEditing()) return;
    // With no record to edit, editing means starting a new one.
    if (isEmpty()) {
        insert();
        return;
    }
    checkCanModify();
    BusyGuard busy(busy_);
    fire(DatasetEvent::BeforeEdit);
    if (isEditing()) {
        finishBusy();
        return;
    }  // the handler did it
    if (cur_ < 0) throw Error(QString("No hay ningún registro en %1").arg(name()));
    // Works on a copy. The row itself stays as it was, for readOldValue() and for doUpdate(),
    // which gets both the old and the new record.
    edit_ = rows_[size_t(cur_)];
    state_ = DatasetState::Edit;
    modified_ = false;
    notify(Note::State);
    notify(Note::Record);
    fire(DatasetEvent::AfterEdit);
    finishBusy();
}

void Dataset::post() {
    // Three tries at most, with pauses of 10 and 20 ms. Each try fires BeforePost again, and
    // PostError if it fails, so their handlers must bear running more than once for one save.
    for (int attempt = 1;; ++attempt) {
        try {
            postOnce();
            return;
        } catch (const Error& e) {
            // Run again only from a clean start, the edit still there.
            if (!e.isLockConflict() || attempt >= 3 || !isEditing() || !postUndoneWhole()) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
    }
}

void Dataset::postOnce() {
    checkActive();
    if (!isEditing()) return;
    BusyGuard busy(busy_);
    // Editors write their text first, so the BeforePost handlers see what the user typed.
    updateRecord();
    // As for a deletion: a refusal after other handlers began is the save's error.
    try {
        fire(DatasetEvent::BeforePost);
    } catch (...) {
        fireError(DatasetEvent::PostError);
        throw;
    }
    // A BeforePost handler may have posted or cancelled the record itself.
    if (!isEditing()) {
        finishBusy();
        return;
    }
    // Storing works on a copy that it may alter. If it fails, edit_ is untouched and the dataset
    // is still editing, so the user can correct the record and post again.
    Record stored = edit_;
    try {
        checkRequired();
        if (state_ == DatasetState::Insert) doInsert(stored);
        else doUpdate(rows_[size_t(cur_)], stored);
    } catch (...) {
        fireError(DatasetEvent::PostError);
        throw;
    }
    stored.calcValid = false;
    // Row and state are settled before anyone is told, so handlers and windows read the stored
    // record in Browse.
    rows_[size_t(cur_)] = std::move(stored);
    leaveEditState();
    afterStore();
    notify(Note::State);
    notify(Note::Data);
    notify(Note::Record);
    fire(DatasetEvent::AfterPost);
    finishBusy();
}

void Dataset::leaveEditState() {
    edit_ = Record();
    state_ = DatasetState::Browse;
    modified_ = false;
}

// The placeholder of a record being inserted goes; the record current before comes back.
void Dataset::dropInsertedRow() {
    rows_.erase(rows_.begin() + cur_);
    positionAt(std::min(restoreRow_, int(rows_.size()) - 1));
}

void Dataset::cancel() {
    checkActive();
    if (!isEditing()) return;
    BusyGuard busy(busy_);
    fire(DatasetEvent::BeforeCancel);
    if (!isEditing()) {
        finishBusy();
        return;
    }
    // An edited row needs no undoing, as rows_ was not touched; only an insert has a row to take
    // out.
    if (state_ == DatasetState::Insert) {
        dropInsertedRow();
    }
    leaveEditState();
    notify(Note::State);
    notify(Note::Data);
    notify(Note::Scroll);
    fire(DatasetEvent::AfterCancel);
    finishBusy();
}

void Dataset::deleteRecord() {
    checkActive();
    applyMasterChange();
    // A record not yet stored has nothing to delete in the database.
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    if (isEmpty()) throw Error(QString("No hay ningún registro que borrar en %1").arg(name()));
    checkCanModify();
    BusyGuard busy(busy_);
    // A handler refusing the deletion after others began theirs (a change
    // started, rows read locked) is its error: they undo what they began.
    try {
        fire(DatasetEvent::BeforeDelete);
        fire(DatasetEvent::BeforeScroll);
    } catch (...) {
        fireError(DatasetEvent::DeleteError);
        throw;
    }
    // Whatever a handler left pending on this record goes with it.
    if (state_ == DatasetState::Insert) dropInsertedRow();
    bool wasEditing = isEditing();
    // A pending edit is dropped before doDelete() is called, so it is gone even if the deletion
    // then fails.
    leaveEditState();
    // Taking out the placeholder of an insert can leave no row at all.
    if (cur_ < 0) {
        if (wasEditing) notify(Note::State);
        finishBusy();
        return;
    }
    try {
        doDelete(rows_[size_t(cur_)]);
    } catch (...) {
        fireError(DatasetEvent::DeleteError);
        throw;
    }
    rows_.erase(rows_.begin() + cur_);
    // The next record becomes current, read if need be.
    if (cur_ >= int(rows_.size())) fetchRows(kBatch);
    // The rows in memory may have run out while others stand before them.
    if (rows_.empty() && !startsAtFirstRow()) reloadFromStart();
    positionAt(std::min(cur_, int(rows_.size()) - 1));
    notify(Note::State);
    notify(Note::Data);
    notify(Note::Scroll);
    fire(DatasetEvent::AfterDelete);
    fire(DatasetEvent::AfterScroll);
    finishBusy();
}

// ---- search -------------------------------------------------------------------

QStringList Dataset::indexFields() const {
    // Leaves the bare names of the index: "NAME;DAY:D" gives NAME and DAY.
    return splitFields(QString(indexSpec_).remove(":D", Qt::CaseInsensitive).remove(":A", Qt::CaseInsensitive));
}

// Orders two values as -1, 0 or 1 even when their types differ. Null comes before everything and
// equals null. Pairs that fit none of the cases below are compared as text.
int Dataset::compareValues(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    Type ta = a.type(), tb = b.type();
    if (isNumeric(ta) && isNumeric(tb)) {
        if (ta == Type::Float || tb == Type::Float) {
            double x = a.asDouble(), y = b.asDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        Decimal x = a.exact(), y = b.exact();
        // Both are brought to the larger scale and compared as whole numbers: 1.5 (15, scale 1)
        // against 1.25 (125, scale 2) becomes 150 against 125. The 128 bits leave room for the
        // multiplication.
        int sc = std::max(x.scale, y.scale);
        __int128 ux = x.units, uy = y.units;
        for (int i = x.scale; i < sc; ++i) ux *= 10;
        for (int i = y.scale; i < sc; ++i) uy *= 10;
        return ux < uy ? -1 : (ux > uy ? 1 : 0);
    }
    if (isTemporal(ta) && isTemporal(tb)) {
        if (ta == Type::Time || tb == Type::Time) {
            QTime x = a.asTime(), y = b.asTime();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        QDateTime x = a.asDateTime(), y = b.asDateTime();
        // A plain date counts as midnight, so it equals a timestamp at 00:00 of that day and comes
        // before any later one.
        if (ta == Type::Date) x = QDateTime(a.asDate(), QTime(0, 0));
        if (tb == Type::Date) y = QDateTime(b.asDate(), QTime(0, 0));
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == Type::Boolean && tb == Type::Boolean) return int(a.asBool()) - int(b.asBool());
    if (ta == Type::Blob && tb == Type::Blob) {
        QByteArray x = a.asBytes(), y = b.asBytes();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    int c = QString::compare(a.asString(), b.asString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool Dataset::matches(const Record& r, const std::vector<int>& idx, const std::vector<Value>& values,
                      const SearchOptions& o) const {
    for (size_t i = 0; i < idx.size(); ++i) {
        const Value& a = r.values[size_t(idx[i])];
        const Value& b = values[i];
        // Only an empty sought value is treated this way; it then matches both null and empty
        // text.
        if (o.emptyMatchesNull && isEmptyText(b)) {
            if (!isEmptyText(a)) return false;
            continue;
        }
        if (b.isNull() || a.isNull()) {
            if (a.isNull() != b.isNull()) return false;
            continue;
        }
        // One text side is enough to compare as text. With partialKey the record's text need only
        // begin with the sought one: "MAR" finds "MARTA".
        if (a.type() == Type::Text || b.type() == Type::Text) {
            QString sa = a.asString(), sb = b.asString();
            Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if (o.partialKey ? !sa.startsWith(sb, cs) : sa.compare(sb, cs) != 0) return false;
            continue;
        }
        if (compareValues(a, b) != 0) return false;
    }
    return true;
}

// Tries the rows in memory first and reads on a batch at a time, so a match near the start does
// not fetch the rest. Gives -1 once the rows run out.
int Dataset::scanFor(const std::vector<int>& idx, const std::vector<Value>& values, const SearchOptions& o) {
    for (size_t i = 0;; ++i) {
        if (i >= rows_.size() && !fetchRows(kBatch)) return -1;
        if (matches(rows_[i], idx, values, o)) return int(i);
    }
}

// Plain search wants a match; nearest takes the first row whose key is not below the sought one,
// which counts on rows in ascending order of these fields. Among keys 10, 20 and 30, 15 gives the
// row of 20 and 40 gives -1.
int Dataset::seekRow(const QStringList& fields, const std::vector<Value>& values, const SearchOptions& o,
                     bool nearest) {
    std::vector<int> idx = fieldIndexes(fields);
    if (!nearest) return scanFor(idx, values, o);
    while (fetchRows(1 << 20)) {
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
        int c = 0;
        for (size_t k = 0; k < idx.size() && c == 0; ++k) c = compareValues(rows_[i].values[size_t(idx[k])], values[k]);
        if (c >= 0) return int(i);
    }
    return -1;
}

bool Dataset::search(const QStringList& fields, const std::vector<Value>& values, const SearchOptions& o,
                     bool nearest) {
    checkActive();
    applyMasterChange();
    checkBrowseMode();
    if (values.empty() || int(values.size()) > fields.size())
        throw Error(
            QString("Búsqueda en %1 con %2 valores para %3 campos").arg(name()).arg(values.size()).arg(fields.size()));
    // Fewer values than fields search by the leading fields alone.
    QStringList used = fields.mid(0, int(values.size()));
    fieldIndexes(used);  // a missing field is an error before anything moves
    fire(DatasetEvent::BeforeScroll);
    int before = int(rows_.size());
    int r = seekRow(used, values, o, nearest);
    if (int(rows_.size()) != before) notify(Note::Fetched);
    // The sought key lies beyond every row: the last row becomes current, and false tells the
    // caller it is not at or after the key.
    if (r < 0 && nearest) {
        while (fetchRows(1 << 20)) {
        }
        r = int(rows_.size()) - 1;
        positionAt(r);
        notify(Note::Fetched);
        notify(Note::Scroll);
        fire(DatasetEvent::AfterScroll);
        return false;
    }
    // A plain search without a match leaves the position alone.
    if (r < 0) return false;
    positionAt(r);
    notify(Note::Scroll);
    fire(DatasetEvent::AfterScroll);
    return true;
}

bool Dataset::findKey(const std::vector<Value>& values, SearchOptions options) {
    QStringList idx = indexFields();
    if (idx.isEmpty()) throw Error(QString("%1 no tiene índice para buscar").arg(name()));
    return search(idx, values, options, false);
}

bool Dataset::findNearest(const std::vector<Value>& values) {
    QStringList idx = indexFields();
    if (idx.isEmpty()) throw Error(QString("%1 no tiene índice para buscar").arg(name()));
    return search(idx, values, {}, true);
}

bool Dataset::locate(const QString& fields, const std::vector<Value>& values, SearchOptions options) {
    QStringList list = splitFields(fields);
    // Unlike findKey(), each field needs its value here.
    if (int(values.size()) != list.size())
        throw Error(
            QString("Búsqueda en %1 con %2 valores para %3 campos").arg(name()).arg(values.size()).arg(list.size()));
    return search(list, values, options, false);
}

QString Dataset::lookupKey(const std::vector<Value>& values) const {
    QString out;
    // Builds one text per key so a hash can find it. Numbers start with "n" and share one
    // spelling, so the integer 5 and the decimal 5.00 both give "n5"; other types start with their
    // type number, so the text "5" does not match them. Each value adds at least one character,
    // which keeps the separators in step.
    for (const Value& v : values) {
        if (!out.isEmpty()) out += QChar(0x1f);
        if (v.isNull()) out += QChar(1);
        else if (isNumeric(v.type())) out += "n" + normalizedNumber(v);
        else out += QString::number(int(v.type())) + v.asString();
    }
    return out;
}

Value Dataset::lookup(const QString& keyFields, const std::vector<Value>& values, const QString& resultField) {
    checkActive();
    QStringList keys = splitFields(keyFields);
    if (int(values.size()) != keys.size())
        throw Error(
            QString("Búsqueda en %1 con %2 valores para %3 campos").arg(name()).arg(values.size()).arg(keys.size()));
    std::vector<int> idx = fieldIndexes(keys);
    int result = fieldByName(resultField).index_;
    if (!startsAtFirstRow() && !isEditing()) {
        // Every row is needed; the current record stays current.
        Bookmark b = bookmark();
        reloadFromStart();
        while (fetchRows(1 << 20)) {
        }
        // The rows were replaced, so the current record is found again by key; failing that, the
        // first row becomes current.
        int r = findRowByKey(identityFields(), b.key);
        positionAt(r >= 0 ? r : (rows_.empty() ? -1 : 0));
        notify(Note::Reloaded);
    }
    bool fetched = false;
    while (fetchRows(1 << 20)) fetched = true;
    if (fetched) notify(Note::Fetched);
    // One index for each set of key fields, built on first use and again when dataVersion_ shows
    // that the rows have changed.
    LookupIndex& li = lookupIndexes_[keys.join(';').toUpper()];
    if (li.version != dataVersion_) {
        li.rows.clear();
        for (size_t i = 0; i < rows_.size(); ++i) {
            // The placeholder of a record being inserted is not a stored row and must not be
            // found.
            if (isEditing() && int(i) == cur_ && state_ == DatasetState::Insert) continue;
            std::vector<Value> k;
            for (int f : idx) k.push_back(rows_[i].values[size_t(f)]);
            QString text = lookupKey(k);
            // Of several rows with the same key the first one answers.
            if (!li.rows.contains(text)) li.rows.insert(text, int(i));
        }
        li.version = dataVersion_;
    }
    int r = li.rows.value(lookupKey(values), -1);
    // Read through valueAt(), so the result may be a calculated field. No match gives null.
    return r < 0 ? Value() : valueAt(r, result);
}

std::vector<Value> Dataset::keyOf(const Record& r, const QStringList& fields) const {
    std::vector<Value> out;
    for (const QString& f : fields) out.push_back(r.values[size_t(fieldByName(f).index_)]);
    return out;
}

int Dataset::findRowByKey(const QStringList& fields, const std::vector<Value>& key) const {
    // Without this test an empty list of fields would match the very first row. Only rows in
    // memory are searched; nothing is read.
    if (fields.isEmpty() || key.empty()) return -1;
    std::vector<int> idx = fieldIndexes(fields);
    for (size_t i = 0; i < rows_.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < idx.size() && same; ++k)
            same = compareValues(rows_[i].values[size_t(idx[k])], key[k]) == 0;
        if (same) return int(i);
    }
    return -1;
}

int Dataset::findRowBySerial(quint64 serial) const {
    // Zero is the serial of a bookmark that names no row.
    if (serial == 0) return -1;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].serial == serial) return int(i);
    return -1;
}

Bookmark Dataset::bookmark() const {
    Bookmark b;
    if (!isActive() || cur_ < 0 || cur_ >= int(rows_.size())) return b;
    b.serial = rows_[size_t(cur_)].serial;
    QStringList ids = identityFields();
    // The key comes from the stored row and not from edit_, so a key being changed does not
    // mislead the bookmark. A record being inserted has only its serial.
    if (!ids.isEmpty() && !(state_ == DatasetState::Insert)) b.key = keyOf(rows_[size_t(cur_)], ids);
    return b;
}

bool Dataset::gotoBookmark(const Bookmark& b) {
    checkActive();
    applyMasterChange();
    checkBrowseMode();
    if (!b.isValid()) return false;
    fire(DatasetEvent::BeforeScroll);
    // The serial finds the very row while it is still in memory. After the rows were read anew the
    // key serves, first among the loaded rows and then with seekIdentity() bringing in the place
    // where it lies.
    int r = findRowBySerial(b.serial);
    if (r < 0 && !b.key.empty()) {
        QStringList ids = identityFields();
        r = findRowByKey(ids, b.key);
        if (r < 0 && seekIdentity(b.key)) {
            notify(Note::Reloaded);
            r = findRowByKey(ids, b.key);
        }
    }
    if (r < 0) return false;
    positionAt(r);
    notify(Note::Scroll);
    fire(DatasetEvent::AfterScroll);
    return true;
}

// ---- master-detail --------------------------------------------------------------

void Dataset::setMaster(DataSource* master, const QString& masterFields, const QString& detailFields) {
    QStringList mf = splitFields(masterFields);
    // Without detail fields the link uses the same names on both sides.
    QStringList df = detailFields.trimmed().isEmpty() ? mf : splitFields(detailFields);
    if (master && (mf.isEmpty() || mf.size() != df.size()))
        throw Error(QString("Los campos de enlace de %1 con su maestro no cuadran").arg(name()));
    // Leaves the old source before masterFields_ changes and joins the new one after, since
    // DataSource builds its linkFields_ from the masterFields_ of the details in its list.
    if (master_) master_->removeDetail(this);
    master_ = master;
    masterFields_ = master ? mf : QStringList();
    detailFields_ = master ? df : QStringList();
    masterTimer_.stop();
    linked_ = false;
    if (master) master->addDetail(this);
    if (isActive()) requeryForMaster(true);
}

void Dataset::masterSourceGone() {
    master_ = nullptr;
    // A reading still waiting is dropped. The rows shown stay as they are.
    masterTimer_.stop();
}

// The master is inserting a record and the link holds its whole key: no
// stored row can name a record that is not stored yet.
bool Dataset::masterRecordIsNew() const {
    Dataset* m = master_ ? master_->dataset() : nullptr;
    if (!m || m->state() != DatasetState::Insert) return false;
    const QStringList ids = m->identityFields();
    if (ids.isEmpty()) return false;
    return std::all_of(ids.begin(), ids.end(),
                       [this](const QString& id) { return masterFields_.contains(id, Qt::CaseInsensitive); });
}

std::vector<Value> Dataset::currentMasterValues() const {
    std::vector<Value> out(size_t(masterFields_.size()));
    Dataset* m = master_ ? master_->dataset() : nullptr;
    // Without a master record the values are all null, one for each link field, so the result can
    // be compared with linkValues_ like any other.
    if (!m || !m->isActive() || (m->isEmpty() && !m->isEditing())) return out;
    for (int i = 0; i < masterFields_.size(); ++i) out[size_t(i)] = m->fieldByName(masterFields_[i]).value();
    return out;
}

void Dataset::masterNotify(Note n, Field* f) {
    if (!isActive()) return;
    switch (n) {
    case Note::Active:
    // The master was opened, closed or read again on request, so the detail is read again even if
    // its link values are the same.
    case Note::Refreshed: requeryForMaster(true); break;
    case Note::Reloaded:
    case Note::Data:
    case Note::Scroll:
    // These can make another record current or change the link; requeryForMaster() does nothing if
    // the values turn out equal.
    case Note::State: requeryForMaster(false); break;
    case Note::Record:
        if (!f || masterFields_.contains(f->name(), Qt::CaseInsensitive)) requeryForMaster(false);
        break;
    case Note::Fetched:
    case Note::Update: break;
    }
}

void Dataset::requeryForMaster(bool force, bool now) {
    if (!isActive()) return;
    if (busy_ > 0) {
        // Moving the rows under a running operation would change its record.
        deferredRequery_ = true;
        // Several requests may come in while busy. They end in one reading, forced if any of them
        // was.
        deferredForce_ = deferredForce_ || force;
        return;
    }
    std::vector<Value> values = currentMasterValues();
    // The timer stops as well: a master that goes from A to B and back to A within the delay costs
    // no reading.
    if (!force && linked_ && values == linkValues_) {
        masterTimer_.stop();
        return;
    }
    if (masterDelay_ > 0 && !force && !now) {
        masterTimer_.start(masterDelay_);
        return;
    }
    masterTimer_.stop();
    // A pending edit is posted or cancelled while linkValues_ and the rows still belong to the old
    // master record.
    checkBrowseMode();
    linkValues_ = values;
    linked_ = true;
    doRequery();
    positionAt(rows_.empty() ? -1 : 0);
    bof_ = true;
    notify(Note::Reloaded);
    fire(DatasetEvent::AfterScroll);
}

void Dataset::applyMasterChange() {
    // A running timer is the sign that the rows do not fit the master yet. Operations call this
    // first, so they do not act on a row of the previous master.
    if (!masterTimer_.isActive()) return;
    masterTimer_.stop();
    runPendingMasterChange();
}

void Dataset::runPendingMasterChange() {
    if (!isActive()) return;
    std::vector<Value> values = currentMasterValues();
    if (linked_ && values == linkValues_) return;
    // The second argument skips the delay; without it the timer would only be started again.
    requeryForMaster(false, true);
}

void Dataset::finishBusy() {
    // Runs at the end of the outermost operation only. requeryForMaster() would put the request
    // off again while busy_ is above zero, so the count is lowered for the call and raised
    // afterwards, also on failure, to balance the guard's own decrement.
    if (busy_ != 1 || !deferredRequery_) return;
    bool force = deferredForce_;
    deferredRequery_ = deferredForce_ = false;
    --busy_;
    try {
        requeryForMaster(force);
    } catch (...) {
        ++busy_;
        throw;
    }
    ++busy_;
}

void autoPostOnClose(Dataset& ds) {
    if (!ds.isEditing()) return;
    QStringList idx = ds.indexFields();
    if (idx.isEmpty()) return;
    Field* f = ds.findField(idx.first());
    // The first index field decides: with a value in it the record is posted, and without one the
    // edit is left as it stands.
    if (f && !f->isNull()) ds.post();
}

// The barrier must be set before the new handler gets its id, so that the id lies above it and
// this handler alone runs. Members are initialised in the order of their declaration, so barrier_
// has to be declared before id_.
HandlerHook::HandlerHook(Dataset& ds, DatasetEvent e, DatasetHandler h)
    : ds_(&ds), e_(e), barrier_(ds.suspendHandlers(e)), id_(ds.addHandler(e, std::move(h))) {}

HandlerHook::~HandlerHook() {
    if (!ds_) return;
    // The hook's own handler goes before the barrier is lifted, so the two sets never run side by
    // side.
    ds_->removeHandler(id_);
    ds_->resumeHandlers(e_, barrier_);
}

}  // namespace db
