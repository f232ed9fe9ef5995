/*
 * Exercises the size-and-time search, from turning filter text into a match rule, through whole
 * walks over temporary trees, to checking what they list and count. The Walk helper runs
 * WalkSizeTime into a RowQueue through a RowSink, copies the progress counters and returns the
 * rows in the order they were queued. Relative strips the root so rows compare as short names.
 * Everything builds criteria with a filter and neither size nor time limits, which each test then
 * narrows. ListDepthFirst gives the order a single thread would produce, against which the
 * threaded walk's order is checked.
 */
#include "core/file_matching.h"
#include "size_time/size_time_walk.h"
#include "temp_tree.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

namespace {

// The table fixes the rules. A leading "*." or "." gives a lowercased extension match. Bare text
// is a name part. "*", "*.*" and "*." give an empty extension that takes every file. Only ASCII
// letters are lowercased, and text that does not start with "*." stays a name part even with a "*"
// inside it.
TEST(DeriveFilterTest, Table)
{
    struct Case {
        const char* text;
        const char* match;
        bool extension;
    };
    const Case cases[] = {
        {"*.ASP", ".asp", true}, {".Asp", ".asp", true}, {"ASP", "asp", false}, {"", "", false},
        {"*.*", "", true},       {"*.", "", true},       {"*", "", true},       {"*.a*p", ".ap", true},
        {"*.log", ".log", true}, {"报表*.TXT", "报表*.txt", false},
    };
    for (const Case& c : cases) {
        const DerivedFilter f = DeriveFilter(c.text);
        EXPECT_EQ(f.m_match, c.match) << c.text;
        EXPECT_EQ(f.m_extensionMatch, c.extension) << c.text;
    }
}

TEST(FileMatchingTest, SizeInKBAndExtension)
{
    // SizeInKB rounds up: 1 byte gives 1, 1024 gives 1, 1025 gives 2. The 5 GiB case checks that
    // no 32-bit overflow occurs: 5·2^30 / 1024 = 5·1024·1024.
    const std::pair<uint64_t, int64_t> sizes[] = {
        {0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {5ull << 30, 5 * 1024 * 1024}};
    for (const auto& [bytes, kb] : sizes)
        EXPECT_EQ(SizeInKB(bytes), kb) << bytes;
    EXPECT_TRUE(MatchExtension("default.asp", ".asp"));
    EXPECT_TRUE(MatchExtension("a.b.asp", ".asp"));
    // The extension must follow a dot in the name and end it, so a bare "asp" and "x.aspx" both
    // fail, and an empty extension never matches.
    EXPECT_FALSE(MatchExtension("asp", ".asp"));
    EXPECT_FALSE(MatchExtension("x.aspx", ".asp"));
    EXPECT_FALSE(MatchExtension("", ""));
}

// Runs a walk to its end and returns what it listed, in order.
std::vector<ResultRow> Walk(const SizeTimeCriteria& criteria, WalkProgress* progressOut = nullptr)
{
    // The inner scope ends the sink's life before Take, so anything the sink does when destroyed
    // is done before the rows are collected.
    RowQueue queue;
    WalkProgress progress;
    std::atomic<bool> stop {false};
    {
        RowSink sink(queue);
        WalkSizeTime(criteria, stop, progress, sink);
    }
    // The counters are atomics, so each is read with load and stored into the caller's copy.
    if (progressOut) {
        progressOut->m_files = progress.m_files.load();
        progressOut->m_folders = progress.m_folders.load();
    }
    return queue.Take();
}

std::vector<std::string> Relative(const std::vector<ResultRow>& rows, const std::string& root)
{
    std::vector<std::string> names;
    for (const ResultRow& row : rows)
        names.push_back(std::string(row.Path().substr(root.size() + 1)));
    return names;
}

void SetModified(const std::string& path, int64_t seconds)
{
    // Sets both the access and modification times to `seconds`. AT_SYMLINK_NOFOLLOW makes a link's
    // own times change, not its target's.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

SizeTimeCriteria Everything(const std::string& root, const char* filter = "*.*")
{
    SizeTimeCriteria c;
    c.m_path = root + "/";
    c.filter = DeriveFilter(filter);
    c.m_timeKind = 1;
    return c;
}

TEST(SizeTimeWalkTest, FiltersByExtensionAndNamePart)
{
    TempTree t;
    for (const char* name : {"default.asp", "INDEX.ASP", "asp", "x.aspx"})
        t.File(name);
    t.Folder("xABCx");
    t.File("xABCx/abc.txt");
    t.File("xABCx/other.txt");
    t.Folder("xABCx/sub.asp");

    // Files passed over by their names alone are still counted.
    WalkProgress byType;
    // Matching ignores case, so INDEX.ASP is listed, while "asp", "x.aspx" and the folder sub.asp
    // are not. All six files (four at the top, two in xABCx) are still counted.
    std::vector<std::string> listed = Relative(Walk(Everything(t.Root(), "*.asp"), &byType), t.Root());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string> {"INDEX.ASP", "default.asp"}));
    EXPECT_EQ(byType.m_files.load(), 6);

    // A name part lists folders too, each before what it holds.
    listed = Relative(Walk(Everything(t.Root(), "ABC")), t.Root());
    // No sort here: the order itself is checked. "abc.txt" matches "ABC" regardless of case, and
    // folder rows end in "/".
    EXPECT_EQ(listed, (std::vector<std::string> {"xABCx/", "xABCx/abc.txt"}));

    WalkProgress progress;
    // The extension filter lists the six files but not the two folders (xABCx and sub.asp), though
    // both folders are counted.
    EXPECT_EQ(Walk(Everything(t.Root()), &progress).size(), 6u);
    EXPECT_EQ(progress.m_files.load(), 6);
    EXPECT_EQ(progress.m_folders.load(), 2);
}

TEST(SizeTimeWalkTest, SizeBoundsInKB)
{
    TempTree t;
    // Each file is named by its byte count. In KB they are 0, 1, 1, 2, 2 and 3. So 1–2 keeps four
    // files, 0–0 puts no bound on either end, and a max of 0 leaves only the lower bound of 2.
    for (int bytes : {0, 1, 1024, 1025, 2048, 2049})
        t.File(std::to_string(bytes), std::string(static_cast<size_t>(bytes), 'x'));
    struct Case {
        int64_t min, max;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {1, 2, {"1", "1024", "1025", "2048"}},
        {0, 0, {"0", "1", "1024", "1025", "2048", "2049"}},
        {2, 0, {"1025", "2048", "2049"}},
    };
    for (const Case& c : cases) {
        SizeTimeCriteria criteria = Everything(t.Root());
        criteria.m_noSizeLimit = false;
        criteria.m_minKB = c.min;
        criteria.m_maxKB = c.max;
        std::vector<std::string> listed = Relative(Walk(criteria), t.Root());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.listed) << c.min << "-" << c.max;
    }
}

