#pragma once
// The helper library of the application core, in one include.

#include "core/utils/distance.h"
#include "core/utils/documents.h"
#include "core/utils/due_dates.h"
#include "core/utils/error.h"
#include "core/utils/folders.h"
#include "core/utils/identifiers.h"
#include "core/utils/messages.h"
#include "core/utils/money.h"
#include "core/utils/parameters.h"
#include "core/utils/regional.h"
#include "core/utils/sql_text.h"
#include "core/utils/tax.h"
#include "core/utils/wiring.h"
