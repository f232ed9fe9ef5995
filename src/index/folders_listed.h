#pragma once

#include "index/file_index.h"
#include "platform/file_credentials.h"
#include "platform/fs_path.h"
#include "platform/unique_fd.h"

#include <string>
#include <vector>

// Whether an account may list each folder a search of the index goes
// through, asked of the folder on disk: opened as the account below the
// folder before it, never through a link, and found to be the object the
// index has there. So no path is looked up whole (none is too long, and
// no folder swapped for a link on the way is followed), and the entries
// of a folder go only to whoever may list that very folder.
class FoldersListed {
public:
    enum class Verdict {
        Listed,
        Refused, // the account may not read and search it
        Changed, // not the folder the index has there: the tree moved on
    };

    // `root`: the tree's path, without links, ending in "/", and what its
    // folder is; `searched`: the folder searched, relative to it ("" or
    // ending in "/").
    FoldersListed(const platform::FileAccount& account, const FileIndex& index, const std::string& root,
                  const platform::FileId& rootId, std::string searched);

    // Whether the account may reach the folder searched (search the
    // folders on the way to it). Whether the index holds a folder is told
    // only to whoever may reach it: else it would tell what lies where
    // they may not look.
    bool Reaches();
    // The folder `id` at `relative` below the folder searched ("" for it,
    // else ending in "/"), asked after the folder holding it.
    Verdict Check(FileIndex::Id id, const std::string& relative);

private:
    // Opens the folders down to `path` (relative to the tree's root, ""
    // or ending in "/"), from the deepest one open on the way: 0, or the
    // errno of the one that could not be opened.
    int OpenDownTo(const std::string& path);

    struct Opened {
        std::string relative; // to the tree's root
        platform::UniqueFd fd;
    };

    const platform::FileAccount& m_account;
    const FileIndex& m_index;
    const platform::FileId m_rootId;
    const std::string m_searched;
    // The folders opened from the tree's root down to the one last listed.
    std::vector<Opened> m_chain;
    int m_rootError = 0; // when the tree's root could not be opened
};
