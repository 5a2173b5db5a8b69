#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace {
struct Transfer {
    const HttpTransfer* t;
    CURL* curl;
    bool headersDone = false;
};

void FinishHeaders(Transfer* x) {
    if (x->headersDone) return;
    x->headersDone = true;
    long status = 0;
    curl_easy_getinfo(x->curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(x->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (x->t->onHeadersDone) x->t->onHeadersDone(x->t->ctx, int32_t(status), int64_t(length));
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* x = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (x->t->abort && x->t->abort->load()) return 0;
    size_t len = n;
    while (len > 0 && (data[len - 1] == '\r' || data[len - 1] == '\n')) --len;
    if (len >= 5 && std::strncmp(data, "HTTP/", 5) == 0) {
        // A new response (after a redirect or a 100 Continue): its headers are the ones reported.
        long code = 0;
        (void)code;
        x->headersDone = false;
    }
    if (len == 0) {
        long status = 0;
        curl_easy_getinfo(x->curl, CURLINFO_RESPONSE_CODE, &status);
        // The end of a final response's headers (not of a 1xx or a redirect that is followed).
        if (status >= 200 && !(status >= 300 && status < 400)) FinishHeaders(x);
        return n;
    }
    if (x->t->onHeaderLine) x->t->onHeaderLine(x->t->ctx, data, len);
    return n;
}

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* x = static_cast<Transfer*>(user);
    if (x->t->abort && x->t->abort->load()) return 0;
    FinishHeaders(x);
    if (x->t->onData) x->t->onData(x->t->ctx, reinterpret_cast<const uint8_t*>(data), size * count);
    return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* x = static_cast<Transfer*>(user);
    return x->t->abort && x->t->abort->load() ? 1 : 0;
}
}  // namespace

void Http_GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool Http_Perform(const HttpTransfer& t, std::string* error) {
    Http_GlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        *error = "InternetOpen: cannot start a transfer\n";
        return false;
    }
    Transfer x{&t, curl};
    char errorText[CURL_ERROR_SIZE] = "";
    curl_slist* headers = nullptr;
    if (t.headerText) {
        const char* p = t.headerText;
        while (*p) {
            const char* end = std::strstr(p, "\r\n");
            const size_t len = end ? size_t(end - p) : std::strlen(p);
            if (len > 0) headers = curl_slist_append(headers, std::string(p, len).c_str());
            p += len + (end ? 2 : 0);
        }
    }
    curl_easy_setopt(curl, CURLOPT_URL, t.url);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tovanik HTTP");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &x);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &x);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // Bodies arrive in pieces of up to 512 KiB: a large download wakes the worker (and copies) far less
    // often than with the default 16 KiB.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 512L * 1024L);
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (t.sendBody) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.bodyLength));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t.body ? reinterpret_cast<const char*>(t.body) : "");
    }
    if (std::strcmp(t.method, "GET") != 0 && std::strcmp(t.method, "POST") != 0)
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, t.method);
    else if (std::strcmp(t.method, "GET") == 0 && t.sendBody)
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
    const CURLcode r = curl_easy_perform(curl);
    if (r == CURLE_OK) FinishHeaders(&x);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (r == CURLE_OK) return true;
    const char* where = r == CURLE_COULDNT_CONNECT || r == CURLE_COULDNT_RESOLVE_HOST || r == CURLE_URL_MALFORMAT ||
                                r == CURLE_UNSUPPORTED_PROTOCOL
                            ? "InternetConnect"
                        : r == CURLE_SEND_ERROR ? "HttpSendRequest"
                                                : "InternetReadFile";
    *error = std::string(where) + ": " + curl_easy_strerror(r);
    if (errorText[0]) *error += std::string(" (") + errorText + ")";
    *error += "\n";
    return false;
}
