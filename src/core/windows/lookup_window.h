#pragma once
// The lookup window over any table: the caller names the connection
// definition, the table and how to start; the user browses the table in its
// order, searches it by any column and picks a row. After it closes, `Clave`
// holds the first column of the row the grid showed (`Clave2` the second).
// One instance, VLoc, serves the whole program.

#include "core/windows/lookup_model.h"
#include "platform/ui/grid_layout.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;

namespace db {
class Connection;
}

class TVLoc : public QDialog {
    Q_OBJECT
public:
    explicit TVLoc(QWidget* parent = nullptr);
    ~TVLoc() override;

    // Each returns the modal result: 1 (OK) or 2 (Cancel). A connection,
    // table, index, field or filter that does not exist throws before the
    // window shows (utils::Error, db::ConditionError for a filter, or
    // db::Error from the database).
    int Localiza(const QString& conexion, const QString& tabla, const QString& valor);
    // An empty index: the table's primary key.
    int Localiza2(const QString& conexion, const QString& tabla, const QString& indice, const QString& valor);
    int Localiza3(const QString& conexion, const QString& tabla, const QString& campos, const QString& valor);
    int LocalizaConFiltro(const QString& conexion, const QString& tabla, const QString& campos, const QString& filtro,
                          const QString& valor);
    // As LocalizaConFiltro, restricted to the rows whose `columna` equals
    // `igual`: the value is bound as a parameter, no filter text is made of it.
    int LocalizaConFiltro(const QString& conexion, const QString& tabla, const QString& campos, const QString& columna,
                          const db::Value& igual, const QString& valor);
    int Busca(const QString& conexion, const QString& tabla, const QString& campo);

    QLabel* Clave;          // the key text; after closing, the first column of the current row
    QString Clave2;         // the second column of that row, empty when there is none
    bool Busqueda = false;  // at show: the value edit takes the focus instead of the grid

    // The search buttons.
    void BuscaExacto();
    void BuscaAproximado();

    // Parts of the window, for the program's tests.
    QComboBox* cbCampos() const { return cbCampos_; }
    QLineEdit* eValor() const { return eValor_; }
    QTableView* Grid() const { return grid_; }
    windows::ModeloPaginado* modeloTabla() const { return tabla_; }
    windows::ModeloPaginado* modeloConsulta() const { return consulta_; }
    // The model the grid shows: the table or the search results.
    windows::ModeloPaginado* modeloVisible() const;
    QMenu* menuGrid() const { return menu_; }
    QString ficheroDiseno() const;  // the grid layout file of the current table

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // `filtro` is asked for the condition once the table is known (none when empty).
    void abre(const QString& conexion, const QString& tabla, const QString& indice, const QString& campos,
              const std::function<db::Condition()>& filtro);
    int muestra();
    void posiciona(const QString& valor);
    void Buscar(bool exacta);
    void teclaIncremental(const QString& clave);
    void haciaFila(int fila);
    void mueve(int paso);

    ui::GridLayout disenoPorDefecto() const;
    ui::GridLayout disenoVista() const;
    void aplicaDiseno(const ui::GridLayout& d);
    void cargaDiseno();
    void columnaSeleccionada(const std::function<void(int)>& haz);

    db::Connection* conn_ = nullptr;
    windows::InfoTabla info_;
    db::Condition filtro_;
    windows::ModeloPaginado* tabla_;
    windows::ModeloPaginado* consulta_;
    ui::GridLayout diseno_;
    QStringList soloLectura_;

    QComboBox* cbCampos_;
    QLineEdit* eValor_;
    QTableView* grid_;
    QMenu* menu_;
};

// The single lookup window of the program, created at start-up.
extern TVLoc* VLoc;
