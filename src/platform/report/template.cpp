/*
 * Turns report templates into XML and back. Reading goes through one pull parser held by Reader:
 * each element function starts with the parser on its own start tag, takes the attributes first,
 * then moves through the content to the end tag, so the calling loop finds the next sibling.
 * Writing mirrors it and leaves out many attributes that equal the value the reader would assume,
 * so a default changed on one side has to change on the other. Faults surface as Error, thrown out
 * of the nested calls, and the half-built Template is dropped with them.
 */
#include "platform/report/template.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace report {

namespace {

// Pairs a page size with its spelling in the XML; readPage() searches by name and toXml() by id.
struct SizeName {
    QPageSize::PageSizeId id;
    const char* name;
};
// "custom" is an entry too, so it passes the same lookup as the named sizes before its width and
// height are read.
const SizeName kSizes[] = {{QPageSize::A4, "A4"},         {QPageSize::A5, "A5"},       {QPageSize::A3, "A3"},
                           {QPageSize::Letter, "Letter"}, {QPageSize::Legal, "Legal"}, {QPageSize::Custom, "custom"}};

// Indexed by BandKind, so the order must follow that enum: GroupHeader is 2 and gives "header",
// GroupFooter is 4 and gives "footer".
const char* const kBandTags[] = {"title", "pageHeader", "header", "detail", "footer", "summary", "pageFooter"};

// Reads the XML into the template; every fault becomes one Error naming the file.
class Reader {
public:
    // Emptiness is worked out here, from the raw bytes, and whitespace alone counts as empty;
    // read() can then report it apart from malformed XML.
    Reader(const QByteArray& xml, const QString& file) : x_(xml), file_(file), empty_(xml.trimmed().isEmpty()) {}

    // Elements may come in any order. A repeated band replaces the earlier one, while queries,
    // datasets and groups add up in document order, which for groups means outermost first.
    // Without a <page> the PageSetup defaults stay.
    Template read() {
        Template t;
        t.fileName = file_;
        // Must come before the first parser step, which would report an empty document as invalid
        // XML.
        if (empty_) fail(QStringLiteral("el fichero está vacío"));
        if (!x_.readNextStartElement()) fail(QStringLiteral("el XML no es válido"));
        if (x_.name() != u"report") fail(QStringLiteral("no es un formato de impresión (falta <report>)"));
        t.name = attr("name");
        // Ends at </report> but also on a syntax error, so the end of the loop alone does not
        // prove that the document was sound.
        while (x_.readNextStartElement()) {
            // A view into the parser's own data, so it is used before a branch moves the parser
            // on.
            const auto n = x_.name();
            if (n == u"page") readPage(t.page);
            else if (n == u"query") t.queries.push_back(readQuery());
            else if (n == u"dataset") {
                // The name has to be taken first: once the element is skipped its attributes are
                // gone.
                t.datasets << required("name");
                x_.skipCurrentElement();
            } else if (n == u"title") t.title = readBand(BandKind::Title);
            else if (n == u"pageHeader") t.pageHeader = readBand(BandKind::PageHeader);
            else if (n == u"detail") {
                // Without the attribute the Template's own default, "qMain", stays. It is read
                // here because readBand() moves past the start tag.
                if (x_.attributes().hasAttribute("dataset")) t.detailDataset = attr("dataset");
                t.detail = readBand(BandKind::Detail);
            } else if (n == u"summary") t.summary = readBand(BandKind::Summary);
            else if (n == u"pageFooter") t.pageFooter = readBand(BandKind::PageFooter);
            else if (n == u"group") t.groups.push_back(readGroup());
            else fail(QStringLiteral("elemento desconocido <%1>").arg(n));
        }
        // Catches syntax errors met at any depth: the nested loops simply stop on them and return
        // what they have, and the parser keeps the error until here.
        if (x_.hasError()) fail(QStringLiteral("el XML no es válido"));
        return t;
    }

private:
    // Being noreturn lets callers such as flag() end on it without returning a value. The line
    // reported is where the parser stands now, which after reading an element's text is its end
    // tag.
    [[noreturn]] void fail(const QString& why) {
        throw Error(QStringLiteral("No se puede leer el formato de impresión \"%1\": %2 (línea %3).")
                        .arg(file_, why)
                        .arg(x_.lineNumber()));
    }
    // The default stands in for a missing attribute, not for an empty one: size="" yields "" and
    // readPage() then rejects it. number(), flag() and color() treat both cases alike.
    QString attr(const char* name, const QString& def = {}) const {
        const auto a = x_.attributes();
        return a.hasAttribute(name) ? a.value(name).toString() : def;
    }
    // Checks presence, not content; an empty value passes.
    QString required(const char* name) {
        if (!x_.attributes().hasAttribute(name))
            fail(QStringLiteral("a <%1> le falta el atributo \"%2\"").arg(x_.name(), name));
        return attr(name);
    }
    // Missing or empty gives the default. The conversion follows the C locale whatever the user's
    // settings, so "2.5" is read and "2,5" is an error. Ranges are not checked, so negative values
    // pass.
    double number(const char* name, double def) {
        const QString s = attr(name);
        if (s.isEmpty()) return def;
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("el atributo \"%1\" de <%2> no es un número: \"%3\"")
                     .arg(name, x_.name().toString(), s));
        return v;
    }
    // Upper and lower case are equal here, so "Yes" and "TRUE" are accepted. Other words are an
    // error rather than the default.
    bool flag(const char* name, bool def) {
        const QString s = attr(name).toLower();
        if (s.isEmpty()) return def;
        if (s == "true" || s == "1" || s == "yes") return true;
        if (s == "false" || s == "0" || s == "no") return false;
        fail(QStringLiteral("el atributo \"%1\" debe ser true o false").arg(name));
    }
    // The default is returned unchecked, which lets readItem() pass an invalid QColor to mean "no
    // fill"; a colour given in the XML must be valid.
    QColor color(const char* name, const QColor& def) {
        const QString s = attr(name);
        if (s.isEmpty()) return def;
        QColor c = QColor::fromString(s);
        if (!c.isValid()) fail(QStringLiteral("color no válido \"%1\"").arg(s));
        return c;
    }

