#pragma once

#include "core/walk_progress.h"
#include "index/file_index.h"

#include <atomic>
#include <string>

// Fills the folder `folder` of `index`, which holds nothing yet, with the
// tree below the folder `path` (ending in "/"), as the size/time search's
// walk finds it: the same entries, links never entered, kernel pseudo file
// systems and mount cycles not entered. Walks on every core.
void FillIndex(const std::string& path, FileIndex& index, FileIndex::Id folder, const std::atomic<bool>& stop,
               WalkProgress& progress);
