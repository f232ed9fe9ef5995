#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// Random changes of every kind in a small name space, so they meet: files
// written, made and truncated; folders made; renames of files and whole
// folders across the tree; files and whole trees deleted; modes and times
// changed; links made.
inline void RandomChanges(const std::string& root, unsigned seed, int count)
{
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % n); };
    auto somePath = [&] {
        std::string path = root;
        for (int depth = pick(4); depth > 0; --depth)
            path += "/d" + std::to_string(pick(4));
        const int kind = pick(3);
        return path + (kind == 0 ? "/d" + std::to_string(pick(4)) : "/f" + std::to_string(pick(12)) + (kind == 1 ? ".php" : ".txt"));
    };
    std::error_code ignored;
    namespace fs = std::filesystem;
    for (int i = 0; i < count; ++i) {
        const std::string path = somePath();
        switch (pick(10)) {
        case 0:
        case 1: {
            std::ofstream(path, std::ios::app) << std::string(pick(3000), 'x');
            break;
        }
        case 2:
            fs::create_directories(path, ignored);
            break;
        case 3:
        case 4:
            fs::rename(somePath(), path, ignored);
            break;
        case 5:
            fs::remove(path, ignored);
            break;
        case 6:
            if (pick(8) == 0)
                fs::remove_all(path, ignored);
            break;
        case 7:
            ::chmod(path.c_str(), pick(2) ? 0600 : 0755);
            break;
        case 8: {
            const timespec times[2] = {{1500000000 + pick(100000000), 0}, {1500000000 + pick(100000000), 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
            break;
        }
        case 9:
            if (pick(2))
                fs::resize_file(path, pick(5000), ignored);
            else
                fs::create_symlink(somePath(), path, ignored);
            break;
        }
    }
}

