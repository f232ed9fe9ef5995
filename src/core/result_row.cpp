#include "core/result_row.h"

namespace {

// Where the name starts and ends in a row's path.
std::pair<size_t, size_t> NameSpan(std::string_view path)
{
    size_t end = path.size();
    if (end > 1 && path[end - 1] == '/')
        --end;
    const size_t slash = path.rfind('/', end - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return {start, end};
}

} // namespace

std::string ResultRow::JoinPaths(const std::string& former, const std::string& now, const std::string& process)
{
    if (former.empty() && process.empty())
        return now;
    std::string joined = former + '\0' + now;
    if (!process.empty())
        joined += '\0' + process;
    return joined;
}

std::string_view ResultRow::Path() const
{
    const std::string_view all = path.View();
    const size_t nul = all.find('\0');
    if (nul == std::string_view::npos)
        return all;
    const size_t end = all.find('\0', nul + 1);
    return all.substr(nul + 1, end == std::string_view::npos ? std::string_view::npos : end - nul - 1);
}

std::string_view ResultRow::Process() const
{
    const std::string_view all = path.View();
    const size_t nul = all.find('\0');
    const size_t second = nul == std::string_view::npos ? nul : all.find('\0', nul + 1);
    return second == std::string_view::npos ? std::string_view() : all.substr(second + 1);
}

std::string_view ResultRow::FormerPath() const
{
    const std::string_view all = path.View();
    const size_t nul = all.find('\0');
    return nul == std::string_view::npos ? std::string_view() : all.substr(0, nul);
}

std::string_view ResultRow::Name() const
{
    const std::string_view all = Path();
    if (all.empty())
        return {};
    const auto [start, end] = NameSpan(all);
    return all.substr(start, end - start);
}

std::string_view ResultRow::Folder() const
{
    const std::string_view all = Path();
    if (all.empty())
        return {};
    return all.substr(0, NameSpan(all).first);
}
