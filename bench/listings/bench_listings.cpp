// The repair listing as a user runs it: the selection window, "Imprimir",
// the "Standard" template chosen with "Generar PDF"; the time from the press
// to the written PDF and the process's peak memory. Beside it, in a process
// of its own, the floor: the same rows read on the Firebird OO API, laid out
// by hand into the same pages (title, page header with the current process,
// each process's heading repeated at the top of a page it continues, its
// footer with count and sum, the total, "Página N de M") and painted into a
// PDF with QPdfWriter and QPainter.
//   bench/listings/run   (or: BRENVO_HOME=<folder with the templates> bench_listados nuestro|referencia <database>)

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/output_folders.h"
#include "core/output/template_chooser.h"
#include "datamodule/dm.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "selection/repair_listing.h"

#include "../common/fb_reference.h"
#include "../common/reference_pdf.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

// Picks "Standard" with only "Generar PDF" once the chooser shows.
void respondeSelector(TFSelInformeFormato* s) {
    // While the chooser is hidden this queues itself again 5 ms later and leaves the event loop
    // free to show it. The timer's context is s, so a pending retry dies with the chooser.
    if (!s->isVisible()) {
        QTimer::singleShot(5, s, [s] { respondeSelector(s); });
        return;
    }
    // The other outputs are cleared first, whatever was ticked at start, so that nothing but the
    // PDF is timed.
    for (TSalidaImpresion o : {tsiPantalla, tsiImpresora, tsiEMAIL, tsiExportacion}) s->boton(o)->setChecked(false);
    s->boton(tsiPDF)->setChecked(true);
    // The click ends the search; the lines after the loop run only when no button bears that text.
    for (QToolButton* b : s->botonesFormato())
        if (b->text() == "Standard") return b->click();
    std::fprintf(stderr, "no está el formato Standard\n");
    s->reject();
}

// Linux gives ru_maxrss in KB, hence the 1024. It is the high-water mark of the process's whole
// life and never falls, so each side needs a process of its own.
double peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Connects, hands the output layer its connection, then presses the button with the answer to the
// chooser already queued. The database is opened and the window built before the clock starts, so
// neither counts. Returns 1 when no PDF is found at the expected path.
int ours(const db::ConnectionParams& p) {
    ParametrosUsuario.Usuario = "SYSDBA";
    TDM dm;
    dm.DatabaseMAESTROS.open(p);
    output::SalidaDocumentos& salida = output::SalidaDocumentos::instancia();
    salida.servicios.conexion = &dm.DatabaseMAESTROS;
    // An opener that does nothing, so no viewer is launched for the written file.
    salida.servicios.abreFichero = [](const QString&) {};
    salida.abrirPdfTrasExportar = false;

    QElapsedTimer t;
    double segundos = 0;
    QString pdf;
    {
        seleccion::TFSelReparaciones v(dm);
        v.setCarpetaFormatos(output::formatosInformes() + "Reparaciones/");
        TFSelInformeFormato* sel = &v.selector();
        // Queued before the press: click() does not come back until the listing is done, so the
        // chooser has to be answered from the event loop that runs inside it.
        QTimer::singleShot(0, sel, [sel] { respondeSelector(sel); });
        t.start();
        v.botonImprimir()->click();
        segundos = t.nsecsElapsed() / 1e9;
        // The name is asked of the window, so the path has to be built before the block ends and
        // destroys it.
        pdf = output::carpetaAplicacion("Documentos PDF", false) + v.ultimoListado();
    }
    if (!QFileInfo::exists(pdf)) {
        std::fprintf(stderr, "no se ha escrito el PDF %s\n", qPrintable(pdf));
        return 1;
    }
    std::printf("nuestro: %.2f s, memoria máxima %.0f MB, %.1f MB en disco, %s\n", segundos, peakMb(),
                QFileInfo(pdf).size() / 1e6, qPrintable(pdf));
    // The same figures in a fixed form, the one reference() prints too, so the two runs can be
    // compared field by field.
    std::printf("segundos %.3f memoria %.1f\n", segundos, peakMb());
    return 0;
}

// ---- the floor: the same pages by hand --------------------------------------

struct Style {
    // The members are filled by position in the styles table below, so their order matters. A
    // default QColor is invalid, which the painting loop takes as no background.
    QFont font;
    QColor color = Qt::black;
    int align = Qt::AlignLeft;
    bool wrap = false;
    QColor fill = {};
    bool bottomBorder = false;
};

// One thing to paint, placed on the page in mm with the margins already added. The layout only
// collects these; painting waits until the number of pages is known.
struct Item {
    QRectF rect;  // mm
    QString text;
    int style;  // -1: a line from the rect's top left to its top right
    double lineWidth = 0.2;
};

