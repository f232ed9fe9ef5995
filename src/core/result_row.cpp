#include "core/result_row.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>

namespace {

// Where the name starts and ends in a row's path.
std::pair<size_t, size_t> NameSpan(std::string_view path)
{
    size_t end = path.size();
    if (end > 1 && path[end - 1] == '/')
        --end;
    const size_t slash = path.rfind('/', end - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return {start, end};
}

// The part of a row's own text that is the path now.
std::string_view NowPart(std::string_view all)
{
    const size_t nul = all.find('\0');
    if (nul == std::string_view::npos)
        return all;
    const size_t end = all.find('\0', nul + 1);
    return all.substr(nul + 1, end == std::string_view::npos ? std::string_view::npos : end - nul - 1);
}

} // namespace

// A block being filled counts as many owners as it may hand paths out,
// and gives back those never handed out when it is left: a million paths
// cost no atomic step each, and the count never falls to nothing while
// the block is filled, whichever thread lets go of a path.
constexpr uint32_t kPrepaidOwners = 1u << 30;

struct RowPath::Block {
    std::atomic<uint32_t> owners;
    uint32_t folderSize;
    char bytes[1];

    static Block* Make(size_t capacity, std::string_view folder)
    {
        auto* block = static_cast<Block*>(::operator new(offsetof(Block, bytes) + capacity));
        new (&block->owners) std::atomic<uint32_t>(1);
        block->folderSize = static_cast<uint32_t>(folder.size());
        if (!folder.empty())
            std::memcpy(block->bytes, folder.data(), folder.size());
        return block;
    }
};

RowPath::RowPath(std::string_view whole)
{
    if (whole.empty())
        return;
    m_block = Block::Make(whole.size(), {});
    std::memcpy(m_block->bytes, whole.data(), whole.size());
    m_size = static_cast<uint32_t>(whole.size());
}

RowPath::RowPath(const RowPath& other) noexcept : m_block(other.m_block), m_start(other.m_start), m_size(other.m_size)
{
    if (m_block)
        m_block->owners.fetch_add(1, std::memory_order_relaxed);
}

RowPath& RowPath::operator=(RowPath other) noexcept
{
    std::swap(m_block, other.m_block);
    std::swap(m_start, other.m_start);
    std::swap(m_size, other.m_size);
    return *this;
}

void RowPath::Release() noexcept
{
    if (m_block->owners.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ::operator delete(m_block);
}

std::string_view RowPath::Folder() const
{
    return m_block ? std::string_view(m_block->bytes, m_block->folderSize) : std::string_view();
}

std::string_view RowPath::Rest() const
{
    return m_block ? std::string_view(m_block->bytes + m_start, m_size) : std::string_view();
}

const std::string& FolderNames::Folder()
{
    if (!m_made) {
        m_folder = m_makeFolder();
        m_made = true;
    }
    return m_folder;
}

RowPath FolderNames::Add(std::string_view rest, std::string_view suffix)
{
    Folder();
    const size_t size = rest.size() + suffix.size();
    const size_t used = m_current.m_block ? m_current.m_start + m_current.m_size : 0;
    if (!m_current.m_block || used + size > m_capacity || m_given == kPrepaidOwners) {
        // Each block twice the last, up to a few pages: a folder with one
        // row wastes little, one with many makes few blocks.
        constexpr size_t kLargest = 16 * 1024;
        const size_t grown = m_capacity ? std::min<size_t>(2 * m_capacity, kLargest) : m_folder.size() + 64;
        m_capacity = static_cast<uint32_t>(std::max(grown, m_folder.size() + size));
        LetGoOfBlock();
        m_current.m_block = RowPath::Block::Make(m_capacity, m_folder);
        m_current.m_block->owners.store(1 + kPrepaidOwners, std::memory_order_relaxed);
        m_current.m_start = static_cast<uint32_t>(m_folder.size());
        m_current.m_size = 0;
        m_given = 0;
    }
    // Bytes past those of every row made so far: no reader looks there.
    const uint32_t at = m_current.m_start + m_current.m_size;
    if (!rest.empty())
        std::memcpy(m_current.m_block->bytes + at, rest.data(), rest.size());
    if (!suffix.empty())
        std::memcpy(m_current.m_block->bytes + at + rest.size(), suffix.data(), suffix.size());
    m_current.m_start = at;
    m_current.m_size = static_cast<uint32_t>(size);
    // The path owns one of the block's prepaid owners: no atomic step.
    ++m_given;
    RowPath path;
    path.m_block = m_current.m_block;
    path.m_start = at;
    path.m_size = m_current.m_size;
    return path;
}

void FolderNames::LetGoOfBlock()
{
    if (m_current.m_block)
        m_current.m_block->owners.fetch_sub(kPrepaidOwners - m_given, std::memory_order_acq_rel);
    m_current = RowPath();
}

std::string ResultRow::JoinPaths(const std::string& former, const std::string& now, const std::string& process)
{
    if (former.empty() && process.empty())
        return now;
    std::string joined = former + '\0' + now;
    if (!process.empty())
        joined += '\0' + process;
    return joined;
}

std::string ResultRow::Path() const
{
    std::string whole(path.Folder());
    whole += NowPart(path.Rest());
    return whole;
}

std::string_view ResultRow::Process(ProcessPart part) const
{
    // Former path, path now, then the process's parts.
    const std::string_view all = path.Rest();
    size_t at = 0;
    for (int skip = 0; skip < 2 + static_cast<int>(part); ++skip) {
        at = all.find('\0', at);
        if (at == std::string_view::npos)
            return {};
        ++at;
    }
    const std::string_view rest = all.substr(at);
    return part == ProcessPart::Parents ? rest : rest.substr(0, rest.find('\0'));
}

std::string_view ResultRow::FormerPath() const
{
    const std::string_view all = path.Rest();
    const size_t nul = all.find('\0');
    return nul == std::string_view::npos ? std::string_view() : all.substr(0, nul);
}

std::string_view ResultRow::Name() const
{
    const std::string_view now = NowPart(path.Rest());
    if (now.empty())
        return {};
    const auto [start, end] = NameSpan(now);
    return now.substr(start, end - start);
}

std::string_view ResultRow::Folder() const
{
    if (!path.Folder().empty())
        return path.Folder(); // the rest is the name alone
    const std::string_view now = NowPart(path.Rest());
    if (now.empty())
        return {};
    return now.substr(0, NameSpan(now).first);
}
