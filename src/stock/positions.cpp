/*
 * Expands generator rows into position codes and replaces the whole SITUACIONES table with them.
 * The rows are read first, then the old positions are deleted and each new code is inserted as the
 * walk produces it, all in one transaction. An exception on the way, from a long code or a stop,
 * skips the commit.
 */
#include "stock/positions.h"

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QSet>

namespace stock {

namespace {
// The width of SITUACIONES.SITUACION.
constexpr int kAnchoSituacion = 15;
}  // namespace

void RecorrePosiciones(const MascaraPosiciones& mascara, const QList<FilaGenerador>& filas,
                       const std::function<bool(const QString&)>& codigo) {
    // Different levels can yield the same text: with "%s%d%d%d" and prefix "A", both 1, 11, 0 and
    // 11, 1, 0 give "A1110". Only the first is passed on.
    QSet<QString> hechos;
    for (const FilaGenerador& f : filas) {
        if (f.nivel4 < 0) continue;
        for (qint64 i = 1; i <= f.nivel2; ++i)
            for (qint64 j = 1; j <= f.nivel3; ++j)
                for (qint64 k = 0; k <= f.nivel4; ++k) {
                    const QString c = mascara.formatea(f.prefijo, i, j, k);
                    if (hechos.contains(c)) continue;
                    hechos.insert(c);
                    if (!codigo(c)) return;
                }
    }
}

int GeneraPosiciones(db::Connection& c, const QString& mascara, const Avance& avance) {
    // Parsed before the transaction begins, so a bad mask ends the job before anything is deleted.
    const MascaraPosiciones m = MascaraPosiciones::analiza(mascara);
    db::Transaction t(c);
    db::TransactionGuard guarda(t);
    QList<FilaGenerador> filas;
    {
        db::Query q(c, t,
                    "SELECT POSICION1, POSICION2, POSICION3, POSICION4 FROM GENERADOR_POSICIONES ORDER BY POSICION1");
        q.execute();
        while (q.next())
            filas << FilaGenerador{q.value(0).asString(), q.value(1).asInt(), q.value(2).asInt(), q.value(3).asInt()};
    }
    qint64 total = 0;
    // Counts 2, 3 and 4 add 2 * 3 * 5 = 30, since the last level starts at 0. Repeated codes are
    // counted too, so the bar may end short of its maximum.
    for (const FilaGenerador& f : filas)
        if (f.nivel2 > 0 && f.nivel3 > 0 && f.nivel4 >= 0) total += f.nivel2 * f.nivel3 * (f.nivel4 + 1);
    avance.empieza(QStringLiteral("Generando posiciones..."), int(qMin<qint64>(total, INT_MAX)));
    db::Query::exec(c, "DELETE FROM SITUACIONES", {}, &t);
    db::Query inserta(c, t, "INSERT INTO SITUACIONES (SITUACION) VALUES (:SITUACION)");
    int hechas = 0;
    RecorrePosiciones(m, filas, [&](const QString& codigo) {
        if (codigo.size() > kAnchoSituacion)
            throw db::Error(QStringLiteral("La posición \"%1\" tiene más de %2 caracteres: acorte la máscara o "
                                           "el prefijo.")
                                .arg(codigo)
                                .arg(kAnchoSituacion));
        inserta.setParam("SITUACION", codigo);
        inserta.execute();
        if (++hechas % 200 == 0) avance.sigue(hechas);
        return true;
    });
    // Reports the remainder after the last multiple of 200; a stop answered here still comes
    // before the commit.
    avance.sigue(hechas);
    guarda.commit();
    return hechas;
}

}  // namespace stock
