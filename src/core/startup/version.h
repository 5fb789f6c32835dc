#pragma once
// The main program's name and version, as the title bar, the splash and the
// settings store show them.

inline constexpr char kNombreProducto[] = "Taliora Brenvo Vesprel";
inline constexpr char kVersionPrograma[] = "7.12.1.227";
