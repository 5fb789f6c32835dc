// One line per name: the module's old names call their area's members.

#include "datamodule/dm.h"

#include "datamodule/areas/articles.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/areas/sales.h"
#include "datamodule/rules/line_families.h"
