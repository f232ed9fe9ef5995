#include "index/index_protocol.h"

#include <QCryptographicHash>

#include <cstring>

namespace {

constexpr char kAnswerMagic[4] = {'V', 'L', 'A', '1'};

template <class Number>
void Put(std::string& bytes, Number value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PutText(std::string& bytes, std::string_view text)
{
    Put(bytes, static_cast<uint32_t>(text.size()));
    bytes.append(text);
}

// Reads what Put wrote, refusing to read past the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    template <class Number>
    bool Get(Number& value)
    {
        if (m_bytes.size() < sizeof value)
            return false;
        std::memcpy(&value, m_bytes.data(), sizeof value);
        m_bytes.remove_prefix(sizeof value);
        return true;
    }
    bool GetText(std::string_view& text, uint32_t most)
    {
        uint32_t size = 0;
        if (!Get(size) || size > most || size > m_bytes.size())
            return false;
        text = m_bytes.substr(0, size);
        m_bytes.remove_prefix(size);
        return true;
    }
    bool AtEnd() const { return m_bytes.empty(); }

private:
    std::string_view m_bytes;
};

std::string HashOf(const std::string& root)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(root), QCryptographicHash::Sha256)
        .toHex()
        .left(32)
        .toStdString();
}

// A path relative to the folder searched: parts apart by "/", ending in
// "/" unless empty, no part empty, "." or "..", no NUL.
bool WellFormedFolder(std::string_view path)
{
    if (path.empty())
        return true;
    if (path.back() != '/' || path.find('\0') != std::string_view::npos)
        return false;
    for (size_t start = 0; start < path.size();) {
        const size_t end = path.find('/', start);
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool WellFormedName(std::string_view name)
{
    return !name.empty() && name.size() <= 255 && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

} // namespace

std::string IndexSocketPath(const std::string& runFolder, const std::string& root)
{
    return runFolder + "/index-" + HashOf(root) + ".sock";
}

std::string IndexSnapshotPath(const std::string& stateFolder, const std::string& root)
{
    return stateFolder + "/index-" + HashOf(root) + ".snapshot";
}

std::string EncodeRequest(const SizeTimeCriteria& c, std::string_view relative)
{
    std::string bytes;
    Put(bytes, static_cast<uint8_t>(c.m_timeKind));
    Put(bytes, static_cast<uint8_t>(c.m_noSizeLimit));
    Put(bytes, static_cast<uint8_t>(c.m_noTimeLimit));
    Put(bytes, static_cast<uint8_t>(c.filter.m_extensionMatch));
    Put(bytes, c.m_from);
    Put(bytes, c.m_to);
    Put(bytes, c.m_minKB);
    Put(bytes, c.m_maxKB);
    PutText(bytes, c.filter.m_match);
    PutText(bytes, relative);
    return bytes;
}

bool DecodeRequest(std::string_view bytes, SizeTimeCriteria& c, std::string& relative)
{
    Reader in(bytes);
    uint8_t timeKind = 0, noSize = 0, noTime = 0, extension = 0;
    std::string_view match;
    std::string_view folder;
    if (!in.Get(timeKind) || !in.Get(noSize) || !in.Get(noTime) || !in.Get(extension) || !in.Get(c.m_from)
        || !in.Get(c.m_to) || !in.Get(c.m_minKB) || !in.Get(c.m_maxKB) || !in.GetText(match, 4096)
        || !in.GetText(folder, kMostRequestBytes) || !in.AtEnd())
        return false;
    if (timeKind > 1 || noSize > 1 || noTime > 1 || extension > 1 || !WellFormedFolder(folder))
        return false;
    c.m_timeKind = timeKind;
    c.m_noSizeLimit = noSize;
    c.m_noTimeLimit = noTime;
    c.filter.m_extensionMatch = extension;
    c.filter.m_match = std::string(match);
    relative = std::string(folder);
    return true;
}

AnswerWriter::AnswerWriter(AnswerStatus status)
{
    m_bytes.append(kAnswerMagic, sizeof kAnswerMagic);
    Put(m_bytes, uint64_t(0)); // the size, once known
    Put(m_bytes, static_cast<uint8_t>(status));
}

std::optional<uint64_t> AnswerSize(std::string_view header)
{
    uint64_t size = 0;
    if (header.size() != kAnswerHeaderBytes || std::memcmp(header.data(), kAnswerMagic, sizeof kAnswerMagic) != 0)
        return std::nullopt;
    std::memcpy(&size, header.data() + sizeof kAnswerMagic, sizeof size);
    return size;
}

void AnswerWriter::Add(const IndexRow& row)
{
    if (row.folder != m_folder) {
        m_folder = row.folder;
        m_bytes += 'D';
        PutText(m_bytes, m_folder);
    }
    m_bytes += 'R';
    Put(m_bytes, static_cast<uint8_t>(row.kind));
    Put(m_bytes, row.size);
    Put(m_bytes, row.time);
    Put(m_bytes, row.id.device);
    Put(m_bytes, row.id.type);
    Put(m_bytes, row.id.inode);
    Put(m_bytes, row.id.bornNs);
    PutText(m_bytes, row.name);
}

void AnswerWriter::AddRefused(const std::string& folder)
{
    m_bytes += 'P';
    PutText(m_bytes, folder);
}

std::string AnswerWriter::Finish()
{
    m_bytes += 'Z';
    const uint64_t size = m_bytes.size() - kAnswerHeaderBytes;
    std::memcpy(m_bytes.data() + sizeof kAnswerMagic, &size, sizeof size);
    return std::move(m_bytes);
}

std::optional<Answer> DecodeAnswer(std::string_view bytes, const std::string& searched)
{
    const std::optional<uint64_t> size = AnswerSize(bytes.substr(0, kAnswerHeaderBytes));
    if (!size || *size != bytes.size() - kAnswerHeaderBytes)
        return std::nullopt;
    Reader in(bytes.substr(kAnswerHeaderBytes));
    uint8_t status = 0;
    in.Get(status);
    if (status > static_cast<uint8_t>(AnswerStatus::Malformed))
        return std::nullopt;
    constexpr size_t kBatchRows = 4096;
    Answer answer {static_cast<AnswerStatus>(status), {}, {}};
    std::optional<FolderNames> folder;
    folder.emplace(searched);
    for (;;) {
        char tag = 0;
        if (!in.Get(tag))
            return std::nullopt;
        if (tag == 'Z')
            return in.AtEnd() ? std::optional<Answer>(std::move(answer)) : std::nullopt;
        if (tag == 'D' || tag == 'P') {
            std::string_view path;
            if (!in.GetText(path, UINT32_MAX) || !WellFormedFolder(path))
                return std::nullopt;
            if (tag == 'D')
                folder.emplace(searched + std::string(path));
            else
                answer.refused.push_back(searched + std::string(path));
            continue;
        }
        uint8_t kind = 0;
        uint64_t size = 0;
        TimeValue time = 0;
        platform::FileId id;
        std::string_view name;
        if (tag != 'R' || !in.Get(kind) || !in.Get(size) || !in.Get(time) || !in.Get(id.device) || !in.Get(id.type)
            || !in.Get(id.inode) || !in.Get(id.bornNs) || !in.GetText(name, 255) || kind > kFolderRow
            || !WellFormedName(name))
            return std::nullopt;
        if (answer.rows.empty() || answer.rows.back().size() == kBatchRows)
            answer.rows.emplace_back().reserve(kBatchRows);
        answer.rows.back().push_back(SizeTimeRow(*folder, name, static_cast<SizeTimeRowKind>(kind), size, time, id));
    }
}
