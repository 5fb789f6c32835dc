#include "listings/master_table.h"

#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/report/designer.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace listings {

namespace {

MiembroMaestro m(const char* clase, const char* titulo, const char* dataset, QStringList columnas,
                 QList<QPair<QString, QString>> titulos, const char* pista, const char* pregunta,
                 const char* preguntaTeclado, const char* ayuda, const char* posicion, bool selector = false) {
    return {QString::fromUtf8(clase),
            QString::fromUtf8(titulo),
            QString::fromUtf8(dataset),
            std::move(columnas),
            std::move(titulos),
            QString::fromUtf8(pista),
            QString::fromUtf8(pregunta),
            QString::fromUtf8(preguntaTeclado),
            QString::fromUtf8(ayuda),
            QString::fromUtf8(posicion),
            selector};
}

}  // namespace

const QList<MiembroMaestro>& Miembros() {
    static const QList<MiembroMaestro> miembros = {
        m("TFFormasDePago", "Formas de Pago", "TFormasDePago", {"FORMA_PAGO", "EMITIR_RECIBO", "REMESAR"},
          {{"FORMA_PAGO", "FORMA DE PAGO"}, {"EMITIR_RECIBO", "RECIBO"}}, "Eliminar Forma de Pago",
          "Desea eliminar esta Forma de Pago ?", "¿Desea eliminar esta Forma de Pago?", "FormasdePago.html",
          "FFormasDePago"),
        m("TFAgencias", "Agencias", "TAgencias", {}, {}, "Eliminar Agencia", "Desea eliminar esta Agencia ?",
          "¿Desea eliminar esta Agencia?", "Agencias.html", "FAgencias"),
        m("TFTIposDeAparato", "Tipos de Aparato", "TTiposAparato", {"TIPO_APARATO"}, {}, "Eliminar Tipo de Aparato",
          "Desea eliminar este tipo de aparato ?", "¿Desea eliminar este Tipo de Aparato?", "TiposdeAparatos.html",
          "FTIposDeAparato"),
        m("TFMarcas", "Marcas", "TMarcas", {"MARCA"}, {}, "Eliminar Marca", "Desea eliminar esta Marca ?",
          "¿Desea eliminar esta marca?", "Marcas.html", "FMarcas"),
        m("TFCondiciones", "Condiciones Comerciales", "TCondiciones", {"CONDICION"}, {{"CONDICION", "Condición"}},
          "Eliminar Condición", "Desea eliminar esta condición ?", "¿Desea eliminar esta condición?",
          "CondicionesComerciales.html", "FCondiciones"),
        m("TFFamilias", "Familias", "TFamilias", {}, {}, "Eliminar Familia", "Desea eliminar esta Familia ?",
          "¿Desea eliminar esta Familia?", "Familias.html", "FFamilias"),
        m("TFIVA", "Tipos de IVA", "TIVA", {"TIPO", "DESCRIPCION", "IVA", "SUBCTA_VENTAS", "SUBCTA_COMPRAS"},
          {{"SUBCTA_VENTAS", "SUBCTA VENTAS"}, {"SUBCTA_COMPRAS", "SUBCTA COMPRAS"}}, "Eliminar Tipo de IVA",
          "Desea eliminar este Tipo de IVA ?", "¿Desea eliminar este Tippo de IVA?", "TiposdeIVA.html", "FIVA"),
        m("TFRE", "Tipos de RE", "TRE", {"TIPO", "RE"}, {}, "Eliminar Tipo de RE", "Desea eliminar este RE ?",
          "¿Desea eliminar este RE?", "TiposdeRE.html", ""),
        m("TFCodigosPostales", "Códigos Postales", "TCodigosPostales", {"DISTRITO", "CIUDAD", "PROVINCIA"},
          {{"DISTRITO", "CP"}, {"CIUDAD", "Ciudad"}, {"PROVINCIA", "Provincia"}}, "Eliminar Distrito",
          "Desea eliminar este distrito ?", "¿Desea eliminar este distrito", "CodigosPostales.html",
          "FCodigosPostales"),
        m("TFTrabajosStandard", "Trabajos Standard", "TTrabajosStandard", {}, {}, "Eliminar Trabajo Standard",
          "Desea eliminar esta trabajo standard ?", "¿Desea eliminar este Trabajo Standard", "TrabajosStandard.html",
          "FTrabajosStandard", true),
        m("TFTiposAveria", "Tipos de Averías", "TTiposAveria", {}, {}, "Eliminar Tipo de Avería",
          "Desea eliminar este tipo de avería ?", "¿Desea eliminar este Tipo de Avería?", "AveriasStandard.html",
          "FTiposAveria", true),
        m("TFTiposSituacion", "Situaciones Averías", "TTiposSituacion", {}, {}, "Eliminar Situación",
          "Desea eliminar esta situación ?", "¿Desea eliminar esta Situación?", "PosicionesStandard.html",
          "FTiposSituacion", true),
        m("TFOrigenes", "Origenes", "TOrigenes", {}, {}, "Eliminar Origen", "Desea eliminar este Origen ?",
          "¿Desea eliminar este Origen?", "Origenes.html", ""),
        m("TFModelos", "Modelos", "TModelos", {"LKMARCA", "LKTIPO", "MODELO", "PMR"},
          {{"LKMARCA", "MARCA"}, {"LKTIPO", "TIPO"}}, "Eliminar Modelo", "Desea eliminar este Modelo ?",
          "¿Desea eliminar este Modelo?", "Modelos.html", "FModelos"),
        m("TFDocumentos", "Documentos", "TDocumentos", {}, {}, "Eliminar Documento", "Desea eliminar esta Documento ?",
          "¿Desea eliminar esta Documento?", "Documentos.html", ""),
        m("TFIncidencias", "Incidencias", "TIncidencias", {"FECHA", "USUARIO", "DOCUMENTO", "NUMERO", "INCIDENCIA"}, {},
          "", "", "", "Incidencias.html", "FIncidencias"),
        m("TFTiendas", "Ficha de Tienda", "TTiendas", {"NOMBRE"}, {{"NOMBRE", "Nombre/Valor Búsqueda"}},
          "Eliminar Tienda", "Desea eliminar esta Tienda ?", "¿Desea eliminar esta Tienda?", "Tiendas.html", ""),
        m("TFIRPF", "Tipos de IRPF", "TIRPF", {"TIPO", "DESCRIPCION", "IRPF"}, {}, "Eliminar Tipo de IRPF",
          "Desea eliminar este Tipo de IRPF ?", "Desea eliminar este Tipo de IRPF ?", "TiposIRPF.html", ""),
        m("TFTiposIncidencias", "Tipos de Incidencias", "TTiposIncidencias", {"CODIGO", "DESCRIPCION"}, {},
          "Eliminar Tipo de Incidencia", "Desea eliminar este Tipo de Incidencia ?",
          "Desea eliminar este Tipo de Incidencia ?", "TiposdeIncidencias.html", ""),
        m("TFTiposMovimientosReparaciones", "Tipos Movimientos Reparaciones", "TTiposMovimientosReparaciones",
          {"CODIGO_MOVIMIENTO", "DESCRIPCION_MOVIMIENTO", "PRECIO"}, {{"CODIGO_MOVIMIENTO", "CODIGO"}},
          "Eliminar Tipo de Movimiento", "Desea eliminar este Dato ?", "¿Desea eliminar este Dato?",
          "TiposMovimientosReparaciones.html", "FTiposMovimientosReparaciones"),
    };
    return miembros;
}

