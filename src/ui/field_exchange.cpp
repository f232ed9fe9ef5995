/*
 * Moves values between a page's controls and its fields, in the direction m_save picks. Saving
 * reads controls into fields; otherwise fields are written to controls. Every exchange does
 * nothing once m_ok is false, so the first bad integer stops the rest and leaves its own field
 * unchanged.
 */
#include "ui/field_exchange.h"

#include "ui/clickable_label.h"
#include "ui/dialog_builder.h"
#include "ui/message_box.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// White space, a sign and digits, and nothing else, within 32 bits.
bool ParseInt(const std::string& text, int& value)
{
    errno = 0;
    char* end = nullptr;
    // strtol skips leading white space. For example, " 42 " parses to 42, while "4x" and "" fail.
    const long parsed = std::strtol(text.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // long may be wider than int, hence the INT_MIN/INT_MAX check besides ERANGE.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

void FieldExchange::Text(int id, std::string& field)
{
    if (!m_ok)
        return;
    QWidget* control = FindControl(m_page, id);
    // Only edits and labels are exchanged; any other control is left untouched.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (m_save)
            field = edit->text().toStdString();
        else
            edit->setText(ToQString(field));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        if (m_save)
            field = label->text().toStdString();
        else
            ShowLabelText(label, ToQString(field));
    }
}

void FieldExchange::Int(int id, int& field)
{
    if (!m_ok)
        return;
    auto* edit = FindControlAs<QLineEdit>(m_page, id);
    if (!m_save) {
        edit->setText(QString::number(field));
        return;
    }
    // On failure the user is told, focus goes to the edit, and all later exchanges are skipped.
    if (!ParseInt(edit->text().toStdString(), field)) {
        m_ok = false;
        MessageBox(m_page, "请输入一个整数。");
        edit->setFocus();
    }
}

void FieldExchange::Check(int id, bool& field)
{
    if (!m_ok)
        return;
    auto* box = FindControlAs<QAbstractButton>(m_page, id);
    if (m_save)
        field = box->isChecked();
    else
        box->setChecked(field);
}

void FieldExchange::Radio(std::initializer_list<int> ids, int& index)
{
    if (!m_ok)
        return;
    // Saving gives -1 when no radio is checked; otherwise it gives the position of the checked one
    // in `ids`.
    if (m_save)
        index = -1;
    int i = 0;
    for (int id : ids) {
        auto* radio = FindControlAs<QAbstractButton>(m_page, id);
        if (!m_save)
            radio->setChecked(i == index);
        else if (radio->isChecked())
            index = i;
        ++i;
    }
}
