// Rules around the repair order: the snapshot taken when its edit begins,
// the stock check and split of a repair line on save, copying an order,
// the warranty company's conditions, the quick warranty order, the release
// of the lines' serial numbers and the repair movements' defaults.

#include "datamodule/areas/repairs.h"
#include "core/utils/processes.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"
#include "datamodule/stock_ops.h"

#include "common/parameters.h"
#include "core/utils/identifiers.h"
#include "core/utils/tax.h"
#include "platform/db/query.h"
#include "platform/db/statement_cache.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/messages.h"

#include <QDateTime>

#include <utility>

namespace {

const QString kSinDescripcion = QStringLiteral("La descripción no puede estar en blanco");

}  // namespace

void dm::AreaReparaciones::TReparacionesBeforeEdit(db::Dataset& R) {
    TInstantaneaReparacion& s = InstantaneaReparacion;
    s.Rechazado = R["RECHAZADO"].asString() == "S";
    s.TipoFacturacion = R["TIPO_FACTURACION"].asString();
    s.Factura = int(R["FACTURA"].asInt());
    s.Proceso = int(R["PROCESO"].asInt());
    s.Estado = int(R["ESTADO"].asInt());
    s.EstadoVacio = R["ESTADO"].isNull();
    // Work left undone by the order's last save: the substitute lent is still the one before.
    if (posteriorPendiente_ == 0 || posteriorPendiente_ != int(R["NUMERO"].asInt()))
        s.Sustituto = R["MODELO_SUSTUTUCION"].asString().trimmed();
    // Into edit for a line's totals: what the user would edit need not be
    // read again, the line's own save keeps the totals up to date.
    for (db::TableDataset* lineas : {TLineasReparacion, TLineasPresupuesto})
        if (const dm::FamiliaLineas* f = modulo.LineasStock().FamiliaLineas(*lineas); f && f->editandoCabecera) return;
    RefrescaTablas();
}

void dm::AreaReparaciones::TReparacionesAfterClose(db::Dataset&) {
    anulaGuardadoPendiente();
    LKCliDirRep->close();
}

// The repair and quote lines as line families of the order: their saves run
// in one transaction with what the rules write (the split line, the
// reservation); a new line takes the order's discount. Their stock effects
// and the order's totals fill the family's slots.
void dm::AreaReparaciones::InstalaLineasReparacion() {
    using E = db::DatasetEvent;
    // Before the family's discount default.
    TLineasReparacion->addHandler(E::AfterInsert, [](db::Dataset& L) {
        L["DESCONTAR"].setAsString("S");
        L["MOSTRAR"].setAsString("S");
    });
    // The lines' own families carry their stock and totals; these rules fill
    // their pre-save step and the discount default.
    for (db::TableDataset* lineas : {TLineasReparacion, TLineasPresupuesto}) {
        dm::FamiliaLineas* f = modulo.LineasStock().FamiliaLineas(*lineas);
        if (!f) {
            dm::FamiliaLineas nueva;
            nueva.lineas = lineas;
            nueva.cabecera = TReparaciones;
            f = &modulo.LineasStock().RegistraFamiliaLineas(std::move(nueva));
        }
        f->descuentoCabecera = true;
        if (lineas == TLineasPresupuesto) {
            f->antesDeGuardar = [](TDM& d, db::Dataset& L) { d.Reparaciones().TLineasPresupuestoBeforePost(L); };
            continue;
        }
        f->antesDeGuardar = [](TDM& d, db::Dataset& L) { d.Reparaciones().TLineasReparacionBeforePost(L); };
        // The reservation line a save split off is stored beside it: shown too.
        auto despues = f->trasConfirmar;
        f->trasConfirmar = [this, despues](dm::Linea& l) {
            if (std::exchange(lineaPartida_, false) && l.lineas.isActive() && !l.lineas.isEditing()) {
                const db::Value id = l.lineas.fieldByName("ID").value();
                l.lineas.refresh();
                l.lineas.locate("ID", {id});
            }
            if (despues) despues(l);
        };
    }
    // A save that failed took back the sale it moved.
    TLineasReparacion->addHandler(E::PostError, [this](db::Dataset&) {
        ventaDeLinea_.reset();
        TLineasReparacion->answerNextInsert(std::nullopt);
    });
    // The order's warehouse follows whether it has lines.
    auto sigueOrden = [this](db::Dataset&) { TReparacionesAfterScroll(); };
    TLineasReparacion->addHandler(E::AfterOpen, sigueOrden);
    TLineasReparacion->addHandler(E::AfterDelete, sigueOrden);
}

