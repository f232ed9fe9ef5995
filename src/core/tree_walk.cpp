#include "core/tree_walk.h"

#include "core/diagnostics.h"
#include "core/folder_chain.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <variant>
#include <vector>

namespace {

// Entries described between two hand-overs of a folder's rows: rows in the
// middle of a huge folder go on without waiting for its end.
constexpr int kHandOverEvery = 256;
// Folders listed but not yet passed by the rows handed on: bounds the
// memory and descriptors the listing ahead takes.
constexpr size_t kMaxFoldersAhead = 256;

struct FolderScan;
// What a folder gives, in its order: a row, or a sub-folder to walk there.
using Step = std::variant<ResultRow, std::shared_ptr<FolderScan>>;

// Where a folder lies in the walk, its name held once however deep the
// tree: its path is made from the chain when the folder is listed.
struct FolderPlace {
    std::shared_ptr<FolderPlace> above;       // empty for the root
    std::string name;                         // in its parent; the root's whole path
    uint32_t number = 0;                      // among its parent's sub-folders: their order is the walk's
    uint32_t depth = 0;
    bool mountRoot = false;                   // as listed in its parent
    std::shared_ptr<const void> state;        // the matcher's, for its entries
    platform::FileId id;                      // set when opened, before anything below is handed over

    ~FolderPlace() { ReleaseChain(above); }
};

// Whether `a` comes before `b` in the walk: an ancestor before what it
// holds, sibling folders in their parent's order.
bool ComesBefore(const FolderPlace* a, const FolderPlace* b)
{
    const bool aDeeper = a->depth > b->depth;
    const bool sameDepth = a->depth == b->depth;
    while (a->depth > b->depth)
        a = a->above.get();
    while (b->depth > a->depth)
        b = b->above.get();
    if (a == b)
        return !aDeeper && !sameDepth;
    while (a->above != b->above) {
        a = a->above.get();
        b = b->above.get();
    }
    return a->number < b->number;
}

// One folder of the walk: listed by one thread, handed over to the thread
// that passes the rows on.
struct FolderScan {
    std::shared_ptr<FolderPlace> place;
    std::shared_ptr<platform::FolderListing> parentListing; // until this folder is open
    // Guarded by the walk's lock.
    std::vector<Step> steps;         // handed over, not yet taken
    bool taken = false;              // by a listing thread
    bool done = false;               // listed to the end
};

struct LaterInWalk {
    bool operator()(const std::shared_ptr<FolderScan>& a, const std::shared_ptr<FolderScan>& b) const
    {
        return ComesBefore(b->place.get(), a->place.get());
    }
};

class ParallelWalk {
public:
    ParallelWalk(int currentEvery, const std::atomic<bool>& stop, WalkProgress& progress, RowSink& sink,
                 const EntryMatcher& match, const EntryTests& mayMatch)
        : m_currentEvery(currentEvery), m_stop(stop), m_progress(progress), m_sink(sink), m_match(match),
          m_mayMatch(mayMatch)
    {
    }

    void Run(const std::string& root, std::shared_ptr<const void> rootState);

private:
    void ListFolders();
    void List(FolderScan& scan);
    bool Enter(const FolderPlace& place, const platform::FolderListing& listing);
    void HandOver(FolderScan& scan, std::vector<Step>& steps, bool done);
    void PassRowsOn(const std::shared_ptr<FolderScan>& root);
    bool Stopped() const { return m_stop.load(std::memory_order_relaxed); }

    const int m_currentEvery;
    const std::atomic<bool>& m_stop;
    WalkProgress& m_progress;
    RowSink& m_sink;
    const EntryMatcher& m_match;
    const EntryTests& m_mayMatch;
    bool m_rootIsPseudo = false; // set before any sub-folder is listed

