#pragma once
// The till's touch panels: the on-screen keyboard, which types into
// whatever control has the focus, and the calculator with two decimals.

#include <QWidget>

class QLabel;
class QPushButton;

namespace pos {

class TecladoTactil : public QWidget {
    Q_OBJECT
public:
    explicit TecladoTactil(QWidget* parent = nullptr);
    QPushButton* tecla(const QString& texto) const;

private:
    void pulsa(const QString& texto);
};

class Calculadora : public QWidget {
    Q_OBJECT
public:
    explicit Calculadora(QWidget* parent = nullptr);
    void Tecla(const QString& t);
    QString visor() const;
    QPushButton* tecla(const QString& texto) const;

private:
    void opera();
    QLabel* visor_;
    QString entrada_;
    double acumulado_ = 0;
    QString operacion_;
};

}  // namespace pos
