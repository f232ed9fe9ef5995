#pragma once

#include "platform/fs_path.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// Bytes held in 16 bytes plus themselves: a million rows' paths cost what
// the paths are, not a string object and its spare capacity each.
class CompactText {
public:
    CompactText() = default;
    CompactText(std::string_view text) { Assign(text); }
    CompactText(const std::string& text) { Assign(text); }
    CompactText(const char* text) { Assign(text); }
    CompactText(const CompactText& other) { Assign(other.View()); }
    CompactText& operator=(const CompactText& other)
    {
        if (this != &other)
            Assign(other.View());
        return *this;
    }
    CompactText(CompactText&&) noexcept = default;
    CompactText& operator=(CompactText&&) noexcept = default;

    std::string_view View() const { return {m_data.get(), m_size}; }

private:
    void Assign(std::string_view text)
    {
        m_size = static_cast<uint32_t>(text.size());
        m_data.reset(m_size ? new char[m_size] : nullptr);
        if (m_size)
            std::memcpy(m_data.get(), text.data(), m_size);
    }

    std::unique_ptr<char[]> m_data;
    uint32_t m_size = 0;
};

// One row of a result list, kept compact; its column texts are made by the
// page when shown or exported.
struct ResultRow {
    // Raw bytes: a file's full path, or a folder's path ending in "/". A
    // change row may also hold the former path of a rename before it, and
    // the process that made the change after it, each apart by a NUL, which
    // no path holds.
    CompactText path;
    int64_t number = 0;    // the page's: a size in KB ...
    int64_t time = 0;      // seconds since 1970; 0 for none
    platform::FileId id;   // the object found
    uint32_t serial = 0;   // the ID column: rows in the list + 1 at insertion
    uint8_t kind = 0;      // the page's: file, folder, event ...
    bool checked = true;

    // What `path` holds for a change; `former` and `process` may be empty.
    static std::string JoinPaths(const std::string& former, const std::string& now, const std::string& process);

    // The path now; for a rename, the new one.
    std::string_view Path() const;
    // The path a rename came from; empty for other rows.
    std::string_view FormerPath() const;
    // The process that made a change, "1234 php-fpm"; empty when unknown.
    std::string_view Process() const;
    // The name: the part after the last "/" (for a folder row, of its own
    // path without the final "/").
    std::string_view Name() const;
    // The folder holding the name, ending in "/".
    std::string_view Folder() const;
};