    std::mutex m_mutex;
    std::condition_variable m_listers;  // folders to list, or the end
    std::condition_variable m_passer;   // steps handed over
    std::priority_queue<std::shared_ptr<FolderScan>, std::vector<std::shared_ptr<FolderScan>>, LaterInWalk> m_waiting;
    size_t m_ahead = 0;                 // folders taken and not yet passed
    FolderScan* m_wanted = nullptr;     // the folder the rows wait for: listed whatever the bound
    const FolderScan* m_passerWaitsOn = nullptr; // woken only for that folder's steps
    int m_idleListers = 0;              // woken only when there are
    bool m_ended = false;
};

void ParallelWalk::Run(const std::string& root, std::shared_ptr<const void> rootState)
{
    auto rootScan = std::make_shared<FolderScan>();
    rootScan->place = std::make_shared<FolderPlace>();
    rootScan->place->name = root;
    rootScan->place->state = std::move(rootState);
    m_waiting.push(rootScan);
    // One more than the cores: while a lister waits (a lock, the bound,
    // the disk) the cores stay busy; measured best on two cores.
    const unsigned listers = std::clamp(std::thread::hardware_concurrency() + 1, 2u, 9u);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < listers; ++i)
        threads.emplace_back([this] { ListFolders(); });
    PassRowsOn(rootScan);
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_listers.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    m_sink.Flush();
}

void ParallelWalk::ListFolders()
{
    for (;;) {
        std::shared_ptr<FolderScan> scan;
        {
            std::unique_lock lock(m_mutex);
            ++m_idleListers;
            m_listers.wait(lock, [&] {
                return m_ended || Stopped()
                    || (!m_waiting.empty() && (m_ahead < kMaxFoldersAhead || m_waiting.top().get() == m_wanted));
            });
            --m_idleListers;
            if (m_ended || Stopped())
                return;
            scan = m_waiting.top();
            m_waiting.pop();
            scan->taken = true;
            ++m_ahead;
        }
        List(*scan);
    }
}

bool ParallelWalk::Enter(const FolderPlace& place, const platform::FolderListing& listing)
{
    if (!listing.IsOpen()) {
        // A folder gone since its parent was listed left nothing unread.
        if (listing.Error() != ENOENT || !place.above) {
            const std::string path = ChainPath(place);
            qCWarning(lcWalk).noquote() << "skipped" << ShownPath(path) << ":" << ErrorText(listing.Error());
            m_progress.Problem(path, listing.Error());
        }
        return false;
    }
    // Only a mount can bring a folder back below itself.
    for (const FolderPlace* above = place.mountRoot ? place.above.get() : nullptr; above; above = above->above.get()) {
        if (above->id == listing.Id()) {
            qCDebug(lcWalk).noquote() << "not entered again (a mount cycle):" << ShownPath(ChainPath(place));
            return false;
        }
    }
    // A kernel pseudo file system is entered only when the walk starts on
    // one; checked where the device changes, at a mount.
    if (!place.above)
        m_rootIsPseudo = listing.OnPseudoFileSystem();
    else if (!m_rootIsPseudo && listing.Id().device != place.above->id.device && listing.OnPseudoFileSystem()) {
        qCDebug(lcWalk).noquote() << "not entered (a kernel pseudo file system):" << ShownPath(ChainPath(place));
        return false;
    }
    return true;
}

void ParallelWalk::List(FolderScan& scan)
{
    FolderPlace& place = *scan.place;
    // The path is made only where it is shown or a row needs it: made for
    // every folder, a deep chain would cost the square of its depth.
    auto listing = place.above
        ? std::make_shared<platform::FolderListing>(scan.parentListing->Fd(), place.name)
        : std::make_shared<platform::FolderListing>(place.name);
    scan.parentListing.reset(); // its descriptor closes once every sub-folder is open
    std::vector<Step> steps;
    if (!Enter(place, *listing)) {
        HandOver(scan, steps, true);
        return;
    }
    place.id = listing->Id();
    m_progress.SetCurrent([at = scan.place] { return ChainPath(*at); });
    FolderNames folder([at = scan.place] { return ChainPath(*at); });
    platform::FolderEntry entry;
    uint32_t subFolders = 0;
    int sinceHandOver = 0;
    platform::FolderListing::NameTest mayMatch;
    if (m_mayMatch)
        mayMatch = m_mayMatch(WalkedFolder {folder, listing->Fd(), place.state, {}});
    while (!Stopped() && listing->Next(entry, mayMatch)) {
        if (entry.error) {
            const std::string path = folder.Folder() + entry.name;
            qCWarning(lcWalk).noquote() << "not read" << ShownPath(path) << ":" << ErrorText(entry.error);
            m_progress.Problem(path, entry.error);
            continue;
        }
        ResultRow row;
        WalkedFolder walked {folder, listing->Fd(), place.state, {}};
        if (entry.isFolder) {
            ++m_progress.m_folders;
            if (m_match(walked, entry, row))
                steps.emplace_back(std::move(row));
            auto sub = std::make_shared<FolderScan>();
            sub->place = std::make_shared<FolderPlace>(FolderPlace {
                scan.place, entry.name, subFolders++, place.depth + 1, entry.mountRoot, std::move(walked.entryState), {}});
            sub->parentListing = listing;
            steps.emplace_back(std::move(sub));
        } else {
            const int64_t files = ++m_progress.m_files;
            if (files % m_currentEvery == 0)
                m_progress.SetCurrent([at = scan.place, name = entry.name] { return ChainPath(*at) + name; });
            if (m_match(walked, entry, row))
                steps.emplace_back(std::move(row));
        }
        if (++sinceHandOver >= kHandOverEvery && !steps.empty()) {
            HandOver(scan, steps, false);
            sinceHandOver = 0;
        }
    }
    m_progress.m_files += listing->Skipped();
    if (listing->Error() && !Stopped()) {
        qCWarning(lcWalk).noquote() << "not listed to its end" << ShownPath(folder.Folder()) << ":"
                                    << ErrorText(listing->Error());
        m_progress.Problem(folder.Folder(), listing->Error());
    }
    HandOver(scan, steps, true);
}

