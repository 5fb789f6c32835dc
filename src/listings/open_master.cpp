/*
 * Picks the window class for a member's name and runs it modally: seven names have a class of
 * their own, the others share TFTablaMaestra, set up from their entry in Miembros().
 */
#include "listings/catalogue.h"
#include "listings/conditions.h"
#include "listings/incidents.h"
#include "listings/master_table.h"
#include "listings/shops.h"

#include <memory>

namespace listings {

std::unique_ptr<QDialog> CreaMaestro(TDM& dm, const QString& clase, QWidget* propietario) {
    if (clase == QLatin1String("TFIncidencias")) return std::make_unique<TFIncidencias>(dm, propietario);
    if (clase == QLatin1String("TFCondiciones")) return std::make_unique<TFCondiciones>(dm, propietario);
    if (clase == QLatin1String("TFTiendas")) return std::make_unique<TFTiendas>(dm, propietario);
    if (clase == QLatin1String("TFMarcas")) return std::make_unique<TFMarcas>(dm, propietario);
    if (clase == QLatin1String("TFModelos")) return std::make_unique<TFModelos>(dm, propietario);
    if (clase == QLatin1String("TFFamilias")) return std::make_unique<TFFamilias>(dm, propietario);
    if (clase == QLatin1String("TFDocumentos")) return std::make_unique<TFDocumentos>(dm, propietario);
    // An unknown name also gets here, and Miembro() throws std::out_of_range before a window is
    // built.
    return std::make_unique<TFTablaMaestra>(dm, Miembro(clase), propietario);
}

void AbreMaestro(TDM& dm, const QString& clase, QWidget* propietario) {
    // Frees the window when exec() returns or throws. Deleting a child widget also takes it off
    // its parent's list, so the parent does not free it again.
    std::unique_ptr<QDialog> v = CreaMaestro(dm, clase, propietario);
    v->exec();
}

}  // namespace listings
