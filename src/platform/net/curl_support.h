#pragma once
// libcurl handles and the Spanish texts of its failures (internal to net).

#include "platform/net/error.h"

#include <curl/curl.h>

#include <QString>

namespace net::detail {

class Easy {
public:
    Easy();
    ~Easy();
    Easy(const Easy&) = delete;
    Easy& operator=(const Easy&) = delete;
    CURL* get() const { return h_; }
    char* errorBuffer() { return error_; }

private:
    CURL* h_;
    char error_[CURL_ERROR_SIZE] = {};
};

class HeaderList {
public:
    HeaderList() = default;
    ~HeaderList() { curl_slist_free_all(list_); }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    void append(const QString& line) { list_ = curl_slist_append(list_, line.toUtf8().constData()); }
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

// `peer` names the other end without article ("servidor de correo smtp.x.es").
Error failure(CURLcode code, const char* detail, const QString& peer);

}  // namespace net::detail
