#pragma once

#include "core/input_problem.h"
#include "core/row_queue.h"
#include "core/walk_progress.h"
#include "permission/effective_access.h"

#include <atomic>
#include <string>

// Kinds of the permission rows.
enum PermissionRowKind : uint8_t { kPermissionFileRow = 0, kPermissionFolderRow = 1 };

// The folder of a permission search as checked (made to end in "/"), and
// what is wrong with it: checked on the file system.
struct PermissionSearch {
    std::string folder;
    std::optional<InputProblem> problem;
};
PermissionSearch PreparePermissionSearch(std::string folder);

// Walks the tree below `folder` (ending in "/") and hands to `sink` every
// folder and file whose access list holds an entry for `account`, a folder
// before its contents; every folder is walked, listed or not. The account
// is resolved once, at the start. A row's path is the full path, without a
// trailing "/" for a folder.
void WalkPermission(const std::string& folder, const std::string& account, const std::atomic<bool>& stop,
                    WalkProgress& progress, RowSink& sink);

// Walks the tree below `folder` (ending in "/") and hands to `sink` a row
// for each folder and file `who` can do `operation` to, and for each the
// list or mode grants it to whom something else refuses (the mask, the
// mount, a flag, the sticky bit, a folder on the way), a folder before its
// contents. A row holds its verdict and reason (EffectiveVerdictOf). Links
// have no access of their own and give no row. Every folder is walked.
void WalkEffectiveAccess(const std::string& folder, const Credentials& who, Operation operation,
                         const std::atomic<bool>& stop, WalkProgress& progress, RowSink& sink);
