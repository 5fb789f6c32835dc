// IRIS codes typed into a repair order or a repair line, checked against
// the code table of their kind for the IRIS object in use.

#include "datamodule/areas/repairs.h"

#include "common/parameters.h"
#include "datamodule/rules/support.h"
#include "platform/db/query.h"

namespace {

// The field filled and its code table: no other table name enters the statement.
struct TablaIris {
    const char* campo;
    const char* tabla;
};
constexpr TablaIris kTablasIris[] = {
    {"IRIS_DEFECTO", "DEFECTO"}, {"IRIS_REPARACION", "REPARACION"}, {"IRIS_CONDICION", "CONDICION"},
    {"IRIS_SINTOMA", "SINTOMA"}, {"IRIS_SECCION", "SECCION"},
};

}  // namespace

void dm::AreaReparaciones::BuscaIRIS(const QString& Tipo, db::Dataset& TLin) {
    const TablaIris* t = nullptr;
    for (const TablaIris& x : kTablasIris)
        if (Tipo.compare(QLatin1String(x.campo), Qt::CaseInsensitive) == 0) t = &x;
    if (!t) return;  // IRIS_TRABAJO, IRIS_PROBLEMA have no table
    vObjetoIRIS = "STANDARD";
    if (!Parametros.EmpresaPhillips.isEmpty()) EstableceObjetoIRIS();
    db::Field& campo = TLin.fieldByName(t->campo);
    const QString valor = campo.asString();
    if (dm::hayFila(DatabaseMAESTROS,
                    QString("SELECT 1 FROM %1 WHERE OBJETO = :OBJETO AND CODIGO = :CODIGO").arg(t->tabla),
                    {{"OBJETO", vObjetoIRIS}, {"CODIGO", valor}}))
        return;
    QString codigo;
    if (!Hooks.BuscaCodigoIRIS || !Hooks.BuscaCodigoIRIS(t->campo, t->tabla, vObjetoIRIS, valor, codigo)) return;
    if (!TLin.isEditing()) TLin.edit();
    campo.setAsString(codigo);
}
