#pragma once
// The help viewer: a page of the program's manual in a browser window, or
// in the desktop's browser when the parameters say to always take the help
// from the web. The pages live under the base address of the help server
// (setting "ServidorAyuda"; by default the folder "Ayuda" of the program),
// at "<base>/TalioraCS/Manual/<topic>".

#include <QDialog>
#include <QTextBrowser>
#include <QUrl>

#include <functional>

class TFHelp : public QDialog {
    Q_OBJECT
public:
    explicit TFHelp(QWidget* parent = nullptr);

    // Shows the topic (a page's file name; empty: the start page) in FHelp,
    // made on first use. A page that cannot be had gives a message instead.
    static void MuestraTema(const QString& Tema);

    static QString BaseAyuda();
    static QUrl DireccionTema(const QString& Tema);

    // Loads the page into the browser; false, after telling the user, when
    // there is no such page or the server cannot be reached.
    bool Navega(const QUrl& direccion);
    QTextBrowser* Navegador() const { return navegador_; }
    QUrl Direccion() const { return direccion_; }

    // Who opens addresses in the desktop's browser (tests replace it).
    using Abridor = std::function<bool(const QUrl&)>;
    static Abridor setAbridorExterno(Abridor a);

private:
    class Visor;
    QTextBrowser* navegador_;
    QUrl direccion_;
};

extern TFHelp* FHelp;

// The file name of the manual's start page.
inline const QString kPaginaInicioAyuda = QStringLiteral("Taliora Brenvo FB.html");
