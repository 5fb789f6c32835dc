#pragma once
// What a stock job tells its window between units of work, and how the
// window stops it: `etapa` starts a stage (its text and its number of
// units, 0 when unknown), `avanza` reports units done and answers false to
// stop. A stopped job ends with JobParado, after rolling its work back.

#include <QString>

#include <functional>
#include <stdexcept>

namespace stock {

struct Avance {
    std::function<void(const QString& texto, int unidades)> etapa;
    std::function<bool(int hechas)> avanza;

    void empieza(const QString& texto, int unidades = 0) const {
        if (etapa) etapa(texto, unidades);
    }
    // Throws JobParado when told to stop.
    void sigue(int hechas) const;
};

class JobParado : public std::runtime_error {
public:
    JobParado() : std::runtime_error("detenido por el usuario") {}
};

inline void Avance::sigue(int hechas) const {
    if (avanza && !avanza(hechas)) throw JobParado();
}

}  // namespace stock