TEST(SizeTimeWalkTest, TimeBoundsIncludeTheirSecond)
{
    TempTree t;
    SetModified(t.File("before"), 999);
    SetModified(t.File("first"), 1000);
    SetModified(t.File("last"), 2000);
    SetModified(t.File("after"), 2001);
    SetModified(t.File("no-time"), 0); // a time that converts to 0 is never listed
    t.Folder("folder");
    SetModified(t / "folder", 1500);

    SizeTimeCriteria criteria = Everything(t.Root());
    criteria.m_noTimeLimit = false;
    criteria.m_from = 1000;
    criteria.m_to = 2000;
    std::vector<std::string> listed = Relative(Walk(criteria), t.Root());
    std::sort(listed.begin(), listed.end());
    // Both bounds are inclusive, so 999 and 2001 fall out. The folder at 1500 is in range but is
    // not listed under an extension filter.
    EXPECT_EQ(listed, (std::vector<std::string> {"first", "last"}));

    // Folders in name-part mode: an upper bound of 0 is no bound.
    criteria.filter = DeriveFilter("");
    criteria.m_to = 0;
    listed = Relative(Walk(criteria), t.Root());
    EXPECT_EQ(listed, (std::vector<std::string> {"folder/"}));

    // With the time limit off, everything is listed except the file whose time is 0.
    criteria.m_noTimeLimit = true;
    listed = Relative(Walk(criteria), t.Root());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string> {"after", "before", "first", "folder/", "last"}));
}

// Links are entries of their own, listed by their name and never entered:
// not a link back up the walk, not one to a folder outside, not one to "/".
TEST(SizeTimeWalkTest, LinksOddNamesAndLongPaths)
{
    TempTree t;
    t.Folder("outside");
    t.File("outside/seen-through-link");
    t.Folder("tree");
    t.Folder("tree/a");
    t.Link(t / "tree", "tree/a/loop");
    t.Link(t / "outside", "tree/to-outside");
    t.Link("/", "tree/to-root");
    t.File("tree/bad\xFF\tname");
    // The bottom of this chain has a path longer than 5000 bytes. It is built with relative calls,
    // so the walk must reach deep.txt there.
    MakeDeepFolders(t / "tree", 5000, "deep.txt");

    // The names show folders are not listed under "*.*", and that nothing behind a link (such as
    // seen-through-link) is reached.
    const std::vector<ResultRow> rows = Walk(Everything(t / "tree"));
    std::vector<std::string> names;
    for (const ResultRow& row : rows)
        names.push_back(std::string(row.Name()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {"bad\xFF\tname", "deep.txt", "loop", "to-outside", "to-root"}));
    for (const ResultRow& row : rows) {
        if (row.Name() == "deep.txt") {
            EXPECT_GT(row.Path().size(), 5000u);
        }
    }
}

