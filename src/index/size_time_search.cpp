#include "index/size_time_search.h"

#include "core/diagnostics.h"
#include "index/index_protocol.h"
#include "platform/fs_path.h"
#include "platform/local_socket.h"
#include "size_time/size_time_walk.h"

#include <cerrno>
#include <chrono>

namespace {

// The question is taken and the answer begun within this, or the search
// walks; the answer is then taken within the next.
constexpr std::chrono::seconds kStartPatience {10};
constexpr std::chrono::seconds kAnswerPatience {60};
// An answer larger than this is not taken (about 60 million rows).
constexpr uint64_t kMostAnswerBytes = uint64_t(4) << 30;

bool Ask(int fd, const SizeTimeCriteria& criteria, std::string_view relative, WalkProgress& progress, RowSink& sink)
{
    const auto startBy = std::chrono::steady_clock::now() + kStartPatience;
    const std::string request = EncodeRequest(criteria, relative);
    const auto size = static_cast<uint32_t>(request.size());
    if (size > kMostRequestBytes
        || !platform::SendAll(fd, std::string_view(reinterpret_cast<const char*>(&size), sizeof size), startBy)
        || !platform::SendAll(fd, request, startBy))
        return false;
    // The header must come by `startBy`; then the whole answer within the next.
    std::optional<platform::Deadline> answerBy;
    const auto receive = [&](char* into, size_t count) {
        const bool received = platform::ReceiveExactly(fd, into, count, answerBy.value_or(startBy));
        if (!answerBy)
            answerBy = std::chrono::steady_clock::now() + kAnswerPatience;
        return received;
    };
    std::optional<Answer> answer = ReadAnswer(receive, criteria.m_path, kMostAnswerBytes);
    if (!answer || answer->status != AnswerStatus::Answered)
        return false;
    for (const std::string& folder : answer->refused)
        progress.Problem(folder, EACCES);
    for (std::vector<ResultRow>& batch : answer->rows)
        sink.AddBatch(std::move(batch));
    sink.Flush();
    qCDebug(lcIndex).noquote() << "answered by the index of the tree holding" << ShownPath(criteria.m_path);
    return true;
}

} // namespace

bool AskIndex(const SizeTimeCriteria& criteria, WalkProgress& progress, RowSink& sink, const std::string& runFolder)
{
    if (!IndexMayAnswer(criteria))
        return false;
    std::string real = platform::ResolvedPath(criteria.m_path);
    if (real.empty())
        return false;
    if (real.back() != '/')
        real += '/';
    // The tree indexed may be the folder searched or any folder above it.
    for (size_t end = real.size(); end > 0; end = real.rfind('/', end - 2) + 1) {
        const std::string tree = real.substr(0, end);
        const platform::UniqueFd fd = platform::ConnectTrusted(IndexSocketPath(runFolder, tree));
        if (fd.IsOpen())
            return Ask(fd.Get(), criteria, std::string_view(real).substr(end), progress, sink);
        if (end == 1)
            break;
    }
    return false;
}

bool SearchSizeTime(const SizeTimeCriteria& criteria, bool mayAsk, const std::atomic<bool>& stop,
                    WalkProgress& progress, RowSink& sink, const std::string& runFolder)
{
    if (mayAsk && AskIndex(criteria, progress, sink, runFolder))
        return true;
    WalkSizeTime(criteria, stop, progress, sink);
    return false;
}
