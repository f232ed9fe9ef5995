#include "core/result_row.h"
#include "core/page_worker.h"
#include "core/row_queue.h"
#include "ui/result_model.h"
#include "ui/row_feed.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

ResultRow RowFor(const std::string& path)
{
    ResultRow row;
    row.path = path;
    return row;
}

// Runs the event loop until `done` holds or `seconds` have passed.
template <class Condition>
bool ProcessEventsUntil(Condition done, int seconds = 10)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

TEST(RowPathTest, HoldsAnyBytes)
{
    const std::string cases[] = {"", "a", std::string("nul\0inside", 10), "\xFF\xFE", std::string(70000, 'x')};
    for (const std::string& text : cases) {
        RowPath path(text);
        EXPECT_EQ(path.Rest(), text);
        RowPath copy = path;
        RowPath moved = std::move(path);
        EXPECT_EQ(copy.Rest(), text);
        EXPECT_EQ(moved.Rest(), text);
        copy = copy; // self-assignment keeps it
        EXPECT_EQ(copy.Rest(), text);
        EXPECT_EQ(copy.Folder(), "");
    }
}

// The rows of one folder share its blocks: each keeps its own name while
// the blocks fill and new ones start, whatever order the rows go in, and
// rows let go of while their block still fills (here every third, at
// once) free nothing the others hold.
TEST(RowPathTest, NamesOfOneFolderShareBlocks)
{
    std::vector<ResultRow> rows;
    std::vector<std::string> names;
    {
        FolderNames folder("/srv/www/");
        for (int i = 0; i < 3000; ++i) {
            names.push_back(std::string(static_cast<size_t>(i % 300), 'n') + std::to_string(i));
            ResultRow row;
            row.path = i % 2 ? folder.Add(names.back(), "/") : folder.Add(names.back());
            row.number = i;
            if (i % 3 != 0)
                rows.push_back(std::move(row));
        }
    }
    std::reverse(rows.begin(), rows.end());
    rows.erase(rows.begin() + 100, rows.begin() + 2000);
    for (const ResultRow& row : rows) {
        const bool isFolder = row.number % 2;
        const std::string& name = names[static_cast<size_t>(row.number)];
        EXPECT_EQ(row.Path(), "/srv/www/" + name + (isFolder ? "/" : ""));
        EXPECT_EQ(row.Name(), name);
        EXPECT_EQ(row.Folder(), "/srv/www/");
    }
}

// Two workers push through their sinks while this thread takes: every row
// arrives once, and each worker's rows keep their order.
TEST(RowQueueTest, NothingLostAcrossThreadsAndOrderKept)
{
    RowQueue queue;
    constexpr int kRows = 20000;
    auto produce = [&](char worker) {
        RowSink sink(queue);
        for (int i = 0; i < kRows; ++i)
            sink.Add(RowFor(std::string(1, worker) + std::to_string(i)));
    };
    std::thread a(produce, 'a'), b(produce, 'b');
    std::vector<ResultRow> taken;
    auto takeAll = [&] {
        std::vector<ResultRow> batch = queue.Take();
        std::move(batch.begin(), batch.end(), std::back_inserter(taken));
    };
    while (taken.size() < 2 * kRows && (a.joinable() || b.joinable())) {
        takeAll();
        if (taken.size() > kRows / 2 && a.joinable())
            a.join();
        if (taken.size() > kRows && b.joinable())
            b.join();
    }
    if (a.joinable())
        a.join();
    if (b.joinable())
        b.join();
    takeAll();
    ASSERT_EQ(taken.size(), 2u * kRows);
    int next[2] = {0, 0};
    for (const ResultRow& row : taken) {
        const int worker = row.Path()[0] - 'a';
        EXPECT_EQ(std::string(row.Path().substr(1)), std::to_string(next[worker]++));
    }
}

// A sink passes on what waits once it has waited 25 ms, also when few rows
// come, so a slow walk's rows do not wait for a full batch.
TEST(RowQueueTest, FewRowsArePassedOnAfterAWhile)
{
    static std::chrono::steady_clock::time_point now;
    RowQueue queue;
    RowSink sink(queue, [] { return now; });
    sink.Add(RowFor("one"));
    now += std::chrono::milliseconds(24);
    sink.FlushIfDue();
    EXPECT_TRUE(queue.Take().empty());
    now += std::chrono::milliseconds(1);
    sink.FlushIfDue();
    EXPECT_EQ(queue.Take().size(), 1u);
}

TEST(ResultModelTest, OneInsertPerBatchNumberedAndChecked)
{
    ResultModel model({{"ID", Qt::AlignRight, 40}, {"路径", Qt::AlignLeft, 200}},
                      [](const ResultRow& row, int column) {
                          return column == 0 ? std::to_string(row.serial) : std::string(row.Path());
                      });
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.Append({RowFor("b"), RowFor("a"), RowFor("C")});
    model.Append({});
    model.Append({RowFor("<img src=x>\t")});
    EXPECT_EQ(inserted.count(), 2); // an empty batch inserts nothing
    ASSERT_EQ(model.Count(), 4);
    EXPECT_EQ(model.Text(3, 0), "4");
    EXPECT_EQ(model.data(model.index(3, 1), Qt::DisplayRole).toString().toStdString(), "<img src=x>\\t");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);

    model.SortByColumn(1, false);
    EXPECT_EQ(model.Text(0, 1), "<img src=x>\t");
    EXPECT_EQ(model.Text(1, 1), "a");
    EXPECT_EQ(model.Text(3, 1), "C"); // ASCII letters compare without case
    model.InvertChecks();
    model.SetChecked(1, true);
    EXPECT_FALSE(model.Row(0).checked);
    EXPECT_TRUE(model.Row(1).checked);
    model.RemoveRows({true, false, true, false});
    ASSERT_EQ(model.Count(), 2);
    EXPECT_EQ(model.Text(0, 1), "a");
    EXPECT_EQ(model.Text(1, 1), "C");
}

