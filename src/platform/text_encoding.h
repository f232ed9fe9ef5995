#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Converts UTF-8 to GBK for files written for people. A character GBK
// cannot hold is written in its four-byte GB18030 form; a byte that is not
// part of valid UTF-8 is written as "?". Nothing else is dropped.
std::string Utf8ToGbk(std::string_view utf8);

// Utf8ToGbk for many texts: the converters are opened once.
class GbkEncoder {
public:
    GbkEncoder();
    ~GbkEncoder();
    GbkEncoder(const GbkEncoder&) = delete;
    GbkEncoder& operator=(const GbkEncoder&) = delete;

    std::string Encode(std::string_view utf8);

private:
    struct Converters;
    std::unique_ptr<Converters> m_converters;
};

// `text` in the character set `charset` (as a server declares it: "GBK",
// "utf-8", "GB2312" ...) as UTF-8. GBK and GB2312 are read as GB18030,
// their superset; a set iconv does not know is read as GB18030 too. A byte
// that cannot be read becomes U+FFFD. Nothing else is dropped.
std::string ToUtf8(std::string_view text, const std::string& charset);

// Length of the valid UTF-8 sequence at the start of `s`; 0 when it does
// not start with one.
size_t Utf8SequenceLength(std::string_view s);

} // namespace platform
