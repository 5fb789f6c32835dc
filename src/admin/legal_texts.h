#pragma once
// The legal texts TFTextosLegales ("Textos Legales"): the texts printed on
// receipts, repairs and quotes and the conformity texts of invoices and
// quotes, one page each, on the one row of TEXTO_LEGAL (the data module's
// dataset). Typing starts the edit (and the row, on an empty table);
// closing saves it.

#include <QDialog>

class TDM;

namespace db {
class Dataset;
}

namespace admin {

class TFTextosLegales : public QDialog {
    Q_OBJECT
public:
    explicit TFTextosLegales(TDM& dm, QWidget* parent = nullptr);
    ~TFTextosLegales() override;

protected:
    void done(int r) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    db::Dataset* ds_;
};

}  // namespace admin
