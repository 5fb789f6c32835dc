#pragma once
// The report-format manager ("Informes y Formatos Gráficos"): the tree of
// "Formatos Impresión" under the program folder, where the user creates,
// copies, edits, previews and prints the templates and opens a template's
// folder in the file manager. New names go into a folder of that tree and
// nowhere else; an existing file is never written over.

#include "platform/report/report.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QAction;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace report {
class DesignerWindow;
}

namespace listings {

// Why `nombre` cannot name a new template (empty when it can): folders,
// separators, "..", a leading dot and the characters a file name cannot
// hold are refused, so the file stays in the folder chosen for it.
QString ErrorNombreFormato(const QString& nombre);

// Asks the folder of the template tree and the name of a new template.
class TDlgNombreFormato : public QDialog {
    Q_OBJECT
public:
    // `carpetas`: folders relative to `raiz` ("" for the root itself).
    TDlgNombreFormato(const QString& raiz, const QStringList& carpetas, const QString& carpeta, const QString& nombre,
                      QWidget* parent = nullptr);

    // The full path of the new file once accepted.
    QString fichero() const { return fichero_; }

    QComboBox* comboCarpeta() const { return carpeta_; }
    QLineEdit* editNombre() const { return nombre_; }

    void accept() override;

private:
    QString raiz_;
    QComboBox* carpeta_;
    QLineEdit* nombre_;
    QString fichero_;
};

class TFConfiguracionFormatos : public QDialog {
    Q_OBJECT
public:
    explicit TFConfiguracionFormatos(QWidget* parent = nullptr);
    ~TFConfiguracionFormatos() override;

    // The template root ("<programa>/Formatos Impresión/").
    QString raiz() const { return raiz_; }
    // Rebuilds the tree from the folder, expanded.
    void CargaArbol();
    // The file path of a node: the root and the texts from the top level down.
    QString RutaNodo(const QTreeWidgetItem* nodo) const;
    // The node of a path under the root, or null.
    QTreeWidgetItem* Nodo(const QString& ruta) const;

    void Nuevo();
    void Copiar();
    void Editar();
    void Previsualizar();
    void Imprimir();
    void MostrarEnCarpeta();

    QTreeWidget* arbol() const { return arbol_; }
    QAction* accion(const QString& nombre) const;
    report::Report& informe() { return informe_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString rutaFocalizada() const;
    // The focused template's file; empty (the user told why) when none.
    QString ficheroFocalizado() const;
    bool cargaFocalizado();
    std::optional<report::PreparedReport> preparaFocalizado();
    void abreDisenador(const QString& carpetaNueva);
    QStringList carpetas() const;
    QString carpetaDe(const QString& ruta) const;  // relative to the root
    void selecciona(const QString& ruta);

    QString raiz_;
    QTreeWidget* arbol_;
    report::Report informe_;
};

}  // namespace listings
