// Where the purchase, article and stock selection windows are opened from:
// the main menu's entries by class name, and the buttons of the article
// card, the quick article entry, the supplier card, the purchase-order,
// supplier delivery-note and warehouse-note windows, each with its record
// preset as both ends of the window's range.

#include "selection/support/purchase_fixture.h"

#include "articles/article_card.h"
#include "articles/quick_article.h"
#include "core/registry/window_factory.h"
#include "core/startup/support/startup_fixture.h"
#include "purchasing/purchase_orders.h"
#include "purchasing/supplier_documents.h"
#include "selection/purchase_windows.h"
#include "stock/warehouse_notes.h"
#include "suppliers/supplier_card.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Both tests work in the same order: arm a reader for the selection window, open the window, then
// compare what the reader collected. The reader also closes the window, which lets the opening
// call return.
class LlamadasCompras : public test::PurchaseSelectionTest {
protected:
    // Waits for the selection window `Ventana`, reads the texts of its
    // edits `nombres` and closes it.
    template <class Ventana>
    static std::shared_ptr<QStringList> leeAlAbrir(const QStringList& nombres) {
        // Shared because the callback runs after this function has returned. The caller holds an
        // empty list until the window opens, and if it never does, the comparison fails on that
        // empty list.
        auto leidos = std::make_shared<QStringList>();
        // `nombres` is captured by copy, as the caller's temporary list may be gone by then. The
        // result holds the edits' texts in the order asked, then the title, then the folder with
        // everything up to "Formatos Impresión/" cut off, so it does not depend on where the
        // program is installed.
        test::AlAbrir<Ventana>([leidos, nombres](Ventana* v) {
            for (const QString& n : nombres) {
                // A missing edit leaves a marker such as "<sin pCod>" in the list, so the mismatch
                // names it and no null pointer is followed.
                auto* e = v->template findChild<QLineEdit*>(n);
                *leidos << (e ? e->text() : QString("<sin %1>").arg(n));
            }
            *leidos << v->windowTitle()
                    << QString(v->carpetaFormatos()).remove(QRegularExpression("^.*Formatos Impresión/"));
            v->reject();
        });
        return leidos;
    }
};

TEST_F(LlamadasCompras, MainMenuEntriesOpenTheirWindows) {
    // Class name, title and folder. The texts are plain UTF-8 bytes, hence the fromUtf8 where they
    // are compared.
    const std::tuple<const char*, const char*, const char*> casos[] = {
        {"TFSelArticulos", "Selección de Artículos", "Informes/Almacén/"},
        {"TFSelProveedores", "Selección de Proveedores", "Informes/Proveedores/"},
        {"TFSelCompras", "Selección Facturas de Compra", "Informes/Facturas de Compra/"},
        {"TFSelPedidosAProveedores", "Selección de Pedidos a Proveedores", "Informes/Pedidos a Proveedores/"},
        {"TFImpAlbaranesAlmacen", "Selección Albaranes Almacén", "Informes/Albaranes de Almacén/"},
    };
    for (const auto& [clase, titulo, carpeta] : casos) {
        SCOPED_TRACE(clase);
        // Fatal, so an unregistered name stops the test before a reader is armed for a window that
        // cannot open.
        ASSERT_TRUE(registry::FabricaVentanas::Existe(clase));
        // Armed through the common base type, so one reader serves all five classes; the title and
        // the folder show which window came up. No edits are asked for, so the list has two
        // entries.
        auto leidos = leeAlAbrir<seleccion::VentanaSeleccion>({});
        EXPECT_TRUE(registry::FabricaVentanas::Abre(clase, nullptr));
        EXPECT_EQ(*leidos, (QStringList{QString::fromUtf8(titulo), QString::fromUtf8(carpeta)}));
    }
    // Each run left its selection row behind it: none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PARAMETROS_SELECCION"), 0);
}

