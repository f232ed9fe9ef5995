/*
 * Drives a size and time file search page through a fake UI, a page driver that types, clicks and
 * pumps events, and a temporary file tree. The fixture pins the clock and the time zone, then
 * builds the page. Search types a folder, clicks start and waits until the walk is over, so tests
 * read rows, status and messages straight after it. The fake UI records message boxes, opened and
 * revealed paths and picker titles, and supplies the save path, the Yes/No answer, the picked
 * folder and open errors. Tests cover start checks, filters, rows and summary, export, stopping,
 * deletion near links, sorting, opening, drops and escaped names.
 */
#include "fake_ui.h"
#include "page_driver.h"
#include "resources/resource_ids.h"
#include "size_time/size_time_page.h"
#include "size_time/size_time_walk.h"
#include "temp_tree.h"
#include "ui/clickable_label.h"
#include "ui/result_view.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <fstream>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using ui::BoxIcon;
using namespace res;

class SizeTimePageTest : public ::testing::Test {
protected:
    SizeTimePageTest()
    {
        // Now is pinned before Create, so the default time range is built from it. Defaults shows
        // the range starting one day earlier, at 2020-3-4 9:7:2.
        ui.SetLocalNow(2020, 3, 5, 9, 7, 2);
        page.Create(IDD_SIZE_TIME_PAGE, nullptr);
    }

    // The texts of a column, top to bottom.
    std::vector<std::string> Column(int column)
    {
        // Reads the model in its current row order, which header clicks change, as
        // SortChecksAndClear relies on.
        std::vector<std::string> texts;
        for (int row = 0; row < page.Model().Count(); ++row)
            texts.push_back(page.Model().Text(row, column));
        return texts;
    }
    void Search(const std::string& folder)
    {
        drive.Type(IDC_PATH, folder);
        drive.Click(IDC_START);
        // Returns only after the walk has ended, so the rows and the status text are final.
        drive.WaitIdle();
    }

    // Members are built in declaration order, so the zone and the fake UI exist before the page,
    // and the driver binds to a built page. The POSIX rule sets central European time with summer
    // time, so formatted times do not depend on the machine.
    ScopedTimeZone zone {"CET-1CEST,M3.5.0,M10.5.0/3"};
    FakeUi ui;
    SizeTimePage page;
    PageDriver drive {page};
    TempTree t;
};

TEST_F(SizeTimePageTest, Defaults)
{
    // Parts of the date and time are not zero padded: 09:07:02 is shown as 9:7:2.
    EXPECT_EQ(drive.Text(IDC_FORMAT_SAMPLE), "2020-3-5 9:7:2");
    EXPECT_EQ(drive.Text(IDC_TIME_FROM), "2020-3-4 9:7:2");
    EXPECT_EQ(drive.Text(IDC_TIME_TO), "2020-3-5 9:7:2");
    EXPECT_EQ(drive.Text(IDC_SIZE_MIN), "102400");
    EXPECT_EQ(drive.Text(IDC_SIZE_MAX), "0");
    EXPECT_EQ(drive.Text(IDC_FILTER), "*.*");
    EXPECT_EQ(drive.Text(IDC_STATUS), "功能描述：按照设定的时间/大小，查找文件。");
    // All four fields start disabled because both no-limit boxes start checked. Clicking one box
    // enables only its own pair.
    for (int id : {IDC_SIZE_MIN, IDC_SIZE_MAX, IDC_TIME_FROM, IDC_TIME_TO})
        EXPECT_FALSE(drive.Enabled(id)) << id;
    auto* presets = FindControlAs<QComboBox>(&page, IDC_FILTER_PRESETS);
    // The first preset is "*.*" and the last is the free-form entry used in PresetsAndFilterText.
    ASSERT_EQ(presets->count(), 13);
    EXPECT_EQ(presets->itemText(0).toStdString(), "*.*");
    EXPECT_EQ(presets->itemText(12).toStdString(), "其他");
    EXPECT_EQ(FindControl(&page, IDC_PATH)->accessibleName().toStdString(), "查找目录");

    drive.Click(IDC_NO_SIZE_LIMIT);
    EXPECT_TRUE(drive.Enabled(IDC_SIZE_MIN));
    EXPECT_TRUE(drive.Enabled(IDC_SIZE_MAX));
    EXPECT_FALSE(drive.Enabled(IDC_TIME_FROM));
}

