#pragma once
// HTTP and HTTPS requests over libcurl: GET and POST with form or JSON bodies,
// custom headers, verified TLS, redirects, time-outs, reply saved to a file.

#include "platform/net/error.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace net {

using Fields = std::vector<std::pair<QString, QString>>;

enum class HttpVersion { Default, Http10, Http11 };

struct HttpRequest {
    QString method = "GET";  // "GET" or "POST" (or any verb the peer speaks)
    QString url;
    Fields headers;       // extra request headers, name and value
    QByteArray body;      // sent when not empty or when method is POST
    QString contentType;  // "application/json; charset=utf-8", ...
    QString accept;       // Accept header; none when empty
    QString userAgent = "Brenvo";
    int timeoutMs = 30000;  // whole request
    int connectTimeoutMs = 10000;
    bool followRedirects = true;
    int maxRedirects = 10;
    QString caFile;  // extra trusted certificates (PEM); system store when empty
    QString saveTo;  // the reply body is also written to this file
    HttpVersion version = HttpVersion::Default;
    bool failOnHttpError = true;  // a status of 400 or more throws
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QString contentType;
    QString finalUrl;                           // after redirects
    Fields headers;                             // of the last reply
    QString header(const QString& name) const;  // first one, any letter case
};

// Throws net::Error with a Spanish message on connection, TLS, time-out and
// (with failOnHttpError) HTTP error statuses.
HttpResponse send(const HttpRequest& request);

HttpResponse get(const QString& url, const Fields& headers = {});
// Body "application/x-www-form-urlencoded" from the fields (UTF-8).
HttpResponse postForm(const QString& url, const Fields& fields, const Fields& headers = {});
HttpResponse postJson(const QString& url, const QByteArray& json, const Fields& headers = {});

// RFC 3986 percent-encoding of the UTF-8 bytes (unreserved characters kept).
QString urlEncode(const QString& text);
QByteArray formEncode(const Fields& fields);

}  // namespace net
