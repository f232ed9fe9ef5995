/*
 * Answers size/time searches from a live index over a local socket, with one thread for each
 * accepted client. ServeIndex waits on the listener, joins client threads that have finished, and
 * turns away clients beyond kMostIndexClients with a NotCurrent answer. ServeClient reads a
 * length-prefixed request under a deadline. It then starts a maker thread that runs AnswerTo while
 * holding the index, and sends the frames that AnswerTo puts into a Frames queue. For any peer
 * other than root, AnswerTo checks each folder through FoldersListed, and a folder that peer
 * cannot list adds a refused entry instead of rows.
 */
#include "index/index_service.h"

#include "core/diagnostics.h"
#include "index/folders_listed.h"
#include "index/index_protocol.h"
#include "platform/accounts.h"
#include "platform/file_credentials.h"
#include "platform/local_socket.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// A client's request must come within this, and its answer be taken
// within the next: one that trickles or stops is dropped.
constexpr std::chrono::seconds kRequestPatience {5};
constexpr std::chrono::seconds kAnswerPatience {60};

// An answer's frames, made on one thread and sent on another: the index
// is never held while a client takes its answer, and the client reads a
// frame while the next is made.
class Frames {
public:
    // Never waits; dropped once the client has gone.
    void Put(std::string&& frame)
    {
        std::lock_guard lock(m_mutex);
        // Once abandoned, frames are dropped, so the maker thread can finish its walk without the
        // queue growing while nothing sends.
        if (!m_abandoned)
            m_frames.push_back(std::move(frame));
        m_changed.notify_one();
    }
    void End()
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_one();
    }
    // The next frame; nothing once all are taken.
    std::optional<std::string> Next()
    {
        std::unique_lock lock(m_mutex);
        // Frames put before End are still handed out after it; nothing is returned only when the
        // queue is empty and End has come.
        m_changed.wait(lock, [&] { return !m_frames.empty() || m_ended; });
        if (m_frames.empty())
            return std::nullopt;
        std::string frame = std::move(m_frames.front());
        m_frames.pop_front();
        return frame;
    }
    void Abandon()
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
        // After this the sending loop keeps calling Next, which waits until End and then returns
        // nothing, so the loop and the join both end.
        m_frames.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_frames;
    bool m_ended = false;
    bool m_abandoned = false;
};

void AnswerTo(LiveIndex& index, const std::string& request, const platform::PeerCredentials& peer,
              const AnswerWriter::Send& send)
{
    SizeTimeCriteria criteria;
    std::string relative;
    // A request by access time gets the same Malformed answer as bytes that do not decode.
    if (!DecodeRequest(request, criteria, relative) || !IndexMayAnswer(criteria))
        return send(AnswerWithout(AnswerStatus::Malformed));
    // Root may list everything; anyone else only the folders the kernel
    // lets its account read and search, asked as that account.
    std::optional<platform::FileAccount> account;
    if (peer.uid != 0) {
        account.emplace();
        account->uid = peer.uid;
        // If the account's groups cannot be looked up, only the peer's own gid is used.
        account->groups = platform::GroupsOfUser(peer.uid).value_or(std::vector<uint32_t> {peer.gid});
    }
    // Read calls the lambda only when the index is current, and false then leads to the NotCurrent
    // answer below.
    const bool current = index.Read([&](FileIndex& files, const std::string& root) {
        std::optional<FoldersListed> listed;
        if (account) {
            listed.emplace(*account, files, root, index.RootId(), relative);
            // When the account cannot reach the searched folder, the answer is NotIndexed, the
            // same as for a folder the index lacks.
            if (!listed->Reaches())
                return send(AnswerWithout(AnswerStatus::NotIndexed));
        }
        const FileIndex::Id start = files.FindPath(relative);
        if (start == FileIndex::kNone || !files.IsFolder(start))
            return send(AnswerWithout(AnswerStatus::NotIndexed));
        AnswerWriter answer(AnswerStatus::Answered, send);
        FolderAllowed allowed;
        bool changed = false; // the tree moved on under the answer
        if (account) {
            allowed = [&](FileIndex::Id id, const std::string& folder) {
                // After one Changed verdict, every later folder is refused without a check, and
                // Finish is skipped below.
                if (changed)
                    return false;
                switch (listed->Check(id, folder)) {
                case FoldersListed::Verdict::Listed:
                    return true;
                case FoldersListed::Verdict::Refused:
                    answer.AddRefused(folder);
                    return false;
                case FoldersListed::Verdict::Changed:
                    changed = true;
                    return false;
                }
                return false;
            };
        }
        QueryIndex(files, start, criteria, allowed, [&](const IndexRow& row) { answer.Add(row); });
        // Left unfinished, the answer is refused and the search walks.
        if (!changed)
            answer.Finish();
    });
    // Switches back from the account's credentials that FoldersListed used.
    if (account)
        platform::ResumeOwnFileCredentials();
    if (!current)
        send(AnswerWithout(AnswerStatus::NotCurrent));
}

