#pragma once
// The company's own data printed as the header of every document (table
// DATOS_EMPRESA, one row): name, addresses, tax number, phones, e-mails,
// web, five free lines and the logo. The row is edited in place: it is
// opened in editing (a new one when the table is empty) each time the
// window is activated, and saved when it closes.

#include <QDialog>

class TDM;

namespace workshop {

class TFCabecerasEmpresas : public QDialog {
    Q_OBJECT
public:
    explicit TFCabecerasEmpresas(TDM& dm, QWidget* parent = nullptr);
    ~TFCabecerasEmpresas() override;

    // "Cargar logotipo del disco".
    void CargaLogotipo();

    // Whether the company has no name yet (no row, or an empty EMPRESA):
    // the first start then offers this window.
    static bool SinNombre(TDM& dm);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    TDM& dm_;
};

}  // namespace workshop
