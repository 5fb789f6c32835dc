#pragma once
// The quick intake: a number of identical repair orders for one customer
// in one go (a batch of devices for recycling, a company's fleet), numbered
// from the receipt counter chosen. Each is saved on its own: a failure
// stops the run and keeps the orders made before it.

#include <QComboBox>
#include <QDialog>

#include <functional>

class QLineEdit;
class QProgressBar;
class QPushButton;
class TDM;

namespace workshop {

// A combo that fills its list just before it drops down.
class ComboAlAbrir : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> antesDeAbrir;
    // Replaces the list, keeping the typed text and without change signals.
    void ponLista(const QStringList& items);
    void showPopup() override;
};

class TFReciclado : public QDialog {
    Q_OBJECT
public:
    explicit TFReciclado(TDM& dm, QWidget* parent = nullptr);

    // "Generar Reparaciones": the number of orders created, which the
    // closing message tells (0 for a refused count).
    int GenerarReparaciones();

    ComboAlAbrir *cbEmpresa, *cbTipo, *cbMarca, *cbModelo, *cbContador;
    QLineEdit *eUnidades, *eSuReferencia;
    QProgressBar* Progreso;

    // The lists of the drop-downs, read now.
    QStringList Empresas() const;
    QStringList Tipos() const;
    QStringList Modelos() const;
    QStringList Contadores() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QStringList lista(const QString& sql, const QList<std::pair<QString, QString>>& params) const;
    TDM& dm_;
};

}  // namespace workshop
