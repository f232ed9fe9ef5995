/*
 * Tests the permission search against real POSIX access lists that libacl writes onto files in
 * temporary trees; tests that change ownership run only as root. AccessTest checks
 * ReadAccessEntries, HoldsEntry and ResolveAccount for one path and account at a time, under both
 * attribute-reading modes. PermissionWalkTest runs WalkPermission over a tree into a RowQueue.
 * PermissionPageTest drives the Qt page through PageDriver while FakeUi records message boxes,
 * opened and revealed paths, and supplies the export's save path.
 */
#include "core/display_text.h"
#include "core/file_services.h"
#include "fake_ui.h"
#include "page_driver.h"
#include "permission/access_match.h"
#include "permission/permission_page.h"
#include "permission/permission_walk.h"
#include "resources/resource_ids.h"
#include "temp_tree.h"
#include "ui/result_view.h"

#include <QHeaderView>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace res;

// Sets an access list in the short text form of setfacl.
void SetAcl(const std::string& path, const char* text, acl_type_t type = ACL_TYPE_ACCESS)
{
    // acl_from_text gives null on text it cannot parse, which fails here before anything is
    // written to the file.
    acl_t acl = acl_from_text(text);
    ASSERT_NE(acl, nullptr) << text;
    // A default list can be set only on a folder, so files keep the access type.
    ASSERT_EQ(0, acl_set_file(path.c_str(), type, acl)) << text;
    acl_free(acl);
}

// chown to another owner needs root; without it these asserts fail the test rather than skipping
// it.
void Own(const std::string& path, uid_t uid, gid_t gid, mode_t mode)
{
    ASSERT_EQ(0, ::chown(path.c_str(), uid, gid));
    ASSERT_EQ(0, ::chmod(path.c_str(), mode));
}

// "nobody" is a user only, "nogroup" a group only, "daemon" both.
TEST(AccessTest, RulesOnRealAccessLists)
{
    SKIP_UNLESS_ROOT();
    TempTree t;
    const std::string namedNoRights = t.File("named-no-rights");
    Own(namedNoRights, 0, 0, 0600);
    SetAcl(namedNoRights, "u::rw-,u:nobody:---,g::---,m::---,o::---");
    const std::string otherReads = t.File("other-reads");
    Own(otherReads, 0, 0, 0604);
    const std::string otherNothing = t.File("other-nothing");
    Own(otherNothing, 0, 0, 0600);
    const std::string groupDaemon = t.File("group-daemon");
    Own(groupDaemon, 0, 0, 0600);
    SetAcl(groupDaemon, "u::rw-,g::---,g:daemon:r--,m::r--,o::---");
    const std::string userDaemon = t.File("user-daemon");
    Own(userDaemon, 0, 0, 0600);
    SetAcl(userDaemon, "u::rw-,u:daemon:r--,g::---,m::r--,o::---");
    const std::string ownerNothing = t.File("owner-nothing");
    Own(ownerNothing, 0, 0, 0000);
    const std::string guestsDenied = t.File("guests-denied");
    Own(guestsDenied, 0, 0, 0600);
    SetAcl(guestsDenied, "u::rw-,g::---,g:nogroup:---,m::---,o::---");
    const std::string usersGroup = t.File("users-owning-group");
    // The users case below expects a match through this owning group alone, with no extended list
    // on the file.
    Own(usersGroup, 0, 100, 0640);
    const std::string folderDefault = t.Folder("default-only");
    Own(folderDefault, 0, 0, 0700);
    // Only the default list names nobody; the folder's access list is just its mode bits.
    SetAcl(folderDefault, "u::rwx,u:nobody:r-x,g::---,m::r-x,o::---", ACL_TYPE_DEFAULT);
    // Longer than the first read's room: read again with more.
    const std::string longList = t.File("long-list");
    std::string longText = "u::rw-,";
    // The hundred numbered users come before nobody, so a match on nobody shows the whole list was
    // read, not just the first part.
    for (int uid = 2000; uid < 2100; ++uid)
        longText += "u:" + std::to_string(uid) + ":r--,";
    SetAcl(longList, (longText + "u:nobody:r--,g::---,m::r--,o::---").c_str());

    struct Case {
        std::string path;
        const char* account;
        int expected;
    };
    // The expectations encode how names map: Everyone, in any case, matches only an other entry
    // that grants something; SYSTEM matches root as owner, so it fails on mode 0000 and matches
    // rw-; Administrators finds nothing where the group has no rights; Guests matches only
    // guestsDenied, whose one named entry is the group nogroup; an unknown or empty name gives no
    // match.
    const Case cases[] = {
        {namedNoRights, "nobody", 1},      // a named entry counts whatever it grants
        {namedNoRights, "Everyone", 0},
        {otherReads, "Everyone", 1},
        {otherReads, "EVERYONE", 1},
        {otherNothing, "everyone", 0},     // a base entry must grant something
        {otherReads, "Guests", 0},         // membership is not expanded
        {groupDaemon, "daemon", 1},        // a name that is both: either entry counts
        {userDaemon, "daemon", 1},
        {otherNothing, "daemon", 0},
        {ownerNothing, "SYSTEM", 0},
        {otherNothing, "system", 1},       // root owns it with rw-
        {otherNothing, "Administrators", 0},
        {guestsDenied, "Guests", 1},
        {usersGroup, "users", 1},
        {folderDefault, "nobody", 1},      // only in the folder's default list
        {folderDefault + "/", "nobody", 1},
        {longList, "nobody", 1},
        {longList, "Everyone", 0},
        {otherReads, "no-such-account-3f9a", 0},
        {otherReads, "", 0},
        {t / "missing", "Everyone", 0},    // cannot be read
    };
    // Both ways of reading the lists: getxattrat relative to the folder,
    // and through /proc as on kernels before 6.13.
    for (const bool throughProc : {false, true}) {
        // The mode is one process-wide switch, so every case in the inner loop runs under the
        // value set here.
        platform::ReadAttributesThroughProc(throughProc);
        for (const Case& c : cases) {
            std::vector<platform::AclEntry> entries;
            // A failed read counts as no match, which is how the missing path yields 0; a fresh
            // vector keeps entries from leaking between cases.
            const bool read = platform::ReadAccessEntries(c.path, entries);
            EXPECT_EQ(read && HoldsEntry(entries, ResolveAccount(c.account)), c.expected == 1)
                << c.path << " " << c.account << throughProc;
        }
    }
    // Restores the getxattrat mode so later tests in the process do not inherit the /proc path.
    platform::ReadAttributesThroughProc(false);
}

