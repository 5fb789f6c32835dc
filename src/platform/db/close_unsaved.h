#pragma once
// Closing the datasets of a window freed without being left (its owner went
// first): what is pending is dropped, and what that throws goes to the
// log, there being nobody to tell; a destructor may call it.

#include <initializer_list>
#include <span>

namespace db {

class Dataset;

// Each open one's pending edit cancelled (its rules asked nothing before),
// then closed; in the order given.
void closeUnsaved(std::span<Dataset* const> datasets) noexcept;
inline void closeUnsaved(std::initializer_list<Dataset*> datasets) noexcept {
    closeUnsaved(std::span<Dataset* const>(datasets.begin(), datasets.size()));
}

}  // namespace db
