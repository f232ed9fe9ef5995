/*
 * Converts text between UTF-8 and GBK or another declared charset through iconv, wrapped by
 * Converter, which owns one iconv descriptor and converts up to the first byte it cannot.
 * GbkEncoder opens its GBK and GB18030 converters once and reuses them, while ToUtf8 and Utf8ToGbk
 * open new ones on each call. At each spot that cannot be converted, both directions write a
 * placeholder and step past one byte or one UTF-8 sequence, so no input stops the conversion.
 */
#include "platform/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            ::iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of `in` as it can, appending to `out`; returns the
    // bytes of `in` consumed. Stops at the first byte it cannot convert.
    size_t Convert(std::string_view in, std::string& out)
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            return 0;
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            // On E2BIG the output buffer was full: its bytes are appended and the loop goes on.
            // Any other failure (invalid or incomplete input) ends it, with src left at the bad
            // byte.
            const size_t rc = ::iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, dst);
            if (rc == static_cast<size_t>(-1) && errno != E2BIG)
                break;
        }
        return in.size() - srcLeft;
    }

private:
    iconv_t m_cd;
};


} // namespace

size_t Utf8SequenceLength(std::string_view s)
{
    if (s.empty())
        return 0;
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    // Leads 0x80 to 0xC1 and above 0xF4 never start a valid sequence, so len is 0 for them.
    const size_t len = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
        : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (len == 0 || len > s.size())
        return 0;
    for (size_t i = 1; i < len; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) > 0x9F) || (lead == 0xF0 && b(1) < 0x90)
        || (lead == 0xF4 && b(1) > 0x8F))
        return 0;
    return len;
}

struct GbkEncoder::Converters {
    Converter gbk {"GBK", "UTF-8"};
    Converter gb18030 {"GB18030", "UTF-8"};
};

GbkEncoder::GbkEncoder() : m_converters(std::make_unique<Converters>())
{
}

GbkEncoder::~GbkEncoder() = default;

std::string Utf8ToGbk(std::string_view utf8)
{
    return GbkEncoder().Encode(utf8);
}

std::string GbkEncoder::Encode(std::string_view utf8)
{
    Converter& gbk = m_converters->gbk;
    Converter& gb18030 = m_converters->gb18030;
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        // ASCII is the same in GBK: copy runs of it without the converter.
        size_t ascii = 0;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80)
            ++ascii;
        out.append(utf8.substr(0, ascii));
        utf8.remove_prefix(ascii);
        size_t other = 0;
        while (other < utf8.size() && static_cast<unsigned char>(utf8[other]) >= 0x80)
            ++other;
        std::string_view run = utf8.substr(0, other);
        utf8.remove_prefix(other);
        while (!run.empty()) {
            // GBK takes what it can. At the first character it cannot hold, one whole valid
            // sequence is tried in GB18030, or else one byte becomes "?". For example, the four
            // bytes of an emoji fail in GBK, pass in GB18030, and the loop then goes back to GBK.
            run.remove_prefix(gbk.Convert(run, out));
            if (run.empty())
                break;
            const size_t len = Utf8SequenceLength(run);
            // Only a conversion that consumed all len bytes counts as done.
            if (len > 0 && gb18030.Convert(run.substr(0, len), out) == len) {
                run.remove_prefix(len);
            } else {
                out.push_back('?');
                run.remove_prefix(1);
            }
        }
    }
    return out;
}

std::string ToUtf8(std::string_view text, const std::string& charset)
{
    std::string lower;
    for (char c : charset)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size() * 3 / 2);
    // UTF-8 input is only checked: valid sequences are copied, and each byte that starts none is
    // replaced and skipped.
    if (lower == "utf-8" || lower == "utf8") {
        while (!text.empty()) {
            const size_t len = Utf8SequenceLength(text);
            out.append(len ? text.substr(0, len) : kReplacement);
            text.remove_prefix(std::max<size_t>(len, 1));
        }
        return out;
    }
    // An empty charset and the GBK family are read as GB18030, and a charset iconv cannot open
    // falls back to the gb18030 converter too.
    const bool gbkFamily = lower.empty() || lower == "gbk" || lower == "gb2312" || lower == "cp936";
    Converter declared("UTF-8", gbkFamily ? "GB18030" : charset.c_str());
    Converter gb18030("UTF-8", "GB18030");
    Converter& from = declared.IsOpen() ? declared : gb18030;
    while (!text.empty()) {
        // After each stop, one undecodable byte becomes the replacement and conversion resumes
        // right after it.
        text.remove_prefix(from.Convert(text, out));
        if (!text.empty()) {
            out += kReplacement;
            text.remove_prefix(1);
        }
    }
    return out;
}

} // namespace platform
