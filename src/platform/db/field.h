#pragma once
// A field of a dataset: one column of the current record, typed, with the
// attributes windows and rules read and change (label, width, required,
// read-only, key, edit mask). Calculated and lookup fields live beside the
// stored ones and are never written to the database.

#include "platform/db/value.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {

class Dataset;

enum class FieldType {
    String,  // text of at most size() characters
    SmallInt,
    Integer,
    BigInt,
    Float,
    Decimal,  // exact, scale() digits after the point
    Money,    // exact, 4 decimals
    Boolean,
    Date,
    Time,
    Timestamp,
    Memo,  // text blob
    Blob,  // raw bytes
};

enum class FieldKind { Data, Calculated, Lookup };

const char* fieldTypeName(FieldType t);

// Where a lookup field takes its value: the row of `dataset` whose
// `lookupKeyFields` equal this dataset's `keyFields`, column `resultField`.
struct LookupDef {
    QStringList keyFields;
    QPointer<Dataset> dataset;
    QStringList lookupKeyFields;
    QString resultField;
};

class Field {
public:
    using ChangeHandler = std::function<void(Field&)>;

    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const QString& name() const { return name_; }
    FieldType type() const { return type_; }
    FieldKind kind() const { return kind_; }
    int size() const { return size_; }  // characters of a string field, 0 when unlimited
    int precision() const { return precision_; }
    int scale() const { return scale_; }  // digits after the point (Money: 4)
    int index() const { return index_; }  // position among the dataset's fields
    Dataset& dataset() const { return *ds_; }
    bool isDeclared() const { return declared_; }
    bool isStored() const { return kind_ == FieldKind::Data && !column_.isEmpty(); }
    // The database column behind the field (empty for calculated and lookup fields).
    const QString& columnName() const { return column_; }

    QString displayLabel() const { return label_.isEmpty() ? name_ : label_; }
    Field& setDisplayLabel(const QString& label) {
        label_ = label;
        return *this;
    }
    int displayWidth() const;
    Field& setDisplayWidth(int chars) {
        displayWidth_ = chars;
        return *this;
    }
    bool isVisible() const { return visible_; }
    Field& setVisible(bool v) {
        visible_ = v;
        return *this;
    }
    bool isRequired() const { return required_; }
    Field& setRequired(bool r = true) {
        required_ = r;
        return *this;
    }
    bool isReadOnly() const { return readOnly_; }
    Field& setReadOnly(bool r = true) {
        readOnly_ = r;
        return *this;
    }
    bool isKey() const { return key_; }
    Field& setKey(bool k = true) {
        key_ = k;
        return *this;
    }
    // Filled by the database (identity, trigger) or by the generator below
    // when left empty; never required.
    bool isAutoIncrement() const { return autoInc_; }
    Field& setAutoIncrement(bool a = true) {
        autoInc_ = a;
        return *this;
    }
    const QString& generator() const { return generator_; }
    Field& setGenerator(const QString& name) {
        generator_ = name;
        autoInc_ = !name.isEmpty() || autoInc_;
        return *this;
    }
    const QString& editMask() const { return editMask_; }
    Field& setEditMask(const QString& mask) {
        editMask_ = mask;
        return *this;
    }
    const LookupDef& lookup() const { return lookup_; }

    // The value in the current record (in edit or insert state, the one being edited).
    Value value() const;
    void setValue(const Value& v);
    bool isNull() const { return current().isNull(); }
    void clear() { setValue(Value()); }

    QString asString() const;
    void setAsString(const QString& text);  // empty text clears a non-text field
    qint64 asInt() const { return current().asInt(); }
    void setAsInt(qint64 v) { setValue(Value(v)); }
    double asDouble() const { return current().asDouble(); }
    void setAsDouble(double v) { setValue(Value(v)); }
    Decimal asMoney() const { return current().asDecimal(4); }
    void setAsMoney(const Decimal& v) { setValue(Value(v)); }
    void setAsMoney(double v) { setValue(Value::money(v)); }
    Decimal asDecimal() const { return current().asDecimal(scale_); }
    bool asBool() const { return current().asBool(); }
    void setAsBool(bool v) { setValue(Value(v)); }
    QDate asDate() const { return current().asDate(); }
    void setAsDate(const QDate& d) { setValue(Value(d)); }
    QTime asTime() const { return current().asTime(); }
    void setAsTime(const QTime& t) { setValue(Value(t)); }
    QDateTime asDateTime() const { return current().asDateTime(); }
    void setAsDateTime(const QDateTime& t) { setValue(Value(t)); }
    QByteArray asBytes() const { return current().asBytes(); }
    void setAsBytes(const QByteArray& b) { setValue(Value(b)); }

    // Copies another field's value; a null stays null.
    void assign(const Field& other) { setValue(other.value()); }

    // The value when the edit began (null for a new record).
    Value oldValue() const;
    // Whether the value differs from the one when the edit began.
    bool isChanged() const;

    // Runs after each change of the value; returns the handler it replaces.
    ChangeHandler setOnChange(ChangeHandler h);
    const ChangeHandler& onChange() const { return onChange_; }

    // The value converted to this field's type; throws Error with a message
    // for the user when it cannot be.
    Value convert(const Value& v) const;

private:
    friend class Dataset;
    friend class SqlDataset;
    friend class TableDataset;
    friend class QueryDataset;
    friend class MemoryDataset;
    Field(Dataset* ds, QString name, FieldType type, int size, FieldKind kind, bool declared);
    // The value where it is kept: read without a copy.
    const Value& current() const;

    Dataset* ds_;
    QString name_;
    FieldType type_;
    int size_;
    int precision_ = 0;
    int scale_ = 0;
    FieldKind kind_;
    bool declared_;
    int index_ = -1;
    QString column_;
    QString label_;
    int displayWidth_ = 0;
    bool visible_ = true;
    bool required_ = false;
    bool readOnly_ = false;
    bool key_ = false;
    bool autoInc_ = false;
    bool columnReadOnly_ = false;  // computed column: never written
    QString generator_;
    QString editMask_;
    LookupDef lookup_;
    ChangeHandler onChange_;
};

// The field type that holds a value of a database column.
FieldType fieldTypeFor(Type valueType, int scale, int sqlType);

}  // namespace db