    // Paper names match in any case ("a4" finds A4), but the orientation must be in lower case.
    void readPage(PageSetup& p) {
        const QString size = attr("size", "A4");
        bool found = false;
        for (const SizeName& s : kSizes)
            if (size.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) {
                p.size = s.id;
                found = true;
            }
        if (!found) fail(QStringLiteral("tamaño de papel desconocido \"%1\"").arg(size));
        // Width and height count for custom paper alone, and start from A4's 210 by 297 mm when
        // left out.
        if (p.size == QPageSize::Custom) p.customSize = QSizeF(number("width", 210), number("height", 297));
        const QString o = attr("orientation", "portrait");
        if (o == "landscape") p.orientation = QPageLayout::Landscape;
        else if (o == "portrait") p.orientation = QPageLayout::Portrait;
        else fail(QStringLiteral("orientación desconocida \"%1\"").arg(o));
        p.left = number("left", 10);
        p.top = number("top", 10);
        p.right = number("right", 10);
        p.bottom = number("bottom", 10);
        // Last, because the margins above are still attributes of the start tag.
        x_.skipCurrentElement();
    }

    // Turns a parameter's text into a typed value, the inverse of paramType() and paramText().
    // Empty text means null except for type "text", where it is an empty string. For an integer
    // "12" gives 12, while "12x" clears ok and ends in the error below.
    db::Value paramValue(const QString& type, const QString& text) {
        if (type == "null" || (text.isEmpty() && type != "text")) return {};
        bool ok = true;
        db::Value v;
        if (type == "integer") v = text.toLongLong(&ok);
        else if (type == "decimal") v = db::Decimal::fromString(text, &ok);
        else if (type == "float") v = text.toDouble(&ok);
        else if (type == "text") v = text;
        else if (type == "date") {
            // Date parsing has no success flag, so a failure is recognised by the value coming out
            // null; time and timestamp do the same.
            v = QDate::fromString(text, Qt::ISODate);
            ok = !v.isNull();
        } else if (type == "time") {
            v = QTime::fromString(text, Qt::ISODate);
            ok = !v.isNull();
        } else if (type == "timestamp") {
            v = QDateTime::fromString(text, Qt::ISODate);
            ok = !v.isNull();
        } else if (type == "boolean") v = text == "true";
        else fail(QStringLiteral("tipo de parámetro desconocido \"%1\"").arg(type));
        if (!ok) fail(QStringLiteral("valor no válido \"%1\" para un parámetro de tipo %2").arg(text, type));
        return v;
    }

