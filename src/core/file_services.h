#pragma once

#include "platform/file_write.h"
#include "platform/fs_delete.h"
#include "platform/fs_path.h"

#include <functional>
#include <string>
#include <string_view>

// 1 when `path` exists and is a folder (`wantFolder` 1) or exists and is
// not one (`wantFolder` 0); a link counts as what it leads to. Else 0.
int PathExists(const std::string& path, int wantFolder);

// Removes what a search below `root` found at `path` (a file, a link, or a
// folder with everything in it), only while it is still the object
// `expected`. Below `root` no link is followed, so nothing outside the
// searched folder is ever reached. Immutable and append-only entries are
// dealt with as `protection` says; it names them by their whole paths.
bool DeleteFound(const std::string& root, const std::string& path, const platform::FileId& expected,
                 const platform::Protection& protection = {});

// The path rebuilt from the names the folders list, part by part, with no
// empty parts and no trailing "/"; "/" stays "/". Empty when a part is not
// found (names compare byte for byte). `isFolder` tells whether the last
// part is a folder or a link to one.
std::string ResolveRawPath(const std::string& path, bool& isFolder);

// A path without the "/" a folder's path ends in; "/" itself stays.
std::string_view WithoutFolderSlash(std::string_view path);

// The folder part of a path, ending in "/", empty parts dropped; an
// absolute path keeps its leading "/". Empty when there is no "/".
std::string FolderPart(const std::string& path);

// `text` (UTF-8) as written for people: GBK, each line feed as CR LF.
std::string GbkLines(const std::string& text);

// Writes a text file of GBK lines ending in CR LF: `header`, then the
// `count` lines `line(i)` gives (UTF-8, each ending in a line feed). Lines
// are made and converted a piece at a time on every core and written in
// order, so the memory taken is a few pieces', not the whole text; `line`
// is called from several threads at once. The file is put in place only
// once complete (platform::FileReplacement), so a failure keeps the old
// one. True only when the whole file is in place.
bool WriteLinesFile(const std::string& path, const std::string& header, size_t count,
                    const std::function<std::string(size_t)>& line);
