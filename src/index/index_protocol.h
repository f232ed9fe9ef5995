#pragma once

#include "index/index_query.h"
#include "size_time/size_time_criteria.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a client and the index service say to each other over the socket:
// a request (a size/time search of a folder of the tree), and the answer
// (a status, then folders and rows, then an end). Both sides check every
// length and value they read.

// Where the service of the tree `root` (its real path, ending in "/")
// listens, and keeps its index between runs.
std::string IndexSocketPath(const std::string& runFolder, const std::string& root);
std::string IndexSnapshotPath(const std::string& stateFolder, const std::string& root);

// A request, without its 4-byte length; at most this long.
constexpr uint32_t kMostRequestBytes = 1 << 20;
std::string EncodeRequest(const SizeTimeCriteria& criteria, std::string_view relative);
// False for anything but a whole, well-formed request.
bool DecodeRequest(std::string_view bytes, SizeTimeCriteria& criteria, std::string& relative);

enum class AnswerStatus : uint8_t { Answered = 0, NotCurrent = 1, NotIndexed = 2, Malformed = 3 };

// An answer is its header (magic and status), then frames, each its size
// (4 bytes, the top bit set for the last) and whole records, the last
// ending with the end record. Each frame is read without the others. The
// service sends each frame as soon as it is made, so the client reads and
// decodes one while the next is made.
constexpr size_t kAnswerHeaderBytes = 5;

// Each row is told as what changed from the row before: its name shares a
// beginning with the one before (a folder's names come sorted), its times
// and inode lie near. An answer takes a quarter of the bytes. What the row
// before left, as writer and reader keep it; a frame starts from nothing.
struct AnswerRowBefore {
    char name[255];
    size_t nameSize = 0; // the first 255 bytes of a longer name are kept
    uint32_t device = 0;
    TimeValue time = 0;
    uint64_t inode = 0;
    int64_t born = 0;
};

// Makes an answer, status first, and hands `send` its bytes a frame at a
// time (the header with the first).
class AnswerWriter {
public:
    using Send = std::function<void(std::string&& bytes)>;
    AnswerWriter(AnswerStatus status, Send send);
    void Add(const IndexRow& row);
    // A folder (relative to the folder searched, ending in "/") whose
    // entries were left out: the client could not list it.
    void AddRefused(const std::string& folder);
    // Ends the answer and hands on its last frame; nothing is added after.
    void Finish();

private:
    // A row's record but its name is at most this long.
    static constexpr size_t kMostRowHead = 2 + 4 * 10 + 1 + 10;

    void StartFrame();
    // Room for `bytes` more at the end of the frame.
    char* Room(size_t bytes);
    void AddText(char tag, std::string_view text);
    void FrameEnded(bool last);

    Send m_send;
    std::string m_frame; // being made: its size's place, then records
    size_t m_used = 0;   // of m_frame
    std::string m_folder; // of the rows last added
    bool m_folderNamed = false; // in this frame
    AnswerRowBefore m_before;
};

// The whole of an answer that holds no rows.
std::string AnswerWithout(AnswerStatus status);

// What was answered: its status and, when answered, its rows (in batches
// for a RowSink) with their paths from `searched` (the folder searched,
// ending in "/").
struct Answer {
    AnswerStatus status;
    std::vector<std::vector<ResultRow>> rows;
    std::vector<std::string> refused; // full paths of the folders left out
};
// Reads an answer from `receive`, which fills `into` with exactly `count`
// bytes or says false; at most `most` bytes in all. Nothing when they are
// no whole, well-formed answer.
using Receive = std::function<bool(char* into, size_t count)>;
std::optional<Answer> ReadAnswer(const Receive& receive, const std::string& searched, uint64_t most);
// The same from bytes at hand, which must hold the answer and nothing more.
std::optional<Answer> DecodeAnswer(std::string_view bytes, const std::string& searched);
