#include "core/file_services.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Everything that can stand in the way of removing a tree, and two things
// that lie outside it and must survive.
TEST(DeletionTest, RemovesHostileTreeAndNothingOutside)
{
    TempTree t;
    const std::string outside = t.Folder("outside");
    const std::string keep = t.File("outside/keep.txt");
    const std::string tree = t.Folder("tree");
    ::chmod(t.File("tree/read-only").c_str(), 0444);
    t.Folder("tree/.hidden");
    t.File("tree/.hidden/inside");
    const std::string immutable = t.File("tree/immutable");
    const std::string appendOnly = t.File("tree/append-only");
    t.Link(outside, "tree/link-to-outside");
    t.Link(keep, "tree/link-to-file");
    t.Link(t / "nowhere", "tree/dangling");
    ASSERT_EQ(0, ::mkfifo((t / "tree/fifo").c_str(), 0644));
    t.File("tree/bad\xFF\xFEname");
    t.Folder("tree/locked");
    t.File("tree/locked/inside");
    ::chmod((t / "tree/locked").c_str(), 0);
    MakeDeepFolders(t / "tree", 5000);
    const bool flagsSet = SetInodeFlags(immutable, FS_IMMUTABLE_FL) && SetInodeFlags(appendOnly, FS_APPEND_FL);

    EXPECT_TRUE(DeleteFound(t.Root() + "/", tree, IdOf(tree)));
    EXPECT_FALSE(Exists(tree));
    EXPECT_TRUE(Exists(keep));
    EXPECT_TRUE(Exists(outside));
    if (!flagsSet)
        GTEST_SKIP() << "immutable and append-only flags cannot be set here; the rest passed";
}

TEST(DeletionTest, RemovesWhatItIsAskedAndRefusesTheRest)
{
    TempTree t;
    const std::string root = t.Root() + "/";
    const std::string file = t.File("f");
    const std::string folder = t.Folder("d");
    const std::string target = t.File("target");
    const std::string link = t.Link(target, "link");
    const std::string folderLink = t.Link(folder, "folder-link");

    EXPECT_FALSE(DeleteFound(root, "", IdOf(file)));
    EXPECT_FALSE(DeleteFound("/", "/", IdOf("/")));
    EXPECT_FALSE(DeleteFound(root, t / "missing", IdOf(file)));
    EXPECT_TRUE(Exists(folder));
    EXPECT_TRUE(Exists(file));

    EXPECT_TRUE(DeleteFound(root, file, IdOf(file)));
    EXPECT_FALSE(Exists(file));
    // A link goes as a link, to a file or to a folder.
    EXPECT_TRUE(DeleteFound(root, link, IdOf(link)));
    EXPECT_TRUE(DeleteFound(root, folderLink, IdOf(folderLink)));
    EXPECT_FALSE(Exists(link));
    EXPECT_FALSE(Exists(folderLink));
    EXPECT_TRUE(Exists(target));
    EXPECT_TRUE(Exists(folder));
}

