#include "index/index_build.h"

#include "core/tree_walk.h"

#include <memory>
#include <mutex>

void FillIndex(const std::string& path, FileIndex& index, FileIndex::Id folder, const std::atomic<bool>& stop,
               WalkProgress& progress)
{
    RowQueue unused;
    RowSink noRows(unused);
    std::mutex lock;
    // Each folder's entries are matched with the folder's own id as state.
    WalkTree(path, 4096, stop, progress, noRows,
             [&](WalkedFolder& walked, const platform::FolderEntry& entry, ResultRow&) {
                 const FileIndex::Id parent = *static_cast<const FileIndex::Id*>(walked.state.get());
                 FileIndex::Id id;
                 {
                     std::lock_guard hold(lock);
                     id = index.Append(parent, entry);
                 }
                 if (entry.isFolder)
                     walked.entryState = std::make_shared<FileIndex::Id>(id);
                 return false;
             },
             {}, std::make_shared<FileIndex::Id>(folder));
    index.SealAll();
}
