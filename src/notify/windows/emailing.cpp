/*
 * Edits a text template kept in a file and previews it merged with a record of a chosen table.
 * prepara must run first: it loads the file, opens the table and fills the list of columns, which
 * the user drags into the text as "#column#" placeholders. Moving through the grid or switching
 * page leads to actualizaResultado, which merges the text being edited, saved or not, with the
 * current record. Closing the window closes the table and offers to write the text back to the
 * same file.
 */
#include "notify/windows/emailing.h"

#include "core/mail/templates.h"
#include "core/utils/error.h"
#include "core/utils/folders.h"
#include "core/windows/help_viewer.h"
#include "platform/db/connection.h"
#include "platform/db/data_source.h"
#include "platform/db/error.h"
#include "platform/db/field.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace notify {

// Builds the widgets only; the table, its source and its model stay null until prepara, which is
// why Combina and done test tabla_.
TFEmailing::TFEmailing(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Configuración formatos electrónicos");
    paginas_ = new QTabWidget(this);

    auto* diseno = new QWidget;
    mDiseno_ = new QPlainTextEdit(diseno);
    lbCampos_ = new QListWidget(diseno);
    lbCampos_->setDragEnabled(true);
    // Columns can be dragged out, but nothing can be dropped into the list or reordered there.
    lbCampos_->setDragDropMode(QAbstractItemView::DragOnly);
    auto* dl = new QVBoxLayout(diseno);
    dl->addWidget(new QLabel(
        "Situar campo:  sitúe el cursor en el punto de inserción y arrastre el campo desde la lista.", diseno));
    auto* dh = new QHBoxLayout;
    dh->addWidget(mDiseno_, 3);
    auto* campos = new QVBoxLayout;
    campos->addWidget(new QLabel("Campos", diseno));
    campos->addWidget(lbCampos_);
    dh->addLayout(campos, 1);
    dl->addLayout(dh);
    paginas_->addTab(diseno, "Diseño");

    auto* resultado = new QWidget;
    grid_ = new ui::DataGrid(resultado);
    mResultado_ = new QPlainTextEdit(resultado);
    auto* rl = new QVBoxLayout(resultado);
    rl->addWidget(new QLabel("Seleccione el registro que desea probar", resultado));
    rl->addWidget(grid_, 1);
    rl->addWidget(new QLabel("Resultado de la combinación de campos", resultado));
    rl->addWidget(mResultado_, 1);
    paginas_->addTab(resultado, "Resultado");

    // Drag and drop events of a text editor arrive at its viewport, so the filter goes there and
    // not on the editor itself.
    for (QPlainTextEdit* m : {mDiseno_, mResultado_}) {
        m->setAcceptDrops(true);
        m->viewport()->setAcceptDrops(true);
        m->viewport()->installEventFilter(this);
    }
    connect(paginas_, &QTabWidget::currentChanged, this, [this](int) { actualizaResultado(); });

    auto* bAyuda = new QPushButton("Indice de la Ayuda", this);
    auto* bSalir = new QPushButton("Salir", this);
    connect(bAyuda, &QPushButton::clicked, this, [] { TFHelp::MuestraTema("810"); });
    connect(bSalir, &QPushButton::clicked, this, &QDialog::accept);
    auto* pie = new QHBoxLayout;
    pie->addWidget(bAyuda);
    pie->addStretch();
    pie->addWidget(bSalir);
    auto* l = new QVBoxLayout(this);
    l->addWidget(paginas_, 1);
    l->addLayout(pie);
    resize(820, 560);
    new ui::PositionSaver(this, "FEmailing");
}

TFEmailing::~TFEmailing() = default;

