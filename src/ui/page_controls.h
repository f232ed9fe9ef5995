#pragma once

#include <initializer_list>
#include <optional>
#include <string>

class QWidget;

// Reading and filling a page's controls by id. Pages read their controls
// when an action needs them and keep no copies of what they show.

// The text of the edit box or label `id`.
std::string ControlText(const QWidget* page, int id);
void SetControlText(QWidget* page, int id, const std::string& text);
bool IsChecked(const QWidget* page, int id);
// The index of the checked radio of `ids`, -1 for none.
int CheckedRadio(const QWidget* page, std::initializer_list<int> ids);
// The integer in the edit box `id` (white space, a sign and digits, within
// 32 bits); when it holds none, "请输入一个整数。" is shown and the box
// gets the focus.
std::optional<int> ReadInteger(QWidget* page, int id);
