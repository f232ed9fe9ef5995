#pragma once

#include <string>
#include <string_view>

namespace platform {

// Converts UTF-8 to GBK for files written for people. A character GBK
// cannot hold is written in its four-byte GB18030 form; a byte that is not
// part of valid UTF-8 is written as "?". Nothing else is dropped.
std::string Utf8ToGbk(std::string_view utf8);

// Length of the valid UTF-8 sequence at the start of `s`; 0 when it does
// not start with one.
size_t Utf8SequenceLength(std::string_view s);

} // namespace platform