// Throws before anything is shown if the connection is unknown or the name is refused. The
// template is loaded first, and a missing or unreadable file just leaves the design blank.
void TFEmailing::prepara(const QString& Titulo, const QString& Formato, const QString& Database,
                         const QString& NombreTabla) {
    setWindowTitle("Configuración formatos electrónicos - " + Titulo);
    fichero_ = utils::GetDirectorioAplicacion(utils::GetCarpetaFormatosTexto()) + Formato;
    try {
        mDiseno_->setPlainText(QFile::exists(fichero_) ? mail::LeeFicheroTexto(fichero_) : QString());
    } catch (const utils::Error&) {
        mDiseno_->clear();
    }
    db::Connection* conn = db::Connection::find(Database);
    if (!conn) throw db::Error(QString("No existe la conexión «%1».").arg(Database));
    // The table's name goes into the statement: only a plain name is taken.
    if (!QRegularExpression("^[A-Za-z][A-Za-z0-9_$]*$").match(NombreTabla).hasMatch())
        throw db::Error(QString("«%1» no es un nombre de tabla.").arg(NombreTabla));
    // The objects created here have the dialog as parent, so Qt deletes them with it.
    tabla_ = new db::TableDataset(conn, NombreTabla, this);
    origen_ = new db::DataSource(tabla_, this);
    // The table only supplies sample records: neither this source nor the grid should start an
    // edit of it.
    origen_->setAutoEdit(false);
    tabla_->open();
    modelo_ = new ui::DatasetModel(origen_, this);
    grid_->setDatasetModel(modelo_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbCampos_->clear();
    // Each entry is the bare column name; SituaCampo adds the # signs, and Combina passes the
    // fields under the same names.
    lbCampos_->addItems(tabla_->fieldNames());
    connect(origen_, &db::DataSource::dataChanged, this, [this] { actualizaResultado(); });
    connect(origen_, &db::DataSource::scrolled, this, [this] { actualizaResultado(); });
}

int TFEmailing::Disena(const QString& Titulo, const QString& Formato, const QString& Database,
                       const QString& NombreTabla) {
    prepara(Titulo, Formato, Database, NombreTabla);
    return exec();
}

// Without an open table or a record the design comes back unmerged, placeholders included.
// Otherwise, with a field TOTAL holding 5, "Son #TOTAL#" gives "Son 5".
QString TFEmailing::Combina() const {
    if (!tabla_ || !tabla_->isActive() || tabla_->isEmpty()) return mDiseno_->toPlainText();
    db::Params campos;
    for (db::Field* f : tabla_->fields()) campos.emplace_back(f->name(), f->value());
    return mail::SustituyeCampos(mDiseno_->toPlainText(), campos);
}

void TFEmailing::actualizaResultado() {
    // Page 1 is "Resultado", the second one added. While it is hidden the merge is skipped, and
    // the page change that shows it triggers a fresh one.
    if (paginas_->currentIndex() != 1) return;
    try {
        mResultado_->setPlainText(Combina());
    } catch (const std::exception&) {
        // This runs from Qt signals, through which an exception must not escape; a blank preview
        // stands for a failed merge.
        mResultado_->clear();
    }
}

// Pasting replaces any selected text and can be undone like typing. The clipboard holds the
// placeholder afterwards.
void TFEmailing::SituaCampo(QPlainTextEdit* memo, const QString& campo) {
    QApplication::clipboard()->setText('#' + campo + '#');
    memo->paste();
    memo->setFocus();
}

// Takes the list's current row, not the dragged data, and does nothing if there is none. The
// cursor must move to the drop point first, because SituaCampo inserts at the cursor.
void TFEmailing::SueltaCampo(QPlainTextEdit* memo, const QPoint& donde) {
    QListWidgetItem* item = lbCampos_->currentItem();
    if (!item) return;
    memo->setTextCursor(memo->cursorForPosition(donde));
    SituaCampo(memo, item->text());
}

bool TFEmailing::eventFilter(QObject* o, QEvent* e) {
    for (QPlainTextEdit* m : {mDiseno_, mResultado_}) {
        if (o != m->viewport()) continue;
        // Both events must be accepted, or Qt will not deliver the drop. The cast holds for
        // either, since Qt derives the drag enter and move events from QDropEvent.
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            auto* d = static_cast<QDropEvent*>(e);
            if (d->source() == lbCampos_ || d->source() == lbCampos_->viewport()) {
                d->acceptProposedAction();
                return true;
            }
        }
        if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            // The position is relative to the viewport, which is what cursorForPosition expects.
            // Returning true afterwards keeps the editor from inserting the dragged data a second
            // time.
            SueltaCampo(m, d->position().toPoint());
            d->acceptProposedAction();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Salir and Esc both end here. The question is asked whether or not the text changed, and
// answering no discards the edits.
void TFEmailing::done(int r) {
    if (tabla_) tabla_->close();
    if (ui::Messages::askYes("¿ Guardar cambios ?")) {
        try {
            // A new program folder has no text-template folder yet.
            QDir().mkpath(QFileInfo(fichero_).absolutePath());
            mail::GuardaFicheroTexto(fichero_, mDiseno_->toPlainText());
        } catch (const utils::Error& e) {
            ui::Messages::error(e.message());
        }
    }
    QDialog::done(r);
}

}  // namespace notify