TEST_F(SizeTimePageTest, StartChecksAndTheirMessages)
{
    // One file, so each successful search below leaves exactly one row.
    t.File("keep");
    struct Case {
        std::string path;
        bool sizeLimited, timeLimited;
        const char *min, *max, *from, *to;
        const char* message; // nullptr: the search starts
        BoxIcon icon;
    };
    const std::string dir = t.Root();
    // Empty or relative paths get an information box, and a file or missing path gets a warning.
    // With the size limited, min must be below max unless max is 0, for example 5 and 0 passes.
    // With the time limited, from must not be after to. Out-of-range times are refused with an
    // error icon even when the time limit is off.
    const Case cases[] = {
        {"", false, false, "0", "0", "", "", "路径不正确，请选择正确的路径！", BoxIcon::Information},
        {"a", false, false, "0", "0", "", "", "路径不正确，请选择正确的路径！", BoxIcon::Information},
        {dir + "/keep", false, false, "0", "0", "", "", "输入路径不正确，请输入正确的路径！", BoxIcon::Warning},
        {dir + "/missing", false, false, "0", "0", "", "", "输入路径不正确，请输入正确的路径！", BoxIcon::Warning},
        {dir, true, false, "5", "5", "", "", "输入的大小不正确，若不限制，请输入0 ！", BoxIcon::Warning},
        {dir, true, false, "6", "5", "", "", "输入的大小不正确，若不限制，请输入0 ！", BoxIcon::Warning},
        {dir, true, false, "5", "0", "", "", nullptr, BoxIcon::Warning},
        {dir, true, false, "0", "0", "", "", nullptr, BoxIcon::Warning},
        {dir, false, false, "6", "5", "", "", nullptr, BoxIcon::Warning}, // sizes not checked when unlimited
        {dir, false, true, "0", "0", "2020-3-5 9:0:0", "2020-3-4 9:0:0", "输入的时间不正确，请返回检查！",
         BoxIcon::Warning},
        {dir, false, true, "0", "0", "2020-3-5 9:0:0", "2020-3-5 9:0:0", nullptr, BoxIcon::Warning},
        {dir, false, true, "0", "0", "abc", "2020-3-5 9:0:0", nullptr, BoxIcon::Warning},
        {dir, false, true, "0", "0", "2020-3-5 9:0:0", "abc", "输入的时间不正确，请返回检查！", BoxIcon::Warning},
        {dir, false, false, "0", "0", "2020-13-1 0:0:0", "2020-3-5 9:0:0",
         "开始时间[2020-13-1 0:0:0]超出范围：年份不能早于1900，月为1-12，日为1-31，时为0-23，分和秒为0-59，请返回检查！",
         BoxIcon::Error},
        {dir, false, false, "0", "0", "2020-3-5 9:0:0", "1899-1-1 0:0:0",
         "结束时间[1899-1-1 0:0:0]超出范围：年份不能早于1900，月为1-12，日为1-31，时为0-23，分和秒为0-59，请返回检查！",
         BoxIcon::Error},
    };
    for (const Case& c : cases) {
        // &c - cases gives the case index, so a failure names its row of the table.
        SCOPED_TRACE(std::to_string(&c - cases) + ": " + c.path + " " + c.min + "-" + c.max + " " + c.from + " - " + c.to);
        auto check = [&](int id, bool checked) {
            // Clicks only on a mismatch, so the box's click handler enables or disables the fields
            // as it would for a user.
            if (FindControlAs<QAbstractButton>(&page, id)->isChecked() != checked)
                drive.Click(id);
        };
        // Leave a row in the list: a refused start must not touch it.
        check(IDC_NO_SIZE_LIMIT, true);
        check(IDC_NO_TIME_LIMIT, true);
        Search(dir);
        ASSERT_EQ(page.Model().Count(), 1);
        ui.messages.clear();
        check(IDC_NO_SIZE_LIMIT, !c.sizeLimited);
        check(IDC_NO_TIME_LIMIT, !c.timeLimited);
        drive.Type(IDC_SIZE_MIN, c.min);
        drive.Type(IDC_SIZE_MAX, c.max);
        drive.Type(IDC_TIME_FROM, c.from);
        drive.Type(IDC_TIME_TO, c.to);
        drive.Type(IDC_PATH, c.path);
        page.Model().SetChecked(0, false);
        drive.Click(IDC_START);
        if (c.message) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, c.message);
            EXPECT_EQ(ui.messages[0].icon, c.icon);
            EXPECT_EQ(ui.messages[0].title, "Veskor·Lumivo");
            EXPECT_FALSE(page.IsWorking());
            EXPECT_EQ(page.Model().Count(), 1);
            EXPECT_FALSE(page.Model().Row(0).checked);
        } else {
            // The streamed text is evaluated only when the expectation fails, that is, only when
            // the vector holds an element.
            EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
            // An accepted start runs a walk, and waiting lets the next case begin from an idle
            // page.
            drive.WaitIdle();
        }
    }
}

