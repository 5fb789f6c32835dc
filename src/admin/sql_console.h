#pragma once
// The SQL console TFSQL ("Generador SQL"): SQL typed or loaded from a ".SQL"
// file, run statement by statement ("^" ends one) in a transaction of the
// console's own, which the user confirms or undoes with its buttons (a
// script that fails halfway, such as a series change, can then be undone
// whole instead of staying half done); a query's rows in a grid that reads
// them as it is scrolled. Every user may use it: the engine holds each
// statement to the rights of the user's role. Statements are never
// written to any log: the results pane shows the affected rows or
// Firebird's message, nothing more.

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>

#include "platform/db/value.h"
#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTableView;

namespace db {
class Connection;
class Query;
class Transaction;
}  // namespace db

namespace admin {

// The rows of one query, read a page at a time as the grid asks for them.
class FilasConsulta : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPagina = 200;

    explicit FilasConsulta(QObject* parent = nullptr);
    ~FilasConsulta() override;
    // Takes the executed query; the first page is read at once.
    void abre(std::unique_ptr<db::Query> q);
    // Ends the cursor; the rows read stay.
    void cierra();
    bool abierta() const { return q_ != nullptr; }
    // Reads the rest (the last row).
    void leeTodo();
    const QStringList& columnas() const { return columnas_; }
    const std::vector<std::vector<db::Value>>& filas() const { return filas_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    std::unique_ptr<db::Query> q_;
    QStringList columnas_;
    std::vector<std::vector<db::Value>> filas_;
};

class TFSQL : public QDialog {
    Q_OBJECT
public:
    explicit TFSQL(db::Connection& c, QWidget* parent = nullptr);
    ~TFSQL() override;

    QPlainTextEdit* editor() const { return editor_; }
    QPlainTextEdit* resultados() const { return resultados_; }
    QTableView* rejilla() const { return rejilla_; }
    QProgressBar* progreso() const { return progreso_; }
    FilasConsulta* filas() const { return filas_; }

    // The text split into statements: line breaks are blanks, "^" ends one;
    // a blank one between two "^" stays (it is passed over), a last empty one does not.
    static QStringList Sentencias(const QString& texto);

    // The actions of the tool bar.
    void Ejecutar();
    void AbrirConsulta();
    void Confirmar();
    void Deshacer();
    void CargaFichero(const QString& fichero);
    void GuardaFichero(const QString& fichero);
    // Every row of the open query (read to the end) into a spreadsheet.
    void Exporta(const QString& fichero);
    // Statements run since the last confirm or undo that changed something.
    bool HayCambios() const { return cambios_; }

protected:
    void done(int r) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void anade(const QString& linea);
    void estado(const QString& mensaje);
    void actualizaAcciones();
    db::Transaction& transaccion();

    db::Connection& conexion_;
    std::unique_ptr<db::Transaction> tra_;
    bool cambios_ = false;
    QString carpeta_;
    QPlainTextEdit* editor_;
    QPlainTextEdit* resultados_;
    QTableView* rejilla_;
    FilasConsulta* filas_;
    QProgressBar* progreso_;
    QLabel* lineas_;
    QLabel* mensaje_;
    QAction* confirmar_;
    QAction* deshacer_;
    QAction* exportar_;
};

}  // namespace admin