void dm::AreaReparaciones::RefrescaTablas() {
    // A line being saved puts the order into edit to carry its totals: that
    // line is left as it is (a refresh would post it again from inside its own save).
    for (db::Dataset* d : {static_cast<db::Dataset*>(TLineasReparacion), static_cast<db::Dataset*>(TLineasPresupuesto),
                           static_cast<db::Dataset*>(LKSituaciones)})
        if (d->isActive() && !d->isEditing()) d->refresh();
}

bool dm::AreaReparaciones::ExisteRegistro(const QString& Tabla, const QString& Indice, const QString& Valor) {
    db::TableDataset lut(&DatabaseMAESTROS, Tabla);
    if (!Indice.isEmpty()) lut.setIndexName(Indice);
    lut.setReadOnly(true);
    lut.open();
    const bool encontrado = lut.findKey({Valor});
    lut.close();
    return encontrado;
}

namespace {

// The article's control and its stock in the warehouse: the warehouse row is
// the one stock moves change (the first by ID; the filtered columns lead the
// order so that no key index is walked); none: nothing in stock there.
const QString kStockRecambio = QStringLiteral(
    "SELECT A.CONTROL_STOCK, (SELECT FIRST 1 S.STOCK FROM ALMACENES S WHERE S.ALMACEN = :ALMACEN "
    "AND S.CODIGO_ARTICULO = A.CODIGO_ARTICULO ORDER BY S.ALMACEN, S.CODIGO_ARTICULO, S.ID) FROM ARTICULOS A "
    "WHERE A.CODIGO_ARTICULO = :CODIGO");

constexpr double kSinControl = 999999;

// The order's VAT and surcharge types, the customer's and the warranty's;
// false when one is missing or too long for a line block's parameters.
bool codigosDeTipos(const db::Dataset& R, QStringList& codigos) {
    bool caben = true;
    for (const char* t : {"TIPO_IVA", "TIPO_RE", "TIPO_IVA_GARANTIA", "TIPO_RE_GARANTIA"}) {
        const db::Field* f = R.isActive() ? R.findField(t) : nullptr;
        const QString c = f ? f->asString() : QString();
        if (!f || c.size() > 64) caben = false;
        codigos << c;
    }
    return caben;
}

// How many items a list of PSQL declarations ("A INTEGER, B NUMERIC(18,4)") holds.
qsizetype elementos(const QString& lista) {
    if (lista.trimmed().isEmpty()) return 0;
    qsizetype n = 1;
    int nivel = 0;
    for (QChar c : lista) {
        if (c == '(') ++nivel;
        else if (c == ')') --nivel;
        else if (c == ',' && nivel == 0) ++n;
    }
    return n;
}

}  // namespace

double dm::AreaReparaciones::HayStockRecambio(const QString& Alma, const QString& Codigo) {
    if (Parametros.StockNegativo) return kSinControl;
    // Asked on every article looked up: kept prepared.
    db::CachedQuery q(DatabaseMAESTROS, kStockRecambio);
    q->setParams({{"ALMACEN", Alma}, {"CODIGO", Codigo}});
    q->executeForFirstRow();
    const bool hay = q->next();
    const bool control = hay && q->value(0).asBool();
    const double enAlmacen = hay ? q->value(1).asDouble() : 0;
    q->close();
    return control ? enAlmacen : kSinControl;
}

