/*
 * Tests for the path and file helpers. Each test builds a scratch tree with TempTree, runs a
 * helper on a table of paths or on a sequence of writes, and compares the result with what the
 * disk holds.
 */
#include "core/file_services.h"
#include "fake_ui.h"
#include "temp_tree.h"
#include "ui/browse_folder.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

TEST(FolderPartTest, Table)
{
    // Runs of slashes fold to one: "/web//img/a.gif" keeps "/web/img/", and "//" gives "/". A path
    // with no slash has no folder part, so it gives "".
    const std::pair<const char*, const char*> cases[] = {
        {"/web//img/a.gif", "/web/img/"},
        {"/web/img/", "/web/img/"},
        {"/a.gif", "/"},
        {"web/a.gif", "web/"},
        {"a.gif", ""},
        {"", ""},
        {"//", "/"},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(FolderPart(path), folder) << path;
}

TEST(PathExistsTest, FilesFoldersAndLinks)
{
    TempTree t;
    const std::string file = t.File("f");
    const std::string folder = t.Folder("d");
    const std::string toFolder = t.Link(folder, "to-d");
    const std::string dangling = t.Link(t / "gone", "dangling");
    struct Case {
        std::string path;
        int asFolder, asFile;
    };
    // Each case holds the expected result of PathExists(path, 1), which asks for a folder, and of
    // PathExists(path, 0), which asks for a file. A link to a folder counts as that folder, and a
    // dangling link counts as neither.
    const Case cases[] = {
        {file, 0, 1}, {folder, 1, 0}, {toFolder, 1, 0}, {dangling, 0, 0}, {t / "missing", 0, 0}, {"", 0, 0}, {"/", 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathExists(c.path, 1), c.asFolder) << c.path;
        EXPECT_EQ(PathExists(c.path, 0), c.asFile) << c.path;
    }
}

TEST(ResolveRawPathTest, RebuildsFromListedNames)
{
    TempTree t;
    t.Folder("Web");
    t.File("Web/x.txt");
    t.Link(t / "Web", "link");
    struct Case {
        std::string path;
        std::string raw;
        bool folder;
    };
    // The path is rebuilt from names as each folder lists them. A name differing only in case
    // therefore gives "". Links stay as written, and surplus or trailing slashes are dropped.
    const Case cases[] = {
        {t / "Web/x.txt", t / "Web/x.txt", false},
        {t.Root() + "//Web///", t / "Web", true},
        {t / "link", t / "link", true},
        {t / "link/x.txt", t / "link/x.txt", false},
        {t / "web/x.txt", "", false},  // the folder is listed as "Web"
        {t / "Web/X.txt", "", false},
        {"/", "/", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        bool folder = false;
        EXPECT_EQ(ResolveRawPath(c.path, folder), c.raw) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
    }
}

// A file of the lines `lines` (UTF-8, ending in "\n"), as the exports write.
bool WriteLines(const std::string& path, const std::string& header, const std::vector<std::string>& lines = {})
{
    // WriteLinesFile takes a line count and a callback giving line i, so the vector is handed over
    // through a lambda.
    return WriteLinesFile(path, header, lines.size(), [&](size_t i) { return lines[i]; });
}

TEST(WriteLinesFileTest, WritesGbkWithCrLf)
{
    TempTree t;
    const std::string path = t / "out.txt";
    EXPECT_TRUE(WriteLines(path, "ID\t名称\n", {"1\ta·b\n"}));
    // Header and line are converted to GBK, and each "\n" becomes "\r\n".
    EXPECT_EQ(ReadBytes(path), "ID\t\xC3\xFB\xB3\xC6\r\n1\ta\xA1\xA4" "b\r\n");

    // A second write replaces the file's contents rather than adding to them.
    EXPECT_TRUE(WriteLines(path, "new\n"));
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    // The log's way: a whole piece appended.
    EXPECT_TRUE(platform::AppendWhole(path, GbkLines("more")));
    EXPECT_EQ(ReadBytes(path), "new\r\nmore");

    // Beyond GBK: the GB18030 form; not UTF-8 at all: "?".
    EXPECT_TRUE(WriteLines(path, "a😀b\xFF" "c€"));
    EXPECT_EQ(ReadBytes(path), "a\x94\x39\xFC\x36" "b?c\x80");
}

TEST(WriteLinesFileTest, ReportsEveryFailure)
{
    TempTree t;
    // Every failure returns false rather than throwing.
    EXPECT_FALSE(WriteLines("", "text"));
    EXPECT_FALSE(WriteLines(t / "no-such-folder/out.txt", "text"));
    EXPECT_FALSE(WriteLines(t.Root(), "text")); // a folder
    EXPECT_FALSE(WriteLines("/dev/full", "text")); // a device is never written over
    EXPECT_FALSE(platform::AppendWhole(t / "no-such-folder/out.txt", "text"));
}

TEST(WriteLinesFileTest, HandlesPathsBeyondPathMax)
{
    TempTree t;
    // The path is longer than PATH_MAX. Writing, existence checks and resolving must all still
    // succeed, and the resolved path comes back unchanged as a file.
    const std::string file = MakeDeepFolders(t.Root(), 5000) + "/f.txt";
    EXPECT_TRUE(WriteLines(file, "deep"));
    EXPECT_EQ(PathExists(file, 0), 1);
    bool folder = true;
    EXPECT_EQ(ResolveRawPath(file, folder), file);
    EXPECT_FALSE(folder);
}

TEST(MakeFolderTest, MakesEveryMissingLevel)
{
    TempTree t;
    // A trailing slash is accepted. An existing folder counts as success, while a file in the way
    // or an empty path fails.
    EXPECT_TRUE(platform::MakeFolder(t / "a/b/c/"));
    EXPECT_TRUE(std::filesystem::is_directory(t / "a/b/c"));
    EXPECT_TRUE(platform::MakeFolder(t / "a/b")); // there already
    t.File("file");
    EXPECT_FALSE(platform::MakeFolder(t / "file/below"));
    EXPECT_FALSE(platform::MakeFolder(""));
}

} // namespace
