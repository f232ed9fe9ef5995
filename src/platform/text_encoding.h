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

// Length of the valid UTF-8 sequence at the start of `s`; 0 when it does
// not start with one.
size_t Utf8SequenceLength(std::string_view s);

} // namespace platform