// One statement per line saved: when all its units are there, their sale
// moved as the line's effects would move it, else the stock the line can
// take (as HayStockRecambio reads it); beside them the VAT and surcharge
// rates of the order's types, kept for the running change (its totals ask
// them next).
double dm::AreaReparaciones::stockYVentaDeLinea(dm::Linea& l, bool& vendida,
                                                const db::SqlDataset::InsertPart* insercion, db::Row* escrita,
                                                const db::SqlDataset::GuardedUpdate* cabecera,
                                                std::optional<db::Row>* leidaCabecera) {
    vendida = false;
    ventaDeLinea_.reset();
    const QString almacen = l.deCabecera("ALMACEN").asString().trimmed();
    const QString codigo = l.articulo();
    const double unidades = l.numero("UNIDADES"), importe = l.numero("IMPORTE");
    using P = dm::OperacionesStock::PartesVenta;
    // The sale goes first, when all the units are in the warehouse (or the
    // article keeps no stock); only a line it does not take reads the
    // stock there, for what part of the line it can take.
    static const QString enAlmacen =
        "IIF(COALESCE(A.CONTROL_STOCK, FALSE), COALESCE((SELECT FIRST 1 S.STOCK FROM ALMACENES S "
        "WHERE S.ALMACEN = :\"P_ALMACEN\" AND S.CODIGO_ARTICULO = A.CODIGO_ARTICULO "
        "ORDER BY S.ALMACEN, S.CODIGO_ARTICULO, S.ID), 0), " +
        QString::number(kSinControl) + ")";
    static const QString sinVenta =
        "SELECT 1, " + enAlmacen + " FROM ARTICULOS A WHERE A.CODIGO_ARTICULO = :\"P_CODIGO\" " +
        "INTO :\"HAY\", :\"STOCK\"; " + "EN_ALMACEN = IIF(:\"HAY\" = 1, :\"STOCK\", " + QString::number(kSinControl) +
        "); " + "IF (:\"P_UNIDADES\" <= :\"EN_ALMACEN\") THEN BEGIN VENDIDA = 1; " +
        dm::OperacionesStock::psqlVenta(P::Sentencias) + "END ";
    // The VAT and surcharge rates of the types the order has; the
    // warranty's, when of the same type, are the ones just read.
    static const QString tasasDeTipos =
        "IF (:\"P_IVA\" IS NOT NULL) THEN SELECT IVA FROM TIPOS_DE_IVA WHERE TIPO = :\"P_IVA\" INTO :\"I1\"; "
        "IF (:\"P_RE\" IS NOT NULL) THEN SELECT RE FROM TIPOS_DE_RE WHERE TIPO = :\"P_RE\" INTO :\"R1\"; "
        "IF (:\"P_IVA_G\" IS NOT DISTINCT FROM :\"P_IVA\") THEN I2 = :\"I1\"; "
        "ELSE IF (:\"P_IVA_G\" IS NOT NULL) THEN SELECT IVA FROM TIPOS_DE_IVA WHERE TIPO = :\"P_IVA_G\" INTO :\"I2\"; "
        "IF (:\"P_RE_G\" IS NOT DISTINCT FROM :\"P_RE\") THEN R2 = :\"R1\"; "
        "ELSE IF (:\"P_RE_G\" IS NOT NULL) THEN SELECT RE FROM TIPOS_DE_RE WHERE TIPO = :\"P_RE_G\" INTO :\"R2\"; ";
    static const QString entradas = dm::OperacionesStock::psqlVenta(P::Parametros) +
                                    ", P_IVA VARCHAR(64) = :IVA, P_RE VARCHAR(64) = :RE, P_IVA_G VARCHAR(64) = :IVA_G, "
                                    "P_RE_G VARCHAR(64) = :RE_G";
    static const QString salidas =
        "MUEVE SMALLINT, NUEVO CANTIDAD_DMN, VENDIDA SMALLINT, EN_ALMACEN CANTIDAD_DMN, "
        "I1 TYPE OF COLUMN TIPOS_DE_IVA.IVA, R1 TYPE OF COLUMN TIPOS_DE_RE.RE, "
        "I2 TYPE OF COLUMN TIPOS_DE_IVA.IVA, R2 TYPE OF COLUMN TIPOS_DE_RE.RE";
    static const QString declaraciones =
        dm::OperacionesStock::psqlVenta(P::Variables) + "DECLARE HAY SMALLINT = 0; DECLARE STOCK CANTIDAD_DMN; ";
    static const QString sentencias =
        "VENDIDA = 0; EN_ALMACEN = " + QString::number(kSinControl) + "; " +
        dm::OperacionesStock::psqlVentaSi(" AND :\"P_UNIDADES\" <= " + enAlmacen, "VENDIDA = 1; ", sinVenta) +
        tasasDeTipos;
    static const QString sinInsercion = "EXECUTE BLOCK (" + entradas + ") RETURNS (" + salidas + ") AS " +
                                        declaraciones + "BEGIN " + sentencias + "SUSPEND; END";
    // The rates this change's totals took, to write the order only over them.
    static const QString supuestas =
        ", A_I1 TYPE OF COLUMN TIPOS_DE_IVA.IVA = :A_I1, A_R1 TYPE OF COLUMN TIPOS_DE_RE.RE = :A_R1, "
        "A_I2 TYPE OF COLUMN TIPOS_DE_IVA.IVA = :A_I2, A_R2 TYPE OF COLUMN TIPOS_DE_RE.RE = :A_R2";
    static const QString mismasTasas =
        "COALESCE(:\"I1\", 0) = :\"A_I1\" AND COALESCE(:\"R1\", 0) = :\"A_R1\" AND "
        "COALESCE(:\"I2\", 0) = :\"A_I2\" AND COALESCE(:\"R2\", 0) = :\"A_R2\"";
    // A new line the sale took is written by the same statement, and the
    // order's totals it moves after it.
    auto mas = [](const QString& lista) { return lista.isEmpty() ? QString() : ", " + lista; };
    QString sql = sinInsercion;
    const qsizetype deCabecera = cabecera ? elementos(cabecera->outputs) : 0;
    if (insercion || cabecera) {
        QString e = entradas, s = salidas, cuerpo;
        if (cabecera) {
            e += mas(cabecera->inputs) + supuestas;
            s += mas(cabecera->outputs) + ", FILAS INTEGER";
            // What runs before the order's update writes the article, its
            // warehouse and the line, never the order: the update checks
            // the order's row itself, which takes its lock only there.
            cuerpo = declaraciones + "BEGIN FILAS = 0; " + sentencias;
        } else {
            cuerpo = declaraciones + "BEGIN " + sentencias;
        }
        if (insercion) {
            e += mas(insercion->inputs);
            s += mas(insercion->outputs);
            cuerpo += "IF (VENDIDA = 1) THEN BEGIN " + insercion->statement + "END ";
        }
        if (cabecera)
            cuerpo += "IF (VENDIDA = 1 AND " + mismasTasas + ") THEN BEGIN " + cabecera->checkedStatement +
                      "FILAS = ROW_COUNT; END ";
        sql = "EXECUTE BLOCK (" + e + ") RETURNS (" + s + ") AS " + cuerpo + "SUSPEND; END";
    }
    // The order's types, when they fit the block's parameters.
    dm::TTasasLeidas* tasas = tasas_.valores(DatabaseMAESTROS);
    QStringList codigos;
    if (!codigosDeTipos(*TReparaciones, codigos)) tasas = nullptr;
    db::Params p = dm::OperacionesStock::parametrosVenta(almacen, codigo, unidades, importe, 1);
    p.insert(p.end(), {{"IVA", codigos[0]}, {"RE", codigos[1]}, {"IVA_G", codigos[2]}, {"RE_G", codigos[3]}});
    if (cabecera) {
        p.insert(p.end(), cabecera->values.begin(), cabecera->values.end());
        const dm::TTasasLeidas sin;
        const dm::TTasasLeidas& t = tasas ? *tasas : sin;
        p.insert(p.end(), {{"A_I1", t.iva.value(codigos[0])},
                           {"A_R1", t.re.value(codigos[1])},
                           {"A_I2", t.iva.value(codigos[2])},
                           {"A_R2", t.re.value(codigos[3])}});
    }
    if (insercion) p.insert(p.end(), insercion->values.begin(), insercion->values.end());
    double stock = 0;
    bool movido = false;
    double nuevo = 0;
    dm::Reintenta([&] {
        db::CachedQuery q(DatabaseMAESTROS, sql, &DatabaseMAESTROS.defaultTransaction());
        q->setParamRewriting(true);
        q->setParams(p);
        q->executeForFirstRow();
        if (!q->next()) throw db::Error("No se pudo leer el stock del recambio");
        movido = q->value(0).asInt() == 1;
        nuevo = q->value(1).asDouble();
        vendida = q->value(2).asInt() == 1;
        stock = q->value(3).asDouble();
        if (tasas)
            for (int i = 0; i < 4; i += 2) {
                for (dm::TTasasLeidas* t : {tasas, &tasasConocidas_}) {
                    t->iva.insert(codigos[i], q->value(4 + i).asDouble());
                    t->re.insert(codigos[i + 1], q->value(5 + i).asDouble());
                }
            }
        const db::Row fila = q->row();
        const qsizetype n = qsizetype(fila.size());
        qsizetype at = std::min<qsizetype>(8, n);
        if (cabecera) {
            const qsizetype filas = std::min(at + deCabecera, n);
            if (leidaCabecera) {
                if (filas < n && fila[size_t(filas)].asInt() > 0)
                    *leidaCabecera = db::Row(fila.begin() + at, fila.begin() + filas);
                else leidaCabecera->reset();
            }
            at = std::min(filas + 1, n);
        }
        if (escrita) escrita->assign(fila.begin() + at, fila.end());
        q->close();
    });
    if (vendida)
        ventaDeLinea_ =
            VentaDeLinea{DatabaseMAESTROS.defaultTransaction().serial(), almacen, codigo, unidades, importe};
    if (movido && !almacen.isEmpty() && nuevo <= 0) modulo.Stock().AvisaStockCero();
    return stock;
}

