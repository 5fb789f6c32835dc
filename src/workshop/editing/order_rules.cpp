/*
 * Applies the field rules of a repair order as the user enters and leaves its controls: fills
 * dependent fields, looks up customers, devices and models, and has the amounts worked out again.
 * The exit methods take the control's text, write to the shared order dataset and may hand back a
 * Salida with the text to show. Work beyond the order goes through the callbacks in ops_, which
 * are tested before the call, so an unset one just skips its step. Writes to the order depend on
 * its edit or insert state, and the settings in ajustes_ switch several rules on or off.
 */
#include "workshop/editing/order_rules.h"

#include "common/parameters.h"
#include "core/utils/identifiers.h"
#include "core/utils/processes.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <QDate>

namespace workshop {

namespace {

// A null field and one holding an empty string count the same, so the rules that fill blanks treat
// both as free to write.
bool vacio(const db::Field& f) { return f.isNull() || f.asString().isEmpty(); }

}  // namespace

// Copies the global parameters into a plain value. Rules built from it keep working with that
// copy, so a parameter changed later does not reach them until a new one is taken.
AjustesReglas AjustesReglas::actuales() {
    AjustesReglas a;
    a.calcularNIF = Parametros.CalcularNIF;
    a.generarNumerosGarantia = Parametros.GenerarNumerosGarantia;
    a.resguardoEnSerie = Parametros.ResguardoEnSerie;
    a.modeloEstricto = Parametros.ModeloEstricto;
    a.situacionUnica = Parametros.SituacionUnica;
    a.pasoProceso = Parametros.PasoProceso;
    a.mostrarNotasClientes = Parametros.MostrarNotasClientes;
    a.distritoTaller = ParametrosUsuario.DistritoTaller;
    return a;
}

ReglasOrden::ReglasOrden(db::Dataset& orden, db::Connection& conn, OperacionesOrden ops, AjustesReglas ajustes)
    : orden_(orden), conn_(conn), ops_(std::move(ops)), ajustes_(std::move(ajustes)) {}

bool ReglasOrden::editando() const { return orden_.isEditing(); }
bool ReglasOrden::insertando() const { return orden_.state() == db::DatasetState::Insert; }

QString ReglasOrden::texto(const QString& campo) const { return orden_.fieldByName(campo).asString(); }

// ---- customer ----------------------------------------------------------------

QColor ReglasOrden::ColorNombre(const QString& nombre) const {
    // The default QColor is an invalid one, which tells the caller there is no alert colour to
    // apply.
    if (!orden_.isActive() || !ops_.ColorAlertaCliente) return {};
    return ops_.ColorAlertaCliente(nombre);
}

QColor ReglasOrden::ColorTelefono(const QString& texto) {
    return utils::ValidaTelefono(texto) ? QColor(Qt::black) : QColor(Qt::red);
}

QColor ReglasOrden::ColorEmail(const QString& texto) {
    return utils::ValidaEmail(texto) ? QColor(Qt::black) : QColor(Qt::red);
}

// Returns true when the loaded customer has notes to show. With mostrarNotasClientes off it
// returns false without querying, though the customer is still loaded.
bool ReglasOrden::BuscaCliente() {
    if (ops_.CargaCliente) ops_.CargaCliente(texto("NOMBRE"), orden_);
    // The customer loaded, which the lookup window may have picked for a partial name.
    const QString nombre = texto("NOMBRE");
    // Runs after the load, so "00" replaces whatever delivery code the order had before or got
    // from it.
    if (editando()) orden_["CODIGO_ENVIO"].setAsString(QStringLiteral("00"));
    if (!ajustes_.mostrarNotasClientes) return false;
    const db::Value notas =
        db::Query::scalar(conn_, "SELECT NOTAS FROM CLIENTES WHERE NOMBRE = :NOMBRE", {{"NOMBRE", nombre}});
    return !notas.isNull() && !notas.asString().isEmpty();
}

void ReglasOrden::EntradaRazonSocial() {
    // Fills blanks from NOMBRE; a company name or depositary already entered is kept.
    if (!editando()) return;
    const db::Value nombre = orden_["NOMBRE"].value();
    if (vacio(orden_["RAZON_SOCIAL"])) orden_["RAZON_SOCIAL"].setValue(nombre);
    if (vacio(orden_["DEPOSITARIO"])) orden_["DEPOSITARIO"].setValue(nombre);
}

// Hands back the completed text without writing it to tabla, which is consulted just for its edit
// state. If the letter for 12345678 is Z, the result is 12345678Z; leaving the field again finds
// the Z at the end, in either case, and changes nothing.
Salida ReglasOrden::SalidaNIF(const QString& texto, const db::Dataset& tabla) const {
    if (!ajustes_.calcularNIF || !tabla.isEditing()) return {};
    // The letter comes from the first eight digits, so a number that already
    // carries it would take it again on every exit.
    const QString letra = utils::CalculaLetraNIF(texto);
    if (letra.isEmpty() || texto.endsWith(letra, Qt::CaseInsensitive)) return {};
    return {texto + letra, false};
}

void ReglasOrden::SalidaDistrito(const QString& texto, db::Dataset& tabla) {
    if (ops_.BuscaCiudadProvincia) ops_.BuscaCiudadProvincia(texto, tabla);
}

void ReglasOrden::SalidaCiudad(const QString& texto, db::Dataset& tabla) {
    if (texto.length() != 5 && ops_.BuscaCodigoProvincia) ops_.BuscaCodigoProvincia(texto, tabla);
}

void ReglasOrden::SalidaPoliza(const QString& poliza, const QString& textoNombre) {
    // Limited to a new order with no customer name typed, so the policy lookup cannot replace a
    // customer already entered.
    if (insertando() && !poliza.isEmpty() && textoNombre.isEmpty() && ops_.BuscaClientePoliza)
        ops_.BuscaClientePoliza(poliza);
}

// ---- device --------------------------------------------------------------------

Salida ReglasOrden::SalidaSerie(const QString& textoSerie, const QString& textoNombre) {
    // Existing orders keep their serial. On a new one, six characters or more, such as ABC123,
    // look up device and customer together; a shorter or empty text, such as AB12, searches by the
    // customer's name if there is one. A number is generated below if the serial is still empty
    // after that.
    if (!insertando()) return {};
    if (textoSerie.length() > 5) {
        if (ops_.BuscaAparatoYCliente) ops_.BuscaAparatoYCliente(textoSerie);
    } else if (!textoNombre.isEmpty()) {
        if (ops_.BuscaAparatoCliente) ops_.BuscaAparatoCliente(textoNombre);
    }
    // The lookups may have filled the serial; the edit shows the field then.
    QString serie = textoSerie.isEmpty() ? texto("SERIE") : textoSerie;
    // A typed serial comes back as an empty Salida, since the control already shows it. Text is
    // returned when the box was empty and a lookup filled the field.
    if (!serie.isEmpty()) return serie == textoSerie ? Salida{} : Salida{serie, false};
    if (ajustes_.resguardoEnSerie) {
        serie = texto("NUMERO");
    } else {
        int n = -1;
        // If the counter gives no number, the serial stays empty and the order is not touched.
        if (!ops_.GetNumero || !ops_.GetNumero(QStringLiteral("SERIE"), n)) return {};
        serie = QString::number(n);
    }
    // The field is written here and the same text returned, so that dataset and control agree.
    orden_["SERIE"].setAsString(serie);
    return {serie, false};
}

Salida ReglasOrden::SalidaNumeroGarantia(const QString& texto) {
    // A number is drawn from the counter just for a new order with an empty box; a typed warranty
    // number is left as it is and uses up none.
    if (!insertando() || !ajustes_.generarNumerosGarantia || !texto.isEmpty()) return {};
    int n = -1;
    if (!ops_.GetNumero || !ops_.GetNumero(QStringLiteral("GARANTIA"), n)) return {};
    const QString numero = QString::number(n);
    orden_["NUMERO_GARANTIA"].setAsString(numero);
    return {numero, false};
}

void ReglasOrden::SalidaTipoAparato(const QString& textoTipo, const QString& textoCondicion) {
    if (!editando()) return;
    // Written only when different, so passing through the control does not rewrite the field with
    // the same value. The lead time below is read from this field, so it has to be up to date
    // first.
    if (textoTipo != texto("TIPO_APARATO")) orden_["TIPO_APARATO"].setAsString(textoTipo);
    if (ops_.CargaCondicion) ops_.CargaCondicion(textoCondicion);
    if (!ops_.GetPlazoTipoAparato) return;
    const int plazo = ops_.GetPlazoTipoAparato(texto("TIPO_APARATO"));
    // A lead time of 7 on 3 March gives 10 March, replacing any expected date already there. Zero
    // or less leaves the date alone.
    if (plazo > 0) orden_["F_PREVISTA"].setAsDate(QDate::currentDate().addDays(plazo));
}

Salida ReglasOrden::SalidaModelo(const QString& texto, const QStringList& lista) {
    // Decides whether a model is acceptable. An empty one passes unless modeloEstricto is set; an
    // unknown one brings up the message in both modes, but the second member of the result is true
    // just in strict mode.
    if (!editando()) return {};
    if (texto.isEmpty()) {
        if (!ajustes_.modeloEstricto) return {};
        ui::Messages::information(QString::fromUtf8(kModeloNoDefinido));
        return {std::nullopt, true};
    }
    // The order of the tests matters: a model in the list is accepted without a query, while the
    // catalogue search may also fill brand and device type.
    if (lista.contains(texto) || BuscaModeloPorNombre(texto)) return {};
    ui::Messages::information(QString::fromUtf8(kModeloNoDefinido));
    return {std::nullopt, ajustes_.modeloEstricto};
}

bool ReglasOrden::BuscaModeloPorNombre(const QString& modelo) {
    // A brand already on the order ends the search, so this never replaces it. The method does not
    // check the edit state itself; SalidaModelo does so before calling it.
    if (!vacio(orden_["MARCA"])) return false;
    db::Query q(conn_, "SELECT MODELO, MARCA, TIPO FROM MODELOS WHERE MODELO = :MODELO ORDER BY MODELO, MARCA, TIPO");
    q.setParam("MODELO", modelo);
    q.execute();
    QList<ModeloCatalogo> filas;
    while (q.next()) filas.append({q.value(0).asString(), q.value(1).asString(), q.value(2).asString()});
    if (filas.isEmpty()) return false;
    int elegido = 0;
    if (filas.size() > 1) {
        // A single match is taken without asking. With several, EscogeModelo returns a position in
        // filas: 1 takes the second row. Anything outside the list, including the -1 used when
        // there is no chooser, counts as not found and leaves the order unchanged.
        elegido = ops_.EscogeModelo ? ops_.EscogeModelo(filas) : -1;
        if (elegido < 0 || elegido >= filas.size()) return false;
    }
    orden_["MARCA"].setAsString(filas[elegido].marca);
    orden_["TIPO_APARATO"].setAsString(filas[elegido].tipo);
    return true;
}

void ReglasOrden::SalidaFechaCompra() {
    if (editando() && ops_.EstableceTipoReparacion) ops_.EstableceTipoReparacion();
}

Salida ReglasOrden::SalidaLugarCompra(const QString& texto) {
    if (!editando() || texto.isEmpty()) return {};
    if (ops_.ExisteRegistro && ops_.ExisteRegistro(QStringLiteral("TIENDAS"), QString(), texto)) return {};
    QString clave;
    // An exact shop name has already passed above. Here a result of 1 replaces the typed text with
    // the shop's key; any other result shows the message and leaves the text as typed.
    if (ops_.Localiza && ops_.Localiza(QStringLiteral("TIENDAS"), texto, clave) == 1) {
        orden_["LUGAR_COMPRA"].setAsString(clave);
        return {clave, false};
    }
    ui::Messages::information(QString::fromUtf8(kLugarCompraNoDefinido));
    return {};
}

void ReglasOrden::SalidaSituacion(const QString& texto) {
    if (texto.isEmpty() || !ajustes_.situacionUnica) return;
    const db::Value aparato = db::Query::scalar(conn_, "SELECT APARATO FROM SITUACIONES WHERE SITUACION = :SITUACION",
                                                {{"SITUACION", texto}});
    const QString ocupante = aparato.asString();
    // A position held by this same device, or by none, is no conflict. The parameter hides the
    // method texto, hence this->. An occupied position is reported but not refused.
    if (ocupante == this->texto("SERIE") || ocupante.isEmpty()) return;
    ui::Messages::information(QString::fromUtf8(kPosicionOcupada));
}

// ---- conditions ----------------------------------------------------------------

void ReglasOrden::SalidaEmpresaGarantia(const QString& texto) {
    if (!editando()) return;
    // The field is written only on a change, but the company's conditions are loaded even when the
    // text is the same.
    if (texto != this->texto("EMPRESA_GARANTIA")) orden_["EMPRESA_GARANTIA"].setAsString(texto);
    if (ops_.CargaCondicionesEmpresaGarantia) ops_.CargaCondicionesEmpresaGarantia(texto);
}

void ReglasOrden::CargaEmpresaYCondicion(const QString& textoCondicion) {
    if (!editando()) return;
    // Starts from the condition in the control and lets the brand's defaults override it. With no
    // row for the brand, or another repair type, the control's condition is the one loaded at the
    // end.
    QString condicion = textoCondicion;
    db::Query q(conn_,
                "SELECT CONDICION_NORMAL, CONDICION_GARANTIA, CONDICION_CADENCIA, EMPRESA_GARANTIA "
                "FROM MARCAS WHERE MARCA = :MARCA");
    q.setParam("MARCA", texto("MARCA"));
    q.execute();
    if (q.next()) {
        // Sets both the field and the local copy, so the final load uses the new condition. A null
        // column keeps the previous one: for type 2, a CONDICION_GARANTIA of G1 gives G1, and null
        // leaves the control's text.
        auto ponCondicion = [&](int columna) {
            const db::Value v = q.value(columna);
            if (v.isNull()) return;
            orden_["CONDICION"].setValue(v);
            condicion = v.asString();
        };
        const QString tipo = texto("TIPO_REPARACION");
        if (tipo == "1") {
            ponCondicion(0);
        } else if (tipo == "2") {
            ponCondicion(1);
            const db::Value empresa = q.value(3);
            // Goes through the same rule as leaving the company control, so its conditions are
            // loaded before CargaCondicion runs.
            if (!empresa.isNull()) SalidaEmpresaGarantia(empresa.asString());
        } else if (tipo == "3") {
            ponCondicion(2);
        }
    }
    if (ops_.CargaCondicion) ops_.CargaCondicion(condicion);
}

void ReglasOrden::SalidaCondicion(const QString& texto) {
    if (ops_.CargaCondicion) ops_.CargaCondicion(texto);
}

void ReglasOrden::ClaseReclamacion(bool seleccionada) {
    if (!orden_.isActive() || !editando()) return;
    db::Field& lote1 = orden_["BATCH_NUMBER"];
    db::Field& lote2 = orden_["BATCH_NUMBER2"];
    db::Field& vacioF = seleccionada ? lote2 : lote1;
    db::Field& lleno = seleccionada ? lote1 : lote2;
    // The batch number moves between two columns: selected, from BATCH_NUMBER to BATCH_NUMBER2;
    // otherwise back. If the target already has a value nothing moves, so neither number is
    // overwritten.
    if (vacioF.isNull() && !lleno.isNull()) {
        // Copy first, then clear; the other way round the number would be lost.
        vacioF.setValue(lleno.value());
        lleno.clear();
    }
}

// ---- dates ---------------------------------------------------------------------

void ReglasOrden::FechaHoy(const QString& campo) {
    if (editando()) orden_[campo].setAsDate(QDate::currentDate());
}

void ReglasOrden::FechaPresupuestoHoy() {
    FechaHoy(QStringLiteral("F_PRESUPUESTO"));
    if (ajustes_.pasoProceso && ops_.CambiaProceso) ops_.CambiaProceso(utils::Proceso::PendienteAceptacion);
}

// ---- amounts -------------------------------------------------------------------

void ReglasOrden::recalcula() {
    if (ops_.CalculosPresupuesto) ops_.CalculosPresupuesto();
    if (ops_.CalculosReparacion) ops_.CalculosReparacion();
}

void ReglasOrden::SalidaImporte(double valor) {
    // Recalculates on a real change: if importeEntrada_ is 10 and the control still holds 10,
    // nothing happens, while 12.5 does it, provided the order is modified and in edit.
    if (valor != importeEntrada_ && orden_.isModified() && editando()) recalcula();
}

void ReglasOrden::SalidaCambioDomicilio(bool valor) {
    if (valor != domicilioEntrada_ && orden_.isModified() && editando()) recalcula();
}

void ReglasOrden::SalidaResumenPresupuesto() {
    if (editando() && ops_.CalculosPresupuesto) ops_.CalculosPresupuesto();
}

QString ReglasOrden::AvisoManoObra(bool presupuesto) const {
    // Explains where the labour amount comes from and changes nothing. The flag picks the
    // estimate's columns or the repair's; an empty text means there is nothing to say.
    if (!orden_.isActive() || orden_.isEmpty()) return {};
    // %L1 formats with the default locale and two decimals, so under a Spanish one 60 reads 60,00.
    const auto importe = [](double v) { return QStringLiteral("%L1").arg(v, 0, 'f', 2); };
    const QString tipo = texto("C_TIPO_PRECIO");
    const double precio = orden_["C_PRECIO_MANO_OBRA"].asDouble();
    if (tipo == QLatin1String("1")) {
        const int horas = int(orden_[presupuesto ? "P_HORAS" : "F_HORAS"].asInt());
        const int minutos = int(orden_[presupuesto ? "P_MINUTOS" : "F_MINUTOS"].asInt());
        // The total is read from the order, not worked out here, so the sentence shows what the
        // order holds: 1 h 30 min at 40,00 = 60,00 if the calculation has stored 60.
        const double total = orden_[presupuesto ? "TP_MANO_OBRA" : "T_MANO_OBRA"].asDouble();
        if (precio == 0)
            return QStringLiteral(
                       "La mano de obra sale del tiempo, y la condición \"%1\" no tiene precio hora: "
                       "se queda en 0,00.")
                .arg(texto("CONDICION"));
        return QStringLiteral("La mano de obra sale del tiempo: %1 h %2 min a %3 la hora = %4.")
            .arg(horas)
            .arg(minutos)
            .arg(importe(precio), importe(total));
    }
    if (tipo == QLatin1String("2"))
        return QStringLiteral("La mano de obra es el precio fijo de la condición: %1.").arg(importe(precio));
    if (tipo == QLatin1String("3"))
        return QStringLiteral("La mano de obra es la gestión de la condición: %1.")
            .arg(importe(orden_["C_PRECIO_GESTION"].asDouble()));
    return {};
}

void ReglasOrden::CambioPagina() {
    if (editando() && ops_.CalculosReparacion) ops_.CalculosReparacion();
}

void ReglasOrden::Distancia(const db::Value& distritoEnvio) {
    if (!editando()) return;
    // Only a null delivery district falls back to the customer's DISTRITO.
    const QString destino = distritoEnvio.isNull() ? texto("DISTRITO") : distritoEnvio.asString();
    const double km = ops_.CalculaDistancia ? ops_.CalculaDistancia(ajustes_.distritoTaller, destino, 2) : 0.0;
    // Stored before the estimate is worked out, so that the calculation can read the new distance.
    // With no distance operation, 0 is written.
    orden_["DISTANCIA"].setAsDouble(km);
    if (ops_.CalculosPresupuesto) ops_.CalculosPresupuesto();
}

void ReglasOrden::SalidaPeso(const QString& distritoEnvio) {
    if (editando() && ops_.PortesHalcourier)
        ops_.PortesHalcourier(distritoEnvio, orden_["PESO"].asDouble(), orden_["PESO2"].asDouble());
}

void ReglasOrden::OrdenActualCambiada() {
    if (orden_.isActive() && ops_.RefrescaTablas) ops_.RefrescaTablas();
}

// State 91 refuses automatic editing even with the option on.
bool ReglasOrden::PermiteAutoEdicion(bool f9Opcional, int estado) { return f9Opcional && estado != 91; }

PaginasMarca CalculaPaginasMarca(const QStringList& paginas, int activa, const QString& empresaGarantia,
                                 const QString& marca, const QString& tipoReparacion, const QString& empresaPhilips,
                                 const QString& marcaPhilips) {
    PaginasMarca r;
    const bool esPhilips = empresaGarantia == empresaPhilips;
    // Earlier pages are not covered, so visibles[0] stands for page 9: eleven pages give two
    // entries. Each pass must append exactly one entry to keep that offset.
    for (int i = 9; i < paginas.size(); ++i) {
        if (paginas[i] == QLatin1String("tsPhilips")) {
            r.visibles.append(true);
            // The tsPhilips page stays visible whatever the company; the company and repair type 2
            // just change its freight captions.
            if (esPhilips && tipoReparacion == QLatin1String("2")) {
                r.portes = QStringLiteral("T/Udad.");
                r.portesEntrada = QStringLiteral("Transportes/Unidad");
                r.portesSalida = QStringLiteral("Despl.Extra Autorizado");
            }
            continue;
        }
        const bool oculta = esPhilips && marca != marcaPhilips;
        r.visibles.append(!oculta);
        // Hiding the page being shown would leave the user on it, so the caller is told to go to
        // the first one.
        if (oculta && i == activa) r.activaAPrimera = true;
    }
    return r;
}

}  // namespace workshop
