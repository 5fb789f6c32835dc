#pragma once
// The outputs a user picks for a document or listing.

#include <initializer_list>

enum TSalidaImpresion { tsiCancelar, tsiPantalla, tsiImpresora, tsiPDF, tsiEMAIL, tsiExportacion };

// A set of outputs.
class TSalidasImpresion {
public:
    TSalidasImpresion() = default;
    TSalidasImpresion(std::initializer_list<TSalidaImpresion> items) {
        for (TSalidaImpresion s : items) incluye(s);
    }
    bool contiene(TSalidaImpresion s) const { return bits_ & (1u << s); }
    void incluye(TSalidaImpresion s) { bits_ |= 1u << s; }
    void excluye(TSalidaImpresion s) { bits_ &= ~(1u << s); }
    bool vacio() const { return bits_ == 0; }
    bool operator==(const TSalidasImpresion& o) const { return bits_ == o.bits_; }

private:
    unsigned bits_ = 0;
};

// Index of the chooser's " Formato Exportación " group; any other index exports nothing.
enum TFormatoExportacion { tfeDOCX = 0, tfeHTML = 1, tfeXLSX = 2, tfeXLS = 3, tfeCSV = 4 };
