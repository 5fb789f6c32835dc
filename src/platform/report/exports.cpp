/*
 * Writes a prepared report to a file in the format asked for. HTML redraws the laid-out pages item
 * by item, while CSV, XLSX and DOCX work from the report's rows and line cells up through Columns,
 * which turns left edges into column numbers; PDF is handed to writePdf. HTML, CSV and DOCX are
 * built whole in memory and go out through writeFile, whereas the XLSX library writes its own
 * file, which is then renamed into place. Write failures caught here leave as Error by way of
 * writeFailed.
 */
#include "platform/report/exports.h"

#include "platform/files/file_error.h"
#include "platform/files/whole_file.h"
#include "platform/report/barcode.h"
#include "platform/report/render.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>

#include <xlsxwriter.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <set>

namespace report {

namespace {

// Callers lean on this never returning: exportXlsx uses the workbook right after the null check
// that calls it.
[[noreturn]] void writeFailed(const QString& file, const QString& why) {
    throw Error(QStringLiteral("No se puede escribir el fichero \"%1\": %2.").arg(file, why));
}

// Rewords a files::FileError as the report's own Error, naming the file.
void writeFile(const QString& file, const QByteArray& bytes) {
    try {
        files::writeWhole(file, bytes);
    } catch (const files::FileError& e) {
        writeFailed(file, e.message());
    }
}

// Columns shared by all rows: one per distinct left edge (0.1 mm).
class Columns {
public:
    // The set sorts the edges and drops repeats, so column numbers grow from left to right. Edges
    // at 10.02, 10.04 and 50 mm become keys 100, 100 and 500: the first two cells share column 0
    // and the third gets column 1.
    explicit Columns(const PreparedReport& r) {
        std::set<long> xs;
        for (const ExportRow& row : r.rows)
            for (const ExportCell& c : row.cells) xs.insert(key(c.x));
        int i = 0;
        for (long x : xs) index_.insert(x, i++);
        count_ = i;
        for (long x : xs) lefts_.push_back(x / 10.0);
    }
    // Meant for cells of the report given to the constructor: for an edge it has not seen, the
    // map's default gives column 0.
    int of(const ExportCell& c) const { return index_.value(key(c.x)); }
    int count() const { return count_; }
    double left(int col) const { return lefts_[col]; }

private:
    // The constructor and of() must round the same way, so both go through here. Close edges can
    // still part: 10.04 gives 100 and 10.06 gives 101.
    static long key(double x) { return std::lround(x * 10); }
    QMap<long, int> index_;
    std::vector<double> lefts_;
    int count_ = 0;
};

bool isHeading(BandKind k) { return k != BandKind::Detail; }

// A spreadsheet reads a field that starts with one of = + - @ (or a tab or
// carriage return before them) as a formula: such a field gets a leading
// apostrophe so it stays text. A negative number is still a number.
QString defused(const QString& s) {
    // A minus, a digit, then only digits, dots and commas: "-12,50" passes unchanged, while
    // "-5+A1" fails the match and gets the apostrophe.
    static const QRegularExpression number(QStringLiteral("^-\\d[\\d.,]*$"));
    if (s.isEmpty() || !QStringLiteral("=+-@\t\r").contains(s[0])) return s;
    if (number.match(s).hasMatch()) return s;
    return '\'' + s;
}

QString csvField(const QString& field) {
    // Done before quoting, so that the test sees the field's own first character and not the
    // quote. Quoting then doubles inner quotes: a;"b" becomes "a;""b""".
    const QString s = defused(field);
    if (!s.contains(';') && !s.contains('"') && !s.contains('\n') && !s.contains('\r')) return s;
    QString q = s;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

QString esc(const QString& s) { return s.toHtmlEscaped(); }

// A zip archive of stored entries, enough for an Office document.
// (libxlsxwriter carries its own minizip, which clashes with QuaZip's.)
class StoredZip {
public:
    // Appends one entry: local header, name, then the bytes as they are. The Entry is kept because
    // finish() repeats its fields in the directory. Sizes and offsets are 32-bit, so the whole
    // archive has to stay below 4 GiB.
    void add(const QByteArray& name, const QByteArray& data) {
        const quint32 crc = crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
        // The offset is where this entry's header will start, so it is read before header()
        // appends anything. The first entry gets 0; after "[Content_Types].xml" the second gets 30
        // header bytes + 19 name bytes + the data size.
        Entry e{name, crc, quint32(data.size()), quint32(out_.size())};
        header(0x04034b50, e, false);
        out_ += name;
        out_ += data;
        entries_.push_back(e);
    }
    // Appends the central directory and the end record to the same buffer, so it is to be called
    // once, after the last add().
    QByteArray finish() {
        const quint32 dirStart = quint32(out_.size());
        for (const Entry& e : entries_) {
            header(0x02014b50, e, true);
            out_ += e.name;
        }
        // Measured before the end record is appended, which is not part of the directory.
        const quint32 dirSize = quint32(out_.size()) - dirStart;
        u32(0x06054b50);
        u16(0);
        u16(0);
        u16(quint16(entries_.size()));
        u16(quint16(entries_.size()));
        u32(dirSize);
        u32(dirStart);
        u16(0);
        return out_;
    }

private:
    struct Entry {
        QByteArray name;
        quint32 crc, size, offset;
    };
    // Zip fields are little-endian whatever the machine: 0x0800 goes out as 00 08.
    void u16(quint16 v) {
        out_ += char(v & 0xff);
        out_ += char(v >> 8);
    }
    // Low half first, so signature 0x04034b50 comes out as the bytes 50 4b 03 04.
    void u32(quint32 v) {
        u16(quint16(v & 0xffff));
        u16(quint16(v >> 16));
    }
    // Writes the fields that local and central headers share, in the fixed order the format
    // demands; a central one adds a version in front and five fields behind, ending in the offset
    // of the local header. The name is appended by the caller straight after. The size appears
    // twice because stored data has equal packed and unpacked sizes.
    void header(quint32 signature, const Entry& e, bool central) {
        u32(signature);
        if (central) u16(20);  // made by
        u16(20);               // version needed
        u16(0x0800);           // UTF-8 names
        u16(0);                // stored
        u16(0);
        u16(0x21);  // time, date (1980-01-01)
        u32(e.crc);
        u32(e.size);
        u32(e.size);
        u16(quint16(e.name.size()));
        u16(0);
        if (central) {
            u16(0);
            u16(0);
            u16(0);
            u32(0);
            u32(e.offset);
        }
    }
    QByteArray out_;
    std::vector<Entry> entries_;
};

// QString::number ignores the user's locale, so the decimal separator is the point CSS needs: 210
// gives "210.00mm".
QString mm(double v) { return QString::number(v, 'f', 2) + "mm"; }

}  // namespace

// exportExtension lowers these names into suffixes, so changing one changes file names too.
QString exportFormatName(ExportFormat f) {
    switch (f) {
    case ExportFormat::Pdf: return "PDF";
    case ExportFormat::Docx: return "DOCX";
    case ExportFormat::Html: return "HTML";
    case ExportFormat::Xlsx: return "XLSX";
    case ExportFormat::Csv: return "CSV";
    }
    return {};
}

QString exportExtension(ExportFormat f) { return '.' + exportFormatName(f).toLower(); }

void exportReport(const PreparedReport& r, ExportFormat f, const QString& fileName) {
    switch (f) {
    case ExportFormat::Pdf: writePdf(r, fileName); break;
    case ExportFormat::Docx: exportDocx(r, fileName); break;
    case ExportFormat::Html: exportHtml(r, fileName); break;
    case ExportFormat::Xlsx: exportXlsx(r, fileName); break;
    case ExportFormat::Csv: exportCsv(r, fileName); break;
    }
}

// Each row becomes a line with one slot per column; empty slots on the left stay, which keeps the
// text under its column, while those at the end are cut. A row without text is still written, as
// an empty line.
void exportCsv(const PreparedReport& r, const QString& fileName) {
    const Columns cols(r);
    QString out;
    for (const ExportRow& row : r.rows) {
        QStringList line(cols.count());
        for (const ExportCell& c : row.cells) {
            // Cells of a row that share a column are joined with a space in the order they come:
            // "Total" and "EUR" give "Total EUR".
            QString& slot = line[cols.of(c)];
            slot = slot.isEmpty() ? c.text : slot + ' ' + c.text;
        }
        while (!line.isEmpty() && line.last().isEmpty()) line.removeLast();
        for (QString& s : line) s = csvField(s);
        out += line.join(';') + "\r\n";
    }
    // The byte-order mark lets spreadsheets see the file as UTF-8.
    writeFile(fileName, "\xEF\xBB\xBF" + out.toUtf8());
}

void exportXlsx(const PreparedReport& r, const QString& fileName) {
    const Columns cols(r);
    // The workbook is written beside its file and takes its name only whole.
    const QString partial = fileName + QStringLiteral(".parcial");
    // The library takes a plain char path, so the name is put in the file system's own encoding.
    const QByteArray path = QFile::encodeName(partial);
    // The sheet and the formats belong to the workbook. workbook_close writes the file and frees
    // them all, so none is released here.
    lxw_workbook* wb = workbook_new(path.constData());
    if (!wb) writeFailed(fileName, QStringLiteral("no se puede crear"));
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* stamp = workbook_add_format(wb);
    format_set_num_format(stamp, "dd/mm/yyyy hh:mm");
    // Widths count characters: 8 at least, growing with the longest text found below.
    std::vector<int> widths(cols.count(), 8);
    lxw_row_t rowNo = 0;
    for (const ExportRow& row : r.rows) {
        for (const ExportCell& c : row.cells) {
            const lxw_col_t col = lxw_col_t(cols.of(c));
            const db::Value& v = c.value;
            lxw_format* fmt = isHeading(row.kind) ? bold : nullptr;
            // The cell is written by the type of its value and not from its printed text, so
            // numbers and dates stay usable in calculations. Other types, nulls included, fall to
            // the default branch and use the text.
            switch (v.type()) {
            case db::Type::Integer:
            case db::Type::Float: worksheet_write_number(ws, rowNo, col, v.asDouble(), fmt); break;
            case db::Type::Decimal:
                // A cell takes a single format, so an amount of scale 4 uses money in place of
                // bold, even in a heading. Dates do likewise.
                worksheet_write_number(ws, rowNo, col, v.asDouble(), v.exact().scale == 4 ? money : fmt);
                break;
            case db::Type::Date:
            case db::Type::Timestamp: {
                const QDateTime dt = v.asDateTime();
                lxw_datetime d{dt.date().year(), dt.date().month(),  dt.date().day(),
                               dt.time().hour(), dt.time().minute(), double(dt.time().second())};
                worksheet_write_datetime(ws, rowNo, col, &d, v.type() == db::Type::Date ? date : stamp);
                break;
            }
            default: {
                if (c.text.isEmpty()) break;
                const QByteArray t = c.text.toUtf8();
                // Written as a string cell, text such as "=A1" is not taken for a formula, so
                // defused() is not needed here.
                worksheet_write_string(ws, rowNo, col, t.constData(), fmt);
            }
            }
            // Two characters of slack, with a ceiling of 60: a text of 10 gives 12, one of 100
            // gives 60.
            widths[col] = std::max(widths[col], std::min(60, int(c.text.size()) + 2));
        }
        // Advances for a row without cells too, so sheet rows keep step with the report's rows.
        ++rowNo;
    }
    for (int i = 0; i < cols.count(); ++i) worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), widths[i], nullptr);
    // Cleared first and read straight after the close, so that err comes from the close and no
    // later call can overwrite it. The library's code does not say why the system refused; errno
    // can tell a full disk.
    errno = 0;
    const lxw_error rc = workbook_close(wb);
    const int err = errno;
    if (rc != LXW_NO_ERROR) {
        // Removed before writeFailed, which throws and would leave the partial file behind.
        QFile::remove(partial);
        writeFailed(fileName, files::isDiskFull(err) ? files::writeFailure(err, QFileInfo(fileName).absolutePath())
                                                     : QString::fromUtf8(lxw_strerror(rc)));
    }
    // The partial file lies in the same folder, so the rename stays within one file system and
    // replaces an existing file in a single step. Until then, the earlier file is untouched.
    if (::rename(path.constData(), QFile::encodeName(fileName).constData()) != 0) {
        // Saved before QFile::remove, which may change errno.
        const int why = errno;
        QFile::remove(partial);
        writeFailed(fileName, files::writeFailure(why, QFileInfo(fileName).absolutePath()));
    }
}

