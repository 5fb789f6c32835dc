#include "platform/db/close_unsaved.h"

#include "platform/db/dataset.h"

namespace db {

void closeUnsaved(std::span<Dataset* const> datasets) noexcept {
    for (Dataset* d : datasets) {
        try {
            if (!d || !d->isActive()) continue;
            if (d->isEditing()) {
                // Nobody is there to answer a rule's question before the
                // cancel, nor to want the row saved instead.
                const HandlerHook sinPregunta(*d, DatasetEvent::BeforeCancel, {});
                d->cancel();
            }
            d->close();
        } catch (...) {
            // The next one still closes.
        }
    }
}

}  // namespace db
