#include "platform/report/render.h"

#include "platform/report/barcode.h"
#include "platform/files/whole_file.h"
#include "platform/report/exports.h"
#include "platform/os/paths.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QChildEvent>
#include <QLineEdit>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>

#include <unordered_map>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace report {

namespace {

constexpr double kTextPad = 0.4;

bool sameFont(const Font& a, const Font& b) {
    return a.size == b.size && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
           a.family == b.family;
}

QPageLayout layoutFor(const Template& t) {
    const PageSetup& ps = t.page;
    QPageSize size =
        ps.size == QPageSize::Custom ? QPageSize(ps.customSize, QPageSize::Millimeter) : QPageSize(ps.size);
    return QPageLayout(size, ps.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

void paintPage(QPainter& p, const PreparedReport& r, int page, double dpiX, double dpiY) {
    paintPage(p, r.pages.at(page), r.pageCount(), dpiX, dpiY);
}

void paintPage(QPainter& p, const RenderPage& page, int pageCount, double dpiX, double dpiY) {
    const double kx = dpiX / 25.4, ky = dpiY / 25.4;
    auto px = [&](const QRectF& mm) {
        return QRectF(mm.left() * kx, mm.top() * ky, mm.width() * kx, mm.height() * ky);
    };
    // Fonts made once per item of the template, and set on the painter only
    // when the text before had another: a font set anew looks up its engine
    // again at the next text, and most texts of a listing share one or two.
    std::unordered_map<const Item*, QFont> fonts;
    const Font* fontSet = nullptr;
    const QColor* penSet = nullptr;  // the text colour of the pen, while it is one
    auto linePen = [&](const Item& it) {
        QPen pen(it.color, std::max(1.0, it.lineWidth * kx));
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    };
    for (const RenderItem& ri : page.items) {
        const Item& it = *ri.item;
        const QRectF box = px(ri.rect);
        switch (it.kind) {
        case ItemKind::Text:
        case ItemKind::Rect: {
            if (it.fill.isValid()) p.fillRect(box, it.fill);
            if (it.border) {
                p.setPen(linePen(it));
                penSet = nullptr;
                if (it.border & BorderLeft) p.drawLine(box.topLeft(), box.bottomLeft());
                if (it.border & BorderTop) p.drawLine(box.topLeft(), box.topRight());
                if (it.border & BorderRight) p.drawLine(box.topRight(), box.bottomRight());
                if (it.border & BorderBottom) p.drawLine(box.bottomLeft(), box.bottomRight());
            }
            if (it.kind == ItemKind::Rect) break;
            const QString text = pageText(ri, pageCount);
            if (text.isEmpty()) break;
            if (!fontSet || !sameFont(*fontSet, it.font)) {
                auto font = fonts.find(&it);
                if (font == fonts.end()) font = fonts.emplace(&it, makeFont(it.font)).first;
                p.setFont(font->second);
                fontSet = &it.font;
            }
            if (!penSet || *penSet != it.color) {
                p.setPen(it.color);
                penSet = &it.color;
            }
            const QRectF inner = box.adjusted(kTextPad * kx, 0, -kTextPad * kx, 0);
            const int flags = int(it.align) | (it.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
            // A text that does not fit is cut at its box by drawText itself,
            // which lays it out once and clips only then: measuring it here
            // first would shape every text twice.
            p.drawText(inner, flags, text);
            break;
        }
        case ItemKind::Line:
            p.setPen(linePen(it));
            penSet = nullptr;
            p.drawLine(QPointF(ri.rect.left() * kx, ri.rect.top() * ky),
                       QPointF(ri.rect.right() * kx, ri.rect.bottom() * ky));
            break;
        case ItemKind::Image: {
            QSizeF s = ri.image.size();
            s.scale(box.size(), it.keepAspect ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
            const QRectF target(box.left() + (box.width() - s.width()) / 2, box.top() + (box.height() - s.height()) / 2,
                                s.width(), s.height());
            p.drawImage(target, ri.image);
            break;
        }
        case ItemKind::Barcode:
            fontSet = nullptr;
            penSet = nullptr;
            if (ri.barcode) {
                paintBarcode(p, *ri.barcode, box);
            } else {
                QFont f("DejaVu Sans");
                f.setPointSizeF(6);
                p.setFont(f);
                fontSet = nullptr;
                p.setPen(Qt::red);
                p.drawText(box, Qt::TextWordWrap, ri.text);
            }
            break;
        }
    }
}

namespace {

// The PDF is written beside its file and put in its place only whole: a
// failed or stopped one (a full disk among them) leaves no PDF, not even a
// broken one, and an older file of that name stays as it was.
[[noreturn]] void pdfFailed(const QString& fileName, const files::WholeFile& file) {
    throw Error(file.error().isEmpty()
                    ? QStringLiteral("No se puede escribir el PDF \"%1\".").arg(fileName)
                    : QStringLiteral("No se puede escribir el PDF \"%1\": %2.").arg(fileName, file.error()));
}

void openPdf(files::WholeFile& file, const QString& fileName) {
    if (!file.open(QIODevice::WriteOnly)) pdfFailed(fileName, file);
}

void finishPdf(QPainter& p, files::WholeFile& file, const QString& fileName) {
    if (!p.end() || !file.commit()) pdfFailed(fileName, file);
}

}  // namespace

void writePdf(const PreparedReport& r, const QString& fileName, const QString& title) {
    files::WholeFile file(fileName);
    openPdf(file, fileName);
    QPdfWriter pdf(&file);
    pdf.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    pdf.setResolution(1200);
    pdf.setTitle(title.isEmpty() ? r.title : title);
    pdf.setCreator(QStringLiteral("Taliora Brenvo Vesprel"));
    pdf.setPageLayout(layoutFor(*r.tpl));
    QPainter p;
    if (!p.begin(&pdf)) throw Error(QStringLiteral("No se puede escribir el PDF \"%1\".").arg(fileName));
    for (int i = 0; i < r.pageCount(); ++i) {
        if (i > 0) pdf.newPage();
        paintPage(p, r, i, pdf.resolution(), pdf.resolution());
    }
    finishPdf(p, file, fileName);
}

namespace {

// The PDF engine builds each page's content in a buffer of some megabytes
// and frees it at the next page. With no page held below it, the C library
// would give that memory back to the system and fault it in again for every
// page, which costs more than painting them; it is kept instead (the peak
// stays that of one page).
void keepFreedPages() {
#ifdef __GLIBC__
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
        return true;
    }();
    (void)once;
#endif
}

}  // namespace

QString exportProposal(const QString& title, const QString& extension) {
    // A title that is already a file name ("OT_FAC_1.PDF") keeps its name, not its extension.
    QString name = title.trimmed();
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (!suffix.isEmpty() && QStringList{"pdf", "docx", "html", "htm", "xlsx", "xls", "csv", "fr3"}.contains(suffix))
        name = QFileInfo(name).completeBaseName();
    for (const QChar c : QStringLiteral("/\\:*?\"<>|")) name.replace(c, '_');
    if (name.isEmpty()) name = QStringLiteral("Documento");
    const QString folder = os::programFolder() + QStringLiteral("Documentos PDF/");
    QDir().mkpath(folder);
    return folder + name + extension;
}

namespace {

// Fills the file field of a printer dialog as it shows (the dialog fills it
// itself just before: the home folder, or "print.pdf" there), and of the
// printer dialogs opened by the window it watches.
class PrintFileProposal : public QObject {
public:
    PrintFileProposal(QObject* parent, QString file) : QObject(parent), file_(std::move(file)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // A child is a whole dialog only once polished, as it is first shown.
        if (e->type() == QEvent::ChildPolished) {
            if (auto* d = qobject_cast<QPrintDialog*>(static_cast<QChildEvent*>(e)->child())) {
                propose(d);
                d->installEventFilter(this);
            }
        } else if (e->type() == QEvent::Show) {
            if (auto* d = qobject_cast<QPrintDialog*>(o)) propose(d);
        }
        return false;
    }

private:
    void propose(QPrintDialog* d) const {
        if (auto* f = d->findChild<QLineEdit*>(QStringLiteral("filename"))) f->setText(file_);
    }
    QString file_;
};

}  // namespace

void proposePrintFile(QWidget* dialog, const QString& file) {
    dialog->installEventFilter(new PrintFileProposal(dialog, file));
}

void writePdf(Report& r, const QString& fileName, const QString& title) {
    keepFreedPages();
    files::WholeFile file(fileName);
    openPdf(file, fileName);
    QPdfWriter pdf(&file);
    QPainter p;
    int pages = 0;
    r.streamPages(
        [&](const PageStream& s) {
            pages = s.pageCount;
            pdf.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
            pdf.setResolution(1200);
            pdf.setTitle(title.isEmpty() ? s.title : title);
            pdf.setCreator(QStringLiteral("Taliora Brenvo Vesprel"));
            pdf.setPageLayout(layoutFor(*s.tpl));
            if (!p.begin(&pdf)) throw Error(QStringLiteral("No se puede escribir el PDF \"%1\".").arg(fileName));
        },
        [&](const RenderPage& page, int index) {
            if (index > 0) pdf.newPage();
            paintPage(p, page, pages, pdf.resolution(), pdf.resolution());
        });
    finishPdf(p, file, fileName);
}

void printTo(const PreparedReport& r, QPrinter& printer) {
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(*r.tpl));
    printer.setDocName(r.title);
    QPainter p;
    if (!p.begin(&printer)) {
        // A machine with no printer at all has no name to show.
        if (printer.printerName().isEmpty() && printer.outputFileName().isEmpty())
            throw Error(QStringLiteral("No hay ninguna impresora: \"%1\" no se ha impreso.").arg(r.title));
        throw Error(QStringLiteral("No se puede imprimir en \"%1\".").arg(printer.printerName()));
    }
    const int first = printer.printRange() == QPrinter::PageRange ? std::max(1, printer.fromPage()) : 1;
    const int last = printer.printRange() == QPrinter::PageRange && printer.toPage() > 0
                         ? std::min(printer.toPage(), r.pageCount())
                         : r.pageCount();
    for (int i = first; i <= last; ++i) {
        if (i > first) printer.newPage();
        paintPage(p, r, i - 1, printer.logicalDpiX(), printer.logicalDpiY());
    }
    p.end();
}

bool printReport(const PreparedReport& r, QWidget* parent, bool showDialog) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layoutFor(*r.tpl));
    if (showDialog) {
        QPrintDialog dlg(&printer, parent);
        dlg.setMinMax(1, r.pageCount());
        if (dlg.exec() != QDialog::Accepted) return false;
    }
    printTo(r, printer);
    return true;
}

void showPreview(const PreparedReport& r, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layoutFor(*r.tpl));
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Vista preliminar - %1").arg(r.title));
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&r](QPrinter* pr) { printTo(r, *pr); });
    // Its print dialog, printing to a file, proposes the one the export would.
    proposePrintFile(&dlg, exportProposal(r.title, QStringLiteral(".pdf")));
    if (QToolBar* bar = dlg.findChild<QToolBar*>()) {
        auto* menu = new QMenu(&dlg);
        for (ExportFormat f :
             {ExportFormat::Pdf, ExportFormat::Docx, ExportFormat::Html, ExportFormat::Xlsx, ExportFormat::Csv}) {
            menu->addAction(exportFormatName(f), &dlg, [&dlg, &r, f] {
                const QString ext = exportExtension(f);
                const QString file =
                    QFileDialog::getSaveFileName(&dlg, QStringLiteral("Exportar"), exportProposal(r.title, ext),
                                                 QStringLiteral("%1 (*%2)").arg(exportFormatName(f), ext));
                if (file.isEmpty()) return;
                ui::guard([&] { exportReport(r, f, file); });
            });
        }
        auto* button = new QToolButton(bar);
        button->setText(QStringLiteral("Exportar"));
        button->setToolTip(QStringLiteral("Exportar a un fichero"));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(menu);
        bar->addSeparator();
        bar->addWidget(button);
    }
    dlg.exec();
}

}  // namespace report