TEST_F(SizeTimePageTest, FolderTextGetsItsSeparatorAndRootIsAFolder)
{
    drive.Type(IDC_PATH, t.Root());
    drive.Click(IDC_START);
    // The separator is added when Start is clicked, before the walk ends.
    EXPECT_EQ(drive.Text(IDC_PATH), t.Root() + "/");
    drive.WaitIdle();
    EXPECT_TRUE(drive.Enabled(IDC_START));

    // No name matches this, so walking "/" yields no rows. The walk still lasts long enough that
    // the page is working right after the click.
    drive.Type(IDC_FILTER, "no-file-has-this-name-0f3c");
    drive.Type(IDC_PATH, "/");
    drive.Click(IDC_START);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(drive.Enabled(IDC_START));
    EXPECT_FALSE(drive.Enabled(IDC_PATH));
    EXPECT_FALSE(drive.Enabled(IDC_BROWSE));
    EXPECT_TRUE(drive.Enabled(IDC_STOP));
    // Stopping restores the start control at once, without waiting for the walk.
    page.StopSearch();
    EXPECT_TRUE(drive.Enabled(IDC_START));
}

TEST_F(SizeTimePageTest, PresetsAndFilterText)
{
    auto* presets = FindControlAs<QComboBox>(&page, IDC_FILTER_PRESETS);
    presets->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is sent by hand, as a user's pick
    // would send it.
    emit presets->activated(1);
    EXPECT_EQ(drive.Text(IDC_FILTER), "*.asp");

    page.show();
    presets->setCurrentIndex(12);
    emit presets->activated(12);
    // The last entry writes "*." and moves focus to the filter with the cursor after the text.
    // Typing then supplies the extension: inserting "log" gives "*.log".
    EXPECT_EQ(drive.Text(IDC_FILTER), "*.");
    EXPECT_EQ(page.focusWidget(), FindControl(&page, IDC_FILTER));
    FindControlAs<QLineEdit>(&page, IDC_FILTER)->insert("log");
    EXPECT_EQ(drive.Text(IDC_FILTER), "*.log");
}

TEST_F(SizeTimePageTest, ResultRowsSummaryAndExport)
{
    t.Folder("web");
    t.File("web/index.html", std::string(1025, 'x'));
    t.File("web/empty.html", "");
    t.File("web/web.txt", "x");
    // All four entries get the pinned moment, so the shown times equal the fixture's now.
    const timespec times[2] = {{1583395622, 0}, {1583395622, 0}}; // 2020-03-05 09:07:02 CET
    for (const char* name : {"web", "web/index.html", "web/empty.html", "web/web.txt"})
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, (t / name).c_str(), times, 0));
    // "WEB" matches the folder "web" and "web.txt", but not index.html or empty.html. Matching
    // ignores case and looks for the text inside the name.
    drive.Type(IDC_FILTER, "WEB");
    FindControlAs<QAbstractButton>(&page, IDC_TIME_MODIFIED)->click();
    Search(t.Root());

    ASSERT_EQ(page.Model().Count(), 2);
    EXPECT_EQ(Column(0), (std::vector<std::string> {"1", "2"}));
    EXPECT_EQ(Column(1), (std::vector<std::string> {"web", "web.txt"}));
    // The path column holds the containing folder with a trailing separator, even for the folder
    // row itself.
    EXPECT_EQ(Column(2), (std::vector<std::string> {t / "web/", t / "web/"}));
    EXPECT_EQ(Column(3), (std::vector<std::string> {"文件夹", "文件"}));
    // Folders show "-" as their size, and the 1-byte file shows "1 KB".
    EXPECT_EQ(Column(4), (std::vector<std::string> {"-", "1 KB"}));
    EXPECT_EQ(Column(5), (std::vector<std::string> {"2020-3-5 9:7:2", "2020-3-5 9:7:2"}));
    // The scan counts are one subfolder and all three files, not only the matches. The root itself
    // is not counted.
    EXPECT_EQ(drive.Text(IDC_STATUS), "查找完毕!一共扫描文件夹:1个，文件3个。发现符合要求的条目数:2个。");

    drive.Select({1});
    page.ShowDetails();
    ASSERT_EQ(ui.messages.size(), 1u);
    // Details joins the selected row's ID, type, size, full path and time, separated by blank
    // lines.
    EXPECT_EQ(ui.messages[0].text, "ID:2\n\n类型:文件\n\n大小:1 KB\n\n路径:" + t / "web/web.txt" + "\n\n时间:2020-3-5 9:7:2");
    EXPECT_EQ(ui.messages[0].icon, BoxIcon::Information);

    drive.Type(IDC_FILTER, "*.html");
    Search(t.Root());
    EXPECT_EQ(Column(4).size(), 2u);
    std::vector<std::string> sizes = Column(4);
    std::sort(sizes.begin(), sizes.end());
    // The 1025-byte file shows "2 KB" and the empty one "0 KB", so sizes round up to whole KB. The
    // order of the two rows is not fixed, so they are sorted before comparing.
    EXPECT_EQ(sizes, (std::vector<std::string> {"0 KB", "2 KB"}));

    ui.savePath = t / "list";
    // The chosen name "list" has no extension, so ".txt" is added and the file written is
    // list.txt.
    page.RunCommand(ID_NORMAL_EXPORT);
    EXPECT_EQ(ui.saveFilters.back(), "文本 (*.txt)|*.txt|所有文件(*.*)|*.*|");
    // The header and the type field are compared as exact byte sequences. Fields are tab separated
    // and every line ends in CRLF.
    std::string expected = "ID\t\xC3\xFB\xB3\xC6\t\xC2\xB7\xBE\xB6\t\xC0\xE0\xD0\xCD\t\xB4\xF3\xD0\xA1\t\xCA\xB1\xBC\xE4\r\n";
    for (int row = 0; row < 2; ++row)
        expected += page.Model().Text(row, 0) + "\t" + page.Model().Text(row, 1) + "\t" + t / "web/" + "\t\xCE\xC4\xBC\xFE\t"
            + page.Model().Text(row, 4) + "\t2020-3-5 9:7:2\r\n";
    EXPECT_EQ(ReadBytes(t / "list.txt"), expected);
    EXPECT_EQ(ui.messages.back().text, "保存成功！位置[" + t / "list.txt" + "]。");
    EXPECT_EQ(ui.messages.back().icon, BoxIcon::Information);
}