TEST(PermissionWalkTest, ListsWhatNamesTheAccountAndWalksEverything)
{
    SKIP_UNLESS_ROOT();
    TempTree t;
    Own(t.Root(), 0, 0, 0755);
    SetAcl(t.Root(), "u::rwx,u:nobody:r-x,g::r-x,m::r-x,o::r-x"); // never listed itself
    t.Folder("plain");
    Own(t / "plain", 0, 0, 0700);
    t.Folder("plain/inner");
    Own(t / "plain/inner", 0, 0, 0700);
    // inner names nobody with no rights yet is still expected as a folder row.
    SetAcl(t / "plain/inner", "u::rwx,u:nobody:---,g::---,m::---,o::---");
    t.File("plain/inner/file");
    Own(t / "plain/inner/file", 0, 0, 0600);
    SetAcl(t / "plain/inner/file", "u::rw-,u:nobody:r--,g::---,m::r--,o::---");
    // plain and other name no one, so they are walked and counted but never listed.
    t.File("plain/other");
    Own(t / "plain/other", 0, 0, 0600);
    // Links have no list of their own: none is read through them, to a
    // listed file inside or to one outside the tree.
    TempTree elsewhere;
    const std::string outside = elsewhere.File("secret");
    SetAcl(outside, "u::rw-,u:nobody:r--,g::---,m::r--,o::---");
    t.Link(t / "plain/inner/file", "plain/link-inside");
    t.Link(outside, "plain/link-outside");

    RowQueue queue;
    WalkProgress progress;
    // Never set, so each walk runs to its end.
    std::atomic<bool> stop {false};
    {
        // Each sink lives in its own block so it is gone before queue.Take; the third walk keeps
        // its sink alive and calls Flush instead.
        RowSink sink(queue);
        WalkPermission(t.Root() + "/", "nobody", stop, progress, sink);
    }
    const std::vector<ResultRow> rows = queue.Take();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Path(), t / "plain/inner");
    EXPECT_EQ(rows[0].kind, kPermissionFolderRow);
    EXPECT_EQ(rows[1].Path(), t / "plain/inner/file");
    // The root is not counted: the folders are plain and inner, and the four files are file, other
    // and both links, so links are counted though never listed.
    EXPECT_EQ(progress.m_folders.load(), 2);
    EXPECT_EQ(progress.m_files.load(), 4);

    // An id names what its user or group would.
    {
        RowSink sink(queue);
        WalkPermission(t.Root() + "/", "65534", stop, progress, sink);
    }
    EXPECT_EQ(queue.Take().size(), 2u);

    RowSink sink(queue);
    WalkPermission(t.Root() + "/", "no-such-account-3f9a", stop, progress, sink);
    sink.Flush();
    EXPECT_TRUE(queue.Take().empty());
}

