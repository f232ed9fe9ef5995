#pragma once

#include "core/row_queue.h"
#include "core/time_text.h"
#include "monitor/change_source.h"
#include "monitor/watched_tree.h"
#include "platform/wake_up.h"

#include <atomic>
#include <string>

// What the user is told of a notice; empty for those only the page uses.
const char* NoticeText(WatchNotice notice);

// Watches the folder `root` (ending in "/") and its tree, turning changes
// into rows for `sink` (those `keep` keeps, and with `fingerprints` the
// fingerprints of the files they name) and telling `notify` what the user
// or the page has to know, until `stop` or `wake` is raised or the folder
// goes.
void WatchFolderTree(const std::string& root, WatchBackend backend, const platform::WakeUp& wake, RowSink& sink,
                     const WatchedTree::Notify& notify, Clock& clock, const std::atomic<bool>& stop,
                     const WatchedTree::Keep& keep, bool fingerprints);
