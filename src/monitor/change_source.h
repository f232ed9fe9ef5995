#pragma once

#include "monitor/watched_tree.h"
#include "platform/wake_up.h"

#include <atomic>
#include <memory>

// How a tree is watched: its file systems whole where the program may
// (administrator, a recent kernel, file systems that give handles), or a
// watch on each folder.
enum class WatchBackend { Automatic, WholeFileSystem, PerFolder };

// One way of hearing of the changes in a watched tree: the kernel's
// notices, read a batch at a time and turned into the tree's rows. The
// read loop (RunChangeSource) is the same for every way.
class ChangeSource {
public:
    virtual ~ChangeSource() = default;

    // Watching is in place: learns the folders of the tree.
    virtual void Begin(const std::atomic<bool>& stop) = 0;
    enum class Batch { Ready, Timeout, Interrupted, Failed, Ended };
    // Waits a while for the next batch of changes and turns it into rows;
    // Ended when the watched folder itself went.
    virtual Batch Read(const std::atomic<bool>& stop) = 0;
    // What is queued already, without waiting; false when nothing was.
    virtual bool ReadQueued(const std::atomic<bool>& stop) = 0;
    // Waits a while, as Read does, until changes are queued, and leaves
    // them there (Ready): for a reader that takes them with ReadQueued
    // under a lock of its own.
    virtual Batch WaitForChanges() = 0;
    // Between batches, and once at the end: what is due without a change
    // (the first half of a rename whose other half never came).
    virtual void Due(bool ending) { (void)ending; }
};

// What a wait on the kernel's notifier means for a batch.
ChangeSource::Batch BatchOf(platform::WakeUp::Wait wait);

// The best way `backend` allows for `tree`, watching already; null when
// none can (said through the tree).
std::unique_ptr<ChangeSource> MakeChangeSource(WatchBackend backend, WatchedTree& tree, const platform::WakeUp& wake);

// Reads `source` until `stop` is raised, the source is interrupted or
// fails, or the watched folder goes; once stopped, lists what the kernel
// had queued before.
void RunChangeSource(ChangeSource& source, WatchedTree& tree, const std::atomic<bool>& stop);
