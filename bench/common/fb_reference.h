/*
 * Attaches to a database, prepares statements and moves values to and from raw message buffers,
 * all through the engine's interfaces. A Db starts transactions, and a Stmt prepared on it copies
 * parameters into its input message, runs, and decodes columns from its output message. The order
 * is set values, then execute or open, fetch, read, close. Each engine call gets a Status that
 * turns failures into exceptions. A Stmt needs its attachment alive, so it must end before its Db.
 */
#pragma once
// The reference side of the benchmarks: the same work done straight on the
// Firebird OO API, statements prepared once, messages in the engine's own
// layout, no layer of ours in between. Header-only; errors throw
// Firebird::FbException (what() of it via message()).

#include <firebird/Interface.h>

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace ref {

using namespace Firebird;

inline IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}

// Owns one engine status vector. The overloaded & hands out the throwing wrapper, so writing &st
// as a call's status argument is what makes a failed call raise FbException.
class Status {
public:
    Status() : raw_(master()->getStatus()), w_(raw_) {}
    ~Status() { raw_->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    ThrowStatusWrapper* operator&() { return &w_; }

private:
    // Declared before w_, which is built on it; members are initialised in declaration order.
    IStatus* raw_;
    ThrowStatusWrapper w_;
};

inline std::string message(const FbException& e) {
    char buf[1024];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    return buf;
}

// One attachment; `target` as the connection string ("file" or "host/port:file").
class Db {
public:
    // The password is added only when there is one, so an embedded attachment can go without it.
    Db(const QString& target, const QString& user, const QString& password) {
        Status st;
        IXpbBuilder* dpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        // Marks the strings of this block as UTF-8, matching the toUtf8() conversions here.
        dpb->insertTag(&st, isc_dpb_utf8_filename);
        dpb->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
        if (!password.isEmpty()) dpb->insertString(&st, isc_dpb_password, password.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        IProvider* p = master()->getDispatcher();
        att_ = p->attachDatabase(&st, target.toUtf8().constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        // The buffer passed to attachDatabase belongs to the builder, so the builder goes only
        // after the call.
        dpb->dispose();
        p->release();
    }
    ~Db() {
        if (!att_) return;
        try {
            Status st;
            // A successful detach also releases the interface; only when it throws is the release
            // below needed. The exception stops here because a destructor must not let it out.
            att_->detach(&st);
        } catch (const FbException&) {
            att_->release();
        }
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    IAttachment* att() const { return att_; }

    // Read committed (record versions), waiting on locks.
    ITransaction* start(bool readOnly) {
        // The caller owns the returned transaction and ends it with commit().
        Status st;
        IXpbBuilder* tpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, readOnly ? isc_tpb_read : isc_tpb_write);
        tpb->insertTag(&st, isc_tpb_wait);
        ITransaction* t = att_->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        tpb->dispose();
        return t;
    }
    static void commit(ITransaction* t) {
        Status st;
        // A successful commit releases the interface too, so the pointer must not be used
        // afterwards.
        t->commit(&st);
    }

private:
    IAttachment* att_ = nullptr;
};

// A prepared statement; parameters and columns by position, in the types
// the engine describes (read once, so setting and reading a value is plain
// memory work, as a program written straight on the API would do it).
class Stmt {
public:
    Stmt(Db& db, ITransaction* t, const char* sql) {
        // Prefetching brings the column descriptions along with the prepare, so reading them below
        // needs no further requests to the server. The transaction t serves the prepare; execute()
        // and open() take their own, which may be another.
        stmt_ = db.att()->prepare(&st_, t, 0, sql, SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
        in_ = stmt_->getInputMetadata(&st_);
        out_ = stmt_->getOutputMetadata(&st_);
        describe(in_, inCols_);
        describe(out_, outCols_);
        // Zeroed buffers leave every null indicator at 0, so a parameter never set goes out as a
        // zero or empty value, not as NULL.
        inBuf_.assign(in_->getMessageLength(&st_), 0);
        outBuf_.assign(out_->getMessageLength(&st_), 0);
    }
    ~Stmt() {
        try {
            // The cursor is closed before its statement is freed.
            close();
            in_->release();
            out_->release();
            stmt_->free(&st_);
        } catch (const FbException&) {
        }
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    void setNull(unsigned i) { nullAt(inBuf_, inCols_[i]) = -1; }
    // Exact numbers as units at the column's scale.
    void setInt(unsigned i, qint64 v) {
        // Writes v in the column's own width and ignores the scale: 1.25 for a NUMERIC(18,4) is
        // passed as 12500. The narrower types are cast unchecked, so v must fit. Values stay set
        // between runs until overwritten.
        const Col& c = inCols_[i];
        nullAt(inBuf_, c) = 0;
        unsigned char* p = &inBuf_[c.offset];
        switch (c.type) {
        case SQL_SHORT: {
            qint16 x = qint16(v);
            std::memcpy(p, &x, 2);
            break;
        }
        case SQL_LONG: {
            qint32 x = qint32(v);
            std::memcpy(p, &x, 4);
            break;
        }
        case SQL_INT64: std::memcpy(p, &v, 8); break;
        case SQL_DOUBLE: {
            double d = double(v);
            std::memcpy(p, &d, 8);
            break;
        }
        default: throw std::runtime_error("parámetro no entero");
        }
    }
    void setText(unsigned i, const QString& s) {
        const Col& c = inCols_[i];
        nullAt(inBuf_, c) = 0;
        const QByteArray b = s.toUtf8();
        unsigned char* p = &inBuf_[c.offset];
        // Column length counts bytes, not characters; longer text is cut to it rather than
        // refused.
        const unsigned len = std::min<unsigned>(unsigned(b.size()), c.length);
        if (c.type == SQL_VARYING) {
            unsigned short l = (unsigned short)len;
            std::memcpy(p, &l, 2);
            std::memcpy(p + 2, b.constData(), len);
        } else {
            // Fixed-width columns are filled with blanks first, which also wipes a longer value
            // left from an earlier run.
            std::memset(p, ' ', c.length);
            std::memcpy(p, b.constData(), len);
        }
    }
    void setTimestamp(unsigned i, unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
        const Col& c = inCols_[i];
        nullAt(inBuf_, c) = 0;
        IUtil* u = master()->getUtilInterface();
        ISC_TIMESTAMP ts{u->encodeDate(y, mo, d), u->encodeTime(h, mi, s, 0)};
        std::memcpy(&inBuf_[c.offset], &ts, sizeof ts);
    }
    void setDate(unsigned i, unsigned y, unsigned mo, unsigned d) {
        const Col& c = inCols_[i];
        nullAt(inBuf_, c) = 0;
        ISC_DATE v = master()->getUtilInterface()->encodeDate(y, mo, d);
        std::memcpy(&inBuf_[c.offset], &v, sizeof v);
    }

    // Runs a statement that returns no cursor; its one row (RETURNING,
    // EXECUTE PROCEDURE) is in the output message.
    void execute(ITransaction* t) {
        // A statement without output columns gets null for both the output metadata and the
        // buffer.
        stmt_->execute(&st_, t, in_, inBuf_.data(), outCols_.empty() ? nullptr : out_,
                       outCols_.empty() ? nullptr : outBuf_.data());
    }
    void open(ITransaction* t) {
        // Closing any earlier cursor lets one prepared statement be reopened for key after key.
        // Parameters must be set before this call.
        close();
        cursor_ = stmt_->openCursor(&st_, t, in_, inBuf_.data(), out_, 0);
    }
    // Each fetch overwrites the same output buffer, so values must be read before the next one.
    // False means no cursor or no more rows.
    bool fetch() { return cursor_ && cursor_->fetchNext(&st_, outBuf_.data()) == IStatus::RESULT_OK; }
    void close() {
        if (!cursor_) return;
        cursor_->close(&st_);
        cursor_ = nullptr;
    }

    // The value readers below don't look at the indicator, so ask here first where a column may be
    // NULL.
    bool isNull(unsigned i) const { return nullAt(outBuf_, outCols_[i]) != 0; }
    // Gives the stored units without applying the scale; a double loses its fraction, and other
    // types give 0.
    qint64 intAt(unsigned i) const {
        const Col& c = outCols_[i];
        const unsigned char* p = &outBuf_[c.offset];
        switch (c.type) {
        case SQL_SHORT: {
            qint16 x;
            std::memcpy(&x, p, 2);
            return x;
        }
        case SQL_LONG: {
            qint32 x;
            std::memcpy(&x, p, 4);
            return x;
        }
        case SQL_INT64: {
            qint64 x;
            std::memcpy(&x, p, 8);
            return x;
        }
        case SQL_DOUBLE: {
            double d;
            std::memcpy(&d, p, 8);
            return qint64(d);
        }
        default: return 0;
        }
    }
    double doubleAt(unsigned i) const {
        const Col& c = outCols_[i];
        if (c.type == SQL_DOUBLE) {
            double d;
            std::memcpy(&d, &outBuf_[c.offset], 8);
            return d;
        }
        double v = double(intAt(i));
        // Scale is negative for decimals: units 12500 at scale -4 are divided by ten four times,
        // giving 1.25.
        for (int k = c.scale; k < 0; ++k) v /= 10;
        return v;
    }
    // Copies the bytes without checking the type, so the column must hold a date.
    ISC_DATE dateAt(unsigned i) const {
        ISC_DATE d;
        std::memcpy(&d, &outBuf_[outCols_[i].offset], sizeof d);
        return d;
    }
    QString textAt(unsigned i) const {
        const Col& c = outCols_[i];
        const char* p = reinterpret_cast<const char*>(&outBuf_[c.offset]);
        if (c.type == SQL_VARYING) {
            unsigned short l;
            std::memcpy(&l, p, 2);
            return QString::fromUtf8(p + 2, l);
        }
        // CHAR values come padded to full width, so trailing blanks are dropped: "AB" in a
        // five-byte column gives length 2.
        int l = int(c.length);
        while (l > 0 && p[l - 1] == ' ') --l;
        return QString::fromUtf8(p, l);
    }
    // The column as a window shows it: numbers at their scale, dates
    // day/month/year, text as it is.
    QString shownAt(unsigned i) const {
        if (isNull(i)) return QString();
        const Col& c = outCols_[i];
        switch (c.type) {
        case SQL_SHORT:
        case SQL_LONG:
        // Units 1999 at scale -2 show as "19.99", with as many decimals as the scale has.
        case SQL_INT64: return c.scale < 0 ? QString::number(doubleAt(i), 'f', -c.scale) : QString::number(intAt(i));
        case SQL_DOUBLE: return QString::number(doubleAt(i));
        case SQL_TYPE_DATE: {
            unsigned y, m, d;
            master()->getUtilInterface()->decodeDate(dateAt(i), &y, &m, &d);
            return QString::asprintf("%02u/%02u/%04u", d, m, y);
        }
        case SQL_BOOLEAN: return outBuf_[c.offset] ? QStringLiteral("Sí") : QStringLiteral("No");
        case SQL_TEXT:
        case SQL_VARYING: return textAt(i);
        // Types not listed, timestamps among them, show as empty text, just like NULL.
        default: return QString();
        }
    }
    const std::vector<unsigned char>& row() const { return outBuf_; }
    size_t columns() const { return outCols_.size(); }

private:
    // Where one column lies in the message: its value at offset, its null indicator at nullOffset.
    struct Col {
        unsigned type, offset, nullOffset, length;
        int scale;
    };
    void describe(IMessageMetadata* m, std::vector<Col>& cols) {
        unsigned n = m->getCount(&st_);
        // The low bit of an SQL type code only says the column is nullable. Clearing it turns 497
        // into 496, SQL_LONG, so the switches match either way.
        for (unsigned i = 0; i < n; ++i)
            cols.push_back({m->getType(&st_, i) & ~1u, m->getOffset(&st_, i), m->getNullOffset(&st_, i),
                            m->getLength(&st_, i), m->getScale(&st_, i)});
    }
    // The indicator is a two-byte integer: 0 for a value, -1 for NULL.
    static short& nullAt(std::vector<unsigned char>& buf, const Col& c) {
        return *reinterpret_cast<short*>(&buf[c.nullOffset]);
    }
    static const short& nullAt(const std::vector<unsigned char>& buf, const Col& c) {
        return *reinterpret_cast<const short*>(&buf[c.nullOffset]);
    }

    // Shared by all of the statement's calls, including those in its destructor.
    Status st_;
    IStatement* stmt_ = nullptr;
    IMessageMetadata* in_ = nullptr;
    IMessageMetadata* out_ = nullptr;
    IResultSet* cursor_ = nullptr;
    std::vector<Col> inCols_, outCols_;
    std::vector<unsigned char> inBuf_, outBuf_;
};

// "ratio <name> <ours/reference> goal <goal>", the line bench/run-all collects.
inline void printRatio(const char* name, double ours, double reference, double goal) {
    // A reference of zero prints 0.00 instead of dividing. A ratio already worked out can be
    // passed with reference 1: 1.1 against 1 prints 1.10. The goal is only printed, not compared.
    std::printf("ratio %s %.2f goal %g\n", name, reference > 0 ? ours / reference : 0.0, goal);
}

}  // namespace ref
