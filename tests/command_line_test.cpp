/*
 * Tests the command-line program end to end by running it as a child process and reading back its
 * status, standard output and standard error. The parameterized suite fills a real page the way a
 * user would and requires the command, given the same criteria as options, to write the page's
 * export byte for byte. Further tests cover the error messages for bad input, option parsing,
 * deleting, unreadable folders, output forms for scripts, and the watch command's JSON rows,
 * signal handling and log files.
 */
#include "cli/arguments.h"
#include "command_process.h"
#include "core/file_services.h"
#include "fake_ui.h"
#include "page_driver.h"
#include "permission/permission_page.h"
#include "resources/resource_ids.h"
#include "size_time/size_time_page.h"
#include "temp_tree.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace res;

// status is whatever CommandProcess::Wait returns; out and err hold the bytes of the captured
// files.
struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the program to its end; its output files are kept in `folder`.
CommandRun RunCommand(const std::string& folder, const std::vector<std::string>& words)
{
    // Both streams go to fixed file names in folder, so each run overwrites the previous run's
    // captures there.
    CommandProcess process(words, folder + "/stdout", folder + "/stderr");
    const int status = process.Wait();
    return {status, ReadBytes(folder + "/stdout"), ReadBytes(folder + "/stderr")};
}

// Polls every 10 ms, at most 1000 times (about ten seconds). It then checks once more, so a
// condition met during the last sleep still counts; false means the wait timed out.
bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// An ASSERT here returns only from this helper, not from the calling test.
void SetAcl(const std::string& path, const char* text)
{
    acl_t acl = acl_from_text(text);
    ASSERT_NE(acl, nullptr) << text;
    ASSERT_EQ(0, acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl)) << text;
    acl_free(acl);
}

