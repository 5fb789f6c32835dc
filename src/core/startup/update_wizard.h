#pragma once
// The update wizard offered to the administrator at start-up: what is on
// offer, its download with progress, and the restart into the new version.

#include "core/startup/program_update.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TFActualizacion : public QDialog {
    Q_OBJECT
public:
    // `programa`: the program file started after the update, in `carpeta`.
    TFActualizacion(ActualizacionPublicada a, const QString& actual, QString carpeta, QString programa,
                    QWidget* parent = nullptr);

    // Whether the new version runs now (this program then ends).
    bool Arrancada() const { return arrancada_; }

    QLabel* lTexto;
    QLabel* lNueva;
    QLabel* lActual;
    QProgressBar* pbFichero;  // "Progreso de archivo actual"
    QProgressBar* pbTotal;    // "Progreso total"
    QPushButton* bObtener;    // "Obtener actualización"
    QPushButton* bReiniciar;  // "Reiniciar"
    QPushButton* bCancelar;   // "Cancelar"
    QPushButton* bSalir;      // "Salir"

private:
    void Obtiene();
    void Reinicia();
    void Anota(const QString& texto) const;

    ActualizacionPublicada a_;
    QString carpeta_, programa_;
    bool arrancada_ = false;
};

// The start-up's offer of `a` over `actual`: true when the new version now
// runs and this program is to end.
bool OfreceActualizacion(const ActualizacionPublicada& a, const QString& actual);
