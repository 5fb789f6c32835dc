/*
 * Turns a print template and its data into placed pages. Report::readData copies the template and
 * reads its queries and supplied sources whole; a Layout then walks the detail rows, measures each
 * band and puts its items on the current page. Report::prepare keeps the pages and the export
 * rows, while Report::streamPages lays the same data out twice, first to count the pages and then
 * to hand them over one by one, so both passes must take the same steps in the same order. Layout
 * is also the context in which expressions are evaluated: fields and aggregates answer from its
 * current row and row range, so code that moves those for a while puts them back. Progress comes
 * from a thread-local pointer set by PrepareProgressScope, and a callback that returns false while
 * rows are read or placed ends the work with Cancelled.
 */
#include "platform/report/report.h"

#include "platform/report/barcode.h"
#include "platform/report/expression.h"
#include "platform/report/progress.h"
#include "platform/report/query_source.h"
#include "platform/report/render.h"
#include "platform/report/row_store.h"
#include "platform/db/error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>

#include <map>
#include <unordered_map>

namespace report {

namespace {

// Stands for the page count until the pages are known.
const QChar kPagesMark(0xE000);

QString upper(const QString& s) { return s.toUpper(); }

// Rows of one dataset, read whole so groups can look ahead and sum.
struct Data {
    QString name;
    bool known = false;  // field names known (a supplied source may be missing)
    QStringList fields;
    // Upper-case field name to its position in the row. When two fields share a name, the later
    // one replaces the earlier.
    QHash<QString, int> index;
    RowStore rows;

    explicit Data(qint64 memoryValues = RowStore::kMemoryValues) : rows(memoryValues) {}

    // The field names are asked for only after open(), because a QuerySource fills them there. A
    // caller that passes progress must pass readSoFar too: it is counted up only when there is a
    // callback, and it runs on from one query to the next.
    void read(DataSource& src, const PrepareProgress* progress = nullptr, int* readSoFar = nullptr) {
        src.open();
        fields = src.fieldNames();
        known = true;
        for (int i = 0; i < fields.size(); ++i) index.insert(upper(fields[i]), i);
        rows.setFieldCount(int(fields.size()));
        std::vector<db::Value> row;
        while (src.next()) {
            row.clear();
            for (int i = 0; i < fields.size(); ++i) row.push_back(src.value(i));
            rows.append(row);
            // The mask lets the callback through at rows 256, 512 and so on. The total goes as 0
            // because the number of rows is not known while they are being read.
            if (progress && *progress && (++*readSoFar & 255) == 0 &&
                !(*progress)(PrepareStage::Reading, *readSoFar, 0))
                throw Cancelled(QStringLiteral("Preparación del informe interrumpida."));
        }
        src.close();
    }
};

// By upper-case name.
using Datasets = std::map<QString, Data>;

// A text measuring device at the PDF's resolution, so stretched bands
// come out the same height on paper as in the layout.
const QPaintDevice& measureDevice() {
    // Built at the first call and shared from then on. Its resolution has to match the 1200 that
    // writePdf sets and that textHeight() and metrics() divide by, or heights would come out in
    // the wrong scale.
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_Mono);
        // 47244 dots per metre times 0.0254 gives 1199.998 dots per inch.
        i.setDotsPerMeterX(47244);  // 1200 dpi
        i.setDotsPerMeterY(47244);
        return i;
    }();
    return img;
}

}  // namespace

// paintPage draws with this same font, so a text measured here wraps at the same words on paper.
QFont makeFont(const report::Font& f) {
    QFont q(f.family);
    q.setPointSizeF(f.size);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    return q;
}

namespace {

// paintPage narrows the box by its own constant of the same value. If the two differ, texts wrap
// on paper in other places than they were measured.
constexpr double kTextPad = 0.4;  // mm inside a text item, left and right

// What a layout keeps of the pages it places: all of them with the
// exports' rows (preview, printer, files), none (a pass that only counts
// them), or each in turn until it is handed over.
enum class LayoutMode { Keep, Count, Stream };

// One pass over the data with one template. It keeps references to the data, the report and the
// progress callback, which must outlive it, and its caches are keyed by the address of the
// template's items, so the template must stay unchanged meanwhile.
class Layout : public EvalContext {
public:
    // Compiles the whole template here, so a missing detail dataset, a bad expression or an
    // unknown barcode type is reported before the first page is laid out.
    Layout(std::shared_ptr<const Template> tpl, Datasets& data, PreparedReport& out, const PrepareProgress& progress,
           const QDateTime& now, LayoutMode mode = LayoutMode::Keep,
           std::function<void(const RenderPage&, int)> pageDone = {})
        : tpl_(*tpl),
          data_(data),
          out_(out),
          progress_(progress),
          now_(now),
          mode_(mode),
          pageDone_(std::move(pageDone)) {
        // The placed items point into the template, so the report shares its ownership and the
        // pages stay valid after this object is gone.
        out_.tpl = tpl;
        out_.paperSize = tpl_.page.paperSize();
        folder_ = QFileInfo(tpl_.fileName).absolutePath();
        auto it = data_.find(upper(tpl_.detailDataset));
        if (it == data_.end())
            fail(QStringLiteral("la banda de detalle usa los datos \"%1\", que el formato no define")
                     .arg(tpl_.detailDataset));
        detail_ = &it->second;
        compile();
    }

