#include "workshop/editing/master_table_window.h"

#include "platform/db/data_source.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "workshop/editing/order_pages.h"
#include "core/registry/window_factory.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace workshop {

namespace {

const QList<DefinicionTabla>& definiciones() {
    static const QList<DefinicionTabla> d = {
        {"TFTrabajosStandard", "Trabajos Standard", "TRABAJOS_STANDARD", "PK_TRABAJOS_STANDARD",
         {"CODIGO", "DESCRIPCION"}, "DESCRIPCION", {}},
        {"TFTiposAveria", "Tipos de Averías", "TIPOS_AVERIA", "PK_TIPOS_AVERIA", {"CODIGO", "DESCRIPCION"},
         "DESCRIPCION", {}},
        {"TFTiposSituacion", "Posiciones de Averías", "TIPOS_SITUACION", "", {"CODIGO", "DESCRIPCION"},
         "DESCRIPCION", {}},
        {"TFCondiciones", "Condiciones Comerciales", "CONDICIONES", "", {"CONDICION", "C_DESCRIPCION"},
         "CONDICION", {}},
        {"TFTiendas", "Tiendas", "TIENDAS", "", {"NOMBRE", "CALLE", "DISTRITO", "CIUDAD", "TELEFONO1"}, "NOMBRE",
         "NOMBRE"},
        {"TFOrigenes", "Orígenes", "ORIGENES", "", {"ORIGEN"}, "ORIGEN", {}},
        {"TFModelos", "Modelos", "MODELOS", "IDX_MODELOS_MOD", {"MODELO", "MARCA", "TIPO"}, "MODELO", "MODELO"},
    };
    return d;
}

}  // namespace

const DefinicionTabla& DefinicionVentana(const QString& nombre) {
    for (const DefinicionTabla& d : definiciones())
        if (d.nombre == nombre)
            return d;
    throw std::out_of_range(("ventana sin definición: " + nombre).toStdString());
}

QString AnadeLinea(const QString& texto, const QString& linea) {
    if (texto.isEmpty())
        return linea;
    return texto.endsWith('\n') ? texto + linea : texto + '\n' + linea;
}

TFTablaMaestra::TFTablaMaestra(db::Connection& conn, const DefinicionTabla& def, QWidget* parent)
    : QDialog(parent), def_(def), tabla_(std::make_unique<db::TableDataset>(&conn, def.tabla)) {
    setObjectName(def.nombre);
    setWindowTitle(def.titulo);
    if (!def.indice.isEmpty())
        tabla_->setIndexName(def.indice);
    origen_ = new db::DataSource(tabla_.get(), this);
    auto* capa = new QVBoxLayout(this);
    if (!def.columnaBusqueda.isEmpty()) {
        busqueda_ = new QLineEdit(this);
        busqueda_->setObjectName("EditBusqueda");
        busqueda_->setPlaceholderText(QStringLiteral("Buscar"));
        connect(busqueda_, &QLineEdit::textEdited, this, &TFTablaMaestra::Busca);
        capa->addWidget(busqueda_);
    }
    modelo_ = new ui::DatasetModel(origen_, this);
    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGrid1");
    grid_->setDatasetModel(modelo_);
    grid_->setPostOnExit(true);
    capa->addWidget(grid_);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    capa->addWidget(botones);
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { EligeActual(); });
    resize(560, 420);
    tabla_->open();
    modelo_->setColumns(def.columnas);
}

TFTablaMaestra::~TFTablaMaestra() {
    if (tabla_->isEditing())
        tabla_->cancel();
}

void TFTablaMaestra::EligeActual() {
    if (!tabla_->isActive() || tabla_->isEmpty())
        return;
    if (tabla_->isEditing())
        tabla_->post();
    const QString valor = (*tabla_)[def_.columnaElegida].asString();
    if (alElegir_)
        alElegir_(valor);
    if (cierraAlElegir_) {
        Seleccionada = valor;
        accept();
    }
}

void TFTablaMaestra::Busca(const QString& texto) {
    if (!def_.columnaBusqueda.isEmpty() && tabla_->isActive())
        tabla_->findNearest({db::Value(texto)});
}

void TFTablaMaestra::PreparaEleccion(std::function<void(const QString&)> alElegir) {
    // A double click chooses instead of editing the cell.
    grid_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    alElegir_ = std::move(alElegir);
    cierraAlElegir_ = false;
}

void TFTablaMaestra::PreparaEleccionUnica() {
    grid_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    Seleccionada.clear();
    alElegir_ = nullptr;
    cierraAlElegir_ = true;
}

int TFTablaMaestra::Selecciona(std::function<void(const QString&)> alElegir) {
    PreparaEleccion(std::move(alElegir));
    return exec();
}

int TFTablaMaestra::SeleccionaUno() {
    PreparaEleccionUnica();
    return exec();
}

int TFTablaMaestra::Muestra() { return exec(); }

int TFTablaMaestra::Posiciona(QString& valor) {
    if (!valor.isEmpty())
        tabla_->locate(def_.columnaElegida, {db::Value(valor)});
    const int r = exec();
    if (tabla_->isEditing())
        tabla_->post();
    if (tabla_->isActive() && !tabla_->isEmpty())
        valor = (*tabla_)[def_.columnaElegida].asString();
    return r;
}

void EnlazaVentanasPaginas(TPaginasOrden& paginas, db::Connection& conn, db::Dataset& orden) {
    QWidget* dueno = &paginas;
    paginas.eligeCondicion = [&conn, dueno] {
        TFTablaMaestra v(conn, DefinicionVentana("TFCondiciones"), dueno);
        v.SeleccionaUno();
        return v.Seleccionada;  // empty when nothing was chosen
    };
    // Each choice goes into the memo's field as a new line (the order is in edit).
    paginas.eligeDescripciones = [&conn, &orden, dueno](const QString& tabla, QPlainTextEdit* memo) {
        if (!memo)
            return;
        const QString campo = memo->objectName();
        TFTablaMaestra v(conn, DefinicionVentana(tabla), dueno);
        v.Selecciona([&](const QString& descripcion) {
            if (!orden.isEditing())
                orden.edit();
            db::Field& f = orden[campo];
            f.setAsString(AnadeLinea(f.asString(), descripcion));
        });
    };
    paginas.altaTienda = [&conn, dueno](QString& tienda) {
        TFTablaMaestra v(conn, DefinicionVentana("TFTiendas"), dueno);
        v.Posiciona(tienda);
    };
    paginas.abreVentana = [&conn, dueno](const QString& ventana) {
        if (ventana == QLatin1String("TFOrigenes") || ventana == QLatin1String("TFModelos")) {
            TFTablaMaestra v(conn, DefinicionVentana(ventana), dueno);
            v.Muestra();
        } else {
            registry::FabricaVentanas::Abre(ventana, dueno->window());  // not there yet: nothing opens
        }
    };
}

}  // namespace workshop
