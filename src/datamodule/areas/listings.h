#pragma once
// Listings (the selection row of each report).
// The area's rule files install their handlers from instala().

#include "datamodule/areas/area.h"

namespace dm {

class AreaListados : public Area {
public:
    using Area::Area;
};

}  // namespace dm
