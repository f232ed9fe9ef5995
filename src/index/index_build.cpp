#include "index/index_build.h"

#include "core/tree_walk.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

// The index being filled, shared by the walk's threads.
struct Filling {
    explicit Filling(FileIndex& into) : index(into) {}
    FileIndex& index;
    std::mutex lock;
};

// What a folder's entries are matched with: its id, and its files, put in
// the index a few hundred at a time (one lock for many) and the rest when
// the walk lets go of the folder. A folder is matched on one thread.
struct FolderFill {
    static constexpr size_t kBatch = 256;

    std::shared_ptr<Filling> filling;
    FileIndex::Id id;
    mutable std::vector<platform::FolderEntry> files;

    void Flush() const
    {
        if (files.empty())
            return;
        std::lock_guard hold(filling->lock);
        for (const platform::FolderEntry& file : files)
            filling->index.Append(id, file);
        files.clear();
    }
    ~FolderFill() { Flush(); }
};

} // namespace

void FillIndex(const std::string& path, FileIndex& index, FileIndex::Id folder, const std::atomic<bool>& stop,
               WalkProgress& progress)
{
    RowQueue unused;
    RowSink noRows(unused);
    const auto filling = std::make_shared<Filling>(index);
    WalkTree(path, 4096, stop, progress, noRows,
             [&](WalkedFolder& walked, const platform::FolderEntry& entry, ResultRow&) {
                 const auto& in = *static_cast<const FolderFill*>(walked.state.get());
                 if (entry.isFolder) {
                     FileIndex::Id id;
                     {
                         std::lock_guard hold(filling->lock);
                         id = index.Append(in.id, entry);
                     }
                     walked.entryState = std::make_shared<FolderFill>(FolderFill {filling, id, {}});
                 } else {
                     in.files.push_back(entry);
                     if (in.files.size() >= FolderFill::kBatch)
                         in.Flush();
                 }
                 return false;
             },
             {}, std::make_shared<FolderFill>(FolderFill {filling, folder, {}}));
    // The progress shows the last folder walked, and so holds it: let go,
    // its files go in now.
    progress.SetCurrent(nullptr);
    index.SealAll();
}
