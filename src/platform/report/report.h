#pragma once
// A loaded template bound to its data: callers read and rewrite the SQL of
// its queries ("qMain") line by line, set their parameters, supply the
// program's own data, then prepare pages for preview, printer and files.

#include "platform/report/data_source.h"
#include "platform/report/row_store.h"
#include "platform/report/template.h"

#include <QImage>
#include <QMap>
#include <QSizeF>

#include <functional>
#include <memory>

namespace db {
class Connection;
}

namespace report {

struct BarcodeShape;

// One item placed on a page, its text already evaluated.
struct RenderItem {
    const Item* item = nullptr;
    QRectF rect;  // mm from the paper's top left corner
    QString text;
    bool hasPageCount = false;  // holds PAGES, filled in when painted
    QImage image;
    std::shared_ptr<const BarcodeShape> barcode;
};

struct RenderPage {
    std::vector<RenderItem> items;
};

// The texts of one printed band, left to right: what the table exports write.
struct ExportCell {
    double x = 0;
    double top = 0;  // within the band
    QString text;
    db::Value value;  // the raw value when the text is one expression
};
struct ExportRow {
    BandKind kind;
    std::vector<ExportCell> cells;
};

// An item's text with the page count filled in.
QString pageText(const RenderItem& item, int pageCount);

// What a streamed report tells before its first page.
struct PageStream {
    std::shared_ptr<const Template> tpl;
    QString title;
    QSizeF paperSize;  // mm
    int pageCount = 0;
};

class PreparedReport {
public:
    std::shared_ptr<const Template> tpl;
    QString title;
    QSizeF paperSize;  // mm
    std::vector<RenderPage> pages;
    std::vector<ExportRow> rows;

    int pageCount() const { return int(pages.size()); }
    QString text(const RenderItem& item) const;  // with PAGES filled in
};

// Parameters of an SQL text: ":NAME" outside literals and comments,
// distinct, in order of first use.
QStringList sqlParamNames(const QString& sql);

class Report;

// A query of the loaded template, as callers see it.
class ReportQuery {
public:
    const QString& name() const { return def_->name; }
    QString sql() const { return def_->sql; }
    void setSql(const QString& sql) { def_->sql = sql; }
    QStringList sqlLines() const;
    void setSqlLines(const QStringList& lines);
    void addSqlLine(const QString& line);

    QStringList paramNames() const { return sqlParamNames(def_->sql); }
    int paramCount() const { return int(paramNames().size()); }
    // By position among paramNames(); a position past the end is an Error.
    void setParam(int index, const db::Value& value);
    void setParam(const QString& name, const db::Value& value);
    db::Value param(const QString& name) const;

private:
    friend class Report;
    explicit ReportQuery(QueryDef* def) : def_(def) {}
    QueryDef* def_;
};

class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    void load(const QString& fileName);  // throws Error; the report keeps what it held
    void setTemplate(Template t);
    void clear();  // an empty A4 page
    const Template& tpl() const { return *tpl_; }
    Template& tpl() { return *tpl_; }
    QString fileName() const { return tpl_->fileName; }

    bool hasQuery(const QString& name) const { return tpl_->query(name) != nullptr; }
    ReportQuery query(const QString& name);  // throws Error when absent
    // Each value to every query that names its parameter; other names are ignored.
    void setQueryParams(const db::Params& values);

    // Runs the template's queries; without one, a template with queries
    // cannot be prepared.
    void setConnection(db::Connection* connection);
    void setBackend(SqlBackend* backend);
    // Program-supplied data under the names templates use ("Cliente").
    // Not owned; a name the template declares and nobody supplies reads empty.
    void setDataSource(const QString& name, DataSource* source);
    void removeDataSource(const QString& name);

    // Document title of the PDF.
    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }

    PreparedReport prepare();  // throws Error (template faults, database errors pass as db::Error)

    // The pages one at a time, for a file written as they come: `begin` once
    // with the page count, then `page` for each page with its index; the
    // page is dropped when `page` returns, so memory stays that of one page
    // however long the report. The pages are counted first by a pass that
    // places the bands without making their texts. No export rows are kept.
    void streamPages(const std::function<void(const PageStream&)>& begin,
                     const std::function<void(const RenderPage&, int)>& page);

    // Values of the rows read kept in memory (streamed: at most
    // RowStore::kStreamedMemoryValues); past them the rows go to a temporary
    // file.
    void setMemoryValues(qint64 values) { memoryValues_ = values; }

private:
    struct Prepared;
    Prepared readData(qint64 memoryValues);

    std::shared_ptr<Template> tpl_;
    std::unique_ptr<SqlBackend> ownBackend_;
    SqlBackend* backend_ = nullptr;
    QMap<QString, DataSource*> sources_;  // upper-case names
    QString title_;
    qint64 memoryValues_ = RowStore::kMemoryValues;
};

}  // namespace report
