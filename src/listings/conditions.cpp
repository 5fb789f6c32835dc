/*
 * Builds a window where one data source feeds a choosing list, a card of edits and a set of radio
 * groups, while a second source feeds the grid of overrides per device type. The constructor does
 * nearly all the work; from then on the bindings carry data between widgets and datasets. The
 * search button moves the current row, which the card then shows, and the load button copies the
 * card's condition into Seleccionada and closes the window. The overrides dataset belongs to the
 * data module, so the constructor opens it and done() closes it.
 */
#include "listings/conditions.h"

#include "core/windows/lookup_window.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace listings {

namespace {

// The column is both the bound field and the tail of the widget's object name, which edit()
// searches by. Labels are UTF-8 and go through fromUtf8.
struct CampoTarjeta {
    const char* columna;
    const char* etiqueta;
};

// The card's edits, in the order a user goes through them.
const CampoTarjeta kEdits[] = {
    {"CONDICION", "Condición"},
    {"C_DESCRIPCION", "Descripción"},
    {"C_FORMATO_IMPRESION", "Formato Impresión"},
    {"C_PRECIO_MANO_OBRA", "Precio Hora"},
    {"C_PRECIO_DESPLAZAMIENTOS", "Precio Desplazamientos"},
    {"C_PRECIOKM", "Precio por Km"},
    {"C_KMGRATIS", "Km Gratuitos"},
    {"C_PRECIO_PRESUPUESTO", "Fijo Presupuesto"},
    {"C_PRECIO_GESTION", "Gestión"},
    {"C_MESES_GARANTIA", "Meses Garantía"},
    {"C_MESES_IN_SITU", "Meses In Situ"},
    {"C_MESES_CADENCIA", "Meses Cadencia"},
};

const CampoTarjeta kQuienPaga[] = {
    {"C_TIPO_PORTES_ENTRADA", "Portes Entrada"},
    {"C_TIPO_PORTES_SALIDA", "Portes Salida"},
    {"C_TIPO_DESPLAZAMIENTOS", "Desplazamientos"},
    {"C_TIPO_TRABAJOS", "Trabajos"},
    {"C_TIPO_RECAMBIOS", "Recambios"},
};

}  // namespace

