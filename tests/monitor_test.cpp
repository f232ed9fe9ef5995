#include "core/operation_log.h"
#include "fake_ui.h"
#include "monitor/change_rules.h"
#include "monitor/monitor_page.h"
#include "monitor/watch_session.h"
#include "page_driver.h"
#include "resources/resource_ids.h"
#include "platform/accounts.h"
#include "temp_tree.h"
#include "ui/result_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <cstdio>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace res;

// The name the kernel keeps for this process's program.
std::string ProgramName()
{
    char name[16] = {};
    ::prctl(PR_GET_NAME, name);
    return name;
}

// A process as the list's 进程 column shows it.
std::string ProcessShown(pid_t pid, const std::string& program, uid_t uid = ::geteuid())
{
    return std::to_string(pid) + " " + program + " (" + platform::UserName(uid) + ")";
}

TEST(LogTest, OneGbkFilePerDayWithStampedLines)
{
    ScopedTimeZone zone("UTC0");
    FakeUi ui;
    TempTree t;
    OperationLog log(t.Root() + "/", ui);
    ui.SetLocalNow(2020, 3, 5, 23, 59, 59);
    EXPECT_EQ(log.Write("7\t修改\t/srv/a.txt", true, true), 1);
    EXPECT_EQ(log.Write("7\t修改\t/srv/a.txt", true, true), 1); // repeats allowed
    EXPECT_EQ(log.Write("7\t修改\t/srv/a.txt", true, false), 1); // skipped
    ui.SetLocalNow(2020, 3, 6, 0, 0, 1);
    EXPECT_EQ(log.Write("8\t新增\t/srv/b", true, true), 1);

    const std::string line = "2020-03-05 23:59:59\t7\t\xD0\xDE\xB8\xC4\t/srv/a.txt\r\n";
    EXPECT_EQ(ReadBytes(t / "2020-3-5.log"), line + line);
    EXPECT_EQ(ReadBytes(t / "2020-3-6.log"), "2020-03-06 00:00:01\t8\t\xD0\xC2\xD4\xF6\t/srv/b\r\n");

    // Appends, never replaces.
    EXPECT_EQ(log.Write("9\t删除\t/srv/b", true, true), 1);
    EXPECT_EQ(ReadBytes(t / "2020-3-6.log"), "2020-03-06 00:00:01\t8\t\xD0\xC2\xD4\xF6\t/srv/b\r\n"
                                             "2020-03-06 00:00:01\t9\t\xC9\xBE\xB3\xFD\t/srv/b\r\n");

    OperationLog missing(t / "no-such-folder/", ui);
    EXPECT_EQ(missing.Write("x", true, true), 0);

    // A day file that is a link is not written through.
    const std::string target = t.File("target", "untouched");
    t.Link(target, "2020-3-6.log.tmp");
    ASSERT_EQ(0, std::rename((t / "2020-3-6.log.tmp").c_str(), (t / "2020-3-6.log").c_str()));
    EXPECT_EQ(log.Write("10\t删除\t/srv/c", true, true), 0);
    EXPECT_EQ(ReadBytes(target), "untouched");
}

// The names logged are not for every local user: the folder and its files
// are the owner's and the group's only (root's: the group adm).
TEST(LogTest, ReadableByOwnerAndGroupOnly)
{
    FakeUi ui;
    TempTree t;
    OperationLog log(t / "state/veskor-lumivo/log/", ui);
    const mode_t mask = ::umask(022);
    log.MakeFolder();
    EXPECT_EQ(log.Write("1\t新增\t/srv/a", true, true), 1);
    ::umask(mask);
    struct stat folder {}, file {};
    ASSERT_EQ(0, ::stat((t / "state/veskor-lumivo/log").c_str(), &folder));
    ASSERT_EQ(0, ::stat((t / "state/veskor-lumivo/log/" + FormatDay(ui.now) + ".log").c_str(), &file));
    EXPECT_EQ(folder.st_mode & 07777, 0750u);
    EXPECT_EQ(file.st_mode & 07777, 0640u);
    if (::geteuid() == 0 && ::getgrnam("adm")) {
        EXPECT_EQ(folder.st_gid, ::getgrnam("adm")->gr_gid);
        EXPECT_EQ(file.st_gid, ::getgrnam("adm")->gr_gid);
    }
}