// Text columns sort by their GBK bytes, ASCII letters without case: close
// to pinyin order for Chinese names, as the program always sorted.
TEST(ResultModelTest, SortsInGbkOrder)
{
    ResultModel model({{"名称", Qt::AlignLeft, 92}}, [](const ResultRow& row, int) { return std::string(row.Path()); });
    std::vector<ResultRow> rows;
    for (const char* name : {"张三", "Zed", "李四", "abc", "王五", "ABD", "a王", "a李", "b", "\xFF\xFE"})
        rows.push_back(RowFor(name));
    model.Append(std::move(rows));
    model.SortByColumn(0, false);
    std::vector<std::string> order;
    for (int row = 0; row < model.Count(); ++row)
        order.push_back(model.Text(row, 0));
    // Not valid UTF-8: each byte becomes "?" (0x3F), before the letters.
    EXPECT_EQ(order, (std::vector<std::string> {"\xFF\xFE", "abc", "ABD", "a李", "a王", "b", "Zed", "李四", "王五",
                                                 "张三"}));
    model.SortByColumn(0, true);
    EXPECT_EQ(model.Text(0, 0), "张三");
    EXPECT_EQ(model.Text(model.Count() - 1, 0), "\xFF\xFE");
}

TEST(RowFeedTest, DeliversInOrderFinishesOnceAndNothingAfterStop)
{
    std::vector<std::string> arrived;
    int finished = 0;
    RowFeed feed([&](std::vector<ResultRow>&& rows) {
        for (const ResultRow& row : rows)
            arrived.emplace_back(row.Path());
    }, [&] { ++finished; });
    ASSERT_TRUE(feed.Start([](const std::atomic<bool>&, RowSink& sink) {
        for (int i = 0; i < 3000; ++i)
            sink.Add(RowFor(std::to_string(i)));
    }));
    EXPECT_FALSE(feed.Start([](const std::atomic<bool>&, RowSink&) {})); // one run at a time
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished > 0; }));
    EXPECT_FALSE(feed.IsRunning());
    ASSERT_EQ(arrived.size(), 3000u);
    for (int i = 0; i < 3000; ++i)
        EXPECT_EQ(arrived[static_cast<size_t>(i)], std::to_string(i));
    ProcessEventsUntil([] { return false; }, 0);
    EXPECT_EQ(finished, 1);

    // Stopped while stuck, deaf to the flag: what was found is delivered at
    // once; what the job finds when it comes back reaches nobody.
    arrived.clear();
    std::promise<void> found, release, passedOn;
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(feed.Start([&found, &passedOn, released](const std::atomic<bool>&, RowSink& sink) {
        sink.Add(RowFor("before"));
        sink.Flush();
        found.set_value();
        released.wait();
        sink.Add(RowFor("after"));
        sink.Flush();
        passedOn.set_value();
    }));
    found.get_future().wait();
    const auto start = std::chrono::steady_clock::now();
    feed.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_FALSE(feed.IsRunning());
    EXPECT_EQ(arrived, std::vector<std::string> {"before"});
    release.set_value();
    passedOn.get_future().wait(); // the late row is queued: a wake-up would be posted by now
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived, std::vector<std::string> {"before"});
    EXPECT_EQ(finished, 1);
}

// A box shown from the delivery runs an event loop; the next batch must
// wait for the delivery to return.
TEST(RowFeedTest, NoDeliveryFromInsideADelivery)
{
    int depth = 0, deepest = 0, batches = 0;
    bool finished = false;
    RowFeed feed([&](std::vector<ResultRow>&& rows) {
        if (rows.empty())
            return;
        ++batches;
        deepest = std::max(deepest, ++depth);
        ProcessEventsUntil([] { return false; }, 0); // what a modal box does
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        QCoreApplication::processEvents();
        --depth;
    }, [&] { finished = true; });
    ASSERT_TRUE(feed.Start([](const std::atomic<bool>&, RowSink& sink) {
        for (int i = 0; i < 5; ++i) {
            sink.Add(RowFor(std::to_string(i)));
            sink.Flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(35));
        }
    }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished; }));
    EXPECT_GE(batches, 2);
    EXPECT_EQ(deepest, 1);
}

TEST(PageWorkerTest, StopEndsTheJobBeforeReturning)
{
    std::atomic<int> polls {0};
    std::atomic<bool> returned {false};
    {
        PageWorker worker;
        ASSERT_TRUE(worker.Start([&](const std::atomic<bool>& stop) {
            while (!stop) {
                ++polls;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            returned = true;
        }));
        EXPECT_FALSE(worker.Start([](const std::atomic<bool>&) {})); // one job at a time
        while (polls == 0)
            std::this_thread::yield();
        worker.Stop();
        EXPECT_TRUE(returned);
        EXPECT_FALSE(worker.IsRunning());
        ASSERT_TRUE(worker.Start([&](const std::atomic<bool>& stop) {
            returned = false;
            while (!stop)
                std::this_thread::yield();
            returned = true;
        }));
    } // destroying the worker, as closing a page does, ends the job
    EXPECT_TRUE(returned);
}

} // namespace