    // Parameters keep their document order, and a second <sql> replaces the first.
    QueryDef readQuery() {
        QueryDef q;
        q.name = required("name");
        while (x_.readNextStartElement()) {
            if (x_.name() == u"sql") {
                // Trimmed so that a query of blanks and line breaks counts as having no SQL.
                q.sql = x_.readElementText().trimmed();
            } else if (x_.name() == u"param") {
                QueryParam p;
                p.name = required("name");
                const QString type = attr("type", "text");
                // Name and type are taken before this call, because readElementText() runs on to
                // the end tag and the attributes go with the start tag.
                p.value = paramValue(type, x_.readElementText());
                q.params.push_back(p);
            } else {
                fail(QStringLiteral("elemento desconocido <%1> en una consulta").arg(x_.name()));
            }
        }
        if (q.sql.isEmpty()) fail(QStringLiteral("la consulta \"%1\" no tiene SQL").arg(q.name));
        return q;
    }

    // Header and footer stay unset when absent, which is different from an empty band with a
    // height.
    Group readGroup() {
        Group g;
        g.expression = required("expression");
        g.newPage = flag("newPage", false);
        while (x_.readNextStartElement()) {
            if (x_.name() == u"header") g.header = readBand(BandKind::GroupHeader);
            else if (x_.name() == u"footer") g.footer = readBand(BandKind::GroupFooter);
            else fail(QStringLiteral("elemento desconocido <%1> en un grupo").arg(x_.name()));
        }
        return g;
    }

    // Height and stretch belong to the band's start tag, so they are read before the first item
    // moves the parser. The loop relies on readItem() ending on the item's end tag.
    Band readBand(BandKind kind) {
        Band b;
        b.kind = kind;
        b.height = number("height", 5);
        b.stretch = flag("stretch", false);
        while (x_.readNextStartElement()) b.items.push_back(readItem());
        return b;
    }

    // Call it before reading the item's text, while the parser is still on the start tag.
    void readBox(Item& it) {
        it.rect = QRectF(number("left", 0), number("top", 0), number("width", 20), number("height", 5));
    }

    // Combines the listed sides into Border bits: "left, bottom" gives 1 | 8 = 9. A missing
    // attribute and "none" both give 0; callers that want another default test for the attribute
    // themselves.
    int borders() {
        const QString s = attr("border");
        int b = 0;
        for (const QString& part : s.split(',', Qt::SkipEmptyParts)) {
            const QString p = part.trimmed();
            if (p == "all") b |= BorderAll;
            else if (p == "left") b |= BorderLeft;
            else if (p == "top") b |= BorderTop;
            else if (p == "right") b |= BorderRight;
            else if (p == "bottom") b |= BorderBottom;
            else if (p != "none") fail(QStringLiteral("borde desconocido \"%1\"").arg(p));
        }
        return b;
    }

