#include "common/parameter_table.h"

#include "common/cripta.h"
#include "platform/db/error.h"

namespace {
const QString kMarca = QStringLiteral("{CRIPTA}");
}

QString OcultaSecreto(const QString& texto) { return texto.isEmpty() ? QString() : kMarca + Cripta(texto, true); }

QString DesvelaSecreto(const QString& guardado) {
    if (!guardado.startsWith(kMarca)) return guardado;
    try {
        return Cripta(guardado.mid(kMarca.size()), false);
    } catch (const CriptaError&) {
        return {};
    }
}

namespace parametros_detalle {

void faltaColumna(const QString& tabla, const QString& columna) {
    throw db::Error(QString("La tabla %1 no tiene la columna %2; la base de datos no está al día").arg(tabla, columna));
}

}  // namespace parametros_detalle
