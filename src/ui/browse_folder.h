#pragma once

#include <optional>
#include <string>

class QWidget;

// The folder picker of the pages' "浏览.." buttons: the folder chosen, or
// nullopt when cancelled. An existing `initialFolder` is where it opens.
std::optional<std::string> BrowseForFolder(QWidget* owner, const std::string& initialFolder = {});
