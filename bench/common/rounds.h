#pragma once
// Rounds of our side and the reference's taken in turns, which goes first
// changing each round, so that what the machine does meanwhile falls on
// both alike; a round of each first, not counted, warms both.

#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

inline double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Alternadas {
    double nuestro = 0;     // median milliseconds of our rounds
    double referencia = 0;  // and of the reference's
    double proporcion = 0;  // median of each round's ours / reference
};

inline Alternadas alternadas(const std::function<void()>& nuestro, const std::function<void()>& referencia,
                             int rondas) {
    auto ms = [](const std::function<void()>& f) {
        QElapsedTimer t;
        t.start();
        f();
        return double(t.nsecsElapsed()) / 1e6;
    };
    nuestro();
    referencia();
    std::vector<double> a, b, p;
    for (int r = 0; r < rondas; ++r) {
        double x, y;
        if (r % 2 == 0) {
            x = ms(nuestro);
            y = ms(referencia);
        } else {
            y = ms(referencia);
            x = ms(nuestro);
        }
        a.push_back(x);
        b.push_back(y);
        p.push_back(y > 0 ? x / y : 0);
    }
    return {mediana(a), mediana(b), mediana(p)};
}

}  // namespace bench
