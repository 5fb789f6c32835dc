#pragma once

namespace articles {

// The article windows under their class names, the article lookup window
// kept for the run, and the entry points they fill.
void RegistraVentanas();

}  // namespace articles
