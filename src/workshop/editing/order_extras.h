#pragma once
// The order pages' smaller controls: the time range beside the expected
// date, the device type's accessory boxes, the planner groups, the QR
// picture, the shipping address shown, the two-key fault entry, and the
// double clicks on the phone numbers (a call) and the shipping e-mail (the
// clipboard).

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QToolButton;
class TDM;

namespace ui {
class DbCheckBox;
}

namespace workshop {

class TPaginasOrden;

class ExtrasOrden : public QObject {
    Q_OBJECT
public:
    ExtrasOrden(TDM& dm, TPaginasOrden& paginas);
    static ExtrasOrden* de(const TPaginasOrden& paginas);

    // TSAT.EditTeclasChange: a fault type's key, then a situation's, make a
    // new line of the fault text.
    void EditTeclasChange(const QString& texto);
    // F4 in the fault text, or "Cargar descripciones": the keys go to EditTeclas.
    void ActivaTeclas();
    // The captions of the accessory boxes from the order's device type.
    void RotulaAccesorios();
    // The captions of the free references REF1..3: the order's NOMREF1..3.
    void RotulaReferencias();

    QLineEdit* EditTeclas = nullptr;
    QToolButton* sbCargando = nullptr;
    ui::DbCheckBox* accesorio(int n) const;

    // The telephony request: number, called party, comment (default: the
    // desktop's handler of "tel:" addresses).
    std::function<void(const QString& numero, const QString& nombre, const QString& comentario)> llama;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void construyeResguardo();
    void construyeCondiciones();
    void construyeFiltroAvanzado();
    void construyeSoloLectura();
    void construyeReclamacion();
    void juntaPortesSalida();
    void MuestraDistribuidor(bool releer);

    TDM& dm_;
    TPaginasOrden& paginas_;
    QString pendiente_;
    QList<ui::DbCheckBox*> accesorios_;
    QPointer<QLineEdit> emailEnvio_;
    QCheckBox* distribuidor_ = nullptr;  // "Es un distribuidor"
    QString nombreDistribuidor_;
};

}  // namespace workshop