void SetModified(const std::string& path, time_t when)
{
    // Sets access and modification time to the same value. AT_SYMLINK_NOFOLLOW makes a link get
    // its own times, not its target's.
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

// A command and the page that finds the same rows: the page filled as a
// user would, the command given the same criteria as options.
struct SameListCase {
    const char* name;
    int pageTemplate;
    std::function<void(PageDriver&, ResultPage&)> fill;
    std::vector<std::string> words; // the command, then its options; the folder is added
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const SameListCase& c, std::ostream* out)
{
    *out << c.name;
}

// Only the size/time template picks SizeTimePage; any other id gets a PermissionPage. With a null
// parent the page is a hidden top-level widget.
std::unique_ptr<ResultPage> MakePage(int pageTemplate)
{
    std::unique_ptr<ResultPage> page;
    if (pageTemplate == IDD_SIZE_TIME_PAGE)
        page = std::make_unique<SizeTimePage>();
    else
        page = std::make_unique<PermissionPage>();
    page->Create(pageTemplate, nullptr);
    return page;
}

// The no-limit control is clicked before the bounds are typed.
void TypeSizes(PageDriver& drive, const char* min, const char* max)
{
    drive.Click(IDC_NO_SIZE_LIMIT);
    drive.Type(IDC_SIZE_MIN, min);
    drive.Type(IDC_SIZE_MAX, max);
}

void TypeTimes(PageDriver& drive, ResultPage& page, int kindButton, const char* from, const char* to)
{
    // The time-kind button is clicked directly on the widget rather than through the driver.
    FindControlAs<QAbstractButton>(&page, kindButton)->click();
    drive.Click(IDC_NO_TIME_LIMIT);
    drive.Type(IDC_TIME_FROM, from);
    drive.Type(IDC_TIME_TO, to);
}

// Each case's page input mirrors its words. For example, TypesAndSizes spells options three ways
// ("-t value", "--min-size value", "--max-size=3"), so all three forms must give the page's list.
const SameListCase kSameListCases[] = {
    {"EveryFile", IDD_SIZE_TIME_PAGE, [](PageDriver&, ResultPage&) {}, {"find"}},
    {"TypesAndSizes", IDD_SIZE_TIME_PAGE,
     [](PageDriver& drive, ResultPage&) {
         drive.Type(IDC_FILTER, "*.php");
         TypeSizes(drive, "1", "3");
     },
     {"find", "-t", "*.php", "--min-size", "1", "--max-size=3"}},
    {"NamePartFindsFolders", IDD_SIZE_TIME_PAGE, [](PageDriver& drive, ResultPage&) { drive.Type(IDC_FILTER, "web"); },
     {"find", "--type=web"}},
    {"ModifiedInARange", IDD_SIZE_TIME_PAGE,
     [](PageDriver& drive, ResultPage& page) {
         TypeTimes(drive, page, IDC_TIME_MODIFIED, "2020-3-5 0:0:0", "2020-3-6 0:00:00");
     },
     {"find", "--time", "modified", "--from=2020-3-5 0:0:0", "--to", "2020-3-6 0:00:00"}},
    {"AccessedBeforeAndNoMaximum", IDD_SIZE_TIME_PAGE,
     [](PageDriver& drive, ResultPage& page) {
         // The page's maximum of 0 pairs with a command that gives no --max-size at all.
         TypeSizes(drive, "0", "0");
         TypeTimes(drive, page, IDC_TIME_ACCESSED, "1990-1-1 0:0:0", "2020-1-1 0:0:0");
     },
     {"find", "--min-size=0", "--time=accessed", "--from=1990-1-1 0:0:0", "--to=2020-1-1 0:0:0"}},
    {"NamedUser", IDD_PERMISSION_PAGE, [](PageDriver& drive, ResultPage&) { drive.Type(IDC_ACCOUNT, "nobody"); },
     {"perm", "-a", "nobody"}},
    {"Everyone", IDD_PERMISSION_PAGE, [](PageDriver& drive, ResultPage&) { drive.Type(IDC_ACCOUNT, "Everyone"); },
     {"perm", "--account=Everyone"}},
};

class SameListTest : public ::testing::TestWithParam<SameListCase> {
protected:
    // The fixture's entries differ in size, modification time and ACL. Their names include a tab
    // and a byte that is not UTF-8, so export escaping is compared too.
    SameListTest()
    {
        // Fixes the fake clock's local now, so times typed on the page and times given to the
        // command are read against the same moment.
        ui.SetLocalNow(2020, 3, 5, 9, 7, 2);
        t.Folder("tree");
        t.Folder("tree/web");
        t.Folder("tree/web/up");
        t.Folder("tree/img");
        SetModified(t.File("tree/web/index.php", std::string(2000, 'x')), 1583395622); // 2020-03-05 09:07:02 CET
        SetModified(t.File("tree/web/old.php", "x"), 946684800);                       // 2000-01-01
        t.File("tree/web/tab\tin name.php", "<?php");
        t.File("tree/web/not utf-8 \xff.php", std::string(1500, 'y'));
        // The ACLs grant nobody read on x.gif and rwx on web/up; these are the entries the
        // NamedUser case can find.
        SetAcl(t.File("tree/img/x.gif", std::string(1024, 'g')), "u::rw-,u:nobody:r--,g::r--,m::r--,o::r--");
        SetAcl(t / "tree/web/up", "u::rwx,u:nobody:rwx,g::r-x,m::rwx,o::---");
        t.File("tree/readme.txt", "read me");
        // Explicit modes keep the listed permissions independent of the umask the tests run under.
        for (const char* name : {"tree", "tree/web", "tree/img", "tree/web/index.php", "tree/readme.txt"})
            ::chmod((t / name).c_str(), 0755);
    }

    // Members are built in declaration order, so the time zone is in force before the fake UI and
    // the tree exist, and it stays in force until they are gone.
    ScopedTimeZone zone {"CET-1CEST,M3.5.0,M10.5.0/3"};
    FakeUi ui;
    TempTree t;
};

// The command writes what the page exports, byte for byte: to its export
// file, to standard output (GBK when not a terminal), and as UTF-8 when
// asked.
TEST_P(SameListTest, CommandWritesWhatThePageExports)
{
    const SameListCase& c = GetParam();
    // The same folder string, with its trailing slash, goes to both the page and the command.
    const std::string folder = t / "tree/";
    const std::unique_ptr<ResultPage> page = MakePage(c.pageTemplate);
    PageDriver drive(*page);
    c.fill(drive, *page);
    drive.Type(IDC_PATH, folder);
    drive.Click(IDC_START);
    drive.WaitIdle();
    // A case that finds nothing would compare two empty lists and prove nothing.
    ASSERT_GT(page->Model().Count(), 0) << "the case finds nothing: it would show no difference";
    ui.savePath = t / "page.txt";
    page->Export();
    const std::string pageExport = ReadBytes(t / "page.txt");
    ASSERT_FALSE(pageExport.empty());

    std::vector<std::string> words = c.words;
    words.push_back(folder);
    // The default run uses no encoding option, so its standard output must already be the export's
    // exact bytes.
    const CommandRun standard = RunCommand(t.Root(), words);
    EXPECT_EQ(standard.status, 0) << standard.err;
    EXPECT_EQ(standard.out, pageExport);

    words.push_back("--encoding=utf-8");
    const CommandRun utf8 = RunCommand(t.Root(), words);
    EXPECT_EQ(utf8.status, 0) << utf8.err;
    // The UTF-8 form has bare line ends; only after GbkLines does it equal the export.
    EXPECT_EQ(utf8.out.find('\r'), std::string::npos);
    EXPECT_EQ(GbkLines(utf8.out), pageExport);

    // The words keep growing: this run still carries --encoding=utf-8, yet the file must match the
    // GBK export, so -o writes the page's export whatever encoding is asked.
    words.insert(words.end(), {"-o", t / "command.txt"});
    const CommandRun exported = RunCommand(t.Root(), words);
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "");
    EXPECT_EQ(ReadBytes(t / "command.txt"), pageExport);
}

