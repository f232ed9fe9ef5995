/*
 * Reads and writes a page's controls by id, looking each one up through FindControl on every call.
 * Text crosses between std::string and QString as UTF-8 in both directions.
 */
#include "ui/page_controls.h"

#include "ui/clickable_label.h"
#include "ui/dialog_builder.h"
#include "ui/message_box.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <cerrno>
#include <climits>
#include <cstdlib>

std::string ControlText(const QWidget* page, int id)
{
    // A control that is neither an edit box nor a label gives an empty string.
    QWidget* control = FindControl(page, id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text().toStdString();
    return {};
}

void SetControlText(QWidget* page, int id, const std::string& text)
{
    const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QWidget* control = FindControl(page, id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(shown);
    else if (auto* label = qobject_cast<QLabel*>(control))
        ShowLabelText(label, shown);
}

bool IsChecked(const QWidget* page, int id)
{
    return FindControlAs<QAbstractButton>(page, id)->isChecked();
}

int CheckedRadio(const QWidget* page, std::initializer_list<int> ids)
{
    int index = 0;
    // Indexes follow the order of `ids` and the first checked one wins: with {a, b, c} and b
    // checked, the result is 1.
    for (int id : ids) {
        if (IsChecked(page, id))
            return index;
        ++index;
    }
    return -1;
}

std::optional<int> ReadInteger(QWidget* page, int id)
{
    auto* edit = FindControlAs<QLineEdit>(page, id);
    const std::string text = edit->text().toStdString();
    // strtol sets errno only on failure, so it is cleared first to tell an overflow from an
    // earlier value.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // strtol skips leading blanks itself; trailing spaces and tabs are skipped here, so "12 "
    // reads as 12, while "12a" stops at 'a' and is rejected.
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) {
        MessageBox(page, "请输入一个整数。");
        edit->setFocus();
        return std::nullopt;
    }
    return static_cast<int>(parsed);
}