// Builds one self-contained document with a fixed-size block per page. Texts, rectangles and
// images become absolutely placed blocks in item order; lines and barcode parts are collected in
// svg and added after them, so they lie on top of the blocks.
void exportHtml(const PreparedReport& r, const QString& fileName) {
    QString h;
    h += "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\"><title>" + esc(r.title) + "</title>\n";
    h += "<style>body{background:#888;margin:0;padding:8px}"
         ".page{position:relative;background:#fff;margin:8px auto;overflow:hidden}"
         ".page div{position:absolute;box-sizing:border-box;overflow:hidden;padding:0 0.4mm;line-height:1.15}"
         ".page svg{position:absolute;left:0;top:0}</style></head><body>\n";
    const QSizeF paper = r.paperSize;
    for (int pi = 0; pi < r.pageCount(); ++pi) {
        h += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                 .arg(mm(paper.width()), mm(paper.height()));
        QString svg;
        for (const RenderItem& ri : r.pages[pi].items) {
            // The template item gives the style; the rectangle, text and image of this particular
            // print come from ri.
            const Item& it = *ri.item;
            const QRectF& b = ri.rect;
            const QString box = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                    .arg(mm(b.left()), mm(b.top()), mm(b.width()), mm(b.height()));
            auto borders = [&] {
                QString s;
                const QString line = QStringLiteral("%1 solid %2;").arg(mm(it.lineWidth), it.color.name());
                if (it.border & BorderLeft) s += "border-left:" + line;
                if (it.border & BorderTop) s += "border-top:" + line;
                if (it.border & BorderRight) s += "border-right:" + line;
                if (it.border & BorderBottom) s += "border-bottom:" + line;
                if (it.fill.isValid()) s += "background:" + it.fill.name() + ";";
                return s;
            };
            switch (it.kind) {
            case ItemKind::Text: {
                QString style = box + borders();
                style += QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;")
                             .arg(it.font.family)
                             .arg(it.font.size)
                             .arg(it.color.name());
                if (it.font.bold) style += "font-weight:bold;";
                if (it.font.italic) style += "font-style:italic;";
                if (it.font.underline) style += "text-decoration:underline;";
                const auto ha = it.align & Qt::AlignHorizontal_Mask;
                // Left alignment needs no rule, being the browser's default for this left-to-right
                // page.
                if (ha == Qt::AlignHCenter) style += "text-align:center;";
                else if (ha == Qt::AlignRight) style += "text-align:right;";
                else if (ha == Qt::AlignJustify) style += "text-align:justify;";
                // Both values keep line breaks and repeated spaces; only pre-wrap also breaks
                // lines at the box's edge.
                style += it.wrap ? "white-space:pre-wrap;" : "white-space:pre;";
                // Style and text go in with one arg() call, so a "%1" inside the printed text is
                // not taken for a placeholder.
                h += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, esc(r.text(ri)));
                break;
            }
            case ItemKind::Rect: h += QStringLiteral("<div style=\"%1\"></div>\n").arg(box + borders()); break;
            case ItemKind::Image: {
                // The picture is embedded as base64, so the page needs no files beside it.
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                ri.image.save(&buf, "PNG");
                h +=
                    QStringLiteral(
                        "<div style=\"%1\"><img src=\"data:image/png;base64,%2\" style=\"width:100%;height:100%;object-fit:%3\"></div>\n")
                        .arg(box, QString::fromLatin1(png.toBase64()), it.keepAspect ? "contain" : "fill");
                break;
            }
            case ItemKind::Line:
                svg +=
                    QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>")
                        .arg(b.left())
                        .arg(b.top())
                        .arg(b.right())
                        .arg(b.bottom())
                        .arg(it.color.name())
                        .arg(it.lineWidth);
                break;
            case ItemKind::Barcode:
                if (ri.barcode) {
                    const BarcodeShape& s = *ri.barcode;
                    // Same placement as paintBarcode, with millimetres as the target unit; a
                    // change to the scaling or centring there has to be repeated here.
                    double sx = b.width() / s.size.width(), sy = b.height() / s.size.height();
                    double ox = b.left(), oy = b.top();
                    if (s.square) {
                        const double k = std::min(sx, sy);
                        ox += (b.width() - k * s.size.width()) / 2;
                        oy += (b.height() - k * s.size.height()) / 2;
                        sx = sy = k;
                    }
                    for (const QRectF& bar : s.bars)
                        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>")
                                   .arg(ox + bar.x() * sx)
                                   .arg(oy + bar.y() * sy)
                                   .arg(bar.width() * sx)
                                   .arg(bar.height() * sy);
                    // The alignment becomes text-anchor, which lets the browser measure the text,
                    // where paintBarcode has to subtract its width.
                    for (const BarcodeShape::Label& l : s.labels)
                        svg +=
                            QStringLiteral(
                                "<text x=\"%1\" y=\"%2\" font-size=\"%3\" text-anchor=\"%4\" font-family=\"DejaVu Sans\">%5</text>")
                                .arg(ox + l.pos.x() * sx)
                                .arg(oy + l.pos.y() * sy)
                                .arg(l.size * sy * 0.9)
                                .arg(l.halign == 0   ? "middle"
                                     : l.halign == 1 ? "start"
                                                     : "end",
                                     esc(l.text));
                }
                break;
            }
        }
        // The viewBox makes one drawing unit one millimetre: on 210 x 297 paper it is "0 0 210
        // 297" over a width of 210.00mm, so the coordinates above go in unscaled. svg is inserted
        // last, so percent signs in labels are not replaced.
        if (!svg.isEmpty())
            h += QStringLiteral("<svg width=\"%1\" height=\"%2\" viewBox=\"0 0 %3 %4\">%5</svg>\n")
                     .arg(mm(paper.width()), mm(paper.height()))
                     .arg(paper.width())
                     .arg(paper.height())
                     .arg(svg);
        h += "</div>\n";
    }
    h += "</body></html>\n";
    writeFile(fileName, h.toUtf8());
}

