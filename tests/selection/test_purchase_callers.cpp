// How the purchase, article and stock selection windows are reached: the
// main menu's entries by class name, and the entry points the other areas'
// windows call with their record (each area's tests press its button and
// see the slot called with it), which open the window on the right folder
// with the record as both ends of its range.

#include "selection/support/purchase_fixture.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/support/startup_fixture.h"
#include "selection/purchase_windows.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <functional>
#include <memory>

namespace {

class LlamadasCompras : public test::PurchaseSelectionTest {
protected:
    // When the selection window `Ventana` shows: the texts of its edits
    // `nombres`, its caption and its templates' folder under "Formatos
    // Impresión/"; then it is closed.
    template <class Ventana>
    static std::shared_ptr<QStringList> leeAlAbrir(const QStringList& nombres) {
        auto leidos = std::make_shared<QStringList>();
        test::AlAbrir<Ventana>([leidos, nombres](Ventana* v) {
            for (const QString& n : nombres) {
                auto* e = v->template findChild<QLineEdit*>(n);
                *leidos << (e ? e->text() : QString("<sin %1>").arg(n));
            }
            *leidos
                << v->windowTitle()
                << QString(v->carpetaFormatos()).remove(QRegularExpression(QStringLiteral("^.*Formatos Impresión/")));
            v->reject();
        });
        return leidos;
    }
};

TEST_F(LlamadasCompras, MainMenuEntriesOpenTheirWindows) {
    const std::tuple<const char*, const char*, const char*> casos[] = {
        {"TFSelArticulos", "Selección de Artículos", "Informes/Almacén/"},
        {"TFSelProveedores", "Selección de Proveedores", "Informes/Proveedores/"},
        {"TFSelCompras", "Selección Facturas de Compra", "Informes/Facturas de Compra/"},
        {"TFSelPedidosAProveedores", "Selección de Pedidos a Proveedores", "Informes/Pedidos a Proveedores/"},
        {"TFImpAlbaranesAlmacen", "Selección Albaranes Almacén", "Informes/Albaranes de Almacén/"},
    };
    for (const auto& [clase, titulo, carpeta] : casos) {
        SCOPED_TRACE(clase);
        ASSERT_TRUE(registry::FabricaVentanas::Existe(clase));
        auto leidos = leeAlAbrir<seleccion::VentanaSeleccion>({});
        EXPECT_TRUE(registry::FabricaVentanas::Abre(clase, nullptr));
        EXPECT_EQ(*leidos, (QStringList{QString::fromUtf8(titulo), QString::fromUtf8(carpeta)}));
    }
    // Each window removed its selection row when it closed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PARAMETROS_SELECCION"), 0);
}

TEST_F(LlamadasCompras, TheEntryPointsPresetTheRecordAsBothEnds) {
    registry::Entradas& e = registry::entradas();
    struct Caso {
        const char* nombre;
        std::function<std::shared_ptr<QStringList>()> espera;
        std::function<int()> llama;
        QStringList esperado;
    };
    const Caso casos[] = {
        {"artículos",
         [] {
             return leeAlAbrir<seleccion::TFSelArticulos>({"pCod", "uCod"});
         },
         [&] { return e.TFSelArticulos.SeleccionaInforme(nullptr, "T2"); },
         {"T2", "T2", QStringLiteral("Selección de Artículos"), QStringLiteral("Informes/Almacén/")}},
        {"proveedores",
         [] {
             return leeAlAbrir<seleccion::TFSelProveedores>({"pNom", "uNom"});
         },
         [&] { return e.TFSelProveedores.SeleccionaInforme(nullptr, "PROV SUR", "PROV SUR"); },
         {"PROV SUR", "PROV SUR", QStringLiteral("Selección de Proveedores"), "Informes/Proveedores/"}},
        {"pedidos a proveedor",
         [] {
             return leeAlAbrir<seleccion::TFImpPedidosCompras>({"pNum", "uNum"});
         },
         [&] { return e.TFImpPedidosCompras.SeleccionaDocumento(nullptr, 3); },
         {"3", "3", QStringLiteral("Impresión Pedidos de Compras"), "Documentos/Compras/Pedidos de Compra/"}},
        {"albaranes de proveedor",
         [] {
             return leeAlAbrir<seleccion::TFImpAlbaranesCompras>({"pNum", "uNum"});
         },
         [&] { return e.TFImpAlbaranesCompras.SeleccionaDocumento(nullptr, 2); },
         {"2", "2", QStringLiteral("Impresión Albaranes de Compras"), "Documentos/Compras/Albaranes de Compra/"}},
        {"albaranes de almacén",
         [] {
             return leeAlAbrir<seleccion::TFImpAlbaranesAlmacen>({"pNum", "uNum"});
         },
         [&] { return e.TFImpAlbaranesAlmacen.SeleccionaDocumento(nullptr, 2); },
         {"2", "2", QStringLiteral("Selección Albaranes Almacén"),
          QStringLiteral("Documentos/Almacén/Albaranes de Almacén/")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto leidos = c.espera();
        c.llama();
        EXPECT_EQ(*leidos, c.esperado);
    }
}

}  // namespace
