#pragma once

#include <string>

// The five addresses and texts the program keeps scrambled (made by
// tools/scramble.py), in the order the main window takes them.
enum class StoredConstant { HomeUrl, DefaultNewsTitle, NewsFeedUrl, UpdatePageUrl, VersionInfoUrl };

std::string Unscrambled(StoredConstant which);
