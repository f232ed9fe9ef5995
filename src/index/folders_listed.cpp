#include "index/folders_listed.h"

#include "platform/folder_listing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

FoldersListed::FoldersListed(const platform::FileAccount& account, const FileIndex& index, const std::string& root,
                             const platform::FileId& rootId, std::string searched)
    : m_account(account), m_index(index), m_rootId(rootId), m_searched(std::move(searched))
{
    // The tree's own path is looked up as the account would look it up.
    m_chain.push_back({"", platform::OpenFolderAs(account, AT_FDCWD, root.c_str())});
    m_rootError = m_chain.back().fd.IsOpen() ? 0 : errno;
}

bool FoldersListed::Reaches()
{
    return OpenDownTo(m_searched) == 0;
}

FoldersListed::Verdict FoldersListed::Check(FileIndex::Id id, const std::string& relative)
{
    if (const int error = OpenDownTo(m_searched + relative))
        return error == EACCES ? Verdict::Refused : Verdict::Changed;
    const int folder = m_chain.back().fd.Get();
    // "." is found only where the account may search the folder.
    if (platform::AccessAs(m_account, folder, ".", R_OK | X_OK) != 0)
        return Verdict::Refused;
    platform::FolderEntry now;
    if (!platform::DescribeEntry(folder, ".", now)
        || !(id == FileIndex::kTop ? now.id == m_rootId : m_index.IsSameObject(id, now.id)))
        return Verdict::Changed;
    return Verdict::Listed;
}

int FoldersListed::OpenDownTo(const std::string& path)
{
    // Back up to the deepest folder opened on the way to this one.
    while (m_chain.size() > 1 && path.compare(0, m_chain.back().relative.size(), m_chain.back().relative) != 0)
        m_chain.pop_back();
    if (!m_chain.back().fd.IsOpen())
        return m_rootError;
    // Down from there a part at a time; the folders on the way are kept
    // open for the next.
    for (size_t done = m_chain.back().relative.size(); done < path.size();) {
        const size_t end = path.find('/', done);
        const std::string part = path.substr(done, end - done);
        platform::UniqueFd next = platform::OpenFolderAs(m_account, m_chain.back().fd.Get(), part.c_str());
        if (!next.IsOpen())
            return errno;
        done = end + 1;
        m_chain.push_back({path.substr(0, done), std::move(next)});
    }
    return 0;
}