const MiembroMaestro& Miembro(const QString& clase) {
    for (const MiembroMaestro& mm : Miembros())
        if (mm.clase == clase) return mm;
    throw std::out_of_range(("tabla maestra sin definición: " + clase).toStdString());
}

TFTablaMaestra::TFTablaMaestra(TDM& dm, const MiembroMaestro& miembro, QWidget* parent)
    : QDialog(parent), dm_(dm), miembro_(miembro) {
    setObjectName(miembro_.clase);
    setWindowTitle(miembro_.titulo);
    ds_ = dm.Dataset(miembro_.dataset);
    origen_ = dm.Origen(miembro_.dataset);
    if (!ds_ || !origen_) throw std::out_of_range(("el módulo de datos no tiene " + miembro_.dataset).toStdString());

    barra_ = new QWidget(this);
    barra_->setObjectName("ToolBar1");
    auto* fila = new QHBoxLayout(barra_);
    fila->setContentsMargins(2, 2, 2, 2);
    navegador_ = new ui::DbNavigator(barra_, ui::DbNavigator::withoutDelete());
    navegador_->setDataSource(origen_);
    fila->addWidget(navegador_);
    // The member's buttons, then help and exit at the bar's right end.
    botones_ = new QHBoxLayout;
    fila->addLayout(botones_);
    fila->addStretch(1);
    fijos_ = new QHBoxLayout;
    fila->addLayout(fijos_);
    if (!miembro_.pistaBorrar.isEmpty()) {
        QToolButton* b = anadeBoton("btnBorrar", "Eliminar", miembro_.pistaBorrar);
        connect(b, &QToolButton::clicked, this, [this] { BotonBorrar(); });
    }
    // A click on the bar itself, outside its buttons.
    barra_->installEventFilter(this);

    modelo_ = new ui::DatasetModel(origen_, this);
    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGrid1");
    grid_->setDatasetModel(modelo_);
    grid_->setPostOnExit(true);
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { EligeActual(); });

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(barra_);
    cuerpo_ = new QHBoxLayout;
    cuerpo_->setContentsMargins(4, 4, 4, 4);
    cuerpo_->addWidget(grid_, 1);
    capa->addLayout(cuerpo_, 1);

    teclas_ = new ui::DataWindowKeys(this, navegador_);
    teclas_->setDeleteQuestion(miembro_.preguntaTeclado);
    teclas_->setHelp([this] { TFHelp::MuestraTema(miembro_.ayuda); });

    completaMiembro();

    QToolButton* ayuda = anadeBoton("btnAyuda", "Ayuda", "Indice de la Ayuda", fijos_);
    connect(ayuda, &QToolButton::clicked, this, [this] { ui::guard([this] { TFHelp::MuestraTema(miembro_.ayuda); }); });
    QToolButton* salir = anadeBoton("btnSalir", "Salir", "Salir", fijos_);
    connect(salir, &QToolButton::clicked, this, &QDialog::accept);
    if (!miembro_.posicion.isEmpty()) new ui::PositionSaver(this, miembro_.posicion);
    resize(620, 440);

    // The families' dataset may be open for another window: it is left as found.
    abrio_ = !ds_->isActive();
    ds_->open();
    modelo_->setColumns(miembro_.columnas);
    for (const auto& [campo, titulo] : miembro_.titulos) modelo_->setColumnTitle(campo, titulo);
    if (miembro_.clase == QLatin1String("TFFormasDePago")) {
        modelo_->setPickList("EMITIR_RECIBO", {"N", "P", "D"});
        modelo_->setPickList("REMESAR", {"S", "N"});
    }
    grid_->applyColumnWidths();
}