void ParallelWalk::HandOver(FolderScan& scan, std::vector<Step>& steps, bool done)
{
    bool wakeListers = false;
    bool wakePasser = false;
    {
        std::lock_guard lock(m_mutex);
        for (Step& step : steps) {
            if (auto* sub = std::get_if<std::shared_ptr<FolderScan>>(&step)) {
                m_waiting.push(*sub);
                wakeListers = m_idleListers > 0;
            }
            scan.steps.push_back(std::move(step));
        }
        scan.done = done;
        wakePasser = m_passerWaitsOn == &scan;
    }
    steps.clear();
    if (wakePasser)
        m_passer.notify_one();
    if (wakeListers)
        m_listers.notify_all();
}

void ParallelWalk::PassRowsOn(const std::shared_ptr<FolderScan>& root)
{
    struct Level {
        std::shared_ptr<FolderScan> scan;
        std::vector<Step> steps; // taken from the scan, passed on from `next`
        size_t next = 0;
    };
    std::vector<Level> levels;
    levels.push_back({root, {}, 0});
    int sinceFlushCheck = 0;
    while (!levels.empty() && !Stopped()) {
        Level& level = levels.back();
        if (level.next < level.steps.size()) {
            Step& step = level.steps[level.next++];
            if (auto* row = std::get_if<ResultRow>(&step)) {
                m_sink.Add(std::move(*row));
                if (++sinceFlushCheck % 64 == 0)
                    m_sink.FlushIfDue();
            } else {
                std::shared_ptr<FolderScan> sub = std::move(std::get<std::shared_ptr<FolderScan>>(step));
                levels.push_back({std::move(sub), {}, 0});
            }
            continue;
        }
        level.steps.clear();
        level.next = 0;
        std::unique_lock lock(m_mutex);
        if (!level.scan->steps.empty()) {
            level.steps.swap(level.scan->steps);
            continue;
        }
        if (level.scan->done) {
            --m_ahead;
            const bool wakeListers = m_idleListers > 0;
            lock.unlock();
            if (wakeListers)
                m_listers.notify_one();
            m_sink.FlushIfDue();
            levels.pop_back();
            continue;
        }
        // The rows found so far go on before waiting for more.
        if (!level.scan->taken && m_wanted != level.scan.get()) {
            m_wanted = level.scan.get();
            m_listers.notify_all();
        }
        lock.unlock();
        m_sink.Flush();
        lock.lock();
        m_passerWaitsOn = level.scan.get();
        m_passer.wait_for(lock, std::chrono::milliseconds(20),
                          [&] { return Stopped() || !level.scan->steps.empty() || level.scan->done; });
        m_passerWaitsOn = nullptr;
    }
}

} // namespace

void WalkTree(const std::string& root, int currentEvery, const std::atomic<bool>& stop, WalkProgress& progress,
              RowSink& sink, const EntryMatcher& match, const EntryTests& mayMatch,
              std::shared_ptr<const void> rootState)
{
    ParallelWalk(currentEvery, stop, progress, sink, match, mayMatch).Run(root, std::move(rootState));
}