    // Pages begun so far, and so the total only once run() has returned.
    int pageCount() const { return pageNo_; }
    // How a stretching band's wrapped text measured while counting the pages:
    // on one line or not, so writing them measures again only the few that wrap.
    void shareLines(std::vector<bool>* oneLine) { oneLine_ = oneLine; }

    // Finds the group changes first, because a group header may total rows that come after it.
    // Then, for each row, it closes the groups that end, opens the new ones and places the detail.
    // Without a detail band n is 0: no group prints, but the summary still totals all the rows.
    void run() {
        const int n = tpl_.detail ? detail_->rows.size() : 0;
        const int levels = int(tpl_.groups.size());
        // With no rows the current row is -1, and field() answers null for the detail's fields.
        cur_ = detail_->rows.size() == 0 ? -1 : 0;
        // The title and the first page header are put by startPage(), so the range has to cover
        // all the rows before that call.
        aggFrom_ = 0;
        aggTo_ = detail_->rows.size();
        startPage();
        // The rows where groups change, with the outermost level that changes
        // there: a group of level g ends at the next change of level g or less.
        std::vector<std::pair<int, int>> breaks;
        {
            std::vector<QString> previous(levels), key(levels);
            for (int i = 0; i < n && levels > 0; ++i) {
                cur_ = i;
                int changed = levels;
                for (int g = 0; g < levels; ++g) {
                    // Each level is evaluated even after a change was found, since the whole key
                    // serves as the previous one for the next row. With city and customer as
                    // levels, a new customer at row 5 records (5, 1); a new city there records (5,
                    // 0), whatever the customer does.
                    key[g] = groupExpr_[g].evaluate(*this, {});
                    if (i > 0 && changed == levels && key[g] != previous[g]) changed = g;
                }
                if (i > 0 && changed < levels) breaks.emplace_back(i, changed);
                std::swap(previous, key);
            }
        }
        groupStart_.assign(levels, 0);
        groupEnd_.assign(levels, 0);
        std::vector<int>& groupStart = groupStart_;
        size_t nextBreak = 0;
        // Prints the footers from the innermost level out to `from`, with the last row of the
        // ending groups as the current one, so their fields show that row and not the next
        // group's.
        auto closeGroups = [&](int from, int endRow) {
            cur_ = endRow - 1;
            for (int g = levels - 1; g >= from; --g) {
                open_ = g + 1;  // a footer pushed onto a new page keeps its heading above it
                if (tpl_.groups[g].footer) place(*tpl_.groups[g].footer, groupStart[g], endRow);
                // From here the level counts as closed: if the next footer out starts a page, this
                // heading is not repeated there.
                open_ = g;
            }
        };
        for (int i = 0; i < n; ++i) {
            int changed = levels;
            // The first row opens all the levels and closes none.
            if (i == 0) changed = 0;
            else if (nextBreak < breaks.size() && breaks[nextBreak].first == i) changed = breaks[nextBreak++].second;
            if (i > 0 && changed < levels) closeGroups(changed, i);
            cur_ = i;
            for (int g = changed; g < levels; ++g) {
                groupStart[g] = i;
                // Any break at row i has already been consumed, so the search starts after it.
                // With breaks (3, 1), (5, 0), (8, 1) and row 0 opening both levels, level 0 skips
                // the first and ends at 5, while level 1 ends at 3.
                size_t k = nextBreak;
                while (k < breaks.size() && breaks[k].second > g) ++k;
                groupEnd_[g] = k < breaks.size() ? breaks[k].first : n;
                const int end = groupEnd_[g];
                // Set before a possible new page, so that page repeats only the outer headings;
                // this level's own heading is placed just below.
                open_ = g;
                // On a page still without content the group starts where it is, which avoids
                // leaving a blank page behind.
                if (tpl_.groups[g].newPage && i > 0 && !pageEmpty_) newPage();
                // The range runs to the group's end, so a header can show totals of rows not yet
                // printed.
                if (tpl_.groups[g].header) place(*tpl_.groups[g].header, i, end);
                open_ = g + 1;
            }
            if (pageFirstRow_ < 0) pageFirstRow_ = i;
            // An aggregate inside the detail band covers all the rows, not just those of the
            // current group.
            place(*tpl_.detail, 0, n);
            pageLastRow_ = i;
            // Told at rows 256, 512 and so on. The counting pass reports as Placing and the
            // streamed one as Writing, so a streamed report goes through the rows twice with
            // different stages.
            if (progress_ && ((i + 1) & 255) == 0 &&
                !progress_(mode_ == LayoutMode::Stream ? PrepareStage::Writing : PrepareStage::Placing, i + 1, n))
                throw Cancelled(QStringLiteral("Preparación del informe interrumpida."));
        }
        if (n > 0) closeGroups(0, n);
        // The summary sees the last row when details were printed, the first one when there is
        // data but no detail band, and none when there is no data.
        cur_ = detail_->rows.size() == 0 ? -1 : (n > 0 ? n - 1 : 0);
        if (tpl_.summary) place(*tpl_.summary, 0, detail_->rows.size());
        endPage();
    }