// Each case's name becomes the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(Cases, SameListTest, ::testing::ValuesIn(kSameListCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Status 2 marks wrong usage or input; status 1 marks a failure while running, such as a save or a
// watch that cannot start.
TEST(CommandLineTest, BadOptionsAndValuesSayWhatIsWrong)
{
    TempTree t;
    t.Folder("tree");
    const std::string tree = t / "tree";
    const std::string report = t.File("report.txt", "kept");
    // The -o case aimed at this link must fail without writing through it into report.txt, which
    // is checked after the loop.
    t.Link(report, "link-to-report");
    const std::string findHelp = "Try 'veskor-lumivo find --help' for more information.\n";
    const std::string validTimes =
        "Valid forms: 2026-12-1 9:05:03, 2026-12-01, 2026-12-01T09:05, 2026-12-01T09:05:03+08:00\n";
    // Several cases carry --delete. Each must fail before anything is deleted, and kept.php still
    // existing afterwards shows that.
    const std::string kept = t.File("tree/kept.php", "x");
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"frob"}, 2, "veskor-lumivo: unknown command 'frob'\nTry 'veskor-lumivo --help' for more information.\n"},
        {{"--frob"}, 2, "veskor-lumivo: unrecognized option '--frob'\nTry 'veskor-lumivo --help' for more information.\n"},
        {{"find"}, 2, "veskor-lumivo find: missing folder operand\n" + findHelp},
        {{"find", tree, tree}, 2, "veskor-lumivo find: extra operand '" + tree + "'\n" + findHelp},
        {{"find", tree, "--bogus"}, 2, "veskor-lumivo find: unrecognized option '--bogus'\n" + findHelp},
        {{"find", tree, "-x"}, 2, "veskor-lumivo find: invalid option -- 'x'\n" + findHelp},
        {{"find", tree, "--delete=yes"}, 2, "veskor-lumivo find: option '--delete' doesn't allow an argument\n" + findHelp},
        {{"find", tree, "-o"}, 2, "veskor-lumivo find: option requires an argument -- 'o'\n" + findHelp},
        {{"find", tree, "--time=born"}, 2,
         "veskor-lumivo find: invalid argument 'born' for '--time'\nValid arguments are: created, modified, accessed\n"
             + findHelp},
        {{"find", tree, "--encoding=latin1"}, 2,
         "veskor-lumivo find: invalid argument 'latin1' for '--encoding'\nValid arguments are: utf-8, gbk\n" + findHelp},
        {{"find", tree, "--min-size", "ten"}, 2, "请输入一个整数。\n"},
        {{"find", tree, "--min-size=5", "--max-size=2"}, 2, "输入的大小不正确，若不限制，请输入0 ！\n"},
        {{"find", tree, "--from", "2020-3-6 0:0:0", "--to=2020-3-5 0:0:0"}, 2, "输入的时间不正确，请返回检查！\n"},
        // A time that cannot be read exactly is never "no limit", with --delete least of all.
        {{"find", tree, "--time=modified", "--from=yesterday", "--delete"}, 2,
         "veskor-lumivo find: invalid time 'yesterday' for '--from'\n" + validTimes + findHelp},
        {{"find", tree, "--to=2020-13-1 0:0:0", "--delete"}, 2,
         "veskor-lumivo find: invalid time '2020-13-1 0:0:0' for '--to'\n" + validTimes + findHelp},
        {{"find", tree, "--from=2026-12-1 9:07 ", "--delete"}, 2,
         "veskor-lumivo find: invalid time '2026-12-1 9:07 ' for '--from'\n" + validTimes + findHelp},
        {{"find", tree, "--within=1d", "--from=2026-12-1", "--delete"}, 2,
         "veskor-lumivo find: '--within' cannot be given with '--from' or '--to'\n" + findHelp},
        {{"find", tree, "--within=yesterday", "--delete"}, 2,
         "veskor-lumivo find: invalid duration 'yesterday' for '--within'\nValid forms: 90s, 30m, 24h, 7d, 2w\n"
             + findHelp},
        {{"find", tree, "--format=xml"}, 2,
         "veskor-lumivo find: invalid argument 'xml' for '--format'\nValid arguments are: tsv, json\n" + findHelp},
        {{"find", tree, "-0", "--format=json"}, 2,
         "veskor-lumivo find: '--print0' and '--format' cannot be given together\n" + findHelp},
        {{"find", tree, "--format=json", "-o", t / "out.json"}, 2,
         "veskor-lumivo find: '--export' writes the page's export; JSON and -0 go to standard output\n" + findHelp},
        {{"find", tree, "--force"}, 2, "veskor-lumivo find: option '--force' goes with '--delete'\n" + findHelp},
        {{"find", tree, "--min-size=-1", "--delete"}, 2,
         "veskor-lumivo find: invalid size '-1' for '--min-size': sizes are not negative\n" + findHelp},
        {{"find", t / "missing"}, 2, "输入路径不正确，请输入正确的路径！\n"},
        {{"find", tree, "-o", "/proc/no/such/file.txt"}, 1, "保存失败！位置[/proc/no/such/file.txt]。\n"},
        // A link at the name (as /dev/stdout is) is never replaced.
        {{"find", tree, "-o", t / "link-to-report"}, 1, "保存失败！位置[" + t / "link-to-report" + "]。\n"},
        {{"perm", tree}, 2,
         "veskor-lumivo perm: option '--account' is required\nTry 'veskor-lumivo perm --help' for more information.\n"},
        {{"perm", t / "missing", "-a", "nobody"}, 2, "输入路径不正确，请输入正确的路径！\n"},
        {{"perm", tree, "-a", "no-such-user-3f9a"}, 2,
         "veskor-lumivo perm: no user or group 'no-such-user-3f9a'\nTry 'veskor-lumivo perm --help' for more information.\n"},
        {{"watch", tree, "--backend=dnotify"}, 2,
         "veskor-lumivo watch: invalid argument 'dnotify' for '--backend'\nValid arguments are: auto, fanotify, "
         "inotify\nTry 'veskor-lumivo watch --help' for more information.\n"},
        {{"watch", t / "missing", "--no-log"}, 1,
         "vsk.watch: cannot watch " + t / "missing/" + " : No such file or directory\n发生错误！可能是权限不足，无法监控。\n"},
    };
    // shown joins the words so a failing expectation names its command.
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& word : c.words)
            shown += word + " ";
        const CommandRun run = RunCommand(t.Root(), c.words);
        EXPECT_EQ(run.status, c.status) << shown;
        EXPECT_EQ(run.err, c.err) << shown;
    }
    EXPECT_EQ(ReadBytes(report), "kept");
    EXPECT_TRUE(Exists(kept));

    // "-o -" is standard output.
    t.File("tree/a.php");
    const CommandRun dash = RunCommand(t.Root(), {"find", tree, "-o", "-", "--encoding=utf-8"});
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_NE(dash.out.find("\ta.php\t"), std::string::npos) << dash.out;
    // The check is relative to the working folder, where "-o -" must not have created a file.
    EXPECT_FALSE(Exists("-")); // no file of that name in the working folder
}

