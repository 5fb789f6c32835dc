/*
 * Shows the first sheet of a workbook in a read-only grid. The constructor puts a hidden notice
 * and the grid in one layout, then Carga either fills the grid or, when the file is missing, shows
 * the notice in its place. The workbook is read once per window, so a file copied in later appears
 * only in a new window.
 */
#include "workshop/iris_tv.h"

#include "platform/files/sheet_reader.h"
#include "platform/os/paths.h"
#include "platform/ui/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace workshop {

TFIRISTV::TFIRISTV(QWidget* parent) : QDialog(parent), aviso_(new QLabel(this)), grid_(new QTableWidget(this)) {
    setObjectName("FIRISTV");
    setWindowTitle("Ayuda IRIS TV");
    resize(900, 600);
    aviso_->setObjectName("LFaltaFichero");
    aviso_->setWordWrap(true);
    aviso_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    aviso_->setMargin(12);
    aviso_->setVisible(false);
    grid_->setObjectName("Grid");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(true);
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(aviso_);
    capa->addWidget(grid_);
    // Last, because it changes the visibility of both widgets and may resize the window again.
    Carga();
}

QString TFIRISTV::Fichero() { return os::programFolder() + "PhilipsTVIRIS.xls"; }

// Without the workbook the window says which file it lacks and where it
// goes (an empty grid said nothing); one that cannot be read is told and
// leaves the grid empty.
void TFIRISTV::Carga() {
    const QString fichero = Fichero();
    // isFile also turns down a folder of that name.
    if (!QFileInfo(fichero).isFile()) {
        aviso_->setText(QStringLiteral("No se encuentra el libro de referencia IRIS \"PhilipsTVIRIS.xls\".\n"
                                       "Cópielo en la carpeta del programa:\n%1")
                            .arg(QDir::toNativeSeparators(QFileInfo(fichero).absolutePath())));
        aviso_->setVisible(true);
        grid_->setVisible(false);
        resize(640, 160);
        return;
    }
    std::vector<files::HojaCalculo> libro;
    try {
        libro = files::LeeLibro(fichero);
    } catch (const std::exception& e) {
        ui::Messages::error(QString::fromUtf8(e.what()));
        return;
    }
    // A workbook without sheets has no front() to take.
    if (libro.empty()) return;
    const files::HojaCalculo& hoja = libro.front();
    grid_->setRowCount(int(hoja.filas.size()));
    grid_->setColumnCount(hoja.columnas);
    QStringList letras;
    for (int c = 0; c < hoja.columnas; ++c) letras << files::LetraColumna(c);
    grid_->setHorizontalHeaderLabels(letras);
    // Empty cells get no item, so grid()->item(f, c) is null there and readers of the grid must
    // check for it.
    for (int f = 0; f < int(hoja.filas.size()); ++f)
        for (int c = 0; c < hoja.columnas; ++c)
            if (const QString t = hoja.celda(f, c); !t.isEmpty()) grid_->setItem(f, c, new QTableWidgetItem(t));
    // Long texts wrap in a column of reasonable width, rows as tall as they need.
    grid_->resizeColumnsToContents();
    // A column 650 pixels wide becomes 400, one of 120 stays. This must come before the row
    // heights, which depend on how the texts wrap at the final widths.
    for (int c = 0; c < hoja.columnas; ++c) grid_->setColumnWidth(c, std::min(grid_->columnWidth(c), 400));
    grid_->resizeRowsToContents();
}

}  // namespace workshop