bool TFTablaMaestra::cierraAlSalir() const { return abrio_ || miembro_.clase != QLatin1String("TFFamilias"); }

TFTablaMaestra::~TFTablaMaestra() {
    // Freed without closing (its owner went first): nothing pending survives.
    if (!cerrada_ && ds_ && ds_->isActive() && cierraAlSalir()) {
        if (ds_->isEditing()) ds_->cancel();
        ds_->close();
    }
}

// The members whose only addition is a few bound edits beside the grid.
void TFTablaMaestra::comoLista(int anchoMinimo) {
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setPostOnExit(false);  // leaving the list for the card keeps the edit going
    grid_->setSortOnTitleClick(false);
    grid_->setStyleSheet("QTableView { background-color: #FFFFE1; }");
    grid_->horizontalHeader()->setStretchLastSection(true);
    const QString titulo = modelo_->headerData(0, Qt::Horizontal).toString();
    grid_->setFixedWidth(qMax(anchoMinimo, grid_->horizontalHeader()->fontMetrics().horizontalAdvance(titulo) + 60));
}

void TFTablaMaestra::completaMiembro() {
    if (miembro_.clase != QLatin1String("TFTIposDeAparato")) return;
    auto* lado = new QVBoxLayout;
    auto* accesorios = new QGroupBox("Accesorios", this);
    auto* fa = new QVBoxLayout(accesorios);
    for (int i = 1; i <= 5; ++i) {
        auto* e = new ui::DbEdit(accesorios);
        e->setObjectName(QString("DBEdit%1").arg(i));
        e->bind(origen_, QString("ACCESORIO%1").arg(i));
        fa->addWidget(e);
    }
    auto* plazo = new QGroupBox("Plazo Reparación", this);
    auto* fp = new QVBoxLayout(plazo);
    auto* e = new ui::DbEdit(plazo);
    e->setObjectName("DBEditPlazo");
    e->bind(origen_, "PLAZO");
    fp->addWidget(e);
    lado->addWidget(accesorios);
    lado->addWidget(plazo);
    lado->addStretch(1);
    cuerpo_->addLayout(lado);
}

