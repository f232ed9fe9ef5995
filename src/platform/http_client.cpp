/*
 * Performs one HTTP GET at a time through a libcurl multi handle each client owns, so that Cancel,
 * from another thread, can wake the wait in Get and end the transfer. AppendBody gathers the body
 * into the reply and fails the transfer when it would pass kMaxBodyBytes. Get reports status and
 * content type only for a finished, uncancelled transfer.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

namespace platform {
namespace {

constexpr long kConnectTimeoutSeconds = 10;
constexpr long kTotalTimeoutSeconds = 30;

// Refusing a piece (returning less than its size) fails the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* body)
{
    auto& text = *static_cast<std::string*>(body);
    // With 1048000 bytes held, a 1000-byte piece makes 1049000, above 1048576, so it is refused
    // and Get later clears the body.
    if (text.size() + size * count > HttpClient::kMaxBodyBytes)
        return 0;
    text.append(data, size * count);
    return size * count;
}

struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

} // namespace

HttpClient::HttpClient()
{
    // curl_global_init runs once, on the first construction.
    static GlobalInit once; // thread-safe since C++11
    m_multi = curl_multi_init();
}

HttpClient::~HttpClient()
{
    curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

void HttpClient::Cancel()
{
    m_cancelled = true;
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

HttpReply HttpClient::Get(const std::string& url)
{
    HttpReply reply;
    CURLM* multi = static_cast<CURLM*>(m_multi);
    CURL* easy = curl_easy_init();
    if (!multi || !easy || m_cancelled) {
        curl_easy_cleanup(easy);
        reply.error = "cancelled or not set up";
        return reply;
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Veskor-Lumivo/2.4");
    // Rejects up front a body whose announced size passes the cap; AppendBody stops one that
    // announces none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply.body);
    curl_multi_add_handle(multi, easy);

    int running = 1;
    CURLMcode code = CURLM_OK;
    while (running && code == CURLM_OK && !m_cancelled) {
        code = curl_multi_perform(multi, &running);
        if (running && code == CURLM_OK)
            code = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Stays an abort when the loop ended without a done message, as after a cancel.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            result = message->data.result;
    if (result != CURLE_OK)
        reply.body.clear();
    reply.error = m_cancelled ? "cancelled" : result != CURLE_OK ? curl_easy_strerror(result) : "";
    if (!m_cancelled && result == CURLE_OK) {
        reply.transferred = true;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
        const char* type = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            reply.contentType = type;
    }
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    return reply;
}

} // namespace platform
