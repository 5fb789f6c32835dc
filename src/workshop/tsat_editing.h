#pragma once
// The order editing in the main window: the order toolbar above the pages
// (new order with its receipt counters, copy, save, cancel, delete, the
// searches and the extra filter, barcodes in the lines), the editing keys
// and options, and the searches carried out on the list.

#include "workshop/key_map.h"

class TSAT;

namespace workshop {

class EdicionTSAT;

// Binds the editing into the window once its pages and list exist; the
// binding is a child of the window and fills the window's key actions.
EdicionTSAT* EnlazaEdicionOrden(TSAT& ventana);

}  // namespace workshop