QToolButton* TFTablaMaestra::anadeBoton(const QString& nombre, const QString& texto, const QString& pista,
                                        QHBoxLayout* donde) {
    auto* b = new QToolButton(barra_);
    b->setObjectName(nombre);
    b->setText(texto);
    b->setToolTip(pista);
    b->setFocusPolicy(Qt::NoFocus);
    (donde ? donde : botones_)->addWidget(b);
    return b;
}

QToolButton* TFTablaMaestra::boton(const QString& nombre) const { return barra_->findChild<QToolButton*>(nombre); }

bool TFTablaMaestra::eventFilter(QObject* watched, QEvent* event) {
    // Payment forms: a click on the bare bar opens the report designer on a new report.
    if (watched == barra_ && event->type() == QEvent::MouseButtonPress &&
        miembro_.clase == QLatin1String("TFFormasDePago")) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && barra_->childAt(e->position().toPoint()) == nullptr) {
            report::DesignerWindow disenador(this);
            disenador.setConnection(&dm_.DatabaseMAESTROS);
            disenador.newTemplate();
            disenador.exec();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFTablaMaestra::BotonBorrar() {
    if (!ui::Messages::askYes(miembro_.preguntaBorrar)) return;
    ui::guard([this] { ds_->deleteRecord(); });
}

int TFTablaMaestra::Selecciona(std::function<void(const QString&)> anade) {
    Seleccionando = true;
    anade_ = std::move(anade);
    // A double click chooses instead of opening the cell's editor.
    grid_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    return exec();
}

int TFTablaMaestra::SeleccionaPresupuesto(std::function<void(const QString&)> anade) {
    Presupuesto = true;
    return Selecciona(std::move(anade));
}

void TFTablaMaestra::EligeActual() {
    if (!Seleccionando || !anade_ || !ds_->isActive() || ds_->isEmpty()) return;
    ui::guard([this] {
        if (ds_->isEditing()) ds_->post();
        anade_(ds_->fieldByName("DESCRIPCION").asString());
    });
}

void TFTablaMaestra::done(int r) {
    // What is typed into an open cell or edit goes into its field first.
    if (QWidget* f = focusWidget()) f->clearFocus();
    if (ds_->isActive() && cierraAlSalir()) {
        // The close rule saves a pending row; one the database refuses keeps
        // the window open with it, so nothing typed is lost unseen.
        if (!ui::guard([this] { ds_->close(); })) return;
    }
    Seleccionando = false;
    cerrada_ = true;
    QDialog::done(r);
}

}  // namespace listings
