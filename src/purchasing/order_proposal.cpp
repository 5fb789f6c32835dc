/*
 * Works out which articles fall short, writes them onto the order pad and has the pad turned into
 * orders. One query gathers the figures of each article, a loop decides the units in memory, and
 * only then does a single change write the rows. The dialog supplies the supplier and family
 * filters through boxes whose lists are read from the database as they drop down. The proposal has
 * to run before the generation, which takes its input from the pad.
 */
#include "purchasing/order_proposal.h"

#include "core/utils/processes.h"
#include "core/windows/help_viewer.h"
#include "core/windows/lookup_window.h"
#include "datamodule/dm.h"
#include "datamodule/rules/line_families.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"
#include "purchasing/order_generation.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace purchasing {

namespace {

// These texts are both the first item of the lists and the values that switch a filter off in
// PropuestaPedidos(). The comparison is exact, including case, so the two uses must share the
// constants.
const char* const kTodos = "Todos";
const char* const kTodas = "Todas";

// Per article with a default supplier (the first by name, as the order
// generation takes it): its stock, what is reserved for customer orders and
// repairs, what is on order, its minimum, and the supplier's reference and price.
const char* const kNecesidades = R"(
SELECT A.CODIGO_ARTICULO AS CODIGO, A.DESCRIPCION_ARTICULO AS DESCRIPCION,
  CAST(COALESCE(A.STOCK, 0) AS BIGINT) AS STOCK,
  (SELECT COALESCE(SUM(COALESCE(L.UNIDADES, 0) - COALESCE(L.UNIDADES_SERVIDAS, 0)), 0) FROM LINEAS_PEDIDOS L
     WHERE L.CODIGO_RECAMBIO = A.CODIGO_ARTICULO AND COALESCE(L.UNIDADES, 0) > COALESCE(L.UNIDADES_SERVIDAS, 0))
  + (SELECT COALESCE(SUM(COALESCE(R.UNIDADES, 0)), 0) FROM LINEAS_REPARACION R
       JOIN REPARACIONES O ON O.NUMERO = R.NUMERO
     WHERE R.CODIGO_RECAMBIO = A.CODIGO_ARTICULO AND R.DESCONTAR = 'R' AND COALESCE(O.PROCESO, 0) <> :ENTREGADAS) AS RESERVADO,
  CAST((SELECT COALESCE(SUM(COALESCE(M.UNIDADES, 0) - COALESCE(M.RECIBIDAS, 0) - COALESCE(M.UDES_CANCELADAS, 0)), 0)
     FROM LINEAS_PEDIDOS_MAT M WHERE M.CODIGO_RECAMBIO = A.CODIGO_ARTICULO
     AND COALESCE(M.UNIDADES, 0) - COALESCE(M.RECIBIDAS, 0) - COALESCE(M.UDES_CANCELADAS, 0) > 0) AS BIGINT) AS EN_PEDIDO,
  CAST(COALESCE(A.STOCK_MINIMO, 0) AS BIGINT) AS MINIMO,
  (SELECT FIRST 1 P.REF_PROVEEDOR FROM ARTICULOS_PROVEEDORES P WHERE P.CODIGO = A.CODIGO_ARTICULO
     AND P.DEFECTO = TRUE ORDER BY P.PROVEEDOR) AS REFERENCIA,
  (SELECT FIRST 1 P.PRECIO FROM ARTICULOS_PROVEEDORES P WHERE P.CODIGO = A.CODIGO_ARTICULO
     AND P.DEFECTO = TRUE ORDER BY P.PROVEEDOR) AS PRECIO
FROM ARTICULOS A
WHERE EXISTS (SELECT 1 FROM ARTICULOS_PROVEEDORES P WHERE P.CODIGO = A.CODIGO_ARTICULO AND P.DEFECTO = TRUE
                AND (CAST(:TODOS AS BOOLEAN) OR P.PROVEEDOR = :PROVEEDOR))
  AND (CAST(:TODAS AS BOOLEAN) OR A.FAMILIA = :FAMILIA))";

// The names of `tabla` that hold the text, after the "all" item.
QStringList listaQueContiene(TDM& dm, const char* todos, const char* tabla, const char* columna, const QString& texto) {
    // The table and column names are put into the statement as text and must be constants from the
    // code; what the user typed goes in as a parameter. The match ignores case and finds the text
    // anywhere, so "gar" finds "Hogar".
    QStringList l{QString::fromUtf8(todos)};
    db::Query q(dm.DatabaseMAESTROS, QString("SELECT %1 FROM %2 WHERE POSITION(UPPER(CAST(:T AS VARCHAR(100))) IN "
                                             "UPPER(%1)) > 0 ORDER BY %1")
                                         .arg(columna, tabla));
    q.setParam("T", texto);
    q.execute();
    while (q.next()) l << q.value(0).asString();
    return l;
}

