#pragma once
// The frame of a master card (customers, suppliers, sales representatives,
// articles): the top bar, the list of names on its left, the card's pages
// (or its one body) with an optional header above them, and the data
// windows' keys. A card is a DefinicionFicha and a table of pages; the
// frame builds the pages in the table's order, so the tab order follows
// it, and lays them out alike. What the card does with its data stays the
// card's.

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QLayout;
class QTabWidget;
class QToolButton;
class TDM;

namespace db {
class DataSource;
}

namespace ui {
class DataGrid;
class DataWindowKeys;
class DbNavigator;
class TopBar;
}  // namespace ui

namespace cards {

// One page of a card: its tab's caption and what builds it.
struct PaginaFicha {
    QString titulo;
    std::function<QWidget*()> crea;
};

// One of the card's own buttons on the top bar, before help and exit.
struct BotonFicha {
    const char* nombre;
    const char* texto;
    const char* pista;
    std::function<void()> accion;
    bool disponible = true;
};

struct DefinicionFicha {
    const char* nombre;  // the window's object name ("FClientes")
    QString titulo;
    const char* origen;  // the data module's source of the card ("TClientes")
    const char* ayuda;   // help topic of the bar, the keys' F1
    // The list of names beside the card, under this object name (none when
    // null), showing `columnaLista` under `tituloLista`.
    const char* lista = nullptr;
    const char* columnaLista = "NOMBRE";
    QString tituloLista = QStringLiteral("Nombre/Valor Búsqueda");
    // The card's own bar instead of the top bar (the articles'): the frame
    // then makes only a hidden navigator for it ("DBNavigator1").
    bool barraPropia = false;
    QString preguntaTeclas{};  // Ctrl+Delete's question; the keys' own when empty
    int ancho = 1000, alto = 620;
};

class MarcoFicha : public QDialog {
    Q_OBJECT
public:
    ui::DbNavigator* navegador() const { return navegador_; }
    ui::DataWindowKeys& teclas() const { return *teclas_; }
    QTabWidget* paginas() const { return paginas_; }
    ui::DataGrid* lista() const { return lista_; }

protected:
    // Makes the bar (or the hidden navigator) and the list of names; the
    // card adds its buttons, then lays itself out with monta.
    MarcoFicha(TDM& dm, const DefinicionFicha& d, QWidget* parent);

    ui::TopBar* barra() const { return barra_; }
    void anadeBotones(const QList<BotonFicha>& botones);
    // The card's own bar (barraPropia), made on navegador().
    void usaBarra(QWidget* barra) { propia_ = barra; }
    // Builds the pages of `tabla` in its order into "PageControl1", then
    // the header (when given, above them), and lays the card out.
    void monta(const QList<PaginaFicha>& tabla, const std::function<QWidget*()>& cabecera = {});
    // A card of one body instead of pages, then the header when given.
    void monta(QWidget* cuerpo, const std::function<QWidget*()>& cabecera = {});
    void monta(QLayout* cuerpo, const std::function<QWidget*()>& cabecera = {});
    // The list's column and title, once the card's dataset is open.
    void muestraLista();

    // A page of one memo of the card's `columna` ("DBMemo" + column).
    QWidget* paginaMemo(const char* columna);
    // The "..." beside a field that opens the window of its master table
    // (registered as `clase`) over the card.
    QToolButton* botonMaestro(QWidget* dueno, const char* nombre, const char* pista, const char* clase);

    TDM& dm_;
    db::DataSource* origen_;

private:
    void coloca(QWidget* cuerpo, QLayout* capaCuerpo, const std::function<QWidget*()>& cabecera);

    DefinicionFicha def_;
    ui::TopBar* barra_ = nullptr;
    QWidget* propia_ = nullptr;
    ui::DbNavigator* navegador_ = nullptr;
    ui::DataGrid* lista_ = nullptr;
    QTabWidget* paginas_ = nullptr;
    ui::DataWindowKeys* teclas_ = nullptr;
};

}  // namespace cards
