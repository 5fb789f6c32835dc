#include "platform/db/close_unsaved.h"

#include "platform/db/dataset.h"

namespace db {

void closeUnsaved(std::span<Dataset* const> datasets) noexcept {
    for (Dataset* d : datasets) {
        try {
            if (!d || !d->isActive()) continue;
            if (d->isEditing()) d->cancel();
            d->close();
        } catch (...) {
            // The next one still closes.
        }
    }
}

}  // namespace db
