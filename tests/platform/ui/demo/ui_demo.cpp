// A window made of the kit's pieces, for looking at them: a delivery note
// with bound editors, its lines in a grid and a panel of process buttons,
// in the style given (default "Lavender Classico"). Not shipped.
//
//   ui_demo [--style NAME] [--screenshot FILE.png]

#include "platform/db/data_source.h"
#include "platform/db/environment.h"
#include "platform/db/memory_dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/toggle_panel.h"

#include <QApplication>
#include <QBuffer>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Turns a pixmap into PNG bytes in memory, the form the blob field and the panel items take. The
// buffer has to be open for writing before save() gets it, and the format is named because a
// buffer has no file extension to tell it from.
QByteArray png(const QPixmap& p) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    p.save(&buffer, "PNG");
    return bytes;
}

// A round badge with a number: the process pictures of the demo.
QPixmap badge(QColor color, const QString& text, int size = 28) {
    QPixmap p(size, size);
    // A new pixmap holds undefined pixels; the transparent fill keeps the corners outside the
    // circle clear, so that the badge sits on any background.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(color);
    g.setPen(color.darker(140));
    // Inset by one pixel on each side so that the outline is not cut off at the border: a size of
    // 28 gives a circle 26 across.
    g.drawEllipse(1, 1, size - 2, size - 2);
    g.setPen(Qt::white);
    QFont f = g.font();
    f.setBold(true);
    // Pixels rather than points, so the number keeps its proportion to the badge whatever the
    // screen's resolution: 28 gives letters of 14.
    f.setPixelSize(size / 2);
    g.setFont(f);
    g.drawText(p.rect(), Qt::AlignCenter, text);
    return p;
}

// Draws the sample photo for the FOTO field: a plain television set with its caption at the right.
// It goes through png() into the record, so the image editor decodes it from the blob as it would
// a stored picture.
QPixmap logo() {
    QPixmap p(160, 90);
    p.fill(QColor("#f4f1fa"));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor("#7b68b5"));
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(12, 18, 70, 50, 6, 6);
    g.setBrush(QColor("#c6b8e6"));
    g.drawRect(24, 28, 46, 30);
    g.setBrush(QColor("#4b3a86"));
    g.drawRect(40, 68, 14, 8);
    // The shapes were filled without a pen; text is drawn with the pen, so one has to be set again
    // here.
    g.setPen(QColor("#2b2145"));
    QFont f = g.font();
    f.setBold(true);
    f.setPixelSize(15);
    g.setFont(f);
    g.drawText(QRect(88, 20, 70, 50), Qt::AlignVCenter | Qt::TextWordWrap, "TV\n32\"");
    return p;
}

// Holds the data and the window of the demo. The members' order matters: the sources take the
// datasets' addresses, and since members are destroyed in reverse, the window goes first with its
// editors and grid, while what they are bound to still exists. The callbacks set in build() keep
// this, so the object has to stay where it was made.
struct Demo {
    db::MemoryDataset header, lines;
    db::DataSource headerSource{&header}, lineSource{&lines};
    QWidget window;