// A kernel pseudo file system mounted in the tree, the device folder among
// them, is not entered; a walk that starts on one walks it. A plain tmpfs
// is entered.
TEST(SizeTimeWalkTest, PseudoFileSystemsOnlyWhenSearchedThemselves)
{
    // Mounting needs root.
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* type;
        const char* inside; // a folder with files, where the walk may start
        bool entered;
    };
    // Each case gives a file-system type, a folder inside it to start a second walk from, and
    // whether a walk from above should go in.
    const Case cases[] = {{"proc", "self/", false}, {"devtmpfs", "", false}, {"tmpfs", "", true}};
    for (const Case& c : cases) {
        TempTree t;
        t.Folder("tree");
        t.File("tree/site.php");
        const std::string mount = t.Folder("tree/mounted");
        if (::mount("none", mount.c_str(), c.type, 0, nullptr) != 0) {
            ADD_FAILURE() << "cannot mount " << c.type << " here";
            continue;
        }
        // Made after the mount, so the file lands on the mounted tmpfs and is seen only if the
        // walk enters it.
        if (std::string(c.type) == "tmpfs")
            t.File("tree/mounted/page.php");
        WalkProgress progress;
        const std::vector<ResultRow> rows = Walk(Everything(t / "tree/"), &progress);
        // Run before the unmount, from a start inside the pseudo file system, to show that such a
        // walk still lists something there.
        const size_t inside = Walk(Everything(mount + "/" + c.inside)).size();
        ::umount2(mount.c_str(), MNT_DETACH);
        // One row is site.php. The second row, page.php, appears only when the walk entered the
        // tmpfs.
        EXPECT_EQ(rows.size(), c.entered ? 2u : 1u) << c.type;
        EXPECT_EQ(progress.m_folders.load(), 1) << c.type; // the mount point is met either way
        EXPECT_GE(inside, 1u) << c.type;
    }
}

// The order a single thread walking depth first gives: each folder as the
// file system lists it, a folder before what it holds.
void ListDepthFirst(const std::string& folder, std::vector<std::string>& paths)
{
    // `folder` must end in "/". Subfolders are found by d_type, so links (DT_LNK) are listed but
    // not descended into, as the walk does.
    DIR* dir = ::opendir(folder.c_str());
    ASSERT_NE(dir, nullptr) << folder;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (e->d_type == DT_DIR) {
            paths.push_back(folder + name + "/");
            ListDepthFirst(folder + name + "/", paths);
        } else {
            paths.push_back(folder + name);
        }
    }
    ::closedir(dir);
}

// Folders are listed on several threads ahead of the rows: the rows still
// come in the walk's order, through a huge folder, more folders than are
// listed ahead, and a chain deeper than that.
TEST(SizeTimeWalkTest, RowsComeInDepthFirstListingOrder)
{
    TempTree t;
    // Forty folders with eight subfolders each, holding i % 5 files, give many small folders. A
    // 3000-file folder and a 300-level chain are added as well.
    for (int i = 0; i < 40; ++i) {
        const std::string folder = "f" + std::to_string(i);
        t.Folder(folder);
        for (int j = 0; j < 8; ++j) {
            t.Folder(folder + "/s" + std::to_string(j));
            for (int k = 0; k < i % 5; ++k)
                t.File(folder + "/s" + std::to_string(j) + "/x" + std::to_string(k));
        }
        t.File(folder + "/file");
    }
    t.Folder("huge");
    for (int i = 0; i < 3000; ++i)
        t.File("huge/n" + std::to_string(i));
    std::string chain = "chain";
    t.Folder(chain);
    for (int depth = 0; depth < 300; ++depth) {
        chain += "/d";
        t.Folder(chain);
        t.File(chain + "/leaf");
    }
    std::vector<std::string> expected;
    ListDepthFirst(t.Root() + "/", expected);

    // Several runs, because threads may finish in a different order each time, yet every run must
    // match exactly.
    for (int run = 0; run < 3; ++run) {
        WalkProgress progress;
        // The empty name part lists both folders and files, so every entry shows up in the order.
        const std::vector<ResultRow> rows = Walk(Everything(t.Root(), ""), &progress);
        std::vector<std::string> paths;
        for (const ResultRow& row : rows)
            paths.emplace_back(row.Path());
        ASSERT_EQ(paths, expected) << run;
        // Every file and folder met is counted once and listed once.
        EXPECT_EQ(progress.m_folders + progress.m_files, static_cast<int64_t>(expected.size()));
    }
}

TEST(SizeTimeWalkTest, StopEndsTheWalkAtOnce)
{
    TempTree t;
    for (int i = 0; i < 50; ++i)
        t.File("f" + std::to_string(i));
    RowQueue queue;
    WalkProgress progress;
    // Stop is set before the walk starts: nothing may be listed, and no file counted.
    std::atomic<bool> stop {true};
    RowSink sink(queue);
    WalkSizeTime(Everything(t.Root()), stop, progress, sink);
    EXPECT_TRUE(queue.Take().empty());
    EXPECT_EQ(progress.m_files.load(), 0);
}

} // namespace
