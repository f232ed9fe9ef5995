/*
 * Tests the platform layer: folder listing, bounded reads of regular files below an opened folder,
 * the folder picker, filter strings for Qt's file dialogs, starting detached programs and the
 * built-in pictures. Each test builds its own TempTree, so the tests share no files. The picker
 * test reads back what FakeUi recorded instead of showing a real dialog.
 */
#include "core/file_matching.h"
#include "core/file_services.h"
#include "fake_ui.h"
#include "platform/file_read.h"
#include "platform/folder_listing.h"
#include "platform/launch.h"
#include "resources/pictures.h"
#include "resources/resource_ids.h"
#include "temp_tree.h"
#include "ui/browse_folder.h"
#include "ui/desktop_interaction.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace {

TEST(FolderListingTest, DescribesEveryEntry)
{
    TempTree t;
    t.File("five", "12345");
    t.Folder("sub");
    t.Link(t / "sub", "to-sub");
    t.Link(t / "five", "to-five");
    t.File("bad\xFF\tname");
    const timespec times[2] = {{1000000000, 0}, {1200000000, 0}}; // access, modification
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, (t / "five").c_str(), times, 0));

    // A root given with a trailing separator still lists its entries.
    platform::FolderListing listing(t.Root() + "/");
    ASSERT_TRUE(listing.IsOpen());
    std::map<std::string, platform::FolderEntry> seen;
    platform::FolderEntry entry;
    // Entries are keyed by name, so the order the listing returns them in does not matter. A size
    // of five means neither "." nor ".." is reported.
    while (listing.Next(entry))
        seen[entry.name] = entry;
    ASSERT_EQ(seen.size(), 5u);

    const platform::FolderEntry& five = seen["five"];
    EXPECT_FALSE(five.isFolder);
    EXPECT_EQ(five.size, 5u);
    EXPECT_EQ(FileTimeToSeconds(five.accessed), 1000000000);
    EXPECT_EQ(FileTimeToSeconds(five.modified), 1200000000);
    EXPECT_GT(FileTimeToSeconds(five.created), 1200000000); // made just now
    struct stat st {};
    // lstat is used so the identity compared is that of the entry itself and not of a link target.
    ASSERT_EQ(0, ::lstat((t / "five").c_str(), &st));
    EXPECT_EQ(five.id.device, st.st_dev);
    EXPECT_EQ(five.id.inode, st.st_ino);
    // The type field holds the S_IFREG bits of st_mode.
    EXPECT_EQ(five.id.type, static_cast<uint32_t>(S_IFREG));

    EXPECT_TRUE(seen["sub"].isFolder);
    EXPECT_FALSE(seen["to-sub"].isFolder); // a link to a folder is a link
    EXPECT_TRUE(seen["to-sub"].isLink);
    EXPECT_FALSE(seen["to-five"].isFolder);
    // A name with an invalid UTF-8 byte and a tab comes back byte for byte as a map key.
    EXPECT_TRUE(seen.count("bad\xFF\tname"));

    // A sub-folder opens relative to its listing, and knows its identity.
    platform::FolderListing sub(listing, "sub");
    ASSERT_TRUE(sub.IsOpen());
    ASSERT_EQ(0, ::stat((t / "sub").c_str(), &st));
    EXPECT_EQ(sub.Id(), IdOf(t / "sub"));
    EXPECT_EQ(sub.Id().inode, st.st_ino);
    // The sub-folder is empty, so the first Next already returns false.
    EXPECT_FALSE(sub.Next(entry));

    // A missing path fails to open.
    EXPECT_FALSE(platform::FolderListing(t / "missing").IsOpen());
    // A regular file also fails to open.
    EXPECT_FALSE(platform::FolderListing(t / "five").IsOpen());
    // Below the folder opened, a link is never entered.
    EXPECT_FALSE(platform::FolderListing(listing, "to-sub").IsOpen());
    EXPECT_TRUE(platform::FolderListing(t / "to-sub").IsOpen());
}

