#pragma once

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
