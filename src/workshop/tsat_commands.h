#pragma once
// The main window's commands around the current order that open other
// programs and windows: showing and hiding the pages, the help index and
// the web help, the maker's fault-finding program Orsina, the repair and
// warehouse reports, the compatible devices, the "Formatos Electrónicos"
// designers and the batch jobs of "&Utilidades".

#include <QObject>
#include <QWidget>
#include <QString>
#include <QStringList>

#include <QList>

#include <functional>
#include <optional>

class QToolButton;
class QUrl;
class TSAT;

namespace workshop {

// The browser "Ayuda Web" shows inside the main window (workshop/web).
class NavegadorAyuda : public QWidget {
public:
    using QWidget::QWidget;
    virtual void Abre(const QUrl& direccion) = 0;
    virtual bool TienePagina() const = 0;
};

// How Orsina is started: the program, its arguments and working folder.
struct ProgramaExterno {
    QString programa;
    QStringList argumentos;
    QString carpeta;
};
// Orsina of the folder `directorio` (the settings store's
// "Dravik Software/Orsina/DirectorioInstalacion") for a device; nothing to
// start when the folder is not set.
std::optional<ProgramaExterno> ProgramaOrsina(const QString& directorio, const QString& marca, const QString& tipo,
                                              const QString& modelo);

// The designer of each "Formatos Electrónicos" item, by its component name.
struct FormatoElectronico {
    const char* item;  // "PresupuestoReparacion1"
    const char* titulo;
    const char* fichero;
    const char* tabla;
};
const QList<FormatoElectronico>& FormatosElectronicos();

class ComandosTSAT : public QObject {
    Q_OBJECT
public:
    explicit ComandosTSAT(TSAT& sat);
    static ComandosTSAT* de(const TSAT& sat);

    // Whether the main menu's destination is one of these, and there now.
    static bool Atiende(const QString& destino);
    static bool Disponible(const QString& destino);
    void Ejecuta(const QString& destino);

    void OcultaMuestraPaginas();
    void AyudaWeb();
    void BuscaAveriaOrsina();
    void MuestraAparatosCompatibles();
    void DisenaFormato(const FormatoElectronico& f);
    // "Soporte Electrónico": a new mail to the maker's support.
    void SoporteElectronico();

    QToolButton* sbOcultarMostrar = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // "Indice de la Ayuda"
    QToolButton* sbSAM = nullptr;         // "Ayuda Web"
    QToolButton* sbMensajes = nullptr;    // "Mostrar mensajes"
    QToolButton* bbOrsina = nullptr;
    QToolButton* SpeedButton20 = nullptr;  // "Informes Reparaciones"
    QToolButton* sbCompatibles = nullptr;  // "Mostrar Aparatos en Taller"

    // Tests: how a program or a page is started (default: the desktop's).
    static std::function<bool(const ProgramaExterno&)>& arranca();
    static std::function<bool(const QString& direccion)>& abreDireccion();
    // Who makes the browser of "Ayuda Web" (InstalaNavegadorWeb); without
    // one the page opens in the desktop's browser.
    static std::function<NavegadorAyuda*(QWidget* padre)>& creaNavegador();
    NavegadorAyuda* navegador() const { return navegador_; }

private:
    void MuestraNavegador(bool visible);

    TSAT& sat_;
    int alturaPaginas_ = 0;
    NavegadorAyuda* navegador_ = nullptr;
};

void ConectaComandos(TSAT& sat);

}  // namespace workshop
