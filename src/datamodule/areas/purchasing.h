#pragma once
// Purchase documents (orders, delivery notes, invoices of suppliers).
// The area's rule files install their handlers from instala().

#include "datamodule/areas/area.h"

namespace dm {

class AreaCompras : public Area {
public:
    using Area::Area;
};

}  // namespace dm
