/*
 * Deletes found entries one at a time from last to first, counting successes and failures and
 * reporting each index to the callback. The stop flag is checked before each entry, so a stop
 * leaves the lower-indexed entries untouched.
 */
#include "size_time/found_deletion.h"

#include "core/file_services.h"

DeletionCount DeleteFoundEntries(const std::string& root, const std::vector<FoundEntry>& entries,
                                 const std::atomic<bool>& stop,
                                 const std::function<void(size_t index, bool deleted)>& each,
                                 const platform::Protection& protection)
{
    DeletionCount count;
    for (size_t i = entries.size(); i-- > 0 && !stop;) {
        const bool deleted = DeleteFound(root, entries[i].path, entries[i].id, protection);
        ++(deleted ? count.deleted : count.failed);
        each(i, deleted);
    }
    return count;
}
