#include "core/tree_walk.h"

#include "core/diagnostics.h"

#include <algorithm>
#include <memory>
#include <vector>

void WalkTree(const std::string& root, int currentEvery, const std::atomic<bool>& stop, WalkProgress& progress,
              RowSink& sink, const EntryVisitor& visit)
{
    struct Level {
        std::unique_ptr<platform::FolderListing> listing;
        std::string folder; // ends in "/"
    };
    std::vector<Level> levels;
    std::vector<platform::FileId> onPath; // the folders being walked, for telling a mount cycle
    bool rootIsPseudo = false;
    auto enter = [&](std::unique_ptr<platform::FolderListing> listing, std::string folder) {
        if (!listing->IsOpen()) {
            qCWarning(lcWalk).noquote() << "skipped" << ShownPath(folder) << ":" << ErrorText(listing->Error());
            return;
        }
        if (std::find(onPath.begin(), onPath.end(), listing->Id()) != onPath.end()) {
            qCDebug(lcWalk).noquote() << "not entered again (a mount cycle):" << ShownPath(folder);
            return;
        }
        // A kernel pseudo file system is entered only when the walk starts
        // on one; checked where the device changes, at a mount.
        if (onPath.empty())
            rootIsPseudo = listing->OnPseudoFileSystem();
        else if (!rootIsPseudo && listing->Id().device != onPath.back().device && listing->OnPseudoFileSystem()) {
            qCDebug(lcWalk).noquote() << "not entered (a kernel pseudo file system):" << ShownPath(folder);
            return;
        }
        progress.SetCurrent(folder);
        onPath.push_back(listing->Id());
        levels.push_back({std::move(listing), std::move(folder)});
    };
    enter(std::make_unique<platform::FolderListing>(root), root);

    platform::FolderEntry entry;
    while (!levels.empty() && !stop.load(std::memory_order_relaxed)) {
        Level& level = levels.back();
        if (!level.listing->Next(entry)) {
            levels.pop_back();
            onPath.pop_back();
            sink.FlushIfDue();
            continue;
        }
        if (entry.isFolder) {
            ++progress.m_folders;
            visit(level.folder, level.listing->Fd(), entry);
            enter(std::make_unique<platform::FolderListing>(*level.listing, entry.name), level.folder + entry.name + '/');
        } else {
            const int64_t files = ++progress.m_files;
            if (files % currentEvery == 0)
                progress.SetCurrent(level.folder + entry.name);
            visit(level.folder, level.listing->Fd(), entry);
        }
    }
    sink.Flush();
}
