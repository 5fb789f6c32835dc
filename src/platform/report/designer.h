#pragma once
// The template designer: page setup, the queries and the program data a
// template names, and its bands as text; preview, and saving under a name
// and folder the user chooses.

#include "platform/report/report.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;

namespace report {

class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    explicit DesignerWindow(QWidget* parent = nullptr);

    // An empty A4 portrait page with 10 mm margins.
    void newTemplate();
    void open(const QString& fileName);  // throws Error; the window keeps what it had
    void setTemplate(const Template& t);

    // Data for the preview.
    void setConnection(db::Connection* connection) { connection_ = connection; }
    void setDataSource(const QString& name, DataSource* source) { sources_[name] = source; }
    void setQueryParams(const db::Params& values) { params_ = values; }

    // The template as the window's fields hold it; Error when the bands' text is not valid.
    Template edited() const;
    QString fileName() const { return fileName_; }

    bool save();    // to the file it came from, or as a new one
    bool saveAs();  // asks the name and folder
    void preview();

    // Where "Guardar como" asks; tests answer it. Empty: cancelled.
    std::function<QString(const QString& proposed)> askFileName;
    // Shows the prepared preview; by default Qt's print preview.
    std::function<void(const PreparedReport&)> showPrepared;

    QTabWidget* tabs() const { return tabs_; }
    QPlainTextEdit* sqlEdit() const { return sql_; }
    QPlainTextEdit* bandsEdit() const { return bands_; }
    QListWidget* queryList() const { return queries_; }

private:
    void loadFields(const Template& t);
    void storeCurrentQuery();
    void showQuery(int row);
    void addQuery();
    void removeQuery();
    void updateTitle();

    QTabWidget* tabs_;
    QComboBox* size_;
    QComboBox* orientation_;
    QDoubleSpinBox* margins_[4];
    QLineEdit* name_;
    QListWidget* queries_;
    QPlainTextEdit* sql_;
    QLineEdit* datasets_;
    QPlainTextEdit* bands_;
    std::vector<QueryDef> queryDefs_;
    int current_ = -1;
    QString fileName_;
    db::Connection* connection_ = nullptr;
    QMap<QString, DataSource*> sources_;
    db::Params params_;
};

}  // namespace report