TEST_F(SizeTimePageTest, ExportAsksBeforeReplacingAndReportsFailure)
{
    t.File("a.txt");
    Search(t.Root());
    ASSERT_EQ(page.Model().Count(), 1);
    // This name already has an extension, so nothing is added and the question names the file
    // exactly as chosen.
    const std::string existing = t.File("out.dir", "old");
    ui.savePath = existing;
    ui.answerYes = false;
    page.Export();
    EXPECT_EQ(ui.messages.back().text, "文件[" + existing + "]已经存在，是否覆盖？");
    EXPECT_EQ(ui.messages.back().buttons, ui::BoxButtons::YesNo);
    EXPECT_EQ(ui.messages.back().icon, BoxIcon::Information);
    // Answering No leaves the existing contents untouched.
    EXPECT_EQ(ReadBytes(existing), "old");

    // A link at the name (a dangling one, or one such as /dev/stdout) is
    // asked about too, and then refused: neither it nor its target changes.
    const std::string target = t / "target-elsewhere";
    const std::string dangling = t.Link(target, "dangling.txt");
    ui.savePath = dangling;
    ui.answerYes = true;
    // Even with Yes, the save through the link fails.
    page.Export();
    EXPECT_EQ(ui.messages.at(ui.messages.size() - 2).text, "文件[" + dangling + "]已经存在，是否覆盖？");
    EXPECT_EQ(ui.messages.back().text, "保存失败！位置[" + dangling + "]。");
    EXPECT_FALSE(Exists(target));
    struct stat link {};
    EXPECT_TRUE(::lstat(dangling.c_str(), &link) == 0 && S_ISLNK(link.st_mode));

    // A file another user planted with every permission bit: the report
    // takes the default mode, not the planted one.
    if (::geteuid() == 0) {
        const std::string planted = t.File("planted.txt", "old");
        ASSERT_EQ(0, ::chown(planted.c_str(), 65534, 65534));
        // The planted file gets another owner and every mode bit, including setuid, setgid and
        // sticky.
        ASSERT_EQ(0, ::chmod(planted.c_str(), 06777));
        ui.savePath = planted;
        // With umask 022, a new file gets 0666 & ~022 = 0644. Expecting 0644 and uid 0 shows the
        // export made a new file owned by the running user rather than writing into the planted
        // one.
        const mode_t mask = ::umask(022);
        page.Export();
        ::umask(mask);
        EXPECT_EQ(ui.messages.back().text, "保存成功！位置[" + planted + "]。");
        struct stat report {};
        ASSERT_EQ(0, ::stat(planted.c_str(), &report));
        EXPECT_EQ(report.st_mode & 07777, 0644u);
        EXPECT_EQ(report.st_uid, 0u);
    }

    // A FIFO at the name is never written to (that would block) or replaced.
    const std::string fifo = t / "fifo.txt";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    ui.savePath = fifo;
    page.Export();
    // A failure uses the warning icon, while a save uses the information icon.
    EXPECT_EQ(ui.messages.back().text, "保存失败！位置[" + fifo + "]。");
    EXPECT_EQ(ui.messages.back().icon, BoxIcon::Warning);
    struct stat st {};
    EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));

    ui.messages.clear();
    ui.savePath.reset(); // cancelled
    page.Export();
    EXPECT_TRUE(ui.messages.empty());
}

