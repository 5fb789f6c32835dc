// The windows the rules of the data module ask for: the lookup window, the
// customer's device chooser, the town pick list, the current order number
// and the expected date's focus; the article lookup, the article's notes and
// the IRIS code lookups of the spare-part and IRIS rules.

#include "workshop/tsat.h"

#include "core/registry/openers.h"
#include "core/windows/lookup_window.h"
#include "datamodule/areas/repairs.h"
#include "workshop/editing/order_pages.h"
#include "workshop/read_only_grid.h"
#include "workshop/iris_parts_windows.h"
#include "platform/db/query.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>

namespace workshop {
namespace {
QDialogButtonBox* botonesAceptar(QDialog& d) {
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(botones, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    return botones;
}
}  // namespace

int EligeAparatoCliente(db::Connection& conn, const QString& cliente, QString& serie, QWidget* padre) {
    serie.clear();
    if (db::Query::scalar(conn, "SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = :N", {{"N", cliente}}).asInt() == 0)
        return 2;
    QDialog d(padre);
    d.setObjectName("TFSelAparatoCliente");
    d.setWindowTitle(QStringLiteral("Selección Aparatos Clientes"));
    auto* v = new QVBoxLayout(&d);
    v->addWidget(new QLabel("Cliente: " + cliente));
    auto* grid = RejillaLectura({"TIPO APARATO", "MARCA", "MODELO", "SERIE"});
    grid->setObjectName("DBGrid1");
    db::Query q(conn,
                "SELECT TIPO_APARATO, MARCA, MODELO, SERIE FROM CLIENTES_APARATOS WHERE CLIENTE = :C "
                "ORDER BY CLIENTE, SERIE");
    q.setParam("C", cliente);
    q.execute();
    LlenaRejilla(grid, q);
    v->addWidget(grid);
    QObject::connect(grid, &QTableWidget::cellDoubleClicked, &d, &QDialog::accept);
    v->addWidget(botonesAceptar(d));
    d.resize(560, 320);
    if (d.exec() != QDialog::Accepted || grid->currentRow() < 0) return 2;
    serie = grid->item(grid->currentRow(), 3)->text();
    return 1;
}

int EligePoblacion(const QStringList& poblaciones, QString& poblacion, QWidget* padre) {
    QDialog d(padre);
    d.setObjectName("pdCiudades");
    d.setWindowTitle(QStringLiteral("Seleccione Población"));
    auto* v = new QVBoxLayout(&d);
    auto* lista = new QListWidget;
    lista->addItems(poblaciones);
    if (!poblaciones.isEmpty()) lista->setCurrentRow(0);
    v->addWidget(lista);
    QObject::connect(lista, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
    v->addWidget(botonesAceptar(d));
    if (d.exec() != QDialog::Accepted || !lista->currentItem()) return 2;
    poblacion = lista->currentItem()->text();
    return 1;
}

}  // namespace workshop

void TSAT::InstalaGanchosReglas() {
    TDMHooks& h = DM->Hooks;
    h.Localiza = [this](const QString& tabla, const QString& indice, const QString& valor, QString& clave) {
        TVLoc v(this);
        const int r = v.Localiza2("MAESTROS", tabla, indice, valor);
        if (r == 1) clave = v.Clave->text();
        return r;
    };
    h.SeleccionaAparatoCliente = [this](const QString& cliente, QString& serie) {
        return workshop::EligeAparatoCliente(DM->DatabaseMAESTROS, cliente, serie, this);
    };
    h.SeleccionaPoblacion = [this](const QStringList& poblaciones, QString& poblacion) {
        return workshop::EligePoblacion(poblaciones, poblacion, this);
    };
    // Each time another order becomes current; the pages follow it.
    h.ClaveReparacion = [this](int numero) {
        Clave = numero;
        if (paginas_) paginas_->OrdenActualCambiada();
    };
    // The order's pages name their editors after the fields.
    h.FocoFechaPrevista = [this] {
        if (auto* w = findChild<QWidget*>("F_PREVISTA")) w->setFocus();
    };
    h.LocalizaArticulo = [this](const QString& indice, const QString& valor, TArticuloElegido& elegido) {
        // The articles' own lookup window when the program has it.
        if (const auto& localiza = registry::entradas().TVLocArt.LocalizaArticulo)
            return localiza(indice, valor, elegido.Codigo, elegido.Serie, elegido.StockSerie);
        return workshop::EligeArticulo(DM->DatabaseMAESTROS, indice, valor, elegido, this);
    };
    h.MuestraNotasArticulo = [this](const QString& codigo, const QString& notas) {
        workshop::TFNotasArticulos(this).Muestra(codigo, notas);
    };
    h.BuscaCodigoIRIS = [this](const QString& campo, const QString& tabla, const QString& objeto, const QString& valor,
                               QString& codigo) {
        return workshop::EligeCodigoIRIS(DM->DatabaseMAESTROS, campo, tabla, objeto, valor, codigo, this);
    };
}

void TSAT::QuitaGanchosReglas() {
    // The data module outlives the window by a little (its datasets close
    // after the window's children are gone): the rules get window-free answers.
    if (!DM) return;
    TDMHooks& h = DM->Hooks;
    h.Localiza = [](const QString&, const QString&, const QString&, QString&) { return 2; };
    h.SeleccionaAparatoCliente = [](const QString&, QString&) { return 2; };
    h.SeleccionaPoblacion = [](const QStringList&, QString&) { return 2; };
    h.ClaveReparacion = [](int) {};
    h.FocoFechaPrevista = [] {};
    h.LocalizaArticulo = nullptr;
    h.MuestraNotasArticulo = nullptr;
    h.BuscaCodigoIRIS = nullptr;
}
