#include "common/my_file.h"

CMyFile g_myFile;

TimeValue CMyFile::FileTimeToSeconds(const platform::FileStamp& stamp) const
{
    constexpr TimeValue kYear1900 = -2208988800;
    if ((stamp.seconds == 0 && stamp.nanoseconds == 0) || stamp.seconds < kYear1900)
        return 0;
    return stamp.seconds;
}
