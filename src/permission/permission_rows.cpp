/*
 * Renders rows of both searches as column text and export lines, and packs an effective verdict
 * into a row's number. Reason strings are interned once in a table shared across the process. A
 * row's number is the reason's index times two plus one when allowed, and EffectiveAllowed and
 * EffectiveReason unpack it.
 */
#include "permission/permission_rows.h"

#include "core/display_text.h"
#include "permission/effective_access.h"
#include "permission/permission_walk.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace {

// The reasons rows give, each kept once: a million rows share a few dozen.
class ReasonTable {
public:
    uint32_t NumberOf(const std::string& reason)
    {
        std::lock_guard lock(m_mutex);
        // A new reason takes the next index, the table's current size, so indexes are dense from 0
        // and never change once given.
        const auto [it, added] = m_numbers.try_emplace(reason, static_cast<uint32_t>(m_texts.size()));
        if (added)
            m_texts.push_back(reason);
        return it->second;
    }
    const std::string& TextOf(uint32_t number)
    {
        std::lock_guard lock(m_mutex);
        // A deque keeps references to existing elements valid across push_back, so the returned
        // reference outlives the lock. A number never handed out throws std::out_of_range.
        return m_texts.at(number);
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, uint32_t> m_numbers;
    std::deque<std::string> m_texts;
};

ReasonTable& Reasons()
{
    // A function-local static is created on first use, shared by all threads, and never cleared.
    static ReasonTable table;
    return table;
}

} // namespace

std::string PermissionColumnText(const ResultRow& row, int column, const std::string& account)
{
    switch (column) {
    case 0:
        return std::to_string(row.serial);
    case 1:
        return std::string(row.Name());
    case 2:
        return std::string(row.Folder());
    case 3:
        return row.kind == kPermissionFolderRow ? "文件夹" : "文件";
    case 4:
        return account;
    }
    return {};
}

std::string PermissionExportLine(const ResultRow& row, const std::string& account)
{
    return ColumnsLine(row, kPermissionColumns,
                       [&](const ResultRow& shown, int column) { return PermissionColumnText(shown, column, account); });
}

int64_t EffectiveVerdictNumber(const Verdict& verdict)
{
    // Example: a reason at index 3 gives 7 when allowed and 6 when refused.
    return int64_t(Reasons().NumberOf(verdict.reason)) * 2 + (verdict.allowed ? 1 : 0);
}

bool EffectiveAllowed(const ResultRow& row)
{
    // An odd number means allowed.
    return row.number % 2 == 1;
}

const std::string& EffectiveReason(const ResultRow& row)
{
    return Reasons().TextOf(static_cast<uint32_t>(row.number / 2));
}

std::string EffectiveVerdictText(Operation operation, bool allowed)
{
    static const char* const kDone[] = {"读", "写", "执行", "新建", "删除"};
    // kDone is indexed by the Operation enum's order, Read through Delete.
    return std::string(allowed ? "可" : "不可") + kDone[static_cast<int>(operation)];
}

std::string EffectiveColumnText(const ResultRow& row, int column, Operation operation)
{
    switch (column) {
    case 4:
        return EffectiveVerdictText(operation, EffectiveAllowed(row));
    case 5:
        return EffectiveReason(row);
    default:
        // Columns 0 to 3 are the shared ones; the empty account is never read, because column 4 is
        // handled above.
        return PermissionColumnText(row, column, {});
    }
}

std::string EffectiveExportLine(const ResultRow& row, Operation operation)
{
    return ColumnsLine(row, kEffectiveColumns,
                       [&](const ResultRow& shown, int column) { return EffectiveColumnText(shown, column, operation); });
}
