#pragma once
// Leaving the tax number of a card (customer or supplier), as a table both
// cards' tests run: the check letter after a hyphen only with the setting
// and only when none is typed; the duplicate warning while inserting, given
// a card "OTRO" with 50000000-R already stored.

namespace test {

struct CasoNif {
    const char* nombre;  // of the new card
    bool calcular;       // Parametros.CalcularNIF
    const char* tecleado;
    const char* queda;  // what the field holds once left
    bool aviso;         // the duplicate warning shown
};

inline constexpr CasoNif kCasosNif[] = {
    {"NUEVO1", true, "50000000", "50000000-R", true},
    {"NUEVO2", true, "50000001-X", "50000001-X", false},
    {"NUEVO3", true, "X1234567", "X1234567", false},
    {"NUEVO4", false, "50000000", "50000000", false},
};

}  // namespace test