// A disk that fills up must not read as saved, and must not cost the
// earlier export in its place.
TEST_F(SizeTimePageTest, ExportOnAFullDiskKeepsTheOldFile)
{
    SKIP_UNLESS_ROOT();
    const std::string small = t.Folder("small");
    // A 64 KiB tmpfs, so the disk fills quickly.
    if (::mount("none", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount here";
    const std::string old = t.File("small/list.txt", "the earlier export");
    { std::ofstream(t / "small/filler", std::ios::binary) << std::string(60 * 1024, 'x'); }
    // These files sit in the root, outside the small disk, so they are found by the search but use
    // none of its space.
    for (int i = 0; i < 200; ++i)
        t.File("f" + std::to_string(i) + "-with-a-name-long-enough-to-fill-the-rest-of-the-disk.txt");
    Search(t.Root());
    ui.savePath = old;
    ui.answerYes = true;
    page.Export();
    EXPECT_EQ(ui.messages.back().text, "保存失败！位置[" + old + "]。");
    EXPECT_EQ(ReadBytes(old), "the earlier export");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(small))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // Only the filler and the old export remain on the small disk.
    EXPECT_EQ(left, (std::vector<std::string> {"filler", "list.txt"})); // no half-written file beside it
    ::umount2(small.c_str(), MNT_DETACH);
}

TEST_F(SizeTimePageTest, StopEndsTheRunAndNothingFollows)
{
    // 20 × 400 = 8000 files, so the walk is still running when Stop is clicked just after Start.
    for (int folder = 0; folder < 20; ++folder) {
        t.Folder("d" + std::to_string(folder));
        for (int file = 0; file < 400; ++file)
            t.File("d" + std::to_string(folder) + "/f" + std::to_string(file));
    }
    drive.Type(IDC_PATH, t.Root());
    drive.Click(IDC_START);
    drive.Click(IDC_STOP);
    const int rows = page.Model().Count();
    const std::string status = drive.Text(IDC_STATUS);
    EXPECT_FALSE(page.IsWorking());
    EXPECT_TRUE(drive.Enabled(IDC_START));
    drive.Pump(700); // longer than the status timer's period
    // After Stop, no rows or status updates arrive, not even results queued before it.
    EXPECT_EQ(page.Model().Count(), rows);
    EXPECT_EQ(drive.Text(IDC_STATUS), status);
    // A summary box may or may not appear; if it does, its count equals the rows kept.
    if (!ui.messages.empty()) {
        EXPECT_EQ(ui.messages.back().icon, BoxIcon::Information);
        EXPECT_NE(ui.messages.back().text.find("发现符合要求的条目数:" + std::to_string(rows) + "个。"), std::string::npos);
    }

    // Stop before any search only enables the controls.
    SizeTimePage fresh;
    fresh.Create(IDD_SIZE_TIME_PAGE, nullptr);
    ui.messages.clear();
    // A stop before any search only enables the controls, so no box is shown.
    fresh.StopSearch();
    EXPECT_TRUE(ui.messages.empty());
}

// A page whose walk hangs in the kernel, as on a hung network mount: it
// finds one row, then blocks, deaf to the stop flag, until let go.
class StuckWalkPage : public SizeTimePage {
public:
    // `latePassedOn` counts the walks that passed on their late row.
    void StartStuck(std::shared_future<void> release, std::atomic<int>& latePassedOn)
    {
        // The stop flag is ignored. release is captured by value, so it stays valid after a page
        // is gone. The counter is captured by reference, so it must outlive every walk, which the
        // wait at the test's end ensures.
        LaunchWalk("/stuck/", [release, &latePassedOn](const std::atomic<bool>&, WalkProgress& progress,
                                                       RowSink& sink) {
            ++progress.m_files;
            sink.Add({"/stuck/first", 1, 1, {}, 0, kFileRow});
            // Flushing before blocking lets the page receive the first row while the walk hangs.
            sink.Flush();
            release.wait();
            sink.Add({"/stuck/late", 1, 1, {}, 0, kFileRow});
            sink.Flush();
            // The count rises only after the late row has gone into the sink.
            ++latePassedOn;
        });
    }
};

TEST_F(SizeTimePageTest, StopAndClosingNeverWaitOnAStuckWalk)
{
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> latePassedOn {0};
    bool letGo = false;
    // std::exchange makes set_value run once; a second set_value on the same promise would throw.
    const auto letThemGo = [&] {
        if (!std::exchange(letGo, true))
            release.set_value();
    };
    // The deleter releases the walks on every exit, a failed ASSERT included, so no walk stays
    // blocked after the test. Pages declared later are destroyed first, while their walks may
    // still hang.
    const std::unique_ptr<void, std::function<void(void*)>> atTheEnd(&letGo, [&](void*) { letThemGo(); });

    StuckWalkPage stuck;
    stuck.Create(IDD_SIZE_TIME_PAGE, nullptr);
    PageDriver stuckDrive(stuck);
    const auto firstRow = [&] {
        // Pumps up to 400 × 5 ms = 2 s for the first row.
        for (int i = 0; i < 400 && stuck.Model().Count() == 0; ++i)
            stuckDrive.Pump(5);
        return stuck.Model().Count() == 1;
    };
    stuck.StartStuck(released, latePassedOn);
    ASSERT_TRUE(firstRow());

    auto start = std::chrono::steady_clock::now();
    stuckDrive.Click(IDC_STOP);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_FALSE(stuck.IsWorking());
    EXPECT_TRUE(stuckDrive.Enabled(IDC_START));
    EXPECT_EQ(stuck.Model().Count(), 1); // what it found is kept
    // The summary comes from the walk's progress: no folders and one file.
    EXPECT_EQ(ui.messages.back().text, "一共扫描文件夹:0个，文件1个。\n\n发现符合要求的条目数:1个。");

    // Stuck again, and another page closed under its own stuck walk.
    stuck.StartStuck(released, latePassedOn);
    ASSERT_TRUE(firstRow());
    auto closing = std::make_unique<StuckWalkPage>();
    closing->Create(IDD_SIZE_TIME_PAGE, nullptr);
    closing->StartStuck(released, latePassedOn);
    start = std::chrono::steady_clock::now();
    // Destroying a page whose walk is stuck returns within the same 100 ms bound.
    closing.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

    // Let them go: what they find now reaches no list.
    stuck.StopSearch();
    letThemGo();
    // Three walks are left: both runs of the stuck page and the closed page's one.
    while (latePassedOn < 3) // the three walks left stuck
        std::this_thread::yield();
    QApplication::processEvents(); // a wake-up for the late rows would be waiting now
    // The single row is the second run's first row; no late row was added.
    EXPECT_EQ(stuck.Model().Count(), 1);
    EXPECT_EQ(stuck.Model().Text(0, 1), "first");
}

// Searching a site that holds a link to another site, then deleting every
// row (they start checked): the link goes, the other site stays.
TEST_F(SizeTimePageTest, DeletingFromATreeWithLinksOutsideStaysInside)
{
    t.Folder("other-site");
    const std::string keep = t.File("other-site/keep.txt");
    t.Folder("site");
    t.File("site/index.php");
    t.Link(t / "other-site", "site/link");
    // One link points at a sibling site and one at "/", so a deletion that followed links would
    // reach outside.
    t.Link("/", "site/root");
    Search(t / "site");
    std::vector<std::string> names = Column(1);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {"index.php", "link", "root"}));

    // Rows start checked, so all three are deleted.
    page.RunCommand(ID_NORMAL_DELETE_CHECKED);
    EXPECT_EQ(ui.messages.back().text, "操作完成，成功删除：3个，失败：0 个！");
    EXPECT_TRUE(Exists(keep));
    // The link itself is removed while keep.txt in its target stays, so deletion does not follow
    // links.
    EXPECT_FALSE(Exists(t / "site/link"));
    EXPECT_TRUE(Exists("/etc"));
}