TEST_F(LlamadasCompras, TheCallersPresetTheirRecord) {
    struct Caso {
        const char* nombre;
        std::function<std::unique_ptr<QWidget>()> abre;  // the caller shown on its record
        QString boton;
        // A function and not a ready list: the reader must be armed when its own case runs, not
        // while the table is being built. It also hides the window type, which differs between
        // cases.
        std::function<std::shared_ptr<QStringList>()> espera;
        QStringList esperado;
    };
    const Caso casos[] = {
        {"ficha de artículos",
         [&] {
             // The record is sought after the card is shown, so the button has to pick up the row
             // that is current when pressed, not the one the card opened on.
             auto v = std::make_unique<articles::TFRMArticulos>(dm());
             muestra(v.get());
             dm().TArticulos->findKey({db::Value("T2")});
             return std::unique_ptr<QWidget>(std::move(v));
         },
         "btnInformes",
         [] {
             return leeAlAbrir<seleccion::TFSelArticulos>({"pCod", "uCod"});
         },
         {"T2", "T2", QString::fromUtf8("Selección de Artículos"), QString::fromUtf8("Informes/Almacén/")}},
        {"entrada rápida de artículos",
         [&] {
             // Uses the same TArticulos table as the article card but another article, B1 instead
             // of T2, so a preset left from the previous case would show.
             auto v = std::make_unique<articles::TFRMArticulosRapido>(dm());
             muestra(v.get());
             dm().TArticulos->findKey({db::Value("B1")});
             return std::unique_ptr<QWidget>(std::move(v));
         },
         "btnInformes",
         [] {
             return leeAlAbrir<seleccion::TFSelArticulos>({"pCod", "uCod"});
         },
         {"B1", "B1", QString::fromUtf8("Selección de Artículos"), QString::fromUtf8("Informes/Almacén/")}},
        {"ficha de proveedores",
         [&] {
             auto v = std::make_unique<suppliers::TFProveedores>(dm());
             muestra(v.get());
             // Suppliers are found by name, and the name fills both ends of the range.
             dm().TProveedores->findKey({db::Value("PROV SUR")});
             return std::unique_ptr<QWidget>(std::move(v));
         },
         "btnImprimir",
         [] {
             return leeAlAbrir<seleccion::TFSelProveedores>({"pNom", "uNom"});
         },
         {"PROV SUR", "PROV SUR", QString::fromUtf8("Selección de Proveedores"), "Informes/Proveedores/"}},
        {"pedidos a proveedor",
         [&] {
             auto v = std::make_unique<purchasing::TFPedidos>(dm());
             muestra(v.get());
             // The key is a number, while the edits are compared as text: 3 becomes "3" at both
             // ends.
             dm().TPedidos->findKey({db::Value(qint64(3))});
             return std::unique_ptr<QWidget>(std::move(v));
         },
         "btnImprimirRango",
         [] {
             // Not the window of the menu's purchase-order entry: this one prints the documents
             // themselves, from a folder under "Documentos" and not "Informes".
             return leeAlAbrir<seleccion::TFImpPedidosCompras>({"pNum", "uNum"});
         },
         {"3", "3", QString::fromUtf8("Impresión Pedidos de Compras"), "Documentos/Compras/Pedidos de Compra/"}},
        {"albaranes de proveedor",
         [&] {
             auto v = std::make_unique<purchasing::TFAlbProv>(dm());
             muestra(v.get());
             dm().TAlbProv->findKey({db::Value(qint64(2))});
             return std::unique_ptr<QWidget>(std::move(v));
         },
         "btnImprimir",
         [] {
             return leeAlAbrir<seleccion::TFImpAlbaranesCompras>({"pNum", "uNum"});
         },
         {"2", "2", QString::fromUtf8("Impresión Albaranes de Compras"), "Documentos/Compras/Albaranes de Compra/"}},
        {"albaranes de almacén",
         [&] {
             auto v = std::make_unique<stock::TFAlbaranes>(dm());
             muestra(v.get());
             dm().TAlbaranes->findKey({db::Value(qint64(2))});
             return std::unique_ptr<QWidget>(std::move(v));
         },
         "btnImprimir",
         [] {
             // The menu opens this same class with the same title but with the folder
             // "Informes/Albaranes de Almacén/"; only the folder tells the two uses apart.
             return leeAlAbrir<seleccion::TFImpAlbaranesAlmacen>({"pNum", "uNum"});
         },
         {"2", "2", QString::fromUtf8("Selección Albaranes Almacén"),
          QString::fromUtf8("Documentos/Almacén/Albaranes de Almacén/")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::unique_ptr<QWidget> v = c.abre();
        // Searched by the common button base class, so a case need not say which kind of button
        // its window has.
        auto* boton = v->findChild<QAbstractButton*>(c.boton);
        ASSERT_TRUE(boton);
        // click() does nothing on a disabled button, so without this check the case would fail
        // later with an empty list and no hint of the cause.
        ASSERT_TRUE(boton->isEnabled());
        // Armed before the click, which returns only once the reader has closed the window; the
        // list is complete when compared.
        auto leidos = c.espera();
        boton->click();
        EXPECT_EQ(*leidos, c.esperado);
    }
}

}  // namespace
