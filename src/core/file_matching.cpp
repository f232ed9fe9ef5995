/*
 * Provides the per-file tests as free functions, with the same bodies as the CMyFile members.
 */
#include "core/file_matching.h"

TimeValue FileTimeToSeconds(const platform::FileStamp& stamp)
{
    // kYear1900 is the seconds from 1900 to 1970, negated; a stamp with both parts 0 counts as
    // missing.
    constexpr TimeValue kYear1900 = -2208988800;
    if ((stamp.seconds == 0 && stamp.nanoseconds == 0) || stamp.seconds < kYear1900)
        return 0;
    return stamp.seconds;
}

int64_t SizeInKB(uint64_t bytes)
{
    return static_cast<int64_t>(bytes / 1024 + (bytes % 1024 != 0));
}

bool MatchExtension(std::string_view name, std::string_view match)
{
    const size_t dot = name.rfind('.');
    // A name without a dot is compared whole.
    const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot);
    return !extension.empty() && extension == match;
}
