#include "command_process.h"
#include "fake_ui.h"
#include "page_driver.h"
#include "resources/resource_ids.h"
#include "size_time/size_time_page.h"
#include "random_changes.h"
#include "core/name_filter.h"
#include "index/file_index.h"
#include "index/folders_listed.h"
#include "index/index_build.h"
#include "index/index_protocol.h"
#include "index/index_query.h"
#include "index/index_service.h"
#include "index/live_index.h"
#include "index/size_time_search.h"
#include "platform/file_write.h"
#include "platform/local_socket.h"
#include "size_time/size_time_walk.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <set>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// A row as both answers must give it: path, kind, size, time, inode.
using Row = std::tuple<std::string, int, int64_t, int64_t, uint64_t>;
using Rows = std::set<Row>;

Row RowOf(const ResultRow& row)
{
    return {row.Path(), row.kind, row.number, row.time, row.id.inode};
}

// Every file by created time, and every file and folder (a name part that
// every name holds) by modified time: folders' times change with what they
// hold; and what was modified since a time within those random changes
// give, which passes over folders that hold nothing since.
std::vector<SizeTimeCriteria> Searches(const std::string& root)
{
    SizeTimeCriteria files;
    files.m_path = root + "/";
    files.filter = DeriveFilter("*.*");
    SizeTimeCriteria everything = files;
    everything.filter = {"", false};
    everything.m_timeKind = 1;
    SizeTimeCriteria since = everything;
    since.m_noTimeLimit = false;
    since.m_from = 1550000000;
    since.m_to = INT64_MAX;
    return {files, everything, since};
}

Rows Walked(const SizeTimeCriteria& criteria)
{
    RowQueue queue;
    {
        RowSink sink(queue);
        std::atomic<bool> stop {false};
        WalkProgress progress;
        WalkSizeTime(criteria, stop, progress, sink);
    }
    Rows rows;
    for (const ResultRow& row : queue.Take())
        rows.insert(RowOf(row));
    return rows;
}

// Shows what one side has and the other lacks.
std::string Difference(const Rows& expected, const Rows& actual)
{
    std::string text;
    int shown = 0;
    for (const auto& [rows, other, label] :
         {std::tuple {&expected, &actual, "only walked: "}, std::tuple {&actual, &expected, "only indexed: "}})
        for (const Row& row : *rows)
            if (!other->count(row) && shown++ < 12)
                text += label + std::get<0>(row) + " size " + std::to_string(std::get<2>(row)) + " time "
                    + std::to_string(std::get<3>(row)) + "\n";
    return text;
}

// A LiveIndex running on a thread of its own while it lives.
class RunningIndex {
public:
    explicit RunningIndex(const std::string& root, const std::string& snapshot = {})
        : m_index(root + "/", snapshot)
    {
        m_thread = std::thread([this] { m_watched = m_index.Run(m_stop, m_wake); });
    }
    ~RunningIndex() { Stop(); }
    void Stop()
    {
        if (!m_thread.joinable())
            return;
        m_stop = true;
        m_wake.Raise();
        m_thread.join();
    }
    bool WaitCurrent()
    {
        for (int i = 0; i < 3000 && !m_index.IsCurrent(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_index.IsCurrent();
    }
    LiveIndex& Index() { return m_index; }
    bool Watched() const { return m_watched; }

    // The rows the index gives for `criteria`, with its changes brought in;
    // once current again where changes were lost (a small kernel queue
    // may overflow again).
    Rows Query(const SizeTimeCriteria& criteria)
    {
        Rows rows;
        for (int tries = 0; tries < 20 && WaitCurrent(); ++tries) {
            rows.clear();
            if (m_index.Read([&](FileIndex& index, const std::string&) {
                    QueryIndex(index, FileIndex::kTop, criteria, {}, // as root, who may list all
                               [&](const IndexRow& row) {
                                   rows.insert({criteria.m_path + row.folder + std::string(row.name)
                                                    + (row.kind == kFolderRow ? "/" : ""),
                                                row.kind, row.kind == kFolderRow ? 0 : static_cast<int64_t>(row.size),
                                                row.time, row.id.inode});
                               });
                }))
                return rows;
        }
        ADD_FAILURE() << "the index is not current";
        return rows;
    }

private:
    LiveIndex m_index;
    std::atomic<bool> m_stop {false};
    platform::WakeUp m_wake;
    std::thread m_thread;
    bool m_watched = false;
};

void ExpectSameAsWalk(RunningIndex& running, const std::string& root, const std::string& when)
{
    for (const SizeTimeCriteria& criteria : Searches(root)) {
        const Rows walked = Walked(criteria);
        const Rows indexed = running.Query(criteria);
        EXPECT_EQ(walked, indexed) << when << "\n" << Difference(walked, indexed);
    }
}

class LiveIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ROOT(); // watching whole file systems
        root = t.Root();
        RandomChanges(root, 99, 400);
    }

    TempTree t;
    std::string root;
};

