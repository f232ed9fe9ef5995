#include "index/index_protocol.h"

#include <QCryptographicHash>

#include <cstring>

namespace {

constexpr char kAnswerMagic[4] = {'V', 'L', 'A', '2'};
// A row's record after its tag: kind, size, time, the object's id
// (device, type, inode, birth), the name's length; then the name.
constexpr size_t kRowFixedBytes = sizeof(uint8_t) + sizeof(uint64_t) + sizeof(TimeValue)
    + sizeof(platform::FileId::device) + sizeof(platform::FileId::type) + sizeof(platform::FileId::inode)
    + sizeof(platform::FileId::bornNs) + sizeof(uint32_t);

// A frame is sent once it holds this much: the client starts on the first
// at once, and each costs the service one write.
constexpr size_t kFrameBytes = 256 << 10;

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
    // The next `count` bytes, or nothing when fewer are left.
    const char* Next(size_t count)
    {
        if (m_bytes.size() < count)
            return nullptr;
        const char* at = m_bytes.data();
        m_bytes.remove_prefix(count);
        return at;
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
        && std::memchr(name.data(), '/', name.size()) == nullptr
        && std::memchr(name.data(), '\0', name.size()) == nullptr;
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

AnswerWriter::AnswerWriter(AnswerStatus status, Send send) : m_send(std::move(send))
{
    std::string header(kAnswerMagic, sizeof kAnswerMagic);
    Put(header, static_cast<uint8_t>(status));
    m_send(std::move(header));
    StartFrame();
}

void AnswerWriter::StartFrame()
{
    m_frame = std::string();
    m_frame.reserve(kFrameBytes + 1024);
    m_frame.assign(sizeof(uint32_t), '\0'); // the size's place
}

void AnswerWriter::FrameEnded()
{
    const auto size = static_cast<uint32_t>(m_frame.size() - sizeof(uint32_t));
    std::memcpy(m_frame.data(), &size, sizeof size);
    m_send(std::move(m_frame));
    StartFrame();
}

void AnswerWriter::Add(const IndexRow& row)
{
    if (row.folder != m_folder) {
        m_folder = row.folder;
        m_frame += 'D';
        PutText(m_frame, m_folder);
    }
    m_frame += 'R';
    Put(m_frame, static_cast<uint8_t>(row.kind));
    Put(m_frame, row.size);
    Put(m_frame, row.time);
    Put(m_frame, row.id.device);
    Put(m_frame, row.id.type);
    Put(m_frame, row.id.inode);
    Put(m_frame, row.id.bornNs);
    PutText(m_frame, row.name);
    if (m_frame.size() >= kFrameBytes)
        FrameEnded();
}

void AnswerWriter::AddRefused(const std::string& folder)
{
    m_frame += 'P';
    PutText(m_frame, folder);
}

void AnswerWriter::Finish()
{
    m_frame += 'Z';
    FrameEnded();
}

std::string AnswerWithout(AnswerStatus status)
{
    std::string whole;
    AnswerWriter writer(status, [&](std::string&& bytes) { whole += bytes; });
    writer.Finish();
    return whole;
}

namespace {

// Reads the records of an answer's frames in turn into rows.
class AnswerDecoder {
public:
    enum class Read { More, Ended, Malformed };

    AnswerDecoder(AnswerStatus status, const std::string& searched)
        : m_answer {status, {}, {}}, m_searched(searched), m_folder(std::in_place, searched)
    {
    }

    Read Frame(std::string_view frame)
    {
        constexpr size_t kBatchRows = 4096;
        Reader in(frame);
        for (;;) {
            char tag = 0;
            if (!in.Get(tag))
                return Read::More;
            if (tag == 'Z')
                return in.AtEnd() ? Read::Ended : Read::Malformed;
            if (tag == 'D' || tag == 'P') {
                std::string_view path;
                if (!in.GetText(path, UINT32_MAX) || !WellFormedFolder(path))
                    return Read::Malformed;
                if (tag == 'D')
                    m_folder.emplace(m_searched + std::string(path));
                else
                    m_answer.refused.push_back(m_searched + std::string(path));
                continue;
            }
            // A row: its fixed part read at once (a million rows a second
            // pass here), then its name.
            const char* fixed = in.Next(kRowFixedBytes);
            if (tag != 'R' || fixed == nullptr)
                return Read::Malformed;
            const auto take = [&](auto& value) {
                std::memcpy(&value, fixed, sizeof value);
                fixed += sizeof value;
            };
            uint8_t kind = 0;
            uint64_t size = 0;
            TimeValue time = 0;
            platform::FileId id;
            uint32_t nameSize = 0;
            take(kind);
            take(size);
            take(time);
            take(id.device);
            take(id.type);
            take(id.inode);
            take(id.bornNs);
            take(nameSize);
            const char* nameAt = nameSize <= 255 ? in.Next(nameSize) : nullptr;
            const std::string_view name(nameAt, nameAt ? nameSize : 0);
            if (nameAt == nullptr || kind > kFolderRow || !WellFormedName(name))
                return Read::Malformed;
            std::vector<std::vector<ResultRow>>& rows = m_answer.rows;
            if (rows.empty() || rows.back().size() == kBatchRows)
                rows.emplace_back().reserve(kBatchRows);
            rows.back().push_back(SizeTimeRow(*m_folder, name, static_cast<SizeTimeRowKind>(kind), size, time, id));
        }
    }

    Answer Take() { return std::move(m_answer); }

private:
    Answer m_answer;
    const std::string& m_searched;
    std::optional<FolderNames> m_folder;
};

} // namespace

std::optional<Answer> ReadAnswer(const Receive& receive, const std::string& searched, uint64_t most)
{
    char header[kAnswerHeaderBytes];
    if (most < sizeof header || !receive(header, sizeof header)
        || std::memcmp(header, kAnswerMagic, sizeof kAnswerMagic) != 0)
        return std::nullopt;
    most -= sizeof header;
    const auto status = static_cast<uint8_t>(header[sizeof kAnswerMagic]);
    if (status > static_cast<uint8_t>(AnswerStatus::Malformed))
        return std::nullopt;
    AnswerDecoder decoder(static_cast<AnswerStatus>(status), searched);
    std::string frame;
    for (;;) {
        uint32_t size = 0;
        if (most < sizeof size || !receive(reinterpret_cast<char*>(&size), sizeof size))
            return std::nullopt;
        most -= sizeof size;
        if (size == 0 || size > most)
            return std::nullopt;
        most -= size;
        frame.resize(size);
        if (!receive(frame.data(), size))
            return std::nullopt;
        switch (decoder.Frame(frame)) {
        case AnswerDecoder::Read::More:
            continue;
        case AnswerDecoder::Read::Ended:
            return decoder.Take();
        case AnswerDecoder::Read::Malformed:
            return std::nullopt;
        }
    }
}

std::optional<Answer> DecodeAnswer(std::string_view bytes, const std::string& searched)
{
    size_t at = 0;
    std::optional<Answer> answer = ReadAnswer(
        [&](char* into, size_t count) {
            if (bytes.size() - at < count)
                return false;
            std::memcpy(into, bytes.data() + at, count);
            at += count;
            return true;
        },
        searched, bytes.size());
    return answer && at == bytes.size() ? std::move(answer) : std::nullopt;
}
