/*
 * Turns result rows into single-line JSON objects, each ending in a newline, with one function per
 * kind of row: found by size and time, permission entry, effective access, and change. Every path,
 * account and free text goes through JsonString, which walks the bytes and escapes what JSON
 * cannot carry, so the output stays valid UTF-8 whatever bytes a name holds. Numbers, times and
 * fixed kind words are written as they are.
 */
#include "cli/json_rows.h"

#include "core/display_text.h"
#include "core/file_services.h"
#include "core/time_text.h"
#include "monitor/watched_tree.h"
#include "permission/permission_rows.h"
#include "permission/permission_walk.h"
#include "platform/text_encoding.h"
#include "size_time/size_time_walk.h"

#include <cstdio>

namespace {

void AppendUnicodeEscape(std::string& out, unsigned point)
{
    char escaped[16];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", point);
    out += escaped;
}

} // namespace

std::string JsonString(std::string_view raw)
{
    std::string out = "\"";
    // Each pass consumes one byte, or a whole UTF-8 sequence when it is copied: `size` starts at 1
    // and is set to the sequence length only in the copying branch.
    while (!raw.empty()) {
        const unsigned char c = static_cast<unsigned char>(raw.front());
        size_t size = 1;
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\t') {
                out += "\\t";
            } else if (c < 0x20 || c == 0x7F) {
                AppendUnicodeEscape(out, c);
            } else {
                out += static_cast<char>(c);
            }
        } else if (const size_t length = platform::Utf8SequenceLength(raw); length == 0) {
            AppendUnicodeEscape(out, 0xDC00 + c);
        } else if (const unsigned mark = HiddenMark(raw, size); mark != 0) {
            AppendUnicodeEscape(out, mark);
        } else {
            size = length;
            out.append(raw.substr(0, size));
        }
        raw.remove_prefix(size);
    }
    return out + "\"";
}

std::string SizeTimeJson(const ResultRow& row, const char* timeKind)
{
    const bool folder = row.kind == kFolderRow;
    std::string json = "{\"path\":" + JsonString(WithoutFolderSlash(row.Path())) + ",\"kind\":\""
        + (folder ? "folder" : "file") + "\"";
    // Only files carry a size, and a time of 0 leaves the time key out, so a folder without a time
    // has just its path and kind.
    if (!folder)
        json += ",\"size\":" + std::to_string(row.number);
    if (row.time != 0)
        json += ",\"" + std::string(timeKind) + "\":\"" + FormatIsoTime(row.time) + "\"";
    return json + "}\n";
}

std::string PermissionJson(const ResultRow& row, const std::string& account)
{
    return "{\"path\":" + JsonString(WithoutFolderSlash(row.Path())) + ",\"kind\":\""
        + (row.kind == kPermissionFolderRow ? "folder" : "file") + "\",\"account\":" + JsonString(account) + "}\n";
}

std::string EffectiveJson(const ResultRow& row, const std::string& account, const char* operation)
{
    return "{\"path\":" + JsonString(WithoutFolderSlash(row.Path())) + ",\"kind\":\""
        + (row.kind == kPermissionFolderRow ? "folder" : "file") + "\",\"account\":" + JsonString(account)
        + ",\"operation\":\"" + operation + "\",\"allowed\":" + (EffectiveAllowed(row) ? "true" : "false")
        + ",\"reason\":" + JsonString(EffectiveReason(row)) + "}\n";
}

std::string ChangeJson(const ResultRow& row)
{
    if (row.kind == kFingerprint) {
        // The digest in hex, or why there is none.
        const std::string_view text = FingerprintText(row);
        // Only exactly 64 lowercase hex characters count as a digest; any other text goes out as
        // "note", with sha256 set to null.
        const bool digest = text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
        return "{\"id\":" + std::to_string(row.serial) + ",\"kind\":\"fingerprint\",\"path\":" + JsonString(row.Path())
            + (digest ? ",\"sha256\":\"" + std::string(text) + "\"" : ",\"sha256\":null,\"note\":" + JsonString(text))
            + "}\n";
    }
    // Indexed by row.kind, and a kind beyond the table falls back to "changed". Fingerprint rows
    // have already returned above.
    static const char* const kKinds[] = {"changed", "added", "removed", "modified", "renamed"};
    std::string json = "{\"id\":" + std::to_string(row.serial) + ",\"time\":\"" + FormatIsoTime(row.time)
        + "\",\"kind\":\"" + (row.kind < std::size(kKinds) ? kKinds[row.kind] : "changed") + "\",\"path\":"
        + JsonString(row.Path());
    if (!row.FormerPath().empty())
        json += ",\"former_path\":" + JsonString(row.FormerPath());
    if (row.number == kScriptByWebAccount)
        json += ",\"script_by_web_account\":true";
    using Part = ResultRow::ProcessPart;
    if (!row.Process(Part::Pid).empty() || !row.Process().empty()) {
        // The pid part is preferred; when it is empty, the process text with no part is used
        // instead. Either way it is written unquoted.
        const std::string_view pid = row.Process(Part::Pid).empty() ? row.Process() : row.Process(Part::Pid);
        json += ",\"process\":{\"pid\":" + std::string(pid);
        // Only a process that ended before it was read has no name.
        if (row.Process(Part::Name).empty())
            json += ",\"ended\":true";
        for (const auto& [name, part] : {std::pair {"name", Part::Name}, std::pair {"executable", Part::Executable},
                                         std::pair {"user", Part::User}, std::pair {"login_user", Part::LoginUser}})
            if (!row.Process(part).empty())
                json += ",\"" + std::string(name) + "\":" + JsonString(row.Process(part));
        // These ids are written unquoted, unlike the names above, which go through JsonString.
        for (const auto& [name, part] : {std::pair {"uid", Part::Uid}, std::pair {"login_uid", Part::LoginUid}})
            if (!row.Process(part).empty())
                json += ",\"" + std::string(name) + "\":" + std::string(row.Process(part));
        if (!row.Process(Part::Chain).empty()) {
            json += ",\"parents\":[";
            // Parents are NUL-separated pid and name pairs: "12\0bash\01\0init" gives
            // [{"pid":12,"name":"bash"},{"pid":1,"name":"init"}], and a last pid with no name
            // after it gets an empty name.
            std::string_view parents = row.Process(Part::Parents);
            for (bool first = true; !parents.empty(); first = false) {
                const size_t split = parents.find('\0');
                const std::string_view parentPid = parents.substr(0, split);
                parents = split == std::string_view::npos ? std::string_view() : parents.substr(split + 1);
                const size_t end = parents.find('\0');
                const std::string_view parentName = parents.substr(0, end);
                parents = end == std::string_view::npos ? std::string_view() : parents.substr(end + 1);
                json += (first ? "" : ",") + std::string("{\"pid\":") + std::string(parentPid)
                    + ",\"name\":" + JsonString(parentName) + "}";
            }
            json += "]";
        }
        json += "}";
    }
    return json + "}\n";
}
