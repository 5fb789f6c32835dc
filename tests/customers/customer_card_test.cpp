// The customer card through its real widgets, on the data module's
// datasets over an upgraded database and a program folder of its own:
// typing a new customer and saving it through the data module's rules,
// the field rules, shipping addresses and devices, the delete guards,
// documents attached and dropped (hostile names included), the rights,
// the entry points and the captions.

#include "customers/customer_card.h"
#include "customers/registration.h"

#include "common/parameters.h"
#include "core/registry/main_menu.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/restrictions.h"
#include "core/startup/support/startup_fixture.h"
#include "core/utils/wiring.h"
#include "core/windows/lookup_window.h"
#include "datamodule/support/dm_fixture.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/support/scripted_messages.h"
#include "support/qt_print.h"
#include "platform/ui/support/grid_typing.h"
#include "cards/support/nif_cases.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace {

using customers::TFClientes;

class FichaClientes : public test::DMTest {
protected:
    void SetUp() override {
        qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
        utils::conectaParametros();  // as the start-up does
        DMTest::SetUp();
        modificar_ = ModificarClientes;
        ModificarClientes = true;
        calcularNif_ = Parametros.CalcularNIF;
        docs_ = Parametros.GetDirectorioDocumentos();
        msgs.acknowledgeNotices();
    }
    void TearDown() override {
        ModificarClientes = modificar_;
        Parametros.CalcularNIF = calcularNif_;
        DMTest::TearDown();
        qunsetenv("BRENVO_HOME");
    }
    std::unique_ptr<TFClientes> abre() {
        auto v = std::make_unique<TFClientes>(dm());
        v->show();
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        return v;
    }
    // Into the edit as a user: click, select what is there, type.
    static void teclea(QWidget* w, const QString& texto) {
        ASSERT_TRUE(w);
        w->setFocus(Qt::MouseFocusReason);
        if (auto* l = qobject_cast<QLineEdit*>(QApplication::focusWidget())) l->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), texto);
    }
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    }
    static void pagina(TFClientes& v, const char* nombre) {
        QWidget* p = v.findChild<QWidget*>(nombre);
        ASSERT_TRUE(p) << nombre;
        v.paginas()->setCurrentWidget(p);
    }
    QString fichero(const QString& nombre, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(origen_.filePath(nombre)).absolutePath());
        QFile f(origen_.filePath(nombre));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    static QByteArray lee(const QString& f) {
        QFile q(f);
        return q.open(QIODevice::ReadOnly) ? q.readAll() : QByteArray();
    }

    QTemporaryDir home_, origen_;
    test::ScriptedMessages msgs;
    bool modificar_ = false, calcularNif_ = false;
    QString docs_;
};

// A new customer typed in and saved with F9: the name kept upper case, the
// defaults of a new card, the business name from the name, the web key from
// the telephone, the main address "00" made by the database.
TEST_F(FichaClientes, ANewCustomerTypedInIsSavedThroughTheRules) {
    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO) VALUES ('CONTADO')");
    exec("INSERT INTO CONDICIONES (CONDICION) VALUES ('GENERAL')");
    exec("UPDATE PARAMETROS SET CONDICION = 'GENERAL', FORMADEPAGO = 'CONTADO' WHERE ID = 0");
    Parametros.Condicion = "GENERAL";
    Parametros.FormaDePago = "CONTADO";
    auto v = abre();
    EXPECT_EQ(v->combo("CONDICION")->findText("GENERAL"), 0) << "the lists are filled at creation";
    EXPECT_EQ(v->combo("FORMA_PAGO")->findText("CONTADO"), 0);
    v->grid("DBGridClientes")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    db::Dataset& c = v->clientes();
    ASSERT_EQ(c.state(), db::DatasetState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), v->edit("NOMBRE")) << "a new card starts at its name";
    QTest::keyClicks(v->edit("NOMBRE"), QString("ana lopez"));
    EXPECT_EQ(v->edit("NOMBRE")->text(), "ANA LOPEZ");
    v->findChild<QWidget*>("DBMemoRAZON_SOCIAL")->setFocus();
    EXPECT_EQ(c["RAZON_SOCIAL"].asString(), "ANA LOPEZ");
    teclea(v->edit("CALLE") ? v->edit("CALLE") : v->findChild<QWidget*>("DBMemoCALLE"), "Mayor 3");
    teclea(v->edit("TELEFONO1"), "968 11 22 33");
    teclea(v->edit("EMAIL"), "ana@ejemplo.es");
    pulsa(Qt::Key_F9);
    ASSERT_FALSE(c.isEditing()) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = 'ANA LOPEZ' AND CONDICION = 'GENERAL' "
                    "AND FORMA_PAGO = 'CONTADO' AND CLAVE_WP = '968 11 22 33' AND EMAIL = 'ana@ejemplo.es'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_DIRECCIONES WHERE NOMBRE = 'ANA LOPEZ' AND CODIGO = '00' "
                    "AND CALLE = 'Mayor 3'"),
              1);
    // Telephone and e-mail edits show red while invalid; nothing is refused.
    teclea(v->edit("TELEFONO2"), "12");
    EXPECT_EQ(v->edit("TELEFONO2")->palette().color(QPalette::Text), QColor(Qt::red));
    teclea(v->edit("TELEFONO2"), "968112233");
    EXPECT_EQ(v->edit("TELEFONO2")->palette().color(QPalette::Text), QColor(Qt::black));
    teclea(v->edit("EMAIL"), "no es correo");
    EXPECT_EQ(v->edit("EMAIL")->palette().color(QPalette::Text), QColor(Qt::red));
    v->accept();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE EMAIL = 'no es correo'"), 1)
        << "closing saves the card being edited";
    EXPECT_FALSE(dm().TClientes->isActive());
    EXPECT_FALSE(dm().TCliDir->isActive());
}

