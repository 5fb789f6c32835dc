#pragma once
// The alert rules TFAlertas ("Alertas"): the rows of ALERTAS in the grid
// "Alertas del Sistema", edited in place, and above it the current rule's
// processes (a list with a tick per process), level, repair types and
// "Mostrar Alerta". The alert check reads the rules at each save of a
// repair order, so a change counts from the next save.

#include <QDialog>
#include <QString>

#include <memory>

class QListWidget;

namespace db {
class Connection;
class DataSource;
class TableDataset;
}  // namespace db
namespace ui {
class DataGrid;
}

namespace admin {

class TFAlertas : public QDialog {
    Q_OBJECT
public:
    explicit TFAlertas(db::Connection& c, QWidget* parent = nullptr);
    ~TFAlertas() override;

    db::TableDataset& dataset() const { return *ds_; }
    ui::DataGrid* grid() const { return grid_; }
    QListWidget* procesos() const { return procesos_; }

    // The ticked processes as stored: "[" + their stage numbers, two digits
    // each, in list order, joined by "," + "]"; empty when none.
    QString TextoProcesos() const;

protected:
    void done(int r) override;

private:
    void muestraProcesos();
    void procesosCambiados();

    std::unique_ptr<db::TableDataset> ds_;
    db::DataSource* origen_;
    ui::DataGrid* grid_;
    QListWidget* procesos_;
    bool cargando_ = false;
};

}  // namespace admin
