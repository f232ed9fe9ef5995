#include "monitor/change_rules.h"

#include "core/display_text.h"
#include "monitor/watched_tree.h"

const char* EventName(uint8_t kind)
{
    switch (kind) {
    case kAdded:
        return "新增";
    case kRemoved:
        return "删除";
    case kModified:
        return "修改";
    case kRenamed:
        return "命名";
    default:
        return "其他";
    }
}

bool KeepChange(const MonitorSwitches& switches, uint8_t kind, const std::string& name, const std::string& newName,
                const std::string& lastName)
{
    const std::string& filter = switches.m_filter;
    if (switches.m_filterOn && !filter.empty() && LowerAscii(name).find(filter) == std::string::npos
        && LowerAscii(newName).rfind(filter, 0) != 0)
        return false;
    const bool on = kind == kAdded ? switches.m_add
        : kind == kRemoved         ? switches.m_delete
        : kind == kModified        ? switches.m_modify
        : kind == kRenamed         ? switches.m_rename
                                   : switches.m_other;
    if (!on)
        return false;
    return !((kind == kAdded || kind == kModified) && name == lastName);
}
