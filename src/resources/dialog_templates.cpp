/*
 * Defines each dialog of the program once as constant data: its size in dialog units, title, font
 * face and points, and its controls with id, kind, rectangle, caption and style bits, plus an
 * image resource for pictures and icons and a screen-reader name for some inputs. FindTemplate
 * hands out references into this static table, which live for the whole run. Titles and captions
 * join VSK_VERSION by adjacent string literals, so that macro must expand to a string literal. The
 * three tool pages share control ids such as IDC_PATH, IDC_START, IDC_STOP and IDC_STATUS, so an
 * id is unique only within one dialog.
 */
#include "resources/dialog_template.h"

#include "resources/maker.h"
#include "resources/resource_ids.h"

#include <stdexcept>

namespace res {
namespace {

// Within a dialog the controls keep the order listed, and that order counts: an edit, list or tab
// with no name takes the last static text before it as its screen-reader name, so IDC_FILTER and
// IDC_SIZE_MIN, whose preceding text labels something else, carry a name of their own. The three
// time-kind radios on the size and time page form that dialog's one radio group. On IDD_MAIN the
// news line and its label lack kVisible and so start hidden, while the about link reports clicks
// through kNotify.
const DialogTemplate kTemplates[] = {
    {IDD_ABOUT, 247, 143, "关于 Veskor·Lumivo工具", "宋体", 9,
     {
         {kNoId, ControlKind::Icon, 7, 10, 20, 20, "Veskor·Lumivo工具", kVisible, IDI_ABOUT},
         {kNoId, ControlKind::Text, 40, 10, 119, 8, "Veskor·Lumivo工具 V" VSK_VERSION " 版", kVisible},
         {kNoId, ControlKind::Text, 40, 25, 172, 8, kMakerName, kVisible},
         {IDC_OK, ControlKind::Button, 97, 115, 50, 16, "确定", kVisible | kDefault},
         {kNoId, ControlKind::Text, 40, 40, 57, 10, "主要功能：", kVisible},
         {kNoId, ControlKind::Text, 67, 52, 145, 11, "1、按照大小和时间快速查找文件；", kVisible},
         {kNoId, ControlKind::Text, 67, 68, 162, 11, "2、查找系统用户能够操作的文件/文件夹；", kVisible},
         {kNoId, ControlKind::Text, 67, 84, 164, 9, "3、监控指定目录的一举一动，掌握磁盘动态。", kVisible},
         {IDC_MAKER_LINK, ControlKind::Text, 45, 99, 140, 10, kMakerAddress, kVisible | kNotify | kAlignCenter},
     }},
    {IDD_MAIN, 460, 365, kMainCaption, "宋体", 9,
     {
         {IDC_BANNER, ControlKind::Picture, 3, 0, 459, 38, "Veskor·Lumivo工具", kVisible, IDB_BANNER},
         {IDC_TAB, ControlKind::Tab, 3, 38, 454, 312, "", kVisible, 0, "工具"},
         {kNoId, ControlKind::Text, 3, 353, 20, 10, "快递:", 0},
         {IDC_NEWS, ControlKind::Text, 27, 352, 360, 10, "Veskor·Lumivo工具", kNotify},
         {IDC_ABOUT_LINK, ControlKind::Text, 411, 353, 46, 9, "软件说明", kVisible | kNotify | kAlignRight},
     }},
    {IDD_SPLASH, 274, 168, "Veskor·Lumivo工具V" VSK_VERSION, "宋体", 9,
     {
         {IDC_SPLASH_STATUS, ControlKind::Text, 7, 152, 81, 11, "启动中...", kVisible},
         {IDC_SPLASH_VERSION, ControlKind::Text, 228, 7, 46, 9, "-", kVisible},
     }},
    {IDD_SIZE_TIME_PAGE, 440, 299, "", "宋体", 9,
     {
         {kNoId, ControlKind::Text, 7, 9, 34, 8, "查找目录", kVisible},
         {IDC_PATH, ControlKind::Edit, 42, 7, 196, 12, "", kVisible},
         {IDC_FILTER, ControlKind::Edit, 242, 7, 64, 12, "*.*", kVisible, 0, "文件类型或名称"},
         {IDC_FILTER_PRESETS, ControlKind::DropList, 310, 7, 78, 12, "", kVisible, 0, "常用类型"},
         {IDC_BROWSE, ControlKind::Button, 394, 6, 40, 14, "浏览..", kVisible},
         {kNoId, ControlKind::Text, 7, 27, 34, 8, "大小范围", kVisible},
         {IDC_NO_SIZE_LIMIT, ControlKind::Check, 42, 25, 48, 12, "不限大小", kVisible},
         {IDC_SIZE_MIN, ControlKind::Edit, 92, 25, 56, 12, "102400", kVisible | kDigitsOnly, 0, "大小下限"},
         {kNoId, ControlKind::Text, 151, 27, 6, 8, "-", kVisible},
         {IDC_SIZE_MAX, ControlKind::Edit, 159, 25, 56, 12, "0", kVisible | kDigitsOnly, 0, "大小上限"},
         {kNoId, ControlKind::Text, 219, 27, 32, 8, "单位:KB", kVisible},
         {IDC_HELP, ControlKind::Text, 256, 27, 36, 8, "填写说明", kVisible | kNotify},
         {kNoId, ControlKind::Text, 7, 45, 34, 8, "时间范围", kVisible},
         {IDC_NO_TIME_LIMIT, ControlKind::Check, 42, 43, 48, 12, "不限时间", kVisible},
         {IDC_TIME_FROM, ControlKind::Edit, 92, 43, 90, 12, "", kVisible, 0, "起始时间"},
         {kNoId, ControlKind::Text, 185, 45, 6, 8, "-", kVisible},
         {IDC_TIME_TO, ControlKind::Edit, 193, 43, 90, 12, "", kVisible, 0, "结束时间"},
         {IDC_FORMAT_SAMPLE, ControlKind::Text, 288, 45, 100, 8, "格式", kVisible},
         {kNoId, ControlKind::Text, 7, 63, 34, 8, "时间种类", kVisible},
         {IDC_TIME_CREATED, ControlKind::Radio, 42, 61, 48, 12, "创建时间", kVisible},
         {IDC_TIME_MODIFIED, ControlKind::Radio, 92, 61, 48, 12, "修改时间", kVisible},
         {IDC_TIME_ACCESSED, ControlKind::Radio, 142, 61, 48, 12, "访问时间", kVisible},
         {IDC_START, ControlKind::Button, 394, 24, 40, 14, "开始", kVisible},
         {IDC_STOP, ControlKind::Button, 394, 42, 40, 14, "停止", kVisible},
         {IDC_NORMAL_LIST, ControlKind::List, 7, 78, 384, 202, "", kVisible, 0, "查找结果"},
         {IDC_STATUS, ControlKind::Text, 7, 284, 427, 10, "快速按照文件大小/时间查找文件", kVisible},
     }},
    {IDD_PERMISSION_PAGE, 440, 294, "", "宋体", 9,
     {
         {kNoId, ControlKind::Text, 7, 9, 34, 8, "搜索路径", kVisible},
         {IDC_PATH, ControlKind::Edit, 42, 7, 342, 12, "", kVisible},
         {IDC_BROWSE, ControlKind::Button, 394, 6, 40, 14, "浏览..", kVisible},
         {kNoId, ControlKind::Text, 7, 27, 34, 8, "用户组名", kVisible},
         {IDC_ACCOUNT, ControlKind::Edit, 42, 25, 77, 12, "", kVisible},
         {IDC_ACCOUNT_PRESETS, ControlKind::DropList, 123, 25, 74, 12, "", kVisible, 0, "常用用户组"},
         {kNoId, ControlKind::Text, 205, 27, 34, 8, "查找内容", kVisible},
         {IDC_ACCESS_KIND, ControlKind::DropList, 240, 25, 100, 12, "", kVisible, 0, "查找内容"},
         {IDC_START, ControlKind::Button, 394, 24, 40, 14, "开始", kVisible},
         {IDC_STOP, ControlKind::Button, 394, 42, 40, 14, "停止", kVisible},
         {IDC_CACLS_LIST, ControlKind::List, 7, 44, 384, 236, "", kVisible, 0, "查找结果"},
         {IDC_STATUS, ControlKind::Text, 7, 284, 427, 10, "统计", kVisible},
     }},
    {IDD_MONITOR_PAGE, 440, 297, "", "宋体", 9,
     {
         {kNoId, ControlKind::Text, 2, 7, 34, 11, "选择路径", kVisible},
         {IDC_PATH, ControlKind::Edit, 43, 4, 248, 15, "", kVisible},
         {IDC_FILTER, ControlKind::Edit, 299, 4, 44, 15, "*.*", kVisible, 0, "文件类型"},
         {IDC_FILTER_PRESETS, ControlKind::DropList, 350, 5, 36, 15, "", kVisible, 0, "常用类型"},
         {IDC_BROWSE, ControlKind::Button, 394, 3, 42, 16, "浏览..", kVisible},
         {kNoId, ControlKind::Text, 2, 27, 38, 11, "监听事件", kVisible},
         {IDC_WATCH_ADD, ControlKind::Check, 44, 25, 32, 12, "新增", kVisible},
         {IDC_WATCH_MODIFY, ControlKind::Check, 86, 25, 32, 12, "修改", kVisible},
         {IDC_WATCH_DELETE, ControlKind::Check, 128, 25, 32, 12, "删除", kVisible},
         {IDC_WATCH_RENAME, ControlKind::Check, 170, 25, 32, 12, "命名", kVisible},
         {IDC_WATCH_OTHER, ControlKind::Check, 212, 25, 32, 12, "其他", kVisible},
         {IDC_AUTO_CLEAR, ControlKind::Check, 297, 25, 116, 12, "超过10000行自动清空", kVisible},
         {IDC_MONITOR_LIST, ControlKind::List, 2, 42, 384, 236, "", kVisible, 0, "变化列表"},
         {IDC_START, ControlKind::Button, 394, 41, 42, 16, "开始", kVisible},
         {IDC_STOP, ControlKind::Button, 394, 70, 42, 16, "停止", kVisible},
         {IDC_LOG, ControlKind::Check, 393, 99, 45, 16, "记录日志", kVisible},
         {IDC_STATUS, ControlKind::Text, 2, 280, 434, 10, "功能描述：监控指定目录的文件变化情况。", kVisible},
     }},
};

} // namespace

// Scans the table in order and returns the first template whose id matches; with this handful of
// entries, a linear search is enough.
const DialogTemplate& FindTemplate(int id)
{
    for (const DialogTemplate& t : kTemplates)
        if (t.id == id)
            return t;
    // Reached only for an id with no entry; the throw keeps a caller from receiving a reference to
    // nothing.
    throw std::out_of_range("no dialog template with this id");
}

} // namespace res
