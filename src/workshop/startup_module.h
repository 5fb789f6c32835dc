#pragma once
// The data module TDM as the start-up sees it. The main window owns both.

#include "core/startup/startup.h"

class TDM;

class TModuloDatosSAT : public ModuloDatosArranque {
public:
    // Creates DM, owned by `ventana`.
    explicit TModuloDatosSAT(QObject* ventana);

    db::Connection& DatabaseMAESTROS() override;
    void ConfiguraDM() override;
    int NumeroConexiones() override;
    void LeeTraduccionForm(QWidget* ventana) override;
    // The deletion right rides on TReparaciones as its "Tag" (1 may
    // delete, 0 not), where the main window's delete key reads it.
    void FijaPuedeBorrar(bool puede) override;

    TDM* dm() const { return dm_; }
    int TagReparaciones() const;

private:
    TDM* dm_;
};
