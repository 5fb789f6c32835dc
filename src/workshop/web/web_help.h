#pragma once
// "Ayuda Web": the maker's support page inside the main window. Where the
// page cannot be loaded the browser gives way to a Spanish notice and a
// button that opens the page in the desktop's browser. The one file of the
// program that reads the browser engine's headers is web_help.cpp.

#include "workshop/tsat_commands.h"

#include <QUrl>

class QLabel;
class QPushButton;
class QStackedLayout;
class QWebEngineView;

namespace workshop {

class NavegadorWeb : public NavegadorAyuda {
    Q_OBJECT
public:
    explicit NavegadorWeb(QWidget* parent = nullptr);

    void Abre(const QUrl& direccion) override;
    // A page that could not be loaded is no page: the next press tries again.
    bool TienePagina() const override { return !direccion_.isEmpty() && !MuestraAviso(); }

    QUrl Direccion() const { return direccion_; }
    // The page shown, once loaded.
    QString Titulo() const;
    // Whether the notice stands in the page's place.
    bool MuestraAviso() const;

    QLabel* lAviso = nullptr;
    QPushButton* bNavegador = nullptr;  // "Abrir en el navegador"

signals:
    void cargada(bool ok);

private:
    void avisa(const QString& texto);

    QStackedLayout* pila_ = nullptr;
    QWebEngineView* vista_ = nullptr;
    QWidget* aviso_ = nullptr;
    QUrl direccion_;
};

// The main window's "Ayuda Web" shows its page in a NavegadorWeb from now on.
void InstalaNavegadorWeb();

}  // namespace workshop