    // EvalContext
    db::Value field(const QString& dataset, const QString& name) const override {
        // The detail's fields come from the current row, those of any other dataset from its first
        // row. An unknown dataset or field is an error, but a dataset without rows gives null.
        const Data* d = detail_;
        int row = cur_;
        // Most fields are the detail's, named as the last one was: an exact
        // comparison settles those without comparing case by case.
        bool detail = dataset.isEmpty() || dataset == detailSpelling_;
        if (!detail && dataset.compare(detail_->name, Qt::CaseInsensitive) == 0) {
            detailSpelling_ = dataset;
            detail = true;
        }
        if (!detail) {
            auto it = data_.find(upper(dataset));
            if (it == data_.end()) throw Error(QStringLiteral("los datos \"%1\" no existen").arg(dataset));
            d = &it->second;
            // Only the detail is walked row by row; the others serve as single records.
            row = 0;
        }
        // A supplied source that was not set has no field names to check against, so whatever is
        // asked of it is null and not an error.
        if (!d->known) return {};
        // Names are kept in capitals, as templates mostly write them: the
        // capitalised copy is made only for the others.
        auto f = d->index.constFind(name);
        if (f == d->index.constEnd()) f = d->index.constFind(upper(name));
        if (f == d->index.constEnd()) throw Error(QStringLiteral("el campo \"%1.%2\" no existe").arg(d->name, name));
        if (row < 0 || row >= d->rows.size()) return {};
        return d->rows.value(row, *f);
    }

    // PAGES gives a mark that pageText() replaces when the total is known. LINE counts from 1, and
    // is 0 when there are no rows. A name outside this list gives the date and time of the run.
    db::Value variable(const QString& name) const override {
        if (name == "PAGE") return qint64(pageNo_);
        if (name == "PAGES") return QString(kPagesMark);
        if (name == "LINE") return qint64(cur_ + 1);
        if (name == "DATE") return now_.date();
        if (name == "TIME") return now_.time();
        return now_;
    }

    // Evaluates the argument on each row from aggFrom_ up to but not including aggTo_, by moving
    // the current row and setting it back at the end. Nulls are left out; without an argument the
    // rows themselves are counted.
    db::Value aggregate(Aggregate kind, const Expr* arg) const override {
        const int saved = cur_;
        int count = 0;
        db::Value acc;
        double sum = 0;
        bool exact = true;
        db::Decimal dsum{0, 0};
        for (int i = aggFrom_; i < aggTo_; ++i) {
            cur_ = i;
            if (!arg) {
                ++count;
                continue;
            }
            const db::Value v = arg->eval(*this);
            if (v.isNull()) continue;
            ++count;
            if (kind == Aggregate::Sum || kind == Aggregate::Avg) {
                if (v.type() == db::Type::Integer || v.type() == db::Type::Decimal) {
                    // Both numbers are raised to the larger scale before adding: 1.5 (units 15,
                    // scale 1) plus 0.25 (units 25, scale 2) becomes 150 + 25 = 175 at scale 2,
                    // which is 1.75 with no rounding.
                    const db::Decimal x = v.exact();
                    const int scale = std::max(x.scale, dsum.scale);
                    dsum = db::Decimal{dsum.rescaled(scale).units + x.rescaled(scale).units, scale};
                } else {
                    // One value of another type makes the whole sum a double. That sum has been
                    // kept from the first row, so nothing has to be added again.
                    exact = false;
                }
                sum += v.asDouble();
            } else if (kind == Aggregate::Min || kind == Aggregate::Max) {
                if (acc.isNull()) acc = v;
                else {
                    const bool less = (v.type() == db::Type::Text) ? v.asString() < acc.asString()
                                      : (v.type() == db::Type::Date || v.type() == db::Type::Timestamp)
                                          ? v.asDateTime() < acc.asDateTime()
                                          : v.asDouble() < acc.asDouble();
                    // For Min a smaller value replaces the one kept. For Max one that is not
                    // smaller does, so equal values replace each other.
                    if (less == (kind == Aggregate::Min)) acc = v;
                }
            }
        }
        cur_ = saved;
        switch (kind) {
        case Aggregate::Count: return qint64(count);
        case Aggregate::Sum:
            // The sum of no values is 0, while Avg, Min and Max of none are null.
            if (count == 0) return qint64(0);
            if (!exact) return sum;
            return dsum.scale == 0 ? db::Value(dsum.units) : db::Value(dsum);
        case Aggregate::Avg: return count ? db::Value(sum / count) : db::Value();
        default: return acc;
        }
    }

private:
    struct Metrics {
        QFontMetricsF fm;
        double oneLine = 0;  // mm, the height of a text on one line
    };
    std::unordered_map<const Item*, Metrics> metrics_;  // per text item, made once
    // Names the template by its file, or by its own name when it has no file.
    [[noreturn]] void fail(const QString& why) const {
        throw Error(QStringLiteral("El formato de impresión \"%1\" no se puede preparar: %2.")
                        .arg(tpl_.fileName.isEmpty() ? tpl_.name : tpl_.fileName, why));
    }

    // Parses the texts once, before any row is read from them, and evalText() relies on finding
    // them. Pictures take part only when their source starts with a bracket, which means an
    // expression and not a file.
    void compileBand(const Band& b) {
        for (const Item& it : b.items) {
            if (it.kind != ItemKind::Text && it.kind != ItemKind::Barcode &&
                !(it.kind == ItemKind::Image && it.source.startsWith('[')))
                continue;
            try {
                texts_.insert(&it, TextTemplate::parse(it.kind == ItemKind::Image ? it.source : it.text));
            } catch (const Error& e) {
                fail(QStringLiteral("banda %1: %2").arg(bandTag(b.kind), e.message()));
            }
            if (it.kind == ItemKind::Barcode && !isKnownBarcodeType(it.barcodeType))
                fail(QStringLiteral("tipo de código de barras desconocido \"%1\"").arg(it.barcodeType));
        }
    }

