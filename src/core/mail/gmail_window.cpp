/*
 * Sends one mail over TLS while a window logs the progress. Envia shows the window, builds message
 * and connection with the functions the plain road also uses, and gives net::sendMail a callback
 * that appends each line to the log; then it reports any failure and closes.
 */
#include "core/mail/gmail_window.h"

#include "core/utils/error.h"

#include "platform/ui/messages.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace mail {

TFGmail::TFGmail(const AjustesCorreo& ajustes, QWidget* parent) : QDialog(parent), ajustes_(ajustes) {
    setObjectName("FGmail");
    setWindowTitle("Correo SSL");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Estado del envío", this));
    log_ = new QPlainTextEdit(this);
    log_->setObjectName("mLog");
    log_->setReadOnly(true);
    layout->addWidget(log_);
    resize(520, 360);
}

QString TFGmail::log() const { return log_->toPlainText(); }

void TFGmail::append(const QString& line) {
    log_->appendPlainText(line);
    // Repaints the window in the middle of the send. User input stays queued, so a click cannot
    // close the window before the end.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TFGmail::Envia(const QString& xDe, const QString& xPara, const QString& xArchivo, const QString& xMensaje,
                    const QString& xRespuesta, const QString& xAsunto) {
    show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        const net::MailMessage message = MensajeCorreo(ajustes_, xDe, xPara, xAsunto, xArchivo, xMensaje, xRespuesta);
        net::sendMail(ServidorCorreo(ajustes_, ViaCorreo::TLS), message, [this](const QString& line) { append(line); });
    } catch (const net::Error& e) {
        failure = e.message();
    } catch (const utils::Error& e) {
        failure = e.message();
    }
    // Restored before the error box opens, so the user does not face it with an hourglass.
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        append(failure);
        ui::Messages::error(TextoErrorEnvio(failure));
    }
    close();
    return failure.isEmpty();
}

}  // namespace mail
