/*
 * Runs typed or loaded SQL in one transaction of the window's own and shows the outcome as a grid
 * of rows and a pane of text lines. Ejecutar splits the text and runs each statement in turn,
 * while AbrirConsulta runs a single one and hands its live cursor to FilasConsulta, which reads it
 * page by page. Both take their transaction from transaccion(), which starts it on first need and
 * leaves it open until Confirmar or Deshacer ends it. The cursor depends on that transaction, so
 * it is closed before any commit or rollback. The flag cambios_ enables the two buttons and makes
 * done() ask before the window closes.
 */
#include "admin/sql_console.h"

#include "common/program_files.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/exports.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTextStream>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace admin {

namespace {

// The results pane shows this text for scripts and opened queries alike, so a statement that
// touches no rows still leaves a line, with 0.
QString afectadas(qint64 n) { return QString("OK: %1 lineas afectadas.").arg(n); }

// The busy cursor while a piece of work runs, the normal one after it, however it ends.
struct CursorOcupado {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to a scope keeps the stack balanced when a throw or an early return leaves the function.
    CursorOcupado() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorOcupado() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// ---------------------------------------------------------------------------

FilasConsulta::FilasConsulta(QObject* parent) : QAbstractTableModel(parent) {}
// Defined here and not in the header because q_ points to db::Query, which the header only forward
// declares, and unique_ptr needs the complete type to delete it.
FilasConsulta::~FilasConsulta() = default;

// The column names are taken from the query inside the model reset, so the view never sees new
// columns over old rows. The first page is fetched after the reset has ended, because fetchMore
// announces its rows with an insert of its own, which may not be nested in a reset.
void FilasConsulta::abre(std::unique_ptr<db::Query> q) {
    beginResetModel();
    q_ = std::move(q);
    columnas_.clear();
    filas_.clear();
    for (const db::Column& c : q_->columns()) columnas_ << c.name;
    endResetModel();
    fetchMore({});
}

// Can be called repeatedly: without a query it does nothing. An error while closing is dropped and
// the query is released anyway, so canFetchMore turns false. Columns and rows are left alone,
// which lets the grid and the export go on using what was read.
void FilasConsulta::cierra() {
    if (!q_) return;
    try {
        q_->close();
    } catch (const db::Error&) {
    }
    q_.reset();
}

// The loop ends because each fetchMore either adds at least one row or closes the query, and a
// closed query makes canFetchMore false.
void FilasConsulta::leeTodo() {
    while (canFetchMore({})) fetchMore({});
}

// The model is a flat table, so a valid parent, meaning a cell, has no children and both counts
// are 0 for it. The count covers the rows read so far, not the whole result.
int FilasConsulta::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(filas_.size()); }
int FilasConsulta::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columnas_.size()); }

QVariant FilasConsulta::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return filas_[size_t(index.row())][size_t(index.column())].asString();
}

// Columns show the query's own names and rows are numbered from 1, so model row 0 is labelled 1.
QVariant FilasConsulta::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) return section < columnas_.size() ? columnas_[section] : QVariant();
    return section + 1;
}

bool FilasConsulta::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && q_; }

// Reads up to kPagina rows into a local page first and announces them to the view afterwards,
// because beginInsertRows needs the exact range. With 200 rows loaded and 50 more read, the range
// is 200 to 249.
void FilasConsulta::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !q_) return;
    std::vector<std::vector<db::Value>> pagina;
    bool fin = false;
    // An error stops the reading but not the method: rows already in the page are still added
    // below. The query is closed at its end or when a page brings nothing, so an error on the
    // first row of a page also ends the cursor instead of being repeated at every scroll.
    ui::guard([&] {
        while (int(pagina.size()) < kPagina) {
            if (!q_->next()) {
                fin = true;
                break;
            }
            std::vector<db::Value> fila;
            for (int i = 0; i < int(columnas_.size()); ++i) fila.push_back(q_->value(i));
            pagina.push_back(std::move(fila));
        }
    });
    if (!pagina.empty()) {
        beginInsertRows({}, int(filas_.size()), int(filas_.size() + pagina.size()) - 1);
        for (auto& f : pagina) filas_.push_back(std::move(f));
        endInsertRows();
    }
    if (fin || pagina.empty()) cierra();
}

