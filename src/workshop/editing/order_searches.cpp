/*
 * Keeps the state the repair searches share (extra filter, last prompt text, lock flag) and turns
 * each search into a PasoLista for the list to carry out. The Pide methods show a prompt and pass
 * its answer to the matching Por method, which parses it with NumeroBuscado. Nothing here touches
 * the list itself, so a caller that ignores the returned step leaves the flags and the list out of
 * agreement.
 */
#include "workshop/editing/order_searches.h"

#include "platform/ui/messages.h"

#include <QRegularExpression>

namespace workshop {

std::optional<int> NumeroBuscado(const std::optional<QString>& texto) {
    if (!texto) return std::nullopt;
    bool ok = false;
    // toInt also refuses an empty text and a number beyond int: " 12 " gives 12, "12a" gives
    // nothing.
    const int n = texto->trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

QString SinOrden(const QString& condicion) {
    bool enLiteral = false;
    static const QRegularExpression orden(QStringLiteral("^ORDER\\s+BY\\b"), QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < condicion.size(); ++i) {
        const QChar c = condicion[i];
        // A doubled quote inside a literal flips the flag twice, so it ends up unchanged. For
        // "A='ORDER BY' ORDER BY B" the quoted words are passed over and "A='ORDER BY'" is
        // returned.
        if (c == '\'') enLiteral = !enLiteral;
        else if (!enLiteral && (i == 0 || !condicion[i - 1].isLetterOrNumber()) &&
                 orden.match(condicion.mid(i)).hasMatch())
            return condicion.left(i).trimmed();
    }
    return condicion.trimmed();
}

QString CampoBuscado(const QString& campoFoco, const QString& porDefecto) {
    return campoFoco.isEmpty() ? porDefecto : campoFoco;
}

QString BusquedasOrden::hintFiltro() const {
    if (filtroExtra_.isEmpty()) return QString::fromUtf8(kHintFiltroCampo);
    QString c = filtroExtra_.trimmed();
    // Only the copy shown to the user loses its WHERE; filtroExtra_ keeps it.
    if (c.startsWith(QLatin1String("WHERE "), Qt::CaseInsensitive)) c = c.mid(6).trimmed();
    return QStringLiteral("Filtro adicional: ") + c;
}

void BusquedasOrden::recuerda(const std::optional<QString>& texto) {
    if (texto) ultimoTexto_ = *texto;
}

PasoLista BusquedasOrden::PorCodigoBarras(const std::optional<QString>& texto) {
    // Remembered before parsing, so a mistyped text comes back in the next prompt; a cancelled one
    // keeps the earlier text.
    recuerda(texto);
    const auto n = NumeroBuscado(texto);
    if (!n) return {};
    filtroExtra_.clear();
    imagenBloqueo_ = false;
    return {PasoLista::Accion::PosicionaNumero, *n, true};
}

PasoLista BusquedasOrden::PorNumero(const std::optional<QString>& texto) {
    recuerda(texto);
    const auto n = NumeroBuscado(texto);
    if (!n) return {};
    // The extra filter stays set while one order is shown alone, so RestauraFiltros can rebuild
    // with it.
    imagenBloqueo_ = true;
    return {PasoLista::Accion::SoloNumero, *n, false};
}

PasoLista BusquedasOrden::PideCodigoBarras() {
    return PorCodigoBarras(ui::Messages::input(QStringLiteral("Buscar Reparación por Código de Barras"),
                                               QStringLiteral("Código de Barras:"), ultimoTexto_));
}

PasoLista BusquedasOrden::PideNumero() {
    return PorNumero(ui::Messages::input(QStringLiteral("Buscar Reparación por Número"),
                                         QStringLiteral("Número de Reparación:"), ultimoTexto_));
}

PasoLista BusquedasOrden::RestauraFiltros() {
    imagenBloqueo_ = false;
    return {PasoLista::Accion::Reconstruye, 0, false};
}

PasoLista BusquedasOrden::CondicionElegida(const QString& condicion) {
    filtroExtra_ = SinOrden(condicion);
    imagenBloqueo_ = false;
    return {PasoLista::Accion::Reconstruye, 0, false};
}

PasoLista BusquedasOrden::ReiniciaParaNombre() {
    filtroExtra_.clear();
    imagenBloqueo_ = false;
    return {PasoLista::Accion::Reconstruye, 0, true};
}

PasoLista BusquedasOrden::AlternaFiltroCampo(const QString& condicion) {
    // With a filter set, `condicion` is ignored: changing to another one takes two calls.
    if (!filtroExtra_.isEmpty()) filtroExtra_.clear();
    else filtroExtra_ = condicion;
    imagenBloqueo_ = false;
    return {PasoLista::Accion::Reconstruye, 0, false};
}

bool BusquedasOrden::NuevaOrden() {
    const bool estaba = !filtroExtra_.isEmpty();
    filtroExtra_.clear();
    return estaba;
}

}  // namespace workshop