// A box whose list is read again, from what it shows, as it drops down.
class ComboFiltro : public QComboBox {
public:
    // The box is editable because its text serves as the search for the list, and can also be a
    // full name typed by hand.
    ComboFiltro(std::function<QStringList(const QString&)> lista, QWidget* parent)
        : QComboBox(parent), lista_(std::move(lista)) {
        setEditable(true);
    }
    void showPopup() override {
        QStringList l;
        // Read before clear(), which also empties the edit line.
        const QString texto = currentText();
        // The list is read into a local first: when the guard reports a failure, the old items and
        // the typed text stay and the popup does not open.
        if (!ui::guard([&] { l = lista_(texto); })) return;
        clear();
        addItems(l);
        // The box now shows the "all" item until another one is picked.
        setCurrentIndex(0);
        QComboBox::showPopup();
    }

private:
    std::function<QStringList(const QString&)> lista_;
};

}  // namespace

int PropuestaPedidos(TDM& dm, const QString& proveedor, const QString& familia) {
    // When a flag is true its SQL condition holds for every article, and the name sent beside it
    // has no effect.
    const bool todos = proveedor == QLatin1String(kTodos);
    const bool todas = familia == QLatin1String(kTodas);
    db::Query q(dm.DatabaseMAESTROS, QString::fromUtf8(kNecesidades));
    // Repairs in the ENTREGADAS state no longer reserve anything. Of the others, only the lines
    // marked 'R' count, and a null state compares as 0.
    q.setParams({{"TODOS", todos},
                 {"PROVEEDOR", proveedor},
                 {"TODAS", todas},
                 {"FAMILIA", familia},
                 {"ENTREGADAS", int(utils::Entregadas)}});
    q.execute();
    struct Propuesta {
        db::Value codigo, descripcion, referencia, precio;
        double unidades;
    };
    std::vector<Propuesta> propuestas;
    while (q.next()) {
        // Both sums take only what is still open on each line. A customer line of 5 with 2 served
        // reserves 3, and a purchase line of 10 with 4 received and 1 cancelled counts as 5 on
        // order. Lines served or received in excess are left out, so they do not offset the
        // others.
        const double stock = q.value("STOCK").asDouble(), reservado = q.value("RESERVADO").asDouble(),
                     enPedido = q.value("EN_PEDIDO").asDouble(), minimo = q.value("MINIMO").asDouble();
        // With stock 4, reserved 3, on order 2 and minimum 10, the expected stock is 4 - 3 + 2 =
        // 3, so 10 + 3 - 4 - 2 = 7 units are proposed. An article that lands exactly on its
        // minimum is skipped.
        if (stock - reservado + enPedido >= minimo) continue;
        const double unidades = minimo + reservado - stock - enPedido;
        if (unidades <= 0) continue;
        propuestas.push_back(
            {q.value("CODIGO"), q.value("DESCRIPCION"), q.value("REFERENCIA"), q.value("PRECIO"), unidades});
    }
    // The proposals hold their own values, so the reading ends here, before the writing begins.
    q.close();
    // The whole proposal goes onto the pad, or none of it.
    dm::CambioDocumento cambio(dm);
    cambio.toca(*dm.TBlock);
    for (const Propuesta& p : propuestas) {
        const db::Params valores{{"CODIGO", p.codigo},
                                 {"DESCRIPCION", p.descripcion},
                                 {"UNIDADES", p.unidades},
                                 {"REFERENCIA", p.referencia},
                                 {"COSTE", p.precio}};
        // The update is tried first and the insert runs only when it changed no row, which keeps
        // the pad from gaining a second row for the article. The units replace the former figure
        // instead of adding to it: proposing 7 twice leaves 7, not 14. An updated row keeps its ID
        // and its date.
        const qint64 cambiadas = dm.DatabaseMAESTROS.execute(
            "UPDATE BLOCK_PEDIDOS SET DESCRIPCION = :DESCRIPCION, UNIDADES = :UNIDADES, "
            "REFERENCIA_PROVEEDOR = :REFERENCIA, COSTE = :COSTE "
            "WHERE CODIGO_RECAMBIO = :CODIGO",
            valores);
        if (cambiadas == 0)
            dm.DatabaseMAESTROS.execute(
                "INSERT INTO BLOCK_PEDIDOS (ID, FECHA, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, "
                "REFERENCIA_PROVEEDOR, COSTE) VALUES (GEN_ID(BLOCK_PEDIDOS_ID_GEN, 1), CURRENT_DATE, "
                ":CODIGO, :DESCRIPCION, :UNIDADES, :REFERENCIA, :COSTE)",
                valores);
    }
    cambio.confirma();
    // The rows were written by SQL and not through TBlock, so an open pad has to be read again to
    // show them. A pad that is being edited is left as it is.
    if (dm.TBlock->isActive() && !dm.TBlock->isEditing()) dm.TBlock->refresh();
    return int(propuestas.size());
}

