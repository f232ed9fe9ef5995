#pragma once

#include "core/result_row.h"

#include <string>
#include <string_view>

// The rows as JSON, one object a line, for log collectors and scripts.

// `raw` as a JSON string, quotes included, always valid UTF-8: control
// characters and the characters that hide themselves (direction marks,
// line separators) are escaped as \uXXXX, and each byte that is not part
// of valid UTF-8 becomes the lone surrogate \udc80 to \udcff, as Python's
// "surrogateescape" keeps it, so the name's bytes can be had back exactly
// (json.loads, then os.fsencode).
std::string JsonString(std::string_view raw);

// A found file or folder: its path, kind, size in bytes (a file's), and the
// time compared, named by its kind ("created", "modified", "accessed").
std::string SizeTimeJson(const ResultRow& row, const char* timeKind);
// An entry whose access list names `account`.
std::string PermissionJson(const ResultRow& row, const std::string& account);
// An entry and what `account` can do to it: the operation, the verdict
// and the reason.
std::string EffectiveJson(const ResultRow& row, const std::string& account, const char* operation);
// A change: its id, time, kind, path (and former path), and the process
// (pid, name, executable) where known.
std::string ChangeJson(const ResultRow& row);
