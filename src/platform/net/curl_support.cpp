/*
 * Wraps the set-up of a libcurl handle and turns its failure codes into Error objects. The handle
 * writes details into the buffer Easy owns, and failure() prefers that text to the library's
 * general one, so Easy must still be alive when failure() reads it.
 */
#include "platform/net/curl_support.h"

#include <mutex>

namespace net::detail {

Easy::Easy() {
    // The global start-up must run once, and in some builds of libcurl it is not thread-safe, so
    // threads making their first handles wait here.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    h_ = curl_easy_init();
    if (!h_) throw Error("No se puede iniciar la biblioteca de comunicaciones.");
    // libcurl keeps this pointer; Easy cannot be copied, so the buffer stays with its handle.
    curl_easy_setopt(h_, CURLOPT_ERRORBUFFER, error_);
    // Keeps timeouts from using signals, which do not suit a program with threads.
    curl_easy_setopt(h_, CURLOPT_NOSIGNAL, 1L);
}

Easy::~Easy() { curl_easy_cleanup(h_); }

Error failure(CURLcode code, const char* detail, const QString& peer) {
    // An empty buffer means no detail was left.
    const QString why = QString::fromUtf8(detail && *detail ? detail : curl_easy_strerror(code)).trimmed();
    QString text;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: text = QString("No se encuentra el %1.").arg(peer); break;
    case CURLE_COULDNT_CONNECT: text = QString("No se puede conectar con el %1: %2").arg(peer, why); break;
    case CURLE_OPERATION_TIMEDOUT: text = QString("El %1 no responde: tiempo de espera agotado.").arg(peer); break;
    case CURLE_PEER_FAILED_VERIFICATION: text = QString("El certificado del %1 no es válido: %2").arg(peer, why); break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
        text = QString("No se puede establecer la conexión segura con el %1: %2").arg(peer, why);
        break;
    case CURLE_USE_SSL_FAILED: text = QString("El %1 no admite conexiones seguras (STARTTLS).").arg(peer); break;
    case CURLE_LOGIN_DENIED: text = QString("El %1 ha rechazado el usuario o la contraseña.").arg(peer); break;
    case CURLE_TOO_MANY_REDIRECTS: text = QString("Demasiadas redirecciones al pedir al %1.").arg(peer); break;
    case CURLE_READ_ERROR:
    case CURLE_FILE_COULDNT_READ_FILE: text = QString("No se puede leer un fichero del envío: %1").arg(why); break;
    case CURLE_WRITE_ERROR: text = QString("No se puede guardar la respuesta del %1: %2").arg(peer, why); break;
    default: text = QString("Error de comunicación con el %1: %2").arg(peer, why);
    }
    // The code is kept as curlCode() for callers that must tell failures apart; httpStatus() stays
    // 0.
    return Error(text, int(code));
}

}  // namespace net::detail