// A line the disk has no room for leaves no part of it behind.
TEST(LogTest, NoHalfLineOnAFullDisk)
{
    SKIP_UNLESS_ROOT();
    FakeUi ui;
    TempTree t;
    const std::string small = t.Folder("small");
    if (::mount("none", small.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount here";
    OperationLog log(small + "/", ui);
    ui.SetLocalNow(2020, 3, 5, 1, 2, 3);
    EXPECT_EQ(log.Write("1\t新增\t/srv/a", true, true), 1);
    const std::string before = ReadBytes(small + "/2020-3-5.log");
    EXPECT_EQ(log.Write(std::string(64 * 1024, 'x'), true, true), 0);
    EXPECT_EQ(ReadBytes(small + "/2020-3-5.log"), before);
    ::umount2(small.c_str(), MNT_DETACH);
}

TEST(KeepChangeTest, FilterKindsAndRepeats)
{
    MonitorSwitches asp;
    asp.m_filter = ".asp";
    MonitorSwitches noFilter;
    noFilter.m_filterOn = false;
    MonitorSwitches noAdd;
    noAdd.m_add = false;
    struct Case {
        const MonitorSwitches& switches;
        uint8_t kind;
        const char *name, *newName, *last;
        bool kept;
    };
    const Case cases[] = {
        {asp, kModified, "x.aspx", "", "", true},      // a plain substring test
        {asp, kModified, "b.ASP.bak", "", "", true},
        {asp, kModified, "a.txt", "", "", false},
        {asp, kRenamed, "a.txt", "a.asp", "", false},  // the new name must begin with it
        {asp, kRenamed, "a.txt", ".asp", "", true},
        {asp, kRenamed, "a.asp", "b.txt", "", true},
        {noFilter, kAdded, "anything", "", "", true},
        {noAdd, kAdded, "a", "", "", false},
        {noAdd, kRemoved, "a", "", "a", true},         // only additions and modifications repeat
        {noFilter, kModified, "a.txt", "", "a.txt", false},
        {noFilter, kModified, "A.TXT", "", "a.txt", true},
        {noFilter, kOtherChange, "a", "", "", false},  // other is off by default
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepChange(c.switches, c.kind, c.name, c.newName, c.last), c.kept) << c.name << " " << c.newName;
}

class MonitorPageTest : public ::testing::Test {
protected:
    MonitorPageTest()
    {
        page.Create(IDD_MONITOR_PAGE, nullptr);
        root = t.Folder("watched");
        outside = t.Folder("outside");
    }
    ~MonitorPageTest() override { page.StopWatching(); }

    void Watch()
    {
        page.UseBackend(backend);
        drive.Type(IDC_PATH, root);
        drive.Click(IDC_START);
        // The status says so once every folder is watched.
        PumpUntil([&] { return page.WatchesInPlace() && drive.Text(IDC_STATUS) != "正在建立监控.."; });
    }
    // Pumps until `done` holds, or a while has passed.
    template <class Condition>
    void PumpUntil(Condition done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until)
            drive.Pump(5);
    }
    // Pumps until the list holds `rows` rows, or a while has passed.
    void WaitRows(int rows)
    {
        PumpUntil([&] { return page.Model().Count() >= rows; });
    }
    // Makes the 10,000 rows the list holds before it clears itself; the
    // rows listed then. A thousand files at a time, each listed before the
    // next are made: the kernel's queue never fills (and drops changes)
    // when the watch runs slowly, as under the sanitizers beside other
    // tests, where the list once did not hold them after 10 s.
    int FillToTheClearingPoint()
    {
        for (int i = 0; i < 10000; ++i) {
            ::close(::creat((root + "/f" + std::to_string(i)).c_str(), 0644));
            if ((i + 1) % 1000 == 0)
                WaitRows(i + 1);
        }
        return page.Model().Count();
    }
    std::vector<std::string> Top() { return {Text(0, 0), Text(0, 2), Text(0, 3), Text(0, 4)}; }
    std::string Text(int row, int column) { return page.Model().Text(row, column); }

    WatchBackend backend = WatchBackend::Automatic;
    ScopedTimeZone zone {"UTC0"};
    FakeUi ui;
    TempTree t;
    std::string logFolder = t.Folder("log") + "/";
    MonitorPage page {logFolder};
    PageDriver drive {page};
    std::string root, outside;
};

// A clock the test sets, that can be made slow to read: the watcher is then
// busy with a change while the test makes the next.
class TestClock : public Clock {
public:
    int64_t Now() override
    {
        if (const int cost = costMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(cost));
        return now;
    }
    std::atomic<int64_t> now {0};
    std::atomic<int> costMs {0};
};

// A watch as the engine runs it, with no window: a WatchSession on a thread
// of its own, its rows gathered here, newest first as the page lists them.
class SessionWatch {
public:
    SessionWatch(const std::string& folder, WatchBackend backend, bool fingerprints,
                 const WatchSession::Settings& settings, const std::string& logFolder, Clock& clock)
        : m_session(folder, backend, fingerprints, settings, logFolder, clock)
    {
        m_thread = std::thread([this] {
            {
                RowSink sink(m_queue);
                m_session.Watch(m_wake, sink, [this](WatchNotice notice) {
                    std::lock_guard lock(m_mutex);
                    m_notices.push_back(notice);
                }, m_stop);
            }
            m_queue.Finish();
        });
    }
    ~SessionWatch()
    {
        m_stop = true;
        m_wake.Raise();
        m_thread.join();
    }
    WatchSession& Session() { return m_session; }
    bool Told(WatchNotice notice)
    {
        std::lock_guard lock(m_mutex);
        return std::find(m_notices.begin(), m_notices.end(), notice) != m_notices.end();
    }
    // Takes what has come, and says whether the watch has ended.
    bool Take()
    {
        bool finished = false;
        for (ResultRow& row : m_queue.Take(&finished))
            m_rows.insert(m_rows.begin(), std::move(row));
        return finished;
    }
    const std::vector<ResultRow>& Rows() const { return m_rows; }

private:
    WatchSession m_session;
    RowQueue m_queue;
    platform::WakeUp m_wake;
    std::atomic<bool> m_stop {false};
    std::mutex m_mutex;
    std::vector<WatchNotice> m_notices;
    std::vector<ResultRow> m_rows;
    std::thread m_thread;
};

// The tests of what is listed, through the engine alone, run for each way
// of watching the machine allows: file systems whole (as root) and a watch
// per folder.
class ChangeSourceTest : public ::testing::TestWithParam<WatchBackend> {
protected:
    ChangeSourceTest()
    {
        root = t.Folder("watched");
        outside = t.Folder("outside");
        settings.log = false;
    }
    void SetUp() override
    {
        if (GetParam() == WatchBackend::WholeFileSystem)
            SKIP_UNLESS_ROOT();
    }
    void Watch()
    {
        watch = std::make_unique<SessionWatch>(root + "/", GetParam(), fingerprints, settings, t / "log/", clock);
        Until([&] { return watch->Told(WatchNotice::Watching); });
        ASSERT_TRUE(watch->Told(WatchNotice::Watching));
        ASSERT_EQ(watch->Told(WatchNotice::WholeFileSystem), GetParam() == WatchBackend::WholeFileSystem);
    }
    // Takes rows until `done` holds or the watch ends, or a while has passed.
    template <class Condition>
    void Until(Condition done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            if (watch && watch->Take())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void WaitRows(int rows) { Until([&] { return Count() >= rows; }); }
    // Makes a change that is listed last: once it is, every change before
    // it was seen.
    void WaitForSentinel(const std::string& name = "sentinel")
    {
        t.File("watched/" + name);
        Until([&] { return RowOf(root + "/" + name) >= 0; });
        ASSERT_GE(RowOf(root + "/" + name), 0) << name;
    }
    // The newest row of `path`, -1 for none.
    int RowOf(const std::string& path) const
    {
        for (int row = 0; row < Count(); ++row)
            if (Text(row, 4) == path)
                return row;
        return -1;
    }
    int Count() const { return watch ? static_cast<int>(watch->Rows().size()) : 0; }
    std::string Text(int row, int column) const
    {
        return ChangeColumnText(watch->Rows()[static_cast<size_t>(row)], column);
    }
    std::vector<std::string> Top() const { return {Text(0, 0), Text(0, 2), Text(0, 3), Text(0, 4)}; }

    ScopedTimeZone zone {"UTC0"};
    TestClock clock;
    TempTree t;
    WatchSession::Settings settings;
    bool fingerprints = false;
    std::string root, outside;
    std::unique_ptr<SessionWatch> watch;
};

INSTANTIATE_TEST_SUITE_P(Monitor, ChangeSourceTest,
                         ::testing::Values(WatchBackend::WholeFileSystem, WatchBackend::PerFolder),
                         [](const auto& info) {
                             return info.param == WatchBackend::WholeFileSystem ? "WholeFileSystem" : "PerFolder";
                         });

TEST_P(ChangeSourceTest, RealChangesBecomeRows)
{
    clock.now = 1583399103; // 2020-3-5 9:05:03 UTC
    Watch();
    const std::string a = root + "/a.txt";
    struct Step {
        std::function<void()> act;
        std::vector<std::string> top; // ID, event, detail, current path
    };
    const Step steps[] = {
        {[&] { t.File("watched/a.txt", "1"); }, {"1", "新增", a, a}},
        {[&] { std::ofstream(a, std::ios::app) << "more"; std::ofstream(a, std::ios::app) << "more"; },
         {"1", "新增", a, a}}, // writes to the file just added: repeats
        {[&] { t.Folder("watched/sub"); }, {"2", "新增", root + "/sub", root + "/sub"}},
        {[&] { std::ofstream(a, std::ios::app) << "x"; }, {"3", "修改", a, a}},
        {[&] { std::rename(a.c_str(), (root + "/b.txt").c_str()); },
         {"4", "命名", a + " 命名为 " + root + "/b.txt", root + "/b.txt"}},
        {[&] { std::rename((root + "/b.txt").c_str(), (root + "/sub/c.txt").c_str()); },
         {"5", "命名", root + "/b.txt 命名为 " + root + "/sub/c.txt", root + "/sub/c.txt"}},
        {[&] { std::rename((root + "/sub/c.txt").c_str(), (outside + "/c.txt").c_str()); },
         {"6", "删除", root + "/sub/c.txt", root + "/sub/c.txt"}},
        {[&] { std::rename((outside + "/c.txt").c_str(), (root + "/in.txt").c_str()); },
         {"7", "新增", root + "/in.txt", root + "/in.txt"}},
        {[&] { ::unlink((root + "/in.txt").c_str()); }, {"8", "删除", root + "/in.txt", root + "/in.txt"}},
    };
    int expectedRows = 0;
    for (const Step& step : steps) {
        step.act();
        expectedRows = std::stoi(step.top[0]);
        WaitRows(expectedRows);
        EXPECT_EQ(Count(), expectedRows) << step.top[2];
        EXPECT_EQ(Top(), step.top);
    }
    EXPECT_EQ(Text(0, 1), "9:5:3");
    EXPECT_FALSE(watch->Rows()[0].checked);

    // A folder made with a file in it at once: both, the file too.
    ::mkdir((root + "/new").c_str(), 0755);
    std::ofstream(root + "/new/inside.txt") << "x";
    WaitRows(expectedRows + 2);
    ASSERT_GE(Count(), expectedRows + 2);
    EXPECT_EQ(Text(1, 4), root + "/new");
    EXPECT_EQ(Text(0, 4), root + "/new/inside.txt");

    // A folder renamed inside the tree keeps its subtree's paths right.
    const int before = Count();
    std::rename((root + "/new").c_str(), (root + "/renamed").c_str());
    WaitRows(before + 1);
    std::ofstream(root + "/renamed/later.txt") << "x";
    WaitRows(before + 2);
    EXPECT_EQ(Text(0, 4), root + "/renamed/later.txt");
    EXPECT_EQ(Text(0, 2), "新增");

    // The process that made it, where the kernel tells.
    const std::string process =
        GetParam() == WatchBackend::WholeFileSystem ? ProcessShown(::getpid(), ProgramName()) : "";
    EXPECT_EQ(Text(0, 5), process);
}

// Mounts inside the tree: a folder from elsewhere bound in, and a file
// system of its own. Changes in them are listed under their paths inside
// the tree, also when made through the folder's other path.
// A file closed after writing gets its SHA-256, for the row that listed it:
// the content as closed, a file over 64 MiB said to be left out.
TEST_P(ChangeSourceTest, FingerprintFollowsTheRowOfAFileClosedAfterWriting)
{
    fingerprints = true;
    Watch();
    t.File("watched/made.txt", "hello");
    t.File("watched/kept.txt", "first");
    WaitForSentinel("between");
    std::ofstream(root + "/kept.txt", std::ios::app) << " and more";
    {
        std::ofstream big(root + "/big.bin");
    }
    ASSERT_EQ(::truncate((root + "/big.bin").c_str(), (64 << 20) + 1), 0);
    ::close(::open((root + "/big.bin").c_str(), O_WRONLY)); // closed after the write that made it large
    struct Expected {
        const char* name;
        const char* text;
    };
    const Expected expected[] = {
        {"made.txt", "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"},
        {"kept.txt", "894dd4ff409c2de5f21cbf8d3a878fb288da15b2192b4734f27884790b59f098"}, // "first and more"
        {"big.bin", "未计算：文件大于 64 MiB"},
    };
    // The newest of each file: its row's number and the text.
    std::map<std::string, std::pair<uint32_t, std::string>> fingerprinted;
    Until([&] {
        fingerprinted.clear();
        for (const ResultRow& row : watch->Rows())
            if (row.kind == kFingerprint)
                fingerprinted.try_emplace(row.Path(), row.serial, std::string(FingerprintText(row)));
        // big.bin may first be read while still empty.
        return fingerprinted[root + "/big.bin"].second == expected[2].text
               && fingerprinted[root + "/kept.txt"].second == expected[1].text;
    });
    for (const Expected& file : expected) {
        const std::string path = root + "/" + file.name;
        ASSERT_TRUE(fingerprinted.count(path)) << path;
        // The newest 新增 or 修改 row of the file carries the number.
        uint32_t serial = 0;
        for (const ResultRow& row : watch->Rows())
            if (row.kind != kFingerprint && row.Path() == path && (row.kind == kAdded || row.kind == kModified)) {
                serial = row.serial;
                break;
            }
        EXPECT_EQ(fingerprinted[path].first, serial) << path;
        EXPECT_EQ(fingerprinted[path].second, file.text) << path;
    }
}

TEST_P(ChangeSourceTest, MountsInsideTheTree)
{
    SKIP_UNLESS_ROOT();
    const std::string bound = t.Folder("watched/bound"), own = t.Folder("watched/own");
    t.Folder("outside/data");
    t.Folder("outside/data/deep");
    if (::mount(outside.c_str(), bound.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0
        || ::mount("tmpfs", own.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount here";
    struct Unmount {
        std::vector<std::string> points;
        ~Unmount()
        {
            for (const std::string& point : points)
                ::umount2(point.c_str(), MNT_DETACH);
        }
    } unmount {{bound, own}};
    t.Folder("watched/own/sub");
    Watch();
    const std::string steps[][2] = {
        {outside + "/data/deep/x.php", root + "/bound/data/deep/x.php"}, // made through the other path
        {bound + "/data/y.php", root + "/bound/data/y.php"},
        {own + "/sub/z.php", root + "/own/sub/z.php"},
    };
    int rows = 0;
    for (const auto& [made, listed] : steps) {
        std::ofstream(made) << "x";
        WaitRows(++rows);
        ASSERT_EQ(Count(), rows) << made;
        EXPECT_EQ(Top(), (std::vector<std::string> {std::to_string(rows), "新增", listed, listed}));
    }
}

// A new folder swapped for a link to a folder outside before the watcher
// gets to it: nothing outside is listed or watched.
TEST_P(ChangeSourceTest, NeverFollowsALinkSwappedInForANewFolder)
{
    t.File("outside/secret");
    Watch();
    clock.costMs = 200; // the watcher is still busy with the folder's row
    ::mkdir((root + "/x").c_str(), 0755);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::rename((root + "/x").c_str(), (root + "/y").c_str());
    t.Link(outside, "watched/x");
    clock.costMs = 0;
    WaitRows(3); // x added, renamed to y, the link x added
    t.File("outside/later");
    WaitForSentinel();
    for (int row = 0; row < Count(); ++row) {
        EXPECT_EQ(Text(row, 3).find("secret"), std::string::npos) << Text(row, 3);
        EXPECT_EQ(Text(row, 3).find("later"), std::string::npos) << Text(row, 3);
    }
    EXPECT_EQ(Count(), 4);
}

// The page shows the engine's rows: watching said, Start off, the time of
// each row, its details in a box.
TEST_F(MonitorPageTest, ShowsTheRowsAndTheirDetails)
{
    ui.SetLocalNow(2020, 3, 5, 9, 5, 3);
    Watch();
    EXPECT_EQ(drive.Text(IDC_STATUS), "监控中..");
    EXPECT_FALSE(drive.Enabled(IDC_START));
    t.File("watched/a.txt");
    WaitRows(1);
    ASSERT_EQ(page.Model().Count(), 1);
    EXPECT_EQ(Top(), (std::vector<std::string> {"1", "新增", root + "/a.txt", root + "/a.txt"}));
    EXPECT_EQ(Text(0, 1), "9:5:3");
    EXPECT_FALSE(page.Model().Row(0).checked);
    const std::string process = page.WatchesWholeFileSystem() ? ProcessShown(::getpid(), ProgramName()) : "";
    EXPECT_EQ(Text(0, 5), process);
    drive.Select({0});
    page.ShowDetails();
    // With the process: its program, its user and its parents.
    const std::string details = "ID:1\n\n时间:9:5:3\n\n类型:新增\n\n文件:" + root + "/a.txt\n\n备注:" + root + "/a.txt"
        + (process.empty() ? ""
                           : "\n\n进程:" + process + "\n\n程序:" + std::filesystem::canonical("/proc/self/exe").string()
                   + "\n\n用户:" + platform::UserName(::geteuid()) + " (uid " + std::to_string(::geteuid()) + ")");
    EXPECT_EQ(ui.messages.back().text.substr(0, details.size()), details);
    if (!process.empty()) {
        EXPECT_NE(ui.messages.back().text.find("进程链:" + ProgramName() + " " + std::to_string(::getpid()) + " ← "),
                  std::string::npos) << ui.messages.back().text;
        EXPECT_NE(ui.messages.back().text.find(" " + std::to_string(::getppid()) + " ← "), std::string::npos);
    }
    EXPECT_EQ(ui.messages.back().icon, ui::BoxIcon::Warning);
}

// The watched folder deleted: the page says so and stops.
TEST_F(MonitorPageTest, StopsWhenTheWatchedFolderGoes)
{
    Watch();
    ASSERT_EQ(0, ::rmdir(root.c_str()));
    PumpUntil([&] { return drive.Enabled(IDC_START); });
    EXPECT_EQ(drive.Text(IDC_STATUS), "监控的文件夹已被删除或移走，已停止监控。");
    EXPECT_FALSE(page.IsWorking());
}

TEST_F(MonitorPageTest, FilterAndSwitches)
{
    drive.Type(IDC_FILTER, "*.asp");
    Watch();
    t.File("watched/x.aspx");
    t.File("watched/a.txt");
    WaitRows(1);
    ASSERT_EQ(page.Model().Count(), 1);
    EXPECT_EQ(Text(0, 4), root + "/x.aspx");
    std::rename((root + "/a.txt").c_str(), (root + "/a.asp").c_str()); // neither name qualifies
    t.File("watched/z.asp"); // changes come in order: once this is listed, the rename was seen
    WaitRows(2);
    ASSERT_EQ(page.Model().Count(), 2);
    EXPECT_EQ(Text(0, 4), root + "/z.asp");

    drive.Type(IDC_FILTER, "asp"); // no "*." nor ".": everything
    // Additions and modifications off, at once: making a file (which also
    // writes it) lists nothing.
    FindControlAs<QAbstractButton>(&page, IDC_WATCH_ADD)->click();
    FindControlAs<QAbstractButton>(&page, IDC_WATCH_MODIFY)->click();
    t.File("watched/new.txt");
    ::unlink((root + "/a.asp").c_str());
    WaitRows(3);
    ASSERT_EQ(page.Model().Count(), 3);
    EXPECT_EQ(Text(0, 2), "删除");
}

// Changes of mode, owner, times or access lists are "其他", listed while
// that box is ticked.
TEST_P(ChangeSourceTest, AttributeChangesAreOther)
{
    const std::string file = t.File("watched/site.php");
    Watch();
    ::chmod(file.c_str(), 0600); // 其他 is off at first
    t.File("watched/sentinel"); // changes come in order: once this is listed, the chmod was seen
    WaitRows(1);
    settings.switches.m_other = true; // as the box ticked while watching
    watch->Session().Change(settings);
    ::chmod(file.c_str(), 0640);
    WaitRows(2);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Top(), (std::vector<std::string> {"2", "其他", file, file}));
    ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
    WaitRows(3);
    EXPECT_EQ(Text(0, 2), "其他");
}

// Setting up holds one open folder per level of the tree, not one per
// folder: a wide tree is watched whole under a small open-file limit.
TEST_F(MonitorPageTest, WideTreeUnderASmallOpenFileLimit)
{
    backend = WatchBackend::PerFolder;
    for (int i = 0; i < 3000; ++i)
        t.Folder("watched/d" + std::to_string(i));
    struct rlimit old {};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &old));
    struct rlimit small = old;
    small.rlim_cur = 256;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &small));
    Watch();
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(drive.Text(IDC_STATUS), "监控中..");
    for (const char* folder : {"d0", "d1500", "d2999"})
        t.File(std::string("watched/") + folder + "/new.php");
    WaitRows(3);
    ASSERT_EQ(page.Model().Count(), 3);
    EXPECT_EQ(Text(0, 4), root + "/d2999/new.php");
    EXPECT_TRUE(ui.messages.empty());
}

