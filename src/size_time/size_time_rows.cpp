/*
 * Turns a size/time row into the text of each list column and into one export line. Both use the
 * same column text, so the list and the export agree.
 */
#include "size_time/size_time_rows.h"

#include "core/display_text.h"
#include "core/file_matching.h"
#include "core/time_text.h"
#include "size_time/size_time_walk.h"

std::string SizeTimeColumnText(const ResultRow& row, int column)
{
    const bool folder = row.kind == kFolderRow;
    switch (column) {
    case 0:
        return std::to_string(row.serial);
    case 1:
        return std::string(row.Name());
    case 2:
        return std::string(folder ? row.Path() : row.Folder());
    case 3:
        return folder ? "文件夹" : "文件";
    case 4:
        // Folders carry no size. A file's byte count sits in row.number and is shown in whole KB,
        // as SizeInKB gives it.
        return folder ? "-" : std::to_string(SizeInKB(static_cast<uint64_t>(row.number))) + " KB";
    case 5:
        // A folder with no time shows "-". FileListed never lists a file whose time is 0.
        return folder && row.time == 0 ? "-" : FormatTimeValue(row.time);
    }
    return {};
}

std::string SizeTimeExportLine(const ResultRow& row)
{
    return ColumnsLine(row, kSizeTimeColumns, SizeTimeColumnText);
}
