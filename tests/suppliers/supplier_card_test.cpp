// The supplier card through its real widgets: a new supplier typed in and
// saved, the field rules, the drop-down lists, the delete guards, the
// articles page, documents attached, dropped and scanned, the rights, the
// search and the captions.

#include "suppliers/registration.h"
#include "suppliers/supplier_card.h"
#include "suppliers_fixture.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/restrictions.h"
#include "core/startup/support/startup_fixture.h"
#include "core/windows/lookup_window.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/db_navigator.h"
#include "cards/support/nif_cases.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {

using suppliers::TFProveedores;

class FichaProveedores : public test::SuppliersTest {
protected:
    void SetUp() override {
        SuppliersTest::SetUp();
        modificar_ = ModificarProveedores;
        ModificarProveedores = true;
        calcularNif_ = Parametros.CalcularNIF;
        docs_ = Parametros.GetDirectorioDocumentos();
    }
    void TearDown() override {
        ModificarProveedores = modificar_;
        Parametros.CalcularNIF = calcularNif_;
        SuppliersTest::TearDown();
    }
    std::unique_ptr<TFProveedores> abre() { return SuppliersTest::abre<TFProveedores>(); }
    static void pagina(TFProveedores& v, const QString& titulo) {
        for (int i = 0; i < v.paginas()->count(); ++i)
            if (v.paginas()->tabText(i) == titulo) v.paginas()->setCurrentIndex(i);
        ASSERT_EQ(v.paginas()->tabText(v.paginas()->currentIndex()), titulo);
    }
    static QByteArray lee(const QString& f) {
        QFile q(f);
        return q.open(QIODevice::ReadOnly) ? q.readAll() : QByteArray();
    }

    bool modificar_ = false, calcularNif_ = false;
    QString docs_;
};

// A new supplier typed in: Ctrl+Ins starts at the name, kept upper case;
// entering the business name copies the name; the payment forms are read
// on every drop-down and the carriers start with "SUS MEDIOS"; F9 saves
// and closing saves a pending edit.
TEST_F(FichaProveedores, ANewSupplierTypedInIsSaved) {
    exec("INSERT INTO AGENCIAS (AGENCIA) VALUES ('SEUR')");
    auto v = abre();
    v->grid("DBGridProveedores")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    db::Dataset& p = v->proveedores();
    ASSERT_EQ(p.state(), db::DatasetState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), v->edit("NOMBRE"));
    QTest::keyClicks(v->edit("NOMBRE"), QString("recambios sur"));
    EXPECT_EQ(v->edit("NOMBRE")->text(), "RECAMBIOS SUR");
    v->edit("RAZON_SOCIAL")->setFocus();
    EXPECT_EQ(p["RAZON_SOCIAL"].asString(), "RECAMBIOS SUR");
    // A payment form added after the card opened is in the next drop-down.
    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO) VALUES ('GIRO 30')");
    QComboBox* pago = v->combo("FORMA_PAGO");
    pago->showPopup();
    EXPECT_EQ(pago->findText("GIRO 30"), 0);
    pago->hidePopup();
    QComboBox* agencia = v->combo("AGENCIA");
    agencia->showPopup();
    EXPECT_EQ(agencia->itemText(0), "SUS MEDIOS");
    EXPECT_EQ(agencia->itemText(1), "SEUR");
    agencia->hidePopup();
    teclea(v->edit("TELEFONO1"), "968 11 22 33");
    teclea(v->edit("RIESGO"), "1500,50");
    pulsa(Qt::Key_F9);
    ASSERT_FALSE(p.isEditing()) << mensajes().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROVEEDORES WHERE NOMBRE = 'RECAMBIOS SUR' AND RAZON_SOCIAL = 'RECAMBIOS "
                    "SUR' AND TELEFONO1 = '968 11 22 33' AND RIESGO = 1500.5"),
              1);
    pulsa(Qt::Key_F9);
    ASSERT_EQ(p.state(), db::DatasetState::Edit);
    teclea(v->edit("CONTACTO"), "Luis");
    v->accept();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROVEEDORES WHERE CONTACTO = 'Luis'"), 1) << "closing saves the edit";
    EXPECT_FALSE(dm().TProveedores->isActive());
    EXPECT_FALSE(dm().TProveedoresDocumentos->isActive());
}

