/*
 * Edits the single company row through editors bound to the data module's own dataset. Activating
 * the window opens the table and puts the row in editing, the bound editors write into it, and
 * closing posts it and closes the table. Each way out of the dialog passes through done, so there
 * is no exit that discards what was typed. SinNombre stands apart: it asks the database directly
 * and needs neither the window nor the open table.
 */
#include "workshop/windows/company_headers.h"

#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/messages.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace workshop {

namespace {
constexpr const char* kTema = "CabecerasEmpresas.html";
}

TFCabecerasEmpresas::TFCabecerasEmpresas(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FCabecerasEmpresas");
    setWindowTitle("Cabeceras Empresas");
    db::DataSource* origen = dm_.dsTDatosEmpresa;
    // The source belongs to the data module, so this setting outlasts the window.
    origen->setAutoEdit(true);
    auto* rejilla = new QGridLayout;
    int fila = 0;
    // Adds one row to the grid: the title in column 0, then one editor per field. The five phones
    // fill columns 1 to 5, one each; a lone field such as NIF spans those same five columns, so
    // the right edges line up.
    auto campo = [&](const QString& titulo, std::initializer_list<const char*> campos) {
        rejilla->addWidget(new QLabel(titulo), fila, 0);
        int col = 1;
        for (const char* c : campos) {
            auto* e = new ui::DbEdit;
            e->setObjectName(QString("DBEdit") + c);
            e->bind(origen, c);
            rejilla->addWidget(e, fila, col, 1, campos.size() == 1 ? 5 : 1);
            ++col;
        }
        ++fila;
    };
    campo("Empresa", {"EMPRESA"});
    campo(QStringLiteral("Dirección 1"), {"DIRECCION"});
    campo(QStringLiteral("Dirección 2"), {"DIRECCION2"});
    campo(QStringLiteral("Distrito / Población"), {"DISTRITO", "POBLACION"});
    campo("Provincia", {"PROVINCIA"});
    campo("NIF", {"NIF"});
    campo(QStringLiteral("Teléfonos/fax, ..."), {"TELEFONO1", "TELEFONO2", "TELEFONO3", "TELEFONO4", "TELEFONO5"});
    campo("E-Mail 1", {"EMAIL1"});
    campo("E-Mail 2", {"EMAIL2"});
    campo("E-Mail 3", {"EMAIL3"});
    campo(QStringLiteral("Página Web"), {"WEB"});
    for (int i = 1; i <= 5; ++i) {
        const QByteArray c = "LINEA" + QByteArray::number(i);
        campo(QString("Linea %1").arg(i), {c.constData()});
    }
    auto* logo = new ui::DbImage;
    logo->setObjectName("DBImageLOGO");
    logo->bind(origen, "LOGO");
    logo->setMinimumSize(160, 100);
    auto* cargar = new QPushButton("Cargar logotipo del disco");
    cargar->setObjectName("bCargarLogo");
    connect(cargar, &QPushButton::clicked, this, [this] { CargaLogotipo(); });
    auto* ayuda = new QPushButton("A&yuda");
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema(kTema); }); });
    auto* salir = new QPushButton("Salir");
    salir->setObjectName("bSalir");
    // Accepting saves through done. Escape and the title bar's close button reach done as well, by
    // way of reject.
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);
    auto* lado = new QVBoxLayout;
    lado->addWidget(logo);
    lado->addWidget(cargar);
    lado->addStretch(1);
    auto* arriba = new QHBoxLayout;
    arriba->addLayout(rejilla, 1);
    arriba->addLayout(lado);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(ayuda);
    botones->addWidget(salir);
    auto* v = new QVBoxLayout(this);
    v->addLayout(arriba);
    v->addLayout(botones);
    resize(760, 520);
}

TFCabecerasEmpresas::~TFCabecerasEmpresas() = default;

bool TFCabecerasEmpresas::SinNombre(TDM& dm) {
    const db::Value n = db::Query::scalar(dm.DatabaseMAESTROS, "SELECT FIRST 1 EMPRESA FROM DATOS_EMPRESA");
    // A name made only of spaces counts as no name.
    return n.isNull() || n.asString().trimmed().isEmpty();
}

bool TFCabecerasEmpresas::event(QEvent* e) {
    // Activation comes again each time the user returns from another window, such as the logo's
    // file chooser. A row already in editing is then left alone, so nothing typed is lost.
    if (e->type() == QEvent::WindowActivate) {
        ui::guard([this] {
            db::TableDataset& t = *dm_.TDatosEmpresa;
            if (!t.isActive()) t.open();
            if (t.isEditing()) return;
            if (t.isEmpty()) t.append();
            else t.edit();
        });
    }
    return QDialog::event(e);
}

void TFCabecerasEmpresas::keyPressEvent(QKeyEvent* e) {
    // Ctrl+F1 is not taken as help and goes on to QDialog.
    if (e->key() == Qt::Key_F1 && !(e->modifiers() & Qt::ControlModifier)) {
        ui::guard([] { TFHelp::MuestraTema(kTema); });
        return;
    }
    QDialog::keyPressEvent(e);
}

// Saving and closing the table run under one guard, and the dialog ends only when both succeed. If
// the post fails, the table is not closed and the window stays, so the user can correct the data
// and leave again.
void TFCabecerasEmpresas::done(int r) {
    // What is typed is the company's header from now on; a refused save keeps the window.
    const bool guardado = ui::guard([this] {
        db::TableDataset& t = *dm_.TDatosEmpresa;
        if (t.isActive() && t.isEditing()) {
            // A new row left blank is no company: nothing to keep.
            if (t.state() == db::DatasetState::Insert && t["EMPRESA"].asString().trimmed().isEmpty() && !t.isModified())
                t.cancel();
            else t.post();
        }
        if (t.isActive()) t.close();
    });
    if (guardado) QDialog::done(r);
}

void TFCabecerasEmpresas::CargaLogotipo() {
    const QString fichero = QFileDialog::getOpenFileName(this, QString(), QString(), "Bitmaps (*.bmp)");
    if (fichero.isEmpty()) return;
    // The image editor is found by the object name given in the constructor. The two names must
    // change together, or the chosen file would be ignored without a message.
    if (auto* logo = findChild<ui::DbImage*>("DBImageLOGO")) logo->loadFile(fichero);
}

}  // namespace workshop
