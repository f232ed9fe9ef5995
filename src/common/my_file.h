#pragma once

#include "common/time_text.h"
#include "platform/folder_listing.h"

// The per-file tests the searches share. Stateless: any thread may use it.
class CMyFile {
public:
    virtual ~CMyFile() = default;

    // A file time on the program's seconds scale; 0 for a missing time or
    // one before 1900.
    TimeValue FileTimeToSeconds(const platform::FileStamp& stamp) const;
};

extern CMyFile g_myFile;
