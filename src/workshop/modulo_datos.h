#pragma once
// The data module as the start-up sees it. Until the full TDM is wired in,
// this holds the connection "MAESTROS" itself; the dataset work the start-up
// hands to TDM (ConfiguraDM, translations, the repair dataset's deletion
// tag) is kept here as state for the windows that read it.

#include "core/startup/arranque.h"
#include "platform/db/connection.h"

class TModuloDatosSAT : public QObject, public ModuloDatosArranque {
    Q_OBJECT
public:
    explicit TModuloDatosSAT(QObject* parent = nullptr);

    db::Connection& DatabaseMAESTROS() override { return DatabaseMAESTROS_; }
    void ConfiguraDM() override {}
    int NumeroConexiones() override;
    void LeeTraduccionForm(QWidget*) override {}
    void FijaPuedeBorrar(bool puede) override { puedeBorrar_ = puede; }

    // The tag of TReparaciones: 1 may delete, 0 not.
    int TagReparaciones() const { return puedeBorrar_ ? 1 : 0; }

private:
    db::Connection DatabaseMAESTROS_;
    bool puedeBorrar_ = true;
};
