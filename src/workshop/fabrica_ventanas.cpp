/*
 * Keeps one process-wide map from class name to opener. Registration, removal and lookup go
 * through it, and Abre runs the opener it finds, turning exceptions into a false result plus,
 * except for db::Abort, a message to the user.
 */
#include "workshop/fabrica_ventanas.h"

#include "platform/db/error.h"
#include "platform/ui/messages.h"
#include "workshop/ventanas/registro_ventanas.h"

#include <QMap>

#include <exception>

namespace workshop {

namespace {
// Built on first use, so a registration made while another unit's statics are being initialised
// still finds a constructed map.
QMap<QString, FabricaVentanas::Abridor>& registro() {
    static QMap<QString, FabricaVentanas::Abridor> r;
    return r;
}
}  // namespace

// Registering a class again replaces its opener.
void FabricaVentanas::Registra(const QString& clase, Abridor abridor) { registro().insert(clase, std::move(abridor)); }
void FabricaVentanas::Quita(const QString& clase) { registro().remove(clase); }
bool FabricaVentanas::Existe(const QString& clase) { return registro().contains(clase); }
QStringList FabricaVentanas::Registradas() { return registro().keys(); }

bool FabricaVentanas::Abre(const QString& clase, QWidget* propietario) {
    const auto it = registro().constFind(clase);
    if (it == registro().constEnd()) return false;
    try {
        (*it)(propietario);
        return true;
    } catch (const db::Abort&) {
    } catch (const db::Error& e) {
        ui::Messages::error(e.message());
    } catch (const std::exception& e) {
        ui::Messages::error(QString::fromUtf8(e.what()));
    }
    return false;
}

void RegistraVentanasPrograma() {
    // The windows of later work register here as they come.
    RegistraVentanasTaller();
}

}  // namespace workshop