void exportDocx(const PreparedReport& r, const QString& fileName) {
    // One paragraph per printed band, its items at tab stops where they
    // stood on the page.
    const Columns cols(r);
    // 1440 twips make an inch of 25.4 mm, so 10 mm gives 567 after rounding.
    const double twips = 1440 / 25.4;
    const PageSetup& ps = r.tpl->page;
    QString body;
    for (const ExportRow& row : r.rows) {
        QString tabs, runs;
        const QString rpr = isHeading(row.kind) ? "<w:rPr><w:b/></w:rPr>" : "";
        // One past the column of the last cell written; it tells whether the next cell still lies
        // further right.
        int at = 0;
        for (const ExportCell& c : row.cells) {
            const int col = cols.of(c);
            // Column 0 starts the line and needs no tab. A cell that cannot move right is set off
            // by a space instead. For columns 0, 2, 2: the first adds nothing, the second a stop
            // and a tab, leaving at = 3, and the third, with 2 < 3, a space.
            if (col > 0 && col >= at) {
                tabs += QStringLiteral("<w:tab w:val=\"left\" w:pos=\"%1\"/>").arg(std::lround(cols.left(col) * twips));
                runs += "<w:r><w:tab/></w:r>";
            } else if (!runs.isEmpty()) {
                runs += "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>";
            }
            at = col + 1;
            // A raw newline inside w:t would show as a space, so each further line starts with a
            // w:br.
            QStringList lines = c.text.split('\n');
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0) runs += "<w:r><w:br/></w:r>";
                runs += QStringLiteral("<w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r>").arg(rpr, esc(lines[i]));
            }
        }
        // The tab stops belong to this paragraph alone. Stops and runs go in with one arg() call,
        // which keeps percent signs in the text as they are.
        body += QStringLiteral("<w:p><w:pPr><w:spacing w:after=\"0\"/>%1</w:pPr>%2</w:p>")
                    .arg(tabs.isEmpty() ? QString() : "<w:tabs>" + tabs + "</w:tabs>", runs);
    }
    const QSizeF paper = r.paperSize;
    // The section properties must close the body. The right margin is written as 0, leaving lines
    // the full width up to the paper's edge.
    body += QStringLiteral(
                "<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"%3/><w:pgMar w:top=\"%4\" w:right=\"%5\" "
                "w:bottom=\"%6\" w:left=\"%7\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>")
                .arg(std::lround(paper.width() * twips))
                .arg(std::lround(paper.height() * twips))
                .arg(ps.orientation == QPageLayout::Landscape ? " w:orient=\"landscape\"" : "")
                .arg(std::lround(ps.top * twips))
                .arg(0)
                .arg(std::lround(ps.bottom * twips))
                .arg(std::lround(ps.left * twips));
    const QString document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
        body + "</w:body></w:document>";
    const char* contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    // Points readers of the package to the main document. The path here and in contentTypes must
    // match the name given to zip.add below.
    const char* rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";

    StoredZip zip;
    zip.add("[Content_Types].xml", contentTypes);
    zip.add("_rels/.rels", rels);
    zip.add("word/document.xml", document.toUtf8());
    // The archive is complete in memory before the file is touched.
    writeFile(fileName, zip.finish());
}

}  // namespace report
