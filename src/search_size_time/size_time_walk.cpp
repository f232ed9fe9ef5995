/*
 * Walks a folder tree depth-first without recursion and sends each matching file and folder to a
 * RowSink. A stack of Level entries holds one open listing per folder on the current path. The
 * loop reads the next entry from the top listing, pops the listing once it runs out, and pushes a
 * new listing for each subfolder. The stop flag is checked once per entry, and the progress
 * counters and current path are updated as the walk goes.
 */
#include "search_size_time/size_time_walk.h"

#include "common/display_text.h"
#include "common/my_file.h"
#include "platform/folder_listing.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Level {
    std::unique_ptr<platform::FolderListing> listing;
    std::string folder; // ends in "/"
};

TimeValue TestedTime(const platform::FolderEntry& entry, int timeKind)
{
    // 1 picks the modification time, 2 the access time, and any other value, including 0, the
    // creation time.
    const platform::FileStamp& stamp = timeKind == 1 ? entry.modified : timeKind == 2 ? entry.accessed : entry.created;
    return g_myFile.FileTimeToSeconds(stamp);
}

bool NameMatches(const SizeTimeCriteria& c, const std::string& name)
{
    const DerivedFilter& f = c.filter;
    // An extension filter with no patterns matches every name. A name-part match searches the
    // ASCII-lowercased name for m_strMatch exactly as it is stored.
    if (f.m_bExtMatch && f.m_strMatch.empty())
        return true;
    const std::string lower = LowerAscii(name);
    return f.m_bExtMatch ? g_myFile.MatchExtension(lower, f.m_strMatch)
                         : lower.find(f.m_strMatch) != std::string::npos;
}

// A folder row needs a name-part match and, with a time limit, a time in
// range; an upper bound of 0 counts as none for folders.
bool FolderListed(const SizeTimeCriteria& c, const std::string& name, TimeValue t)
{
    if (!NameMatches(c, name))
        return false;
    return c.m_bNoTimeLimit || (t != 0 && t >= c.m_tFrom && (c.m_tTo == 0 || t <= c.m_tTo));
}

bool FileListed(const SizeTimeCriteria& c, const platform::FolderEntry& entry, TimeValue t)
{
    // A file with time 0 is never listed, even with no time limit. Unlike for folders, the upper
    // time bound is always applied as given.
    if (!NameMatches(c, entry.name) || t == 0)
        return false;
    if (!c.m_bNoTimeLimit && (t < c.m_tFrom || t > c.m_tTo))
        return false;
    if (!c.m_bNoSizeLimit) {
        const int64_t kb = g_myFile.SizeInKB(entry.size);
        // Sizes compare in whole KB, and m_nMaxKB of 0 means no upper bound. So min 100 with max 0
        // lists every file of 100 KB or more.
        if (kb < c.m_nMinKB || (c.m_nMaxKB != 0 && kb > c.m_nMaxKB))
            return false;
    }
    return true;
}

} // namespace

void WalkSizeTime(const SizeTimeCriteria& criteria, const std::atomic<bool>& stop, WalkProgress& progress,
                  RowSink& sink)
{
    std::vector<Level> levels;
    std::vector<platform::FileId> onPath; // the folders being walked, for telling a link cycle
    auto enter = [&](std::unique_ptr<platform::FolderListing> listing, std::string folder) {
        // A listing that failed to open is dropped silently. A folder whose id is already on the
        // current path is a link back to an ancestor, so it is skipped to keep the walk from
        // looping.
        if (!listing->IsOpen() || std::find(onPath.begin(), onPath.end(), listing->Id()) != onPath.end())
            return;
        progress.SetCurrent(folder);
        onPath.push_back(listing->Id());
        levels.push_back({std::move(listing), std::move(folder)});
    };
    enter(std::make_unique<platform::FolderListing>(criteria.m_strPath), criteria.m_strPath);

    platform::FolderEntry entry;
    while (!levels.empty() && !stop.load(std::memory_order_relaxed)) {
        Level& level = levels.back();
        if (!level.listing->Next(entry)) {
            levels.pop_back();
            onPath.pop_back();
            sink.FlushIfDue();
            continue;
        }
        const TimeValue t = TestedTime(entry, criteria.m_nTimeKind);
        if (entry.isFolder) {
            ++progress.m_nFolders;
            std::string sub = level.folder + entry.name + '/';
            // Folder rows are listed only for name-part filters, but the folder is still entered
            // either way, so its files can match.
            if (!criteria.filter.m_bExtMatch && FolderListed(criteria, entry.name, t))
                sink.Add({sub, 0, t, entry.id, 0, kFolderRow});
            enter(std::make_unique<platform::FolderListing>(*level.listing, entry.name), std::move(sub));
        } else {
            const int64_t files = ++progress.m_nFiles;
            if (files % 500 == 0)
                progress.SetCurrent(level.folder + entry.name);
            if (FileListed(criteria, entry, t))
                sink.Add({level.folder + entry.name, g_myFile.SizeInKB(entry.size), t, entry.id, 0, kFileRow});
        }
    }
    sink.Flush();
}