// The watched folder renamed: rows carry its new path. Then deleted: the
// watch says so and ends.
TEST_P(ChangeSourceTest, WatchedFolderRenamedThenDeleted)
{
    Watch();
    const std::string moved = t / "moved";
    ASSERT_EQ(0, std::rename(root.c_str(), moved.c_str()));
    t.File("moved/after-the-move");
    WaitRows(1);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Text(0, 4), moved + "/after-the-move");
    ::unlink((moved + "/after-the-move").c_str());
    ::rmdir(moved.c_str());
    Until([] { return false; }); // until the watch ends
    EXPECT_TRUE(watch->Take());
    EXPECT_TRUE(watch->Told(WatchNotice::FolderGone));
}

// Each row names the process that made the change, by its id, program and
// user, and the details box its program, user, login user and parents; by
// the id and "已结束" when the process has gone before the change was read.
TEST_F(MonitorPageTest, NamesTheProcess)
{
    SKIP_UNLESS_ROOT();
    ::chmod(t.Root().c_str(), 0755);
    ::chmod(root.c_str(), 0777); // the web server's worker writes here
    backend = WatchBackend::WholeFileSystem;
    Watch();
    ASSERT_TRUE(page.WatchesWholeFileSystem());
    auto makeFileFrom = [&](const char* program, const std::string& name, bool stay) {
        int ready[2];
        EXPECT_EQ(0, ::pipe(ready));
        const pid_t child = ::fork();
        if (child == 0) {
            ::prctl(PR_SET_NAME, program);
            if (stay) { // a web server's worker, started from a login of user 1000
                std::ofstream("/proc/self/loginuid") << 1000;
                if (::setresuid(33, 33, 33) != 0)
                    ::_exit(1);
            }
            ::close(::creat((root + "/" + name).c_str(), 0644));
            if (stay) {
                char c;
                ::close(ready[1]);
                [[maybe_unused]] ssize_t n = ::read(ready[0], &c, 1); // until the parent closes its end
            }
            ::_exit(0);
        }
        ::close(ready[0]);
        return std::pair {child, ready[1]};
    };
    const auto [staying, release] = makeFileFrom("php-fpm", "defaced.php", true);
    WaitRows(1);
    ::close(release);
    ::waitpid(staying, nullptr, 0);
    ASSERT_EQ(page.Model().Count(), 1);
    EXPECT_EQ(Text(0, 4), root + "/defaced.php");
    EXPECT_EQ(Text(0, 5), ProcessShown(staying, "php-fpm", 33));
    drive.Select({0});
    page.ShowDetails();
    EXPECT_NE(ui.messages.back().text.find("\n\n用户:" + platform::UserName(33) + " (uid 33)"), std::string::npos)
        << ui.messages.back().text;
    std::ifstream ownLogin("/proc/self/loginuid");
    uint64_t ownLoginUid = 0;
    if (ownLogin >> ownLoginUid && ownLoginUid == 4294967295u) { // ours unset: the child could set its own
        EXPECT_NE(ui.messages.back().text.find("\n\n登录用户:" + platform::UserName(1000) + " (uid 1000)"),
                  std::string::npos) << ui.messages.back().text;
    }
    EXPECT_NE(ui.messages.back().text.find("进程链:php-fpm " + std::to_string(staying) + " ← " + ProgramName() + " "
                                           + std::to_string(::getpid()) + " ← "),
              std::string::npos) << ui.messages.back().text;

    ui.nowCostMs = 300; // the watcher is busy with this row while the next process comes and goes
    t.File("watched/first");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto [gone, unused] = makeFileFrom("gone", "dropped.php", false);
    ::close(unused);
    ::waitpid(gone, nullptr, 0);
    ui.nowCostMs = 0;
    WaitRows(3);
    ASSERT_EQ(page.Model().Count(), 3);
    EXPECT_EQ(Text(0, 4), root + "/dropped.php");
    EXPECT_EQ(Text(0, 5), std::to_string(gone) + " 已结束");

    // A script the web server's account made stands out; nothing else does.
    ASSERT_EQ(Text(2, 4), root + "/defaced.php");
    const auto color = [&](int row) { return page.Model().data(page.Model().index(row, 1), Qt::ForegroundRole); };
    EXPECT_EQ(color(2).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(color(1).isValid());
    EXPECT_FALSE(color(0).isValid());
}

// The details box gives a file's SHA-256 once it has come, and none to a
// later row given the same number after the list was cleared.
TEST_F(MonitorPageTest, DetailsGiveTheFingerprint)
{
    Watch();
    t.File("watched/page.txt", "hello");
    WaitRows(1);
    auto details = [&] {
        drive.Select({0});
        page.ShowDetails();
        return ui.messages.back().text;
    };
    const std::string fingerprint = "\n\nSHA-256:2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
    PumpUntil([&] { return details().find(fingerprint) != std::string::npos; });
    EXPECT_NE(details().find(fingerprint), std::string::npos) << details();
    page.RunCommand(ID_CHANGE_CLEAR);
    ::mkdir((root + "/later").c_str(), 0755); // numbered 1 again; a folder has none
    WaitRows(1);
    EXPECT_EQ(details().find("SHA-256:"), std::string::npos) << details();
}

// A process that made a change and ended, its pid taken by another before
// the change is read: the row says it ended, never names the other.
TEST_F(MonitorPageTest, NeverNamesALaterProcessByTheSamePid)
{
    SKIP_UNLESS_ROOT();
    backend = WatchBackend::WholeFileSystem;
    Watch();
    ASSERT_TRUE(page.WatchesWholeFileSystem());
    ui.nowCostMs = 300; // the watcher is busy with this row while the writer ends and its pid is taken
    t.File("watched/first");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::prctl(PR_SET_NAME, "writer");
        ::close(::creat((root + "/written").c_str(), 0644));
        ::_exit(0);
    }
    ::waitpid(writer, nullptr, 0);
    // The next process made takes the writer's pid (other processes may
    // take it first: tried again).
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    pid_t impostor = -1;
    for (int tries = 0; tries < 20 && impostor != writer; ++tries) {
        if (impostor > 0)
            ::waitpid(impostor, nullptr, 0);
        if (!(std::ofstream("/proc/sys/kernel/ns_last_pid") << writer - 1))
            GTEST_SKIP() << "pids cannot be chosen here";
        impostor = ::fork();
        if (impostor == 0) {
            ::prctl(PR_SET_NAME, "impostor");
            ::close(hold[1]);
            char c;
            if (::getpid() == writer)
                [[maybe_unused]] const ssize_t n = ::read(hold[0], &c, 1);
            ::_exit(0);
        }
    }
    ui.nowCostMs = 0;
    WaitRows(2);
    ::close(hold[1]);
    ::waitpid(impostor, nullptr, 0);
    ::close(hold[0]);
    ASSERT_EQ(impostor, writer) << "no process took the writer's pid";
    ASSERT_EQ(page.Model().Count(), 2);
    EXPECT_EQ(Text(0, 4), root + "/written");
    EXPECT_EQ(Text(0, 5), std::to_string(writer) + " 已结束");
}

