#pragma once
// The converter's window "Paso Taliora Paradox a Firebird". The work is
// done by Conversor and PasaParametros; the window chooses the folders,
// shows the table list, the progress and the log, and keeps the other
// buttons still while an operation runs on its worker thread (only
// "Detener" and the list answer).

#include "platform/db/connection.h"
#include "tools/converter/converter.h"
#include "tools/converter/converter_settings.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace converter {

class TMain : public QWidget {
    Q_OBJECT
public:
    explicit TMain(AjustesLoravan ajustes = AjustesLoravan::Carga(), QWidget* parent = nullptr);
    ~TMain() override;

    Conversor& conversor() { return *conversor_; }
    db::Connection& cnDestino() { return *cnDestino_; }

    // What the folder and file dialogs do once confirmed.
    void CambiaCarpetaParadox(const QString& carpeta);
    void CambiaDatabaseFirebird(const QString& fichero);
    // "Parametros" once the old program's folder is chosen (empty: cancelled).
    void PasaParametrosDesde(const QString& carpetaAnterior);

    QLineEdit* eDirectorioParadox = nullptr;
    QLineEdit* eDatabaseFirebird = nullptr;
    QLabel* LTabla = nullptr;
    QLabel* LContador = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* pbTablas = nullptr;
    QProgressBar* pbRegistros = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QCheckBox* IncluirIRIS = nullptr;
    QCheckBox* cbRevisarHistoricos = nullptr;
    QPushButton* Button1 = nullptr;  // "Pasar IRIS"
    QPushButton* Button2 = nullptr;  // "Brenvo 2007"
    QPushButton* Button3 = nullptr;  // "Importar"
    QPushButton* Button4 = nullptr;  // "Salir"
    QPushButton* Button5 = nullptr;  // "Detener"
    QPushButton* Button6 = nullptr;  // "Desactivar Triggers"
    QPushButton* Button7 = nullptr;  // "Activar Triggers"
    QPushButton* Button8 = nullptr;  // "Revisar Históricos"
    QPushButton* btnParametros = nullptr;
    QPushButton* ArregloIRISCasio = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void construye();
    void pintaLista();
    // Runs one operation with the other buttons disabled; false when it
    // needs a database or folder that has not been chosen.
    void ejecuta(bool necesitaParadox, const std::function<void()>& trabajo);
    void habilita(bool libre);

    AjustesLoravan ajustes_;
    std::unique_ptr<db::Connection> cnDestino_;
    std::unique_ptr<Conversor> conversor_;
    bool ocupado_ = false;
    bool ejecutaAqui_ = false;  // the next operation runs on the window thread
    bool cerrarAlTerminar_ = false;
};

}  // namespace converter
