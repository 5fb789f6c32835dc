#pragma once
// The splash TSplashFrm: a borderless 600 x 400 picture with the version
// (twice, the second as a shadow) and the current start-up step.

#include <QDialog>

class QLabel;

class TSplashFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSplashFrm(QWidget* parent = nullptr);
    ~TSplashFrm() override;

    // Sets "Versión " + version and shows the window without blocking.
    void Muestra(const QString& version);
    // The same, modal (the "Información" menu item).
    int MuestraModal(const QString& version);

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* LProceso;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ponVersion(const QString& version);
};

// The splash while it is shown during the start-up.
extern TSplashFrm* SplashFrm;