class PermissionPageTest : public ::testing::Test {
protected:
    // Members are built in declared order, so FakeUi exists before the page, and the driver refers
    // to a page that outlives it.
    PermissionPageTest() { page.Create(IDD_PERMISSION_PAGE, nullptr); }

    // WaitIdle pumps events until the page stops being busy, so rows and status are in place when
    // Search returns.
    void Search(const std::string& folder, const std::string& account)
    {
        drive.Type(IDC_PATH, folder);
        drive.Type(IDC_ACCOUNT, account);
        drive.Click(IDC_START);
        drive.WaitIdle();
    }

    FakeUi ui;
    PermissionPage page;
    PageDriver drive {page};
    TempTree t;
};

TEST_F(PermissionPageTest, DefaultsPresetsAndChecks)
{
    EXPECT_EQ(drive.Text(IDC_ACCOUNT), "Everyone");
    EXPECT_EQ(drive.Text(IDC_STATUS), "功能描述：查找指定用户拥有权限的文件/文件夹。");
    auto* presets = FindControlAs<QComboBox>(&page, IDC_ACCOUNT_PRESETS);
    ASSERT_EQ(presets->count(), 6);
    EXPECT_EQ(presets->itemText(3).toStdString(), "Administrators");

    // Shown so that the account edit can actually take focus when the last preset clears it.
    page.show();
    emit presets->activated(5); // 其他
    EXPECT_EQ(drive.Text(IDC_ACCOUNT), "");
    EXPECT_EQ(page.focusWidget(), FindControl(&page, IDC_ACCOUNT));
    emit presets->activated(2);
    EXPECT_EQ(drive.Text(IDC_ACCOUNT), "Users");

    // Stop before any search: no text, no box.
    page.StopSearch();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(drive.Text(IDC_STATUS), "功能描述：查找指定用户拥有权限的文件/文件夹。");

    // A relative path gets an information box. An absolute path that does not exist gets a
    // warning, and the path edit gains a trailing slash.
    drive.Type(IDC_PATH, "x");
    drive.Click(IDC_START);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "监控路径不正确，请选择正确的路径！");
    EXPECT_EQ(ui.messages[0].icon, ui::BoxIcon::Information);
    drive.Type(IDC_PATH, t / "missing");
    drive.Click(IDC_START);
    EXPECT_EQ(ui.messages.back().text, "输入路径不正确，请输入正确的路径！");
    EXPECT_EQ(ui.messages.back().icon, ui::BoxIcon::Warning);
    EXPECT_EQ(drive.Text(IDC_PATH), t / "missing/");
}

