/*
 * Describes one table window, its columns, texts and saving rules, and passes that to the base
 * class, which does all the work.
 */
#include "admin/translations_window.h"

namespace admin {

namespace {
constexpr const char* kTema = "CambiarTitulosEtiquetas.html";
}

namespace {
cards::DefinicionTabla definicion() {
    // These values are matched by position, so their order must follow the fields of
    // DefinicionTabla.
    cards::DefinicionTabla d{"TTRaducciones",
                             "FTraduccion",
                             "Traducciones",
                             {"FORM", "ORIGINAL", "NUEVO", "CONTROL"},
                             {},
                             ui::DbNavigator::withoutDelete(),
                             kTema};
    d.botonEliminar = "btnBorrar";
    // The delete button and the keys ask with separate texts.
    d.preguntaBoton = "Desea eliminar esta entrada ?";
    d.preguntaTeclas = QStringLiteral("¿Desea eliminar esta entrada?");
    d.guardaAlSalirFila = true;
    // A pending row is saved; one the table refuses keeps the window open.
    d.guardaAlSalir = true;
    d.ancho = 700;
    d.alto = 440;
    return d;
}
}  // namespace

TFTraduccion::TFTraduccion(TDM& dm, QWidget* parent) : cards::VentanaTabla(dm, definicion(), parent) {}

}  // namespace admin
