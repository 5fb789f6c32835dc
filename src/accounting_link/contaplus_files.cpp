/*
 * Defines the columns of the journal and sub-account files and turns the link's own structures
 * into records for them. The field lists serve both to check an existing file and to create a
 * missing sub-account file, while the two record functions fill fields by name. A name used in a
 * record function must therefore also stand in the matching list, with a type that suits the
 * value.
 */
#include "accounting_link/contaplus_files.h"

namespace accounting_link {

using files::DbfField;
using files::DbfRecord;

// Each entry is name, dBase type, width and decimals. The list is built on the first call and
// shared afterwards, so the returned reference stays valid until the program ends.
const QList<DbfField>& CamposXDiario() {
    static const QList<DbfField> campos = {
        {"ASIEN", 'N', 6, 0},      {"FECHA", 'D', 8, 0},     {"SUBCTA", 'C', 12, 0},   {"CONTRA", 'C', 12, 0},
        {"PTADEBE", 'N', 16, 2},   {"CONCEPTO", 'C', 25, 0}, {"PTAHABER", 'N', 16, 2}, {"FACTURA", 'N', 8, 0},
        {"BASEIMPO", 'N', 16, 2},  {"IVA", 'N', 5, 2},       {"RECEQUIV", 'N', 5, 2},  {"DOCUMENTO", 'C', 10, 0},
        {"DEPARTA", 'C', 3, 0},    {"CLAVE", 'C', 6, 0},     {"ESTADO", 'C', 1, 0},    {"NCASADO", 'N', 6, 0},
        {"TCASADO", 'N', 1, 0},    {"TRANS", 'N', 6, 0},     {"CAMBIO", 'N', 16, 6},   {"DEBEME", 'N', 16, 2},
        {"HABERME", 'N', 16, 2},   {"AUXILIAR", 'C', 1, 0},  {"SERIE", 'C', 1, 0},     {"SUCURSAL", 'C', 4, 0},
        {"CODDIVISA", 'C', 5, 0},  {"IMPAUXME", 'N', 16, 2}, {"MONEDAUSO", 'C', 1, 0}, {"EURODEBE", 'N', 16, 2},
        {"EUROHABER", 'N', 16, 2}, {"BASEEURO", 'N', 16, 2}, {"NOCONV", 'L', 1, 0},
    };
    return campos;
}

const QList<DbfField>& CamposXSubcta() {
    static const QList<DbfField> campos = {
        {"COD", 'C', 12, 0},       {"TITULO", 'C', 40, 0},    {"NIF", 'C', 15, 0},
        {"DOMICILIO", 'C', 35, 0}, {"POBLACION", 'C', 25, 0}, {"CODPOSTAL", 'C', 5, 0},
    };
    return campos;
}

DbfRecord RegistroDiario(const LineaDiario& l) {
    DbfRecord r;
    r.set("ASIEN", qint64(l.Asien))
        .set("FECHA", l.Fecha)
        .set("SUBCTA", l.Subcta)
        .set("CONTRA", l.Contra)
        .set("CONCEPTO", l.Concepto)
        .set("FACTURA", qint64(l.Factura))
        .set("DOCUMENTO", l.Documento)
        .set("MONEDAUSO", QString("1"))
        .set("NOCONV", false);
    // The amounts are optional, and the table holds pointers to them so that one loop can tell an
    // absent amount from a zero. An entry with only PtaDebe set to 121.00 writes PTADEBE and does
    // not set PTAHABER; a PtaHaber holding 0 would be written as 0.
    const std::pair<const char*, const std::optional<double>*> importes[] = {
        {"PTADEBE", &l.PtaDebe}, {"PTAHABER", &l.PtaHaber}, {"EURODEBE", &l.EuroDebe}, {"EUROHABER", &l.EuroHaber},
        {"IVA", &l.IVA},         {"RECEQUIV", &l.RecEquiv}, {"BASEIMPO", &l.BaseImpo}, {"BASEEURO", &l.BaseEuro},
    };
    for (const auto& [campo, valor] : importes)
        if (valor->has_value()) r.set(campo, **valor);
    // Lines flagged with CamposCompra also carry these remaining columns, set explicitly to empty
    // text or zero; for other lines the record does not mention them.
    if (l.CamposCompra) {
        for (const char* campo : {"DEPARTA", "CLAVE", "ESTADO", "AUXILIAR", "SERIE", "SUCURSAL", "CODDIVISA"})
            r.set(campo, QString());
        for (const char* campo : {"NCASADO", "TCASADO", "TRANS", "CAMBIO", "DEBEME", "HABERME", "IMPAUXME"})
            r.set(campo, qint64(0));
    }
    return r;
}

DbfRecord RegistroSubcuenta(const SubcuentaEnlace& s) {
    DbfRecord r;
    r.set("COD", s.Cod)
        .set("TITULO", s.Titulo)
        .set("NIF", s.NIF)
        .set("DOMICILIO", s.Domicilio)
        .set("POBLACION", s.Poblacion)
        .set("CODPOSTAL", s.CodPostal);
    return r;
}

}  // namespace accounting_link
