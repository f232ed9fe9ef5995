/*
 * Checks that each area's logging category passes warnings and drops debug messages by default,
 * and that each failed action logs one warning naming the path and the reason. CapturedMessages
 * installs its own Qt message handler for as long as it lives and keeps every message in a static
 * list. Each test drives a walk, a deletion, an operation log, a folder watch or a download into
 * failure, then reads that list by category and level.
 */
#include "core/diagnostics.h"
#include "core/document_fetch.h"
#include "core/file_services.h"
#include "core/operation_log.h"
#include "fake_ui.h"
#include "monitor/tree_watch.h"
#include "size_time/size_time_walk.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Catches what the program logs while it lives.
class CapturedMessages {
public:
    // Clearing the static list here means a test sees only what was logged since its own capture
    // began; two captures alive at once would clear and fill the same list.
    CapturedMessages()
    {
        s_messages.clear();
        // The handler is a plain function pointer with no object behind it, so messages go to a
        // static list; the previous handler is kept and put back by the destructor.
        m_previous = qInstallMessageHandler(&CapturedMessages::Handle);
    }
    ~CapturedMessages() { qInstallMessageHandler(m_previous); }

    // The messages of `category` at `type`, each as "text".
    std::vector<std::string> Of(const char* category, QtMsgType type) const
    {
        std::vector<std::string> found;
        for (const Message& message : s_messages)
            if (message.category == category && message.type == type)
                found.push_back(message.text);
        return found;
    }

private:
    struct Message {
        std::string category;
        QtMsgType type;
        std::string text;
    };
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // A message without a category is stored under an empty name, so it never matches a
        // category asked for in Of.
        s_messages.push_back({context.category ? context.category : "", type, text.toStdString()});
    }

    QtMessageHandler m_previous = nullptr;
    static inline std::vector<Message> s_messages;
};

TEST(DiagnosticsTest, WarningsOnDebugOff)
{
    // Each of the six categories must let warnings through and hold debug messages back, with
    // nothing in the test changing their rules.
    for (const QLoggingCategory& category : {std::cref(lcWalk()), std::cref(lcDelete()), std::cref(lcAcl()),
                                             std::cref(lcWatch()), std::cref(lcFetch()), std::cref(lcLog())}) {
        EXPECT_TRUE(category.isWarningEnabled()) << category.categoryName();
        EXPECT_FALSE(category.isDebugEnabled()) << category.categoryName();
    }
}

// What a user's action could not do is logged with the path and the
// reason, in the area's category.
TEST(DiagnosticsTest, FailuresAreLoggedWithPathAndReason)
{
    CapturedMessages captured;
    FakeUi ui;
    TempTree t;
    const std::string missing = t / "missing";
    // The same missing path is given to every area, so each warning must end in the C library's
    // text for a missing entry.
    const std::string reason = std::strerror(ENOENT);

    SizeTimeCriteria criteria;
    criteria.m_path = missing + "/";
    RowQueue queue;
    WalkProgress progress;
    const std::atomic<bool> stop {false};
    {
        RowSink sink(queue);
        WalkSizeTime(criteria, stop, progress, sink);
    }
    EXPECT_FALSE(DeleteFound(t.Root() + "/", missing, {}));
    OperationLog log(missing + "/", ui);
    // The test expects 0 from Write even though the folder is missing; the failure is checked only
    // through the warning below.
    EXPECT_EQ(log.Write("1\t新增\tx", true, true), 0);
    {
        RowSink sink(queue);
        const platform::WakeUp wake;
        WatchFolderTree(missing + "/", WatchBackend::Automatic, wake, sink, [](WatchNotice) {}, ui, stop,
                        [](ResultRow&) { return true; }, false);
    }

    const struct {
        const char* category;
        std::string text;
    } expected[] = {
        {"vsk.walk", "skipped " + missing + "/ : " + reason},
        {"vsk.delete", "not deleted " + missing + " : " + reason},
        {"vsk.log", "line not written to " + missing + "/" + FormatDay(ui.now) + ".log : " + reason},
        {"vsk.watch", "cannot watch " + missing + "/ : " + reason},
    };
    // Each category must hold exactly one warning equal to the expected text, so a repeated or
    // extra warning fails as well.
    for (const auto& e : expected)
        EXPECT_EQ(captured.Of(e.category, QtWarningMsg), std::vector<std::string> {e.text}) << e.category;
    // The walk must log nothing at debug level, in line with the defaults checked in the first
    // test.
    EXPECT_TRUE(captured.Of("vsk.walk", QtDebugMsg).empty());
}

// A log line refused at the day's name says what stands there.
TEST(DiagnosticsTest, LogRefusalNamesWhatStandsAtTheName)
{
    CapturedMessages captured;
    FakeUi ui;
    TempTree t;
    OperationLog log(t.Root() + "/", ui);
    const std::string day = t / FormatDay(ui.now) + ".log";
    // A link stands at the day's log name for the first write and a FIFO for the second, so the
    // two warnings come in that order, each naming what it found.
    t.Link(t / "elsewhere", FormatDay(ui.now) + ".log");
    EXPECT_EQ(log.Write("1\t新增\tx", true, true), 0);
    ::unlink(day.c_str());
    ASSERT_EQ(0, ::mkfifo(day.c_str(), 0600));
    EXPECT_EQ(log.Write("2\t新增\tx", true, true), 0);
    EXPECT_EQ(captured.Of("vsk.log", QtWarningMsg),
              (std::vector<std::string> {"line not written to " + day + " : a symbolic link stands at that name",
                                         "line not written to " + day
                                             + " : something other than a file stands at that name"}));
}

TEST(DiagnosticsTest, FailedDownloadIsLogged)
{
    CapturedMessages captured;
    platform::HttpClient client;
    std::string text;
    EXPECT_EQ(DownloadDocument("http://127.0.0.1:9/version", text, client), 0);
    const std::vector<std::string> warnings = captured.Of("vsk.fetch", QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1u);
    // Only the start is compared, because the reason after the colon depends on the network; the
    // logged address carries a query added to the one asked for.
    EXPECT_EQ(warnings[0].rfind("download failed http://127.0.0.1:9/version?rnum=39 : ", 0), 0u) << warnings[0];
}

} // namespace
