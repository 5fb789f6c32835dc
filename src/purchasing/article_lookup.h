#pragma once
// The article lookup window TVLocArt ("Ventana de Localización"), one
// instance (VLocArt) made at start-up and reused for every lookup. Its
// creation reads the model list for the model filter from the main
// connection; the lookups themselves (Localiza, Localiza2, Busca) belong to
// the articles part.

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QTabWidget;

class TVLocArt : public QDialog {
    Q_OBJECT
public:
    // Needs the open connection "MAESTROS" (db::Error otherwise).
    explicit TVLocArt(QWidget* parent = nullptr);

    QString codigo_seleccionado;
    QLineEdit* Clave;
    QComboBox* cbCampos;   // "Campos Disponibles"
    QLineEdit* eValor;     // "Valor del Campo"
    QComboBox* cbModelos;  // "Todos", then every model
    QTabWidget* PageControl1;
};

extern TVLocArt* VLocArt;