bool dm::AreaReparaciones::suponeTasas() {
    dm::TTasasLeidas* tasas = tasas_.valores(DatabaseMAESTROS);
    QStringList codigos;
    if (!tasas || !codigosDeTipos(*TReparaciones, codigos)) return false;
    for (int i = 0; i < 4; i += 2)
        if (!tasasConocidas_.iva.contains(codigos[i]) || !tasasConocidas_.re.contains(codigos[i + 1])) return false;
    // Rates read in this change already are the ones that count.
    for (int i = 0; i < 4; i += 2) {
        if (!tasas->iva.contains(codigos[i])) tasas->iva.insert(codigos[i], tasasConocidas_.iva.value(codigos[i]));
        if (!tasas->re.contains(codigos[i + 1]))
            tasas->re.insert(codigos[i + 1], tasasConocidas_.re.value(codigos[i + 1]));
    }
    return true;
}

bool dm::AreaReparaciones::ventaYaMovida(dm::Linea& l) {
    if (l.signo <= 0 || &l.lineas != TLineasReparacion) return false;
    const std::optional<VentaDeLinea> v = std::exchange(ventaDeLinea_, std::nullopt);
    if (!v) return false;
    const db::Transaction& t = DatabaseMAESTROS.defaultTransaction();
    if (!t.isActive() || t.serial() != v->transaccion) return false;
    const QString almacen = l.deCabecera("ALMACEN").asString().trimmed();
    if (l.texto("DESCONTAR") == "S" && almacen == v->almacen && l.articulo() == v->codigo &&
        l.numero("UNIDADES") == v->unidades && l.numero("IMPORTE") == v->importe)
        return true;
    // The line changed after its sale was moved: that sale goes back, the line's own goes in.
    modulo.Stock().ActualizaVentaStock(v->almacen, v->codigo, v->unidades, v->importe, -1);
    return false;
}

