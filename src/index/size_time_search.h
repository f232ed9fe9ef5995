#pragma once

#include "core/row_queue.h"
#include "core/walk_progress.h"
#include "size_time/size_time_criteria.h"

#include <atomic>
#include <string>

// Where the index services listen: the folder their sockets are in.
inline constexpr char kIndexRunFolder[] = "/run/veskor-lumivo";

// Asks the index service of a tree that holds the folder searched for the
// rows of `criteria` and hands them to `sink`, all at once, and the folders
// left out (the asker may not list them) to `progress` as problems; false
// (nothing handed on) when no trusted service indexes it, its index is not
// current, or the search is one an index cannot answer.
bool AskIndex(const SizeTimeCriteria& criteria, WalkProgress& progress, RowSink& sink,
              const std::string& runFolder = kIndexRunFolder);

// The size/time search: from an index when `mayAsk` and one answers, else
// by walking. True when the index answered.
bool SearchSizeTime(const SizeTimeCriteria& criteria, bool mayAsk, const std::atomic<bool>& stop,
                    WalkProgress& progress, RowSink& sink, const std::string& runFolder = kIndexRunFolder);
