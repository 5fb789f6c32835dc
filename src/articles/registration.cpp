/*
 * Fills the registry through which other modules open the article windows without knowing their
 * classes. The lookup entry works on the long-lived VLocArt window, while the other entries build
 * a window on the stack, run it and hand back its result.
 */
#include "articles/registration.h"

#include "articles/article_card.h"
#include "articles/article_lookup.h"
#include "articles/compatible_devices.h"
#include "articles/quick_article.h"
#include "articles/scanner_window.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"

#include <QLineEdit>

namespace articles {

void RegistraVentanas() {
    using registry::FabricaVentanas;
    registry::RegistraModal<TFRMArticulos>("TFRMArticulos", &DM);
    // Its creation reads the models: made once the main window has started.
    registry::RegistraPermanente("TVLocArt", VLocArt);

    registry::Entradas& e = registry::entradas();
    e.TFRMArticulos.Muestra = [](QWidget* propietario, const QString& codigo) {
        // DM is read when the entry is called, not when it is registered. Without a data module
        // the answer is 0, the same value as QDialog::Rejected.
        if (!DM) return 0;
        TFRMArticulos v(*DM, propietario);
        return v.Muestra(codigo);
    };
    e.TVLocArt.LocalizaArticulo = [](const QString& indice, const QString& valor, QString& codigo, QString& serie,
                                     double& stockSerie) {
        if (!VLocArt) return false;
        // The output arguments are written only past this test, so on false the caller's variables
        // keep their values.
        if (VLocArt->Localiza2(indice, valor) != 1 || VLocArt->codigo_seleccionado.isEmpty()) return false;
        codigo = VLocArt->codigo_seleccionado;
        serie = VLocArt->SerieElegida();
        stockSerie = VLocArt->StockSerieElegida();
        return true;
    };
    e.TFRMArticulosRapido.Muestra = [](QWidget* propietario, db::Dataset& lineas) {
        if (!DM) return 0;
        TFRMArticulosRapido v(*DM, propietario);
        return v.Muestra(lineas);
    };
    e.TFAparatosCompatibles.Muestra = [](QWidget* propietario, const QString& marca, const QString& modelo) {
        if (!DM) return 0;
        TFAparatosCompatibles v(DM->DatabaseMAESTROS, propietario);
        return v.Muestra(marca, modelo);
    };
    e.TFEscaner.Escanea = [](QWidget* ventana, const QString& carpeta, const QString& propietario, QString& archivo,
                             QString& titulo) {
        TFEscaner v(ventana);
        v.Escanea(carpeta, propietario);
        // The results are copied out before v is destroyed. An empty file name means that nothing
        // was saved.
        archivo = v.NombreArchivo;
        titulo = v.Titulo;
        return !archivo.isEmpty();
    };
}

}  // namespace articles