TFSelPedidos::TFSelPedidos(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FSelPedidos");
    setWindowTitle(QStringLiteral("Selección"));
    auto* l = new QGridLayout;
    // Lays out one filter row. The search method comes as a member pointer, so both rows share
    // this code and the same guarded click handler.
    auto fila = [&](int f, const char* texto, QComboBox* combo, const char* nombre, const char* boton,
                    void (TFSelPedidos::*busca)()) {
        combo->setObjectName(nombre);
        l->addWidget(new QLabel(texto, this), f, 0);
        l->addWidget(combo, f, 1);
        auto* b = new QToolButton(this);
        b->setObjectName(boton);
        b->setText("...");
        // The tooltip depends on the row number, so the supplier has to stay in row 0.
        b->setToolTip(f == 0 ? "Buscar Proveedor" : "Buscar Familia");
        connect(b, &QToolButton::clicked, this, [this, busca] { ui::guard([this, busca] { (this->*busca)(); }); });
        l->addWidget(b, f, 2);
    };
    proveedor_ = new ComboFiltro(
        [this](const QString& t) { return listaQueContiene(dm_, kTodos, "PROVEEDORES", "NOMBRE", t); }, this);
    // The list stays empty until it first drops down, so the text is put straight into the edit
    // line; there is no item to select yet.
    proveedor_->setEditText(kTodos);
    familia_ = new ComboFiltro(
        [this](const QString& t) { return listaQueContiene(dm_, kTodas, "FAMILIAS", "FAMILA", t); }, this);
    familia_->setEditText(kTodas);
    fila(0, "Proveedor", proveedor_, "cbProveedor", "sbBuscarProveedor", &TFSelPedidos::BuscaProveedor);
    fila(1, "Familia", familia_, "cbFamilia", "sbBuscarFamilia", &TFSelPedidos::BuscaFamilia);
    l->setColumnStretch(1, 1);

    auto* botones = new QHBoxLayout;
    auto* generar = new QPushButton("Generar Pedidos", this);
    generar->setObjectName("btnGenerar");
    connect(generar, &QPushButton::clicked, this, [this] { ui::guard([this] { Genera(); }); });
    auto* ayuda = new QPushButton("Ayuda", this);
    ayuda->setObjectName("btnAyuda");
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema("GenerarPedidos.html"); }); });
    auto* salir = new QPushButton("Salir", this);
    salir->setObjectName("btnSalir");
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);
    botones->addStretch(1);
    botones->addWidget(generar);
    botones->addWidget(ayuda);
    botones->addWidget(salir);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(l);
    capa->addStretch(1);
    capa->addLayout(botones);
    resize(460, 160);
    new ui::PositionSaver(this, "FSelPedidos");
}

// The boxes' text is used as it stands. PropuestaPedidos() compares names for equality, so a
// fragment typed but not completed from the list proposes nothing. The count it returns is not
// looked at: the generation runs even after an empty proposal, since the pad may hold rows from
// before.
void TFSelPedidos::Genera() {
    PropuestaPedidos(dm_, proveedor_->currentText(), familia_->currentText());
    GeneraPedidos(dm_, this);
}

void TFSelPedidos::BuscaProveedor() {
    TVLoc v(this);
    // Only a result of 1 changes the box; with any other the text stays. The key is read while the
    // lookup window still exists.
    if (v.Localiza("MAESTROS", "PROVEEDORES", proveedor_->currentText()) == 1) proveedor_->setEditText(v.Clave->text());
}

void TFSelPedidos::BuscaFamilia() {
    TVLoc v(this);
    if (v.Localiza("MAESTROS", "FAMILIAS", familia_->currentText()) == 1) familia_->setEditText(v.Clave->text());
}

}  // namespace purchasing
