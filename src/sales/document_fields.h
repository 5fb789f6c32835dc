#pragma once
// The header fields the sales documents share: the customer block and the
// billing conditions, as each window lays them out.

#include "sales/document_window.h"

#include <vector>

namespace sales {

// Name, business name, address, tax number, accounting code.
std::vector<CampoCabecera> CamposCliente();
// Payment form, discounts, taxes, bank, payment days and terms.
std::vector<CampoCabecera> CamposFacturacion();

}  // namespace sales