void dm::AreaReparaciones::TLineasReparacionBeforePost(db::Dataset& L) {
    lineaPartida_ = false;
    ventaDeLinea_.reset();
    if (dm::vacio(L["DESCRIPCION"])) {
        ui::Messages::notice(kSinDescripcion);
        throw db::Abort();
    }
    if (Parametros.StockNegativo) return;
    LineaEraReservada = L["DESCONTAR"].asString() == "R";
    if (!dm::vacio(L["NSERIE"])) L["UNIDADES"].setAsDouble(1);
    const QString almacen = (*TReparaciones)["ALMACEN"].asString();
    if (L["NSERIE"].asString() == "<sin stock>") ReglasExternas.BuscaRecambios(almacen, L);
    if (L["DESCONTAR"].asString() == "N") return;

    const double unidades = L["UNIDADES"].asDouble();
    // A line whose units are all there takes them in the same statement
    // that read the stock: its effects then find its sale moved. A new
    // one is written by it too, in the save's change, the post taking its row.
    dm::Linea linea(modulo, L, TReparaciones, 1, nullptr, nullptr);
    L["DESCONTAR"].setAsString("S");
    auto* filas = qobject_cast<db::SqlDataset*>(&L);
    std::optional<db::SqlDataset::InsertPart> insercion;
    if (filas && L.state() == db::DatasetState::Insert && !filas->updateTransaction() &&
        DatabaseMAESTROS.defaultTransaction().isActive())
        insercion = filas->pendingInsert();
    bool vendida = false;
    db::Row escrita;
    double stock = 0;
    dm::FamiliaLineas* familia = modulo.LineasStock().FamiliaLineas(L);
    if (insercion && familia && suponeTasas()) {
        // The order's totals the line moves go in that statement too.
        dm::EscribeCabeceraConLinea(modulo, *familia, [&](const db::SqlDataset::GuardedUpdate* u) {
            std::optional<db::Row> cabecera;
            stock = stockYVentaDeLinea(linea, vendida, &*insercion, &escrita, u, &cabecera);
            return cabecera;
        });
    } else {
        stock = stockYVentaDeLinea(linea, vendida, insercion ? &*insercion : nullptr, &escrita);
    }
    if (vendida && insercion) filas->answerNextInsert(std::pair{std::move(*insercion), std::move(escrita)});
    const double falta = unidades - stock;
    if (vendida || falta <= 0) return;
    if (stock <= 0) {
        L["DESCONTAR"].setAsString("R");
        return;
    }

    // Some stock: this line takes what there is, a reservation line the rest.
    L["UNIDADES"].setAsDouble(falta);
    modulo.Stock().CalculosLinea(L);
    QStringList columnas{"ID"};
    QStringList valores{"GEN_ID(LINEAS_REPARACION_ID_GEN, 1)"};
    db::Params params;
    for (const db::Field* f : L.fields()) {
        if (!f->isStored() || f->columnName().compare("ID", Qt::CaseInsensitive) == 0) continue;
        const QString p = QString("P%1").arg(params.size());
        columnas << f->columnName();
        valores << ":" + p;
        params.push_back({p, f->name().compare("DESCONTAR", Qt::CaseInsensitive) == 0 ? db::Value("R") : f->value()});
    }
    L["UNIDADES"].setAsDouble(stock);
    modulo.Stock().CalculosLinea(L);
    DatabaseMAESTROS.execute(
        QString("INSERT INTO LINEAS_REPARACION (%1) VALUES (%2)").arg(columnas.join(", "), valores.join(", ")), params);
    lineaPartida_ = true;
    modulo.Stock().ActualizaReservadas(L["CODIGO_RECAMBIO"].asString(), falta, 0, 1);
}