// ---------------------------------------------------------------------------

QStringList TFSQL::Sentencias(const QString& texto) {
    // The pair "\r\n" is replaced before the single characters so that it becomes one blank and
    // not two. As an example, "A^^B^" splits into "A", "", "B" and "", and dropping the last empty
    // part leaves three entries. An empty text gives an empty list.
    QString uno = texto;
    uno.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' ');
    QStringList s;
    for (const QString& parte : uno.split('^')) s << parte.trimmed();
    if (!s.isEmpty() && s.last().isEmpty()) s.removeLast();
    return s;
}

// The connection is kept by reference and must outlive the window. The tool bar is built before
// the editor and the grid, which works because its lambdas read those members when a button is
// pressed, not while they are created.
TFSQL::TFSQL(db::Connection& c, QWidget* parent) : QDialog(parent), conexion_(c), carpeta_(GetDirectorioPrograma()) {
    setObjectName("FSQL");
    setWindowTitle("Generador SQL");
    const QFont fija = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    auto* barra = new QToolBar;
    auto accion = [&](const QString& nombre, const QString& texto, const QString& pista, auto&& hace) {
        QAction* a = barra->addAction(texto);
        a->setObjectName(nombre);
        a->setToolTip(pista);
        // Each action runs inside ui::guard, which is where the errors thrown by CargaFichero,
        // GuardaFichero or a failed commit end up. The callable is copied into the connection
        // because the local one is gone once the constructor returns.
        connect(a, &QAction::triggered, this, [hace] { ui::guard(hace); });
        return a;
    };
    QAction* abrirFichero = accion("actAbrirFichero", "&Open...", "Abrir consulta...", [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), carpeta_, "Ficheros SQL (*.SQL *.sql)");
        if (!f.isEmpty()) CargaFichero(f);
    });
    abrirFichero->setShortcut(QKeySequence("Ctrl+O"));
    accion("actGuardarComo", "Save &As...", "Guardar Consulta", [this] {
        QString f = QFileDialog::getSaveFileName(this, QString(), carpeta_, "Archivos SQL (*.SQL)");
        if (f.isEmpty()) return;
        // A name typed without an extension gets one here, after the dialog has returned it; a
        // name with any extension stays as typed.
        if (QFileInfo(f).suffix().isEmpty()) f += ".SQL";
        GuardaFichero(f);
    });
    // The folder the file dialogs start in.
    accion("actDirectorio", "Directorio", "Seleccionar Directorio Trabajo", [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), carpeta_);
        if (!d.isEmpty()) carpeta_ = d;
    });
    barra->addSeparator();
    accion("actEjecutar", "Ejecutar", "Ejecutar Consulta (no devuelve datos)", [this] { Ejecutar(); });
    accion("actAbrir", "Abrir", "Abrir consulta (devuelve datos)", [this] { AbrirConsulta(); });
    exportar_ = accion("actExportar", "Exportar a Excel", "Exportar a Excel", [this] {
        QString f = QFileDialog::getSaveFileName(this, QString(), carpeta_, "Excel files (*.xlsx)");
        if (f.isEmpty()) {
            estado({});
            return;
        }
        if (QFileInfo(f).suffix().isEmpty()) f += ".xlsx";
        Exporta(f);
        // Reached only when Exporta returns normally, since an exception leaves the lambda for the
        // guard around it.
        QDesktopServices::openUrl(QUrl::fromLocalFile(f));
    });
    confirmar_ = accion("actConfirmar", "Confirmar", "Confirmar los cambios (commit)", [this] { Confirmar(); });
    deshacer_ = accion("actDeshacer", "Deshacer", "Deshacer los cambios (rollback)", [this] { Deshacer(); });
    barra->addSeparator();
    // The argument picks the move: 0 first, 1 previous, 2 next, 3 last.
    auto mueve = [this](int como) {
        const int filas = filas_->rowCount();
        // The last row is known only once the whole result has been read, so this must come before
        // the target row is worked out.
        if (como == 3) filas_->leeTodo();
        if (filas_->rowCount() == 0) return;
        const int actual = rejilla_->currentIndex().isValid() ? rejilla_->currentIndex().row() : 0;
        const int destino = como == 0   ? 0
                            : como == 1 ? std::max(0, actual - 1)
                            : como == 2 ? std::min(filas_->rowCount() - 1, actual + 1)
                                        : filas_->rowCount() - 1;
        if (como == 2 && actual + 1 >= filas && filas_->canFetchMore({})) filas_->fetchMore({});
        rejilla_->setCurrentIndex(filas_->index(std::min(destino, filas_->rowCount() - 1), 0));
    };
    accion("actPrimero", "|<", "Primero", [mueve] { mueve(0); });
    accion("actAnterior", "<", "Anterior", [mueve] { mueve(1); });
    accion("actSiguiente", ">", "Siguiente", [mueve] { mueve(2); });
    accion("actUltimo", ">|", "Ultimo", [mueve] { mueve(3); });
    barra->addSeparator();
    accion("actSalir", "Salir", "Salir de las Consultas SQL", [this] { close(); });

    editor_ = new QPlainTextEdit;
    editor_->setObjectName("SQL");
    editor_->setFont(fija);
    filas_ = new FilasConsulta(this);
    rejilla_ = new QTableView;
    rejilla_->setObjectName("DBGrid1");
    rejilla_->setModel(filas_);
    rejilla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultados_ = new QPlainTextEdit;
    resultados_->setObjectName("Resultado");
    resultados_->setReadOnly(true);
    resultados_->setFont(fija);
    // Beyond 5000 lines the pane drops its oldest ones, which bounds the memory a long script can
    // take.
    resultados_->setMaximumBlockCount(5000);
    auto* divisor = new QSplitter(Qt::Vertical);
    divisor->addWidget(editor_);
    divisor->addWidget(rejilla_);
    divisor->addWidget(resultados_);
    divisor->setSizes({220, 300, 120});

    auto* estadoBarra = new QStatusBar;
    estadoBarra->setSizeGripEnabled(false);
    // Date and time are written once, when the window is built, and do not advance while it is
    // open.
    estadoBarra->addWidget(new QLabel(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));
    estadoBarra->addWidget(new QLabel(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat)));
    estadoBarra->addWidget(new QLabel(QStringLiteral("<B> Nº Líneas</B>")));
    lineas_ = new QLabel;
    lineas_->setObjectName("lNumeroLineas");
    lineas_->setMinimumWidth(60);
    estadoBarra->addWidget(lineas_);
    estadoBarra->addWidget(new QLabel("<B> Progreso</B>"));
    progreso_ = new QProgressBar;
    progreso_->setObjectName("ProgressBar1");
    progreso_->setMaximumWidth(200);
    progreso_->setValue(0);
    estadoBarra->addWidget(progreso_);
    mensaje_ = new QLabel;
    mensaje_->setObjectName("lMensaje");
    estadoBarra->addWidget(mensaje_, 1);

    auto* v = new QVBoxLayout(this);
    v->addWidget(barra);
    v->addWidget(divisor, 1);
    v->addWidget(estadoBarra);
    new ui::PositionSaver(this, "FSQL");
    resize(1000, 680);
    // Must stay after the model and the three actions exist, as it reads the one and switches the
    // others. At this point nothing has run, so all three start disabled.
    actualizaAcciones();
}

