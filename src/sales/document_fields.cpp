/*
 * Lists the header columns that the sales documents have in common, as data from which a window
 * builds its editors. The customer entries leave out type and page, so they become plain text on
 * the Datos page, while the billing entries name the Facturacion page. The order of a list is the
 * order on screen.
 */
#include "sales/document_fields.h"

namespace sales {

std::vector<CampoCabecera> CamposCliente() {
    return {
        {"NOMBRE", "Nombre/Valor Búsqueda"},
        {"RAZON_SOCIAL", "Razón Social"},
        {"CALLE", "Calle"},
        {"DISTRITO", "C.P."},
        {"CIUDAD", "Ciudad"},
        {"PROVINCIA", "Provincia"},
        {"NIF", "NIF"},
        {"CODIGO_CONTABLE", "Código Contable"},
    };
}

std::vector<CampoCabecera> CamposFacturacion() {
    using C = CampoCabecera;
    std::vector<C> v = {
        {"FORMA_PAGO", "Forma de Pago", C::Combo, C::Facturacion},
        {"GRUPO_DE_VENTAS", "Cta Ventas", C::Texto, C::Facturacion},
        {"DESCUENTO", "% Dto.", C::Texto, C::Facturacion},
        {"DPP", "% DPP", C::Texto, C::Facturacion},
        {"TIPO_IVA", "IVA", C::Texto, C::Facturacion},
        {"TIPO_RE", "RE", C::Texto, C::Facturacion},
        {"BANCO", "Banco", C::Texto, C::Facturacion},
        {"CODIGO_IBAN", "IBAN", C::Texto, C::Facturacion},
        {"CODIGO_BIC", "BIC", C::Texto, C::Facturacion},
    };
    // The three days share one label and the five terms another, so only the column name tells
    // them apart.
    static const char* const kDias[] = {"DIA_PAGO1", "DIA_PAGO2", "DIA_PAGO3"};
    static const char* const kPlazos[] = {"PLAZO1", "PLAZO2", "PLAZO3", "PLAZO4", "PLAZO5"};
    for (const char* d : kDias) v.push_back({d, "Días Pago:", C::Texto, C::Facturacion});
    for (const char* p : kPlazos) v.push_back({p, "Plazos:", C::Texto, C::Facturacion});
    return v;
}

}  // namespace sales
