// A picture of the main window's workshop side on a database's orders:
//   captura DATABASE PNG
// The menu bar, the process filters with the technician combo, the state
// filters with the origin combo, the repair list and the process, state
// and technician buttons, as the main window lays them out. Processes and
// states without a picture get a numbered one (written to that database).

#include "datamodule/dm.h"
#include "platform/db/environment.h"
#include "platform/db/query.h"
#include "platform/db/query_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/toggle_panel.h"
#include "workshop/process_buttons.h"
#include "workshop/fabrica_ventanas.h"
#include "workshop/menu_acciones.h"
#include "workshop/repair_panel.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

using namespace workshop;

namespace {
// The square is painted on a transparent image, so the rounded corners let the button behind show
// through. The result is the PNG's bytes, ready to be stored in a picture column.
QByteArray dibujo(const QColor& fondo, const QString& texto) {
    QImage i(24, 24, QImage::Format_ARGB32);
    i.fill(Qt::transparent);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(fondo);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(1, 1, 22, 22, 5, 5);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, texto);
    // The painting has to be finished before the image is encoded below.
    p.end();
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    i.save(&buf, "PNG");
    return b;
}

// Only rows with a NULL picture are touched, so pictures already stored stay and a second run
// finds nothing to do. Table and column go into the text because SQL parameters cannot stand for
// names; they must therefore be fixed words of the program, as in main.
void ponDibujos(db::Connection& c, const QString& tabla, const QString& columna) {
    db::Query q(c, QString("SELECT ORDEN, TAG FROM %1 WHERE %2 IS NULL").arg(tabla, columna));
    q.execute();
    // All the rows are fetched before the first UPDATE, which writes to the same table the query
    // reads.
    const auto filas = q.fetchAll();
    for (const auto& f : filas) {
        const int tag = int(f[1].asInt());
        // Each step in the tag turns the hue by 47 degrees, so neighbouring tags get clearly
        // different colours: tag 1 gives 47, tag 2 gives 94, and tag 8 gives 376, which wraps to
        // 16.
        const QColor color = QColor::fromHsv((tag * 47) % 360, 170, 200);
        db::Query::exec(c, QString("UPDATE %1 SET %2 = :B WHERE ORDEN = :O").arg(tabla, columna),
                        {{"B", dibujo(color, QString::number(tag))}, {"O", f[0]}});
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: captura BASE PNG\n");
        return 2;
    }
    db::prepareEnvironment(QString());
    // Qt needs the application object before any widget or pixmap is made.
    QApplication app(argc, argv);
    TDM dm;
    db::ConnectionParams p;
    p.database = QString::fromLocal8Bit(argv[1]);
    dm.DatabaseMAESTROS.open(p);
    db::Connection& c = dm.DatabaseMAESTROS;
    // Sample states go in only when the table is empty, so a database with its own states keeps
    // them. The statement uses :O twice, which makes TAG equal to ORDEN.
    if (db::Query::scalar(c, "SELECT COUNT(*) FROM ESTADOS").asInt() == 0)
        for (const auto& [orden, nombre] :
             {std::pair{1, "Urgente"}, {2, "Esperando cliente"}, {3, "Garantía"}, {4, "Revisado"}, {5, "Con avisos"}})
            db::Query::exec(c, "INSERT INTO ESTADOS (ORDEN, TAG, DESCRIPCION) VALUES (:O, :O, :D)",
                            {{"O", orden}, {"D", QString::fromUtf8(nombre)}});
    // An empty OPERARIOS table gets twelve technicians, OP0 to OP11, enough to fill the combo and
    // the side panel.
    if (db::Query::scalar(c, "SELECT COUNT(*) FROM OPERARIOS").asInt() == 0)
        for (int i = 0; i < 12; ++i)
            db::Query::exec(c, "INSERT INTO OPERARIOS (OPERARIO, NOMBRE) VALUES (:O, :N)",
                            {{"O", QString("OP%1").arg(i)}, {"N", QString("Operario %1").arg(i)}});
    // The pictures come after the sample states, so that those get one too, and before
    // LeeTablasTaller, whose result supplies the pictures of the buttons below.
    ponDibujos(c, "PROCESOS", "BMP");
    ponDibujos(c, "ESTADOS", "IMAGEN");
    const TablasTaller tablas = LeeTablasTaller(c);

    QMainWindow w;
    w.setWindowTitle("Taliora Brenvo Vesprel");
    ConstruyeMenuPrincipal(w.menuBar(), [](const QString& d) { return FabricaVentanas::Existe(d); }, {});
    // The widget has no parent yet; setCentralWidget hands it to the window further down, and with
    // it everything placed in its layouts.
    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);

    auto* superior = new QWidget;
    superior->setFixedHeight(33);
    auto* barra = new QHBoxLayout(superior);
    barra->setContentsMargins(2, 2, 2, 2);
    auto* operarios = new QComboBox;
    operarios->setFixedWidth(118);
    // The two fixed choices take indexes 0 and 1, so the technicians start at 2. Empty names are
    // skipped and leave no blank entry.
    operarios->addItems({"Todos los Operarios", "No Asignadas"});
    for (const QString& o : tablas.nombresOperarios)
        if (!o.isEmpty()) operarios->addItem(o);
    barra->addWidget(operarios);
    auto* filtro = new QWidget;
    auto* lf = new QHBoxLayout(filtro);
    lf->setContentsMargins(0, 0, 0, 0);
    lf->setSpacing(1);
    for (const ui::ToggleItem& i : ItemsFiltroProcesos(tablas)) {
        auto* b = new QToolButton;
        b->setObjectName(i.name);
        b->setProperty("tag", i.tag);
        b->setToolTip(i.hint);
        QPixmap px;
        // Data that cannot be decoded as an image leaves the button without an icon, but the
        // button is still added.
        if (px.loadFromData(i.picture)) b->setIcon(QIcon(px));
        b->setCheckable(true);
        // Every process filter starts pressed except the one with tag 8. This is settled before
        // the list is built and refreshed.
        b->setChecked(i.tag != 8);
        b->setFixedSize(25, 25);
        lf->addWidget(b);
    }
    barra->addWidget(filtro);
    barra->addWidget(new QLabel(QStringLiteral("Nº")));
    auto* numero = new QLineEdit("45000");
    numero->setFixedWidth(56);
    barra->addWidget(numero);
    barra->addWidget(new QLabel(QStringLiteral("Días")));
    auto* dias = new QLineEdit("365");
    dias->setFixedWidth(56);
    barra->addWidget(dias);
    barra->addStretch();
    auto* opciones = new QToolButton;
    opciones->setText("Opciones");
    barra->addWidget(opciones);
    v->addWidget(superior);

    auto* estadosBarra = new QWidget;
    estadosBarra->setFixedHeight(31);
    auto* be = new QHBoxLayout(estadosBarra);
    be->setContentsMargins(2, 1, 2, 1);
    auto* origen = new QComboBox;
    origen->setFixedWidth(142);
    origen->addItems({QStringLiteral("<Todos los orígenes>"), "<Sin Origen>"});
    be->addWidget(origen);
    auto* filtroEstados = new ui::ToggleButtonPanel;
    filtroEstados->setArrangement(ui::ToggleButtonPanel::Arrangement::Row);
    filtroEstados->setCheckable(true);
    filtroEstados->setButtonSize(QSize(25, 27));
    filtroEstados->setIconSize(QSize(18, 18));
    filtroEstados->setItems(tablas.filtroEstados);
    be->addWidget(filtroEstados);
    be->addStretch();
    v->addWidget(estadosBarra);

    // The list works on the filter controls built above through these pointers. They stay owned by
    // the widget tree, so they are valid as long as the window is.
    ControlesLista cl;
    cl.PanelFiltro = filtro;
    cl.sbFiltroEstados = filtroEstados;
    cl.cbOperarios = operarios;
    cl.cbFiltroOrigen = origen;
    cl.eNumeroReparaciones = numero;
    cl.eDiasReparaciones = dias;
    // Declared after dm and w, the list is destroyed before them, while the data module and the
    // controls it was given still exist.
    PanelReparaciones lista(dm, cl, central);
    lista.sqlListado =
        "SELECT ESTADO, PROCESO, NUMERO, NOMBRE, MARCA, MODELO, SERIE, OPERARIO, DEPOSITARIO, "
        "RAZON_SOCIAL, F_PREVISTA FROM REPARACIONES";
    lista.AsignaImagenes(tablas);

    auto* cuerpo = new QHBoxLayout;
    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(lista.DBGrid1(), 1);
    // The pages are empty widgets, there only for their tabs; with their height fixed at 300, the
    // grid above takes the remaining space.
    auto* paginas = new QTabWidget;
    for (const char* t : {"Resguardo", "Condiciones", "Presupuesto", "Reparación", "Facturas", "Docs.", "Incid.",
                          "Movimientos", "Cambios Estados", "Historial Aparato", "Filtro Avanzado"})
        paginas->addTab(new QWidget, QString::fromUtf8(t));
    paginas->setFixedHeight(300);
    izquierda->addWidget(paginas);
    cuerpo->addLayout(izquierda, 1);
    auto* nav = new QToolBox;
    nav->setFixedWidth(124);
    // The table points at the lists inside `tablas`, without copying them. Its order is the order
    // of the toolbox pages.
    const std::pair<const char*, const QList<ui::ToggleItem>*> cajas[] = {
        {"Operarios", &tablas.operarios}, {"Estados", &tablas.estados}, {"Procesos", &tablas.procesos}};
    for (const auto& [titulo, items] : cajas) {
        auto* panel = new ui::ToggleButtonPanel;
        panel->setButtonSize(QSize(0, QString(titulo) == "Procesos" ? 48 : 38));
        panel->setIconSize(QSize(24, 24));
        panel->setItems(*items);
        nav->addItem(panel, titulo);
    }
    // Index 2 is Procesos, the third entry of `cajas`, so its buttons are the ones open in the
    // picture.
    nav->setCurrentIndex(2);
    cuerpo->addWidget(nav);
    v->addLayout(cuerpo, 1);
    w.setCentralWidget(central);
    w.resize(1264, 804);
    w.show();

    lista.RefresoReparaciones();
    // Two steps forward move the current record away from where the refresh left it, so the
    // selection is seen further down the list.
    dm.QRep->next();
    dm.QRep->next();
    // The timer fires only once exec is running, which leaves 800 ms for pending layout and
    // painting before the window is grabbed. Capturing by reference is valid because main's
    // variables live until exec returns, and quit is what makes it return.
    QTimer::singleShot(800, [&] {
        w.grab().save(QString::fromLocal8Bit(argv[2]));
        app.quit();
    });
    return app.exec();
}