TEST_F(SizeTimePageTest, DeletionTable)
{
    t.Folder("tree");
    ::chmod(t.File("tree/read-only").c_str(), 0444);
    const std::string immutable = t.File("tree/immutable");
    t.Folder("tree/sub");
    t.File("tree/sub/inner");
    t.File("tree/swapped");
    t.Folder("outside");
    t.File("outside/keep");
    // Setting the immutable flag can fail, for example without root or on some filesystems;
    // flagSet records whether it worked.
    const bool flagSet = SetInodeFlags(immutable, FS_IMMUTABLE_FL);
    drive.Type(IDC_FILTER, ""); // a name part: folders are listed too
    Search(t / "tree");
    ASSERT_EQ(page.Model().Count(), 5); // 4 files and the folder

    // After the search the file is swapped for a link to a folder outside.
    ASSERT_EQ(0, ::unlink((t / "tree/swapped").c_str()));
    t.Link(t / "outside", "tree/swapped");

    page.RunCommand(ID_NORMAL_DELETE_CHECKED);
    // Four entries are removed and the swapped link is refused. Any failure turns the icon to a
    // warning.
    EXPECT_EQ(ui.messages.back().text, "操作完成，成功删除：4个，失败：1 个！");
    EXPECT_EQ(ui.messages.back().icon, BoxIcon::Warning);
    // Deleted rows leave the model, and the refused one stays.
    ASSERT_EQ(page.Model().Count(), 1);
    EXPECT_EQ(page.Model().Text(0, 1), "swapped");
    EXPECT_TRUE(Exists(t / "outside/keep"));
    // The subfolder is removed together with its contents.
    EXPECT_FALSE(Exists(t / "tree/sub"));
    EXPECT_FALSE(Exists(t / "tree/read-only"));
    if (flagSet) {
        // When the flag was set, the page still removes the file.
        EXPECT_FALSE(Exists(immutable));
    }

    // Nothing checked: still the box, with nothing done.
    page.RunCommand(ID_NORMAL_INVERT);
    page.RunCommand(ID_NORMAL_DELETE_CHECKED);
    EXPECT_EQ(ui.messages.back().text, "操作完成，成功删除：0个，失败：0 个！");

    drive.Select({0});
    page.RunCommand(ID_NORMAL_DELETE_CURRENT);
    // Deleting the current row reports the refusal by path and keeps the row.
    EXPECT_EQ(ui.messages.back().text, "项目: " + t / "tree/swapped" + " 删除失败！");
    EXPECT_EQ(page.Model().Count(), 1);
}

