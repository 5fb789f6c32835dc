#pragma once
// TFCustorel, the only window of the backup program: the settings, one
// backup now, the restore of a backup and the daily schedule. Started with
// command-line arguments it makes one backup by itself and closes five
// seconds after a success.

#include "tools/backup/backup_settings.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace backup {

class TFCustorel : public QMainWindow {
    Q_OBJECT
public:
    explicit TFCustorel(bool automatico, QWidget* parent = nullptr);

    void LeeConfiguracion();
    // False when nothing was saved: the user did not want the backups to
    // copy from a database other than the programs'.
    bool GuardaConfiguracion();
    void Backup();              // "Efectuar backup"
    void Restaurar();           // "Restaurar Copia"
    void CambiaProgramacion();  // a press of "Activar programación"
    void Arranque();            // the deferred start-up, once

    // The choice of the backup to restore (empty: cancelled); a file
    // dialog unless replaced.
    std::function<QString(const QString& carpeta)> eligeCopia;

    const ConfiguracionBackup& configuracion() const { return config_; }
    QString panel(int i) const;  // status bar panel text
    bool automatico() const { return automatico_; }

    QLineEdit* eServidor;
    QLineEdit* eDatabase;
    QTimeEdit* dtpProgramacion;
    QLineEdit* eDirectorio;
    QLabel* Label2;
    QPushButton* btnProgramacion;
    QPushButton* btnBackup;
    QPushButton* btnGuardar;
    QPushButton* btnRestaurar;
    QPushButton* AdvGlowButton2;
    QTimer Timer1;  // closes the window after an automatic backup
    QTimer Timer2;  // the deferred start-up

signals:
    void backupTerminado(bool ok);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void setPanel(int i, const QString& text, bool bold = false);
    void progreso(const QString& line);
    // The database the backups copy from, in the message panel, when it is
    // not the programs' own.
    void avisaBase();
    QString textoOtraBase(const QString& fichero) const;
    // Asked before a save that makes another database the backups' one,
    // once per file and run.
    bool confirmaOtraBase(const QString& fichero);

    bool automatico_;
    ConfiguracionBackup config_;
    QList<QLabel*> panels_;
    QTimer reloj_;
    QString confirmada_;  // the other database the user accepted in this run
    bool colocada_ = false;
};

}  // namespace backup