    // The attributes common to all kinds come first, then each branch reads its own and finishes
    // by consuming the element.
    Item readItem() {
        Item it;
        it.name = attr("name");
        it.lineWidth = number("lineWidth", 0.2);
        it.color = color("color", Qt::black);
        it.fill = color("fill", QColor());
        const auto n = x_.name();
        if (n == u"text") {
            it.kind = ItemKind::Text;
            readBox(it);
            it.font.family = attr("font", it.font.family);
            it.font.size = number("size", it.font.size);
            it.font.bold = flag("bold", false);
            it.font.italic = flag("italic", false);
            it.font.underline = flag("underline", false);
            const QString a = attr("align", "left"), v = attr("valign", "top");
            // Unknown words fall to left here, but the check that follows throws, so the fallback
            // does not reach an item.
            Qt::Alignment h = a == "center"    ? Qt::AlignHCenter
                              : a == "right"   ? Qt::AlignRight
                              : a == "justify" ? Qt::AlignJustify
                                               : Qt::AlignLeft;
            if (a != "left" && a != "center" && a != "right" && a != "justify")
                fail(QStringLiteral("alineación desconocida \"%1\"").arg(a));
            Qt::Alignment vv = v == "middle" ? Qt::AlignVCenter : v == "bottom" ? Qt::AlignBottom : Qt::AlignTop;
            if (v != "top" && v != "middle" && v != "bottom")
                fail(QStringLiteral("alineación vertical desconocida \"%1\"").arg(v));
            it.align = h | vv;
            it.wrap = flag("wrap", false);
            it.format = attr("format");
            it.border = borders();
            // Kept untrimmed, since spaces around a printed text are part of it; bar code data is
            // trimmed.
            it.text = x_.readElementText();
        } else if (n == u"image") {
            it.kind = ItemKind::Image;
            readBox(it);
            it.source = required("source");
            it.keepAspect = flag("keepAspect", true);
            x_.skipCurrentElement();
        } else if (n == u"line") {
            it.kind = ItemKind::Line;
            // Built from two points, so the direction survives: x1=50, x2=10 gives left 50, width
            // -40 and right 10, and writeBand() writes the same pair back. Code using the rect
            // must allow for negative sizes.
            it.rect = QRectF(QPointF(number("x1", 0), number("y1", 0)), QPointF(number("x2", 0), number("y2", 0)));
            x_.skipCurrentElement();
        } else if (n == u"rect") {
            it.kind = ItemKind::Rect;
            readBox(it);
            // A rectangle without the attribute has all four sides, whereas text without it has
            // none. border="none" is how a rectangle loses its outline.
            it.border = x_.attributes().hasAttribute("border") ? borders() : int(BorderAll);
            x_.skipCurrentElement();
        } else if (n == u"barcode") {
            it.kind = ItemKind::Barcode;
            readBox(it);
            // Lower-cased for later comparison; the type itself is not checked here.
            it.barcodeType = attr("type", "code128").toLower();
            it.showText = flag("showText", true);
            it.text = x_.readElementText().trimmed();
        } else {
            fail(QStringLiteral("elemento desconocido <%1> en una banda").arg(n));
        }
        return it;
    }

    QXmlStreamReader x_;
    QString file_;
    bool empty_;
};

// Ten significant digits hide binary rounding, so 0.1 + 0.2 is written "0.3", and whole numbers
// carry no decimals. The point is the decimal separator in every locale, as number() expects.
QString num(double v) { return QString::number(v, 'g', 10); }

// The names must be those paramValue() accepts. Types without a case of their own are stored as
// text.
QString paramType(const db::Value& v) {
    switch (v.type()) {
    case db::Type::Null: return "null";
    case db::Type::Integer: return "integer";
    case db::Type::Decimal: return "decimal";
    case db::Type::Float: return "float";
    case db::Type::Date: return "date";
    case db::Type::Time: return "time";
    case db::Type::Timestamp: return "timestamp";
    case db::Type::Boolean: return "boolean";
    default: return "text";
    }
}

// The spelling has to be one paramValue() can parse for the same type: ISO for dates and times,
// "true" for a boolean. Null has no text and is carried by its type name.
QString paramText(const db::Value& v) {
    switch (v.type()) {
    case db::Type::Null: return {};
    case db::Type::Decimal: return v.exact().toString();
    case db::Type::Date: return v.asDate().toString(Qt::ISODate);
    case db::Type::Time: return v.asTime().toString(Qt::ISODate);
    case db::Type::Timestamp: return v.asDateTime().toString(Qt::ISODate);
    case db::Type::Boolean: return v.asBool() ? "true" : "false";
    default: return v.asString();
    }
}

