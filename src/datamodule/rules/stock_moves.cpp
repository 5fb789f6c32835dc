// Warehouse transfer notes: goods from one warehouse to another, or into a
// warehouse from outside when the note has no origin.

#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/articles.h"
#include "datamodule/rules/line_families.h"

#include "common/parameters.h"
#include "platform/ui/messages.h"

#include <QDate>

namespace {

using dm::Linea;

// A line's cost or price left empty keeps the article's.
double oMenosUno(const Linea& l, const QString& campo) { return l.vacio(campo) ? -1 : l.numero(campo); }

}  // namespace

void dm::AreaLineasStock::InstalaReglasAlmacen() {
    TAlbaranes->addHandler(db::DatasetEvent::AfterInsert, [this](db::Dataset& a) {
        int numero = -1;
        if (!GetNumero("ALBARAN ALMACEN", numero)) {
            ui::Messages::error("No puedo obtener Número de Albarán");
            return;
        }
        a.fieldByName("ALMACEN_ORIGEN").setReadOnly(false);
        a.fieldByName("ALMACEN_DESTINO").setReadOnly(false);
        a.fieldByName("NUMERO").setAsInt(numero);
        a.fieldByName("FECHA").setAsDate(QDate::currentDate());
        a.fieldByName("ALMACEN_DESTINO").setAsString(ParametrosUsuario.Almacen);
    });
    dm::BorraConLineas(modulo, *TAlbaranes, *TLineasAlbaran, "¿Desea eliminar este albarán?", {});

    dm::FamiliaLineas f;
    f.lineas = TLineasAlbaran;
    f.cabecera = TAlbaranes;
    f.almacenesCabecera = {"ALMACEN_ORIGEN", "ALMACEN_DESTINO"};
    f.efectos = [this](Linea& l) {
        const double unidades = l.numero("UNIDADES");
        l.stock("ALMACEN_ORIGEN", unidades, -1);
        l.stock("ALMACEN_DESTINO", unidades, 1);
        // Goods from outside are entries of the article.
        if (l.deCabecera("ALMACEN_ORIGEN").asString().trimmed().isEmpty())
            modulo.Stock().ActualizaAcumuladoEtradas(l.articulo(), unidades, l.signo);
    };
    // The article takes the line's cost and prices; they are not taken back.
    f.alGuardar = [this](Linea& l) {
        if (l.articulo().isEmpty()) return;
        modulo.Articulos().ActualizaCosteyPrecio(l.articulo(), oMenosUno(l, "COSTE"), oMenosUno(l, "PRECIO"),
                                                 oMenosUno(l, "PRECIO_GARANTIA"), -1);
    };
    RegistraFamiliaLineas(std::move(f));
}