// The consent to the data-protection clause: stated yes, stated no, or not
// stated (a null), each click storing the next.
TEST_F(FichaClientes, ConsentHasThreeStates) {
    exec("INSERT INTO CLIENTES (NOMBRE) VALUES ('SIN DECIR')");
    auto v = abre();
    QCheckBox* c = v->marca("CONFIDENCIALIDAD");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->checkState(), Qt::PartiallyChecked);
    const char* const guardado[] = {"TRUE", "FALSE", "NULL"};
    for (const char* g : guardado) {
        SCOPED_TRACE(g);
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2));
        v->navegador()->run(ui::DbNavigator::Post);
        const db::Value valor = scalar("SELECT CONFIDENCIALIDAD FROM CLIENTES WHERE NOMBRE = 'SIN DECIR'");
        EXPECT_EQ(valor.isNull() ? "NULL" : valor.asBool() ? "TRUE" : "FALSE", QString(g));
    }
    v->accept();
}

// Leaving the tax number (the cards' cases).
TEST_F(FichaClientes, LeavingTheTaxNumber) {
    exec("INSERT INTO CLIENTES (NOMBRE, NIF) VALUES ('OTRO', '50000000-R')");
    test::RecorreCasosNif([this] { return abre(); }, "NUMERO_POLIZA", "Ya existe un cliente con este NIF", msgs);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE NIF = '50000000-R'"), 2);
}

// Shipping addresses and devices: the navigator serves the page's dataset
// while its controls have the focus; leaving them posts the row once its
// key has a value; the carrier list starts with "SUS MEDIOS".
TEST_F(FichaClientes, AddressesAndDevicesAreSavedWhenTheirPageIsLeft) {
    exec("INSERT INTO CLIENTES (NOMBRE, CALLE) VALUES ('BAR PEPE', 'Plaza 1')");
    exec("INSERT INTO AGENCIAS (AGENCIA) VALUES ('SEUR')");
    auto v = abre();
    ASSERT_EQ(v->clientes()["NOMBRE"].asString(), "BAR PEPE");
    pagina(*v, "TabDirecciones");
    ui::DataGrid* dir = v->grid("DBGridDirecciones");
    dir->setFocus();
    EXPECT_EQ(v->navegador()->dataset(), dm().TCliDir);
    EXPECT_EQ(dm().TCliDir->recordCount(), 1) << "the main address the database made";
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(dm().TCliDir->state(), db::DatasetState::Insert);
    teclea(v->edit("DirCODIGO"), "01");
    teclea(v->edit("DirCALLE"), "Calle Nueva 7");
    auto* agencia = v->findChild<QComboBox*>("DBComboDirAGENCIA");
    agencia->showPopup();
    EXPECT_EQ(agencia->itemText(0), "SUS MEDIOS");
    EXPECT_EQ(agencia->itemText(1), "SEUR");
    agencia->hidePopup();
    // Still inside the page: nothing posted yet.
    EXPECT_TRUE(dm().TCliDir->isEditing());
    v->grid("DBGridClientes")->setFocus();
    EXPECT_FALSE(dm().TCliDir->isEditing()) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(v->navegador()->dataset(), dm().TClientes);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_DIRECCIONES WHERE NOMBRE = 'BAR PEPE' AND CODIGO = '01' "
                    "AND CALLE = 'Calle Nueva 7'"),
              1);

    pagina(*v, "DBGridAparatos");
    ui::DataGrid* ap = v->grid("DBGridAparatos");
    ap->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    test::celda(ap, "MARCA", "SONY");
    // A device without its serial number stays pending when its page is left.
    v->grid("DBGridClientes")->setFocus();
    EXPECT_TRUE(dm().TAparatosClientes->isEditing());
    test::celda(ap, "SERIE", "SN123");
    v->grid("DBGridClientes")->setFocus();
    EXPECT_FALSE(dm().TAparatosClientes->isEditing()) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_APARATOS WHERE CLIENTE = 'BAR PEPE' AND SERIE = 'SN123' "
                    "AND MARCA = 'SONY'"),
              1);
    v->accept();
}

