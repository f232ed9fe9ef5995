/*
 * Path helpers built on the platform layer, plus GBK export writing. PathExists and ResolveRawPath
 * look paths up, DeleteFound removes only below a search root, and FolderPart and
 * WithoutFolderSlash cut paths as text. WriteLinesFile formats lines on worker threads in fixed
 * pieces, converts each with GbkLines, writes them in order to a FileReplacement, and commits only
 * after every write succeeded.
 */
#include "core/file_services.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/diagnostics.h"
#include "platform/file_write.h"
#include "platform/fs_delete.h"
#include "platform/system_info.h"
#include "platform/text_encoding.h"

#include <cerrno>

int PathExists(const std::string& path, int wantFolder)
{
    const platform::PathKind kind = platform::LookUpPath(path);
    if (!kind.exists)
        return 0;
    // With wantFolder 1 a folder gives 1 and a file 0; with wantFolder 0 it is the reverse.
    return kind.isFolder ? wantFolder : 1 - wantFolder;
}

bool DeleteFound(const std::string& root, const std::string& path, const platform::FileId& expected,
                 const platform::Protection& protection)
{
    // Set first so that a path outside the root reports EXDEV in the warning; a failed removal
    // reports the errno left at that point.
    errno = EXDEV; // not below the folder searched
    // A byte prefix test: with root "/a/", the path "/a/b" is below it but "/a/" itself is not.
    const bool below = !root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0;
    platform::Protection named = protection;
    if (protection.noticed)
        named.noticed = [&](const std::string& relative) { protection.noticed(root + relative); };
    if (below && platform::RemoveBeneath(root, std::string_view(path).substr(root.size()), expected, named)) {
        qCDebug(lcDelete).noquote() << "deleted" << ShownPath(path);
        return true;
    }
    qCWarning(lcDelete).noquote() << "not deleted" << ShownPath(path) << ":" << ErrorText(errno);
    return false;
}

std::string ResolveRawPath(const std::string& path, bool& isFolder)
{
    if (path.empty())
        return {};
    const platform::PathKind kind = platform::LookUpPath(path);
    if (!kind.exists)
        return {};
    // isFolder is set only when the path exists; when the result is empty it keeps its old value.
    isFolder = kind.isFolder;
    std::string raw;
    for (std::string_view part : platform::SplitPath(path)) {
        if (!raw.empty() || path.front() == '/')
            raw += '/';
        raw += part;
    }
    // SplitPath's parts are joined with single slashes, keeping a leading one; a path that yields
    // no parts becomes "/".
    return raw.empty() ? "/" : raw;
}

std::string_view WithoutFolderSlash(std::string_view path)
{
    return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

std::string FolderPart(const std::string& path)
{
    std::string folder = !path.empty() && path.front() == '/' ? "/" : "";
    std::string part;
    for (char c : path) {
        if (c != '/') {
            part += c;
        } else if (!part.empty()) {
            folder += part + '/';
            part.clear();
        }
    }
    // Example: "/usr/bin/prog" gives "/usr/bin/", "a//b" gives "a/", and "prog" with no slash
    // gives an empty string.
    return path.find('/') == std::string::npos ? std::string() : folder;
}

std::string GbkLines(const std::string& text)
{
    // GBK keeps ASCII as it is and no byte of a two- or four-byte character
    // is a line feed, so line ends are made after the conversion.
    const std::string gbk = platform::Utf8ToGbk(text);
    std::string lines;
    lines.reserve(gbk.size() + gbk.size() / 16 + 2);
    size_t start = 0;
    // Example: "a\nb" becomes "a\r\nb"; the text after the last LF is appended without a line end.
    for (size_t end; (end = gbk.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.append(gbk, start, end - start);
        lines += "\r\n";
    }
    lines.append(gbk, start, std::string::npos);
    return lines;
}

bool WriteLinesFile(const std::string& path, const std::string& header, size_t count,
                    const std::function<std::string(size_t)>& line)
{
    constexpr size_t kPieceLines = 8192;
    // hardware_concurrency may return 0, hence at least one maker; at most two pieces per maker
    // are queued or waiting to be written at once.
    const unsigned makers = std::max(1u, std::thread::hardware_concurrency());
    const size_t inFlight = 2 * makers;
    // The same threads make every piece: what they learn while formatting
    // (the days of the time zone) serves the next pieces.
    std::mutex mutex;
    std::condition_variable wanted;
    std::deque<std::packaged_task<std::string()>> jobs;
    bool ended = false;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < makers; ++i)
        threads.emplace_back([&] {
            for (;;) {
                std::packaged_task<std::string()> job;
                {
                    std::unique_lock lock(mutex);
                    // Workers leave only once ended is set and the queue is empty; the predicate
                    // also keeps a notification sent before the wait from being lost.
                    wanted.wait(lock, [&] { return ended || !jobs.empty(); });
                    if (jobs.empty())
                        return;
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                job();
            }
        });

    platform::FileReplacement file(path);
    bool written = file.Write(GbkLines(header));
    std::deque<std::future<std::string>> pieces;
    for (size_t next = 0; written && (next < count || !pieces.empty());) {
        while (next < count && pieces.size() < inFlight) {
            const size_t end = std::min(count, next + kPieceLines);
            // Pieces run on any worker in any order, so line must be callable from several threads
            // at once. Example: count 20000 gives the pieces 0-8192, 8192-16384 and 16384-20000.
            std::packaged_task<std::string()> job([&line, next, end] {
                std::string text;
                for (size_t i = next; i < end; ++i)
                    text += line(i);
                return GbkLines(text);
            });
            pieces.push_back(job.get_future());
            {
                std::lock_guard lock(mutex);
                jobs.push_back(std::move(job));
            }
            wanted.notify_one();
            next = end;
        }
        // Writing from the oldest future keeps the file in line order, and waiting on it caps the
        // pieces held in memory at inFlight.
        written = file.Write(pieces.front().get());
        pieces.pop_front();
    }
    {
        std::lock_guard lock(mutex);
        ended = true;
        // Dropping unstarted tasks lets the workers exit at once. Running tasks finish before the
        // joins, which must come before return because the tasks reference line.
        jobs.clear(); // pieces not begun are not needed once a write failed
    }
    wanted.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    // Commit is attempted only when every write, the header's included, succeeded.
    return written && file.Commit();
}