// A new folder filled at once: each file is listed once, whether the scan
// of the folder or its watch saw it first.
TEST_P(ChangeSourceTest, NewFolderFilesListedOnce)
{
    Watch();
    ::mkdir((root + "/new").c_str(), 0755);
    for (int i = 0; i < 300; ++i)
        ::close(::creat((root + "/new/f" + std::to_string(i)).c_str(), 0644));
    WaitForSentinel();
    std::map<std::string, int> listed;
    for (int row = 0; row < Count(); ++row)
        ++listed[Text(row, 4)];
    EXPECT_EQ(listed.size(), 302u);
    for (const auto& [path, times] : listed)
        EXPECT_EQ(times, 1) << path;
}

// New folders filled at once are scanned, and the files the scans listed
// are part of the folders' making; but every later write to them is a row
// of its own, also while the tree never falls quiet.
TEST_P(ChangeSourceTest, EveryWriteAfterAScanIsListedWhileTheTreeStaysBusy)
{
    Watch();
    std::atomic<bool> busy {true};
    std::thread elsewhere([&] {
        while (busy) {
            std::ofstream(root + "/busy.log", std::ios::app) << "x";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    std::set<std::string> files;
    for (int d = 0; d < 10; ++d) {
        t.Folder("watched/d" + std::to_string(d));
        for (int f = 0; f < 3; ++f)
            files.insert(t.File("watched/d" + std::to_string(d) + "/f" + std::to_string(f), "made"));
    }
    WaitForSentinel("made");
    for (const std::string& file : files)
        std::ofstream(file, std::ios::app) << "written later";
    WaitForSentinel("written");
    busy = false;
    elsewhere.join();
    std::set<std::string> written;
    for (int row = 0; row < RowOf(root + "/made"); ++row)
        if (Text(row, 2) == "修改" && files.count(Text(row, 4)))
            written.insert(Text(row, 4));
    EXPECT_EQ(written, files);
}

TEST_F(MonitorPageTest, StopEndsRowsAndRestartNumbersFromOne)
{
    Watch();
    t.File("watched/one");
    WaitRows(1);
    page.StopWatching();
    EXPECT_EQ(drive.Text(IDC_STATUS), "已停止监控。");
    EXPECT_TRUE(drive.Enabled(IDC_START));
    EXPECT_TRUE(drive.Enabled(IDC_STOP));
    t.File("watched/two"); // never listed: the next run's row comes right after the first

    Watch();
    t.File("watched/three");
    WaitRows(2);
    ASSERT_EQ(page.Model().Count(), 2); // the first run's row stays
    EXPECT_EQ(Text(0, 4), root + "/three");
    EXPECT_EQ(Text(1, 4), root + "/one");
    EXPECT_EQ(Text(0, 0), "1");

    page.RunCommand(ID_CHANGE_CLEAR);
    t.File("watched/four");
    WaitRows(1);
    EXPECT_EQ(Text(0, 0), "1");
}

TEST_F(MonitorPageTest, AutomaticClearPast10000Rows)
{
    Watch();
    ASSERT_EQ(10000, FillToTheClearingPoint());
    t.File("watched/the-10001st");
    PumpUntil([&] { return page.Model().Count() == 0; });
    EXPECT_EQ(page.Model().Count(), 0);
    t.File("watched/next");
    WaitRows(1);
    EXPECT_EQ(Text(0, 0), "1");
}

TEST_F(MonitorPageTest, ExportOldestFirstWithEachRowsOwnDay)
{
    ui.SetLocalNow(2020, 3, 5, 23, 59, 58);
    Watch();
    t.File("watched/first");
    WaitRows(1);
    ui.SetLocalNow(2020, 3, 6, 0, 0, 2);
    t.File("watched/second");
    WaitRows(2);
    ui.savePath = t / "changes";
    page.RunCommand(ID_CHANGE_EXPORT);
    EXPECT_EQ(ui.saveFilters.back(), "日志 (*.log)|*.log|所有文件(*.*)|*.*|");
    const std::string added = "\xD0\xC2\xD4\xF6";
    EXPECT_EQ(ReadBytes(t / "changes.log"), "ID\t\xCA\xB1\xBC\xE4\t\xCA\xC2\xBC\xFE\t\xC2\xB7\xBE\xB6\r\n\r\n"
                                            "1\t2020-3-5 23:59:58\t" + added + "\t" + root + "/first\r\n"
                                            "2\t2020-3-6 0:0:2\t" + added + "\t" + root + "/second\r\n");
}

// The save dialog waits in an event loop, and rows keep coming meanwhile,
// up to the automatic clear: the file holds the list as it is then.
TEST_F(MonitorPageTest, ExportWritesTheListAsItIsWhenWritten)
{
    Watch();
    ASSERT_EQ(10000, FillToTheClearingPoint());
    ui.savePath = t / "changes.log";
    ui.whileAsking = [&] {
        t.File("watched/clears-the-list"); // the 10001st: the list is cleared
        PumpUntil([&] { return page.Model().Count() == 0; });
        t.File("watched/after-the-clear");
        WaitRows(1);
    };
    page.RunCommand(ID_CHANGE_EXPORT);
    ASSERT_EQ(page.Model().Count(), 1);
    const std::string added = "\xD0\xC2\xD4\xF6";
    const std::string written = ReadBytes(t / "changes.log");
    EXPECT_EQ(written.substr(written.find("\r\n\r\n") + 4),
              "1\t1970-1-1 0:0:0\t" + added + "\t" + root + "/after-the-clear\r\n");

    // Rows that come while the dialog waits are written too, in order.
    ui.whileAsking = [&] {
        t.File("watched/while-asking");
        WaitRows(2);
    };
    page.RunCommand(ID_CHANGE_EXPORT);
    ASSERT_EQ(page.Model().Count(), 2);
    EXPECT_NE(ReadBytes(t / "changes.log").find(root + "/after-the-clear\r\n2\t1970-1-1 0:0:0\t" + added + "\t" + root + "/while-asking\r\n"), std::string::npos);
}

TEST_F(MonitorPageTest, LogAndRefusals)
{
    ui.SetLocalNow(2031, 1, 2, 3, 4, 5);
    const std::string logFile = logFolder + "2031-1-2.log";
    std::remove(logFile.c_str());
    FindControlAs<QAbstractButton>(&page, IDC_LOG)->click();
    Watch();
    t.File("watched/logged");
    WaitRows(1);
    EXPECT_EQ(ReadBytes(logFile), "2031-01-02 03:04:05\t1\t\xD0\xC2\xD4\xF6\t" + root + "/logged\r\n");
    // A name cannot forge a line of its own: one change, one line.
    std::remove(logFile.c_str());
    t.File("watched/up\n2024-01-01 00:00:00\t99\t删除\tx");
    WaitRows(2);
    EXPECT_EQ(ReadBytes(logFile),
              "2031-01-02 03:04:05\t2\t\xD0\xC2\xD4\xF6\t" + root + "/up\\n2024-01-01 00:00:00\\t99\\t\xC9\xBE\xB3\xFD\\tx\r\n");
    std::remove(logFile.c_str());
    page.StopWatching();

    drive.Type(IDC_PATH, "x");
    drive.Click(IDC_START);
    EXPECT_EQ(ui.messages.back().text, "路径不正确，请选择正确的路径！");
    drive.Type(IDC_PATH, t / "missing");
    drive.Click(IDC_START);
    const size_t before = ui.messages.size();
    PumpUntil([&] { return ui.messages.size() > before; });
    EXPECT_EQ(ui.messages.back().text, "发生错误！可能是权限不足，无法监控。");
    EXPECT_EQ(ui.messages.back().icon, ui::BoxIcon::Warning);
    EXPECT_FALSE(drive.Enabled(IDC_START)); // stays watching until Stop
}

// Sets a kernel setting for the life of the object, where we may.
// A watch of whole file systems far behind the changes made elsewhere on
// them holds a bounded queue, in the kernel and in memory: past it the
// overflow is told, the tree walked again, and watching goes on.
TEST_F(MonitorPageTest, AWatchFarBehindOverflowsItsBoundedQueueAndGoesOn)
{
    SKIP_UNLESS_ROOT();
    backend = WatchBackend::WholeFileSystem;
    {
        ScopedSetting queue("/proc/sys/fs/fanotify/max_queued_events", "64");
        if (!queue.Ok())
            GTEST_SKIP() << "cannot change the fanotify limits here";
        Watch();
    }
    ASSERT_TRUE(page.WatchesWholeFileSystem());
    // The watcher is slow with each of its own rows, which come all along:
    // the changes beside the tree pile up past what it keeps in memory.
    ui.nowCostMs = 50;
    for (int i = 0; i < 300000; ++i) {
        const std::string file = outside + "/f" + std::to_string(i % 1000);
        ::close(::creat(file.c_str(), 0644));
        ::unlink(file.c_str());
        if (i % 2000 == 0)
            t.File("watched/busy" + std::to_string(i));
    }
    t.Folder("watched/during");
    t.File("watched/during/inside");
    ui.nowCostMs = 0;
    PumpUntil([&] { return !ui.messages.empty(); });
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages[0].text, "变化来得太快，系统的变化队列已经溢出：有些变化可能没有列出。监控仍在继续。");
    // Once the backlog is handled, changes are listed again: one made
    // while the queue was still full is lost, so one is made each while.
    int made = 0;
    PumpUntil([&] {
        if (page.Model().Count() > 0 && Text(0, 4).rfind(root + "/sentinel", 0) == 0)
            return true;
        t.File("watched/sentinel" + std::to_string(made++));
        drive.Pump(100);
        return false;
    });
    ASSERT_GT(page.Model().Count(), 0);
    EXPECT_EQ(Text(0, 4).rfind(root + "/sentinel", 0), 0u) << Text(0, 4);
    // The tree was walked again: the folder made meanwhile is listed, with
    // what it held.
    std::set<std::string> listed;
    for (int row = 0; row < page.Model().Count(); ++row)
        listed.insert(Text(row, 4));
    EXPECT_TRUE(listed.count(root + "/during"));
    EXPECT_TRUE(listed.count(root + "/during/inside"));
}

TEST_F(MonitorPageTest, TellsWhenChangesMayBeMissingAndGoesOn)
{
    SKIP_UNLESS_ROOT();
    backend = WatchBackend::PerFolder; // the whole-file-system queue has no limit
    {
        // A kernel queue of 16 changes overflows in a burst.
        ScopedSetting queue("/proc/sys/fs/inotify/max_queued_events", "16");
        if (!queue.Ok())
            GTEST_SKIP() << "cannot change the inotify limits here";
        Watch();
    }
    // A busy reader: on an idle machine the watcher would keep up. Folders
    // made during the overflow get no watch from their creation.
    ui.nowCostMs = 1;
    for (int i = 0; i < 3000; ++i) {
        ::close(::creat((root + "/f" + std::to_string(i)).c_str(), 0644));
        if (i % 300 == 150) {
            const std::string folder = "watched/during" + std::to_string(i);
            t.Folder(folder);
            t.File(folder + "/inside");
        }
    }
    ui.nowCostMs = 0;
    PumpUntil([&] { return !ui.messages.empty(); });
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages[0].text, "变化来得太快，系统的变化队列已经溢出：有些变化可能没有列出。监控仍在继续。");
    // The tree is walked again: the folders made meanwhile are watched,
    // and what they held is listed.
    t.File("watched/sentinel");
    PumpUntil([&] { return page.Model().Count() > 0 && Text(0, 4) == root + "/sentinel"; });
    std::set<std::string> listed;
    for (int row = 0; row < page.Model().Count(); ++row)
        listed.insert(Text(row, 4));
    for (int i = 150; i < 3000; i += 300) {
        EXPECT_TRUE(listed.count(root + "/during" + std::to_string(i))) << i;
        EXPECT_TRUE(listed.count(root + "/during" + std::to_string(i) + "/inside")) << i;
    }
    // Watching goes on, in those folders too. One file at a time: the
    // queue of 16 changes must not overflow again on a slow machine.
    for (int i = 150; i < 3000; i += 300) {
        const std::string later = "during" + std::to_string(i) + "/later";
        t.File("watched/" + later);
        PumpUntil([&] { return page.Model().Count() > 0 && Text(0, 4) == root + "/" + later; });
        EXPECT_EQ(Text(0, 4), root + "/" + later);
    }
    page.StopWatching();

    ui.messages.clear();
    for (const char* folder : {"watched/a", "watched/b", "watched/c"})
        t.Folder(folder);
    {
        // Room for the watched folder's watch, not for its sub-folders'.
        ScopedSetting watches("/proc/sys/fs/inotify/max_user_watches", "1");
        ASSERT_TRUE(watches.Ok());
        Watch();
        PumpUntil([&] { return !ui.messages.empty(); });
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("fs.inotify.max_user_watches"), std::string::npos);
}

} // namespace
