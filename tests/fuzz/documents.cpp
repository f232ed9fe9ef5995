// libFuzzer target: the version and news documents as a server sends them,
// and the text helpers reading them.
#include "core/document_text.h"
#include "core/documents.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The first bytes, when there are some, serve as markers and separator.
    const std::string a = text.substr(0, size % 4), b = text.substr(size % 4, size % 3);
    TextBetween(text, a, b);
    std::vector<std::string> pieces;
    SplitText(pieces, text, a, true, static_cast<int>(size % 10));
    SplitText(pieces, text, "##", false, 8);

    const VersionInfo info = ParseVersionDocument(text);
    if (OffersNewerVersion(info.version))
        UpdateQuestion(info);
    UpdatePage(info, "fallback");
    for (const std::string& item : ParseNewsDocument(text)) {
        const NewsItem news = ParseNewsItem(item);
        NewsColor(news.color);
        IsWebAddress(news.url);
    }
    return 0;
}
