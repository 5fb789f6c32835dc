#pragma once
// Cash (till movements, drawer openings).
// The area's rule files install their handlers from instala().

#include "datamodule/areas/area.h"

namespace dm {

class AreaCaja : public Area {
public:
    using Area::Area;
};

}  // namespace dm
