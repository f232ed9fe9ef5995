#include "command_process.h"
#include "core/file_services.h"
#include "deep_chain.h"
#include "temp_tree.h"

#include <acl/libacl.h>
#include <sys/acl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

// A chain of folders 10,000 deep, its paths about 70 KB long: every face
// keeps a name per level, not a path per level, so what it holds grows with
// the depth alone (a gigabyte when each level kept its whole path).

namespace {

constexpr int kDepth = 10000;

// Under AddressSanitizer the memory held is the sanitizer's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsOurs = false;
#else
constexpr bool kMemoryIsOurs = true;
#endif
constexpr double kMostMb = 64;

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 3000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

class DeepTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chain = t.Folder("chain");
        ASSERT_TRUE(MakeChain(chain, kDepth, "deep.php"));
        deepest = "\tdeep.php\t" + ChainFolder(chain, kDepth) + "\t"; // as a row shows it
    }
    void ExpectSmall(double peakMb, const std::string& face)
    {
        if (kMemoryIsOurs) {
            EXPECT_LE(peakMb, kMostMb) << face;
        }
    }

    TempTree t;
    std::string chain;
    std::string deepest; // the deepest file's name and folder in a row
};

TEST_F(DeepTreeTest, FindListsTheDeepestFile)
{
    CommandProcess find({"find", chain, "--encoding=utf-8"}, t / "stdout", t / "stderr");
    double peakMb = 0;
    EXPECT_EQ(find.Wait(peakMb), 0) << ReadBytes(t / "stderr");
    EXPECT_NE(ReadBytes(t / "stdout").find(deepest), std::string::npos);
    ExpectSmall(peakMb, "find");
}

TEST_F(DeepTreeTest, PermListsTheDeepestFile)
{
    const int folder = OpenChainLevel(chain, kDepth);
    ASSERT_GE(folder, 0);
    const int file = ::openat(folder, "deep.php", O_RDONLY | O_CLOEXEC);
    ::close(folder);
    ASSERT_GE(file, 0);
    acl_t acl = acl_from_text("u::rw-,u:nobody:r--,g::r--,m::r--,o::r--");
    ASSERT_NE(acl, nullptr);
    ASSERT_EQ(acl_set_fd(file, acl), 0);
    acl_free(acl);
    ::close(file);

    CommandProcess perm({"perm", chain, "--account=nobody", "--encoding=utf-8"}, t / "stdout", t / "stderr");
    double peakMb = 0;
    EXPECT_EQ(perm.Wait(peakMb), 0) << ReadBytes(t / "stderr");
    EXPECT_NE(ReadBytes(t / "stdout").find(deepest), std::string::npos) << ReadBytes(t / "stdout").substr(0, 300);
    ExpectSmall(peakMb, "perm");
}

// A file made halfway down is listed with its whole path, by each way of
// watching the machine allows.
TEST_F(DeepTreeTest, WatchListsAChangeHalfwayDown)
{
    std::vector<std::string> backends {"inotify"};
    if (::geteuid() == 0)
        backends.push_back("fanotify");
    for (const std::string& backend : backends) {
        const std::string out = t / (backend + ".out"), err = t / (backend + ".err");
        CommandProcess watch({"watch", chain, "--backend=" + backend, "--no-log", "--encoding=utf-8"}, out, err);
        ASSERT_TRUE(WaitFor([&] { return ReadBytes(err).find("监控中..") != std::string::npos; }))
            << backend << ": " << ReadBytes(err);
        const int folder = OpenChainLevel(chain, kDepth / 2);
        ASSERT_GE(folder, 0);
        const std::string name = backend + ".php";
        ::close(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ::close(folder);
        const std::string listed = "\t新增\t" + ChainFolder(chain, kDepth / 2) + name + "\n";
        EXPECT_TRUE(WaitFor([&] { return ReadBytes(out).find(listed) != std::string::npos; }))
            << backend << ": " << ReadBytes(out).substr(0, 300);
        watch.Signal(SIGTERM);
        double peakMb = 0;
        EXPECT_EQ(watch.Wait(peakMb), 0) << backend << ": " << ReadBytes(err);
        ExpectSmall(peakMb, backend);
    }
}

} // namespace