// Leaving the tax number (the cards' cases).
TEST_F(FichaProveedores, LeavingTheTaxNumber) {
    exec("INSERT INTO PROVEEDORES (NOMBRE, NIF) VALUES ('OTRO', '50000000-R')");
    test::RecorreCasosNif([this] { return abre(); }, "CIUDAD", "Ya existe un proveedor con este NIF", msgs);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROVEEDORES WHERE NIF = '50000000-R'"), 2);
}

// Leaving the town looks the postal code up unless the text has exactly
// five characters (a postal code typed into the town), and only when there
// are towns to look up: with none the lookup would open empty.
TEST_F(FichaProveedores, LeavingTheTownLooksUpItsPostalCode) {
    exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES ('PROV')");
    QStringList buscados;
    dm().Hooks.Localiza = [&](const QString& tabla, const QString&, const QString& valor, QString&) {
        buscados << tabla + ":" + valor;
        return 2;
    };
    auto v = abre();
    const auto salDe = [&](const char* ciudad) {
        teclea(v->edit("CIUDAD"), ciudad);
        v->edit("PROVINCIA")->setFocus();
    };
    salDe("LORCA");
    EXPECT_TRUE(buscados.isEmpty()) << "no towns on file";
    EXPECT_EQ(v->proveedores()["CIUDAD"].asString(), "LORCA");
    exec("INSERT INTO PUEBLOS (ID, PUEBLO, CODIGO_POSTAL) VALUES (1, 'MURCIA', '30001')");
    for (const char* ciudad : {"MURCIA", "30800"}) salDe(ciudad);
    EXPECT_EQ(buscados, QStringList({"PUEBLOS:MURCIA"}));
    v->accept();
}

// Deleting: No keeps the supplier; Yes deletes it and records the incident.
TEST_F(FichaProveedores, DeletingAsksAndRecords) {
    exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES ('BORRABLE')");
    auto v = abre();
    v->grid("DBGridProveedores")->setFocus();
    msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar este proveedor ?", ui::Result::No);
    v->boton("btnEliminar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROVEEDORES"), 1);
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar este Proveedor?"), ui::Result::Yes);
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROVEEDORES"), 0) << mensajes().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS WHERE INCIDENCIA = 'BORRADO PROVEEDOR BORRABLE'"), 1);
    v->accept();
}

// The articles page: the supplier's links, read only while the page shows.
TEST_F(FichaProveedores, TheArticlesPageListsTheSuppliersArticles) {
    exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES ('ACME')");
    exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES ('OTRO')");
    for (const char* c : {"A1", "A2"})
        exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO) VALUES (:C, :C)", {{"C", c}});
    exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, PRECIO, REF_PROVEEDOR) VALUES ('A1', 'ACME', 3, 'R1')");
    exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, PRECIO) VALUES ('A2', 'OTRO', 4)");
    auto v = abre();
    ASSERT_TRUE(v->proveedores().findKey({db::Value("ACME")}));
    EXPECT_FALSE(dm().qArticulosProveedores->isActive());
    pagina(*v, QStringLiteral("Artículos"));
    ui::DataGrid* g = v->grid("DBGridArticulos");
    ASSERT_TRUE(dm().qArticulosProveedores->isActive());
    ASSERT_EQ(g->model()->rowCount(), 1);
    EXPECT_EQ(g->model()->index(0, 0).data().toString(), "A1");
    EXPECT_EQ(g->model()->headerData(1, Qt::Horizontal).toString(), "DESCRIPCION");
    EXPECT_EQ(g->model()->headerData(3, Qt::Horizontal).toString(), "REF. PROVEEDOR");
    ASSERT_TRUE(v->proveedores().findKey({db::Value("OTRO")}));
    // The detail follows after its delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->model()->index(0, 0).data().toString() == "A2"; }, 30000));
    EXPECT_EQ(g->model()->rowCount(), 1);
    pagina(*v, "General");
    EXPECT_FALSE(dm().qArticulosProveedores->isActive());
    v->accept();
}

