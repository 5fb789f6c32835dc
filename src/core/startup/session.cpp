/*
 * Records when a user enters and leaves, and turns the filter buttons into a text and back. The ID
 * that RegistraEntrada returns is what RegistraSalida needs later.
 */
#include "core/startup/session.h"

#include "common/parameters.h"
#include "platform/db/query.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QWidget>

namespace {

// Buttons nested deeper are left out. The position in this list is the index in the saved text, so
// inserting a button shifts the states stored after it.
QList<QAbstractButton*> botones(const QWidget* panel) {
    if (!panel) return {};
    return panel->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
}

}  // namespace

qint64 RegistraEntrada(db::Connection& c, const QString& usuario) {
    return db::Query::scalar(c, "INSERT INTO LOGINS (USUARIO, ENTRADA) VALUES (:USUARIO, :ENTRADA) RETURNING ID",
                             {{"USUARIO", usuario}, {"ENTRADA", QDateTime::currentDateTime()}})
        .asInt();
}

void RegistraSalida(db::Connection& c, qint64 idLogin) {
    db::Query::exec(c, "UPDATE LOGINS SET SALIDA = :SALIDA WHERE ID = :ID",
                    {{"SALIDA", QDateTime::currentDateTime()}, {"ID", idLogin}});
}

QString BotonesFiltroDe(const QWidget* panel) {
    QString r;
    for (const QAbstractButton* b : botones(panel)) r += b->isChecked() ? '1' : '0';
    return r;
}

void AplicaBotonesFiltro(QWidget* panel, const QString& estado) {
    const QList<QAbstractButton*> lista = botones(panel);
    // With "101" and four buttons, the first and third go down, the second and fourth up.
    for (int i = 0; i < lista.size(); ++i) lista[i]->setChecked(i < estado.size() && estado[i] == '1');
}

void GuardaEstadoUsuario(db::Connection& c, const QWidget* panelFiltro, const QString& operario) {
    // Guarda receives only the connection, so both fields are set before it.
    ParametrosUsuario.BotonesFiltro = BotonesFiltroDe(panelFiltro);
    ParametrosUsuario.Operario = operario;
    ParametrosUsuario.Guarda(c);
}