// Height is written every time, the other attributes mostly when they differ from what readBand()
// and readItem() assume. The dataset is passed for the detail band alone.
void writeBand(QXmlStreamWriter& w, const char* tag, const Band& b, const QString& dataset = {}) {
    w.writeStartElement(tag);
    if (!dataset.isEmpty()) w.writeAttribute("dataset", dataset);
    w.writeAttribute("height", num(b.height));
    if (b.stretch) w.writeAttribute("stretch", "true");
    for (const Item& it : b.items) {
        // In ItemKind order, as the kind is the index.
        static const char* const tags[] = {"text", "image", "line", "rect", "barcode"};
        w.writeStartElement(tags[int(it.kind)]);
        if (!it.name.isEmpty()) w.writeAttribute("name", it.name);
        if (it.kind == ItemKind::Line) {
            w.writeAttribute("x1", num(it.rect.left()));
            w.writeAttribute("y1", num(it.rect.top()));
            w.writeAttribute("x2", num(it.rect.right()));
            w.writeAttribute("y2", num(it.rect.bottom()));
        } else {
            w.writeAttribute("left", num(it.rect.left()));
            w.writeAttribute("top", num(it.rect.top()));
            w.writeAttribute("width", num(it.rect.width()));
            w.writeAttribute("height", num(it.rect.height()));
        }
        // Has to equal the default in readItem(); otherwise a width left out here would come back
        // as a different one.
        if (it.lineWidth != 0.2) w.writeAttribute("lineWidth", num(it.lineWidth));
        if (it.color != QColor(Qt::black)) w.writeAttribute("color", it.color.name());
        if (it.fill.isValid()) w.writeAttribute("fill", it.fill.name());
        // Inverse of borders(): 15 gives "all", 9 gives "left,bottom" and 0 gives "none". The
        // explicit "none" matters for rectangles, where a missing attribute means all sides.
        auto writeBorder = [&] {
            QStringList s;
            if (it.border == BorderAll) s << "all";
            else {
                if (it.border & BorderLeft) s << "left";
                if (it.border & BorderTop) s << "top";
                if (it.border & BorderRight) s << "right";
                if (it.border & BorderBottom) s << "bottom";
            }
            w.writeAttribute("border", s.isEmpty() ? "none" : s.join(','));
        };
        switch (it.kind) {
        case ItemKind::Text: {
            // A fresh Font supplies the defaults, the same ones an Item starts with when it is
            // read.
            const Font def;
            if (it.font.family != def.family) w.writeAttribute("font", it.font.family);
            if (it.font.size != def.size) w.writeAttribute("size", num(it.font.size));
            if (it.font.bold) w.writeAttribute("bold", "true");
            if (it.font.italic) w.writeAttribute("italic", "true");
            if (it.font.underline) w.writeAttribute("underline", "true");
            // The item holds both directions in one set of flags, so each is masked out before
            // comparing. What is neither left, centre nor right is written as "justify".
            const auto h = it.align & Qt::AlignHorizontal_Mask;
            if (h != Qt::AlignLeft)
                w.writeAttribute("align", h == Qt::AlignHCenter ? "center" : h == Qt::AlignRight ? "right" : "justify");
            const auto v = it.align & Qt::AlignVertical_Mask;
            if (v != Qt::AlignTop) w.writeAttribute("valign", v == Qt::AlignVCenter ? "middle" : "bottom");
            if (it.wrap) w.writeAttribute("wrap", "true");
            if (!it.format.isEmpty()) w.writeAttribute("format", it.format);
            if (it.border) writeBorder();
            // Content goes after the last attribute, because writing it closes the start tag.
            w.writeCharacters(it.text);
            break;
        }
        case ItemKind::Image:
            w.writeAttribute("source", it.source);
            if (!it.keepAspect) w.writeAttribute("keepAspect", "false");
            break;
        case ItemKind::Rect:
            if (it.border != BorderAll) writeBorder();
            break;
        case ItemKind::Barcode:
            w.writeAttribute("type", it.barcodeType);
            if (!it.showText) w.writeAttribute("showText", "false");
            w.writeCharacters(it.text);
            break;
        case ItemKind::Line: break;
        }
        w.writeEndElement();
    }
    w.writeEndElement();
}

// Shared by toXml() and bandsXml(), so the stored file and the designer's text have the same form.
// Groups keep their order, which is their nesting.
void writeBands(QXmlStreamWriter& w, const Template& t) {
    if (t.title) writeBand(w, "title", *t.title);
    if (t.pageHeader) writeBand(w, "pageHeader", *t.pageHeader);
    for (const Group& g : t.groups) {
        w.writeStartElement("group");
        w.writeAttribute("expression", g.expression);
        if (g.newPage) w.writeAttribute("newPage", "true");
        if (g.header) writeBand(w, "header", *g.header);
        if (g.footer) writeBand(w, "footer", *g.footer);
        w.writeEndElement();
    }
    if (t.detail) writeBand(w, "detail", *t.detail, t.detailDataset);
    if (t.summary) writeBand(w, "summary", *t.summary);
    if (t.pageFooter) writeBand(w, "pageFooter", *t.pageFooter);
}

}  // namespace

// Landscape swaps the sides, so A4 becomes 297 by 210. Custom paper is swapped too: its size is
// held as for portrait, and 100 by 200 in landscape gives 200 by 100.
QSizeF PageSetup::paperSize() const {
    QSizeF s = size == QPageSize::Custom ? customSize : QPageSize(size).size(QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape) s.transpose();
    return s;
}

