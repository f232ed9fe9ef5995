#include "resources/dialog_template.h"

#include "resources/maker.h"
#include "resources/resource_ids.h"

#include <stdexcept>

namespace res {
namespace {

const DialogTemplate kTemplates[] = {
    {IDD_MAIN, 460, 365, kMainCaption, "宋体", 9,
     {
         {IDC_BANNER, ControlKind::Picture, 3, 0, 459, 38, "Veskor·Lumivo工具", kVisible, IDB_BANNER},
         {IDC_TAB, ControlKind::Tab, 3, 38, 454, 312, "", kVisible},
         {kNoId, ControlKind::Text, 3, 353, 20, 10, "快递:", 0},
         {IDC_NEWS, ControlKind::Text, 27, 352, 360, 10, "Veskor·Lumivo工具", kNotify},
         {IDC_ABOUT_LINK, ControlKind::Text, 411, 353, 46, 9, "软件说明", kVisible | kNotify | kAlignRight},
     }},
    // The pages get their controls with their tools.
    {IDD_SIZE_TIME_PAGE, 440, 299, "", "宋体", 9, {}},
    {IDD_PERMISSION_PAGE, 440, 294, "", "宋体", 9, {}},
    {IDD_MONITOR_PAGE, 440, 297, "", "宋体", 9, {}},
};

} // namespace

const DialogTemplate& FindTemplate(int id)
{
    for (const DialogTemplate& t : kTemplates)
        if (t.id == id)
            return t;
    throw std::out_of_range("no dialog template with this id");
}

} // namespace res
