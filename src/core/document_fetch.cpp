#include "core/document_fetch.h"

#include "core/diagnostics.h"

#include <algorithm>

namespace {

// The first number of the C library generator the maker's server expects:
// seeded with 0, state = state * 214013 + 2531011, bits 16 to 30; 38.
int FirstRandomOfSeedZero()
{
    const uint32_t state = 0u * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

} // namespace

int DownloadDocument(const std::string& url, std::string& text, platform::HttpClient& client)
{
    if (url.empty())
        return 0;
    const std::string number = std::to_string(FirstRandomOfSeedZero() % 998 + 1);
    const std::string request = url + (url.find('?') == std::string::npos ? "?rnum=" : "&rnum=") + number;
    text.clear();
    platform::HttpReply reply = client.Get(request);
    if (!reply.transferred) {
        qCWarning(lcFetch).noquote() << "download failed" << QString::fromStdString(request) << ":"
                                     << QString::fromStdString(reply.error);
        return 0;
    }
    qCDebug(lcFetch).noquote() << "downloaded" << QString::fromStdString(request) << "status" << reply.status
                               << reply.body.size() << "bytes";
    if (reply.status == 200 || reply.status == 500) {
        std::erase_if(reply.body, [](char c) { return c == '\r' || c == '\n'; });
        text = std::move(reply.body);
    }
    return 1;
}
