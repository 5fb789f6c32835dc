#pragma once
// The storage positions (SITUACIONES) built from the generator rows
// (GENERADOR_POSICIONES) and the mask, and the devices parked on them.
// Each job runs in one transaction of its own on the connection: a failure
// or a stop leaves the positions as they were.

#include "stock/position_mask.h"
#include "stock/progress.h"

#include <QList>
#include <QString>

#include <functional>

namespace db {
class Connection;
}

namespace stock {

struct FilaGenerador {
    QString prefijo;  // POSICION1
    qint64 nivel2 = 0, nivel3 = 0, nivel4 = 0;
};

// Every code of the rows in order (i 1..nivel2, j 1..nivel3, k 0..nivel4;
// k only 0 when nivel4 is 0, nothing when a count is below 1 or nivel4 is
// negative), each once; `codigo` answers false to stop.
void RecorrePosiciones(const MascaraPosiciones& mascara, const QList<FilaGenerador>& filas,
                       const std::function<bool(const QString& codigo)>& codigo);

// "Generar": deletes every position and inserts those of the generator
// rows in key order. The number of positions made. ErrorMascara for a bad
// mask, db::Error for a code too long for its column; JobParado when stopped.
int GeneraPosiciones(db::Connection& c, const QString& mascara, const Avance& avance = {});

}  // namespace stock
