/*
 * Checks a typed folder in order: its length, then a trailing "/" is added, then, with
 * `mustExist`, PathExists is asked for a folder. The first failure is returned.
 */
#include "core/input_problem.h"

#include "core/file_services.h"

std::optional<InputProblem> CheckFolderField(std::string& folder, const char* tooShort, bool mustExist)
{
    if (folder.size() < 2 && folder != "/")
        return InputProblem {InputProblem::Level::Information, tooShort};
    if (folder.back() != '/')
        folder += '/';
    if (mustExist && PathExists(folder, 1) == 0)
        return InputProblem {InputProblem::Level::Warning, "输入路径不正确，请输入正确的路径！"};
    return std::nullopt;
}
