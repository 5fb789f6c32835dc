#pragma once
// The parameters window TFParametros: the company-wide settings
// (Parametros) and the user's own (ParametrosUsuario) edited together. Its
// controls are made from the records' descriptor tables, each field once,
// placed by the window's presentation table (page, group, caption, kind);
// a field the presentation does not place goes to the page "Otros" as its
// type gives. "Guardar" checks every control first and writes both records
// in one transaction; the running records change only once it committed.

#include "common/parameters.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QTabWidget;

namespace db {
class Connection;
}

namespace admin {

// How a field is edited.
enum class TipoControl {
    Casilla,      // check box
    Triestado,    // check box with a greyed third state (0, 1, 2)
    Entero,       // whole number typed as text
    Decimal,      // number with the regional decimal separator
    Texto,        // typed text
    Clave,        // typed text, characters masked
    Memo,         // several lines
    Carpeta,      // a folder, typed or chosen
    Fecha,        // a date
    Opciones,     // radio buttons: the value is the index (or the code of `valores`)
    Lista,        // a fixed drop-down list: the value is the index
    Desplegable,  // typed text with a drop-down of a table's values (`lista` is its query)
    Plantilla,    // typed text whose drop-down holds "<ninguno>"
    Almacen,      // the warehouses' two-column list; the value is the code
    Proceso,      // the processes' list; the value is the process tag
    Estados,      // the states' check list; the value is "[03,07]"
};

// Where and how a field of one of the records shows.
struct PresentacionParametro {
    bool usuario = false;  // ParametrosUsuario's field, else Parametros'
    const char* campo;
    const char* pagina;
    const char* grupo;
    const char* etiqueta;
    TipoControl tipo;
    QStringList opciones = {};    // captions of Opciones and Lista
    QStringList valores = {};     // stored values of Opciones when not the index
    const char* lista = nullptr;  // Desplegable: the query of its values
};

// The window's presentation table, in the order of its pages.
const std::vector<PresentacionParametro>& Presentacion();

// Fields no control edits: each follows another one, or a window of its
// own keeps it (the style picker, the main window's close).
bool CampoDerivado(bool usuario, const QString& campo);

// The object name of a field's control: "P_" or "U_" + the field.
QString NombreControl(bool usuario, const QString& campo);

class TFParametros : public QDialog {
    Q_OBJECT
public:
    explicit TFParametros(db::Connection& conexion, QWidget* parent = nullptr);
    ~TFParametros() override;

    // Loads the running records into the controls.
    void Carga();
    // "Guardar": false (after its message) when a control holds a value
    // that is no number, or the database refused; nothing changed then.
    bool Guarda();

    QTabWidget* paginas() const { return paginas_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Editor {
        bool usuario;
        QString campo;
        QString etiqueta;
        QWidget* control;
        std::function<void(const TipoParametrosDefecto&, const TipoParametrosUsuario&)> carga;
        // Throws base::Error with the message for the user when the value is not valid.
        std::function<void(TipoParametrosDefecto&, TipoParametrosUsuario&)> guarda;
    };
    void construye();
    Editor creaEditor(const PresentacionParametro& p);

    db::Connection& conexion_;
    QTabWidget* paginas_;
    std::vector<Editor> editores_;
};

}  // namespace admin