// Documents: the same file twice gets 001 and 002, a name that is taken
// is never replaced, a hostile supplier name stays inside the folder; a
// dropped file the same way; leaving the grid saves a described row only;
// a scan adds a row only for a file that was stored.
TEST_F(FichaProveedores, Documents) {
    exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES ('../ACME')");
    const QString pdf = fichero("lista.pdf", "%PDF-1.4 lista");
    auto v = abre();
    const QStringList guardados = v->AnadeDocumentos({pdf, pdf});
    EXPECT_EQ(guardados, QStringList({"..ACME_001_lista.pdf", "..ACME_002_lista.pdf"})) << mensajes().toStdString();
    for (const QString& g : guardados) {
        EXPECT_EQ(QFileInfo(QDir(docs_).filePath(g)).absolutePath(), QFileInfo(docs_ + "/x").absolutePath());
        EXPECT_EQ(lee(QDir(docs_).filePath(g)), lee(pdf));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROVEEDOR_DOCS WHERE NOMBRE = '../ACME' AND DOCUMENTO = 'lista.pdf'"), 2);

    QMimeData datos;
    datos.setUrls({QUrl::fromLocalFile(pdf)});
    QDragEnterEvent entra(QPoint(10, 10), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.get(), &entra);
    EXPECT_TRUE(entra.isAccepted());
    QDropEvent suelta(QPointF(10, 10), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.get(), &suelta);
    EXPECT_TRUE(QFileInfo::exists(QDir(docs_).filePath("..ACME_003_lista.pdf")));

    // Leaving the grid saves a row whose description was changed; a new
    // row without its description stays pending.
    pagina(*v, "Documentos");
    ui::DataGrid* g = v->grid("DBGridDocumentos");
    g->setFocus();
    EXPECT_EQ(v->navegador()->dataset(), dm().TProveedoresDocumentos);
    dm().TProveedoresDocumentos->first();
    test::celda(g, "DOCUMENTO", "Condiciones 2025");
    ASSERT_TRUE(dm().TProveedoresDocumentos->isEditing());
    v->grid("DBGridProveedores")->setFocus();
    EXPECT_FALSE(dm().TProveedoresDocumentos->isEditing()) << mensajes().toStdString();
    EXPECT_EQ(v->navegador()->dataset(), dm().TProveedores);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROVEEDOR_DOCS WHERE DOCUMENTO = 'Condiciones 2025'"), 1);
    g->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_TRUE(dm().TProveedoresDocumentos->isEditing());
    v->grid("DBGridProveedores")->setFocus();
    EXPECT_TRUE(dm().TProveedoresDocumentos->isEditing());
    v->accept();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROVEEDOR_DOCS"), 3) << "the pending row without a description is dropped";

    // The scanner: a row for the page it stored, none when it stored nothing.
    registry::Entradas& e = registry::entradas();
    const registry::Entradas antes = e;
    QString hecho;
    e.TFEscaner.Escanea = [&](QWidget*, const QString& carpeta, const QString& prefijo, QString& archivo,
                              QString& titulo) {
        archivo = QDir(carpeta).filePath(hecho);
        titulo = "Albarán escaneado";
        if (!hecho.isEmpty()) {
            QFile f(archivo);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(prefijo.toUtf8());
        }
        return true;
    };
    auto w = abre();
    EXPECT_TRUE(w->findChild<QToolButton*>("sbEscaner")->isEnabled());
    hecho = "ESCANEO_001.pdf";
    w->Escanea();
    hecho = "";
    w->Escanea();
    hecho = "NO_ESTA.pdf";
    e.TFEscaner.Escanea = [&](QWidget*, const QString& carpeta, const QString&, QString& archivo, QString&) {
        archivo = QDir(carpeta).filePath("NO_ESTA.pdf");
        return true;
    };
    w->Escanea();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROVEEDOR_DOCS WHERE ARCHIVO = 'ESCANEO_001.pdf' AND "
                    "DOCUMENTO = 'Albarán escaneado'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROVEEDOR_DOCS"), 4) << "no row without its stored file";
    w->accept();
    e = antes;
}

