/*
 * Edits a template through a dialog: widgets hold the page setup, the dataset names and the band
 * text, while queryDefs_ holds the queries. One SQL editor serves all the queries: its text
 * belongs to the query at current_ and reaches queryDefs_ through storeCurrentQuery, so current_
 * has to be right whenever the list or the editor changes. loadFields spreads a Template over the
 * fields and edited() gathers them into a new one; preview, save and saveAs work from edited(), so
 * they see unsaved typing.
 */
#include "platform/report/designer.h"

#include "platform/report/render.h"
#include "platform/ui/messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace report {

namespace {

const std::pair<QPageSize::PageSizeId, const char*> kSizes[] = {{QPageSize::A4, "A4"},
                                                                {QPageSize::A5, "A5"},
                                                                {QPageSize::A3, "A3"},
                                                                {QPageSize::Letter, "Carta"},
                                                                {QPageSize::Legal, "Legal"}};

QPlainTextEdit* codeEdit(QWidget* parent) {
    auto* e = new QPlainTextEdit(parent);
    e->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    return e;
}

}  // namespace

DesignerWindow::DesignerWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("DisenadorFormatos");
    resize(900, 650);
    auto* main = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    main->addWidget(tabs_);

    auto* page = new QWidget(tabs_);
    auto* form = new QFormLayout(page);
    name_ = new QLineEdit(page);
    form->addRow(QStringLiteral("Nombre:"), name_);
    size_ = new QComboBox(page);
    // The page size id travels as item data: loadFields looks it up and edited() casts it back, so
    // captions can change freely.
    for (const auto& [id, caption] : kSizes) size_->addItem(caption, int(id));
    form->addRow(QStringLiteral("Papel:"), size_);
    orientation_ = new QComboBox(page);
    orientation_->addItem(QStringLiteral("Vertical"), int(QPageLayout::Portrait));
    orientation_->addItem(QStringLiteral("Horizontal"), int(QPageLayout::Landscape));
    form->addRow(QStringLiteral("Orientación:"), orientation_);
    // Left, top, right, bottom: loadFields and edited() index margins_ in this same order.
    const char* labels[] = {
        "Margen izquierdo (mm):", "Margen superior (mm):", "Margen derecho (mm):", "Margen inferior (mm):"};
    for (int i = 0; i < 4; ++i) {
        margins_[i] = new QDoubleSpinBox(page);
        margins_[i]->setRange(0, 100);
        margins_[i]->setDecimals(1);
        form->addRow(QString::fromUtf8(labels[i]), margins_[i]);
    }
    tabs_->addTab(page, QStringLiteral("Página"));

    auto* data = new QWidget(tabs_);
    auto* dataLayout = new QHBoxLayout(data);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Consultas"), data));
    queries_ = new QListWidget(data);
    left->addWidget(queries_);
    auto* add = new QPushButton(QStringLiteral("Añadir"), data);
    auto* remove = new QPushButton(QStringLiteral("Quitar"), data);
    auto* addRemove = new QHBoxLayout;
    addRemove->addWidget(add);
    addRemove->addWidget(remove);
    left->addLayout(addRemove);
    left->addWidget(new QLabel(QStringLiteral("Datos del programa (separados por comas)"), data));
    datasets_ = new QLineEdit(data);
    left->addWidget(datasets_);
    dataLayout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("SQL (la consulta principal se llama \"qMain\")"), data));
    sql_ = codeEdit(data);
    right->addWidget(sql_);
    dataLayout->addLayout(right, 3);
    tabs_->addTab(data, QStringLiteral("Consultas"));

    bands_ = codeEdit(tabs_);
    tabs_->addTab(bands_, QStringLiteral("Bandas"));

    auto* buttons = new QHBoxLayout;
    auto* previewButton = new QPushButton(QStringLiteral("Vista previa"), this);
    auto* saveButton = new QPushButton(QStringLiteral("Guardar"), this);
    auto* saveAsButton = new QPushButton(QStringLiteral("Guardar como..."), this);
    auto* closeButton = new QPushButton(QStringLiteral("Cerrar"), this);
    buttons->addWidget(previewButton);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(saveAsButton);
    buttons->addWidget(closeButton);
    main->addLayout(buttons);

    connect(queries_, &QListWidget::currentRowChanged, this, &DesignerWindow::showQuery);
    connect(add, &QPushButton::clicked, this, &DesignerWindow::addQuery);
    connect(remove, &QPushButton::clicked, this, &DesignerWindow::removeQuery);
    // edited() throws Error for fields it cannot accept, and Qt does not support exceptions
    // leaving a slot, so these calls go through ui::guard.
    connect(previewButton, &QPushButton::clicked, this, [this] { ui::guard([this] { preview(); }); });
    connect(saveButton, &QPushButton::clicked, this, [this] { ui::guard([this] { save(); }); });
    connect(saveAsButton, &QPushButton::clicked, this, [this] { ui::guard([this] { saveAs(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // Runs last, since loadFields writes to the fields made above and counts on the queries_
    // connection to show the first query.
    newTemplate();
}

void DesignerWindow::newTemplate() {
    fileName_.clear();
    loadFields(Template::blank());
}

void DesignerWindow::open(const QString& fileName) {
    // Loaded into a local first: if this throws, neither fileName_ nor the fields have changed.
    const Template t = Template::load(fileName);
    fileName_ = fileName;
    loadFields(t);
}

void DesignerWindow::setTemplate(const Template& t) {
    fileName_ = t.fileName;
    loadFields(t);
}

void DesignerWindow::loadFields(const Template& t) {
    name_->setText(t.name);
    // findData gives -1 for a size that kSizes does not list; the first entry, A4, is selected
    // then.
    size_->setCurrentIndex(std::max(0, size_->findData(int(t.page.size))));
    orientation_->setCurrentIndex(orientation_->findData(int(t.page.orientation)));
    const double m[] = {t.page.left, t.page.top, t.page.right, t.page.bottom};
    for (int i = 0; i < 4; ++i) margins_[i]->setValue(m[i]);
    queryDefs_ = t.queries;
    // Without this, selecting row 0 below would make showQuery store the previous template's SQL
    // into the new first query.
    current_ = -1;
    // clear() can move the current row, which would run showQuery while the list and queryDefs_ do
    // not match.
    queries_->blockSignals(true);
    queries_->clear();
    for (const QueryDef& q : queryDefs_) queries_->addItem(q.name);
    queries_->blockSignals(false);
    sql_->clear();
    if (!queryDefs_.empty()) queries_->setCurrentRow(0);
    datasets_->setText(t.datasets.join(", "));
    bands_->setPlainText(QString::fromUtf8(t.bandsXml()));
    updateTitle();
}

void DesignerWindow::updateTitle() {
    setWindowTitle(QStringLiteral("Diseño de formato - %1")
                       .arg(fileName_.isEmpty() ? QStringLiteral("(nuevo)") : QFileInfo(fileName_).fileName()));
}

void DesignerWindow::storeCurrentQuery() {
    if (current_ >= 0 && current_ < int(queryDefs_.size())) queryDefs_[current_].sql = sql_->toPlainText();
}

// Order matters: the editor's text goes to the old current_ before current_ moves. From row 0 to
// row 2, the text lands in queryDefs_[0] and then queryDefs_[2].sql is shown. Row -1, no
// selection, empties and disables the editor.
void DesignerWindow::showQuery(int row) {
    storeCurrentQuery();
    current_ = row;
    sql_->setPlainText(row >= 0 && row < int(queryDefs_.size()) ? queryDefs_[row].sql : QString());
    sql_->setEnabled(row >= 0);
}

void DesignerWindow::addQuery() {
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Nueva consulta"), QStringLiteral("Nombre:"),
                                               QLineEdit::Normal, queryDefs_.empty() ? "qMain" : "", &ok)
                             .trimmed();
    if (!ok || name.isEmpty()) return;
    storeCurrentQuery();
    // The definition goes in before the list item, because setCurrentRow runs showQuery, which
    // reads queryDefs_ at the new row.
    queryDefs_.push_back({name, {}, {}});
    queries_->addItem(name);
    queries_->setCurrentRow(queries_->count() - 1);
}

void DesignerWindow::removeQuery() {
    const int row = queries_->currentRow();
    if (row < 0) return;
    // Detaches the editor from the query being removed. Removing row 0 with current_ still 0 would
    // let the next showQuery write the deleted SQL over the query that has moved up to index 0.
    current_ = -1;
    queryDefs_.erase(queryDefs_.begin() + row);
    delete queries_->takeItem(row);
    // Shows the query that is current after the removal, or an empty, disabled editor when none is
    // left.
    showQuery(queries_->currentRow());
}

Template DesignerWindow::edited() const {
    Template t;
    t.fileName = fileName_;
    t.name = name_->text().trimmed();
    t.page.size = QPageSize::PageSizeId(size_->currentData().toInt());
    t.page.orientation = QPageLayout::Orientation(orientation_->currentData().toInt());
    t.page.left = margins_[0]->value();
    t.page.top = margins_[1]->value();
    t.page.right = margins_[2]->value();
    t.page.bottom = margins_[3]->value();
    t.queries = queryDefs_;
    // Being const, this cannot call storeCurrentQuery, so the text still in the editor is put into
    // the copy, ahead of the empty-SQL check.
    if (current_ >= 0 && current_ < int(t.queries.size())) t.queries[current_].sql = sql_->toPlainText();
    for (const QueryDef& q : t.queries)
        if (q.sql.trimmed().isEmpty()) throw Error(QStringLiteral("La consulta \"%1\" no tiene SQL.").arg(q.name));
    // "a, ,b" gives a and b: the blank name between the commas is dropped.
    for (const QString& d : datasets_->text().split(',', Qt::SkipEmptyParts))
        if (!d.trimmed().isEmpty()) t.datasets << d.trimmed();
    t.setBandsXml(bands_->toPlainText().toUtf8());
    return t;
}

void DesignerWindow::preview() {
    Report r;
    r.setTemplate(edited());
    r.setConnection(connection_);
    r.setQueryParams(params_);
    // The report gets the bare source pointers; the window does not own them, so they have to stay
    // valid for as long as previews can be run.
    for (auto it = sources_.cbegin(); it != sources_.cend(); ++it) r.setDataSource(it.key(), it.value());
    const PreparedReport prepared = r.prepare();
    if (showPrepared) showPrepared(prepared);
    else showPreview(prepared, this);
}

// An invalid template throws in edited() before the file is touched; false comes back only when
// the user cancels in saveAs.
bool DesignerWindow::save() {
    if (fileName_.isEmpty()) return saveAs();
    edited().save(fileName_);
    return true;
}

bool DesignerWindow::saveAs() {
    // Taken first, so an invalid template is refused before a name is asked for.
    const Template t = edited();
    // A known file is proposed again; otherwise a template named Factura proposes Factura.fr3 and
    // an unnamed one Nuevo.fr3.
    const QString proposed = fileName_.isEmpty() ? (t.name.isEmpty() ? "Nuevo" : t.name) + ".fr3" : fileName_;
    QString file = askFileName ? askFileName(proposed)
                               : QFileDialog::getSaveFileName(this, QStringLiteral("Guardar formato"), proposed,
                                                              QStringLiteral("Formatos de impresión (*.fr3)"));
    if (file.isEmpty()) return false;
    if (!file.endsWith(".fr3", Qt::CaseInsensitive)) file += ".fr3";
    t.save(file);
    // Set only once save has returned, so a throw leaves the window tied to its earlier file.
    fileName_ = file;
    updateTitle();
    return true;
}

}  // namespace report