// After random changes, the index gives what a fresh walk gives, on
// several seeds.
TEST_F(LiveIndexTest, GivesWhatAWalkGivesAfterRandomChanges)
{
    RunningIndex running(root);
    ASSERT_TRUE(running.WaitCurrent());
    ExpectSameAsWalk(running, root, "as built");
    for (unsigned seed : {1u, 2u, 3u}) {
        RandomChanges(root, seed, 3000);
        ExpectSameAsWalk(running, root, "seed " + std::to_string(seed));
    }
    EXPECT_EQ(1, running.Index().Walks());
}

// Changes taken after the tree has moved on: each change is looked at
// where the tree now is, and a folder renamed or replaced since must not
// make the index change the wrong entry. The index is held while each
// sequence is made, so all of it is taken afterwards.
TEST_F(LiveIndexTest, ChangesTakenAfterTheTreeMovedOn)
{
    const struct {
        const char* what;
        const char* before; // made and taken first
        const char* held;   // made while the index is held
    } sequences[] = {
        {"a file written, its folder renamed, a new folder of that name with a child of the same name",
         "mkdir -p s1/d0/d0 && echo 1 > s1/d0/d0/f.php",
         "echo 12345 >> s1/d0/d0/f.php && mv s1/d0 s1/moved && mkdir -p s1/d0/d0"},
        {"a file grown, then its folder moved away and another put in its place",
         "mkdir -p s2/a && echo 1 > s2/a/f", "echo 123456789 >> s2/a/f && mv s2/a s2/b && mkdir s2/a && echo 12 > s2/a/f"},
        {"a folder replaced by a file of its name, its contents moved on", "mkdir -p s3/x/y && echo 1 > s3/x/y/f",
         "echo 22 >> s3/x/y/f && mv s3/x s3/z && echo 1234 > s3/x"},
        {"folders swapped through a third name", "mkdir -p s4/a/in s4/b/in && echo 1 > s4/a/in/f",
         "echo 22 >> s4/a/in/f && mv s4/a s4/t && mv s4/b s4/a && mv s4/t s4/b && echo 333 >> s4/a/in/g"},
    };
    RunningIndex running(root);
    ASSERT_TRUE(running.WaitCurrent());
    for (const auto& [what, before, held] : sequences) {
        const std::string cd = "cd '" + root + "' && ";
        ASSERT_EQ(0, std::system((cd + before).c_str())) << what;
        running.Query(Searches(root)[0]);
        ASSERT_TRUE(running.Index().Read(
            [&](FileIndex&, const std::string&) { EXPECT_EQ(0, std::system((cd + held).c_str())) << what; }));
        ExpectSameAsWalk(running, root, what);
    }
    EXPECT_EQ(1, running.Index().Walks());
}

