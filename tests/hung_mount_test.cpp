#include "command_process.h"
#include "fake_ui.h"
#include "monitor/monitor_page.h"
#include "page_driver.h"
#include "permission/permission_page.h"
#include "resources/resource_ids.h"
#include "size_time/size_time_page.h"
#include "temp_tree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace res;

constexpr qint64 kAnswerMs = 100;

// A folder of the tree served by a FUSE file system (bindfs) whose daemon
// can be stopped: every call that reaches the daemon then hangs until it
// goes on, as on a network mount whose server went away.
class HungMount {
public:
    HungMount(const std::string& source, const std::string& mountPoint) : m_mountPoint(mountPoint)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execlp("bindfs", "bindfs", "-f", source.c_str(), mountPoint.c_str(), nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 500 && !Mounted(); ++i)
            ::usleep(10000);
    }
    ~HungMount()
    {
        Resume();
        ::umount2(m_mountPoint.c_str(), MNT_DETACH);
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    bool Mounted() const
    {
        std::ifstream table("/proc/self/mountinfo");
        std::string line;
        while (std::getline(table, line))
            if (line.find(" " + m_mountPoint + " ") != std::string::npos)
                return true;
        return false;
    }
    void Hang() { ::kill(m_pid, SIGSTOP); }
    void Resume() { ::kill(m_pid, SIGCONT); }

private:
    std::string m_mountPoint;
    pid_t m_pid = -1;
};

// Measures how long the window keeps input waiting: the longest gap
// between the ticks of a fast timer, and how long each action held it.
class Responsiveness {
public:
    Responsiveness()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longestGap = std::max(m_longestGap, m_sinceTick.restart());
        });
        m_sinceTick.start();
        m_timer.start();
    }
    // Runs `action` as the window would, then lets events run a while.
    void Act(const char* what, const std::function<void()>& action, PageDriver& drive)
    {
        QElapsedTimer held;
        held.start();
        action();
        EXPECT_LT(held.elapsed(), kAnswerMs) << what << " held the window";
        m_sinceTick.restart(); // the action's own time is counted above
        drive.Pump(150);
        EXPECT_LT(m_longestGap, kAnswerMs) << what << ": the window did not answer";
        m_longestGap = 0;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestGap = 0;
};

class HungMountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ROOT();
        if (::system("command -v bindfs > /dev/null") != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "needs bindfs and /dev/fuse";
        t.Folder("source");
        t.Folder("source/found");
        t.File("source/found/a.txt");
        t.File("source/found/b.txt");
        t.Folder("source/never-looked-at");
        mount = std::make_unique<HungMount>(t / "source", t.Folder("mount"));
        if (!mount->Mounted())
            GTEST_SKIP() << "bindfs could not mount here";
    }
    void TearDown() override
    {
        // The workers left in the kernel go on once the daemon does.
        mount.reset();
    }

    FakeUi ui;
    TempTree t;
    std::unique_ptr<HungMount> mount;
};

TEST_F(HungMountTest, SizeTimePageNeverWaits)
{
    SizeTimePage page;
    page.Create(IDD_SIZE_TIME_PAGE, nullptr);
    PageDriver drive(page);
    drive.Type(IDC_PATH, t / "mount/found");
    drive.Click(IDC_START);
    drive.WaitIdle();
    ASSERT_EQ(page.Model().Count(), 2);

    mount->Hang();
    Responsiveness window;
    drive.Type(IDC_PATH, t / "mount/never-looked-at");
    window.Act("Start", [&] { drive.Click(IDC_START); }, drive);
    EXPECT_TRUE(page.IsBusy());
    EXPECT_EQ(page.Model().Count(), 2); // the list stays until the search starts
    window.Act("Stop", [&] { drive.Click(IDC_STOP); }, drive);
    EXPECT_TRUE(drive.Enabled(IDC_START));

    drive.Select({0});
    window.Act("删除当前", [&] { page.RunCommand(ID_NORMAL_DELETE_CURRENT); }, drive);
    EXPECT_EQ(page.Model().Count(), 2);
    ui.savePath = t / "mount/found/export.txt";
    window.Act("导出", [&] { page.Export(); }, drive);
    window.Act("打开", [&] { page.OpenFolder(); }, drive);
    EXPECT_TRUE(ui.messages.empty());

    // Once the mount answers, what was asked is done and said.
    mount->Resume();
    drive.WaitIdle();
    EXPECT_EQ(page.Model().Count(), 1);
    EXPECT_FALSE(Exists(t / "source/found/a.txt") && Exists(t / "source/found/b.txt"));
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "保存成功！位置[" + t / "mount/found/export.txt" + "]。");
    EXPECT_EQ(page.Model().Count(), 1);
}

