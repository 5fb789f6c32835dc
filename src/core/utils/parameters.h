#pragma once
// The few parameter values the helper library reads. The application core
// installs a source that reads them from `Parametros` and `ParametrosUsuario`;
// until then (and in tests) the defaults below hold.

#include <QString>

#include <functional>

namespace utils {

struct ValoresParametros {
    bool calculoBeneficioInverso = false;  // Parametros.CalculoBeneficioInverso
    bool calcularNIF = false;              // Parametros.CalcularNIF
    QString caja;                          // ParametrosUsuario.Caja
};

using FuenteParametros = std::function<ValoresParametros()>;

// Installs the source (an empty function restores the defaults).
void instalaParametros(FuenteParametros fuente);
ValoresParametros parametrosActuales();

bool GetCalcularNIF();
QString GetCajaUsuario();

}  // namespace utils
