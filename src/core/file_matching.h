#pragma once

#include "core/time_text.h"
#include "platform/folder_listing.h"

#include <string>
#include <string_view>

// The per-file tests the searches share; any thread may use them.

// A file time on the program's seconds scale; 0 for a missing time or one
// before 1900.
TimeValue FileTimeToSeconds(const platform::FileStamp& stamp);
// A size in whole KB, rounded up: 0 bytes 0, 1 to 1024 bytes 1.
int64_t SizeInKB(uint64_t bytes);
// True when the lowercased `name` has the extension `match` (".asp"): its
// part from the last "." equals it byte for byte.
bool MatchExtension(std::string_view name, std::string_view match);