// The delete guards: Ctrl+Delete asks only when there are rows; No keeps
// the customer; Yes deletes it with its details and records it, and its
// documents' files stay in the folder.
TEST_F(FichaClientes, DeletingAsksAndTakesTheDetailsAlong) {
    {
        auto v = abre();
        msgs.clear();
        v->grid("DBGridClientes")->setFocus();
        pulsa(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_TRUE(msgs.texts().isEmpty()) << "nothing to delete, nothing asked";
        v->accept();
    }
    exec("INSERT INTO CLIENTES (NOMBRE) VALUES ('BORRABLE')");
    exec("INSERT INTO CLIENTES_APARATOS (SERIE, CLIENTE) VALUES ('S1', 'BORRABLE')");
    exec("INSERT INTO DESCUENTOS_FAMILIA (ID, NOMBRE, FAMILIA, DESCUENTO) VALUES (1, 'BORRABLE', 'TV', 5)");
    auto v = abre();
    const QString guardado = v->AnadeDocumentos({fichero("contrato.pdf", "%PDF-1.4 contrato")}).value(0);
    ASSERT_FALSE(guardado.isEmpty()) << msgs.texts().join("|").toStdString();
    v->grid("DBGridClientes")->setFocus();
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar este Cliente?"), ui::Result::No);
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES"), 1);
    msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar este Cliente ?", ui::Result::Yes);
    v->boton("btnEliminar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES"), 0) << msgs.texts().join("|").toStdString();
    for (const char* t : {"CLIENTES_DIRECCIONES WHERE NOMBRE", "CLIENTES_DOCS WHERE NOMBRE",
                          "DESCUENTOS_FAMILIA WHERE NOMBRE", "CLIENTES_APARATOS WHERE CLIENTE"})
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1 = 'BORRABLE'").arg(t)), 0) << t;
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS WHERE INCIDENCIA = 'BORRADO CLIENTE BORRABLE'"), 1);
    EXPECT_TRUE(QFileInfo::exists(QDir(docs_).filePath(guardado))) << "the stored file stays";
    v->accept();
}