void dm::AreaReparaciones::TLineasPresupuestoBeforePost(db::Dataset& L) {
    if (dm::vacio(L["DESCRIPCION"])) {
        ui::Messages::notice(kSinDescripcion);
        throw db::Abort();
    }
    modulo.Stock().CalculosLinea(L);
}

void dm::AreaReparaciones::CopiaDato() {
    db::Dataset& R = *TReparaciones;
    if (R.isEditing()) R.post();
    db::TableDataset origen(&DatabaseMAESTROS, "REPARACIONES");
    origen.setReadOnly(true);
    origen.setFilter("NUMERO = :NUMERO", {{"NUMERO", R.isEmpty() ? db::Value() : R["NUMERO"].value()}});
    origen.open();
    R.insert();
    if (!origen.isEmpty()) {
        for (const char* campo : {"F_PREVISTA",       "SU_REFERENCIA", "NOMBRE",    "RAZON_SOCIAL", "CALLE",
                                  "DISTRITO",         "CIUDAD",        "PROVINCIA", "AGENCIA",      "NIF",
                                  "CONTACTO",         "TELEFONO1",     "TELEFONO2", "FAX",          "CODIGO_CONTABLE",
                                  "TIPO_FACTURACION", "TIPO_IVA",      "IVA",       "TIPO_RE",      "RE",
                                  "FORMA_PAGO",       "DESCUENTO",     "DPP",       "BANCO",        "CUENTA",
                                  "CODIGO_IBAN",      "CONDICION",     "MARCA",     "TIPO_APARATO", "MODELO",
                                  "DEPOSITARIO",      "EMAIL"})
            R[campo].assign(origen[campo]);
    }
    origen.close();
    modulo.Clientes().CargaCondicion(R["CONDICION"].asString());
}

