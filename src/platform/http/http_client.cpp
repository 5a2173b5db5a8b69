#include "platform/http/http_client.h"

// Only the types and constants of libcurl's header are used here: its functions come from the loaded library.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include <cstring>

#include "platform/os/os_library.h"

namespace {
// libcurl and its TLS stack are loaded at the first transfer rather than linked into the program: most
// games never speak HTTP, and linking them made every start-up pay for some twenty more libraries.
// These are the loaded library's entry points (as for the Steam library), set once at the load.
#define QD_CURL_FUNCTIONS(X)                                                                                  \
    X(curl_global_init, globalInit) X(curl_easy_init, easyInit) X(curl_easy_setopt, easySetopt)               \
    X(curl_easy_getinfo, easyGetinfo) X(curl_easy_perform, easyPerform) X(curl_easy_cleanup, easyCleanup)     \
    X(curl_easy_strerror, easyStrerror) X(curl_slist_append, slistAppend) X(curl_slist_free_all, slistFreeAll)
OS_LIBRARY_TABLE(CurlApi, QD_CURL_FUNCTIONS)

// The library's names on this system, by preference: the soname the program was built against, then the
// same interface over GnuTLS that some systems install alone.
constexpr const char* kCurlNames[] = {"libcurl.so.4", "libcurl-gnutls.so.4"};

using CurlLibrary = OSLazyLibrary<CurlApi>;

// Loaded and started once; `loadError` says why when no library could be used (the transfers then fail
// with it).
const CurlLibrary& Curl() {
    static const CurlLibrary library = [] {
        CurlLibrary l = OS_SystemLibraryLoad(kCurlNames, BindCurlApi, "HTTP needs libcurl");
        if (l.usable && l.api.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            l.usable = false;
            l.loadError = std::string(l.fileName) + " could not be started";
        }
        return l;
    }();
    return library;
}

struct Transfer {
    const HttpTransfer* t;
    const CurlApi* api;
    CURL* curl;
    bool headersDone = false;
};

void FinishHeaders(Transfer* x) {
    if (x->headersDone) return;
    x->headersDone = true;
    long status = 0;
    x->api->easyGetinfo(x->curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    x->api->easyGetinfo(x->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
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
        x->api->easyGetinfo(x->curl, CURLINFO_RESPONSE_CODE, &status);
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

void Http_GlobalInit() { (void)Curl(); }

bool Http_LibraryUsable(const char* fileName, std::string* error) {
    return OS_SystemLibraryHasTable(fileName, BindCurlApi, error);
}

bool Http_Perform(const HttpTransfer& t, std::string* error) {
    const CurlLibrary& lib = Curl();
    if (!lib.usable) {
        *error = "InternetOpen: " + lib.loadError + "\n";
        return false;
    }
    const CurlApi& c = lib.api;
    CURL* curl = c.easyInit();
    if (!curl) {
        *error = "InternetOpen: cannot start a transfer\n";
        return false;
    }
    Transfer x{&t, &c, curl};
    char errorText[CURL_ERROR_SIZE] = "";
    curl_slist* headers = nullptr;
    if (t.headerText) {
        const char* p = t.headerText;
        while (*p) {
            const char* end = std::strstr(p, "\r\n");
            const size_t len = end ? size_t(end - p) : std::strlen(p);
            if (len > 0) headers = c.slistAppend(headers, std::string(p, len).c_str());
            p += len + (end ? 2 : 0);
        }
    }
    c.easySetopt(curl, CURLOPT_URL, t.url);
    c.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    c.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    c.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    c.easySetopt(curl, CURLOPT_MAXREDIRS, 10L);
    c.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    c.easySetopt(curl, CURLOPT_USERAGENT, "Tovanik HTTP");
    c.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    c.easySetopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    c.easySetopt(curl, CURLOPT_HEADERDATA, &x);
    c.easySetopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    c.easySetopt(curl, CURLOPT_WRITEDATA, &x);
    c.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    c.easySetopt(curl, CURLOPT_XFERINFODATA, &x);
    c.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    c.easySetopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // Bodies arrive in pieces of up to 512 KiB: a large download wakes the worker (and copies) far less
    // often than with the default 16 KiB.
    c.easySetopt(curl, CURLOPT_BUFFERSIZE, 512L * 1024L);
    if (headers) c.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    if (t.sendBody) {
        c.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.bodyLength));
        c.easySetopt(curl, CURLOPT_POSTFIELDS, t.body ? reinterpret_cast<const char*>(t.body) : "");
    }
    if (std::strcmp(t.method, "GET") != 0 && std::strcmp(t.method, "POST") != 0)
        c.easySetopt(curl, CURLOPT_CUSTOMREQUEST, t.method);
    else if (std::strcmp(t.method, "GET") == 0 && t.sendBody)
        c.easySetopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
    const CURLcode r = c.easyPerform(curl);
    if (r == CURLE_OK) FinishHeaders(&x);
    c.slistFreeAll(headers);
    c.easyCleanup(curl);
    if (r == CURLE_OK) return true;
    const char* where = r == CURLE_COULDNT_CONNECT || r == CURLE_COULDNT_RESOLVE_HOST || r == CURLE_URL_MALFORMAT ||
                                r == CURLE_UNSUPPORTED_PROTOCOL
                            ? "InternetConnect"
                        : r == CURLE_SEND_ERROR ? "HttpSendRequest"
                                                : "InternetReadFile";
    *error = std::string(where) + ": " + c.easyStrerror(r);
    if (errorText[0]) *error += std::string(" (") + errorText + ")";
    *error += "\n";
    return false;
}