    void compile() {
        for (const auto* b : {&tpl_.title, &tpl_.pageHeader, &tpl_.detail, &tpl_.summary, &tpl_.pageFooter})
            if (*b) compileBand(**b);
        for (const Group& g : tpl_.groups) {
            try {
                // A group may be written bare or with brackets: CITY is parsed as [CITY], while a
                // text that already has a bracket is left as it is.
                groupExpr_.push_back(
                    TextTemplate::parse(g.expression.contains('[') ? g.expression : '[' + g.expression + ']'));
            } catch (const Error& e) {
                fail(QStringLiteral("grupo: %1").arg(e.message()));
            }
            if (g.header) compileBand(*g.header);
            if (g.footer) compileBand(*g.footer);
        }
    }

    // The lowest point a band may reach, in mm from the top of the paper. For a 297 mm page with a
    // 10 mm margin and an 8 mm footer it is 279.
    double contentBottom() const {
        return out_.paperSize.height() - tpl_.page.bottom - (tpl_.pageFooter ? tpl_.pageFooter->height : 0);
    }

    // The page number is raised before anything is measured, so PAGE is right in the new page's
    // own bands. Each measure() goes straight before its put(), as only the last measured band's
    // texts are kept. The title and the page header go to the export rows on the first page only.
    void startPage() {
        if (mode_ != LayoutMode::Count) out_.pages.emplace_back();
        ++pageNo_;
        y_ = tpl_.page.top;
        pageFirstRow_ = -1;
        pageLastRow_ = -1;
        if (pageNo_ == 1 && tpl_.title) put(*tpl_.title, measure(*tpl_.title), true);
        if (tpl_.pageHeader) put(*tpl_.pageHeader, measure(*tpl_.pageHeader), pageNo_ == 1);
        repeatOpenHeadings();
        // Set last, because the bands put above do not count as content. place() relies on it to
        // put a band taller than the page on an empty one, where it would otherwise keep starting
        // pages.
        pageEmpty_ = true;
    }

    // A page that continues groups starts with their headings again, outermost
    // first, each as it printed at its group's first row. They are not
    // exported twice, and they do not count as the page's content.
    void repeatOpenHeadings() {
        if (pageNo_ == 1 || open_ == 0) return;
        // A new page can begin in the middle of placing a band, which is measured again
        // afterwards, so its row and range have to come back unchanged.
        const int saved = cur_, from = aggFrom_, to = aggTo_;
        for (int g = 0; g < open_; ++g) {
            const std::optional<Band>& header = tpl_.groups[g].header;
            if (!header) continue;
            // With the group's first row and its full range, fields and totals read the same as in
            // the first printing.
            cur_ = groupStart_[g];
            aggFrom_ = groupStart_[g];
            aggTo_ = groupEnd_[g];
            put(*header, measure(*header), false);
        }
        cur_ = saved;
        aggFrom_ = from;
        aggTo_ = to;
    }

    void endPage() {
        placeFooter();
        if (mode_ == LayoutMode::Stream) {
            // The page lives only during this call, since it is dropped right after; indexes start
            // at 0. This way a streamed report holds one page at a time.
            pageDone_(out_.pages.back(), pageNo_ - 1);
            out_.pages.clear();
        }
    }

    void placeFooter() {
        if (!tpl_.pageFooter) return;
        const int saved = cur_, from = aggFrom_, to = aggTo_;
        if (pageLastRow_ >= 0) {
            cur_ = pageLastRow_;
            aggFrom_ = pageFirstRow_;
            aggTo_ = pageLastRow_ + 1;
        } else {
            // A page without detail rows gives its footer an empty range, so counts and sums there
            // are 0.
            aggFrom_ = aggTo_ = 0;
        }
        y_ = out_.paperSize.height() - tpl_.page.bottom - tpl_.pageFooter->height;
        // Called for the texts it leaves in pending_. The height it returns is ignored:
        // contentBottom() reserved only the template's height, and a taller footer would run into
        // the margin.
        measure(*tpl_.pageFooter);
        put(*tpl_.pageFooter, tpl_.pageFooter->height, false);
        cur_ = saved;
        aggFrom_ = from;
        aggTo_ = to;
    }

    void newPage() {
        endPage();
        startPage();
    }

    // Totals in the band cover the rows from aggFrom up to but not including aggTo. A band that
    // does not fit moves whole to a new page; it is not split.
    void place(const Band& b, int aggFrom, int aggTo) {
        aggFrom_ = aggFrom;
        aggTo_ = aggTo;
        const double h = measure(b);
        double h2 = h;
        // The small tolerance keeps rounding in the added heights from pushing out a band that
        // fits exactly.
        if (y_ + h > contentBottom() + 1e-6 && !pageEmpty_) {
            newPage();
            h2 = measure(b);  // again: the page number and pending texts changed
        }
        put(b, h2, true);
        pageEmpty_ = false;
        aggFrom_ = 0;
        aggTo_ = detail_->rows.size();
    }

