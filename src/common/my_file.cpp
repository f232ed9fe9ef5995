/*
 * Gives the global CMyFile its per-file tests: file times clamped to the program's seconds scale,
 * sizes rounded up to whole KB, and exact extension matching.
 */
#include "common/my_file.h"

CMyFile g_myFile;

TimeValue CMyFile::FileTimeToSeconds(const platform::FileStamp& stamp) const
{
    constexpr TimeValue kYear1900 = -2208988800;
    if ((stamp.seconds == 0 && stamp.nanoseconds == 0) || stamp.seconds < kYear1900)
        return 0;
    return stamp.seconds;
}

int64_t CMyFile::SizeInKB(uint64_t bytes) const
{
    // Rounds up: 1025 bytes gives 1 + 1 = 2 KB.
    return static_cast<int64_t>(bytes / 1024 + (bytes % 1024 != 0));
}

bool CMyFile::MatchExtension(std::string_view name, std::string_view match) const
{
    const size_t dot = name.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot);
    return !extension.empty() && extension == match;
}