// Changes made while the index cannot read them overflow the kernel's
// queue: the tree is walked again, and the index ends as the tree is.
TEST_F(LiveIndexTest, WalksAgainAfterAnOverflow)
{
    SKIP_UNLESS_ROOT(); // the kernel's limits
    std::optional<RunningIndex> running;
    {
        ScopedSetting queue("/proc/sys/fs/fanotify/max_queued_events", "64");
        if (!queue.Ok())
            GTEST_SKIP() << "cannot change the kernel's queue limit here";
        running.emplace(root);
        ASSERT_TRUE(running->WaitCurrent());
    }
    // Made while the index is held: its reader waits; past what is kept in
    // memory (a fanotify reader keeps up to 16384) the kernel's queue fills.
    ASSERT_TRUE(running->Index().Read([&](FileIndex&, const std::string&) {
        RandomChanges(root, 7, 2000);
        t.Folder("many");
        for (int i = 0; i < 20000; ++i)
            ::close(::creat((root + "/many/m" + std::to_string(i)).c_str(), 0644));
    }));
    for (int i = 0; i < 3000 && running->Index().Walks() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(running->Index().Walks(), 2);
    ASSERT_TRUE(running->WaitCurrent());
    RandomChanges(root, 8, 1000);
    ExpectSameAsWalk(*running, root, "after the overflow");
}

// The folder indexed is moved away and something else put at its path:
// the index never answers for that path again (its searches walk), where
// it would have listed what is no longer there.
// The index follows the folder it opened but answers for its path: once
// that folder is moved away, replaced or deleted it answers nothing for
// the old one, and indexes afresh the next folder (no link) at the path.
TEST_F(LiveIndexTest, NeverAnswersForAFolderMovedAway)
{
    const struct {
        const char* what;
        const char* command;
        bool another; // a folder is at the path after the command
    } cases[] = {
        {"another folder moved into its place", "mv site site.old && mkdir next && echo 1 > next/new.php && mv next site",
         true},
        {"deleted and made again", "rm -rf site && sleep 1 && mkdir site && echo 1 > site/new.php", true},
        {"a link to it put in its place", "mv site site.old && ln -s site.old site", false},
    };
    for (const auto& [what, command, another] : cases) {
        const std::string cd = "cd '" + root + "' && ";
        ASSERT_EQ(0, std::system((cd + "rm -rf site site.old next && mkdir site && echo 1 > site/old.php").c_str()));
        RunningIndex running(root + "/site");
        ASSERT_TRUE(running.WaitCurrent()) << what;
        ASSERT_TRUE(running.Index().Read([](FileIndex&, const std::string&) {})) << what;
        ASSERT_EQ(0, std::system((cd + command).c_str())) << what;
        if (!another) {
            EXPECT_FALSE(running.Index().Read([](FileIndex&, const std::string&) {})) << what;
            std::this_thread::sleep_for(std::chrono::seconds(2));
            EXPECT_FALSE(running.Index().IsCurrent()) << what;
            EXPECT_EQ(1, running.Index().Walks()) << what;
            continue;
        }
        // Walked again, it answers for the new folder (new.php, no old.php).
        for (int i = 0; i < 1000 && !(running.Index().Walks() == 2 && running.Index().IsCurrent()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(2, running.Index().Walks()) << what;
        ExpectSameAsWalk(running, root + "/site", what);
    }
}

// A file system mounted or unmounted below the tree once it is indexed:
// the kernel reports no change for what that shows or hides, so the index
// walks the tree again (and follows the new file system from then on). A
// mount elsewhere changes nothing.
TEST_F(LiveIndexTest, WalksAgainWhenTheMountsBelowChange)
{
    const std::string site = t.Folder("site"), covered = t.Folder("site/covered"), elsewhere = t.Folder("elsewhere");
    t.File("site/covered/hidden.php");
    RunningIndex running(site);
    ASSERT_TRUE(running.WaitCurrent());
    const auto walkedAgain = [&](int walks) {
        for (int i = 0; i < 1000 && !(running.Index().Walks() == walks && running.Index().IsCurrent()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return running.Index().Walks() == walks;
    };
    struct Unmount {
        std::vector<std::string> points;
        ~Unmount()
        {
            for (const std::string& point : points)
                ::umount2(point.c_str(), MNT_DETACH);
        }
    } unmount;
    if (::mount("tmpfs", covered.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount here";
    unmount.points.push_back(covered);
    t.File("site/covered/over.php");
    ASSERT_TRUE(walkedAgain(2));
    ExpectSameAsWalk(running, site, "a file system mounted over a folder");
    t.File("site/covered/later.php");
    ExpectSameAsWalk(running, site, "a file made in it");

    ASSERT_EQ(0, ::mount("tmpfs", elsewhere.c_str(), "tmpfs", 0, "size=1m"));
    unmount.points.push_back(elsewhere);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(2, running.Index().Walks()) << "a mount elsewhere";

    ASSERT_EQ(0, ::umount2(covered.c_str(), MNT_DETACH));
    ASSERT_TRUE(walkedAgain(3));
    ExpectSameAsWalk(running, site, "unmounted");
}

// Stopped, the index is saved; started again, it is loaded, and what was
// changed meanwhile is in it before it answers.
TEST_F(LiveIndexTest, RestartBringsInWhatChangedWhileStopped)
{
    const std::string snapshot = t / "index.snapshot";
    TempTree tree;
    RandomChanges(tree.Root(), 5, 1000);
    {
        RunningIndex first(tree.Root(), snapshot);
        ASSERT_TRUE(first.WaitCurrent());
        RandomChanges(tree.Root(), 6, 500);
        first.Query(Searches(tree.Root())[0]);
    }
    FileIndex saved;
    ASSERT_TRUE(saved.Load(ReadBytes(snapshot)));
    EXPECT_GT(saved.Count(), 0u);
    RandomChanges(tree.Root(), 7, 2000);
    RunningIndex second(tree.Root(), snapshot);
    ASSERT_TRUE(second.WaitCurrent());
    ExpectSameAsWalk(second, tree.Root(), "after the restart");
}

// A folder passed over by a search since a time holds nothing since, as
// its entries come, change, move and go: the rows are those of a search
// that goes through every folder.
TEST(FileIndexTest, SearchesSinceATimePassOverOnlyWhatHoldsNothingSince)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % n); };
        FileIndex index;
        auto someFolder = [&] {
            FileIndex::Id at = FileIndex::kTop;
            for (int depth = pick(4); depth > 0; --depth) {
                std::vector<FileIndex::Id> folders;
                for (FileIndex::Id child : index.Children(at))
                    if (index.IsFolder(child))
                        folders.push_back(child);
                if (folders.empty())
                    break;
                at = folders[pick(static_cast<int>(folders.size()))];
            }
            return at;
        };
        auto someEntry = [&]() -> FileIndex::Id {
            const std::vector<FileIndex::Id>& children = index.Children(someFolder());
            return children.empty() ? FileIndex::kNone : children[pick(static_cast<int>(children.size()))];
        };
        for (int i = 0; i < 3000; ++i) {
            platform::FolderEntry entry;
            entry.isFolder = pick(4) == 0;
            entry.name = (entry.isFolder ? "d" : "f") + std::to_string(pick(6));
            entry.id.type = entry.isFolder ? S_IFDIR : S_IFREG;
            // The same object now and then (its inode and birth), its
            // modified time changed.
            entry.id.inode = 1 + pick(3);
            entry.id.bornNs = int64_t(2000 * entry.id.inode) * 1000000000;
            entry.modified.seconds = 1000 * (1 + pick(9));
            switch (pick(8)) {
            case 0:
                if (const FileIndex::Id id = someEntry(); id != FileIndex::kNone)
                    index.Move(id, someFolder(), entry.name);
                break;
            case 1:
                index.Remove(someEntry());
                break;
            case 2:
                if (pick(50) == 0)
                    index.Renumber();
                break;
            default:
                index.Put(someFolder(), entry);
            }
            // No folder's bound below the newest it holds.
            std::function<std::pair<TimeValue, TimeValue>(FileIndex::Id)> newest = [&](FileIndex::Id folder) {
                std::pair<TimeValue, TimeValue> found {INT64_MIN, INT64_MIN};
                for (FileIndex::Id child : index.Children(folder)) {
                    found.first = std::max(found.first, index.At(child).modified);
                    found.second = std::max(found.second, index.Created(child));
                    if (index.IsFolder(child)) {
                        const auto below = newest(child);
                        found = {std::max(found.first, below.first), std::max(found.second, below.second)};
                    }
                }
                EXPECT_GE(index.NewestBelow(folder, true), found.first) << "seed " << seed << " step " << i;
                EXPECT_GE(index.NewestBelow(folder, false), found.second) << "seed " << seed << " step " << i;
                return found;
            };
            newest(FileIndex::kTop);
            if (HasFailure())
                return;
        }
        for (const int kind : {0, 1})
            for (const TimeValue from : {2500, 4500, 8500, 9500}) {
                SizeTimeCriteria since;
                since.m_path = "/srv/";
                since.filter = {"", false};
                since.m_timeKind = kind;
                since.m_noTimeLimit = false;
                since.m_from = from;
                since.m_to = INT64_MAX;
                auto search = [&](const FolderAllowed& allowed) {
                    std::set<std::string> rows;
                    QueryIndex(index, FileIndex::kTop, since, allowed, [&](const IndexRow& row) {
                        rows.insert(row.folder + std::string(row.name));
                    });
                    return rows;
                };
                const auto everyFolder = search([](FileIndex::Id, const std::string&) { return true; });
                EXPECT_EQ(everyFolder, search({})) << "seed " << seed << " kind " << kind << " from " << from;
            }
    }
    // What is passed over: a folder whose entries are all older.
    FileIndex index;
    platform::FolderEntry old;
    old.name = "old";
    old.isFolder = true;
    old.id.type = S_IFDIR;
    old.modified.seconds = 100;
    const FileIndex::Id folder = index.Put(FileIndex::kTop, old);
    old.name = "a";
    old.isFolder = false;
    old.id.type = S_IFREG;
    old.id.inode = 2;
    index.Put(folder, old);
    EXPECT_EQ(100, index.NewestBelow(folder, true));
    EXPECT_EQ(100, index.NewestBelow(FileIndex::kTop, true));
}

// A snapshot is read only when whole and sound: a damaged one is refused,
// never followed out of its bounds or round a cycle.
TEST(FileIndexTest, DamagedSnapshotsAreRefused)
{
    FileIndex index;
    platform::FolderEntry entry;
    entry.name = "a";
    entry.id.type = S_IFDIR;
    const FileIndex::Id a = index.Put(FileIndex::kTop, entry);
    entry.name = "b.txt";
    entry.id.type = S_IFREG;
    index.Put(a, entry);
    const std::string good = index.Save();
    ASSERT_TRUE(FileIndex().Load(good));
    // An index of an empty folder has no device to keep (the fuzzer found
    // it read through a null pointer).
    ASSERT_TRUE(FileIndex().Load(FileIndex().Save()));

    const size_t header = 32;
    const size_t entrySize = sizeof(FileIndex::Entry);
    auto with = [&](size_t at, uint32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    const size_t parentOfB = header + 2 * entrySize + offsetof(FileIndex::Entry, parent);
    const size_t parentOfA = header + entrySize + offsetof(FileIndex::Entry, parent);
    const struct {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 1)},
        {"longer", good + "x"},
        {"another magic", with(0, 0x58494c57)},
        {"a name beyond the pool", with(header + 2 * entrySize + offsetof(FileIndex::Entry, nameAt), 1000)},
        {"a parent beyond the entries", with(parentOfB, 77)},
        {"a parent that is a file", with(parentOfA, 2)},
        {"its own parent", with(parentOfA, 1)},
        {"entry count beyond the bytes", with(8, 1000000)},
    };
    for (const auto& [what, bytes] : damaged) {
        FileIndex loaded;
        EXPECT_FALSE(loaded.Load(bytes)) << what;
        EXPECT_EQ(0u, loaded.Count()) << what;
    }
    // A birth time far out of range, as a damaged snapshot may hold, is no
    // time (the fuzzer found its seconds overflowing).
    platform::FolderEntry far;
    far.name = "far";
    far.id.type = S_IFREG;
    far.id.bornNs = INT64_MIN;
    EXPECT_EQ(0, index.Created(index.Put(FileIndex::kTop, far)));
}

// The bytes of an answer `fill` makes.
std::string AnswerOf(const std::function<void(AnswerWriter&)>& fill)
{
    std::string whole;
    AnswerWriter writer(AnswerStatus::Answered, [&](std::string&& bytes) { whole += bytes; });
    fill(writer);
    writer.Finish();
    return whole;
}

// An answer is read only when whole and well formed.
TEST(IndexProtocolTest, CutOrDamagedAnswersAreRefused)
{
    const std::string folder = "sub/";
    const std::string whole = AnswerOf([&](AnswerWriter& writer) {
        writer.Add({folder, "a.php", kFileRow, 10, 1234, {}});
        writer.AddRefused("secret/");
    });
    const auto answer = DecodeAnswer(whole, "/srv/");
    ASSERT_TRUE(answer);
    ASSERT_EQ(1u, answer->rows.size());
    ASSERT_EQ(1u, answer->rows[0].size());
    EXPECT_EQ("/srv/sub/a.php", answer->rows[0][0].Path());
    EXPECT_EQ(std::vector<std::string> {"/srv/secret/"}, answer->refused);
    for (size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(DecodeAnswer(whole.substr(0, size), "/srv/")) << size;
    EXPECT_FALSE(DecodeAnswer(whole + whole.substr(kAnswerHeaderBytes), "/srv/")) << "a frame after the end";
    for (const std::string& badFolder : {std::string("../"), std::string("/etc/"), std::string("a//"), std::string("a/../"), std::string("a\0b/", 4)})
        EXPECT_FALSE(DecodeAnswer(AnswerOf([&](AnswerWriter& bad) { bad.Add({badFolder, "x", kFileRow, 1, 1, {}}); }),
                                  "/srv/"))
            << badFolder;
    for (const char* badName : {"", ".", "..", "a/b"})
        EXPECT_FALSE(DecodeAnswer(AnswerOf([&](AnswerWriter& bad) { bad.Add({folder, badName, kFileRow, 1, 1, {}}); }),
                                  "/srv/"))
            << badName;

    // A large answer comes in several frames, each read on its own: a
    // folder named in one holds the rows of the next, and an answer cut
    // where a frame ends is no answer.
    constexpr int kRows = 100000;
    const std::string large = AnswerOf([&](AnswerWriter& writer) {
        for (int i = 0; i < kRows; ++i)
            writer.Add({folder, "file" + std::to_string(i), kFileRow, uint64_t(i), i, {}});
    });
    const auto many = DecodeAnswer(large, "/srv/");
    ASSERT_TRUE(many);
    std::vector<std::string> paths;
    for (const auto& batch : many->rows)
        for (const ResultRow& row : batch)
            paths.push_back(row.Path());
    ASSERT_EQ(size_t(kRows), paths.size());
    EXPECT_EQ("/srv/sub/file99999", paths.back());
    int frames = 0;
    for (size_t at = kAnswerHeaderBytes; at < large.size(); ++frames) {
        uint32_t size = 0;
        std::memcpy(&size, large.data() + at, sizeof size);
        at += sizeof size + (size & 0x7fffffff); // the top bit marks the last
        if (at < large.size()) {
            EXPECT_FALSE(DecodeAnswer(large.substr(0, at), "/srv/")) << at;
        }
    }
    EXPECT_GT(frames, 1);
}

// A row is told by what differs from the row before: every value, near or
// far, and every name, sharing a beginning or not, comes back as it was.
TEST(IndexProtocolTest, RowsComeBackAsTheyWere)
{
    struct Sent {
        std::string folder;
        std::string name;
        SizeTimeRowKind kind;
        uint64_t size;
        TimeValue time;
        platform::FileId id;
    };
    const std::string longest(255, 'n');
    const std::vector<Sent> sent = {
        {"", "abc", kFileRow, 0, 0, {0, S_IFREG, 0, 0}},
        {"", "abd", kFileRow, 127, -1, {0, S_IFREG, 5, -1}},
        {"", "ab", kFolderRow, 0, INT64_MAX, {7, S_IFDIR, UINT64_MAX, INT64_MAX}},
        {"", "b\xff\xfe", kFileRow, 128, INT64_MIN, {7, S_IFLNK, 1, INT64_MIN}},
        {"ab/", "b\xff\xfe", kFileRow, UINT64_MAX, 1700000000, {0, S_IFREG, 1, 1700000000123456789}},
        {"ab/", longest, kFileRow, 1, 1700000001, {UINT32_MAX, S_IFREG, 0, 0}},
        {"ab/", longest + "", kFileRow, 2, 1700000001, {UINT32_MAX, S_IFREG, 3, 0}},
        {"ab/", "n", kFileRow, 3, 0, {0, S_IFREG, 2, 0}},
        {"", "c", kFileRow, 4, 1, {0, S_IFREG, 9, 0}},
    };
    const auto answer = DecodeAnswer(AnswerOf([&](AnswerWriter& writer) {
                                         for (const Sent& row : sent)
                                             writer.Add({row.folder, row.name, row.kind, row.size, row.time, row.id});
                                     }),
                                     "/srv/");
    ASSERT_TRUE(answer);
    std::vector<ResultRow> rows;
    for (const auto& batch : answer->rows)
        rows.insert(rows.end(), batch.begin(), batch.end());
    ASSERT_EQ(sent.size(), rows.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        const Sent& row = sent[i];
        const std::string path = "/srv/" + row.folder + row.name + (row.kind == kFolderRow ? "/" : "");
        EXPECT_EQ(path, rows[i].Path()) << i;
        EXPECT_EQ(row.kind, rows[i].kind) << i;
        EXPECT_EQ(row.kind == kFolderRow ? 0 : static_cast<int64_t>(row.size), rows[i].number) << i;
        EXPECT_EQ(row.time, rows[i].time) << i;
        EXPECT_EQ(row.id, rows[i].id) << i;
    }
    // A name longer than a row may hold is no answer: the search walks.
    EXPECT_FALSE(DecodeAnswer(AnswerOf([&](AnswerWriter& writer) {
                                  writer.Add({"", longest + "n", kFileRow, 1, 1, {0, S_IFREG, 1, 0}});
                              }),
                              "/srv/"));
}

// What an account is told of a folder is asked of that very folder on
// disk, opened below the one before it: a folder swapped for a link (to
// a folder however open) or replaced since the index had it is not the
// index's, and its entries are not given (the search then walks).
TEST(FoldersListedTest, AsksEachFolderOfItselfOnDisk)
{
    SKIP_UNLESS_ROOT(); // takes another account's credentials
    using Verdict = FoldersListed::Verdict;
    const platform::FileAccount nobody {65534, {65534}};
    struct OwnCredentialsAfter {
        ~OwnCredentialsAfter() { platform::ResumeOwnFileCredentials(); }
    } ownCredentialsAfter;
    const struct {
        const char* what;
        const char* after; // done to the tree once indexed
        Verdict verdict;   // the first not Listed, going down to site/d
    } cases[] = {
        {"as indexed", "true", Verdict::Listed},
        {"not readable", "chmod 0311 site/d", Verdict::Refused},
        {"not searchable", "chmod 0644 site/d", Verdict::Refused},
        {"swapped for a link to an open folder", "mv site/d site/moved && ln -s ../open site/d", Verdict::Changed},
        {"replaced by another folder", "mv site/d site/moved && mkdir site/d", Verdict::Changed},
        {"gone", "rm -r site/d", Verdict::Changed},
        {"the folder searched swapped for a link", "mv site site.old && mkdir -p other/d && ln -s other site",
         Verdict::Changed},
    };
    for (const auto& [what, after, verdict] : cases) {
        TempTree t;
        ::chmod(t.Root().c_str(), 0755);
        for (const char* folder : {"open", "site", "site/d"})
            t.Folder(folder);
        t.File("open/shown.php");
        t.File("site/d/secret.php");
        FileIndex index;
        std::atomic<bool> stop {false};
        WalkProgress progress;
        FillIndex(t.Root() + "/", index, FileIndex::kTop, stop, progress);
        ASSERT_EQ(0, std::system(("cd '" + t.Root() + "' && " + after).c_str())) << what;
        // As a search of site goes: site first, then what it holds.
        FoldersListed listed(nobody, index, t.Root() + "/", IdOf(t.Root()), "site/");
        Verdict found = listed.Check(index.FindPath("site"), "");
        if (found == Verdict::Listed)
            found = listed.Check(index.FindPath("site/d"), "d/");
        EXPECT_EQ(verdict, found) << what;
    }
}

// The service, as the commands meet it.
class IndexServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ROOT(); // a root-owned socket folder, other accounts
        t.Folder("open");
        t.File("open/a.php", "12345");
        t.Folder("private");
        t.File("private/secret.php");
        t.Folder("private/deeper");
        t.File("private/deeper/more.php");
        t.Folder("passage");
        t.Folder("passage/readable");
        t.File("passage/readable/found-by-name-only.php");
        ::chmod((t / "private").c_str(), 0700);
        ::chmod((t / "passage").c_str(), 0711);
        ::chmod(t.Root().c_str(), 0755);
        root = t.Root();
        ASSERT_TRUE(platform::MakeFolder(kIndexRunFolder, {0755, std::nullopt}));
        socket = IndexSocketPath(kIndexRunFolder, root + "/");
        index.emplace(root + "/", "");
        threads.emplace_back([this] { index->Run(stop, wake); });
        threads.emplace_back([this] { ServeIndex(*index, socket, stop, wake); });
        for (int i = 0; i < 1000 && !(index->IsCurrent() && Exists(socket)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(index->IsCurrent());
    }
    void TearDown() override
    {
        stop = true;
        wake.Raise();
        for (std::thread& thread : threads)
            thread.join();
    }

    // The command's output, errors and status, run as `account`.
    struct Run {
        std::string out, err;
        int status;
    };
    Run Find(const std::vector<std::string>& words, const std::string& user, const std::string& group)
    {
        const std::vector<std::string> program {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + group,
                                                "--init-groups", VSK_COMMAND, "find"};
        // Its debug lines say when the index answered.
        CommandProcess process(program, words, outputs / "out", outputs / "err",
                               {{"QT_LOGGING_RULES", "vsk.index.debug=true"}});
        const int status = process.Wait();
        return {RowsOf(ReadBytes(outputs / "out")), ReadBytes(outputs / "err"), status};
    }
    static bool Answered(const Run& run) { return run.err.find("answered by the index") != std::string::npos; }

    // The bytes of a request as sent, and the service's whole answer.
    static std::string Framed(const std::string& request)
    {
        const auto size = static_cast<uint32_t>(request.size());
        return std::string(reinterpret_cast<const char*>(&size), sizeof size) + request;
    }
    platform::UniqueFd Connect()
    {
        platform::UniqueFd fd = platform::ConnectTrusted(socket);
        EXPECT_TRUE(fd.IsOpen());
        return fd;
    }
    std::string AnswerOf(const std::string& bytes)
    {
        const platform::UniqueFd fd = Connect();
        platform::SendAll(fd.Get(), bytes, std::chrono::steady_clock::now() + std::chrono::seconds(10));
        ::shutdown(fd.Get(), SHUT_WR);
        std::string answer;
        char piece[4096];
        for (ssize_t got; (got = ::recv(fd.Get(), piece, sizeof piece, 0)) > 0;)
            answer.append(piece, static_cast<size_t>(got));
        return answer;
    }
    // The lines without their ID, in order: the index gives each folder's
    // entries in name order, a walk as the folder lists them.
    static std::string RowsOf(const std::string& out)
    {
        std::set<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.insert(line.substr(line.find('\t') + 1));
        std::string rows;
        for (const std::string& line : lines)
            rows += line + "\n";
        return rows;
    }

    TempTree t;
    TempTree outputs;
    std::string root, socket;
    std::optional<LiveIndex> index;
    std::atomic<bool> stop {false};
    platform::WakeUp wake;
    std::vector<std::thread> threads;
};

// Below the longest path a folder may be given by: another account is
// told what its own walk finds there.
TEST_F(IndexServiceTest, AnAccountSeesWhatLiesBeyondTheLongestPath)
{
    const std::string deepest = MakeDeepFolders(root + "/open", PATH_MAX + 200, "deepest.php");
    for (const auto& [user, group] : {std::pair {"nobody", "nogroup"}, std::pair {"root", "root"}}) {
        const Run indexed = Find({root}, user, group);
        const Run walked = Find({"--no-index", root}, user, group);
        EXPECT_TRUE(Answered(indexed)) << user << ": " << indexed.err;
        EXPECT_EQ(walked.out, indexed.out) << user;
        EXPECT_NE(std::string::npos, indexed.out.find("deepest.php")) << user;
        EXPECT_EQ(std::string::npos, indexed.err.find("/open/")) << user << ": " << indexed.err;
    }
}

// Another account learns from the index only what it could list itself:
// the same rows, the same folders named as not listed, the same status as
// its own walk; root sees all.
TEST_F(IndexServiceTest, AnAccountSeesOnlyWhatItCouldListItself)
{
    for (const auto& [user, group] : {std::pair {"nobody", "nogroup"}, std::pair {"root", "root"}}) {
        const Run indexed = Find({root}, user, group);
        const Run walked = Find({"--no-index", root}, user, group);
        EXPECT_TRUE(Answered(indexed)) << user << ": " << indexed.err;
        EXPECT_FALSE(Answered(walked)) << user;
        EXPECT_EQ(walked.out, indexed.out) << user;
        EXPECT_EQ(walked.status, indexed.status) << user;
        const bool root = std::string(user) == "root";
        EXPECT_EQ(root, indexed.out.find("secret.php") != std::string::npos) << user;
        EXPECT_EQ(root, indexed.out.find("found-by-name-only") != std::string::npos) << user;
        EXPECT_NE(std::string::npos, indexed.out.find("a.php")) << user;
    }
    const Run indexed = Find({root}, "nobody", "nogroup");
    EXPECT_NE(std::string::npos, indexed.err.find(root + "/private: Permission denied")) << indexed.err;
    EXPECT_NE(std::string::npos, indexed.err.find(root + "/passage: Permission denied")) << indexed.err;
    // A folder it may read below one it may only pass through, searched by
    // its path, as its walk does; one below a folder it may not pass
    // through is not even asked of the index.
    for (const auto& [folder, answered] : {std::pair {"passage/readable", true}, std::pair {"private/deeper", false}}) {
        const Run below = Find({root + "/" + folder}, "nobody", "nogroup");
        const Run walkedBelow = Find({"--no-index", root + "/" + folder}, "nobody", "nogroup");
        EXPECT_EQ(answered, Answered(below)) << folder << ": " << below.err;
        EXPECT_EQ(walkedBelow.out, below.out) << folder;
        EXPECT_EQ(walkedBelow.status, below.status) << folder;
    }
}

// Whether the index holds a folder is told only to an account that may
// reach it: asked of folders inside one it may not pass through, it is
// told the same whether they are there or not. Root is told which.
TEST_F(IndexServiceTest, NoAccountLearnsWhatLiesWhereItMayNotLook)
{
    const auto statusOf = [&](const std::string& folder, bool asNobody) {
        std::optional<AnswerStatus> status;
        std::thread asker([&] {
            // This thread alone takes nobody's ids; the service learns them
            // from the socket.
            if (asNobody && (::syscall(SYS_setresgid, -1, 65534, -1) != 0 || ::syscall(SYS_setresuid, -1, 65534, -1) != 0))
                return;
            const auto answer = DecodeAnswer(AnswerOf(Framed(EncodeRequest(Searches(root)[0], folder))), root + "/");
            if (answer)
                status = answer->status;
        });
        asker.join();
        return status;
    };
    EXPECT_EQ(AnswerStatus::Answered, statusOf("private/deeper/", false));
    EXPECT_EQ(AnswerStatus::NotIndexed, statusOf("private/nowhere/", false));
    EXPECT_EQ(AnswerStatus::NotIndexed, statusOf("private/deeper/", true));
    EXPECT_EQ(AnswerStatus::NotIndexed, statusOf("private/nowhere/", true));
    EXPECT_EQ(AnswerStatus::Answered, statusOf("passage/readable/", true));
}

// What the index found is deleted as what a walk found: the same objects,
// known by their ids.
TEST_F(IndexServiceTest, FindDeletesWhatTheIndexFound)
{
    const Run deleted = Find({"-t", ".php", "--delete", root}, "root", "root");
    EXPECT_EQ(0, deleted.status) << deleted.err;
    EXPECT_NE(std::string::npos, deleted.err.find("成功删除：4个，失败：0 个")) << deleted.err;
    for (const char* file : {"open/a.php", "private/secret.php", "private/deeper/more.php",
                             "passage/readable/found-by-name-only.php"})
        EXPECT_FALSE(Exists(t / file)) << file;
    EXPECT_TRUE(Exists(t / "private/deeper"));
}

// The size/time page asks the index too, and says so; a search by access
// time walks.
TEST_F(IndexServiceTest, ThePageSaysWhenTheIndexAnswered)
{
    FakeUi ui;
    SizeTimePage page;
    page.Create(res::IDD_SIZE_TIME_PAGE, nullptr);
    PageDriver drive {page};
    drive.Type(res::IDC_PATH, root);
    drive.Click(res::IDC_START);
    drive.WaitIdle();
    EXPECT_EQ("查找完毕!结果来自索引，未扫描文件夹。发现符合要求的条目数:4个。", drive.Text(res::IDC_STATUS));
    ASSERT_EQ(4, page.Model().Count());
    EXPECT_EQ("a.php", page.Model().Text(0, 1));

    FindControlAs<QAbstractButton>(&page, res::IDC_TIME_ACCESSED)->click();
    drive.Click(res::IDC_START);
    drive.WaitIdle();
    EXPECT_EQ("查找完毕!一共扫描文件夹:5个，文件4个。发现符合要求的条目数:4个。", drive.Text(res::IDC_STATUS));
}

// Hostile or broken clients end alone: the service answers the next.
TEST_F(IndexServiceTest, BadClientsNeverStopTheService)
{
    SizeTimeCriteria byAccess = Searches(root)[0];
    byAccess.m_timeKind = 2;
    const std::string malformed = AnswerWithout(AnswerStatus::Malformed);
    const struct {
        const char* what;
        std::string bytes;
        std::string answer;
    } clients[] = {
        {"too long", Framed(std::string(kMostRequestBytes + 1, 'x')), malformed},
        {"garbage", Framed("garbage"), malformed},
        {"a folder out of the tree", Framed(EncodeRequest(Searches(root)[0], "../")), malformed},
        {"by access time", Framed(EncodeRequest(byAccess, "")), malformed},
        {"cut short", Framed(EncodeRequest(Searches(root)[0], "")).substr(0, 20), ""},
        {"nothing", "", ""},
    };
    // One that connects and then says nothing holds a thread of its own.
    std::vector<platform::UniqueFd> silent;
    silent.push_back(Connect());
    for (const auto& [what, bytes, expected] : clients)
        EXPECT_EQ(expected, AnswerOf(bytes)) << what;
    auto ask = [&] {
        RowQueue queue;
        RowSink sink(queue);
        WalkProgress progress;
        const bool answered = AskIndex(Searches(root)[0], progress, sink);
        sink.Flush();
        return answered ? queue.Take().size() : 0;
    };
    EXPECT_EQ(4u, ask());
    // With every thread held by silent clients, the next is told at once
    // and walks; once they go, it is answered again.
    while (silent.size() < kMostIndexClients)
        silent.push_back(Connect());
    // Once the service has taken them all (it looks a few times a second),
    // the next is told at once.
    bool toldAtOnce = false;
    for (int tries = 0; tries < 50 && !toldAtOnce; ++tries) {
        const auto start = std::chrono::steady_clock::now();
        const size_t rows = ask();
        toldAtOnce = rows == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(1);
        if (!toldAtOnce)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(toldAtOnce);
    silent.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(4u, ask());
}

} // namespace