TEST_F(HungMountTest, PermissionAndMonitorPagesNeverWaitAndCloseAtOnce)
{
    mount->Hang();
    auto permission = std::make_unique<PermissionPage>();
    permission->Create(IDD_PERMISSION_PAGE, nullptr);
    PageDriver permissionDrive(*permission);
    Responsiveness window;
    permissionDrive.Type(IDC_PATH, t / "mount/never-looked-at");
    window.Act("Start", [&] { permissionDrive.Click(IDC_START); }, permissionDrive);
    window.Act("closing the page", [&] { permission.reset(); }, permissionDrive);

    auto monitor = std::make_unique<MonitorPage>(t / "");
    monitor->Create(IDD_MONITOR_PAGE, nullptr);
    PageDriver monitorDrive(*monitor);
    monitorDrive.Type(IDC_PATH, t / "mount/never-looked-at");
    window.Act("Start", [&] { monitorDrive.Click(IDC_START); }, monitorDrive);
    window.Act("Stop", [&] { monitorDrive.Click(IDC_STOP); }, monitorDrive);
    EXPECT_TRUE(monitorDrive.Enabled(IDC_START));
    window.Act("Start", [&] { monitorDrive.Click(IDC_START); }, monitorDrive);
    window.Act("closing the page", [&] { monitor.reset(); }, monitorDrive);
}

// A command whose worker is stuck on the hung mount ends within a second of
// SIGTERM, SIGINT or SIGHUP, writing what it has: its export file, its rows.
TEST_F(HungMountTest, CommandsEndOnASignalWhateverTheirWorkersAreStuckIn)
{
    t.Folder("tree");
    t.File("tree/before.php");
    const std::string tree = t / "tree";
    ASSERT_EQ(0, ::symlink((t / "mount").c_str(), (t / "tree/link").c_str())); // never followed
    HungMount inside(t / "source", t.Folder("tree/mounted"));
    ASSERT_TRUE(inside.Mounted());
    inside.Hang();
    struct Case {
        std::vector<std::string> words;
        int signal;
        int status;
    };
    const Case cases[] = {
        {{"watch", tree, "--no-log"}, SIGTERM, 0},
        {{"watch", tree, "--no-log", "--backend=inotify"}, SIGHUP, 0},
        {{"find", tree}, SIGINT, 1},
        {{"perm", tree, "-a", "Everyone"}, SIGTERM, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = c.words;
        words.insert(words.end(), {"-o", t / "export.txt"});
        ::unlink((t / "export.txt").c_str());
        CommandProcess command(words, t / "stdout", t / "stderr");
        ::usleep(300 * 1000); // it reaches the mount
        command.Signal(c.signal);
        const std::optional<int> status = command.WaitWithin(std::chrono::seconds(1));
        ASSERT_TRUE(status.has_value()) << words[0] << ": still running a second after the signal";
        EXPECT_EQ(*status, c.status) << words[0] << " " << ReadBytes(t / "stderr");
        EXPECT_TRUE(Exists(t / "export.txt")) << words[0];
    }
    inside.Resume();
}

} // namespace