// What the monitor's fingerprints read: a regular file below the folder,
// never through a link at any part, never waiting on a FIFO, nothing of a
// file over the bound.
TEST(RegularFileReadTest, ReadsOnlyARegularFileBelowTheFolder)
{
    TempTree t;
    t.File("file", "12345");
    t.Folder("sub");
    t.File("sub/inner", "abc");
    ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("file", (t / "link").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (t / "to-sub").c_str()), 0);
    // Every relative name below is resolved against this O_PATH folder descriptor.
    const platform::UniqueFd root(::open(t.Root().c_str(), O_PATH | O_DIRECTORY));
    using Read = platform::RegularFileRead;
    // Each case gives a relative name, the byte bound "most", the expected result and the bytes
    // the callback should collect. A bound equal to the size (5) still reads, while 4 gives
    // TooLarge without passing any bytes. A link as the last part gives NotRegular, while a link
    // in the middle or a "../" part gives Failed.
    const struct {
        const char* relative;
        uint64_t most;
        Read read;
        const char* bytes;
    } cases[] = {
        {"file", 100, Read::Read, "12345"},
        {"sub/inner", 100, Read::Read, "abc"},
        {"file", 5, Read::Read, "12345"},
        {"file", 4, Read::TooLarge, ""},
        {"fifo", 100, Read::NotRegular, ""},
        {"link", 100, Read::NotRegular, ""},
        {"to-sub/inner", 100, Read::Failed, ""},
        {"../file", 100, Read::Failed, ""},
        {"missing", 100, Read::Failed, ""},
    };
    for (const auto& c : cases) {
        std::string bytes;
        // The callback may be called more than once, so the pieces are appended.
        const Read read = platform::ReadRegularFileBeneath(root.Get(), c.relative, c.most,
                                                           [&](const char* at, size_t count) { bytes.append(at, count); });
        EXPECT_EQ(read, c.read) << c.relative;
        EXPECT_EQ(bytes, c.bytes) << c.relative;
    }
}

TEST(BrowseFolderTest, GoesThroughTheInteractionSeam)
{
    TempTree t;
    FakeUi ui;
    // With no folder picked yet, the call reports nothing chosen.
    EXPECT_EQ(BrowseForFolder(nullptr), std::nullopt); // cancelled
    ui.pickedFolder = t.Root();
    EXPECT_EQ(BrowseForFolder(nullptr, t / "missing"), t.Root());
    EXPECT_EQ(BrowseForFolder(nullptr, t.File("f")), t.Root());
    EXPECT_EQ(BrowseForFolder(nullptr, "/"), t.Root());
    // Each of the four calls records a title and an initial folder, the cancelled one included.
    ASSERT_EQ(ui.pickerTitles.size(), 4u);
    EXPECT_EQ(ui.pickerTitles[0], "请选择文件夹:");
    EXPECT_EQ(ui.pickerInitial[1], ""); // a folder that does not exist is not offered,
    EXPECT_EQ(ui.pickerInitial[2], ""); // nor a file
    // "/" exists and is a folder, so it is offered as the start.
    EXPECT_EQ(ui.pickerInitial[3], "/");
}

TEST(QtFileFilterTest, Table)
{
    // A label carrying its own parenthesised pattern is kept as it is, and a bare label gets "
    // (pattern)" appended. Filters are joined with ";;", the trailing "|" leaves no empty filter,
    // and an empty string stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"文本 (*.txt)|*.txt|所有文件(*.*)|*.*|", "文本 (*.txt);;所有文件(*.*)"},
        {"日志 (*.log)|*.log|所有文件(*.*)|*.*|", "日志 (*.log);;所有文件(*.*)"},
        {"Text|*.txt|", "Text (*.txt)"},
        {"", ""},
    };
    for (const auto& [windows, qt] : cases)
        EXPECT_EQ(ui::QtFileFilter(windows), qt) << windows;
}

TEST(StartDetachedTest, ReportsWhetherTheProgramStarted)
{
    // 0 means the program started. A failed start returns the error number, here ENOENT for a path
    // that does not exist, and an empty argument list gives a nonzero result.
    EXPECT_EQ(platform::StartDetached({"true"}), 0);
    EXPECT_EQ(platform::StartDetached({"/nonexistent/program"}), ENOENT);
    EXPECT_NE(platform::StartDetached({}), 0);
}

TEST(PicturesTest, OwnDrawings)
{
    // Without a size the banner comes at its own 688×57; given a size, it comes at that size.
    EXPECT_EQ(res::LoadBitmap(res::IDB_BANNER).size(), QSize(688, 57));
    EXPECT_EQ(res::LoadBitmap(res::IDB_BANNER, QSize(800, 70)).size(), QSize(800, 70));
    EXPECT_FALSE(res::LoadIcon(res::IDI_MAIN).isNull());
    EXPECT_FALSE(res::LoadIcon(res::IDI_ABOUT).isNull());
}

} // namespace
