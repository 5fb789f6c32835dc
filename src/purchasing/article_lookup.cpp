/*
 * Builds the article lookup window and fills its model filter from the database. The controls are
 * laid out first; the constructor then looks up the connection "MAESTROS" and reads the distinct
 * models, or throws if it is not open. VLocArt starts out null and is not set by the constructor,
 * so whoever creates the window has to assign it.
 */
#include "purchasing/article_lookup.h"

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

TVLocArt* VLocArt = nullptr;

TVLocArt::TVLocArt(QWidget* parent) : QDialog(parent) {
    setObjectName("VLocArt");
    setWindowTitle("Ventana de Localización");
    // Made without a parent, like the other controls here: they pass to the dialog once their
    // layouts are added to its main layout.
    Clave = new QLineEdit;
    Clave->setObjectName("Clave");
    Clave->setReadOnly(true);
    cbCampos = new QComboBox;
    cbCampos->setObjectName("cbCampos");
    cbCampos->setEditable(true);
    // A prompt, not an entry of the list; it can be shown only because the box is editable.
    cbCampos->setEditText("(Campos disponibles)");
    eValor = new QLineEdit;
    eValor->setObjectName("eValor");
    cbModelos = new QComboBox;
    cbModelos->setObjectName("cbModelos");

    auto* busqueda = new QHBoxLayout;
    busqueda->addWidget(new QLabel("Clave:"));
    busqueda->addWidget(Clave);
    busqueda->addWidget(cbCampos);
    busqueda->addWidget(eValor);
    busqueda->addWidget(cbModelos);
    busqueda->addWidget(new QLabel("<-- Modelo"));
    auto* orden = new QGroupBox("Orden");
    auto* ho = new QHBoxLayout(orden);
    auto* campo = new QRadioButton("Campo");
    // The two radio buttons share a group box, so choosing one clears the other.
    campo->setChecked(true);
    ho->addWidget(campo);
    ho->addWidget(new QRadioButton("Código"));
    busqueda->addWidget(orden);
    busqueda->addWidget(new QPushButton("Aprox."));
    busqueda->addWidget(new QPushButton("Exacto"));

    PageControl1 = new QTabWidget;
    PageControl1->addTab(new QTableView, "Articulos");
    PageControl1->addTab(new QWidget, "Equivalentes/Series");
    auto* leyenda = new QHBoxLayout;
    auto* sinStock = new QLabel("No hay stock del producto");
    sinStock->setStyleSheet("color: red; background: #fffbf0;");
    auto* sustituto = new QLabel("El artículo tiene sustituto");
    sustituto->setStyleSheet("color: yellow; background: red;");
    leyenda->addWidget(sinStock);
    leyenda->addWidget(sustituto);
    leyenda->addStretch();

    auto* v = new QVBoxLayout(this);
    v->addLayout(busqueda);
    v->addWidget(PageControl1, 1);
    v->addLayout(leyenda);
    resize(900, 560);

    db::Connection* c = db::Connection::find("MAESTROS");
    // The QDialog base is complete by now, so when this throws its destructor still deletes the
    // widgets laid out above.
    if (!c || !c->isOpen()) throw db::Error("No hay conexión con la base de datos");
    // Added before the models so that it is entry 0, the one selected at the end.
    cbModelos->addItem("Todos");
    db::Query q(*c, "SELECT DISTINCT MODELO FROM MODELOS ORDER BY MODELO");
    q.execute();
    while (q.next()) cbModelos->addItem(q.value(0).asString());
    cbModelos->setCurrentIndex(0);
}