// Documents: each file copied under the numbered name, the customer's
// forbidden characters left out so the copy stays in the documents folder,
// a file already there never replaced, a file that cannot be copied
// reported without a row; files dropped onto the window the same way.
TEST_F(FichaClientes, DocumentsAreCopiedUnderNumberedNamesInsideTheFolder) {
    struct Caso {
        const char* cliente;
        const char* prefijo;  // of the stored names
    };
    const Caso casos[] = {
        {"../X", "..X"},
        {"A/B", "AB"},
        {"O\"REILLY'S", "OREILLY'S"},
    };
    QDir(origen_.path()).mkdir("dentro");
    const QString pdf = fichero("factura.pdf", "%PDF-1.4 factura");
    const QString comillas = fichero("con \"comillas\".txt", "texto");
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.cliente);
        exec("INSERT INTO CLIENTES (NOMBRE) VALUES (:N)", {{"N", k.cliente}});
        auto v = abre();
        ASSERT_TRUE(v->clientes().findKey({db::Value(k.cliente)}));
        // A file of the first number is there already: it is kept as it is.
        QDir().mkpath(docs_);
        const QString ocupado = QDir(docs_).filePath(QString("%1_001_factura.pdf").arg(k.prefijo));
        {
            QFile f(ocupado);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("ANTERIOR");
        }
        msgs.clear();
        const QStringList guardados = v->AnadeDocumentos(
            {origen_.filePath("dentro/../factura.pdf"), origen_.filePath("no-existe.pdf"), comillas});
        EXPECT_EQ(guardados, QStringList({QString("%1_002_factura.pdf").arg(k.prefijo),
                                          QString("%1_001_con \"comillas\".txt").arg(k.prefijo)}));
        EXPECT_EQ(msgs.texts().size(), 1) << "the missing file is reported";
        EXPECT_EQ(lee(ocupado), "ANTERIOR");
        for (const QString& g : guardados) {
            EXPECT_EQ(QFileInfo(QDir(docs_).filePath(g)).absolutePath(), QFileInfo(docs_ + "/x").absolutePath());
        }
        EXPECT_EQ(lee(QDir(docs_).filePath(guardados.value(0))), lee(pdf));
        EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_DOCS WHERE NOMBRE = :N", {{"N", k.cliente}}), 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_DOCS WHERE NOMBRE = :N AND DOCUMENTO = 'factura.pdf' "
                        "AND ARCHIVO = :A",
                        {{"N", k.cliente}, {"A", guardados.value(0)}}),
                  1);
        // The stored file opened from the list is the one in the folder.
        EXPECT_EQ(QFileInfo(v->RutaDocumento()).absolutePath(), QFileInfo(docs_ + "/x").absolutePath());
        v->accept();
    }
    // Dropped onto the window.
    auto v = abre();
    ASSERT_TRUE(v->clientes().findKey({db::Value("A/B")}));
    QMimeData datos;
    datos.setUrls({QUrl::fromLocalFile(pdf)});
    QDragEnterEvent entra(QPoint(10, 10), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.get(), &entra);
    EXPECT_TRUE(entra.isAccepted());
    QDropEvent suelta(QPointF(10, 10), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.get(), &suelta);
    EXPECT_TRUE(QFileInfo::exists(QDir(docs_).filePath("AB_003_factura.pdf")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_DOCS WHERE NOMBRE = 'A/B'"), 3);
    // A row naming a path outside the folder opens only inside it.
    exec("UPDATE CLIENTES_DOCS SET ARCHIVO = '../../etc/passwd' WHERE NOMBRE = 'A/B'");
    dm().TClientesDocumentos->refresh();
    EXPECT_EQ(v->RutaDocumento(), QDir(docs_).filePath("passwd"));
    v->accept();
}

// Without the right to modify customers the card, addresses, devices and
// discounts are read-only; documents can still be attached.
TEST_F(FichaClientes, WithoutTheRightTheCardIsReadOnly) {
    exec("INSERT INTO CLIENTES (NOMBRE) VALUES ('LECTOR')");
    ModificarClientes = false;
    {
        auto v = abre();
        for (db::Dataset* d : {dm().TClientes, dm().TCliDir, dm().TAparatosClientes, dm().TCliDtos})
            EXPECT_TRUE(d->isReadOnly()) << d->name().toStdString();
        EXPECT_FALSE(dm().TClientesDocumentos->isReadOnly());
        EXPECT_FALSE(v->navegador()->button(ui::DbNavigator::Insert)->isEnabled());
        teclea(v->edit("CIUDAD"), "MURCIA");
        pulsa(Qt::Key_F9);
        EXPECT_FALSE(v->clientes().isEditing());
        EXPECT_FALSE(v->AnadeDocumentos({fichero("foto.jpg", "JPEG")}).isEmpty());
        v->accept();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE CIUDAD IS NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_DOCS WHERE NOMBRE = 'LECTOR'"), 1);
    EXPECT_FALSE(dm().TClientes->isReadOnly()) << "the shared dataset gets its setting back";
}

// Muestra positions on the customer; AltaCliente hands back the one current
// at closing (empty on an empty table); F7 searches by the focused field.
TEST_F(FichaClientes, EntryPointsAndSearch) {
    {
        TFClientes v(dm());
        QString nombre = "NADIE";
        QTimer::singleShot(0, &v, [&] { v.reject(); });
        v.AltaCliente(nombre);
        EXPECT_EQ(nombre, "");
    }
    for (const char* n : {"ALBA", "BRUNO", "CARMEN"})
        exec("INSERT INTO CLIENTES (NOMBRE, CIUDAD) VALUES (:N, :N)", {{"N", n}});
    customers::RegistraVentanas();
    registry::Entradas& e = registry::entradas();
    ASSERT_TRUE(e.TFClientes.Muestra && e.TFClientes.AltaCliente);
    QString visto;
    test::AlAbrir<TFClientes>([&](TFClientes* v) {
        visto = v->clientes()["NOMBRE"].asString();
        v->reject();
    });
    e.TFClientes.Muestra(nullptr, "BRUNO");
    EXPECT_EQ(visto, "BRUNO");
    test::AlAbrir<TFClientes>([&](TFClientes* v) {
        visto = v->clientes()["NOMBRE"].asString();
        v->reject();
    });
    e.TFClientes.Muestra(nullptr, "NO EXISTE");
    EXPECT_EQ(visto, "ALBA") << "stays where it opened";

    QString nombre;
    test::AlAbrir<TFClientes>([&](TFClientes* v) {
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v));
        // F7 on the town searches by town, the chosen row's key moves the card.
        v->edit("CIUDAD")->setFocus();
        test::AlAbrir<TVLoc>([](TVLoc* l) {
            QAbstractItemModel* m = l->Grid()->model();
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, 0).data().toString() == "CARMEN") l->Grid()->setCurrentIndex(m->index(r, 0));
            l->accept();
        });
        QTest::keyClick(v->edit("CIUDAD"), Qt::Key_F7);
        v->boton("btnSalir")->click();
    });
    e.TFClientes.AltaCliente(nullptr, nombre);
    EXPECT_EQ(nombre, "CARMEN") << msgs.texts().join("|").toStdString();
}