// Without the right to modify suppliers the card is read-only; documents
// can still be attached; the shared dataset gets its setting back.
TEST_F(FichaProveedores, WithoutTheRightTheCardIsReadOnly) {
    exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES ('LECTOR')");
    ModificarProveedores = false;
    {
        auto v = abre();
        EXPECT_TRUE(dm().TProveedores->isReadOnly());
        EXPECT_FALSE(v->navegador()->button(ui::DbNavigator::Insert)->isEnabled());
        teclea(v->edit("CIUDAD"), "MURCIA");
        pulsa(Qt::Key_F9);
        EXPECT_FALSE(v->proveedores().isEditing());
        EXPECT_FALSE(v->AnadeDocumentos({fichero("foto.jpg", "JPEG")}).isEmpty());
        v->accept();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROVEEDORES WHERE CIUDAD IS NULL"), 1);
    EXPECT_FALSE(dm().TProveedores->isReadOnly());
}

// F7 on the name opens the lookup on the suppliers; the chosen row moves
// the card. "Imprimir" hands the listing this supplier as both ends.
TEST_F(FichaProveedores, SearchAndPrint) {
    for (const char* n : {"ALBA", "BRUNO", "CARMEN"}) exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES (:N)", {{"N", n}});
    registry::Entradas& e = registry::entradas();
    const registry::Entradas antes = e;
    QStringList impresos;
    e.TFSelProveedores.SeleccionaInforme = [&](QWidget*, const QString& desde, const QString& hasta) {
        impresos << desde + "-" + hasta;
        return 1;
    };
    auto v = abre();
    v->edit("NOMBRE")->setFocus();
    test::AlAbrir<TVLoc>([](TVLoc* l) {
        QAbstractItemModel* m = l->Grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == "CARMEN") l->Grid()->setCurrentIndex(m->index(r, 0));
        l->accept();
    });
    QTest::keyClick(v->edit("NOMBRE"), Qt::Key_F7);
    EXPECT_EQ(v->proveedores()["NOMBRE"].asString(), "CARMEN") << mensajes().toStdString();
    ASSERT_TRUE(v->boton("btnImprimir")->isEnabled());
    v->boton("btnImprimir")->click();
    EXPECT_EQ(impresos, QStringList({"CARMEN-CARMEN"}));
    v->accept();
    e = antes;

    suppliers::RegistraVentanas();
    EXPECT_TRUE(registry::FabricaVentanas::Existe("TFProveedores"));
}

// Every label and column title shows whole at the size the card opens
// with, on every page (screenshots with BRENVO_CAPTURAS).
TEST_F(FichaProveedores, CaptionsShowWhole) {
    exec("INSERT INTO PROVEEDORES (NOMBRE, RAZON_SOCIAL) VALUES ('DISTRIBUCIONES GARCÍA', 'Distribuciones García')");
    auto v = abre();
    for (int i = 0; i < v->paginas()->count(); ++i) {
        v->paginas()->setCurrentIndex(i);
        QTest::qWait(20);
        SCOPED_TRACE(v->paginas()->tabText(i).toStdString());
        for (QLabel* l : v->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty()) {
                EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
            }
        const QString carpeta = qEnvironmentVariable("BRENVO_CAPTURAS");
        if (!carpeta.isEmpty()) {
            QDir().mkpath(carpeta);
            QTest::qWait(200);
            v->grab().save(QString("%1/ficha-proveedor-%2.png").arg(carpeta).arg(i));
        }
    }
    v->accept();
}

}  // namespace
