/*
 * Decides which entries of a size/time search become rows, and walks a tree to find them.
 * WalkSizeTime hands each entry to WalkTree's callback. The callback takes the chosen time, asks
 * SizeTimeRowOf whether the entry is listed and as what kind, and fills the row in place with
 * SetSizeTimeRow. NameMatches serves both that decision and a per-folder name test given to
 * WalkTree, which checks names before the other tests.
 */
#include "size_time/size_time_walk.h"

#include "core/display_text.h"
#include "core/file_matching.h"
#include "core/tree_walk.h"

namespace {

TimeValue TestedTime(const platform::FolderEntry& entry, int timeKind)
{
    // timeKind 1 tests the modified time, 2 the accessed time, and any other value the created
    // time.
    const platform::FileStamp& stamp = timeKind == 1 ? entry.modified : timeKind == 2 ? entry.accessed : entry.created;
    return FileTimeToSeconds(stamp);
}

bool NameMatches(const SizeTimeCriteria& c, std::string_view name)
{
    const DerivedFilter& f = c.filter;
    // Extension mode with an empty pattern matches every name.
    if (f.m_extensionMatch && f.m_match.empty())
        return true;
    if (f.m_extensionMatch) {
        // Only the extension is lowered: most names are tested by type, and
        // most fail on its length alone.
        const size_t dot = name.rfind('.');
        // The extension keeps its dot, and a name with no dot is compared whole. For example,
        // "a.tar.gz" gives ".gz".
        const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot);
        return extension.size() == f.m_match.size() && MatchExtension(LowerAscii(extension), f.m_match);
    }
    // Otherwise the lowered name must contain m_match anywhere.
    return LowerAscii(name).find(f.m_match) != std::string::npos;
}

// A folder row needs a name-part match and, with a time limit, a time in
// range; an upper bound of 0 counts as none for folders.
bool FolderListed(const SizeTimeCriteria& c, std::string_view name, TimeValue t)
{
    // Folders are never listed when matching by extension.
    if (c.filter.m_extensionMatch || !NameMatches(c, name))
        return false;
    // Example: with from 100 and to 0, a folder of time 500 is listed. A folder with time 0 is
    // listed only when there is no time limit.
    return c.m_noTimeLimit || (t != 0 && t >= c.m_from && (c.m_to == 0 || t <= c.m_to));
}

bool FileListed(const SizeTimeCriteria& c, std::string_view name, uint64_t size, TimeValue t)
{
    // Unlike a folder, a file with time 0 is never listed, even without a time limit, and m_to is
    // compared as given.
    if (t == 0 || (!c.m_noTimeLimit && (t < c.m_from || t > c.m_to)) || !NameMatches(c, name))
        return false;
    if (!c.m_noSizeLimit) {
        // Sizes compare in KB as SizeInKB gives them, and an m_maxKB of 0 means no upper size.
        // Example: with min 10 and max 0, a 5 KB file fails and a 20 KB one passes.
        const int64_t kb = SizeInKB(size);
        if (kb < c.m_minKB || (c.m_maxKB != 0 && kb > c.m_maxKB))
            return false;
    }
    return true;
}

} // namespace

std::optional<SizeTimeRowKind> SizeTimeRowOf(const SizeTimeCriteria& criteria, std::string_view name, bool isFolder,
                                             uint64_t size, TimeValue t)
{
    if (isFolder ? FolderListed(criteria, name, t) : FileListed(criteria, name, size, t))
        return isFolder ? kFolderRow : kFileRow;
    return std::nullopt;
}

void SetSizeTimeRow(ResultRow& row, FolderNames& folder, std::string_view name, SizeTimeRowKind kind, uint64_t size,
                    TimeValue t, const platform::FileId& id)
{
    const bool isFolder = kind == kFolderRow;
    // Folder paths are made by passing "/" as FolderNames::Add's second argument; file paths
    // without it.
    row.path = isFolder ? folder.Add(name, "/") : folder.Add(name);
    // row.number holds the byte size for files and 0 for folders, whose size column shows "-".
    row.number = isFolder ? 0 : static_cast<int64_t>(size);
    row.time = t;
    row.id = id;
    row.kind = kind;
}

void WalkSizeTime(const SizeTimeCriteria& criteria, const std::atomic<bool>& stop, WalkProgress& progress,
                  RowSink& sink)
{
    // The callback's result tells WalkTree whether `row` was filled for this entry.
    WalkTree(criteria.m_path, 500, stop, progress, sink,
             [&](WalkedFolder& walked, const platform::FolderEntry& entry, ResultRow& row) {
                 FolderNames& folder = walked.names;
                 const TimeValue t = TestedTime(entry, criteria.m_timeKind);
                 const auto kind = SizeTimeRowOf(criteria, entry.name, entry.isFolder, entry.size, t);
                 if (kind)
                     SetSizeTimeRow(row, folder, entry.name, *kind, entry.size, t, entry.id);
                 return kind.has_value();
             },
             // Every file matches no filter: nothing to pass over then.
             criteria.filter.m_extensionMatch && criteria.filter.m_match.empty()
                 ? EntryTests()
                 : [&](const WalkedFolder&) -> platform::FolderListing::NameTest {
                       // Only the raw name is tested here; folder status, time and size are left
                       // to the callback above.
                       return [&](const char* name) { return NameMatches(criteria, name); };
                   });
}
