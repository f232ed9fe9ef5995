#pragma once

#include "core/result_row.h"

#include <string>

// The columns of a size/time row, as the list shows and the export writes
// them: ID, 名称, 路径, 类型, 大小, 时间.
constexpr int kSizeTimeColumns = 6;
inline constexpr char kSizeTimeExportHeader[] = "ID\t名称\t路径\t类型\t大小\t时间\n";
std::string SizeTimeColumnText(const ResultRow& row, int column);
std::string SizeTimeExportLine(const ResultRow& row);
