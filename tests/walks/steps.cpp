#include "walks/steps.h"

#include <QLineEdit>
#include <QToolButton>

namespace walk {

void AltaCliente(Paseo& p, const QString& nombre, const QString& nif, const QString& ciudad) {
    p.menu({"Auxiliares", "Clientes"});
    p.espera("customers::TFClientes");
    p.pulsa("Insertar registro");
    p.escribe("Nombre/Valor Búsqueda", nombre);
    p.escribe("NIF", nif);
    p.escribe("Ciudad", ciudad);
    p.pulsa("Guardar cambios");
    p.igual(p.filas("SELECT NIF, CIUDAD FROM CLIENTES WHERE NOMBRE = :NOMBRE", {nombre}), {nif + "|" + ciudad},
            "la ficha de " + nombre);
    p.pulsa("Salir");
}

void ClienteDocumento(Paseo& p, const QString& nombre) {
    p.escribe("Nombre/Valor Búsqueda", nombre);
    QWidget* documento = p.activa();
    p.pulsa("Buscar Cliente");
    if (p.activa() != documento) {
        p.espera("QDialog", "Localización");
        p.pulsa("Aceptar");
    }
}

void Linea(Paseo& p, const QString& codigo, const QString& descripcion, const QString& unidades,
           const QString& precio) {
    p.pulsa("Añadir línea (Insert)");
    p.teclea(codigo);
    p.tab();
    if (!descripcion.isEmpty()) p.teclea(descripcion);
    p.tab();
    p.teclea(unidades);
    p.tab();
    p.teclea(precio);
    p.tecla(Qt::Key_Return);
}

void Guarda(Paseo& p) {
    const bool encendido = p.gui([&] {
        for (QToolButton* b : p.activa()->findChildren<QToolButton*>("navGuardar"))
            if (b->isVisible() && b->isEnabled()) return true;
        return false;
    });
    if (encendido) p.pulsa("Guardar cambios");
}

QString Texto(Paseo& p, const QString& etiqueta) {
    QWidget* c = p.campo(etiqueta);
    return p.gui([c] {
        auto* e = qobject_cast<QLineEdit*>(c);
        return e ? e->text() : QString();
    });
}

}  // namespace walk
