/*
 * Splits a row's path into name and folder through NameSpan, which skips one trailing slash.
 */
#include "common/result_row.h"

namespace {

// Where the name starts and ends in a row's path.
std::pair<size_t, size_t> NameSpan(const std::string& path)
{
    size_t end = path.size();
    if (end > 1 && path[end - 1] == '/')
        --end;
    // Example: "/a/b/" gives end 4, slash 2, name "b" and folder "/a/"; "/" gives an empty name
    // and folder "/".
    const size_t slash = path.rfind('/', end - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return {start, end};
}

} // namespace

std::string_view ResultRow::Name() const
{
    if (path.empty())
        return {};
    const auto [start, end] = NameSpan(path);
    return std::string_view(path).substr(start, end - start);
}

std::string_view ResultRow::Folder() const
{
    if (path.empty())
        return {};
    return std::string_view(path).substr(0, NameSpan(path).first);
}
