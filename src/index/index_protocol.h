#pragma once

#include "index/index_query.h"
#include "size_time/size_time_criteria.h"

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
// The answer is built by one writer, status first.
class AnswerWriter {
public:
    explicit AnswerWriter(AnswerStatus status);
    void Add(const IndexRow& row);
    // A folder (relative to the folder searched, ending in "/") whose
    // entries were left out: the client could not list it.
    void AddRefused(const std::string& folder);
    // The whole answer, with its end.
    std::string Finish();

private:
    std::string m_bytes;
    std::string m_folder; // of the rows last added
};

// An answer starts with its magic and the size of the rest, which a
// client reads first.
constexpr size_t kAnswerHeaderBytes = 12;
// The size of the rest the header `header` tells; nothing when it is no
// answer's header.
std::optional<uint64_t> AnswerSize(std::string_view header);

// What was answered: its status and, when answered, its rows (in batches
// for a RowSink) with their paths from `searched` (the folder searched,
// ending in "/"). Empty when the bytes are no well-formed answer.
struct Answer {
    AnswerStatus status;
    std::vector<std::vector<ResultRow>> rows;
    std::vector<std::string> refused; // full paths of the folders left out
};
std::optional<Answer> DecodeAnswer(std::string_view bytes, const std::string& searched);
