#include "ui/browse_folder.h"

#include "core/file_services.h"
#include "ui/interaction.h"

int CBrowseFolder::Browse(QWidget* owner, const std::string& initialFolder)
{
    if (!initialFolder.empty() && IsFolder(initialFolder))
        m_szPath = initialFolder;
    const auto chosen = ui::Ui().PickFolder(owner, "请选择文件夹:", m_szPath);
    if (!chosen)
        return 0;
    m_szPath = *chosen;
    return 1;
}

int CBrowseFolder::IsFolder(const std::string& path)
{
    return PathExists(path, 1);
}