void dm::AreaReparaciones::CargaCondicionesEmpresaGarantia(const QString& Nombre) {
    db::Dataset& R = *TReparaciones;
    if (!R.isEditing()) return;
    db::Query q(DatabaseMAESTROS,
                "SELECT TIPO_FACTURACION, DESCUENTO, DPP, TIPO_IVA, TIPO_RE FROM CLIENTES WHERE NOMBRE = :NOMBRE");
    q.setParam("NOMBRE", Nombre);
    q.execute();
    if (!q.next()) return;
    R["TIPO_FACTURACION_GARANTIA"].setValue(q.value(0));
    R["DESCUENTO_GARANTIA"].setValue(q.value(1));
    R["DPP_GARANTIA"].setValue(q.value(2));
    R["TIPO_IVA_GARANTIA"].setValue(q.value(3));
    R["TIPO_RE_GARANTIA"].setValue(q.value(4));
}

void dm::AreaReparaciones::GeneraReparacion(const QString& Empresa, const QString& marca, const QString& Suref,
                                            const QString& Modelo, const QString& Tipo) {
    db::Dataset& R = *TReparaciones;
    if (R.isEditing()) R.post();
    R.insert();
    R["SU_REFERENCIA"].setAsString(Suref);
    CargaCliente(Empresa, R);
    R["IVA"].setAsDouble(utils::GetPorcentajeIVA(DatabaseMAESTROS, R["TIPO_IVA"].asString()));
    R["RE"].setAsDouble(utils::GetPorcentajeRE(DatabaseMAESTROS, R["TIPO_RE"].asString()));
    R["MARCA"].setAsString(marca);
    R["TIPO_APARATO"].setAsString(Tipo);
    R["MODELO"].setAsString(Modelo);
    modulo.Clientes().CargaCondicion(R["CONDICION"].asString());
    R["F_PREVISTA"].setAsDate(QDate::currentDate().addDays(GetPlazoTipoAparato(Tipo)));
    // A warranty order by intent: the save does not work the type out again.
    R["TIPO_REPARACION"].setAsString("2");
    R["TIPO_MODIFICADO"].setAsBool(true);
    int n = -1;
    if (GetNumero("SERIE", n)) R["SERIE"].setAsString(QString::number(n));
    if (GetNumero("GARANTIA", n)) R["NUMERO_GARANTIA"].setAsString(QString::number(n));
    R["PROCESO"].setAsInt(utils::Proceso::Reparar);
    R.post();
}

void dm::AreaReparaciones::BorraSeries() {
    if (!TReparaciones->isActive() || TReparaciones->isEmpty()) return;
    db::Query q(DatabaseMAESTROS,
                "SELECT CODIGO_RECAMBIO, NSERIE FROM LINEAS_REPARACION WHERE NUMERO = :NUMERO AND NSERIE IS NOT NULL "
                "AND NSERIE <> ''");
    q.setParam("NUMERO", (*TReparaciones)["NUMERO"].value());
    q.execute();
    const std::vector<db::Row> lineas = q.fetchAll();
    for (const db::Row& l : lineas)
        DatabaseMAESTROS.execute("DELETE FROM ARTICULOS_SERIES WHERE CODIGO_ARTICULO = :CODIGO AND SERIE = :SERIE",
                                 {{"CODIGO", l[0]}, {"SERIE", l[1]}});
    if (!lineas.empty() && TArtSeries->isActive() && !TArtSeries->isEditing()) TArtSeries->refresh();
}

void dm::AreaReparaciones::TReparacionesMovimientosAfterInsert(db::Dataset& DataSet) {
    DataSet["FECHA"].setAsDate(QDate::currentDate());
}

void dm::AreaReparaciones::TReparacionesMovimientosAfterOpen(db::Dataset& DataSet) {
    dm::mascara(DataSet, {"FECHA"}, utils::GetMascaraFecha());
}