TEST(CommandLineTest, OptionsAreReadTheGnuWay)
{
    // A null third field marks a switch; a non-null one names the value that option takes.
    const std::vector<CommandOption> options = {
        {"type", 't', "TYPE", ""}, {"delete", 'd', nullptr, ""}, {"other", 'x', nullptr, ""}};
    struct Case {
        std::vector<std::string> words;
        std::map<std::string, std::string> values;
        std::set<std::string> switches;
        std::vector<std::string> operands;
    };
    // Rules covered: the last value wins (--type=a, then --type b, gives b); short switches
    // bundle, and one taking a value can end a bundle; "--" ends options; a lone "-" is an
    // operand; an unambiguous prefix of a long name is accepted.
    const Case cases[] = {
        {{"-t", "*.php", "f"}, {{"type", "*.php"}}, {}, {"f"}},
        {{"-t*.php", "f"}, {{"type", "*.php"}}, {}, {"f"}},
        {{"f", "--type=a", "--type", "b"}, {{"type", "b"}}, {}, {"f"}},
        {{"-dx", "f"}, {}, {"delete", "other"}, {"f"}},
        {{"-dt", ".php", "f"}, {{"type", ".php"}}, {"delete"}, {"f"}},
        {{"--", "-d", "--type=x"}, {}, {}, {"-d", "--type=x"}},
        {{"-", "--delete"}, {}, {"delete"}, {"-"}},
        {{"--del", "--ty", "x", "f"}, {{"type", "x"}}, {"delete"}, {"f"}}, // an unambiguous start
    };
    for (const Case& c : cases) {
        // "test" is only the program name used in messages.
        const Arguments read = ReadArguments("test", c.words, options);
        EXPECT_FALSE(read.failed) << c.words.front();
        EXPECT_EQ(read.values, c.values) << c.words.front();
        EXPECT_EQ(read.switches, c.switches) << c.words.front();
        EXPECT_EQ(read.operands, c.operands) << c.words.front();
    }
}

