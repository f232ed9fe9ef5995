#include "permission/permission_rows.h"

#include "core/display_text.h"
#include "permission/permission_walk.h"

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
