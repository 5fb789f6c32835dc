#pragma once
// The processes a repair order moves through: the TAG of each PROCESOS row,
// the value of REPARACIONES.PROCESO. Each shop names and pictures its own
// rows, but the numbers keep their meaning; written Proceso::Entregadas, an
// enumerator is the number wherever an int is.

namespace utils {

enum Proceso : int {
    Resguardo = 1,
    Presupuestar = 2,
    PendienteAceptacion = 3,
    Reparar = 4,
    PendienteMaterial = 5,
    Facturar = 6,
    PendienteRecoger = 7,
    Entregadas = 8,
    ReparacionDomicilio = 9,
    Archivar = 99,  // the archive button's row: no order takes it
};

}  // namespace utils