TFSQL::~TFSQL() {
    // The model is a child object and is freed by the QObject base, after the member tra_ has
    // gone. Closing the cursor here keeps it from outliving its transaction.
    filas_->cierra();
    // A transaction still active at this point is rolled back, including one that only served
    // selects. The error is swallowed because an exception leaving a destructor would end the
    // program.
    if (tra_ && tra_->isActive()) {
        try {
            tra_->rollback();
        } catch (const db::Error&) {
        }
    }
}

// One Transaction object is created on first use and restarted after each commit or rollback.
// Everything run between two of those shares it, so a query opened after an update sees the rows
// as that update left them.
db::Transaction& TFSQL::transaccion() {
    if (!tra_) tra_ = std::make_unique<db::Transaction>(conexion_);
    if (!tra_->isActive()) tra_->start();
    return *tra_;
}

void TFSQL::anade(const QString& linea) { resultados_->appendPlainText(linea); }

// Events are processed so the label repaints while the caller keeps the thread busy. User input is
// held back, otherwise a click could start a second action in the middle of the first.
void TFSQL::estado(const QString& m) {
    mensaje_->setText(m);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Has to be called after each change of cambios_ or of the model's columns, since nothing else
// refreshes these buttons.
void TFSQL::actualizaAcciones() {
    confirmar_->setEnabled(cambios_);
    deshacer_->setEnabled(cambios_);
    exportar_->setEnabled(filas_->columnCount() > 0);
}

void TFSQL::Exporta(const QString& fichero) {
    estado("Exportando a fichero ...");
    CursorOcupado ocupado;
    // The grid may hold only the first pages, so the rest is read before the rows are copied. Rows
    // of a cursor closed earlier can still be exported.
    filas_->leeTodo();
    // The column titles, then one row per row of the query, each value in its column.
    report::PreparedReport r;
    // The report title is the window title, which CargaFichero sets to the name of the loaded
    // file.
    r.title = windowTitle();
    report::ExportRow titulos{report::BandKind::PageHeader, {}};
    for (int i = 0; i < filas_->columnas().size(); ++i)
        titulos.cells.push_back({double(i), 0, filas_->columnas()[i], db::Value(filas_->columnas()[i])});
    r.rows.push_back(std::move(titulos));
    for (const auto& fila : filas_->filas()) {
        report::ExportRow f{report::BandKind::Detail, {}};
        for (size_t i = 0; i < fila.size(); ++i) f.cells.push_back({double(i), 0, fila[i].asString(), fila[i]});
        r.rows.push_back(std::move(f));
    }
    report::exportXlsx(r, fichero);
    estado({});
}

void TFSQL::Ejecutar() {
    CursorOcupado ocupado;
    filas_->cierra();
    if (editor_->toPlainText().trimmed().isEmpty()) return;
    estado("Preparando consulta ...");
    const QStringList sentencias = Sentencias(editor_->toPlainText());
    // A lone select is turned away because this path would discard its rows. The test looks only
    // at the start of the trimmed text, and only when there is a single statement.
    if (sentencias.size() == 1 && sentencias[0].toUpper().startsWith("SELECT")) {
        estado({});
        ui::Messages::information("Sentencias con resultado de datos. Utilice Abrir SQL");
        return;
    }
    estado("Ejecutando consulta ...");
    progreso_->setRange(0, int(sentencias.size()));
    progreso_->setValue(0);
    db::Transaction& t = transaccion();
    // A failing statement does not stop the script. If the second of three fails, the third still
    // runs and Confirmar then commits the first and the third. Blank statements are not sent but
    // still advance the bar, whose range counts them.
    for (const QString& s : sentencias) {
        if (!s.isEmpty()) {
            try {
                db::Query q(conexion_, t, s);
                q.execute();
                anade(afectadas(q.rowsAffected()));
                // Set for each statement that ran without error, whatever its row count, because a
                // change to the schema can report no rows and still needs confirming.
                cambios_ = true;
            } catch (const db::Error& e) {
                // The statement's own work is undone by the database; what
                // ran before it waits for confirm or undo.
                anade(e.engineMessage());
            }
        }
        progreso_->setValue(progreso_->value() + 1);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    estado({});
    actualizaAcciones();
}

void TFSQL::AbrirConsulta() {
    filas_->cierra();
    if (editor_->toPlainText().trimmed().isEmpty()) return;
    const QStringList sentencias = Sentencias(editor_->toPlainText());
    if (sentencias.size() > 1) {
        ui::Messages::information("Multiples sentencias SQL. Utilice Ejecutar SQL");
        return;
    }
    CursorOcupado ocupado;
    try {
        auto q = std::make_unique<db::Query>(conexion_, transaccion(), sentencias.value(0));
        q->execute();
        // The count is read before the query is moved into the model, since q is null after the
        // move.
        const qint64 n = q->rowsAffected();
        // Anything but a select changes data the user must confirm or undo.
        if (!q->isSelect()) cambios_ = true;
        filas_->abre(std::move(q));
        anade(afectadas(n));
        actualizaAcciones();
    } catch (const db::Error& e) {
        anade(e.engineMessage());
    }
    // Also needed on failure: the grid then keeps its former columns and rows, and the buttons
    // must match that state.
    actualizaAcciones();
}

// If the commit throws, the lines after it are skipped: cambios_ stays true and the buttons stay
// enabled, so the user can try again or undo. Deshacer follows the same order.
void TFSQL::Confirmar() {
    filas_->cierra();
    if (tra_ && tra_->isActive()) tra_->commit();
    cambios_ = false;
    anade("Cambios confirmados.");
    actualizaAcciones();
}

void TFSQL::Deshacer() {
    filas_->cierra();
    if (tra_ && tra_->isActive()) tra_->rollback();
    cambios_ = false;
    anade("Cambios deshechos.");
    actualizaAcciones();
}

void TFSQL::CargaFichero(const QString& fichero) {
    estado("Abriendo fichero ...");
    CursorOcupado ocupado;
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) {
        // The status text is cleared by hand before throwing, as only the cursor is restored by
        // leaving the scope.
        estado({});
        throw base::Error(QString("No se puede abrir el fichero %1").arg(fichero));
    }
    editor_->setPlainText(QString::fromUtf8(f.readAll()));
    estado("Analizando SQL ...");
    // The figure shown is the number of statements, counted as Ejecutar will count them, including
    // blank ones between two separators.
    const qsizetype n = Sentencias(editor_->toPlainText()).size();
    setWindowTitle(QFileInfo(fichero).fileName());
    estado({});
    lineas_->setText(" " + QLocale().toString(qlonglong(n)));
}

void TFSQL::GuardaFichero(const QString& fichero) {
    estado("Guardando fichero ...");
    CursorOcupado ocupado;
    QFile f(fichero);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        estado({});
        throw base::Error(QString("No se puede escribir el fichero %1").arg(fichero));
    }
    // Written as UTF-8, the encoding CargaFichero expects when it reads the file back.
    f.write(editor_->toPlainText().toUtf8());
    estado({});
}

void TFSQL::done(int r) {
    // What ran and was neither confirmed nor undone is decided on leaving.
    if (cambios_ && tra_ && tra_->isActive()) {
        const ui::Result respuesta = ui::Messages::confirm(
            QStringLiteral("Hay cambios sin confirmar. ¿Desea confirmarlos?"), ui::Buttons::YesNoCancel);
        // Cancel returns without calling the base class, so the dialog stays open with its
        // transaction untouched. A commit or rollback that fails has the same effect further down.
        if (respuesta == ui::Result::Cancel) return;
        const bool ok = ui::guard([&] {
            if (respuesta == ui::Result::Yes) Confirmar();
            else Deshacer();
        });
        if (!ok) return;
    }
    QDialog::done(r);
}

void TFSQL::keyPressEvent(QKeyEvent* e) {
    // Escape goes through done() like Salir; Enter types a line break.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(e);
}

}  // namespace admin