    // Sets `raw` only when the text is one lone expression, so its value keeps its type for the
    // export cells and for pictures. In a text mixed with expressions `raw` stays as the caller
    // passed it.
    QString evalText(const Item& it, db::Value* raw) {
        const TextTemplate& t = *texts_.constFind(&it);
        try {
            if (const Expr* e = t.single()) {
                *raw = e->eval(*this);
                return displayText(*raw, it.format);
            }
            return t.evaluate(*this, it.format);
        } catch (const Error& e) {
            fail(e.message());
        }
    }

    // Outside a streamed report the text is simply measured. In one, the counting pass notes an
    // answer per call and the writing pass reads them back by position, so the nth call of one
    // must be for the same text as the nth of the other. A text evaluated differently, or a call
    // skipped, would shift all the later answers.
    double wrappedHeight(const Item& it, const QString& text) {
        if (!oneLine_) return textHeight(it, text);
        if (mode_ == LayoutMode::Count) {
            bool one = false;
            const double h = textHeight(it, text, &one);
            oneLine_->push_back(one);
            return h;
        }
        if (nextLine_ < oneLine_->size() && (*oneLine_)[nextLine_++]) return metrics(it).oneLine;
        return textHeight(it, text);
    }

    // The reference stays good while other items are added, since an unordered_map does not move
    // its elements when it grows.
    Metrics& metrics(const Item& it) {
        auto m = metrics_.find(&it);
        if (m == metrics_.end()) {
            Metrics mt{QFontMetricsF(makeFont(it.font), &measureDevice())};
            const double pxPerMm = 1200 / 25.4;
            // Measured like a wrapped text, with the same flags, width and 0.4 mm as textHeight(),
            // so the quick answer for one line agrees with the full one.
            mt.oneLine = mt.fm.boundingRect(QRectF(0, 0, (it.rect.width() - 2 * kTextPad) * pxPerMm, 1e7),
                                            int(it.align) | Qt::TextWordWrap, QStringLiteral("X"))
                                 .height() /
                             pxPerMm +
                         0.4;
            m = metrics_.emplace(&it, std::move(mt)).first;
        }
        return m->second;
    }

