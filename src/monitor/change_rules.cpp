/*
 * Names change kinds, decides which changes the monitor lists, numbers the kept ones and formats
 * them for the list, the export and the daily log. ChangeNumbering::Take makes a row's paths
 * relative to the watched folder and asks KeepChange; a kept row gets the next serial and its name
 * is remembered, so a repeated addition or modification of that name is dropped.
 */
#include "monitor/change_rules.h"

#include "core/display_text.h"
#include "core/text_format.h"
#include "core/time_text.h"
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
    // Both names are lowered; with filter ".asp", "a/b.asp" is kept, and so is a rename whose new
    // name begins with ".asp".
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
    // A burst of writes to the name just listed, or its addition followed by writes, yields one
    // row.
    return !((kind == kAdded || kind == kModified) && name == lastName);
}

bool ChangeNumbering::Take(ResultRow& row, const std::string& watched)
{
    auto relative = [&](std::string_view path) {
        // A path not below `watched` is kept whole.
        if (path.compare(0, watched.size(), watched) == 0)
            path.remove_prefix(watched.size());
        return std::string(path);
    };
    const bool renamed = row.kind == kRenamed;
    const std::string name = relative(renamed ? row.FormerPath() : row.Path());
    const std::string newName = renamed ? relative(row.Path()) : std::string();
    if (!KeepChange(m_switches, row.kind, name, newName, m_lastName))
        return false;
    // Only kept rows take a number, so serials have no gaps; after Reset the next is 1.
    row.serial = static_cast<uint32_t>(++m_count);
    // An attribute change leaves the last name as it was, so a write after it to that name is
    // still a repeat.
    if (row.kind != kOtherChange)
        m_lastName = renamed ? newName : name;
    return true;
}

namespace {

std::string Detail(const ResultRow& row)
{
    if (row.kind == kRenamed)
        return std::string(row.FormerPath()) + " 命名为 " + std::string(row.Path());
    return std::string(row.Path());
}

} // namespace

std::string ChangeColumnText(const ResultRow& row, int column)
{
    switch (column) {
    case 0:
        return std::to_string(row.serial);
    case 1:
        return FormatClock(row.time);
    case 2:
        return EventName(row.kind);
    case 3:
        return Detail(row);
    case 4:
        return std::string(row.Path());
    case 5:
        return EscapeControls(row.Process()); // a program names itself
    }
    return {};
}

std::string ChangeExportLine(const ResultRow& row)
{
    return TabLine({ChangeColumnText(row, 0), FormatDay(row.time) + " " + ChangeColumnText(row, 1),
                    ChangeColumnText(row, 2), Detail(row)});
}

std::string ChangeLogLine(const ResultRow& row)
{
    return Format("%u\t%s\t%s", row.serial, EventName(row.kind), EscapeControls(Detail(row)).c_str());
}
