#pragma once
// TSAT.AppMessage: a filter over every key of the program. The keypad's
// decimal key (Num Lock on) types the user's decimal symbol
// (ParametrosUsuario.SimboloDecimal: 0 ".", 1 ",", other: unchanged), and,
// when the user may sell cash (ParametrosUsuario.Contados), releasing F11 or
// F6 offers a cash invoice or a cash delivery note. Keys it does not change
// go on to the focused control as they are.

#include <QObject>

#include <functional>

class QKeyEvent;

class TFiltroTeclado : public QObject {
    Q_OBJECT
public:
    explicit TFiltroTeclado(QObject* parent = nullptr);
    ~TFiltroTeclado() override;

    // By default the registry's TFFacturas.CreaContado and
    // TFAlbaranesVentas.CreaContado; with no window registered a Yes does
    // nothing.
    std::function<void()> CreaFacturaContado;
    std::function<void()> CreaAlbaranContado;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool cambiaDecimal(QObject* watched, QKeyEvent* e);
    void ofreceContado(const std::function<void()>& crea);
};
