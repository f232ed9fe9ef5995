#pragma once

#include "platform/fs_path.h"

#include <cstdint>
#include <string>

// One row of a result list, kept compact; its column texts are made by the
// page when shown or exported.
struct ResultRow {
    std::string path;      // raw bytes: a file's full path, or a folder's path ending in "/"
    int64_t number = 0;    // the page's: a size in KB ...
    int64_t time = 0;      // seconds since 1970; 0 for none
    platform::FileId id;   // the object found
    uint32_t serial = 0;   // the ID column: rows in the list + 1 at insertion
    uint8_t kind = 0;      // the page's: file, folder, event ...
    bool checked = true;

    // The name: the part after the last "/" (for a folder row, of its own
    // path without the final "/").
    std::string_view Name() const;
    // The folder holding the name, ending in "/".
    std::string_view Folder() const;
};
