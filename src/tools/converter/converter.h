#pragma once
// The work of the converter Loravan, without its window: the table list,
// the copy of the old Paradox tables into the Firebird database, trigger
// switching and the one-off repairs of converted data.
//
// The old tables are only read. The history review, which the old program
// did by deleting rows from the old current tables, keeps the repeated
// repair numbers in memory and leaves those rows out of the copy instead.

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <mutex>
#include <vector>

namespace files {
class ParadoxTable;
}

namespace converter {

class Conversor : public QObject {
    Q_OBJECT
public:
    // States of a row of the table list (the icons of the window).
    enum Estado { NoMarcada = 0, Omitida = 1, Marcada = 2, Copiada = 3, Copiando = 5 };
    struct FilaLista {
        QString tabla;
        int estado = Marcada;
    };
    static constexpr int kMaximoTablas = 154;
    static const QStringList& Triggers();

    explicit Conversor(db::Connection& destino, QObject* parent = nullptr);
    ~Conversor() override;

    db::Connection& destino() { return destino_; }
    db::Transaction& trMain() { return trMain_; }

    // The Paradox folder: files::FileError "No se puede abrir la base de
    // datos" when it is not a readable folder.
    void AbreParadox(const QString& carpeta);
    const QString& carpetaParadox() const { return carpeta_; }

    // The list of the Paradox folder, every row marked. The operations run
    // on a worker thread while the window reads the list and clicks its
    // rows, so the list is read as a copy.
    void RellenaLista();
    std::vector<FilaLista> lista() const;
    // A click on a row: not marked when in any other state, else marked.
    void PulsaFila(int fila);
    // Every marked row becomes not marked, every other row marked.
    void InvierteMarcas();

    QString objeto;  // written into every copied row whose target has a column OBJETO
    bool continuar() const { return continuar_; }
    void Detener() { continuar_ = false; }  // from any thread
    int posicionTablas() const { return posicionTablas_; }

    // "Importar": triggers off, the history review when asked, the 125
    // tables, the process renumbering, triggers on again (also after a stop
    // or a failure), and the IRIS tables when asked and not stopped.
    void Importa(bool revisarHistoricos, bool incluirIRIS);
    // ALTER TRIGGER of the six triggers, each in its own transaction; one
    // that fails is logged and the others are still switched.
    void ActivaTriggers(bool activos);
    void RevisaHistoricos();
    // Copies one Paradox table into one Firebird table in a transaction of
    // its own: a failure outside the record copy rolls the table back, is
    // logged, and the caller goes on with the next table.
    void PasaTabla(bool vaciar, const QString& origen, const QString& generador, const QString& destino);
    void ArreglaProcesos();
    void ArreglaEstados();
    void PasaIRIS();
    void ArregloIRISCasio();

signals:
    void linea(const QString& texto);           // the log
    void tablaEnProceso(const QString& tabla);  // "Tabla en proceso"
    void tablas(int posicion, int maximo);      // tables copied
    void registros(int posicion, int maximo);   // records of the current table
    void listaCambiada();
    void registroPasado();  // the window lets clicks through here

private:
    struct CopiaTabla;
    void pasaRegistro(CopiaTabla& c, files::ParadoxTable& t, int n);
    int filaDe(const QString& tabla) const;
    int estadoDe(int fila) const;
    void ponEstado(int fila, int estado);
    void subeGenerador(const QString& generador, const QString& tabla);
    QString generadorDe(const QString& destino, const QString& nombrado);
    void corrigeIRIS(db::Query& q, const QString& origen);

    db::Connection& destino_;
    db::Transaction trMain_;
    QString carpeta_;
    mutable std::mutex listaMutex_;
    std::vector<FilaLista> lista_;
    std::atomic<bool> continuar_{true};
    int posicionTablas_ = 0;
    // Repair numbers found in both old repair tables, and the folder they
    // were found in.
    QSet<QString> repetidas_;
    QString carpetaRevisada_;
};

}  // namespace converter
