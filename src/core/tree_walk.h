#pragma once

#include "core/row_queue.h"
#include "core/walk_progress.h"
#include "platform/folder_listing.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// A folder whose entries are being matched: the paths of its rows (`names`,
// ending in "/"; a row's path is made with it, sharing its bytes), its open
// descriptor, and what the matcher said of it when it met the folder in its
// parent (`state`; for the walked folder, the walk's first state). Matching
// a folder entry, the matcher may put in `entryState` what that folder's
// own entries will be matched with.
struct WalkedFolder {
    FolderNames& names;
    int fd;
    const std::shared_ptr<const void>& state;
    std::shared_ptr<const void> entryState;
};

// Whether an entry below the walked folder gives a row, and which. The walk
// calls it on its own threads, several at once, each folder on one.
using EntryMatcher = std::function<bool(WalkedFolder& folder, const platform::FolderEntry& entry, ResultRow& row)>;

// The test of one folder's entries that are no folders, asked once per
// folder before its entries are described: whether such an entry may give
// a row, by what can be told before it is described. An empty test lets
// every entry be described.
using EntryTests = std::function<platform::FolderListing::NameTest(const WalkedFolder& folder)>;

// Walks the tree below `root` (ending in "/") depth first, in the order the
// file system lists each folder, a folder's row before what it holds, and
// hands the rows `match` gives to `sink` in that order. Folders are listed
// and described on every core, ahead of the rows handed on; a row reaches
// `sink` as soon as the rows before it have. Counts folders and files in
// `progress`, and shows there the folder being listed and every
// `currentEvery`th file. A link is an entry of its own, never entered;
// other mounts are entered, but not kernel pseudo file systems (proc,
// sysfs ...) unless `root` lies on one, and not a folder already on the
// path being walked. A folder that cannot be listed is skipped. Polls
// `stop` before every entry.
// With `mayMatch`, an entry that is no folder and that its folder's test
// refuses is counted without being described (no statx): most of a search
// by type.
void WalkTree(const std::string& root, int currentEvery, const std::atomic<bool>& stop, WalkProgress& progress,
              RowSink& sink, const EntryMatcher& match, const EntryTests& mayMatch = {},
              std::shared_ptr<const void> rootState = {});
