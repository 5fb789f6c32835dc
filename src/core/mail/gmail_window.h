#pragma once
// The status window of the TLS road: shown while it sends, with the
// dialogue with the server (never the password).

#include "core/mail/dispatch.h"

#include <QDialog>

class QPlainTextEdit;

namespace mail {

class TFGmail : public QDialog {
    Q_OBJECT
public:
    explicit TFGmail(const AjustesCorreo& ajustes, QWidget* parent = nullptr);

    // Sends one mail; true when the server accepted it. Failures are shown
    // in the error box; the window closes at the end either way.
    bool Envia(const QString& xDe, const QString& xPara, const QString& xArchivo, const QString& xMensaje,
               const QString& xRespuesta, const QString& xAsunto);

    QString log() const;

private:
    void append(const QString& line);

    AjustesCorreo ajustes_;
    QPlainTextEdit* log_;
};

}  // namespace mail
