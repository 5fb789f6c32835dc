#pragma once
// Connects the helper library, the mail dispatch and the compose window to
// the parameter records `Parametros` and `ParametrosUsuario`. The start-up
// calls it once, before the first helper that reads a parameter.

namespace utils {

void conectaParametros();

}  // namespace utils
