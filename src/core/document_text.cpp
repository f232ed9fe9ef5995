/*
 * Text helpers that work on raw bytes. TextBetween cuts between the first occurrences of two
 * markers, and SplitText splits at a separator with a length floor. Unscramble turns pairs of
 * letters into bytes and removes a running-key XOR.
 */
#include "core/document_text.h"

namespace {

// Stage one joins two letters into a byte: first * 26 + second - offset.
constexpr unsigned kLetterOffset = 1755;

} // namespace

std::string TextBetween(const std::string& text, const std::string& open, const std::string& close)
{
    if (text.empty() || open.empty() || close.empty())
        return {};
    const size_t c = text.find(open);
    const size_t d = text.find(close);
    if (c == std::string::npos || d == std::string::npos || c >= d)
        return {};
    // Overlapping markers leave nothing between them: "abc" with open "ab" and close "b" gives
    // start 2, past d at 1, so the result is empty.
    const size_t start = c + open.size();
    return start <= d ? text.substr(start, d - start) : std::string();
}

int SplitText(std::vector<std::string>& list, const std::string& text, const std::string& separator, bool clearFirst,
              int minLength)
{
    if (clearFirst)
        list.clear();
    if (separator.empty()) {
        if (static_cast<long>(text.size()) < minLength)
            return 0;
        list.push_back(text);
        return 1;
    }
    // Example: "a##bcd##" split at "##" with minLength 0 keeps only "bcd", because the one-byte
    // piece and the empty piece fall below 2. Without a separator, minLength is used as given.
    const size_t minimum = minLength == 0 ? 2 : static_cast<size_t>(minLength < 0 ? 0 : minLength);
    int count = 0;
    size_t start = 0;
    for (size_t p; (p = text.find(separator, start)) != std::string::npos; start = p + separator.size()) {
        if (p - start >= minimum) {
            list.push_back(text.substr(start, p - start));
            ++count;
        }
    }
    if (text.size() - start >= minimum) {
        list.push_back(text.substr(start));
        ++count;
    }
    return count;
}

std::string Unscramble(const std::string& scrambled, uint32_t multiplier, uint32_t addend, uint32_t startKey)
{
    std::string plain;
    uint32_t key = startKey;
    for (size_t i = 0; i + 1 < scrambled.size(); i += 2) {
        const unsigned first = static_cast<unsigned char>(scrambled[i]);
        const unsigned second = static_cast<unsigned char>(scrambled[i + 1]);
        // The uint8_t cast keeps the low byte: 'B' then 'C' (66, 67) give 66 * 26 + 67 - 1755 =
        // 28.
        const uint8_t b = static_cast<uint8_t>(first * 26 + second - kLetterOffset);
        plain.push_back(static_cast<char>(b ^ ((key >> 8) & 0xFF)));
        // The key advances from the unmasked byte b, so each output byte depends on all the bytes
        // before it. An odd trailing byte is ignored, and the arithmetic wraps at 32 bits.
        key = (b + key) * multiplier + addend;
    }
    return plain;
}