QString bandTag(BandKind kind) { return QString::fromLatin1(kBandTags[int(kind)]); }

// Ignores case and returns the first match, or null when there is none. The pointer leads into
// queries and does not survive adding or removing entries there.
const QueryDef* Template::query(const QString& name) const {
    for (const QueryDef& q : queries)
        if (q.name.compare(name, Qt::CaseInsensitive) == 0) return &q;
    return nullptr;
}

// as_const selects the const overload, without which this would call itself. Casting the result
// back is sound because this object is not const.
QueryDef* Template::query(const QString& name) { return const_cast<QueryDef*>(std::as_const(*this).query(name)); }

// The Band is filled by position (kind, height, stretch, items), so reordering its fields breaks
// this line.
Template Template::blank() {
    Template t;
    t.name = "Nuevo";
    t.detail = Band{BandKind::Detail, 5, false, {}};
    return t;
}

Template Template::parse(const QByteArray& xml, const QString& fileName) { return Reader(xml, fileName).read(); }

// Existence is tested before opening so that a missing file gets its own message rather than the
// system's.
Template Template::load(const QString& fileName) {
    QFile f(fileName);
    if (!QFileInfo::exists(fileName))
        throw Error(QStringLiteral("No existe el formato de impresión \"%1\".").arg(fileName));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("No se puede leer el formato de impresión \"%1\": %2.").arg(fileName, f.errorString()));
    return parse(f.readAll(), fileName);
}

QByteArray Template::toXml() const {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement("report");
    w.writeAttribute("name", name);
    w.writeAttribute("version", "1");
    w.writeStartElement("page");
    // Writes the spelling from the table, which readPage() looks up again.
    for (const SizeName& s : kSizes)
        if (s.id == page.size) w.writeAttribute("size", s.name);
    if (page.size == QPageSize::Custom) {
        w.writeAttribute("width", num(page.customSize.width()));
        w.writeAttribute("height", num(page.customSize.height()));
    }
    w.writeAttribute("orientation", page.orientation == QPageLayout::Landscape ? "landscape" : "portrait");
    w.writeAttribute("left", num(page.left));
    w.writeAttribute("top", num(page.top));
    w.writeAttribute("right", num(page.right));
    w.writeAttribute("bottom", num(page.bottom));
    w.writeEndElement();
    for (const QueryDef& q : queries) {
        w.writeStartElement("query");
        w.writeAttribute("name", q.name);
        // The writer escapes characters such as < in the SQL, and the parser restores them.
        w.writeTextElement("sql", q.sql);
        for (const QueryParam& p : q.params) {
            w.writeStartElement("param");
            w.writeAttribute("name", p.name);
            w.writeAttribute("type", paramType(p.value));
            w.writeCharacters(paramText(p.value));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    for (const QString& d : datasets) {
        w.writeStartElement("dataset");
        w.writeAttribute("name", d);
        w.writeEndElement();
    }
    writeBands(w, *this);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Yields a run of sibling elements with no root, so it is not a complete XML document;
// setBandsXml() supplies the root again. Trimming drops the line break that formatting may put
// first.
QByteArray Template::bandsXml() const {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    writeBands(w, *this);
    return out.trimmed() + '\n';
}

// Parses into a separate Template, so an Error leaves this one untouched. The root is added
// without a line break, which keeps the line numbers in messages equal to those of the text passed
// in.
void Template::setBandsXml(const QByteArray& xml) {
    const Template t = parse("<report>" + xml + "</report>", fileName);
    if (!t.queries.empty() || !t.datasets.isEmpty())
        throw Error(QStringLiteral("Las consultas y los datos no van entre las bandas."));
    // Bands missing from the text are cleared, and a detail without a dataset goes back to
    // "qMain". A page element would parse but is not copied.
    title = t.title;
    pageHeader = t.pageHeader;
    groups = t.groups;
    detail = t.detail;
    detailDataset = t.detailDataset;
    summary = t.summary;
    pageFooter = t.pageFooter;
}

// QSaveFile writes to a temporary file and replaces the target on commit(), so a failed save
// leaves the earlier file as it was. The order of the tests matters: commit() runs after a
// complete write.
void Template::save(const QString& fileName) const {
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(toXml()) < 0 || !f.commit())
        throw Error(
            QStringLiteral("No se puede guardar el formato de impresión \"%1\": %2.").arg(fileName, f.errorString()));
}

}  // namespace report
