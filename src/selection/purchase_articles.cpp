// Articles and stock: the listing of "Informes/Almacén/" and the labels.

#include "selection/purchase_labels.h"
#include "selection/purchase_lookups.h"
#include "selection/purchase_windows.h"

#include "common/parameters.h"
#include "core/utils/sql_text.h"
#include "datamodule/dm.h"
#include "platform/report/report.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace seleccion {

TFSelArticulos::TFSelArticulos(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFSelArticulos", QStringLiteral("Selección de Artículos"), QStringLiteral("Almacén/"),
                       parent) {
    // Only the wording differs from the frame's default; a template without its main query is
    // still refused with a message.
    setMensajeSinConsulta(QStringLiteral("No se encuentra la consulta principal \"QMain\"."));
    // A template without the article's suppliers still filters by them.
    enlazaDetalle("ARTICULOS_PROVEEDORES", "ARTICULOS", "CODIGO=CODIGO_ARTICULO");
    // Supplier references and suppliers filter the detail table ARTICULOS_PROVEEDORES, the others
    // ARTICULOS or ALMACENES; the link declared above pairs the detail's CODIGO with the article's
    // CODIGO_ARTICULO.
    seccion(QStringLiteral("Artículos"));
    // Declared in the order the conditions are built, each lookup beside its range.
    codigos_ = rangoTexto(QStringLiteral("Códigos"), {"pCod", "CODIGO_ARTICULO1"}, {"uCod", "CODIGO_ARTICULO2"},
                          "ARTICULOS", "CODIGO_ARTICULO BETWEEN :pCod AND :uCod)");
    botonBusqueda(codigos_, BuscaArticulo("PK_ARTICULOS"));
    // The article lookup serves the references too: it writes a code there.
    botonBusqueda(rangoTexto("Referencias Proveedor", {"pRefPro", "REF_PROVEEDOR1"}, {"uRefPro", "REF_PROVEEDOR2"},
                             "ARTICULOS_PROVEEDORES", "REF_PROVEEDOR BETWEEN :pRefPro AND :uRefPro)"),
                  BuscaArticulo("PK_ARTICULOS"));
    botonBusqueda(
        rangoTexto("Descripciones", {"pDes", "DESCRIPCION_ARTICULO1"}, {"uDes", "DESCRIPCION_ARTICULO2"}, "ARTICULOS",
                   // The article's description column.
                   "DESCRIPCION_ARTICULO BETWEEN :pDes AND :uDes)"),
        BuscaArticulo("IDX_ARTICULOS_DESCRIPCION"));
    // The condition looks at the article's supplier rows, while the lookup opens the supplier
    // table itself.
    botonBusqueda(rangoTexto("Proveedores", {"pPro", "PROVEEDOR1"}, {"uPro", "PROVEEDOR2"}, "ARTICULOS_PROVEEDORES",
                             "PROVEEDOR BETWEEN :pPro AND :uPro)"),
                  BuscaEnTabla(this, QStringLiteral("PROVEEDORES")));
    botonBusqueda(rangoTexto("Familias", {"pFam", "FAMILIA1"}, {"uFam", "FAMILIA2"}, "ARTICULOS",
                             "FAMILIA BETWEEN :pFam AND :uFam)"),
                  BuscaEnTabla(this, dm.TFamilias));
    botonBusqueda(rangoTexto("Almacenes", {"pAlm", "ALMACEN1"}, {"uAlm", "ALMACEN2"}, "ALMACENES",
                             "ALMACEN BETWEEN :pAlm AND :uAlm)"),
                  BuscaEnTabla(this, dm.TNombresAlmacenes));

    // Bound to the selection row like the ranges, although it is built by hand and needs its own
    // condition below.
    auto* stock = new ui::DbCheckBox("Stock > 0", this);
    stock->setObjectName("cbStock");
    stock->bind(origen(), "STOCK_MAYOR_QUE_0");
    anadeFila({}, stock);
    // The box is read at each run. The condition takes no parameter and falls on ALMACENES, the
    // table of the warehouse range, whose condition is built just before it.
    agregaCondicion([stock](Condiciones& c) {
        if (!stock->isChecked()) return;
        c.agrega("ALMACENES", "STOCK > 0)");
        c.describe("Stock", "> 0");
    });

    QGroupBox* etiquetas = seccion(" Etiquetas ");
    etiquetas->setObjectName("gbEtiquetas");
    // The two counters are not bound to the selection row: every new window starts with one label
    // to generate and none to skip.
    generar_ = new QSpinBox(this);
    generar_->setObjectName("seEtiquetas");
    generar_->setRange(0, 9999);
    generar_->setValue(1);
    saltar_ = new QSpinBox(this);
    saltar_->setObjectName("seSaltar");
    saltar_->setRange(0, 9999);
    saltar_->setValue(0);
    auto* genera = new QPushButton("Generar Etiquetas", this);
    genera->setObjectName("bbEtiquetas");
    // Buttons in a QDialog are auto-default, so without this Enter in an edit could generate
    // labels.
    genera->setAutoDefault(false);
    connect(genera, &QPushButton::clicked, this, [this] { bbEtiquetasClick(); });
    anadeFila(QStringLiteral("Nº de Etiquetas a Generar"), generar_);
    anadeFila(QStringLiteral("Nº de Etiquetas a Saltar"), saltar_);
    anadeFila({}, genera);
    terminaFormulario();
}

// Writes the row's columns and not the edits, with the same code at both ends, so that the range
// selects one article. Call it before the window runs.
void TFSelArticulos::PresetCodigo(const QString& codigo) {
    fila()["CODIGO_ARTICULO1"].setValue(codigo);
    fila()["CODIGO_ARTICULO2"].setValue(codigo);
}

// Runs once the conditions are built and before the query is rebuilt, the point where replacing
// them still takes effect. Templates that do not name ETIART keep the ranges unchanged.
void TFSelArticulos::antesDeListar(report::Report& informe, Condiciones& condiciones) {
    // A label template prints the rows this user generated, blank ones
    // included: the ranges (the from-code chose the article) do not apply.
    if (!condiciones.nombra("ETIART")) return;
    // Starts from an empty set that knows the aliases of the template's own query, so the ranges
    // and the stock condition are all left behind.
    Condiciones etiquetas(utils::GetAliasTablas(informe.query("qMain").sqlLines()));
    // The user is the same one bbEtiquetasClick passes when generating, so labels generated by
    // another user stay out of the print.
    etiquetas.agrega("ETIART", "OPERADOR = :Operador)", {ParametrosUsuario.Usuario});
    etiquetas.describe("Etiquetas de", ParametrosUsuario.Usuario);
    // Assigned through the reference, so the frame goes on with this set.
    condiciones = etiquetas;
}

void TFSelArticulos::bbEtiquetasClick() {
    // Qt does not support exceptions leaving a slot, hence the guard around the whole step.
    ui::guard([this] {
        // Only the from-code is used, even when the range reaches further. With 10 to generate and
        // 3 to skip, those two numbers are passed on as they stand; printing is a separate run
        // with a label template.
        GeneraEtiquetasArticulo(dm().DatabaseMAESTROS, ParametrosUsuario.Usuario, codigos_.desde->text(),
                                generar_->value(), saltar_->value());
    });
}

}  // namespace seleccion
