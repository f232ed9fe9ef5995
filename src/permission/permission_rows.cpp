#include "permission/permission_rows.h"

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