TEST(CommandLineTest, RelativeFolderIsListedFromTheRoot)
{
    TempTree t;
    t.Folder("tree");
    t.Folder("tree/sub");
    t.File("tree/sub/a.php");
    // The working folder is process-wide, so it is restored before any expectation can report.
    const std::string working = std::filesystem::current_path();
    std::filesystem::current_path(t / "tree/sub");
    const CommandRun run = RunCommand(t.Root(), {"find", "./../sub/.", "--encoding=utf-8"});
    std::filesystem::current_path(working);
    EXPECT_EQ(run.status, 0) << run.err;
    // "./../sub/." is listed as the absolute folder tree/sub/, with its slash.
    EXPECT_NE(run.out.find("\ta.php\t" + t / "tree/sub/" + "\t"), std::string::npos) << run.out;
}

TEST(CommandLineTest, DeleteRemovesWhatWasFoundAndNothingOutside)
{
    // Bind-mounting needs root.
    SKIP_UNLESS_ROOT(); // a file with another mounted on it is the deletion that fails
    TempTree t;
    t.Folder("outside");
    t.File("outside/keep.php");
    t.Folder("tree");
    t.Folder("tree/up");
    t.File("tree/up/shell.php");
    t.File("tree/up/photo.jpg");
    // link.php is a link to the outside folder. It matches by its own name and is deleted as a
    // link, while outside/keep.php stays.
    t.Link(t / "outside", "tree/up/link.php");
    const std::string stuck = t.File("tree/stuck.php");
    // With a file bind-mounted on it, stuck.php cannot be unlinked (busy). That gives the one
    // failure: 2 deleted (shell.php, link.php), 1 failed, status 1.
    ASSERT_EQ(0, ::mount(t.File("outside/cover").c_str(), stuck.c_str(), nullptr, MS_BIND, nullptr));

    const CommandRun run = RunCommand(t.Root(), {"find", t / "tree", "-t", ".php", "--delete", "--encoding=utf-8"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("\tshell.php\t"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\tlink.php\t"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "vsk.delete: not deleted " + stuck + " : Device or resource busy\n项目: " + stuck + " 删除失败！\n操作完成，成功删除：2个，失败：1 个！\n");
    EXPECT_FALSE(Exists(t / "tree/up/shell.php"));
    EXPECT_FALSE(Exists(t / "tree/up/link.php"));
    EXPECT_TRUE(Exists(t / "tree/up/photo.jpg"));
    EXPECT_TRUE(Exists(t / "outside/keep.php"));
    EXPECT_TRUE(Exists(stuck));
    ::umount2(stuck.c_str(), MNT_DETACH);
}

// As rm and find -delete do, the command leaves an immutable or append-only
// entry, also one inside a folder it deletes, and names it; --force clears
// the flag, names the entry, and deletes it.
TEST(CommandLineTest, DeleteLeavesProtectedEntriesUnlessForced)
{
    SKIP_UNLESS_ROOT();
    TempTree t;
    t.Folder("tree");
    t.Folder("tree/box.php");
    const std::string immutable = t.File("tree/immutable.php");
    const std::string inside = t.File("tree/box.php/append.txt");
    const std::string plain = t.File("tree/plain.php");
    // box.php is a folder that matches the type, so the append-only file inside it is reached only
    // while deleting that folder.
    if (!SetInodeFlags(immutable, FS_IMMUTABLE_FL) || !SetInodeFlags(inside, FS_APPEND_FL))
        GTEST_SKIP() << "the file system keeps no such flags";
    const std::vector<std::string> words {"find", t / "tree", "-t", "php", "--delete", "--encoding=utf-8"};

    const CommandRun kept = RunCommand(t.Root(), words);
    EXPECT_EQ(kept.status, 1);
    for (const std::string& path : {immutable, inside}) {
        EXPECT_NE(kept.err.find("veskor-lumivo: " + path + ": immutable or append-only: left (--force deletes it)\n"),
                  std::string::npos) << kept.err;
        EXPECT_TRUE(Exists(path)) << path;
    }
    // Unflagged matches are deleted even in the run that leaves the protected ones.
    EXPECT_FALSE(Exists(plain));

    std::vector<std::string> forced = words;
    forced.push_back("--force");
    const CommandRun cleared = RunCommand(t.Root(), forced);
    EXPECT_EQ(cleared.status, 0) << cleared.err;
    for (const std::string& path : {immutable, inside}) {
        EXPECT_NE(cleared.err.find("veskor-lumivo: " + path + ": immutable or append-only flag cleared\n"),
                  std::string::npos) << cleared.err;
        EXPECT_FALSE(Exists(path)) << path;
    }
    // Once its flagged file is gone, the folder box.php is deleted too.
    EXPECT_FALSE(Exists(t / "tree/box.php"));
}

// As find does, a part of the tree that cannot be read is named, the rest
// is listed, and the status says so: a folder that cannot be entered, and
// one that may be read but not searched, whose files cannot be described.
TEST(CommandLineTest, UnreadablePartsAreNamedAndTheStatusIsOne)
{
    SKIP_UNLESS_ROOT();
    TempTree t;
    ::chmod(t.Root().c_str(), 0755);
    const std::string program = t / "veskor-lumivo";
    std::filesystem::copy_file(VSK_COMMAND, program);
    for (const char* folder : {"tree", "tree/closed", "tree/unsearchable"})
        t.Folder(folder);
    t.File("tree/readable.php");
    t.File("tree/closed/secret.php");
    t.File("tree/unsearchable/hidden.php");
    ::chmod((t / "tree/closed").c_str(), 0700);
    ::chmod((t / "tree/unsearchable").c_str(), 0644);
    // Runs the copy as nobody and nogroup with no supplementary groups, so none of root's access
    // carries over.
    const std::vector<std::string> nobody {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", program};
    const std::string expected[] = {
        "veskor-lumivo: " + t / "tree/closed" + ": Permission denied\n",
        "veskor-lumivo: " + t / "tree/unsearchable/hidden.php" + ": Permission denied\n",
    };
    for (const std::vector<std::string>& words : {std::vector<std::string> {"find", t / "tree", "--encoding=utf-8"},
                                                  std::vector<std::string> {"perm", t / "tree", "-a", "root",
                                                                            "--encoding=utf-8"}}) {
        CommandProcess process(nobody, words, t / "stdout", t / "stderr");
        EXPECT_EQ(process.Wait(), 1) << words[0];
        const std::string err = ReadBytes(t / "stderr");
        for (const std::string& line : expected)
            EXPECT_NE(err.find(line), std::string::npos) << words[0] << ": " << err;
        // Exactly two lines: the two expected messages and nothing else on standard error.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << words[0] << ": " << err;
        if (words[0] == "find") {
            EXPECT_NE(ReadBytes(t / "stdout").find("\treadable.php\t"), std::string::npos);
        }
    }
    EXPECT_EQ(RunCommand(t.Root(), {"find", t / "tree", "--encoding=utf-8"}).status, 0); // root reads it all
}

// What scripts read: JSON lines with typed fields, a name that is not
// UTF-8 kept as lone surrogates and a hidden mark escaped; paths ended by
// NUL with their own bytes; the last while by --within.
TEST(CommandLineTest, FormsForScripts)
{
    TempTree t;
    t.Folder("tree");
    t.Folder("tree/sub");
    const std::string php = t.File("tree/a.php", "12345");
    const std::string bad = t.File("tree/bad\xFFname");
    const std::string old = t.File("tree/old.txt");
    SetModified(old, 1577836800); // 2020-01-01
    // Only a.php has an ACL entry for nobody, so the perm listing is exactly that one line.
    SetAcl(php, "u::rw-,u:nobody:r--,g::r--,m::r--,o::r--");

    const CommandRun json = RunCommand(t.Root(), {"find", t / "tree", "--time=modified", "--format=json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("{\"path\":\"" + php + "\",\"kind\":\"file\",\"size\":5,\"modified\":\""),
              std::string::npos) << json.out;
    EXPECT_NE(json.out.find("{\"path\":\"" + t / "tree/bad\\udcffname" + "\",\"kind\":\"file\""), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"modified\":\"2020-01-01T"), std::string::npos) << json.out;
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 3) << json.out;

    const CommandRun perm = RunCommand(t.Root(), {"perm", t / "tree", "-a", "nobody", "--format=json"});
    EXPECT_EQ(perm.out, "{\"path\":\"" + php + "\",\"kind\":\"file\",\"account\":\"nobody\"}\n") << perm.err;

    // -t sub matches only the folder. With -0 its path ends in NUL, with no newline.
    const CommandRun paths = RunCommand(t.Root(), {"find", t / "tree", "-t", "sub", "-0"});
    EXPECT_EQ(paths.out, t / "tree/sub" + std::string(1, '\0')) << paths.err;

    // old.txt, dated 2020, falls outside the last hour; the two files just made do not.
    const CommandRun recent = RunCommand(t.Root(), {"find", t / "tree", "--time=modified", "--within=1h", "-0"});
    std::set<std::string> listed;
    std::istringstream items(recent.out);
    for (std::string item; std::getline(items, item, '\0');)
        listed.insert(item);
    EXPECT_EQ(listed, (std::set<std::string> {php, bad})) << recent.err;
}

// A change as JSON: its id, time with zone, kind, path, and as root (the
// file systems watched whole) the process that made it with its program.
TEST(CommandLineTest, WatchWritesJsonLines)
{
    TempTree t;
    t.Folder("tree");
    CommandProcess watch({"watch", t / "tree", "--no-log", "--format=json"}, t / "stdout", t / "stderr");
    // Files are made only once the program reports on standard error that it is watching.
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(t / "stderr").find("监控中..") != std::string::npos; }))
        << ReadBytes(t / "stderr");
    t.File("tree/new.php");
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(t / "stdout").find("new.php") != std::string::npos; }));
    // Once closed after writing, its fingerprint follows, for row 1.
    const std::string fingerprint = "{\"id\":1,\"kind\":\"fingerprint\",\"path\":\"" + t / "tree/new.php"
        + "\",\"sha256\":\"2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881\"}\n"; // "x"
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(t / "stdout").find(fingerprint) != std::string::npos; }))
        << ReadBytes(t / "stdout");
    if (::geteuid() == 0) { // a script the web server's account writes is marked
        ::chmod(t.Root().c_str(), 0755);
        ::chmod((t / "tree").c_str(), 0777);
        // The writer stays until its row is listed: a process gone before
        // its change is read is its pid alone.
        int hold[2];
        // The child blocks reading the pipe until the parent closes its write end, which happens
        // only after the row is listed, so the process is still alive when its change is read.
        ASSERT_EQ(::pipe(hold), 0);
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::close(hold[1]);
            char c;
            // The child switches to uid 33 before creating the file, and its exit status records
            // whether both steps worked.
            const bool made = ::setresuid(33, 33, 33) == 0 && ::creat((t / "tree/shell.PHP").c_str(), 0644) >= 0;
            [[maybe_unused]] const ssize_t n = ::read(hold[0], &c, 1);
            ::_exit(made ? 0 : 1);
        }
        ::close(hold[0]);
        EXPECT_TRUE(WaitFor([&] { return ReadBytes(t / "stdout").find("shell.PHP") != std::string::npos; }));
        ::close(hold[1]);
        ::waitpid(writer, nullptr, 0);
    }
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(), 0) << ReadBytes(t / "stderr");
    const std::string out = ReadBytes(t / "stdout");
    // The output must begin with row 1's time field.
    EXPECT_EQ(out.rfind("{\"id\":1,\"time\":\"", 0), 0u) << out;
    EXPECT_NE(out.find("\",\"kind\":\"added\",\"path\":\"" + t / "tree/new.php" + "\""), std::string::npos) << out;
    if (::geteuid() == 0) {
        // new.php was made by this test process itself, so the row names this process, its
        // executable and root, and its parents begin with this process's parent.
        const std::string process = ",\"process\":{\"pid\":" + std::to_string(::getpid()) + ",\"name\":\"vsk_tests\","
            "\"executable\":\"" + std::filesystem::canonical("/proc/self/exe").string() + "\",\"user\":\"root\"";
        EXPECT_NE(out.find(process), std::string::npos) << out;
        EXPECT_NE(out.find("\"uid\":0"), std::string::npos) << out;
        EXPECT_NE(out.find("\"parents\":[{\"pid\":" + std::to_string(::getppid()) + ",\"name\":"), std::string::npos)
            << out;
        const size_t shell = out.find("/tree/shell.PHP\",\"script_by_web_account\":true,\"process\":{\"pid\":");
        EXPECT_NE(shell, std::string::npos) << out;
        // The mark appears once, right after shell.PHP's path, so new.php, made by root, carries
        // none.
        EXPECT_EQ(out.find("script_by_web_account"), shell + std::string("/tree/shell.PHP\",\"").size()) << out;
    }
}

