/*
 * Reads the fetched version and news documents with TextBetween and SplitText. It decides whether
 * an update is offered and which page a Yes opens, and maps news colour codes to 0xRRGGBB.
 */
#include "core/documents.h"

#include "core/display_text.h"
#include "core/document_text.h"
#include "version.h"

VersionInfo ParseVersionDocument(const std::string& document)
{
    return {TextBetween(document, "<VSKVersion>", "</VSKVersion>"),
            TextBetween(document, "<VSKUpdateUrl>", "</VSKUpdateUrl>"),
            TextBetween(document, "<VSKUpdateAbout>", "</VSKUpdateAbout>")};
}

bool OffersNewerVersion(const std::string& version)
{
    // This is a plain string comparison: against "2.4", "2.5" is greater but "2.10" is not, since
    // '1' sorts before '4'.
    return !version.empty() && version.find('.') != std::string::npos && version > VSK_VERSION;
}

std::string UpdateQuestion(const VersionInfo& info)
{
    // Both fetched texts are cut to kShownFetchedBytes at a UTF-8 character boundary before they
    // are joined into the question.
    return "发现新版本:" + EscapeControls(CutAtCharacter(info.version, kShownFetchedBytes)) + "\n\n 升级描述:\n "
        + CutAtCharacter(info.about, kShownFetchedBytes) + "\n\n是否查看新的版本？";
}

std::string UpdatePage(const VersionInfo& info, const std::string& fallback)
{
    return info.page.find("http://") != std::string::npos && IsWebAddress(info.page) ? info.page : fallback;
}

std::vector<std::string> ParseNewsDocument(const std::string& document)
{
    // Lowering the whole document first makes every marker below lowercase, so "<VSKADS>" and
    // "<Soft>" match too.
    const std::string section = TextBetween(LowerAscii(document), "<vskads>", "</vskads>");
    std::vector<std::string> pieces;
    SplitText(pieces, section, "##", true, 8);
    std::vector<std::string> items;
    for (const std::string& piece : pieces) {
        bool complete = true;
        for (const char* marker : {"<soft>", "<url>", "<title>", "<color>"})
            complete = complete && piece.find(marker) != std::string::npos;
        if (!complete)
            continue;
        const std::string target = TextBetween(piece, "<soft>", "</soft>");
        // These are substring tests: a target "vsklumivo2" counts as ours, and any "!vsklumivo"
        // excludes the piece even when it also has "*".
        const bool forUs = target.find('*') != std::string::npos || target.find("vskfile") != std::string::npos
            || target.find("vsklumivo") != std::string::npos;
        if (forUs && target.find("!vsklumivo") == std::string::npos)
            items.push_back(piece);
    }
    return items;
}

NewsItem ParseNewsItem(const std::string& item)
{
    return {TextBetween(item, "<url>", "</url>"), TextBetween(item, "<title>", "</title>"),
            TextBetween(item, "<color>", "</color>")};
}

uint32_t NewsColor(const std::string& code)
{
    // Codes other than "1" to "5", including an empty code, give black.
    if (code == "1")
        return 0xFF0000;
    if (code == "3")
        return 0x00FF00;
    if (code == "2")
        return 0x0000FF;
    if (code == "4")
        return 0x826414;
    if (code == "5")
        return 0xFFFFFF;
    return 0x000000;
}

bool IsWebAddress(const std::string& address)
{
    const std::string lower = LowerAscii(address);
    // rfind at position 0 tests for a prefix without searching the rest of the text.
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}