TEST_F(SizeTimePageTest, DeleteCurrentTakesTheFirstSelectedRow)
{
    for (const char* name : {"a", "b", "c"})
        t.File(name);
    Search(t.Root());
    ASSERT_EQ(page.Model().Count(), 3);
    // Rows are selected in the order 2, 0, 1, yet the one deleted is row 0, the first in model
    // order.
    drive.Select({2, 0, 1});
    const std::string first(page.Model().Row(0).Path());
    page.RunCommand(ID_NORMAL_DELETE_CURRENT);
    EXPECT_FALSE(Exists(first));
    EXPECT_EQ(page.Model().Count(), 2);
    // A successful single delete shows no box.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SizeTimePageTest, SortChecksAndClear)
{
    for (int i = 0; i < 11; ++i)
        t.File("f" + std::string(1, static_cast<char>('a' + i)));
    Search(t.Root());
    ASSERT_EQ(page.Model().Count(), 11);
    QHeaderView* header = page.View()->horizontalHeader();

    // IDs sort as text, descending: 9, 8, …, 2, 11, 10, 1.
    emit header->sectionClicked(0); // first click on ID: descending, as text
    EXPECT_EQ(Column(0).front(), "9");
    EXPECT_EQ(Column(0).back(), "1");
    emit header->sectionClicked(0);
    // Ascending gives 1, 10, 11, 2, …, so "11" is at index 2.
    EXPECT_EQ(Column(0).front(), "1");
    EXPECT_EQ(Column(0)[2], "11"); // "10" and "11" come before "2"
    emit header->sectionClicked(1); // another column: ascending
    std::vector<std::string> names = Column(1);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    // All rows start checked, so inverting clears every one.
    page.RunCommand(ID_NORMAL_INVERT);
    for (int row = 0; row < 11; ++row)
        EXPECT_FALSE(page.Model().Row(row).checked);
    page.Model().SetChecked(3, true);
    page.RunCommand(ID_NORMAL_INVERT);
    EXPECT_FALSE(page.Model().Row(3).checked);
    EXPECT_TRUE(page.Model().Row(4).checked);
    page.RunCommand(ID_NORMAL_CHECK_ALL);
    for (int row = 0; row < 11; ++row)
        EXPECT_TRUE(page.Model().Row(row).checked);

    page.RunCommand(ID_NORMAL_CLEAR);
    EXPECT_EQ(page.Model().Count(), 0);
}

TEST_F(SizeTimePageTest, OpenFolderRevealFileAndAbout)
{
    t.Folder("dir");
    t.File("dir/file");
    drive.Type(IDC_FILTER, "");
    Search(t.Root());
    ASSERT_EQ(page.Model().Count(), 2);
    drive.Select({0});
    page.RunCommand(ID_NORMAL_OPEN);
    // A folder row is opened with a trailing separator; a file row is revealed instead.
    EXPECT_EQ(ui.opened.back(), t / "dir/");
    drive.Select({1});
    page.RunCommand(ID_NORMAL_OPEN);
    EXPECT_EQ(ui.revealed.back(), t / "dir/file");

    // The fake open fails with this code, and the page puts it in the message.
    ui.openError = 2;
    drive.Select({0});
    page.RunCommand(ID_NORMAL_OPEN);
    EXPECT_EQ(ui.messages.back().text, "打开[" + t / "dir/" + "]失败，错误代码：2");
    ui.openError = 0;

    // A found folder swapped for a link since the search is not opened:
    // only the folder that was found ever is.
    const size_t opened = ui.opened.size();
    // The found folder is moved away and replaced by a link to /etc, while row 0 still holds the
    // old path.
    ASSERT_EQ(0, std::rename((t / "dir").c_str(), (t / "moved").c_str()));
    t.Link("/etc", "dir");
    drive.Select({0});
    page.RunCommand(ID_NORMAL_OPEN);
    EXPECT_EQ(ui.opened.size(), opened);
    // The page refuses with ESTALE as the code and does not call open.
    EXPECT_EQ(ui.messages.back().text, "打开[" + t / "dir/" + "]失败，错误代码：" + std::to_string(ESTALE));
    ::unlink((t / "dir").c_str());
    // The original folder is put back for the tests that follow.
    ASSERT_EQ(0, std::rename((t / "moved").c_str(), (t / "dir").c_str()));

    page.SetHomePage("http://www.vsklumivo.example/");
    page.RunCommand(ID_NORMAL_ABOUT);
    EXPECT_EQ(ui.opened.back(), "http://www.vsklumivo.example/");

    ui.messages.clear();
    // With an empty selection, details and open do nothing and show no box.
    drive.Select({});
    page.RunCommand(ID_NORMAL_DETAILS);
    page.RunCommand(ID_NORMAL_OPEN);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SizeTimePageTest, DropAndBrowseFillTheFolder)
{
    const std::string file = t.File("dropped.txt");
    // A dropped file yields its folder with a separator.
    page.DropPath(file);
    EXPECT_EQ(drive.Text(IDC_PATH), t.Root() + "/");
    page.DropPath(t.Root());
    // A dropped folder is taken as given, with no separator added.
    EXPECT_EQ(drive.Text(IDC_PATH), t.Root());

    // Dropped on an edit box, with plain text offered too: the folder field
    // is filled, as anywhere on the page, and the edit box gets no text.
    for (int id : {IDC_FILTER, IDC_PATH}) {
        QMimeData data;
        // sub/x.txt never exists; the folder field is still filled from its path.
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(t / "sub/x.txt"))});
        data.setText("file://" + QString::fromStdString(t / "sub/x.txt"));
        QWidget* edit = FindControl(&page, id);
        const QPoint at = edit->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
        EXPECT_EQ(drive.Text(IDC_PATH), t / "sub/") << id;
        // The filter keeps its default, so the dropped text is not inserted.
        EXPECT_EQ(drive.Text(IDC_FILTER), "*.*") << id;
        // Resets the folder field before the next edit box is tried.
        page.DropPath(t.Root());
    }

    // "浏览.." fills the folder only: what was typed elsewhere stays.
    drive.Type(IDC_TIME_FROM, "typed-and-kept");
    ui.pickedFolder = t.Root();
    drive.Click(IDC_BROWSE);
    EXPECT_EQ(drive.Text(IDC_PATH), t.Root() + "/");
    EXPECT_EQ(drive.Text(IDC_TIME_FROM), "typed-and-kept");
    EXPECT_EQ(ui.pickerTitles.back(), "请选择文件夹:");
}

