/*
 * Encodes the request a client sends for a size/time search of the index and the answer the
 * service returns, and decodes both, refusing anything malformed. A request is fixed-size numbers
 * followed by two length-prefixed texts. An answer is a header (magic and status) followed by
 * frames, each headed by a 32-bit size whose top bit marks the last. Inside a frame are tagged
 * records: 'D' names a folder, 'P' a refused folder, 'V' a device, 'R' a row whose numbers are
 * varints of differences from the row before and whose name shares a prefix with it, and 'Z' ends
 * the last frame. AnswerWriter resets that shared state at each frame so DecodeFrame can read each
 * frame on its own.
 */
#include "index/index_protocol.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Every answer starts with these four bytes; ReadAnswer refuses anything else.
constexpr char kAnswerMagic[4] = {'V', 'L', 'A', '3'};

// A frame's size, with this bit set for the last.
constexpr uint32_t kLastFrame = 0x80000000;

// A frame is sent once it holds this much: the client starts on the first
// at once, and each costs the service one write.
constexpr size_t kFrameBytes = 256 << 10;

template <class Number>
char* Store(char* at, Number value)
{
    // Host byte order, copied so unaligned offsets are fine; the caller must already have made
    // room through Room.
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

template <class Number>
void Put(std::string& bytes, Number value)
{
    // Appends in host byte order, so both ends must share it.
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Numbers as 7 bits a byte, low first: most sizes and differences are small.
char* PutVarint(char* at, uint64_t value)
{
    // 300 becomes 0xAC (the low 7 bits with the high bit set) then 0x02; a 64-bit number takes at
    // most 10 bytes.
    for (; value >= 0x80; value >>= 7)
        *at++ = static_cast<char>(value | 0x80);
    *at++ = static_cast<char>(value);
    return at;
}

// The difference from `before` to `now` as a number that is small when the
// difference is, up or down.
uint64_t Difference(uint64_t now, uint64_t before)
{
    const uint64_t difference = now - before;
    // Folds the sign into the low bit: a fall from 7 to 5 wraps to -2 and becomes 3, a rise from 5
    // to 7 becomes 4.
    return (difference << 1) ^ (0 - (difference >> 63));
}

uint64_t Undo(uint64_t difference, uint64_t before)
{
    // Reverses Difference: 3 gives -2, and before 7 plus -2 is 5.
    return before + ((difference >> 1) ^ (0 - (difference & 1)));
}

void PutText(std::string& bytes, std::string_view text)
{
    // Reader::GetText reads this back: a 32-bit size, then the bytes.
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
        // A size is refused if it exceeds what the caller allows or what is left, before anything
        // is taken.
        if (!Get(size) || size > most || size > m_bytes.size())
            return false;
        text = m_bytes.substr(0, size);
        m_bytes.remove_prefix(size);
        return true;
    }
    bool GetVarint(uint64_t& value)
    {
        // Most numbers of a row fit one byte.
        if (!m_bytes.empty() && !(m_bytes[0] & 0x80)) {
            value = static_cast<uint8_t>(m_bytes[0]);
            m_bytes.remove_prefix(1);
            return true;
        }
        // Reads at most 10 bytes; a byte without the high bit ends the number, and running out
        // first fails.
        const char* at = m_bytes.data();
        const char* end = at + std::min<size_t>(m_bytes.size(), 10);
        value = 0;
        for (int shift = 0; at != end; shift += 7) {
            const auto byte = static_cast<uint8_t>(*at++);
            value |= uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80)) {
                m_bytes.remove_prefix(at - m_bytes.data());
                // At the tenth byte (shift 63) only one bit of the 64 is left, so that byte may be
                // only 0 or 1.
                return shift < 63 || byte <= 1; // not past 64 bits
            }
        }
        return false;
    }
    // The next `count` bytes, or nothing when fewer are left.
    const char* Next(size_t count)
    {
        if (m_bytes.size() < count)
            return nullptr;
        // Points into the bytes being read, so it is valid only while they live.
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
    // The first 32 hex digits of the SHA-256 of the root path, so any root gives a file name of
    // fixed length.
    return QCryptographicHash::hash(QByteArray::fromStdString(root), QCryptographicHash::Sha256)
        .toHex()
        .left(32)
        .toStdString();
}

