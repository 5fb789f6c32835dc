#include "platform/db/close_unsaved.h"

#include "platform/db/dataset.h"

#include <QtGlobal>

#include <exception>

namespace db {

void closeUnsaved(std::span<Dataset* const> datasets) noexcept {
    for (Dataset* d : datasets) {
        // The next one still closes; what this one threw is left in the log,
        // as nobody is there to be told.
        try {
            if (!d || !d->isActive()) continue;
            if (d->isEditing()) {
                // Nobody is there to answer a rule's question before the
                // cancel, nor to want the row saved instead.
                const HandlerHook sinPregunta(*d, DatasetEvent::BeforeCancel, {});
                d->cancel();
            }
            d->close();
        } catch (const std::exception& e) {
            qWarning("Cierre sin guardar de %s: %s", qPrintable(d->name()), e.what());
        } catch (...) {
            qWarning("Cierre sin guardar de %s: error desconocido", qPrintable(d->name()));
        }
    }
}

}  // namespace db
