// Times the permission walk for one account against getfacl -R on the same
// tree, alternating runs, and prints the ratio of the medians.
//   bench_perm [tree folder]   (default /tmp/vsk-bench-tree)

#include "bench_support.h"
#include "bench_tree.h"
#include "permission/permission_walk.h"

#include <acl/libacl.h>
#include <sys/acl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Parses the access list text with libacl and sets it on the path, as the access list or the
// default list depending on `type`; a text that acl_from_text rejects sets nothing, and a parsed
// list is freed whether or not setting it succeeded.
void SetAcl(const std::string& path, const char* text, acl_type_t type)
{
    if (acl_t acl = acl_from_text(text)) {
        acl_set_file(path.c_str(), type, acl);
        acl_free(acl);
    }
}

// Gives one file in ten named user and group entries, and one folder in
// five a default list, once.
void EnsureAcls(const std::string& root)
{
    // The stamp sits beside the tree, at root + ".acls"; once it exists the whole pass is skipped,
    // so later runs time the same lists. Deleting it makes the next run set them again.
    const std::string stamp = root + ".acls";
    if (std::ifstream(stamp))
        return;
    std::fprintf(stderr, "setting access lists in %s ...\n", root.c_str());
    // A fixed seed, so which entries get lists depends only on the order the iterator visits them.
    std::mt19937 random(7);
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = item.path().string();
        if (item.is_directory()) {
            // Folders get a default list, which new entries created inside them inherit; because
            // it has named entries, it carries the mask entry that POSIX lists need with them.
            if (random() % 5 == 0)
                SetAcl(path, "u::rwx,u:nobody:r-x,g::r-x,g:daemon:r-x,m::r-x,o::r-x", ACL_TYPE_DEFAULT);
        } else if (random() % 10 == 0) {
            // This draw is separate from the one-in-ten draw above, so it splits chosen files
            // roughly evenly between a named-user entry for nobody and a named-group entry for
            // daemon.
            SetAcl(path, random() % 2 ? "u::rw-,u:nobody:r--,g::r--,m::r--,o::---" : "u::rw-,g::r--,g:daemon:rw-,m::rw-,o::r--",
                   ACL_TYPE_ACCESS);
        }
    }
    // Written only after the full pass, so an interrupted pass is redone on the next run.
    std::ofstream(stamp) << "done";
}

// The sink lives in its own block, so it is destroyed before the queue is emptied; both steps fall
// inside the timed span.
double TimeWalk(const std::string& root, const char* account, size_t& rows)
{
    RowQueue queue;
    WalkProgress progress;
    std::atomic<bool> stop {false};
    const auto start = BenchClock::now();
    {
        RowSink sink(queue);
        // `stop` is never set, so the walk covers the whole tree.
        WalkPermission(root + "/", account, stop, progress, sink);
    }
    rows = queue.Take().size();
    return SecondsSince(start);
}

// The write search for `who`, as perm --can=write runs it.
double TimeCanWrite(const std::string& root, const Credentials& who, size_t& rows)
{
    RowQueue queue;
    WalkProgress progress;
    std::atomic<bool> stop {false};
    const auto start = BenchClock::now();
    {
        RowSink sink(queue);
        // Same shape as TimeWalk, but it asks which entries `who` can write rather than listing
        // access lists.
        WalkEffectiveAccess(root + "/", who, Operation::Write, stop, progress, sink);
    }
    rows = queue.Take().size();
    return SecondsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string root = argc > 1 ? argv[1] : "/tmp/vsk-bench-tree";
    const long files = EnsureBenchTree(root);
    // Runs after EnsureBenchTree, because the lists are set on the tree that call produces.
    EnsureAcls(root);
    std::printf("tree: %s, %ld files\n", root.c_str(), files);

    constexpr int kRuns = 5;
    std::vector<double> walk, getfacl;
    size_t rows = 0;
    // -p keeps absolute paths, and all output goes to /dev/null so terminal writing is not timed.
    const std::string getfaclCommand = "getfacl -R -p '" + root + "' > /dev/null 2>&1";
    // One untimed run fills the file system caches, so the first timed run of either tool does not
    // pay for cold reads.
    TimeCommand(getfaclCommand); // warm the caches once for both
    // Alternating the two tools within each run exposes both to the same cache state and machine
    // load.
    for (int run = 0; run < kRuns; ++run) {
        getfacl.push_back(TimeCommand(getfaclCommand));
        // `rows` is overwritten on each run, so the printed count comes from the last walk.
        walk.push_back(TimeWalk(root, "nobody", rows));
    }
    std::printf("getfacl -R median: %.3f s\n", Median(getfacl));
    std::printf("permission walk median: %.3f s (%zu rows for nobody)\n", Median(walk), rows);
    // Below 1 means the walk is faster; for example, 0.8 s against 1.6 s prints 0.50.
    std::printf("perm_ratio_vs_getfacl: %.2f\n", Median(walk) / Median(getfacl));

    // What nobody can write, against find -writable run as nobody.
    const std::optional<Credentials> nobody = CredentialsOf("nobody");
    // setpriv switches to nobody's user, nogroup and nobody's supplementary groups before running
    // find, so -writable reflects the kernel's checks for that account.
    const std::string findWritable =
        "setpriv --reuid=nobody --regid=nogroup --init-groups find '" + root + "' -writable > /dev/null 2>&1";
    std::vector<double> canWrite, find;
    size_t writableRows = 0;
    // With no credentials for nobody the loop runs zero times, so `*nobody` is never dereferenced.
    for (int run = 0; run < kRuns && nobody; ++run) {
        find.push_back(TimeCommand(findWritable));
        canWrite.push_back(TimeCanWrite(root, *nobody, writableRows));
    }
    // The same guard skips taking medians of the empty vectors.
    if (nobody) {
        std::printf("find -writable as nobody median: %.3f s\n", Median(find));
        std::printf("perm --can=write median: %.3f s (%zu rows)\n", Median(canWrite), writableRows);
        std::printf("perm_can_write_ratio_vs_find_writable: %.2f\n", Median(canWrite) / Median(find));
    }
    return 0;
}