TFCondiciones::TFCondiciones(TDM& dm, QWidget* parent) : TFTablaMaestra(dm, Miembro("TFCondiciones"), parent) {
    db::DataSource* origen = this->origen();
    db::DataSource* origenTipos = dm.Origen("TCondicionesTipos");

    // The list on the left only chooses; the card edits.
    comoLista(160);

    QToolButton* buscar = anadeBoton("btnBuscar", "Buscar", "Buscar Condición");
    connect(buscar, &QToolButton::clicked, this, [this] { BuscaCondicion(); });
    QToolButton* cargar = anadeBoton("btnCargar", "Cargar", "Cargar condición en Reparación");
    connect(cargar, &QToolButton::clicked, this, [this] { CargaCondicion(); });

    auto* tarjeta = new QGridLayout;
    int fila = 0, col = 0;
    // The first three entries take rows 0 to 2; from row 3 on two entries share a row, the second
    // one starting at column 2. So C_PRECIO_MANO_OBRA is at row 3, column 0,
    // C_PRECIO_DESPLAZAMIENTOS beside it at column 2, and C_MESES_CADENCIA, the twelfth, stands
    // alone in row 7.
    for (const CampoTarjeta& c : kEdits) {
        auto* e = new ui::DbEdit(this);
        e->setObjectName(QString("DBEdit_") + c.columna);
        e->bind(origen, c.columna);
        tarjeta->addWidget(new QLabel(QString::fromUtf8(c.etiqueta), this), fila, col);
        tarjeta->addWidget(e, fila, col + 1);
        // Row 0 gets a single edit, so this picks the first entry of kEdits: CONDICION must stay
        // first, since CargaCondicion and the focus on insert rely on it.
        if (fila == 0) eCondicion_ = e;
        // Name, description and template across; the figures in two columns.
        if (fila < 3) {
            ++fila;
        } else if (col == 0) {
            col = 2;
        } else {
            col = 0;
            ++fila;
        }
    }
    if (col == 2) ++fila;
    auto* grupos = new QGridLayout;
    int g = 0;
    for (const CampoTarjeta& c : kQuienPaga) {
        auto* r = new ui::DbRadioGroup(QString::fromUtf8(c.etiqueta), this);
        r->setObjectName(QString("DBRadio_") + c.columna);
        r->setItems({"Cliente", "Garantía", "Propia"}, {"1", "2", "3"});
        r->bind(origen, c.columna);
        grupos->addWidget(r, g / 3, g % 3);
        ++g;
    }
    auto* precio = new ui::DbRadioGroup("Precio", this);
    precio->setObjectName("DBRadio_C_TIPO_PRECIO");
    precio->setItems({"Hora", "Fijo", "Cambio"}, {"1", "2", "3"});
    precio->bind(origen, "C_TIPO_PRECIO");
    // With five groups placed g is 5 here, so this one lands at row 1, column 2, after Trabajos
    // and Recambios.
    grupos->addWidget(precio, g / 3, g % 3);

    auto* modeloTipos = new ui::DatasetModel(origenTipos, this);
    tipos_ = new ui::DataGrid(this);
    tipos_->setObjectName("DBGridTipos");
    tipos_->setDatasetModel(modeloTipos);

    auto* derecha = new QVBoxLayout;
    derecha->addLayout(tarjeta);
    derecha->addLayout(grupos);
    derecha->addWidget(tipos_, 1);
    cuerpo()->addLayout(derecha, 4);

    // The navigator and the keys follow the focus onto the overrides and back.
    navegador()->followFocus(this, origen);
    // A new condition starts at its name, whichever way it was inserted.
    connect(origen, &db::DataSource::stateChanged, this, [this] {
        if (dataset().state() == db::DatasetState::Insert) eCondicion_->setFocus();
    });
    resize(1160, 660);

    dm.TCondicionesTipos->open();
    modeloTipos->setColumns({"TIPO", "C_PRECIO_MANO_OBRA", "C_PRECIO_DESPLAZAMIENTOS", "C_PRECIOKM", "C_KMGRATIS",
                             "C_PRECIO_PRESUPUESTO", "C_MESES_GARANTIA", "C_MESES_IN_SITU", "C_MESES_CADENCIA"});
    const QList<QPair<QString, QString>> titulos = {
        {"TIPO", "Tipo"},
        {"C_PRECIO_MANO_OBRA", "Pts. Mano Obra"},
        {"C_PRECIO_DESPLAZAMIENTOS", "Desplazamientos"},
        {"C_PRECIOKM", "Precio Km"},
        {"C_KMGRATIS", "KM Gratis"},
        {"C_PRECIO_PRESUPUESTO", "Fijo Presupuesto"},
        {"C_MESES_GARANTIA", "M.Garantía"},
        {"C_MESES_IN_SITU", "M. In Situ"},
        {"C_MESES_CADENCIA", "M.Cacdencia"},
    };
    for (const auto& [campo, titulo] : titulos) modeloTipos->setColumnTitle(campo, titulo);
    // The device types as they are now; the column takes any text.
    QStringList aparatos;
    db::Query q(dm.DatabaseMAESTROS, "SELECT TIPO_APARATO FROM TIPOS_DE_APARATOS");
    q.execute();
    while (q.next()) aparatos << q.value(0).asString();
    modeloTipos->setPickList("TIPO", aparatos);
    tipos_->applyColumnWidths();
}

// Null for a column without an edit on the card, such as C_TIPO_PRECIO, whose radio group is named
// with DBRadio_ instead.
ui::DbEdit* TFCondiciones::edit(const QString& columna) const { return findChild<ui::DbEdit*>("DBEdit_" + columna); }

void TFCondiciones::BuscaCondicion() {
    ui::guard([this] {
        // The lookup goes by column when the focus is in a DbEdit of this window bound to the
        // conditions source, so it depends on the button click leaving the focus in that edit.
        auto* e = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
        const bool porCampo = e && e->window() == this && e->link().source() == origen();
        TVLoc v(this);
        const int r = porCampo ? v.Busca("MAESTROS", "CONDICIONES", e->link().fieldName())
                               : v.Localiza("MAESTROS", "CONDICIONES", {});
        // Any other result leaves the current row where it was.
        if (r == 1) dataset().locate("CONDICION", {db::Value(v.Clave->text())});
    });
}

// Takes the text of the edit rather than the dataset's field, and does so before accept(), because
// that ends in done(), where the closing starts.
void TFCondiciones::CargaCondicion() {
    Seleccionada = eCondicion_->text();
    accept();
}

void TFCondiciones::done(int r) {
    // The overrides go first; a pending row of theirs is dropped.
    ui::guard([this] { dm_.TCondicionesTipos->close(); });
    TFTablaMaestra::done(r);
}

}  // namespace listings
