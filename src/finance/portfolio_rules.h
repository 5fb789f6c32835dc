#pragma once
// What the bill portfolio does to bills and remittances, apart from its
// window: the filter of the bills, the remittance codes, the state changes
// of a double click, returns and re-presentations, remitting by due dates
// and the purge of paid bills.

#include "platform/db/sql_condition.h"

#include <QDate>
#include <QString>

class TDM;

namespace db {
class Connection;
}

namespace finance {

enum class Remesadas { Si, No, Todas, Seleccion };

struct FiltroCartera {
    QString cliente;  // the legal name, as typed (any case); empty: every customer
    bool pagadas = true, pendientes = true, devueltas = true, regeneradas = true;
    Remesadas remesadas = Remesadas::Todas;
    QString remesa;  // the current remittance, for "Selección"
};

// The bills' condition: values only as parameters.
db::Condition CondicionEfectos(const FiltroCartera& f);

// The code of a new remittance of the account: its prefix and its counter
// as five digits, the counter taken and advanced in one statement of its own
// transaction, so two workstations never get the same one. Empty when the
// account does not exist.
QString NuevoCodigoRemesa(db::Connection& c, const QString& cuenta);

// The double click on the current bill of TEfectos: in remittance mode it
// joins `remesa` (a pending bill becomes paid) or, when it has one, leaves
// it; otherwise paid and pending swap.
void CambiaEfecto(TDM& dm, bool modoRemesa, const QString& remesa);
// The bank returned the current bill on `fecha` with `gastos` charges.
void DevuelveEfecto(TDM& dm, const QDate& fecha, double gastos);
// A new bill (state "4") for the current one, due on `vencimiento`, of its
// amount plus the return charges (none recorded count as 0).
void RepresentaEfecto(TDM& dm, const QDate& vencimiento);

}  // namespace finance