// The lines of the daily logs beside the program that name `text`.
std::vector<std::string> LogLinesNaming(const std::string& text)
{
    std::vector<std::string> lines;
    const std::string folder = FolderPart(VSK_COMMAND) + "log/";
    if (!std::filesystem::is_directory(folder))
        return lines;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::istringstream log(ReadBytes(entry.path()));
        for (std::string line; std::getline(log, line);)
            if (line.find(text) != std::string::npos)
                lines.push_back(line);
    }
    return lines;
}

TEST(CommandLineTest, WatchEndsCleanlyOnASignalWithItsLogComplete)
{
    // A fresh tree and watch run for each signal.
    for (const int signal : {SIGTERM, SIGINT}) {
        TempTree t;
        t.Folder("tree");
        CommandProcess watch({"watch", t / "tree", "--encoding=utf-8", "--no-modify"}, t / "stdout", t / "stderr");
        ASSERT_TRUE(WaitFor([&] { return ReadBytes(t / "stderr").find("监控中..") != std::string::npos; }))
            << ReadBytes(t / "stderr");
        // The signal comes right after the last change: what the kernel
        // had queued by then is still listed and logged.
        constexpr int kFiles = 2000;
        // 2000 files are made as fast as possible and the signal follows at once, so many changes
        // are still queued when it arrives.
        for (int i = 0; i < kFiles; ++i)
            ::close(::creat((t / "tree/f" + std::to_string(i) + ".html").c_str(), 0644));
        watch.Signal(signal);
        EXPECT_EQ(watch.Wait(), 0) << ReadBytes(t / "stderr");

        // Every row written is in the log, whole, with its number.
        std::istringstream out(ReadBytes(t / "stdout"));
        std::vector<std::string> expected;
        std::string line;
        // The first line is the header; the next getline skips the second line, and rows start
        // after it.
        std::getline(out, line);
        EXPECT_EQ(line, "ID\t时间\t事件\t路径");
        std::getline(out, line);
        // Rebuilds each list row as the tail of its log line. For example, "7\tT\t新增\tP" becomes
        // "\t7\t新增\tP\r": the time is dropped, the id kept, and the log's line end keeps its
        // carriage return.
        while (std::getline(out, line)) {
            // "ID\ttime\tkind\tpath" in the list, "stamp\tID\tkind\tpath" in the log.
            const size_t id = line.find('\t');
            const size_t kind = line.find('\t', id + 1);
            expected.push_back("\t" + line.substr(0, id) + line.substr(kind) + "\r");
        }
        ASSERT_EQ(static_cast<int>(expected.size()), kFiles);
        for (int i = 0; i < kFiles; ++i)
            EXPECT_NE(expected[static_cast<size_t>(i)].find("\t新增\t" + t / "tree/f"), std::string::npos) << i;
        const std::vector<std::string> logged = LogLinesNaming(t / "tree/");
        ASSERT_EQ(logged.size(), expected.size());
        for (size_t i = 0; i < logged.size(); ++i)
            EXPECT_EQ(logged[i].substr(logged[i].find('\t')), GbkLines(expected[i])) << i;
    }
}