// A repair with its texts ready to print. Rows are grouped by procesoTag; proceso is just the name
// shown.
struct Row {
    qint64 numero;
    QString entrada, nombre, aparato, proceso, operario;
    qint64 procesoTag;
    double importe;
};

// Rounds to cents with the sign taken off, so halves go away from zero. The dots go in from the
// right, which keeps the positions still to come valid: 1234567.5 gives 123456750 cents,
// "1234567", "1234.567", "1.234.567" and at last "1.234.567,50".
QString money(double v) {
    const bool neg = v < 0;
    const qint64 cents = qint64((neg ? -v : v) * 100 + 0.5);
    QString ent = QString::number(cents / 100);
    for (int i = ent.size() - 3; i > 0; i -= 3) ent.insert(i, '.');
    return (neg ? "-" : "") + ent + ',' + QString::number(cents % 100).rightJustified(2, '0');
}

// Reads the rows, lays them out as items per page, adds the page feet and paints. The clock starts
// before the attachment, so connecting, reading, layout and the finished file all count.
int reference(const db::ConnectionParams& p, const QString& file) {
    QElapsedTimer t;
    t.start();
    std::vector<Row> rows;
    QString empresa;
    {
        ref::Db rdb(p.connectionString(), p.user, p.password);
        Firebird::ITransaction* tr = rdb.start(true);
        {
            ref::Stmt e(rdb, tr, "SELECT FIRST 1 EMPRESA FROM DATOS_EMPRESA");
            e.open(tr);
            // With no row, or a null name, empresa stays empty and its line on the first page is
            // skipped when painting.
            if (e.fetch() && !e.isNull(0)) empresa = e.textAt(0);
        }
        // The template's statement as the window rebuilds it (the three
        // repair types ticked at start).
        ref::Stmt s(rdb, tr,
                    "SELECT R.NUMERO, R.F_ENTRADA, R.NOMBRE, R.TIPO_APARATO, R.MARCA, R.MODELO, R.PROCESO, "
                    "COALESCE(P.DESCRIPCION, 'Proceso ' || R.PROCESO) AS NOMBRE_PROCESO, R.OPERARIO, "
                    "R.TIPO_REPARACION, R.F_LIQUIDO, R.G_LIQUIDO FROM REPARACIONES R "
                    "LEFT JOIN PROCESOS P ON P.TAG = R.PROCESO WHERE (R.TIPO_REPARACION IN ('1','2','3')) "
                    "ORDER BY R.PROCESO, R.NUMERO");
        s.open(tr);
        ref::IUtil* u = ref::master()->getUtilInterface();
        auto text = [&](unsigned i) { return s.isNull(i) ? QString() : s.textAt(i); };
        while (s.fetch()) {
            unsigned y = 0, m = 0, d = 0;
            // A null date is not decoded: the three zeros stay and print as 00/00/0000.
            if (!s.isNull(1)) u->decodeDate(s.dateAt(1), &y, &m, &d);
            // The indices follow the SELECT list: 3 to 5 make up the appliance, 6 is the process's
            // tag, 7 its name, 10 the amount. A change to the statement's columns must be carried
            // over here.
            rows.push_back({s.intAt(0), QString::asprintf("%02u/%02u/%04u", d, m, y), text(2),
                            text(3) + ' ' + text(4) + ' ' + text(5), text(7), text(8), s.intAt(6),
                            s.isNull(10) ? 0 : s.doubleAt(10)});
        }
        s.close();
        ref::Db::commit(tr);
    }

    // The template's styles.
    auto font = [](double size, bool bold = false, bool italic = false) {
        QFont f("DejaVu Sans");
        f.setPointSizeF(size);
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    };
    const QColor grey("#666666"), band("#e8e8e8");
    // These are indices into styles, so both lists must keep the same order.
    enum {
        Title,
        Small,
        Filter,
        HeadProc,
        Head,
        HeadRight,
        Group,
        Plain,
        Wrap,
        PlainRight,
        SumRight,
        Total,
        TotalRight,
        Foot,
        FootRight
    };
    std::vector<Style> styles = {
        {font(14, true)},
        {font(8)},
        {font(8, false, true), Qt::black, Qt::AlignLeft, true},
        {font(7, false, true), grey, Qt::AlignRight},
        {font(8, true), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, false, band, true},
        {font(8, true), Qt::black, Qt::AlignRight | Qt::AlignVCenter, false, band, true},
        {font(9, true)},
        {font(8)},
        {font(8), Qt::black, Qt::AlignLeft, true},
        {font(8), Qt::black, Qt::AlignRight},
        {font(8, true), Qt::black, Qt::AlignRight},
        {font(9, true)},
        {font(9, true), Qt::black, Qt::AlignRight},
        {font(7), grey},
        {font(7), grey, Qt::AlignRight},
    };
    QImage measureImage(1, 1, QImage::Format_Mono);
    // 1200 dots per inch are 47244 per metre, the resolution k stands for, so that widths measured
    // here hold for the painted page.
    measureImage.setDotsPerMeterX(47244);
    measureImage.setDotsPerMeterY(47244);
    const double k = 1200 / 25.4;
    const QFontMetricsF fm8(styles[Wrap].font, &measureImage);
    // A wrapped text's height: measured only when it does not fit on one line.
    auto wrapped = [&](const QString& s, double widthMm, double height) {
        // The 0.8 mm are the 0.4 mm of padding that drawText leaves on each side; were the two to
        // differ, a text measured as one line could wrap when painted.
        const double w = (widthMm - 0.8) * k;
        if (fm8.horizontalAdvance(s) <= w) return height;
        return std::max(height, fm8.boundingRect(QRectF(0, 0, w, 1e7), Qt::TextWordWrap, s).height() / k + 0.4);
    };

    // The lowest y for the body: an A4 page's 297 mm less a 10 mm margin and 5 mm for the foot, so
    // 282.
    const double left = 10, top = 10, bottom = 297 - 10 - 5;
    std::vector<std::vector<Item>> pages;
    double y = top;
    // The row whose process the page header names. It must be set before room() is called, since
    // that may open a page.
    size_t cur = 0;
    bool pageEmpty = true;
    bool groupOpen = false;
    // Places an item relative to y but does not move y; the caller advances it once the whole band
    // is placed.
    auto add = [&](double x, double dy, double w, double h, QString text, int style) {
        pages.back().push_back({QRectF(left + x, y + dy, w, h), std::move(text), style});
    };
    auto header = [&] {
        add(80, 0, 110, 4.5, rows.empty() ? QString() : rows[cur].proceso, HeadProc);
        const double x[] = {0, 16, 34, 80, 136, 166}, w[] = {16, 18, 46, 56, 30, 24};
        const char* h[] = {"Número", "Entrada", "Cliente", "Aparato", "Técnico", "Importe"};
        for (int i = 0; i < 6; ++i) add(x[i], 5, w[i], 6, QString::fromUtf8(h[i]), i == 5 ? HeadRight : Head);
        y += 12;
    };
    auto groupHeading = [&](size_t row) {
        add(0, 1.5, 190, 5, rows[row].proceso, Group);
        y += 7;
    };
    size_t groupStart = 0;
    // The body begins at 42 mm on the first page (10, 20 of title, 12 of header) and at 22 on the
    // others, or 29 when a group goes on and its heading is repeated.
    auto startPage = [&] {
        pages.emplace_back();
        y = top;
        pageEmpty = true;
        if (pages.size() == 1) {
            add(0, 0, 130, 7, "Listado de Reparaciones", Title);
            add(0, 7, 130, 5, empresa, Small);
            add(130, 0, 60, 5, "Impreso el " + QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm"), Small);
            add(0, 13, 190, 5, "Filtro: Tipos de reparación: 1, 2, 3", Filter);
            y += 20;
        }
        header();
        if (pages.size() > 1 && groupOpen) groupHeading(groupStart);
    };
    // Called before a band is placed, with its height. The 1e-6 absorbs the rounding of the summed
    // heights, and a page with no band yet is never left, so a band taller than a page does not
    // leave a blank one behind.
    auto room = [&](double h) {
        if (y + h > bottom + 1e-6 && !pageEmpty) startPage();
        pageEmpty = false;
    };
    startPage();
    double total = 0;
    // The inner loop moves i. It takes at least the row that gave the tag, so the outer one always
    // advances; it relies on the query's order by process.
    for (size_t i = 0; i < rows.size();) {
        const qint64 tag = rows[i].procesoTag;
        cur = i;
        groupStart = i;
        room(7);
        groupHeading(i);
        groupOpen = true;
        double suma = 0;
        size_t n = 0;
        for (; i < rows.size() && rows[i].procesoTag == tag; ++i, ++n) {
            const Row& r = rows[i];
            cur = i;
            // The widths must be those of the two wrapped columns placed below; the taller one
            // sets the height of the row.
            const double h = std::max(wrapped(r.nombre, 44, 5), wrapped(r.aparato, 54, 5));
            room(h);
            add(0, 0, 16, 5, QString::number(r.numero), Plain);
            add(16, 0, 18, 5, r.entrada, Plain);
            add(34, 0, 44, h, r.nombre, Wrap);
            add(80, 0, 54, h, r.aparato, Wrap);
            add(136, 0, 28, 5, r.operario, Plain);
            add(166, 0, 24, 5, money(r.importe), PlainRight);
            y += h;
            suma += r.importe;
        }
        // i already points at the next group. Stepping back makes a page opened for the footer
        // name the process just finished, and groupOpen, still true, repeats its heading there.
        cur = i - 1;
        room(7);
        pages.back().push_back({QRectF(left + 110, y + 0.5, 80, 0), {}, -1});
        add(80, 1, 86, 5, QString("%1: %2 reparaciones").arg(rows[i - 1].proceso).arg(n), PlainRight);
        add(166, 1, 24, 5, money(suma), SumRight);
        y += 7;
        // Cleared only after the footer, so that neither the next group's heading nor the total
        // gets this heading repeated above it on a new page.
        groupOpen = false;
        total += suma;
    }
    room(10);
    pages.back().push_back({QRectF(left, y + 1, 190, 0), {}, -1, 0.4});
    add(0, 2, 120, 5, QString("Total: %1 reparaciones").arg(rows.size()), Total);
    add(150, 2, 40, 5, money(total), TotalRight);
    // The feet carry "de M", so they wait until the last page has been laid out.
    const int count = int(pages.size());
    for (int i = 0; i < count; ++i) {
        auto& pg = pages[size_t(i)];
        pg.push_back({QRectF(left, bottom, 120, 4.5), "Listado de Reparaciones", Foot});
        pg.push_back(
            {QRectF(left + 150, bottom, 40, 4.5), QString("Página %1 de %2").arg(i + 1).arg(count), FootRight});
    }

    QPdfWriter pdf(file);
    ref::setUpPdf(pdf, "Listado de Reparaciones");
    QPainter painter(&pdf);
    for (size_t i = 0; i < pages.size(); ++i) {
        // The writer already has its first page when the painter begins.
        if (i > 0) pdf.newPage();
        // Matches no style, so the first text sets its font; after that the font is set only when
        // the style changes.
        int current = -2;
        for (const Item& it : pages[i]) {
            const QRectF box(it.rect.left() * k, it.rect.top() * k, it.rect.width() * k, it.rect.height() * k);
            if (it.style < 0) {
                QPen pen(Qt::black, it.lineWidth * k);
                // Qt's default square cap would lengthen the line by half its width at each end.
                pen.setCapStyle(Qt::FlatCap);
                painter.setPen(pen);
                painter.drawLine(box.topLeft(), box.topRight());
                current = -2;
                continue;
            }
            const Style& s = styles[size_t(it.style)];
            if (s.fill.isValid()) painter.fillRect(box, s.fill);
            if (s.bottomBorder) {
                QPen pen(Qt::black, 0.2 * k);
                pen.setCapStyle(Qt::FlatCap);
                painter.setPen(pen);
                painter.drawLine(box.bottomLeft(), box.bottomRight());
            }
            if (it.text.isEmpty()) continue;
            if (current != it.style) {
                painter.setFont(s.font);
                current = it.style;
            }
            // Set for each text, since the borders and lines change the pen.
            painter.setPen(s.color);
            painter.drawText(box.adjusted(0.4 * k, 0, -0.4 * k, 0),
                             s.align | (s.wrap ? Qt::TextWordWrap : Qt::TextSingleLine), it.text);
        }
    }
    // Finishes the PDF, so it must come before the clock and the file's size are read.
    painter.end();
    const double segundos = t.nsecsElapsed() / 1e9;
    std::printf("referencia: %.2f s, memoria máxima %.0f MB, %zu filas, %d páginas, %.1f MB en disco\n", segundos,
                peakMb(), rows.size(), count, QFileInfo(file).size() / 1e6);
    std::printf("segundos %.3f memoria %.1f\n", segundos, peakMb());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "nuestro") != 0 && std::strcmp(argv[1], "referencia") != 0)) {
        std::fprintf(stderr, "uso: bench_listados nuestro|referencia <base de datos> [PDF de la referencia]\n");
        return 2;
    }
    // Qt picks its platform when QApplication is built, so this has to be set earlier.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    db::prepareEnvironment(QString());
    QApplication app(argc, argv);
    db::ConnectionParams p;
    p.database = QString::fromLocal8Bit(argv[2]);
    p.user = "SYSDBA";
    if (std::strcmp(argv[1], "nuestro") == 0) return ours(p);
    return reference(p, argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("referencia.pdf"));
}