    // Defines the fields, then appends the records, then builds the window. appendRecord() takes
    // its values by position, so a field added or moved above needs the same change in the records
    // below.
    Demo() {
        header.setName("TAlbVentas");
        header.addField("ALBARAN", db::FieldType::Integer).setDisplayLabel("Número");
        header.addField("FECHA", db::FieldType::Date).setDisplayLabel("Fecha");
        header.addField("NOMBRE", db::FieldType::String, 50).setDisplayLabel("Nombre");
        // The 0 in the mask's second part leaves the blanks out of the stored text: the record
        // holds 912345678 and the editor shows 912 345 678.
        header.addField("TELEFONO", db::FieldType::String, 12)
            .setDisplayLabel("Teléfono")
            .setEditMask("!999 999 999;0;_");
        header.addField("FORMA_PAGO", db::FieldType::String, 15);
        header.addField("FACTURADA", db::FieldType::Boolean);
        header.addField("TIPO_PRECIO", db::FieldType::String, 1);
        header.addField("NOTAS", db::FieldType::Memo);
        header.addField("FOTO", db::FieldType::Blob);
        // TRANSF and 1 are codes, not texts to show: they have to be among those given to the
        // payment combo and the price group in build(), or these would show no choice.
        header.appendRecord({1023, QDate(2024, 3, 15), "TALLERES MIRANDA S.L.", "912345678", "TRANSF", true, "1",
                             "Entregar por la tarde.\nEl cliente recoge el mando aparte.", png(logo())});

        lines.setName("TLinAlbVentas");
        // The 3 decimals here agree with those given to Decimal::fromDouble() for the units below;
        // the discount does the same with 2.
        lines.addField("UNIDADES", db::FieldType::Decimal, 0, 3).setDisplayLabel("Udes.").setDisplayWidth(6);
        lines.addField("CODIGO_RECAMBIO", db::FieldType::String, 18).setDisplayLabel("Código").setDisplayWidth(12);
        lines.addField("DESCRIPCION", db::FieldType::String, 50).setDisplayLabel("Descripción").setDisplayWidth(30);
        lines.addField("PRECIO", db::FieldType::Money).setDisplayLabel("Precio").setDisplayWidth(9);
        lines.addField("DESCUENTO", db::FieldType::Decimal, 0, 2).setDisplayLabel("Dto.").setDisplayWidth(6);
        lines.addField("IMPORTE", db::FieldType::Money).setDisplayLabel("Importe").setDisplayWidth(9);
        lines.addField("ESTADO", db::FieldType::Integer).setDisplayLabel(" ").setDisplayWidth(2);
        lines.addField("SERVIDA", db::FieldType::Boolean).setDisplayLabel("Servida").setDisplayWidth(7);
        // The rows are chosen to show each look of the grid: states 0 to 3 take the four colours
        // of the dot, and both served and unserved lines occur.
        const struct {
            double units;
            const char *code, *text;
            double price, discount;
            int state;
            bool served;
        } rows[] = {
            {1, "FLY-32A", "Transformador de líneas 32\"", 38.5, 0, 1, true},
            {2, "CAP-470", "Condensador 470 µF 35 V", 1.2, 10, 2, true},
            {1, "MANO-OBRA", "Mano de obra: diagnóstico y reparación", 45, 0, 3, false},
            {4, "TORN-M3", "Tornillo M3 para carcasa", 0.15, 0, 0, true},
            {1, "MAND-UNI", "Mando a distancia universal", 14.9, 5, 2, false},
        };
        // The amount is computed here from units, price and percentage of discount. For the second
        // row, 2 * 1.2 * (100 - 10) / 100 = 2.16.
        for (const auto& r : rows)
            lines.appendRecord({db::Decimal::fromDouble(r.units, 3), r.code, r.text, db::Value::money(r.price),
                                db::Decimal::fromDouble(r.discount, 2),
                                db::Value::money(r.units * r.price * (100 - r.discount) / 100), r.state, r.served});
        // Both datasets stand on their first record before build() binds anything, so the window
        // opens on that record.
        header.first();
        lines.first();
        build();
    }

