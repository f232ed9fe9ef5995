#pragma once

#include "index/file_index.h"
#include "size_time/size_time_criteria.h"
#include "size_time/size_time_walk.h"

#include <functional>
#include <string>
#include <string_view>

// Whether a size/time search may be answered from an index: not by access
// time, which reading a file changes without a change being reported.
bool IndexMayAnswer(const SizeTimeCriteria& criteria);

// One row found in an index: `folder` is the path of the folder holding it
// relative to the folder searched ("" or ending in "/").
struct IndexRow {
    const std::string& folder;
    std::string_view name;
    SizeTimeRowKind kind;
    uint64_t size;
    TimeValue time;
    platform::FileId id;
};

// Whether the folder `id` at `relative` (from the folder searched; "" for
// it) may be listed: its entries and what lies below are left out if not.
// None when every folder may be: a search since a time then passes over
// the folders that hold nothing since.
using FolderAllowed = std::function<bool(FileIndex::Id id, const std::string& relative)>;

// The rows the walk of `criteria` would give from the folder `start` of
// `index`, depth first, a folder's row before what it holds, each folder's
// entries in name order; rows in folders `allowed` refuses left out.
void QueryIndex(FileIndex& index, FileIndex::Id start, const SizeTimeCriteria& criteria,
                const FolderAllowed& allowed, const std::function<void(const IndexRow& row)>& take);
