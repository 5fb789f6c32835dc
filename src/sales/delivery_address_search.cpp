/*
 * Lets the user pick one shipping address of a customer from a grid and leaves its code and
 * carrier in two public strings. Busca is the entry: it clears the strings, loads the rows and
 * runs the dialog, and done copies the current row into the strings before the grid is emptied.
 * The strings are filled on Cancel too, so a caller must look at the result of Busca before using
 * them as a choice.
 */
#include "sales/delivery_address_search.h"

#include "core/startup/help.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Null until the chooser is created and assigned.
TFBuscaDirEnvio* FBuscaDirEnvio = nullptr;

namespace {

const QString kTema = QStringLiteral("VentanadeSeleccionDirecciondeEnv.html");
// Shown columns, then the carrier (hidden), as the query returns them.
const QStringList kTitulos = {"Código", "Calle", "C.P.", "Ciudad", "Provincia", "Agencia"};
// Counts from 0 and must agree with the place of the carrier in both the titles and the SELECT of
// cargaDirecciones.
constexpr int kColAgencia = 5;

}  // namespace

TFBuscaDirEnvio::TFBuscaDirEnvio(QWidget* parent) : QDialog(parent) {
    setObjectName("FBuscaDirEnvio");
    setWindowTitle("Selección Dirección de Envío");
    DBGrid1 = new QTableWidget(0, int(kTitulos.size()));
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setHorizontalHeaderLabels(kTitulos);
    // The carrier stays in the grid, hidden, so that done can read it from the chosen row without
    // a second query.
    DBGrid1->setColumnHidden(kColAgencia, true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DBGrid1->verticalHeader()->hide();
    // Four addresses at a time.
    DBGrid1->setMinimumHeight(DBGrid1->horizontalHeader()->sizeHint().height() + 4 * 26 + 4);
    BitBtn1 = new QPushButton("Aceptar");
    BitBtn2 = new QPushButton("Cancelar");
    BitBtn3 = new QPushButton("A&yuda");
    auto* v = new QVBoxLayout(this);
    v->addWidget(DBGrid1);
    auto* h = new QHBoxLayout;
    h->addStretch();
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) h->addWidget(b);
    v->addLayout(h);
    resize(560, 220);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, [] { AbreTemaAyuda(kTema); });
}

// Replaces the rows with the addresses of one customer. It throws if the connection is not
// registered, so it has to be called under a guard, as Busca does.
void TFBuscaDirEnvio::cargaDirecciones(const QString& nombre) {
    DBGrid1->setRowCount(0);
    db::Connection* c = db::Connection::find("MAESTROS");
    if (!c) throw db::Error("No hay conexión con la base de datos");
    db::Query q(*c,
                "SELECT CODIGO, CALLE, DISTRITO, CIUDAD, PROVINCIA, AGENCIA FROM CLIENTES_DIRECCIONES "
                "WHERE NOMBRE = :NOMBRE ORDER BY CODIGO");
    q.setParam("NOMBRE", nombre);
    q.execute();
    while (q.next()) {
        const int fila = DBGrid1->rowCount();
        DBGrid1->insertRow(fila);
        // Cells are filled by position. Each one gets an item, even for an empty value, and done
        // relies on that when it reads the text through the item pointer.
        for (int i = 0; i < DBGrid1->columnCount(); ++i)
            DBGrid1->setItem(fila, i, new QTableWidgetItem(q.value(i).asString()));
    }
    // With the first row selected, accepting at once returns the address with the lowest code.
    if (DBGrid1->rowCount() > 0) DBGrid1->selectRow(0);
}

int TFBuscaDirEnvio::Busca(const QString& Nombre) {
    Codigo.clear();
    Agencia.clear();
    // A failed load gives the same 2 as Cancel, and the window is not shown. The strings were
    // cleared before, so nothing remains from an earlier customer.
    if (!ui::guard([&] { cargaDirecciones(Nombre); })) return 2;
    return exec() == QDialog::Accepted ? 1 : 2;
}

// Accept, reject and Escape all end here, which makes it the one place to take the result. The row
// must be read before the grid is emptied, since emptying deletes the items.
void TFBuscaDirEnvio::done(int r) {
    const int fila = DBGrid1->currentRow();
    // An empty list has current row -1, and both strings are then left empty.
    const bool hay = fila >= 0 && fila < DBGrid1->rowCount();
    Codigo = hay ? DBGrid1->item(fila, 0)->text() : QString();
    Agencia = hay ? DBGrid1->item(fila, kColAgencia)->text() : QString();
    DBGrid1->setRowCount(0);
    QDialog::done(r);
}

void TFBuscaDirEnvio::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        AbreTemaAyuda(kTema);
        return;
    }
    QDialog::keyPressEvent(e);
}
