/*
 * Keeps two tables: openers by class name, which Abre runs, and windows that CreaPermanentes makes
 * once and Permanente then looks up. Both are function-local statics, so they exist as soon as the
 * first area registers, whatever the order of the calls. Openers and creators alike run through
 * informa, which turns their errors into a false result.
 */
#include "core/registry/window_factory.h"

#include "platform/db/error.h"
#include "platform/ui/messages.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <vector>

namespace registry {

namespace {

QMap<QString, FabricaVentanas::Abridor>& registro() {
    static QMap<QString, FabricaVentanas::Abridor> r;
    return r;
}

// `ventana` turns null by itself when the window is destroyed, so Permanente hands out no dangling
// pointer.
struct VentanaPermanente {
    QString clase;
    FabricaVentanas::Creador crea;
    QPointer<QWidget> ventana;
};
std::vector<VentanaPermanente>& permanentes() {
    static std::vector<VentanaPermanente> p;
    return p;
}

// Runs `trabajo`; its error reaches the user. False when it failed.
template <class F>
bool informa(F&& trabajo) {
    try {
        trabajo();
        return true;
    } catch (const db::Abort&) {
    } catch (const db::Error& e) {
        ui::Messages::error(e.message());
    } catch (const std::exception& e) {
        ui::Messages::error(QString::fromUtf8(e.what()));
    }
    return false;
}

}  // namespace

void FabricaVentanas::Registra(const QString& clase, Abridor abridor) { registro().insert(clase, std::move(abridor)); }
void FabricaVentanas::Quita(const QString& clase) { registro().remove(clase); }
bool FabricaVentanas::Existe(const QString& clase) { return registro().contains(clase); }
QStringList FabricaVentanas::Registradas() { return registro().keys(); }

bool FabricaVentanas::Abre(const QString& clase, QWidget* propietario) {
    const auto it = registro().constFind(clase);
    if (it == registro().constEnd()) return false;
    const Abridor abridor = *it;  // the opener may register others meanwhile
    return informa([&] { abridor(propietario); });
}

void FabricaVentanas::RegistraPermanente(const QString& clase, Creador crea) {
    for (VentanaPermanente& p : permanentes())
        if (p.clase == clase) {
            // Only the creator is replaced; the place in the order and a window already made stay.
            p.crea = std::move(crea);
            return;
        }
    permanentes().push_back({clase, std::move(crea), {}});
}

void FabricaVentanas::CreaPermanentes(QWidget* principal) {
    // By index and with the creator copied, because a creator may register more windows and make
    // the vector move its elements; those are reached in this same pass.
    for (size_t i = 0; i < permanentes().size(); ++i) {
        if (permanentes()[i].ventana || !permanentes()[i].crea) continue;
        const Creador crea = permanentes()[i].crea;
        QWidget* hecha = nullptr;
        informa([&] { hecha = crea(principal); });
        // Null after a failure, so a later call tries this one again.
        permanentes()[i].ventana = hecha;
    }
}

QWidget* FabricaVentanas::Permanente(const QString& clase) {
    for (const auto& p : permanentes())
        if (p.clase == clase) return p.ventana;
    return nullptr;
}

void FabricaVentanas::QuitaPermanentes() { permanentes().clear(); }

}  // namespace registry