    // In mm. An item 60.8 mm wide leaves 60 mm between its pads, which is about 2835 pixels at
    // 1200 dpi; the box is made so high that only the width limits the text. `oneLine` is written
    // only when the short way applies, so the caller sets it to false first.
    double textHeight(const Item& it, const QString& text, bool* oneLine = nullptr) {
        Metrics& mt = metrics(it);
        const double pxPerMm = 1200 / 25.4;
        const QRectF box(0, 0, (it.rect.width() - 2 * kTextPad) * pxPerMm, 1e7);
        const int flags = int(it.align) | Qt::TextWordWrap;
        // Most texts fit on one line: their width is cheaper to measure than
        // their wrapping. Only letters of the template's own font are sure
        // to be one line of its height.
        const bool latin =
            std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x250; });
        // A line break is below 0x20 and the page count mark is far above 0x250, so texts with
        // either take the full measurement.
        if (latin && mt.fm.horizontalAdvance(text) <= box.width()) {
            if (oneLine) *oneLine = true;
            return mt.oneLine;
        }
        return mt.fm.boundingRect(box, flags, text).height() / pxPerMm + 0.4;
    }

    // The band's height, grown to its wrapped texts when it stretches; the
    // texts are evaluated once here and kept for put().
    double measure(const Band& b) {
        // Counting pages needs only the heights: the texts that can stretch
        // their band.
        if (mode_ == LayoutMode::Count) {
            // The height of a fixed band does not depend on its texts, so none of them is
            // evaluated in this pass.
            if (!b.stretch) return b.height;
            double h = b.height;
            for (const Item& it : b.items) {
                if (it.kind != ItemKind::Text) continue;
                double ih = it.rect.height();
                if (it.wrap) {
                    db::Value raw;
                    const QString text = evalText(it, &raw);
                    if (!text.isEmpty()) ih = std::max(ih, wrappedHeight(it, text));
                }
                h = std::max(h, it.rect.top() + ih);
            }
            return h;
        }
        // Kept by the item's place in its band.
        pending_.resize(b.items.size());
        double h = b.height;
        for (const Item& it : b.items) {
            if (it.kind != ItemKind::Text) continue;
            db::Value raw;
            const QString text = evalText(it, &raw);
            double ih = it.rect.height();
            if (b.stretch && it.wrap && !text.isEmpty()) ih = std::max(ih, wrappedHeight(it, text));
            // The slot is the item's index, found from its address. Slots of other kinds of item
            // may hold leftovers of an earlier band, but put() reads only those of texts.
            pending_[size_t(&it - b.items.data())] = {text, raw, ih};
            h = std::max(h, b.stretch ? it.rect.top() + ih : h);
        }
        return h;
    }

    // Needs measure() of the same band just before, and uses up the kept raw values. The position
    // moves down in all modes, which is what makes the counting pass break pages where the others
    // do.
    void put(const Band& b, double height, bool exportRow) {
        if (mode_ == LayoutMode::Count) {
            y_ += height;
            return;
        }
        // A streamed report drops its pages as it goes; export rows would pile up in memory with
        // the listing.
        if (mode_ == LayoutMode::Stream) exportRow = false;
        RenderPage& page = out_.pages.back();
        ExportRow row{b.kind, {}};
        if (exportRow) row.cells.reserve(b.items.size());
        const double x0 = tpl_.page.left;
        for (const Item& it : b.items) {
            RenderItem r;
            r.item = &it;
            r.rect = it.rect.translated(x0, y_);
            switch (it.kind) {
            case ItemKind::Text: {
                Pending& p = pending_[size_t(&it - b.items.data())];
                r.text = p.text;
                r.rect.setHeight(p.height);
                r.hasPageCount = r.text.contains(kPagesMark);
                if (exportRow) row.cells.push_back({it.rect.left(), it.rect.top(), r.text, std::move(p.raw)});
                break;
            }
            case ItemKind::Image:
                r.image = image(it);
                // A picture that cannot be loaded, or a barcode with empty data below, adds no
                // item to the page.
                if (r.image.isNull()) continue;
                break;
            case ItemKind::Barcode: {
                db::Value raw;
                const QString data = evalText(it, &raw);
                if (data.isEmpty()) continue;
                QString err;
                r.barcode = makeBarcode(it.barcodeType, data, it.showText, &err);
                if (!r.barcode) r.text = err;  // shown in place of the code
                break;
            }
            case ItemKind::Rect:
                // A frame that reaches the bottom of a stretching band grows with it.
                if (b.stretch && std::abs(it.rect.bottom() - b.height) < 0.01) r.rect.setBottom(y_ + height);
                break;
            case ItemKind::Line: break;
            }
            page.items.push_back(std::move(r));
        }
        y_ += height;
        if (exportRow && !row.cells.empty()) {
            // One row per line of items in the band, each left to right;
            // most bands are one line already in order.
            const auto before = [](const ExportCell& a, const ExportCell& b) {
                return a.top != b.top ? a.top < b.top : a.x < b.x;
            };
            if (!std::is_sorted(row.cells.begin(), row.cells.end(), before))
                std::stable_sort(row.cells.begin(), row.cells.end(), before);
            // After sorting, an equal first and last top means that all the cells are on one line.
            if (row.cells.front().top == row.cells.back().top) {
                out_.rows.push_back(std::move(row));
                return;
            }
            // Cells with tops 0, 0 and 5 give two rows, of two cells and of one. Tops are compared
            // exactly, so items slightly out of line end up in separate rows.
            for (size_t i = 0; i < row.cells.size();) {
                ExportRow line{b.kind, {}};
                const double top = row.cells[i].top;
                for (; i < row.cells.size() && row.cells[i].top == top; ++i)
                    line.cells.push_back(std::move(row.cells[i]));
                out_.rows.push_back(std::move(line));
            }
        }
    }

    // A source with an expression is decoded anew at each row, as its bytes may change. A file is
    // read once per layout, with relative paths taken from the template's folder.
    QImage image(const Item& it) {
        if (it.source.startsWith('[')) {
            db::Value raw;
            evalText(it, &raw);
            const QByteArray bytes = raw.asBytes();
            return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
        }
        auto found = images_.constFind(it.source);
        if (found != images_.constEnd()) return *found;
        const QString path = QDir::isAbsolutePath(it.source) ? it.source : folder_ + '/' + it.source;
        QImage img(path);  // a missing picture leaves its place empty
        // A picture that failed to load is kept as well, so its file is not tried again for each
        // row.
        images_.insert(it.source, img);
        return img;
    }

    // What measure() found for one text, held until put() places it.
    struct Pending {
        QString text;
        db::Value raw;
        double height = 0;
    };

    const Template& tpl_;
    Datasets& data_;
    PreparedReport& out_;
    // The callback may be empty, but the object must exist as long as the layout; the callers keep
    // an empty one for that.
    const PrepareProgress& progress_;
    const Data* detail_ = nullptr;
    mutable QString detailSpelling_;  // how the templates last named the detail's data
    QDateTime now_;
    LayoutMode mode_;
    // Belongs to streamPages, which lends it to both passes; null when nothing is shared.
    std::vector<bool>* oneLine_ = nullptr;
    size_t nextLine_ = 0;
    std::function<void(const RenderPage&, int)> pageDone_;
    int pageNo_ = 0;
    QString folder_;
    QHash<const Item*, TextTemplate> texts_;
    std::vector<TextTemplate> groupExpr_;
    std::vector<Pending> pending_;
    QHash<QString, QImage> images_;
    // Mutable because aggregate(), which is const, moves it through the rows.
    mutable int cur_ = -1;
    // Half open: aggTo_ is the row after the last one totalled.
    int aggFrom_ = 0, aggTo_ = 0;
    // Where the next band goes, in mm from the top of the paper.
    double y_ = 0;
    bool pageEmpty_ = true;
    int pageFirstRow_ = -1, pageLastRow_ = -1;
    // Groups whose heading has printed and that are still open, outermost first.
    int open_ = 0;
    // By level: the group's first row and the row after its last. Both are set before the heading
    // prints, as repeated headings take them from here.
    std::vector<int> groupStart_, groupEnd_;
};

}  // namespace

// Works on a copy, so the placed item keeps its mark.
QString pageText(const RenderItem& item, int pageCount) {
    if (!item.hasPageCount) return item.text;
    QString t = item.text;
    return t.replace(kPagesMark, QString::number(pageCount));
}

QString PreparedReport::text(const RenderItem& item) const { return pageText(item, pageCount()); }

