#pragma once
// A report template: page setup, queries, the names of program-supplied
// data, and bands of items. Stored as XML of our own (see
// "resources/Formatos Impresión/FORMATO.md"); sizes are millimetres.

#include "platform/base/error.h"
#include "platform/db/value.h"

#include <QColor>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace report {

// A report that cannot be read, prepared or written; the text is Spanish
// and names the file where there is one.
class Error : public base::Error {
public:
    using base::Error::Error;
};

struct PageSetup {
    QPageSize::PageSizeId size = QPageSize::A4;
    QSizeF customSize;  // mm, when size is Custom
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double left = 10, top = 10, right = 10, bottom = 10;

    QSizeF paperSize() const;  // mm, oriented
};

struct Font {
    QString family = "DejaVu Sans";
    double size = 9;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

enum class ItemKind { Text, Image, Line, Rect, Barcode };

// Border sides of text and rectangles.
enum Border { BorderLeft = 1, BorderTop = 2, BorderRight = 4, BorderBottom = 8, BorderAll = 15 };

struct Item {
    ItemKind kind = ItemKind::Text;
    QString name;
    QRectF rect;     // within its band; a line runs from topLeft to bottomRight
    QString text;    // text: literal text with [expressions]; bar code: its data
    QString source;  // image: a file (relative to the template's folder) or a blob field
    Font font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;  // word wrap; a stretching band grows to fit
    QString format;     // display format of a lone expression
    int border = 0;
    double lineWidth = 0.2;  // mm
    QColor color = Qt::black;
    QColor fill;  // invalid: none
    QString barcodeType = "code128";
    bool showText = true;    // human-readable text under a bar code
    bool keepAspect = true;  // images
};

enum class BandKind { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 5;
    bool stretch = false;  // grows to its wrapped texts
    std::vector<Item> items;
};

struct Group {
    QString expression;    // a new group starts when its value changes
    bool newPage = false;  // each group after the first starts a page
    std::optional<Band> header, footer;
};

struct QueryParam {
    QString name;
    db::Value value;
};

struct QueryDef {
    QString name;
    QString sql;
    std::vector<QueryParam> params;  // values kept in the template
};

struct Template {
    QString name;
    QString fileName;  // where it was read from
    PageSetup page;
    std::vector<QueryDef> queries;
    QStringList datasets;  // supplied by the program ("Cliente", "DatosEmpresa", ...)
    QString detailDataset = "qMain";
    std::optional<Band> title, pageHeader, detail, summary, pageFooter;
    std::vector<Group> groups;  // outermost first

    const QueryDef* query(const QString& name) const;
    QueryDef* query(const QString& name);

    // An empty A4 portrait page with 10 mm margins.
    static Template blank();
    static Template load(const QString& fileName);  // throws Error
    static Template parse(const QByteArray& xml, const QString& fileName = {});
    QByteArray toXml() const;
    // The bands alone (title to page footer and groups), as the designer edits them.
    QByteArray bandsXml() const;
    void setBandsXml(const QByteArray& xml);   // throws Error; the template keeps its bands then
    void save(const QString& fileName) const;  // throws Error
};

QString bandTag(BandKind kind);

}  // namespace report
