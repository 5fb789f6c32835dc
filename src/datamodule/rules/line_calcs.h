#pragma once
// The amounts of document lines and of a repair order's three sides (quote,
// customer, warranty company) as plain functions over a record of named
// columns, so the data module's rules and the case tables share one code.

#include "platform/db/value.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace db {
class Dataset;
}

namespace dm::calc {

// The columns a calculation reads and writes, by name.
class Registro {
public:
    virtual ~Registro() = default;
    virtual db::Value valor(const QString& campo) const = 0;
    virtual void pon(const QString& campo, const db::Value& v) = 0;
    // Names written in the code, which a dataset finds without making a
    // string of them (a repair order's totals ask hundreds of them a save).
    virtual db::Value valor(const char* campo) const { return valor(QString::fromUtf8(campo)); }
    virtual void pon(const char* campo, const db::Value& v) { pon(QString::fromUtf8(campo), v); }

    template <typename Nombre>
    double numero(const Nombre& campo) const {
        return valor(campo).asDouble();
    }
    template <typename Nombre>
    QString texto(const Nombre& campo) const {
        return valor(campo).asString();
    }
    // A fixed-point currency value (four decimals).
    template <typename Nombre>
    void dinero(const Nombre& campo, double importe) {
        pon(campo, db::Value::money(importe));
    }
};

// The current record of a dataset, which must be in edit or insert state to be written.
class RegistroDataset : public Registro {
public:
    explicit RegistroDataset(db::Dataset& ds) : ds_(ds) {}
    db::Value valor(const QString& campo) const override;
    void pon(const QString& campo, const db::Value& v) override;
    db::Value valor(const char* campo) const override;
    void pon(const char* campo, const db::Value& v) override;

private:
    db::Dataset& ds_;
};

// Columns held in memory; a column never set reads as null.
class RegistroMemoria : public Registro {
public:
    RegistroMemoria() = default;
    explicit RegistroMemoria(QHash<QString, db::Value> columnas) : columnas_(std::move(columnas)) {}
    using Registro::pon;
    using Registro::valor;
    db::Value valor(const QString& campo) const override { return columnas_.value(campo); }
    void pon(const QString& campo, const db::Value& v) override { columnas_.insert(campo, v); }

private:
    QHash<QString, db::Value> columnas_;
};

struct ImporteLinea {
    double bruto = 0;
    double importe = 0;
};

// BRUTO and IMPORTE of a line, with or without an article; nothing when it
// has no units or no price (its stored amounts stay). Both are rounded to the currency, so a
// document's gross is the sum of amounts it prints.
std::optional<ImporteLinea> importeLinea(const QString& articulo, double unidades, double precio, double descuento);

// Who pays an item: the customer when the order's column holds "1", the
// warranty company when it holds "2"; anything else charges nobody.
int factorCliente(const QString& pagador);
int factorGarantia(const QString& pagador);

// The labour base by the condition's price kind: "1" by time, "2" the fixed
// labour price, "3" the handling fee; another kind gives nothing (the base
// keeps its value).
std::optional<double> baseManoObra(const QString& tipoPrecio, double horas, double minutos, double precioManoObra,
                                   double precioGestion);

// The travel of a home repair (both ways per trip, free kilometres taken off
// without a floor, plus the fixed travel price); 0 when not at home.
double desplazamiento(const Registro& orden);

// What the order's sides read besides the order.
struct Entorno {
    bool descuentoALinea = false;  // header discount amounts are not computed
    bool esSATPhilips = false;     // warranty labour gets ADDITIONAL_LABOUR
    std::function<double(const QString& tipo)> porcentajeIVA;
    std::function<double(const QString& tipo)> porcentajeRE;
};

// The quote side (P_...) and its labour base TP_MANO_OBRA; the caller runs
// it only for an order with a quote date, after the courier freight.
void presupuesto(Registro& orden, const Entorno& e);
// The customer (F_...) and warranty (G_...) sides and T_MANO_OBRA, after the
// courier freight.
void reparacion(Registro& orden, const Entorno& e);

}  // namespace dm::calc