// A path relative to the folder searched: parts apart by "/", ending in
// "/" unless empty, no part empty, "." or "..", no NUL.
bool WellFormedFolder(std::string_view path)
{
    // Empty means the folder searched itself.
    if (path.empty())
        return true;
    if (path.back() != '/' || path.find('\0') != std::string_view::npos)
        return false;
    // "a/b/" gives the parts "a" and "b"; "a//" fails on its empty part. find never returns npos
    // here, because the path ends in "/".
    for (size_t start = 0; start < path.size();) {
        const size_t end = path.find('/', start);
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// A name whose first `checked` bytes were found sound before (the part
// it shares with the name before it).
bool WellFormedName(std::string_view name, size_t checked)
{
    // The whole-name rules are checked every time, but the byte scan starts past `checked`, since
    // the shared prefix was scanned in the name before.
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    // Bytes at a time, not memchr: names are short and a million pass here.
    for (size_t at = checked; at < name.size(); ++at)
        if (name[at] == '/' || name[at] == '\0')
            return false;
    return true;
}

} // namespace

std::string IndexSocketPath(const std::string& runFolder, const std::string& root)
{
    // The socket and the snapshot share the hash and differ in folder and suffix.
    return runFolder + "/index-" + HashOf(root) + ".sock";
}

std::string IndexSnapshotPath(const std::string& stateFolder, const std::string& root)
{
    return stateFolder + "/index-" + HashOf(root) + ".snapshot";
}

std::string EncodeRequest(const SizeTimeCriteria& c, std::string_view relative)
{
    std::string bytes;
    // The field order must match DecodeRequest.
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
    // The whole input must be used up: trailing bytes refuse the request, and the match text is
    // held to 4096 bytes.
    if (!in.Get(timeKind) || !in.Get(noSize) || !in.Get(noTime) || !in.Get(extension) || !in.Get(c.m_from)
        || !in.Get(c.m_to) || !in.Get(c.m_minKB) || !in.Get(c.m_maxKB) || !in.GetText(match, 4096)
        || !in.GetText(folder, kMostRequestBytes) || !in.AtEnd())
        return false;
    // Each flag must be 0 or 1, and the folder must have no ".." or "." parts, so the relative
    // path names a folder below the one searched.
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
    // The header goes out on its own before any frame.
    std::string header(kAnswerMagic, sizeof kAnswerMagic);
    Put(header, static_cast<uint8_t>(status));
    m_send(std::move(header));
    StartFrame();
}

void AnswerWriter::StartFrame()
{
    // Room for a full row head and a 255-byte name beyond kFrameBytes, because a frame ends only
    // after a row pushes it past kFrameBytes, so most rows never resize it.
    m_frame = std::string(kFrameBytes + kMostRowHead + 255, '\0');
    // The first four bytes stay free for the size, written by FrameEnded.
    m_used = sizeof(uint32_t); // the size's place
    // Each frame stands alone: its reader knows nothing of the one before.
    m_folderNamed = false;
    m_before = {};
}

char* AnswerWriter::Room(size_t bytes)
{
    // Grows only when needed; a pointer returned earlier is invalid after a later resize.
    if (m_frame.size() - m_used < bytes)
        m_frame.resize(m_used + bytes);
    return m_frame.data() + m_used;
}

void AnswerWriter::AddText(char tag, std::string_view text)
{
    char* at = Room(1 + sizeof(uint32_t) + text.size());
    *at++ = tag;
    at = Store(at, static_cast<uint32_t>(text.size()));
    std::memcpy(at, text.data(), text.size());
    m_used += 1 + sizeof(uint32_t) + text.size();
}

void AnswerWriter::FrameEnded(bool last)
{
    m_frame.resize(m_used);
    // The size leaves out its own word: 100 bytes after it give 100, or 0x80000064 in the last
    // frame.
    const auto size = static_cast<uint32_t>(m_used - sizeof(uint32_t)) | (last ? kLastFrame : 0);
    std::memcpy(m_frame.data(), &size, sizeof size);
    // The frame is moved out, so StartFrame builds a fresh one.
    m_send(std::move(m_frame));
    if (!last)
        StartFrame();
}

void AnswerWriter::Add(const IndexRow& row)
{
    // A folder change, or a new frame, names the folder again and drops the name prefix, as
    // DecodeFrame does on 'D'.
    if (row.folder != m_folder || !m_folderNamed) {
        m_folder = row.folder;
        m_folderNamed = true;
        AddText('D', m_folder);
        m_before.nameSize = 0;
    }
    // The device is sent only when it changes; both sides start each frame from the same default.
    if (row.id.device != m_before.device) {
        m_before.device = row.id.device;
        char* at = Room(1 + sizeof m_before.device);
        *at = 'V';
        Store(at + 1, m_before.device);
        m_used += 1 + sizeof m_before.device;
    }
    // With "report1.txt" before and "report2.txt" now, shared is 6 and only "2.txt" (5 bytes) is
    // added.
    size_t shared = 0;
    const size_t most = std::min(m_before.nameSize, row.name.size());
    while (shared < most && m_before.name[shared] == row.name[shared])
        ++shared;
    const size_t added = row.name.size() - shared;
    char* const start = Room(kMostRowHead + added);
    char* at = start;
    *at++ = 'R';
    *at++ = static_cast<char>(row.kind << 4 | ((row.id.type >> 12) & 0xf));
    at = PutVarint(at, row.size);
    at = PutVarint(at, Difference(row.time, m_before.time));
    at = PutVarint(at, Difference(row.id.inode, m_before.inode));
    at = PutVarint(at, Difference(row.id.bornNs, m_before.born));
    *at++ = static_cast<char>(shared);
    at = PutVarint(at, added);
    std::memcpy(at, row.name.data() + shared, added);
    m_used += at + added - start;
    // Only what fits in m_before.name is remembered, so later rows share at most that much.
    m_before.nameSize = std::min(row.name.size(), sizeof m_before.name);
    std::memcpy(m_before.name + shared, row.name.data() + shared, m_before.nameSize - shared);
    m_before.time = row.time;
    m_before.inode = row.id.inode;
    m_before.born = row.id.bornNs;
    // A frame ends as soon as it reaches kFrameBytes, so the client can start on it.
    if (m_used >= kFrameBytes)
        FrameEnded(false);
}

void AnswerWriter::AddRefused(const std::string& folder)
{
    AddText('P', folder);
    if (m_used >= kFrameBytes)
        FrameEnded(false);
}

void AnswerWriter::Finish()
{
    *Room(1) = 'Z';
    ++m_used;
    FrameEnded(true);
}

std::string AnswerWithout(AnswerStatus status)
{
    std::string whole;
    // Collects the header and the single frame into one string, for a status with no rows.
    AnswerWriter writer(status, [&](std::string&& bytes) { whole += bytes; });
    writer.Finish();
    return whole;
}

namespace {

// What one frame holds. Each stands alone: the writer starts each afresh.
struct FrameRows {
    // Rows are kept in batches of 4096, so appending never copies one huge vector.
    std::vector<std::vector<ResultRow>> rows;
    std::vector<std::string> refused;
    bool sound = false;
};

FrameRows DecodeFrame(std::string_view frame, bool last, const std::string& searched)
{
    constexpr size_t kBatchRows = 4096;
    FrameRows out;
    // Rows before any 'D' belong to the folder searched itself.
    std::optional<FolderNames> folder(std::in_place, searched);
    AnswerRowBefore before;
    Reader in(frame);
    for (;;) {
        char tag = 0;
        if (!in.Get(tag)) {
            // Running out is fine only for a frame that is not the last; the last must end with
            // 'Z'.
            out.sound = !last;
            return out;
        }
        if (tag == 'Z') {
            // 'Z' must be the last byte of the last frame.
            out.sound = last && in.AtEnd();
            return out;
        }
        if (tag == 'D' || tag == 'P') {
            std::string_view path;
            // The received folder must be well formed, so it names a folder below the one
            // searched.
            if (!in.GetText(path, UINT32_MAX) || !WellFormedFolder(path))
                return out;
            if (tag == 'D') {
                folder.emplace(searched + std::string(path));
                before.nameSize = 0;
            } else
                out.refused.push_back(searched + std::string(path));
            continue;
        }
        if (tag == 'V') {
            if (!in.Get(before.device))
                return out;
            continue;
        }
        uint8_t kindAndType = 0, shared = 0;
        uint64_t size = 0, timeChange = 0, inodeChange = 0, bornChange = 0, added = 0;
        // shared may not exceed the name before, and shared plus added must fit in 255 bytes, so
        // the copy below stays inside before.name.
        if (tag != 'R' || !in.Get(kindAndType) || !in.GetVarint(size) || !in.GetVarint(timeChange)
            || !in.GetVarint(inodeChange) || !in.GetVarint(bornChange) || !in.Get(shared) || !in.GetVarint(added)
            || shared > before.nameSize || added > 255u - shared)
            return out;
        const char* addedAt = in.Next(added);
        if (addedAt == nullptr)
            return out;
        std::memcpy(before.name + shared, addedAt, added);
        before.nameSize = shared + added;
        const std::string_view rowName(before.name, before.nameSize);
        const auto kind = static_cast<SizeTimeRowKind>(kindAndType >> 4);
        // The name is checked in full against the rules, but its bytes only past the shared
        // prefix.
        if (kind > kFolderRow || !WellFormedName(rowName, shared))
            return out;
        before.time = static_cast<TimeValue>(Undo(timeChange, before.time));
        before.inode = Undo(inodeChange, before.inode);
        before.born = static_cast<int64_t>(Undo(bornChange, before.born));
        // The type nibble goes back to the S_IFMT bits: 4 becomes 0x4000.
        const platform::FileId id {before.device, uint32_t(kindAndType & 0xf) << 12, before.inode, before.born};
        if (out.rows.empty() || out.rows.back().size() == kBatchRows)
            out.rows.emplace_back().reserve(kBatchRows);
        SetSizeTimeRow(out.rows.back().emplace_back(), *folder, rowName, kind, size, before.time, id);
    }
}

} // namespace

std::optional<Answer> ReadAnswer(const Receive& receive, const std::string& searched, uint64_t most)
{
    char header[kAnswerHeaderBytes];
    // Every byte read counts against `most`, so a sender cannot make the reader take or allocate
    // more than it allows.
    if (most < sizeof header || !receive(header, sizeof header)
        || std::memcmp(header, kAnswerMagic, sizeof kAnswerMagic) != 0)
        return std::nullopt;
    most -= sizeof header;
    const auto status = static_cast<uint8_t>(header[sizeof kAnswerMagic]);
    // Statuses run up to Malformed; anything higher is refused.
    if (status > static_cast<uint8_t>(AnswerStatus::Malformed))
        return std::nullopt;
    Answer answer {static_cast<AnswerStatus>(status), {}, {}};
    std::string frame;
    for (bool last = false; !last;) {
        uint32_t word = 0;
        if (most < sizeof word || !receive(reinterpret_cast<char*>(&word), sizeof word))
            return std::nullopt;
        most -= sizeof word;
        last = word & kLastFrame;
        const uint32_t size = word & ~kLastFrame;
        // The writer never sends an empty frame, and a size beyond the budget is refused before
        // any allocation.
        if (size == 0 || size > most)
            return std::nullopt;
        most -= size;
        frame.resize(size);
        if (!receive(frame.data(), size))
            return std::nullopt;
        // Each frame is decoded on its own, and one unsound frame refuses the whole answer.
        FrameRows rows = DecodeFrame(frame, last, searched);
        if (!rows.sound)
            return std::nullopt;
        std::move(rows.rows.begin(), rows.rows.end(), std::back_inserter(answer.rows));
        std::move(rows.refused.begin(), rows.refused.end(), std::back_inserter(answer.refused));
    }
    return answer;
}

std::optional<Answer> DecodeAnswer(std::string_view bytes, const std::string& searched)
{
    size_t at = 0;
    std::optional<Answer> answer = ReadAnswer(
        [&](char* into, size_t count) {
            // Reads from the buffer, refusing any read past its end.
            if (bytes.size() - at < count)
                return false;
            std::memcpy(into, bytes.data() + at, count);
            at += count;
            return true;
        },
        searched, bytes.size());
    // Bytes left after the last frame refuse the answer.
    return answer && at == bytes.size() ? std::move(answer) : std::nullopt;
}
