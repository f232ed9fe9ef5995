#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text helpers for fetched documents and the program's stored constants.

// The text between the first `open` and the first `close`; empty when
// either is missing or empty, or the first `close` comes first.
std::string TextBetween(const std::string& text, const std::string& open, const std::string& close);
// Appends to `list` the pieces of `text` between `separator`s that are at
// least `minLength` bytes long (0 means 2) and returns how many.
int SplitText(std::vector<std::string>& list, const std::string& text, const std::string& separator, bool clearFirst,
              int minLength);
// Turns a stored scrambled constant back into its text.
std::string Unscramble(const std::string& scrambled, uint32_t multiplier, uint32_t addend, uint32_t startKey);
