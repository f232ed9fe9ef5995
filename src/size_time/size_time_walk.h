#pragma once

#include "core/row_queue.h"
#include "core/walk_progress.h"
#include "size_time/size_time_criteria.h"

#include <atomic>

// Kinds of the size/time rows.
enum SizeTimeRowKind : uint8_t { kFileRow = 0, kFolderRow = 1 };

// Walks the tree below `criteria.m_path` depth first, in the order the
// file system lists it, and hands every file (and, when matching a name
// part, every folder) that passes the filter, time and size tests to
// `sink`, a folder before its contents. A link is listed like a file when
// it matches and is never entered (see WalkTree). Polls `stop` before every
// entry.
void WalkSizeTime(const SizeTimeCriteria& criteria, const std::atomic<bool>& stop, WalkProgress& progress,
                  RowSink& sink);
