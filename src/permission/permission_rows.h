#pragma once

#include "core/result_row.h"

#include <string>

// The columns of a permission row, as the list shows and the export writes
// them: ID, 名称, 路径, 类型, 权限 (the account searched for).
constexpr int kPermissionColumns = 5;
inline constexpr char kPermissionExportHeader[] = "ID\t名称\t路径\t类型\t权限\n";
std::string PermissionColumnText(const ResultRow& row, int column, const std::string& account);
std::string PermissionExportLine(const ResultRow& row, const std::string& account);
