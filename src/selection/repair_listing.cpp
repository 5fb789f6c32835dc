/*
 * Builds the form that selects repairs for a listing. The constructor does all the work: it links
 * the detail tables, then declares one block after another, each joining a caption, the columns of
 * the selection row, the table it filters and the text of its condition. Simple combos get a fixed
 * query, while type, model and depositary get loaders that read other widgets when they run. The
 * form is closed by terminaFormulario once the last block is in place.
 */
#include "selection/repair_listing.h"

#include "core/utils/processes.h"

#include <QCheckBox>
#include <QGroupBox>

namespace seleccion {

namespace {
// Shared by the blocks that filter the repair itself; the movement and incident blocks name their
// own tables instead.
constexpr const char* kTablaReparaciones = "REPARACIONES";
}

// Each condition text below closes one parenthesis more than it opens. A new block has to keep
// that balance, since the opening one is not part of the text.
TFSelReparaciones::TFSelReparaciones(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFSelReparaciones", QStringLiteral("Selección de Reparaciones"), "Reparaciones/", parent) {
    // Movements and incidents filter the repairs that have them, also
    // through a template that does not join them.
    enlazaDetalle("REPARACIONES_MOV", kTablaReparaciones, "NUMERO");
    // NUMERO is the repair number in both detail tables. The movement and incident dates and the
    // two code lists rely on these links, so a block on a further detail table needs its own link
    // as well.
    enlazaDetalle("REPARACIONES_INC", kTablaReparaciones, "NUMERO");
    // The blocks are declared in the order their conditions are built;
    // the sections only place them.
    seccion(QStringLiteral(" Reparación "));
    // In each range the first pair is the lower end and the second the upper one, a parameter name
    // followed by its column in the selection row. BETWEEN takes in both ends, so 10 to 12 selects
    // repairs 10, 11 and 12.
    rangoNumero(QStringLiteral("Número Reparación"), {"pRep", "NUMERO1"}, {"uRep", "NUMERO2"}, kTablaReparaciones,
                "NUMERO BETWEEN :pRep AND :uRep)");
    valorUnico(QStringLiteral("Nº Serie Aparato"), {"pSer", "SERIE"}, kTablaReparaciones, "SERIE = :pSer)");
    rangoTexto("Serie Factura Cliente", {"pSerFac", "SERIE_FACTURA1"}, {"uSerFac", "SERIE_FACTURA2"},
               kTablaReparaciones, "SERIE_FACTURA BETWEEN :pSerFac AND :uSerFac)");
    rangoNumero("Factura Cliente", {"pFac", "FACTURA1"}, {"uFac", "FACTURA2"}, kTablaReparaciones,
                "FACTURA BETWEEN :pFac AND :uFac)");
    rangoTexto(QStringLiteral("Serie Factura Garantía"), {"pSerFacGar", "SERIE_FACTURA_GARANTIA1"},
               {"uSerFacGar", "SERIE_FACTURA_GARANTIA2"}, kTablaReparaciones,
               "SERIE_FACTURA_GARANTIA BETWEEN :pSerFacGar AND :uSerFacGar)");
    rangoNumero(QStringLiteral("Factura Garantía"), {"pFacGar", "FACTURA_GARANTIA1"}, {"uFacGar", "FACTURA_GARANTIA2"},
                kTablaReparaciones, "FACTURA_GARANTIA BETWEEN :pFacGar AND :uFacGar)");

    nuevaColumna();
    seccion(" Fechas ");
    // One date range per row: p goes with c1 for the start and u with c2 for the end, while caja
    // names the box that switches the range to all dates.
    struct Fechas {
        const char* titulo;
        const char* caja;
        const char* p;
        const char* u;
        const char* c1;
        const char* c2;
        const char* tabla;
        const char* condicion;
    };
    // Seven ranges test a date of the repair itself. The last two test a column called FECHA in a
    // detail table, so there the table name is what tells them apart.
    const Fechas fechas[] = {
        {"Fecha Entrada", "cbTodasFechasEntrada", "pFEnt", "uFEnt", "F_ENTRADA1", "F_ENTRADA2", kTablaReparaciones,
         "F_ENTRADA BETWEEN :pFEnt AND :uFEnt)"},
        {"Fecha Prevista", "cbTodasFechasPrevistas", "pFPrev", "uFPrev", "F_PREVISTA1", "F_PREVISTA2",
         kTablaReparaciones, "F_PREVISTA BETWEEN :FPrev AND :uFPrev)"},
        {"Fecha Reparación", "cbTodasFechasReparacion", "pFec", "uFec", "F_REPARACION1", "F_REPARACION2",
         kTablaReparaciones, "F_REPARACION BETWEEN :Fec AND :uFec)"},
        {"Fecha Entrega", "cbTodasFechasEntrega", "pFEntr", "uFEntr", "F_ENTREGA1", "F_ENTREGA2", kTablaReparaciones,
         "F_ENTREGA BETWEEN :FEntr AND :uFEntr)"},
        {"Fechas Factura", "cbTodasFechasFactura", "pFFac", "uFFac", "F_FACTURA1", "F_FACTURA2", kTablaReparaciones,
         "F_FACTURA BETWEEN :FFac AND :uFFac)"},
        {"Fechas Fra. Garantía", "cbTodasFechasFacturaGarantia", "pFFacG", "uFFacG", "F_FACTURA_GARANTIA1",
         "F_FACTURA_GARANTIA2", kTablaReparaciones, "F_FACTURA_GARANTIA BETWEEN :FFacG AND :uFFacG)"},
        {"Fechas Presupuesto", "cbTodasFechasPresupuesto", "pFPre", "uFPre", "F_PRESUPUESTO1", "F_PRESUPUESTO2",
         kTablaReparaciones, "F_PRESUPUESTO BETWEEN :FPre AND :uFPre)"},
        {"Fechas Movimientos", "cbTodasFechasMovimientos", "pFMov", "uFMov", "F_MOVIMIENTO1", "F_MOVIMIENTO2",
         "REPARACIONES_MOV", "FECHA BETWEEN :FMov AND :uFMov)"},
        {"Fechas Incidencias", "cbTodasFechasIncidencias", "pFInci", "uFInci", "F_INCIDENCIA1", "F_INCIDENCIA2",
         "REPARACIONES_INC", "FECHA BETWEEN :FInci AND :uFInci)"},
    };
    // The titles hold accented letters in plain char text, hence fromUtf8. The table is turned
    // into a QString before the comparison because == on two char pointers would compare
    // addresses, not letters. The result is true for the incidents row alone.
    for (const Fechas& f : fechas)
        rangoFechas(QString::fromUtf8(f.titulo), {f.caja, "Todas"}, {f.p, f.c1}, {f.u, f.c2}, f.tabla, f.condicion,
                    ModoFechas::HayDesde,
                    // Incidents carry their time of day.
                    QString(f.tabla) == "REPARACIONES_INC");

    nuevaColumna();
    // The group box is kept because the form comes back to it after the next column has been
    // started.
    QGroupBox* datos = seccion(" Datos ");
    // Wraps a fixed query in a loader. The query runs when the loader is called, not here, and the
    // text is captured by copy because the loader outlives this call's argument.
    const auto filas = [this](const QString& sql) { return [this, sql] { return lee(sql); }; };
    // Customers with a blank name are left out by the query, so they never show up as an empty
    // entry.
    cbCliente = combo("Cliente", {"cbCliente", "CLIENTE1"}, {"Todos", "Ninguno"}, "Todos",
                      filas("SELECT DISTINCT NOMBRE FROM CLIENTES\nWHERE NOMBRE <> ''\nORDER BY NOMBRE"),
                      kTablaReparaciones, "NOMBRE = :Cliente)");
    cbEG = combo(QStringLiteral("Empresa de Garantía"), {"cbEG", "EMPRESA_GARANTIA"}, {"Todas", "Ninguna"}, "Todas",
                 filas("SELECT DISTINCT EMPRESA_GARANTIA FROM REPARACIONES\nWHERE EMPRESA_GARANTIA <> ''\n"
                       "ORDER BY EMPRESA_GARANTIA"),
                 kTablaReparaciones, "EMPRESA_GARANTIA = :EGarantia)");
    cbMa = combo("Marca", {"cbMa", "MARCA"}, {"Todas"}, "Todas",
                 filas("SELECT DISTINCT MARCA FROM MARCAS ORDER BY MARCA"), kTablaReparaciones, "MARCA = :Marca)");
    cbTIPO = combo("Tipo de Aparato", {"cbTIPO", "TIPO_APARATO"}, {"Todos"}, "Todos", {}, kTablaReparaciones,
                   "TIPO_APARATO = :Tipo)");
    // The list depends on the brand chosen at the moment of loading. With a brand selected it
    // offers the types found among that brand's models; with "Todas" it offers the general table
    // of types. The literal must stay equal to the fixed entry given to cbMa, or the general list
    // would never be reached.
    cbTIPO->filas = [this] {
        if (cbMa->currentText() != "Todas")
            return lee("SELECT DISTINCT TIPO FROM MODELOS WHERE MARCA = :Marca ORDER BY TIPO",
                       {{"Marca", cbMa->currentText()}});
        // The alias gives this query the same column name, TIPO, as the one above.
        return lee("SELECT DISTINCT TIPO_APARATO AS TIPO FROM TIPOS_DE_APARATOS");
    };
    cbModelo = combo("Modelo", {"cbModelo", "MODELO"}, {"Todos"}, "Todos", {}, kTablaReparaciones, "MODELO = :Modelo)");
    // Needs both earlier combos: brand and type are read each time the loader runs, so the models
    // follow the current choice and not the one at construction.
    cbModelo->filas = [this] {
        return lee("SELECT DISTINCT MODELO FROM MODELOS WHERE MARCA = :Marca AND TIPO = :Tipo ORDER BY MODELO",
                   {{"Marca", cbMa->currentText()}, {"Tipo", cbTIPO->currentText()}});
    };
    cbOp = combo("Operario", {"cbOp", "OPERARIO"}, {"Todos"}, "Todos",
                 filas("SELECT DISTINCT OPERARIO FROM OPERARIOS ORDER BY OPERARIO"), kTablaReparaciones,
                 "OPERARIO = :Operario)");
    cbAgencia = combo("Agencia", {"cbAgencia", "AGENCIA"}, {"Todas"}, "Todas",
                      filas("SELECT DISTINCT AGENCIA FROM AGENCIAS ORDER BY AGENCIA"), kTablaReparaciones,
                      "AGENCIA = :Agencia)");
    // A repair has no sales representative of its own: it is its customer's.
    cbComercial = combo("Comercial", {"cbComercial", "COMERCIAL1"}, {"Todos"}, "Todos",
                        filas("SELECT DISTINCT COMERCIAL FROM COMERCIALES ORDER BY COMERCIAL"), kTablaReparaciones,
                        "NOMBRE IN (SELECT NOMBRE FROM CLIENTES WHERE COMERCIAL = :Comercial))");
    // Has no fixed entries, and its loader is set afterwards because it reads this same combo
    // through the member assigned here.
    cbDEPOSITARIO = combo("Depositario", {"cbDEPOSITARIO", "DEPOSITARIO"}, {}, "Todos", {}, kTablaReparaciones,
                          "DEPOSITARIO = :Depositario)");
    cbDEPOSITARIO->seleccionaPrimera = false;
    // Works as a search on what has been typed. CONTAINING finds the text anywhere in the name,
    // and UPPER on both sides makes case irrelevant: "sol" finds both "Solar" and "Consola". With
    // nothing typed, the names of all customers are listed.
    cbDEPOSITARIO->filas = [this] {
        const QString texto = cbDEPOSITARIO->currentText();
        if (texto.isEmpty()) return lee("SELECT NOMBRE FROM CLIENTES");
        return lee("SELECT NOMBRE FROM CLIENTES WHERE UPPER(NOMBRE) CONTAINING UPPER(:Texto)", {{"Texto", texto}});
    };

    nuevaColumna();
    tiposReparacion = grupoMarcas(QStringLiteral(" Tipos Reparación "),
                                  {{QStringLiteral("NO Garantía"), "1", {}, true},
                                   {QStringLiteral("Garantía"), "2", {}, true},
                                   {QStringLiteral("Reclamación"), "3", {}, true}},
                                  kTablaReparaciones, "TIPO_REPARACION", true);
    // The codes come from the utils::Proceso constants turned into text, so the boxes follow them
    // if they are renumbered. The repair types above are written out as literals instead.
    procesos = grupoMarcas(
        " Procesos ",
        {{"Resguardo", QString::number(utils::Proceso::Resguardo), "RESGUARDO"},
         {"Pte. Presupuestar", QString::number(utils::Proceso::Presupuestar), "PRESUPUESTAR"},
         {QStringLiteral("Pte. Aceptación"), QString::number(utils::Proceso::PendienteAceptacion), "ACEPTACION"},
         {"Reparacion", QString::number(utils::Proceso::Reparar), "REPARACION"},
         {"Material", QString::number(utils::Proceso::PendienteMaterial), "MATERIAL"},
         {"Facturar", QString::number(utils::Proceso::Facturar), "FACTURAR"},
         {"Recoger", QString::number(utils::Proceso::PendienteRecoger), "RECOGER"},
         {"Entregado", QString::number(utils::Proceso::Entregadas), "ENTREGADA", false, true},
         {"Domicilio", QString::number(utils::Proceso::ReparacionDomicilio), "DOMICILIO"}},
        kTablaReparaciones, "PROCESO", false);

    // Puts the remaining blocks back under " Datos " although they are declared after the boxes.
    // Moving them up beside the other combos would change the order in which their conditions are
    // built.
    usaSeccion(datos);
    // The user picks descriptions but the filter compares codes, so the list gets one lookup in
    // each direction. A description must belong to a single code for the way there and back to end
    // at the same one.
    cbTiposMovimiento = listaCodigos(
        "Tipo Movimiento", "cbTiposMovimiento",
        "SELECT DESCRIPCION_MOVIMIENTO FROM TIPOS_MOV_REP ORDER BY DESCRIPCION_MOVIMIENTO",
        [this](const QString& d) {
            return leeUno("SELECT CODIGO_MOVIMIENTO FROM TIPOS_MOV_REP WHERE DESCRIPCION_MOVIMIENTO = :D", {{"D", d}});
        },
        [this](const QString& c) {
            return leeUno("SELECT DESCRIPCION_MOVIMIENTO FROM TIPOS_MOV_REP WHERE CODIGO_MOVIMIENTO = :C", {{"C", c}});
        },
        "REPARACIONES_MOV", "CODIGO_MOVIMIENTO");
    // Same arrangement as the movement types, with the code compared against TIPO in the incidents
    // table.
    cbTiposIncidencia = listaCodigos(
        "Tipos Incidencia", "cbTiposIncidencia", "SELECT DESCRIPCION FROM TIPOS_INCIDENCIAS ORDER BY DESCRIPCION",
        [this](const QString& d) {
            return leeUno("SELECT CODIGO FROM TIPOS_INCIDENCIAS WHERE DESCRIPCION = :D", {{"D", d}});
        },
        [this](const QString& c) {
            return leeUno("SELECT DESCRIPCION FROM TIPOS_INCIDENCIAS WHERE CODIGO = :C", {{"C", c}});
        },
        "REPARACIONES_INC", "TIPO");
    cbORIGEN =
        combo("Origen", {"cbORIGEN", "ORIGEN"}, {"Todos"}, "Todos",
              filas("SELECT DISTINCT ORIGEN FROM ORIGENES ORDER BY ORIGEN"), kTablaReparaciones, "ORIGEN = :Origen)");
    terminaFormulario();
}

}  // namespace seleccion
