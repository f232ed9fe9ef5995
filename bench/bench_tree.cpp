/*
 * Builds the benchmark tree once and records its file count in a stamp file beside the root. Later
 * calls read that count back and build nothing. EnsureBenchTree lays out the folders, and
 * FillFolder names each file from the extension table and hands it to MakeFile. One generator with
 * a fixed seed is passed through every call, so the order of calls fixes every name, size and
 * time.
 */
#include "bench_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int kSubFolders = 49; // 50 folders of 100 files per top folder
constexpr int kFilesPerFolder = 100;
constexpr int kChains = 3;
constexpr int kChainDepth = 60;
const char* const kExtensions[] = {".html", ".php", ".asp", ".jpg", ".gif", ".txt", ".log", ".css", ".js", ""};

void MakeFile(const std::string& path, std::mt19937& random)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // The sizes come from ftruncate, so no data is written; the size is drawn only when the file
    // is not one of the tenth left empty.
    const bool empty = random() % 10 == 0;
    [[maybe_unused]] const int rc = ::ftruncate(fd, empty ? 0 : static_cast<off_t>(random() % 5121));
    // Times spread over three years before 2026-01-01.
    const time_t t = 1672531200 + static_cast<time_t>(random() % (3 * 365 * 86400));
    // The first entry is the access time t, and the modification time falls up to a day after it.
    const timespec times[2] = {{t, 0}, {t + static_cast<time_t>(random() % 86400), 0}};
    ::futimens(fd, times);
    ::close(fd);
}

long FillFolder(const std::string& folder, int files, std::mt19937& random)
{
    ::mkdir(folder.c_str(), 0755);
    for (int i = 0; i < files; ++i)
        MakeFile(folder + "/file" + std::to_string(i) + kExtensions[random() % 10], random);
    return files;
}

} // namespace

long EnsureBenchTree(const std::string& root, int topFolders)
{
    const std::string stamp = root + ".complete"; // beside the tree, not in it
    long files = 0;
    // A stamp that reads as a number returns at once; a missing or unreadable stamp falls through
    // to a full build.
    if (std::ifstream(stamp) >> files)
        return files;
    std::fprintf(stderr, "building the benchmark tree in %s ...\n", root.c_str());
    std::mt19937 random(20261212);
    ::mkdir(root.c_str(), 0755);
    for (int top = 0; top < topFolders; ++top) {
        const std::string topFolder = root + "/site" + std::to_string(top);
        // With the default 40 top folders this gives 40 × (1 + 49) × 100 = 200,000 files, before
        // the chains.
        files += FillFolder(topFolder, kFilesPerFolder, random);
        for (int sub = 0; sub < kSubFolders; ++sub)
            files += FillFolder(topFolder + "/dir" + std::to_string(sub), kFilesPerFolder, random);
    }
    for (int chain = 0; chain < kChains; ++chain) {
        std::string folder = root + "/site" + std::to_string(chain) + "/chain";
        for (int depth = 0; depth < kChainDepth; ++depth) {
            // Levels 0, 6, …, 54 get 10 files each, so each chain adds 100 files.
            files += FillFolder(folder, depth % 6 == 0 ? 10 : 0, random);
            folder += "/level" + std::to_string(depth);
        }
    }
    std::ofstream(stamp) << files;
    return files;
}