TEST_F(PermissionPageTest, RowsDetailsOpenAndExportAfterSort)
{
    t.Folder("img");
    t.File("img/a.gif");
    t.File("b.txt");
    for (const char* name : {"", "/img", "/img/a.gif", "/b.txt"})
        ::chmod((t.Root() + name).c_str(), 0755);
    Search(t.Root(), "Everyone");
    ASSERT_EQ(page.Model().Count(), 3);
    EXPECT_EQ(drive.Text(IDC_STATUS).rfind("查找完毕!", 0), 0u);

    emit page.View()->horizontalHeader()->sectionClicked(1); // by name
    std::vector<std::string> names;
    for (int row = 0; row < 3; ++row)
        names.push_back(page.Model().Text(row, 1));
    EXPECT_EQ(names, (std::vector<std::string> {"a.gif", "b.txt", "img"}));

    ui.savePath = t / "export.txt";
    page.Export();
    // The expected text is built from the model after the sort, so its line order follows the name
    // column; each line ends in CRLF.
    std::string expected = "ID\t\xC3\xFB\xB3\xC6\t\xC2\xB7\xBE\xB6\t\xC0\xE0\xD0\xCD\t\xC8\xA8\xCF\xDE\r\n";
    for (int row = 0; row < 3; ++row) {
        const bool folder = page.Model().Text(row, 1) == "img";
        expected += page.Model().Text(row, 0) + "\t" + page.Model().Text(row, 1) + "\t" + page.Model().Text(row, 2)
            + (folder ? "\t\xCE\xC4\xBC\xFE\xBC\xD0\t" : "\t\xCE\xC4\xBC\xFE\t") + "Everyone\r\n";
    }
    EXPECT_EQ(ReadBytes(t / "export.txt"), expected);
    // Folder paths in the path column end with a slash.
    EXPECT_EQ(page.Model().Text(0, 2), t / "img/");

    // After the name sort, row 2 is the img folder and is opened; with a.gif also selected, a.gif
    // is revealed, and the details box describes row 0.
    drive.Select({2});
    page.RunCommand(ID_CACLS_OPEN);
    EXPECT_EQ(ui.opened.back(), t / "img/");
    drive.Select({0, 2});
    page.RunCommand(ID_CACLS_OPEN);
    EXPECT_EQ(ui.revealed.back(), t / "img/a.gif");
    page.RunCommand(ID_CACLS_DETAILS);
    EXPECT_EQ(ui.messages.back().text,
              "ID:" + page.Model().Text(0, 0) + "\n\n类型:文件\n\n文件名:a.gif(权限拥有者:Everyone)\n\n路径:" + t / "img/a.gif");
    EXPECT_EQ(ui.messages.back().icon, ui::BoxIcon::Warning);
}

// 查找内容 asks what the account can really do: the rows say yes or no and
// why, the reason column shows, and the export carries it.
TEST_F(PermissionPageTest, WhatAnAccountCanReallyDo)
{
    SKIP_UNLESS_ROOT(); // files of another owner
    ::chmod(t.Root().c_str(), 0755);
    const std::string own = t.File("own.php");
    ::chown(own.c_str(), 33, 33); // www-data
    ::chmod(own.c_str(), 0644);
    t.Folder("locked");
    ::chmod((t / "locked").c_str(), 0700);
    ::chmod(t.File("locked/open.php").c_str(), 0666);
    ::chmod(t.File("closed.php").c_str(), 0644);
    // The reason column stays hidden until a search asks about an access kind.
    EXPECT_TRUE(page.View()->isColumnHidden(5));

    FindControlAs<QComboBox>(&page, IDC_ACCESS_KIND)->setCurrentIndex(2); // 可写
    Search(t.Root(), "www-data");
    // closed.php is absent because none of its entries grants write; open.php grants write to
    // others but is judged not writable because locked, owned by root with 0700, cannot be
    // entered.
    ASSERT_EQ(page.Model().Count(), 2) << drive.Text(IDC_STATUS);
    EXPECT_FALSE(page.View()->isColumnHidden(5));
    std::map<std::string, std::pair<std::string, std::string>> rows;
    for (int row = 0; row < 2; ++row)
        rows[page.Model().Text(row, 1)] = {page.Model().Text(row, 4), page.Model().Text(row, 5)};
    EXPECT_EQ(rows["own.php"], (std::pair<std::string, std::string> {"可写", "所有者 www-data rw-"}));
    EXPECT_EQ(rows["open.php"], (std::pair<std::string, std::string> {"不可写", "上级文件夹 " + t / "locked" + " 不可进入"}));

    ui.savePath = t / "export.txt";
    page.Export();
    // With the reason column shown, the export header gains a sixth column.
    EXPECT_EQ(ReadBytes(t / "export.txt").rfind(GbkLines("ID\t名称\t路径\t类型\t权限\t依据\n"), 0), 0u);

    FindControlAs<QComboBox>(&page, IDC_ACCESS_KIND)->setCurrentIndex(1); // 可读
    // An unknown account ends in a message box naming it instead of an empty result.
    Search(t.Root(), "no-such-account-7a1");
    EXPECT_EQ(ui.messages.back().text, "找不到用户或组：no-such-account-7a1");
}

} // namespace
