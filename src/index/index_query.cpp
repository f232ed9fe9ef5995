#include "index/index_query.h"

#include <vector>

bool IndexMayAnswer(const SizeTimeCriteria& criteria)
{
    return criteria.m_timeKind != 2;
}

void QueryIndex(FileIndex& index, FileIndex::Id start, const SizeTimeCriteria& criteria,
                const FolderAllowed& allowed, const std::function<void(const IndexRow& row)>& take)
{
    if (!index.IsFolder(start))
        return;
    // Whoever may list every folder loses nothing when folders that hold
    // nothing since the time searched from are passed over; anyone else
    // would learn from it what lies where they may not look.
    const bool byModified = criteria.m_timeKind == 1;
    const auto holdsNothingSince = [&](FileIndex::Id id) {
        return !allowed && !criteria.m_noTimeLimit && index.NewestBelow(id, byModified) < criteria.m_from;
    };
    const auto mayList = [&](FileIndex::Id id, const std::string& relative) {
        return !allowed || allowed(id, relative);
    };
    std::string folder;
    if (holdsNothingSince(start) || !mayList(start, folder))
        return;
    // A level per folder being gone through, no recursion: a tree may be
    // thousands of folders deep.
    struct Level {
        FileIndex::Id id;
        size_t next;
        size_t pathSize; // of `folder` at this level
    };
    std::vector<Level> levels {{start, 0, 0}};
    while (!levels.empty()) {
        Level& level = levels.back();
        const std::vector<FileIndex::Id>& children = index.Children(level.id);
        if (level.next == children.size()) {
            levels.pop_back();
            if (!levels.empty())
                folder.resize(levels.back().pathSize);
            continue;
        }
        const FileIndex::Id id = children[level.next++];
        const FileIndex::Entry& entry = index.At(id);
        const bool isFolder = index.IsFolder(id);
        const TimeValue t = criteria.m_timeKind == 1 ? entry.modified : index.Created(id);
        const std::string_view name = index.Name(id);
        if (const auto kind = SizeTimeRowOf(criteria, name, isFolder, entry.size, t))
            take({folder, name, *kind, entry.size, t, index.IdOf(id)});
        if (!isFolder || holdsNothingSince(id))
            continue;
        const size_t pathSize = folder.size();
        folder.append(name).push_back('/');
        if (mayList(id, folder)) {
            levels.push_back({id, 0, folder.size()});
        } else
            folder.resize(pathSize);
    }
}