TEST_F(SizeTimePageTest, OddNamesShowEscapedAndStayExact)
{
    // The name holds byte 0xFF, which is not valid UTF-8, and a tab.
    const std::string odd = t.File("bad\xFF\tname.txt");
    Search(t.Root());
    ASSERT_EQ(page.Model().Count(), 1);
    const QString shown = page.Model().data(page.Model().index(0, 1), Qt::DisplayRole).toString();
    EXPECT_EQ(shown, QString::fromUtf8("bad\xEF\xBF\xBD\\tname.txt")); // U+FFFD, and the tab written as \t

    ui.savePath = t / "odd.txt";
    page.Export();
    const std::string exported = ReadBytes(t / "odd.txt");
    const std::string line = exported.substr(exported.find("\r\n") + 2);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 5); // six fields
    // The export writes '?' for the bad byte and a backslash-t for the tab, so a row keeps five
    // tabs.
    EXPECT_NE(line.find("bad?\\tname.txt"), std::string::npos);

    drive.Select({0});
    page.OpenFolder();
    // Reveal and delete use the exact original bytes, not the escaped text shown.
    EXPECT_EQ(ui.revealed.back(), odd);
    page.RunCommand(ID_NORMAL_DELETE_CURRENT);
    EXPECT_FALSE(Exists(odd));
    EXPECT_EQ(page.Model().Count(), 0);
}

TEST_F(SizeTimePageTest, HelpBox)
{
    // The label's clicked signal is emitted directly, as a click would emit it.
    emit FindControlAs<ClickableLabel>(&page, IDC_HELP)->clicked();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Veskor·Lumivo工具");
    EXPECT_EQ(ui.messages[0].icon, BoxIcon::Information);
    EXPECT_EQ(ui.messages[0].text,
              "1、按照文件类型搜索请按照格式：*.asp设置；\n\n2、按照文件名搜索请直接输入部分或完整的文件名；\n\n"
              "3、不限制文件类型请输入*.*；\n\n4、不限制文件夹和文件请留空。");
}

TEST_F(SizeTimePageTest, NotAnIntegerStopsTheExchange)
{
    // Turns the size limit on, so the empty minimum is read.
    drive.Click(IDC_NO_SIZE_LIMIT);
    drive.Type(IDC_SIZE_MIN, "");
    ui.messages.clear();
    drive.Type(IDC_PATH, "x");
    drive.Click(IDC_START);
    ASSERT_GE(ui.messages.size(), 1u);
    // The relative path "x" would be refused too, but the integer message comes first. ASSERT_GE
    // allows boxes after it.
    EXPECT_EQ(ui.messages[0].text, "请输入一个整数。");
}

} // namespace