// Gives each name after a colon once, in order of first appearance and with its first spelling:
// ":ID" and ":id" give just "ID". Colons inside strings, quoted names and comments are skipped.
QStringList sqlParamNames(const QString& sql) {
    QStringList names;
    const int n = sql.size();
    auto identChar = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; };
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            for (++i; i < n; ++i) {
                if (sql[i] == c) {
                    // A doubled quote is part of the text, so the scan stays inside the string.
                    if (i + 1 < n && sql[i + 1] == c) ++i;
                    else break;
                }
            }
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            // Stops on the closing slash, which the loop then steps past. An unclosed comment
            // hides the rest of the statement.
            i = end < 0 ? n : end + 1;
        } else if (c == ':' && i + 1 < n && identChar(sql[i + 1]) && (i == 0 || !identChar(sql[i - 1]))) {
            int j = i + 1;
            while (j < n && identChar(sql[j])) ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            bool seen = false;
            for (const QString& s : names)
                if (s.compare(name, Qt::CaseInsensitive) == 0) seen = true;
            if (!seen) names << name;
            // The loop's own step moves on to the character after the name.
            i = j - 1;
        }
    }
    return names;
}

QStringList ReportQuery::sqlLines() const { return def_->sql.split('\n'); }

void ReportQuery::setSqlLines(const QStringList& lines) { def_->sql = lines.join('\n'); }

// The line break goes in only when there is text before it, so the first line does not leave an
// empty one above.
void ReportQuery::addSqlLine(const QString& line) { def_->sql += def_->sql.isEmpty() ? line : '\n' + line; }

// The index starts at 0 and follows paramNames(); the message counts from 1.
void ReportQuery::setParam(int index, const db::Value& value) {
    const QStringList names = paramNames();
    if (index < 0 || index >= names.size())
        throw Error(QStringLiteral("La consulta \"%1\" no tiene el parámetro %2 (tiene %3).")
                        .arg(def_->name)
                        .arg(index + 1)
                        .arg(names.size()));
    setParam(names[index], value);
}

// Names match without regard to case. One not yet present is added even if the SQL does not use
// it; readData() passes on only the names found in the SQL.
void ReportQuery::setParam(const QString& name, const db::Value& value) {
    for (QueryParam& p : def_->params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = value;
            return;
        }
    def_->params.push_back({name, value});
}

