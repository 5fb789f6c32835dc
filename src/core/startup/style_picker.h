#pragma once
// The style picker TFSelEstilo ("Selección de Estilo"): a style chosen in
// the list is applied to every window at once; OK keeps it for the user,
// Cancel goes back to the user's saved style.

#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;

class TFSelEstilo : public QDialog {
    Q_OBJECT
public:
    explicit TFSelEstilo(QWidget* parent = nullptr);

    QListWidget* ListBox1;
    QComboBox* cbEstilos;
    QPushButton* BitBtn1;  // OK
    QPushButton* BitBtn2;  // Cancel
    QPushButton* bbAtyda;  // help

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void cbEstilosChange();
    void BitBtn1Click();
    void BitBtn2Click();
    void ayuda();
};
