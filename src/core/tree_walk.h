#pragma once

#include "core/row_queue.h"
#include "core/walk_progress.h"
#include "platform/folder_listing.h"

#include <atomic>
#include <functional>
#include <string>

// Called for every entry below the walked folder: the folder holding it
// (ending in "/"), that folder's open descriptor, and the entry.
using EntryVisitor = std::function<void(const std::string& folder, int folderFd, const platform::FolderEntry& entry)>;

// Walks the tree below `root` (ending in "/") depth first, in the order the
// file system lists each folder, visiting a folder before what it holds.
// Counts folders and files in `progress`, and shows there the folder being
// walked and every `currentEvery`th file. A link is an entry of its own,
// never entered; other mounts are entered, but not kernel pseudo file
// systems (proc, sysfs ...) unless `root` lies on one, and not a folder
// already on the path being walked. A folder that cannot be listed is
// skipped. Polls `stop` before every entry, and
// lets `sink` pass on rows that have waited long enough.
void WalkTree(const std::string& root, int currentEvery, const std::atomic<bool>& stop, WalkProgress& progress,
              RowSink& sink, const EntryVisitor& visit);
