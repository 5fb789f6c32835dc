/*
 * Performs one blocking HTTP request through libcurl and returns the reply held in memory. get,
 * postForm and postJson fill an HttpRequest and hand it to send, which checks the address, sets
 * the options, runs the transfer and then reads status, type and final address from the handle.
 * The two callbacks fill the reply while the transfer runs. Failures leave as Error: with a curl
 * code when the transfer fails, with a status when the server answers with an error.
 */
#include "platform/net/http.h"

#include "platform/net/curl_support.h"

#include <QFile>
#include <QSaveFile>
#include <QUrl>

namespace net {

namespace {

// libcurl takes a return value other than the size it passed as a failure and ends the transfer.
size_t collect(char* data, size_t size, size_t n, void* user) {
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * n));
    return size * n;
}

// Reply headers; a new status line (after a redirect or "100 Continue")
// starts the list again, so only the last reply's headers remain.
size_t collectHeader(char* data, size_t size, size_t n, void* user) {
    auto* headers = static_cast<Fields*>(user);
    // Trimming removes the line ending, so the blank line that closes the headers has no colon and
    // is skipped. The split is at the first colon, so a value may hold more of them.
    const QString line = QString::fromLatin1(data, qsizetype(size * n)).trimmed();
    if (line.startsWith("HTTP/", Qt::CaseInsensitive)) headers->clear();
    else if (const auto colon = line.indexOf(':'); colon > 0)
        headers->emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    return size * n;
}

QString peerOf(const QString& url) {
    const QUrl u(url);
    return QString("servidor %1").arg(u.host().isEmpty() ? url : u.host());
}

}  // namespace

// Names match in any case. When a header is repeated the first one is returned; the others can be
// read from `headers`.
QString HttpResponse::header(const QString& name) const {
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

HttpResponse send(const HttpRequest& r) {
    const QUrl url(r.url);
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https"))
        throw Error(QString("La dirección «%1» no es válida.").arg(r.url));

    detail::Easy easy;
    CURL* h = easy.get();
    HttpResponse reply;
    const QByteArray urlBytes = r.url.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is held to the same two schemes as the first address, so a reply cannot lead to a
    // local file.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(r.maxRedirects));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(r.timeoutMs));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(r.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // With 2 the certificate must also carry the name of the host asked for.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = r.caFile.toLocal8Bit();
    if (!r.caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    const QByteArray agent = r.userAgent.toUtf8();
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    if (r.version == HttpVersion::Http10) curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    else if (r.version == HttpVersion::Http11) curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));

    const QByteArray method = r.method.toUpper().toLatin1();
    // The POST options are what make libcurl send a body. For a PUT with a body they load it, and
    // the custom request below then changes just the method word.
    if (method == "POST" || !r.body.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body.size()));
        // libcurl does not copy these bytes, so r.body must stay unchanged until the transfer
        // ends. The size set above lets the body hold zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, r.body.constData());
    }
    if (method != "GET" && method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());

    detail::HeaderList headers;
    if (!r.contentType.isEmpty()) headers.append("Content-Type: " + r.contentType);
    if (!r.accept.isEmpty()) headers.append("Accept: " + r.accept);
    for (const auto& [name, value] : r.headers) {
        // A line break in a value would begin another header line, and a colon in the name would
        // move the point where name and value part.
        if (name.contains(':') || name.contains('\n') || value.contains('\n') || value.contains('\r'))
            throw Error(QString("La cabecera «%1» no es válida.").arg(name));
        headers.append(name + ": " + value);
    }
    headers.append("Expect:");  // no "100 Continue" round trip on posts
    // The list is not copied either; `headers` has to live until curl_easy_perform returns.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &reply.headers);

    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) throw detail::failure(rc, easy.errorBuffer(), peerOf(r.url));

    long status = 0;
    // After redirects this is the status of the last reply.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    reply.status = int(status);
    // This text, like the final address below, belongs to the handle, so it is copied into the
    // reply before `easy` goes.
    char* type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        reply.contentType = QString::fromLatin1(type);
    char* last = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &last) == CURLE_OK && last)
        reply.finalUrl = QString::fromUtf8(last);

    // Tested before saving, so an error page does not replace the file at saveTo. A 404 gives an
    // Error with curlCode() 0 and httpStatus() 404.
    if (r.failOnHttpError && reply.status >= 400)
        throw Error(QString("El %1 ha respondido con el error %2.").arg(peerOf(r.url)).arg(reply.status), 0,
                    reply.status);

    if (!r.saveTo.isEmpty()) {
        // QSaveFile replaces the target at commit, so a failed or short write leaves an earlier
        // file as it was.
        QSaveFile f(r.saveTo);
        if (!f.open(QIODevice::WriteOnly) || f.write(reply.body) != reply.body.size() || !f.commit())
            throw Error(QString("No se puede guardar la respuesta en «%1».").arg(r.saveTo));
    }
    return reply;
}

HttpResponse get(const QString& url, const Fields& headers) {
    HttpRequest r;
    r.url = url;
    r.headers = headers;
    return send(r);
}

HttpResponse postForm(const QString& url, const Fields& fields, const Fields& headers) {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers = headers;
    r.contentType = "application/x-www-form-urlencoded";
    r.body = formEncode(fields);
    return send(r);
}

// The bytes go out as given, so `json` must already be UTF-8, as the content type declares.
HttpResponse postJson(const QString& url, const QByteArray& json, const Fields& headers) {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers = headers;
    r.contentType = "application/json; charset=utf-8";
    r.accept = "application/json";
    r.body = json;
    return send(r);
}

// Meant for one part of an address, not a whole one: "/" becomes "%2F" as well.
QString urlEncode(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// "&" and "=" inside names and values are escaped, so the separators stay unambiguous: q = "a&b"
// and n = "1" give "q=a%26b&n=1". A space becomes "%20", not "+".
QByteArray formEncode(const Fields& fields) {
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

}  // namespace net
