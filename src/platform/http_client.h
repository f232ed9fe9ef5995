#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace platform {

struct HttpReply {
    bool transferred = false; // no transport failure
    long status = 0;
    std::string body;
    std::string contentType; // as the server declares it, "text/xml; charset=GBK"
    std::string error; // why the transfer failed, when it did
};

// One HTTP GET at a time, through libcurl, with the usual proxy variables,
// sensible timeouts, and a Cancel that ends a transfer at once from any
// thread.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A body larger than this fails like a failed transfer: the documents
    // fetched are a few KB, and an endless body must not fill the memory.
    static constexpr size_t kMaxBodyBytes = 1 << 20;

    HttpReply Get(const std::string& url);
    // Ends the running transfer and every later one: they report a failure.
    void Cancel();

private:
    void* m_multi = nullptr; // a libcurl multi handle, whose wakeup is thread-safe
    std::atomic<bool> m_cancelled {false};
};

} // namespace platform
