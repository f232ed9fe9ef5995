/*
 * File helpers over the platform layer: path kind checks, deletion, path rebuilding, folder parts,
 * and text written as GBK with CR LF.
 */
#include "common/file_services.h"

#include "platform/file_write.h"
#include "platform/fs_delete.h"
#include "platform/system_info.h"
#include "platform/text_encoding.h"

int PathExists(const std::string& path, int bWantFolder)
{
    const platform::PathKind kind = platform::LookUpPath(path);
    if (!kind.exists)
        return 0;
    // bWantFolder is 0 or 1. With 1, a folder gives 1 and a file gives 0; with 0, the reverse. A
    // missing path gives 0 either way.
    return kind.isFolder ? bWantFolder : 1 - bWantFolder;
}

bool DeleteTree(const std::string& path, bool bIsFolder)
{
    return !path.empty() && platform::RemovePath(path, bIsFolder);
}

bool DeleteResolved(const std::string& path, const platform::FileId* expected)
{
    bool bIsFolder = false;
    const std::string raw = ResolveRawPath(path, bIsFolder);
    return !path.empty() && platform::RemovePath(raw.empty() ? path : raw, bIsFolder, expected);
}

std::string ResolveRawPath(const std::string& path, bool& bIsFolder)
{
    if (path.empty())
        return {};
    const platform::PathKind kind = platform::LookUpPath(path);
    if (!kind.exists)
        return {};
    bIsFolder = kind.isFolder;
    std::string raw;
    // Parts are joined with single slashes, keeping the leading slash of an absolute path; a path
    // with no parts gives "/".
    for (std::string_view part : platform::SplitPath(path)) {
        if (!raw.empty() || path.front() == '/')
            raw += '/';
        raw += part;
    }
    return raw.empty() ? "/" : raw;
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
    // Whatever follows the last slash is dropped: "/usr/bin/prog" gives "/usr/bin/", and "prog"
    // gives "".
    return path.find('/') == std::string::npos ? std::string() : folder;
}

int GetOsVersionName(std::string& name)
{
    name = platform::SystemName();
    return 11;
}

int WriteTextFile(const std::string& path, const std::string& text, bool bNewLine, bool bAppend)
{
    if (path.empty())
        return 0;
    std::string lines;
    lines.reserve(text.size() + text.size() / 16 + 2);
    // Each LF becomes CR LF before the GBK conversion; the result is 1 on success, and 0 on
    // failure or for an empty path.
    for (char c : bNewLine ? text + '\n' : text) {
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    return platform::WriteWholeFile(path, platform::Utf8ToGbk(lines), bAppend) ? 1 : 0;
}