    void build() {
        window.setWindowTitle("Albaranes de Venta");
        auto* root = new QVBoxLayout(&window);

        auto* bar = new QToolBar(&window);
        bar->addAction("Buscar Albarán");
        bar->addAction("Imprimir Formato Gráfico");
        bar->addAction("Generar Factura");
        bar->addAction("Recalcular importes");
        root->addWidget(bar);

        auto* middle = new QHBoxLayout;
        // The form row and the grid below have the same stretch, 1, and so share the spare height;
        // the tool bar keeps its own.
        root->addLayout(middle, 1);

        auto* form = new QGroupBox("Albarán", &window);
        auto* grid = new QGridLayout(form);
        auto* number = new ui::DbEdit(form);
        number->bind(&headerSource, "ALBARAN");
        number->setReadOnly(true);
        auto* date = new ui::DbDateEdit(form);
        date->bind(&headerSource, "FECHA");
        auto* name = new ui::DbEdit(form);
        name->bind(&headerSource, "NOMBRE");
        auto* phone = new ui::DbEdit(form);
        phone->bind(&headerSource, "TELEFONO");
        auto* payment = new ui::DbLookupCombo(form);
        // Pairs of stored code and shown text: the record's TRANSF appears as "Transferencia 30
        // días".
        payment->setList(
            {{"CONTADO", "Contado"}, {"TRANSF", "Transferencia 30 días"}, {"RECIBO", "Recibo domiciliado"}});
        payment->bind(&headerSource, "FORMA_PAGO");
        auto* invoiced = new ui::DbCheckBox("Facturado", form);
        invoiced->bind(&headerSource, "FACTURADA");
        auto* price = new ui::DbRadioGroup("Tipo de precio", form);
        // Captions and stored values match by position, so both lists need the same length and
        // order: the record's 1 selects "Normal".
        price->setItems({"Normal", "Garantía", "Distribuidor"}, {"1", "2", "3"});
        price->bind(&headerSource, "TIPO_PRECIO");
        auto* notes = new ui::DbMemo(form);
        notes->bind(&headerSource, "NOTAS");
        notes->setMaximumHeight(70);
        auto* photo = new ui::DbImage(form);
        photo->bind(&headerSource, "FOTO");
        // The sample picture is 160 by 90, which leaves 8 pixels over in each direction.
        photo->setFixedSize(168, 98);

        auto label = [&](const QString& text) { return new QLabel(text, form); };
        grid->addWidget(label("Número"), 0, 0);
        grid->addWidget(number, 0, 1);
        grid->addWidget(label("Fecha"), 0, 2);
        grid->addWidget(date, 0, 3);
        grid->addWidget(label("Nombre/Valor Búsqueda"), 1, 0);
        grid->addWidget(name, 1, 1, 1, 3);
        grid->addWidget(label("Teléfono"), 2, 0);
        grid->addWidget(phone, 2, 1);
        grid->addWidget(label("Forma de Pago"), 2, 2);
        grid->addWidget(payment, 2, 3);
        grid->addWidget(invoiced, 3, 1);
        // Row, column, then rows and columns spanned. The group covers rows 4 and 5 at the left,
        // beside the notes' label in row 4 and the memo in row 5.
        grid->addWidget(price, 4, 0, 2, 2);
        grid->addWidget(label("Notas"), 4, 2);
        grid->addWidget(notes, 5, 2, 1, 2);
        grid->addWidget(photo, 0, 4, 4, 1, Qt::AlignTop);
        // Only the two editor columns grow with the window; the labels and the photo keep their
        // width.
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        middle->addWidget(form, 1);

        auto* processes = new QGroupBox("Procesos", &window);
        auto* pl = new QVBoxLayout(processes);
        auto* panel = new ui::ToggleButtonPanel(processes);
        panel->setCheckable(true);
        panel->setButtonSize({96, 50});
        panel->setIconSize({24, 24});
        // Colours, captions and tags run in parallel, and the loop below counts to 5: a new
        // process needs an entry in all three and a higher limit.
        const QColor colors[] = {"#7b68b5", "#b5689b", "#c98a3b", "#3b8ac9", "#4c9a5b"};
        const char* captions[] = {"Resguardo", "Presupuestar", "Aceptación", "Reparar", "Recoger"};
        // A tag is not a position: "Recoger" is at index 4 but has tag 7. The badge shows the tag.
        const int tags[] = {1, 2, 3, 4, 7};
        QList<ui::ToggleItem> items;
        for (int i = 0; i < 5; ++i)
            items.append({tags[i],
                          {},
                          captions[i],
                          QString("Mostrar %1").arg(captions[i]),
                          png(badge(colors[i], QString::number(tags[i])))});
        panel->setItems(items);
        panel->setChecked(1, true);
        panel->setChecked(4, true);
        pl->addWidget(panel);
        middle->addWidget(processes);

        auto* linesGrid = new ui::DataGrid(&window);
        auto* model = new ui::DatasetModel(&lineSource, linesGrid);
        // Draws the state as a dot of 12 pixels without a number. Values outside the table are
        // clamped, so 7 takes the last colour and -1 the first; a null state gives an empty
        // pixmap.
        model->setPicture("ESTADO", [](const db::Value& v) {
            static const QColor c[] = {"#999999", "#4c9a5b", "#c98a3b", "#b5485b"};
            return v.isNull() ? QPixmap() : badge(c[qBound(qint64(0), v.asInt(), qint64(3))], {}, 12);
        });
        // Asked by row number, so it reads that row through valueAt() and not through the current
        // record, which may be another one.
        model->setRowColors([this](int row) {
            // Lines not yet served stand out, as overdue orders do in the list.
            const bool served = lines.valueAt(row, lines.fieldByName("SERVIDA").index()).asBool();
            return served ? ui::RowColors{} : ui::RowColors{QColor(255, 221, 221), QColor(176, 123, 123)};
        });
        linesGrid->setDatasetModel(model);
        linesGrid->setMinimumHeight(190);
        root->addWidget(linesGrid, 1);

        auto* keys = new ui::KeyFilter(&window);
        // F9 switches the delivery note between its two states: the first press puts it into edit,
        // the next one posts. The lines are not touched.
        keys->onKey(Qt::Key_F9, [this] { ui::guard([&] { header.isEditing() ? header.post() : header.edit(); }); });
        window.resize(1040, 640);
    }
};

}  // namespace

// Returns 1 when the style cannot be applied or the screenshot cannot be saved, otherwise the code
// the event loop ends with.
int main(int argc, char** argv) {
    db::prepareEnvironment(QString());
    QApplication app(argc, argv);
    app.setApplicationDisplayName("Taliora Brenvo Vesprel");
    QString style = "Lavender Classico", shot;
    const QStringList args = app.arguments();
    // Stops one short of the end so that args[i + 1] exists: a --screenshot given last, without a
    // file, is ignored. Given twice, the later one counts.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--style") style = args[i + 1];
        if (args[i] == "--screenshot") shot = args[i + 1];
    }
    // The style is applied before any widget of the demo exists. The error needs the application
    // object, since it is shown to the user.
    try {
        ui::styles::apply(style);
    } catch (const ui::StyleError& e) {
        ui::Messages::error(QString::fromUtf8(e.what()));
        return 1;
    }
    // Made after the application and so destroyed before it, as widgets require.
    Demo demo;
    demo.window.show();
    if (!shot.isEmpty()) {
        // The picture is taken from inside the event loop, 400 ms after it is asked for, which
        // gives the window time to be laid out and painted. Capturing by reference holds because
        // main() stays in exec() until the exit called here. The format follows the file's
        // extension.
        QTimer::singleShot(400, [&] {
            const bool ok = demo.window.grab().save(shot);
            app.exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
