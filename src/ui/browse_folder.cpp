/*
 * Opens the folder picker at `initialFolder` only when it is non-empty and PathExists accepts it;
 * otherwise the picker gets an empty start folder.
 */
#include "ui/browse_folder.h"

#include "core/file_services.h"
#include "ui/interaction.h"

std::optional<std::string> BrowseForFolder(QWidget* owner, const std::string& initialFolder)
{
    const bool offered = !initialFolder.empty() && PathExists(initialFolder, 1);
    return ui::Ui().PickFolder(owner, "请选择文件夹:", offered ? initialFolder : std::string());
}
