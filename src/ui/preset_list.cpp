/*
 * Fills preset drop-downs and copies a picked preset into an edit box.
 */
#include "ui/preset_list.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <string>
#include <vector>

void FillPresets(QComboBox* list, std::span<const char* const> items, bool sorted)
{
    // The items are copied into strings so that sorting compares their bytes rather than the
    // pointers.
    std::vector<std::string> texts(items.begin(), items.end());
    if (sorted)
        std::sort(texts.begin(), texts.end());
    for (const std::string& text : texts)
        list->addItem(QString::fromUtf8(text.c_str()));
    list->setCurrentIndex(0);
}

void ApplyPreset(const QComboBox* list, int index, QLineEdit* edit, const QString& forOther)
{
    const QString text = list->itemText(index);
    if (text == QString::fromUtf8("其他")) {
        edit->setText(forOther);
        edit->setFocus();
    } else if (!text.isEmpty()) {
        edit->setText(text);
    }
}