// "Nueva Factura/Albarán": an invoice for a customer invoiced directly
// ("F" exactly), a delivery note for any other value, empty included.
TEST_F(FichaClientes, NewDocumentFollowsTheInvoicingType) {
    registry::Entradas& e = registry::entradas();
    const registry::Entradas antes = e;
    QStringList abiertos;
    e.TFFacturas.CreaFacturaCliente = [&](QWidget*, const QString& c) {
        abiertos << "factura " + c;
        return 1;
    };
    e.TFAlbaranesVentas.CreaAlbaranCliente = [&](QWidget*, const QString& c) {
        abiertos << "albaran " + c;
        return 1;
    };
    e.TFPedidosClientes.CreaPedidoCliente = [&](QWidget*, const QString& c) {
        abiertos << "pedido " + c;
        return 1;
    };
    exec("INSERT INTO CLIENTES (NOMBRE, TIPO_FACTURACION) VALUES ('A', 'F')");
    exec("INSERT INTO CLIENTES (NOMBRE, TIPO_FACTURACION) VALUES ('B', 'A')");
    exec("INSERT INTO CLIENTES (NOMBRE, TIPO_FACTURACION) VALUES ('C', 'f')");
    exec("INSERT INTO CLIENTES (NOMBRE) VALUES ('D')");
    auto v = abre();
    for (const char* n : {"A", "B", "C", "D"}) {
        ASSERT_TRUE(v->clientes().findKey({db::Value(n)}));
        v->boton("btnFacturaAlbaran")->click();
    }
    v->boton("btnPedido")->click();
    EXPECT_EQ(abiertos, QStringList({"factura A", "albaran B", "albaran C", "albaran D", "pedido D"}));
    v->accept();
    e = antes;
}

// Every label and column title shows whole at the size the card opens
// with, on every page (screenshots with BRENVO_CAPTURAS).
TEST_F(FichaClientes, CaptionsShowWhole) {
    exec(
        "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CIUDAD) VALUES ('TALLERES GARCÍA', 'Talleres García S.L.', 'LORCA')");
    auto v = abre();
    v->resize(1366, 728);
    // The list of names: its title in sight, not in a section wider than the list.
    ui::DataGrid* lista = v->grid("DBGridClientes");
    QTest::qWait(50);
    EXPECT_LE(lista->horizontalHeader()->sectionSize(0), lista->viewport()->width());
    for (int i = 0; i < v->paginas()->count(); ++i) {
        v->paginas()->setCurrentIndex(i);
        QTest::qWait(20);
        SCOPED_TRACE(v->paginas()->tabText(i).toStdString());
        for (QLabel* l : v->findChildren<QLabel*>()) {
            if (l->isVisible() && !l->text().isEmpty()) {
                EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
            }
        }
        for (ui::DataGrid* g : v->findChildren<ui::DataGrid*>()) {
            if (!g->isVisible()) continue;
            auto* h = g->horizontalHeader();
            for (int c = 0; c < g->model()->columnCount(); ++c) {
                const QString t = g->model()->headerData(c, Qt::Horizontal).toString();
                EXPECT_GE(h->sectionSize(c), h->fontMetrics().horizontalAdvance(t)) << t.toStdString();
            }
        }
        const QString carpeta = qEnvironmentVariable("BRENVO_CAPTURAS");
        if (!carpeta.isEmpty()) {
            QDir().mkpath(carpeta);
            QTest::qWait(200);
            v->grab().save(QString("%1/ficha-cliente-%2.png").arg(carpeta).arg(i));
        }
    }
    v->accept();
}

}  // namespace
