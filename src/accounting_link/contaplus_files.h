#pragma once
// The accounting program's import files: the journal XDiario and the
// sub-account table XSubcta, as the link writes them.

#include "accounting_link/journal_entries.h"
#include "platform/files/dbf_table.h"

#include <QList>
#include <QString>

namespace accounting_link {

// Every journal field the link writes, with the accounting program's own
// widths; the export requires these in the file it is given.
const QList<files::DbfField>& CamposXDiario();
// The sub-account fields the link writes; a missing sub-account file is
// created with them.
const QList<files::DbfField>& CamposXSubcta();

files::DbfRecord RegistroDiario(const LineaDiario& l);

struct SubcuentaEnlace {
    QString Cod;
    QString Titulo;
    QString NIF;
    QString Domicilio;
    QString Poblacion;
    QString CodPostal;
};

files::DbfRecord RegistroSubcuenta(const SubcuentaEnlace& s);

}  // namespace accounting_link
