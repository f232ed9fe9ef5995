#pragma once

#include <string>

class QWidget;

// The folder picker of the pages' "浏览.." buttons.
class CBrowseFolder {
public:
    virtual ~CBrowseFolder() = default;

    // 1 when a folder was chosen (then in GetPath), 0 when cancelled. An
    // existing `initialFolder` is where the picker opens.
    int Browse(QWidget* owner, const std::string& initialFolder = {});
    const std::string& GetPath() const { return m_szPath; }
    static int IsFolder(const std::string& path);

private:
    std::string m_szPath;
};
