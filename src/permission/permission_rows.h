#pragma once

#include "core/result_row.h"

#include <cstdint>
#include <string>

// The columns of a permission row, as the list shows and the export writes
// them: ID, 名称, 路径, 类型, 权限 (the account searched for).
constexpr int kPermissionColumns = 5;
inline constexpr char kPermissionExportHeader[] = "ID\t名称\t路径\t类型\t权限\n";
std::string PermissionColumnText(const ResultRow& row, int column, const std::string& account);
std::string PermissionExportLine(const ResultRow& row, const std::string& account);

// A search of what an account can do: the same columns, 权限 telling the
// verdict ("可写", "不可写" ...) and 依据 what decided it.
struct Verdict;
enum class Operation : uint8_t;
constexpr int kEffectiveColumns = 6;
inline constexpr char kEffectiveExportHeader[] = "ID\t名称\t路径\t类型\t权限\t依据\n";
// What a row keeps of a verdict (in its number), and what it gives back.
int64_t EffectiveVerdictNumber(const Verdict& verdict);
bool EffectiveAllowed(const ResultRow& row);
const std::string& EffectiveReason(const ResultRow& row);
// "可读", "可写", "可执行", "可新建", "可删除", or with 不 for a refusal.
std::string EffectiveVerdictText(Operation operation, bool allowed);
std::string EffectiveColumnText(const ResultRow& row, int column, Operation operation);
std::string EffectiveExportLine(const ResultRow& row, Operation operation);
