// HTTP and HTTPS transfers over libcurl (the system's, loaded at the first transfer), one blocking transfer per call on the caller's thread (the
// request workers' threads). Only http:// and https:// are spoken, redirects are followed, certificates
// are verified; user names and passwords in a URL go to libcurl and are never part of a message here.
// The callbacks run on the calling thread while the transfer goes on.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct HttpTransfer {
    const char* url = nullptr;
    const char* method = "GET";
    const char* headerText = nullptr;  // "Key: value\r\n" lines, or null
    const uint8_t* body = nullptr;
    size_t bodyLength = 0;
    bool sendBody = false;             // a POST or another method that carries the body
    const std::atomic<bool>* abort = nullptr;  // set: the transfer stops at its next callback

    // The transfer runs down here and hands what arrives up to the request that asked for it (io), which this
    // layer cannot include: these are its call-backs, set per transfer.
    void* ctx = nullptr;
    // Each response header line without its line end (the status line included).
    void (*onHeaderLine)(void* ctx, const char* line, size_t length) = nullptr;
    // Once the headers are complete: the status code and the announced length (-1 none).
    void (*onHeadersDone)(void* ctx, int32_t status, int64_t contentLength) = nullptr;
    void (*onData)(void* ctx, const uint8_t* data, size_t length) = nullptr;
};

// Once per process, before the first transfer (threads may start transfers afterwards): loads libcurl.
// When it cannot be loaded every transfer fails with "InternetOpen: HTTP needs libcurl, ..." and the reason.
void Http_GlobalInit();
// Whether the system library of that file name opens and has every function the transfers call (the
// reason in *error when not). It is not kept loaded.
bool Http_LibraryUsable(const char* fileName, std::string* error);
// The transfer; false with the reason in *error ("function: message" in the system's words).
bool Http_Perform(const HttpTransfer& transfer, std::string* error);
