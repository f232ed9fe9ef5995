#pragma once

#include "platform/fs_delete.h"
#include "platform/fs_path.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// What a search found and may delete: its path and the object it was.
struct FoundEntry {
    std::string path;
    platform::FileId id;
};

struct DeletionCount {
    int deleted = 0;
    int failed = 0;
};

// Deletes what a search below `root` found, in the order found: last to
// first, so a folder's contents go before it; each only while it is still
// below `root` (no link followed) and still the object found, immutable and
// append-only entries dealt with as `protection` says. `each` hears of
// every entry, by its index, as it is done. Stops between entries once
// `stop` is raised.
DeletionCount DeleteFoundEntries(const std::string& root, const std::vector<FoundEntry>& entries,
                                 const std::atomic<bool>& stop,
                                 const std::function<void(size_t index, bool deleted)>& each,
                                 const platform::Protection& protection = {});