// A missing parameter and one set to null both give null.
db::Value ReportQuery::param(const QString& name) const {
    for (const QueryParam& p : def_->params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return p.value;
    return {};
}

// Starts with a blank template, so query() and readData() can use it without a check.
Report::Report() : tpl_(std::make_shared<Template>(Template::blank())) {}
Report::~Report() = default;

// The new template is read before the old one is let go, so a failed load leaves the old one in
// place.
void Report::load(const QString& fileName) { tpl_ = std::make_shared<Template>(Template::load(fileName)); }

void Report::setTemplate(Template t) { tpl_ = std::make_shared<Template>(std::move(t)); }

void Report::clear() { tpl_ = std::make_shared<Template>(Template::blank()); }

// The result points into the current template. load(), setTemplate() and clear() replace that
// template, so ask for the query again after them.
ReportQuery Report::query(const QString& name) {
    QueryDef* q = tpl_->query(name);
    if (!q)
        throw Error(
            QStringLiteral("El formato de impresión \"%1\" no tiene la consulta \"%2\".").arg(tpl_->fileName, name));
    return ReportQuery(q);
}

// Each value goes to the queries whose SQL names it, and one that no query names is ignored.
void Report::setQueryParams(const db::Params& values) {
    for (QueryDef& q : tpl_->queries) {
        ReportQuery rq(&q);
        const QStringList nombres = rq.paramNames();
        for (const auto& [name, value] : values)
            if (nombres.contains(name, Qt::CaseInsensitive)) rq.setParam(name, value);
    }
}

// The backend made here is owned, but it only refers to the connection, which must live until the
// last preparation. Null leaves the report without a backend, and then only templates without
// queries can be prepared.
void Report::setConnection(db::Connection* connection) {
    ownBackend_ = connection ? std::make_unique<ConnectionBackend>(*connection) : nullptr;
    backend_ = ownBackend_.get();
}

// The caller keeps ownership, unlike with setConnection().
void Report::setBackend(SqlBackend* backend) {
    ownBackend_.reset();
    backend_ = backend;
}

// The source is neither owned nor read here: readData() opens it at each preparation, so it must
// still exist then. A null one counts as missing.
void Report::setDataSource(const QString& name, DataSource* source) { sources_[upper(name)] = source; }

void Report::removeDataSource(const QString& name) { sources_.remove(upper(name)); }

// The template as it was when preparing started, and the rows of its data.
struct Report::Prepared {
    std::shared_ptr<const Template> tpl;
    std::unique_ptr<Datasets> data;
};

// Queries go first and supplied datasets after, so a supplied one takes the place of a query with
// the same name.
Report::Prepared Report::readData(qint64 memoryValues) {
    Prepared ready;
    // The pages point into this copy, so later edits of the template
    // leave prepared pages alone.
    auto snapshot = std::make_shared<const Template>(*tpl_);
    ready.tpl = snapshot;
    ready.data = std::make_unique<Datasets>();
    Datasets& data = *ready.data;
    int readSoFar = 0;
    for (const QueryDef& q : snapshot->queries) {
        if (!backend_)
            throw Error(QStringLiteral("El formato de impresión \"%1\" necesita la base de datos y no hay conexión.")
                            .arg(snapshot->fileName));
        db::Params params;
        // Only parameters found in the SQL are passed, and one that was given no value goes as
        // null.
        for (const QString& name : sqlParamNames(q.sql)) {
            db::Value v;
            for (const QueryParam& p : q.params)
                if (p.name.compare(name, Qt::CaseInsensitive) == 0) v = p.value;
            params.emplace_back(name, v);
        }
        Data d(memoryValues);
        d.name = q.name;
        const auto refused = [&](const QString& why) {
            return Error(QStringLiteral("El formato de impresión \"%1\" no se puede preparar: la consulta \"%2\" %3.")
                             .arg(snapshot->fileName.isEmpty() ? snapshot->name : snapshot->fileName, q.name, why));
        };
        // Destroyed at the end of each turn, so a query's source is gone before the next query
        // runs.
        std::unique_ptr<DataSource> src;
        try {
            src = backend_->run(q.sql, params);
        } catch (const Error& e) {
            throw refused(e.message());
        }
        try {
            d.read(*src, PrepareProgressScope::current(), &readSoFar);
        } catch (const db::Error& e) {
            // A selectable procedure that writes meets the read-only transaction.
            if (e.isReadOnlyTransaction())
                throw refused(QStringLiteral("intenta modificar datos y los formatos de impresión solo leen datos"));
            throw;
        }
        data.insert_or_assign(upper(q.name), std::move(d));
    }
    for (const QString& name : snapshot->datasets) {
        Data d(memoryValues);
        d.name = name;
        // Without a source the dataset stays in the map with its names unknown, and its fields
        // read as null.
        if (DataSource* src = sources_.value(upper(name))) d.read(*src);
        data.insert_or_assign(upper(name), std::move(d));
    }
    // Without a detail band or data for it, the bands print once.
    if (!data.contains(upper(snapshot->detailDataset)) && (snapshot->queries.empty() || !snapshot->detail)) {
        // One row without fields. Because it is marked as known, naming a field of it is an error
        // and not null. When there are queries and a detail band, nothing is added here and Layout
        // reports the missing dataset.
        Data d;
        d.name = snapshot->detailDataset;
        d.known = true;
        std::vector<db::Value> none;
        d.rows.append(none);
        data.insert_or_assign(upper(d.name), std::move(d));
    }
    return ready;
}

PreparedReport Report::prepare() {
    Prepared ready = readData(memoryValues_);
    PreparedReport out;
    out.title = title_.isEmpty() ? ready.tpl->name : title_;
    const PrepareProgress noProgress;
    const PrepareProgress* progress = PrepareProgressScope::current();
    // The time is taken once, so DATE and TIME are the same on all the pages.
    Layout(ready.tpl, *ready.data, out, progress ? *progress : noProgress, QDateTime::currentDateTime()).run();
    if (progress) (*progress)(PrepareStage::Finished, out.pageCount(), out.pageCount());
    return out;
}

void Report::streamPages(const std::function<void(const PageStream&)>& begin,
                         const std::function<void(const RenderPage&, int)>& page) {
    // Takes the lower of the two limits, so a streamed report can hold less in memory than a
    // prepared one but not more.
    Prepared ready = readData(std::min(memoryValues_, RowStore::kStreamedMemoryValues));
    const PrepareProgress noProgress;
    const PrepareProgress* progress = PrepareProgressScope::current();
    const PrepareProgress& p = progress ? *progress : noProgress;
    // Both passes print the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    PreparedReport out;
    std::vector<bool> oneLine;
    Layout counting(ready.tpl, *ready.data, out, p, now, LayoutMode::Count);
    // Has to be lent before run(), or the counting pass would note nothing.
    counting.shareLines(&oneLine);
    counting.run();
    PageStream stream;
    stream.tpl = ready.tpl;
    stream.title = title_.isEmpty() ? ready.tpl->name : title_;
    stream.paperSize = ready.tpl->page.paperSize();
    stream.pageCount = counting.pageCount();
    // Called after counting and before any page, so the receiver already has the page count, title
    // and paper size when it sets up its output.
    begin(stream);
    // The same data, moment and line notes as the counting pass, so pages break in the same places
    // and the announced count holds.
    Layout writing(ready.tpl, *ready.data, out, p, now, LayoutMode::Stream, page);
    writing.shareLines(&oneLine);
    writing.run();
    if (progress) (*progress)(PrepareStage::Finished, stream.pageCount, stream.pageCount);
}

namespace {
// Per thread: a scope opened on one thread is not seen by a report prepared on another.
thread_local const PrepareProgress* currentProgress = nullptr;
}  // namespace

// Remembers the scope around it, so scopes can be nested. The pointer leads into this object,
// which must stay where it is until it ends.
PrepareProgressScope::PrepareProgressScope(PrepareProgress progress)
    : progress_(std::move(progress)), previous_(currentProgress) {
    currentProgress = &progress_;
}

// Brings back the outer scope's callback, which is right only if scopes end in the reverse of the
// order they began.
PrepareProgressScope::~PrepareProgressScope() { currentProgress = previous_; }

// Null when no scope is open on this thread.
const PrepareProgress* PrepareProgressScope::current() { return currentProgress; }

}  // namespace report
