#pragma once
// The IRIS reference of Philips TV repairs: the workbook "PhilipsTVIRIS.xls"
// of the program folder shown as a read-only grid.

#include <QDialog>

class QLabel;
class QTableWidget;

namespace workshop {

class TFIRISTV : public QDialog {
    Q_OBJECT
public:
    explicit TFIRISTV(QWidget* parent = nullptr);

    // The workbook's path in the program folder.
    static QString Fichero();
    QTableWidget* grid() const { return grid_; }
    // Shown instead of the grid when the workbook is missing.
    QLabel* aviso() const { return aviso_; }

private:
    void Carga();

    QLabel* aviso_;
    QTableWidget* grid_;
};

}  // namespace workshop
