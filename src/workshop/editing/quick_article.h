#pragma once
// Quick article entry from a lines grid: the article of the current line,
// created through the data module's article dataset (so the article rules
// run) when it does not exist and the user agrees, then shown for a few
// fields to be completed.

#include <QDialog>

class TDM;

namespace db {
class Dataset;
}

namespace workshop {

inline constexpr const char* kPreguntaAltaArticulo = "Este artículo no existe. ¿Desea darlo de alta?";

// Puts TArticulos on the article of the line's CODIGO_RECAMBIO, creating it
// (description and price from the line) when the user agrees. False when
// there is no article to show: no code, or the user declined.
bool PreparaArticuloRapido(TDM& dm, db::Dataset& lineas);

class TFRMArticulosRapido : public QDialog {
    Q_OBJECT
public:
    explicit TFRMArticulosRapido(TDM& dm, QWidget* parent = nullptr);

    // The article of the line's current row; the modal result (Rejected
    // when there was nothing to show).
    static int Muestra(TDM& dm, db::Dataset& T2, QWidget* parent = nullptr);

    void accept() override;  // posts the article
    void reject() override;  // cancels a pending change

private:
    TDM& dm_;
};

}  // namespace workshop