TEST(DeletionTest, StopsAtAnotherFileSystem)
{
    SKIP_UNLESS_ROOT();
    TempTree t;
    const std::string tree = t.Folder("tree");
    const std::string mount = t.Folder("tree/mnt");
    if (::mount("none", mount.c_str(), "tmpfs", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount here";
    t.File("tree/mnt/on-other-fs");
    const std::string root = t.Root() + "/";
    EXPECT_FALSE(DeleteFound(root, tree, IdOf(tree)));
    EXPECT_TRUE(Exists(t / "tree/mnt/on-other-fs"));
    EXPECT_FALSE(DeleteFound(root, mount, IdOf(mount))); // the mount point itself
    EXPECT_TRUE(Exists(t / "tree/mnt/on-other-fs"));
    ::umount(mount.c_str());
    EXPECT_TRUE(DeleteFound(root, tree, IdOf(tree)));
}

TEST(DeletionTest, OnlyTheObjectTheSearchSaw)
{
    TempTree t;
    const std::string root = t.Folder("root") + "/";
    const std::string file = t.File("root/f", "first");
    const platform::FileId seen = IdOf(file);

    // Another file under the same name: not the one found, so it stays.
    ASSERT_EQ(0, std::rename(t.File("root/g", "second").c_str(), file.c_str()));
    EXPECT_FALSE(DeleteFound(root, file, seen));
    EXPECT_EQ(ReadBytes(file), "second");

    EXPECT_TRUE(DeleteFound(root, file, IdOf(file)));
    EXPECT_FALSE(Exists(file));

    t.Folder("root/d");
    t.File("root/d/inner");
    EXPECT_TRUE(DeleteFound(root, root + "d/", IdOf(t / "root/d")));
    EXPECT_FALSE(Exists(t / "root/d"));
}

// Rows whose path, read now, leads outside the searched folder: through a
// link that was there all along, a folder swapped for a link after the
// search, or "..". Each names the very object outside, so only refusing
// to follow anything keeps it.
TEST(DeletionTest, NeverReachesOutsideTheSearchedFolder)
{
    TempTree t;
    const std::string root = t.Folder("root") + "/";
    t.Folder("outside");
    const std::string keep = t.File("outside/keep.txt");
    t.Link(t / "outside", "root/link");
    t.Folder("root/sub");
    const std::string moved = t.File("root/sub/found.txt");
    const platform::FileId movedId = IdOf(moved);
    ASSERT_EQ(0, std::rename((t / "root/sub").c_str(), (t / "moved-out").c_str()));
    t.Link(t / "moved-out", "root/sub");

    struct Case {
        std::string path;
        std::string target; // what the path reaches when links are followed
        platform::FileId id;
    };
    const Case cases[] = {
        {root + "link/keep.txt", keep, IdOf(keep)},
        {root + "sub/found.txt", t / "moved-out/found.txt", movedId},
        {root + "../outside/keep.txt", keep, IdOf(keep)},
        {t / "outside/keep.txt", keep, IdOf(keep)}, // not below the root at all
        {root + "link/", t / "outside", IdOf(t / "outside")},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(DeleteFound(root, c.path, c.id)) << c.path;
        EXPECT_TRUE(Exists(c.target)) << c.path;
    }
    // The link itself is an entry of the tree and goes as a link.
    EXPECT_TRUE(DeleteFound(root, root + "link", IdOf(t / "root/link")));
    EXPECT_FALSE(Exists(t / "root/link"));
    EXPECT_TRUE(Exists(keep));
}

// A FIFO and a device node in an append-only folder cannot be removed; the
// deletion must fail without opening them (an open blocks on a FIFO and
// can set off a device).
TEST(DeletionTest, NeverOpensSpecialFiles)
{
    SKIP_UNLESS_ROOT();
    TempTree t;
    const std::string root = t.Folder("root") + "/";
    const std::string fifo = t / "root/fifo";
    const std::string device = t / "root/null";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (!SetInodeFlags(t / "root", FS_APPEND_FL))
        GTEST_SKIP() << "the append-only flag cannot be set here";
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(::inotify_add_watch(watcher, fifo.c_str(), IN_OPEN), 0);
    if (haveDevice) {
        ASSERT_GE(::inotify_add_watch(watcher, device.c_str(), IN_OPEN), 0);
    }

    EXPECT_FALSE(DeleteFound(root, fifo, IdOf(fifo)));
    if (haveDevice) {
        EXPECT_FALSE(DeleteFound(root, device, IdOf(device)));
    }
    char events[4096];
    EXPECT_LT(::read(watcher, events, sizeof events), 0) << "a special file was opened";
    ::close(watcher);
    EXPECT_TRUE(Exists(fifo));
}

// While the tree is removed, another thread keeps exchanging one of its
// folders with a link to a folder outside. Whatever the timing, nothing
// outside may go.
TEST(DeletionTest, SwappedLinkNeverLeadsOutside)
{
    TempTree t;
    const std::string canary = t.Folder("canary");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 20; ++i)
            t.File("canary/alive" + std::to_string(i));
        const std::string tree = t.Folder("tree");
        for (int i = 0; i < 20; ++i)
            t.File("tree/f" + std::to_string(i));
        t.Folder("tree/sub");
        for (int i = 0; i < 20; ++i)
            t.File("tree/sub/f" + std::to_string(i));
        t.Link(canary, "tree/sublink");

        std::atomic<bool> done {false};
        std::atomic<int> swaps {0};
        std::thread swapper([&] {
            const std::string sub = t / "tree/sub", link = t / "tree/sublink";
            while (!done) {
                ::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
                ++swaps;
            }
        });
        while (swaps < 10)
            std::this_thread::yield();
        DeleteFound(t.Root() + "/", tree, IdOf(tree));
        done = true;
        swapper.join();
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(Exists(t / ("canary/alive" + std::to_string(i)))) << "after " << rounds << " rounds";
        [[maybe_unused]] const int rc = std::system(("rm -rf '" + tree + "'").c_str());
        ++rounds;
    }
    EXPECT_GT(rounds, 0);
}

// A device node is never deleted, found itself or inside a found folder:
// a search of "/" for "null" must leave /dev/null.
TEST(DeletionTest, NeverADeviceNode)
{
    SKIP_UNLESS_ROOT();
    TempTree t;
    const std::string root = t.Root() + "/";
    const std::string node = t / "null";
    ASSERT_EQ(0, ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)));
    const std::string folder = t.Folder("dev");
    const std::string inside = folder + "/zero";
    ASSERT_EQ(0, ::mknod(inside.c_str(), S_IFCHR | 0666, makedev(1, 5)));
    EXPECT_FALSE(DeleteFound(root, node, IdOf(node)));
    EXPECT_FALSE(DeleteFound(root, folder, IdOf(folder)));
    EXPECT_TRUE(Exists(node));
    EXPECT_TRUE(Exists(inside));
}

} // namespace
