#pragma once

#include "core/row_queue.h"
#include "core/walk_progress.h"
#include "size_time/size_time_criteria.h"

#include <atomic>
#include <optional>
#include <string_view>

// Kinds of the size/time rows.
enum SizeTimeRowKind : uint8_t { kFileRow = 0, kFolderRow = 1 };

// Whether an entry gives a row, and of which kind: by its name, whether it
// is a folder, its size and the time the search compares (0 for none).
std::optional<SizeTimeRowKind> SizeTimeRowOf(const SizeTimeCriteria& criteria, std::string_view name, bool isFolder,
                                             uint64_t size, TimeValue t);
// Makes `row` the row of such an entry, its path made by `folder`. In
// place: an index's answer makes a million rows where they are kept.
void SetSizeTimeRow(ResultRow& row, FolderNames& folder, std::string_view name, SizeTimeRowKind kind, uint64_t size,
                    TimeValue t, const platform::FileId& id);

// Walks the tree below `criteria.m_path` depth first, in the order the
// file system lists it, and hands every file (and, when matching a name
// part, every folder) that passes the filter, time and size tests to
// `sink`, a folder before its contents. A link is listed like a file when
// it matches and is never entered (see WalkTree). Polls `stop` before every
// entry.
void WalkSizeTime(const SizeTimeCriteria& criteria, const std::atomic<bool>& stop, WalkProgress& progress,
                  RowSink& sink);
