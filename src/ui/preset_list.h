#pragma once

#include <QString>

#include <span>

class QComboBox;
class QLineEdit;

// Fills a drop-down list of presets and selects the first.
void FillPresets(QComboBox* list, std::span<const char* const> items, bool sorted = false);

// The preset at `index` was picked: "其他" puts `forOther` into `edit` and
// gives it the focus for typing; any other non-empty preset replaces the
// edit's text.
void ApplyPreset(const QComboBox* list, int index, QLineEdit* edit, const QString& forOther);
