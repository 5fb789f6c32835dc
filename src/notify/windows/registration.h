#pragma once
// The notices' windows in the window registry: the SMS gateway's settings
// and the SMS and e-mail templates. Called by the program's start.

namespace notify {

void RegistraVentanas();

}  // namespace notify
