/*
 * Turns the typed size/time fields into SizeTimeCriteria or an InputProblem. Both times are parsed
 * first, whatever the time-limit box says, so a bad time is an error even when times are unused.
 * The size range and the time range are each checked only when that limit is on.
 */
#include "size_time/size_time_input.h"

#include "core/time_text.h"

std::variant<SizeTimeCriteria, InputProblem> ReadSizeTimeFields(const SizeTimeFields& fields)
{
    using Level = InputProblem::Level;
    const std::optional<TimeValue> from = ParseTimeText(fields.timeFrom);
    const std::optional<TimeValue> to = ParseTimeText(fields.timeTo);
    if (!from || !to) {
        const std::string& wrong = !from ? fields.timeFrom : fields.timeTo;
        return InputProblem {Level::Error, std::string(!from ? "开始" : "结束") + "时间[" + wrong
                                               + "]超出范围：年份不能早于1900，月为1-12，日为1-31，时为0-23，"
                                                 "分和秒为0-59，请返回检查！"};
    }
    SizeTimeCriteria criteria;
    criteria.m_from = *from;
    criteria.m_to = *to;
    if (!fields.noSizeLimit) {
        // A max of 0 means no upper bound. So min 100 with max 0 passes, while min 100 with max
        // 100 or max 50 is rejected.
        if (fields.sizeMin >= fields.sizeMax && fields.sizeMax != 0)
            return InputProblem {Level::Warning, "输入的大小不正确，若不限制，请输入0 ！"};
        criteria.m_minKB = fields.sizeMin;
        criteria.m_maxKB = fields.sizeMax;
    }
    if (!fields.noTimeLimit && criteria.m_from > criteria.m_to)
        return InputProblem {Level::Warning, "输入的时间不正确，请返回检查！"};
    criteria.m_path = fields.path;
    criteria.m_timeKind = fields.timeKind;
    criteria.m_noSizeLimit = fields.noSizeLimit;
    criteria.m_noTimeLimit = fields.noTimeLimit;
    criteria.filter = DeriveFilter(fields.filter);
    return criteria;
}

SizeTimeSearch PrepareSizeTimeSearch(SizeTimeFields fields)
{
    if (auto problem = CheckFolderField(fields.path, "路径不正确，请选择正确的路径！", true))
        return {fields.path, std::move(*problem)};
    return {fields.path, ReadSizeTimeFields(fields)};
}