void ServeClient(LiveIndex& index, platform::UniqueFd client)
{
    // One deadline covers both the length and the body, so a slow sender cannot stretch each part.
    const auto requestBy = std::chrono::steady_clock::now() + kRequestPatience;
    platform::PeerCredentials peer;
    uint32_t size = 0;
    if (!platform::PeerOf(client.Get(), peer)
        || !platform::ReceiveExactly(client.Get(), reinterpret_cast<char*>(&size), sizeof size, requestBy))
        return;
    // Checked before the buffer is allocated, so a huge length costs nothing.
    if (size > kMostRequestBytes) {
        qCWarning(lcIndex) << "a request of" << size << "bytes refused, from pid" << peer.pid;
        platform::SendAll(client.Get(), AnswerWithout(AnswerStatus::Malformed),
                          std::chrono::steady_clock::now() + kRequestPatience);
        return;
    }
    std::string request(size, '\0');
    if (!platform::ReceiveExactly(client.Get(), request.data(), size, requestBy))
        return;
    Frames frames;
    // The thread captures frames and request by reference, and it is joined below before either
    // leaves scope.
    std::thread maker([&] {
        AnswerTo(index, request, peer, [&](std::string&& frame) { frames.Put(std::move(frame)); });
        frames.End();
    });
    // A single deadline for the whole answer, not one per frame.
    const auto answerBy = std::chrono::steady_clock::now() + kAnswerPatience;
    while (const std::optional<std::string> frame = frames.Next())
        if (!platform::SendAll(client.Get(), *frame, answerBy))
            frames.Abandon();
    maker.join();
}

} // namespace

bool ServeIndex(LiveIndex& index, const std::string& socketPath, const std::atomic<bool>& stop,
                const platform::WakeUp& wake)
{
    const platform::LocalListener listening(socketPath);
    if (!listening.IsOpen()) {
        qCWarning(lcIndex).noquote() << "cannot listen at" << ShownPath(socketPath) << ":" << ErrorText(errno);
        return false;
    }
    struct Client {
        std::thread thread;
        std::atomic<bool> done {false};
    };
    std::list<Client> clients;
    auto joinDone = [&] {
        for (auto it = clients.begin(); it != clients.end();) {
            if (it->done) {
                it->thread.join();
                it = clients.erase(it);
            } else
                ++it;
        }
    };
    while (!stop) {
        // The 200 ms timeout lets stop be checked and finished threads be joined even when no
        // client connects.
        const platform::WakeUp::Wait wait = wake.WaitReadable(listening.Fd(), 200);
        if (wait == platform::WakeUp::Wait::Interrupted || wait == platform::WakeUp::Wait::Failed)
            break;
        joinDone();
        for (;;) {
            platform::UniqueFd client = listening.Accept();
            if (!client.IsOpen())
                break;
            if (clients.size() >= kMostIndexClients) {
                // Busy: told at once, the client walks instead of waiting.
                platform::SendAll(client.Get(), AnswerWithout(AnswerStatus::NotCurrent),
                                  std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
                continue;
            }
            // A std::list keeps each Client's address fixed while other entries are erased, and
            // the thread relies on this through &started.
            Client& started = clients.emplace_back();
            started.thread = std::thread([&index, &started, fd = std::move(client)]() mutable {
                ServeClient(index, std::move(fd));
                // Set last, so joinDone joins only a thread whose work is over.
                started.done = true;
            });
        }
    }
    // Every client thread is joined before the listener is closed and the index can go.
    for (Client& client : clients)
        client.thread.join();
    return true;
}
