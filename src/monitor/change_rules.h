#pragma once

#include "core/result_row.h"

#include <cstdint>
#include <string>

// The event name of a change kind: "新增", "删除", "修改", "命名", "其他".
const char* EventName(uint8_t kind);

// Which changes the monitor lists, as its check boxes and filter say.
struct MonitorSwitches {
    bool m_add = true;
    bool m_modify = true;
    bool m_delete = true;
    bool m_rename = true;
    bool m_other = false;
    // The type filter, on only for an extension form ("*.asp", ".asp",
    // "*.*"); lower case.
    bool m_filterOn = true;
    std::string m_filter;
};

// Whether a change is listed: its name contains the filter text, or the
// new name of a rename begins with it; its kind's switch is on; and it is
// not an addition or modification of the name the last row was made for.
// Names are relative to the watched folder, as the system gives them.
bool KeepChange(const MonitorSwitches& switches, uint8_t kind, const std::string& name, const std::string& newName,
                const std::string& lastName);

// Numbers the changes the switches keep, as the list, the log and the
// command do: the first kept change since a reset is 1.
class ChangeNumbering {
public:
    // `switches` are read at each change: they may change while watching.
    explicit ChangeNumbering(const MonitorSwitches& switches) : m_switches(switches) {}
    // Whether `row`, a change below `watched` (ending in "/"), is kept; a
    // kept row gets its ID.
    bool Take(ResultRow& row, const std::string& watched);
    void Reset() { m_count = 0; }

private:
    const MonitorSwitches& m_switches;
    int m_count = 0;
    std::string m_lastName; // of the last change a row was made for
};

// The columns of a change row: ID, 时间, 类型, 详细 (the path, or "former
// 命名为 new"), 文件名 (the path now), 进程.
std::string ChangeColumnText(const ResultRow& row, int column);
// The export's header and a row's line in it (with the day it was made);
// the daily log's line.
inline constexpr char kChangeExportHeader[] = "ID\t时间\t事件\t路径\n\n";
std::string ChangeExportLine(const ResultRow& row);
std::string ChangeLogLine(const ResultRow& row);
