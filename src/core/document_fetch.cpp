#include "core/document_fetch.h"

#include "core/diagnostics.h"
#include "platform/text_encoding.h"

#include <algorithm>

namespace {

// The first number of the C library generator the maker's server expects:
// seeded with 0, state = state * 214013 + 2531011, bits 16 to 30; 38.
int FirstRandomOfSeedZero()
{
    const uint32_t state = 0u * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

// The charset a Content-Type declares ("text/xml; charset=GBK"); empty
// when none, which the maker's server means as GBK.
std::string CharsetOf(const std::string& contentType)
{
    std::string lower;
    for (char c : contentType)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const size_t at = lower.find("charset=");
    if (at == std::string::npos)
        return {};
    std::string charset = contentType.substr(at + 8);
    charset = charset.substr(0, charset.find_first_of("; \t"));
    std::erase(charset, '"');
    return charset;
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
        text = platform::ToUtf8(reply.body, CharsetOf(reply.contentType));
    }
    return 1;
}