TEST(CommandLineTest, WatchLogsForAnOrdinaryUserIntoAStateFolderNotYetMade)
{
    SKIP_UNLESS_ROOT();
    TempTree t;
    ::chmod(t.Root().c_str(), 0777);
    // Installed, not run from the build folder: the log goes to the user's
    // state folder, whose every level is missing.
    const std::string program = t / "veskor-lumivo";
    std::filesystem::copy_file(VSK_COMMAND, program);
    // Neither state nor state/deeper exists, so the program must create every level of the log
    // folder itself.
    const std::string state = t / "state/deeper";
    t.Folder("tree");
    ::chmod((t / "tree").c_str(), 0777);
    // XDG_STATE_HOME is set only for the child, running as nobody, so the log goes under the state
    // folder rather than beside the program.
    CommandProcess watch({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", program},
                         {"watch", t / "tree", "--encoding=utf-8"}, t / "stdout", t / "stderr",
                         {{"XDG_STATE_HOME", state}});
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(t / "stderr").find("监控中..") != std::string::npos; }))
        << ReadBytes(t / "stderr");
    t.File("tree/new.html");
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(t / "stdout").find("new.html") != std::string::npos; }));
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(), 0) << ReadBytes(t / "stderr");
    // The program must not report that a log line was not written.
    EXPECT_EQ(ReadBytes(t / "stderr").find("not written"), std::string::npos) << ReadBytes(t / "stderr");

    const std::string folder = state + "/veskor-lumivo/log/";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    std::string logged;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        logged += ReadBytes(entry.path());
    // The new file's row must be in the log, in GBK.
    EXPECT_NE(logged.find(GbkLines("\t新增\t" + t / "tree/new.html")), std::string::npos) << logged;
}

} // namespace
