#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reading the fetched version and news documents.

struct VersionInfo {
    std::string version; // between <VSKVersion> and </VSKVersion>
    std::string page;    // <VSKUpdateUrl>
    std::string about;   // <VSKUpdateAbout>
};

// The markers are matched exactly as written.
VersionInfo ParseVersionDocument(const std::string& document);
// A version with a "." that compares greater than ours as text: "2.5" is,
// "2.10", "10.0" and "3" are not.
bool OffersNewerVersion(const std::string& version);
// How much of a fetched text is shown: a screenful, whatever was sent.
constexpr size_t kShownFetchedBytes = 1000;
// The question shown for a newer version, its fetched texts cut to size.
std::string UpdateQuestion(const VersionInfo& info);
// The page a Yes opens: the document's page when it is a web address that
// contains "http://", else `fallback`. Nothing else from a fetched
// document is ever opened.
std::string UpdatePage(const VersionInfo& info, const std::string& fallback);

// The items of a news document meant for this program: the document is
// lowered, the part between <vskads> and </vskads> split at "##", and a
// piece of 8 bytes or more kept when it has <soft>, <url>, <title> and
// <color> and its target (<soft>) holds "*", "vskfile" or "vsklumivo"
// but not "!vsklumivo".
std::vector<std::string> ParseNewsDocument(const std::string& document);

struct NewsItem {
    std::string url, title, color;
};
NewsItem ParseNewsItem(const std::string& item);

// The colour of a news colour code, as 0xRRGGBB.
uint32_t NewsColor(const std::string& code);

// Whether an address from a fetched document may be opened.
bool IsWebAddress(const std::string& address);
