#pragma once

#include <string>

class QWidget;

// Moves a page's fields from its controls (`save`) or to them, in the order
// the page calls it. A field that should hold an integer and does not
// shows "请输入一个整数。" and ends the exchange: the fields after it keep
// their values.
class FieldExchange {
public:
    FieldExchange(QWidget* page, bool save) : m_page(page), m_save(save) {}

    void Text(int id, std::string& field);
    void Int(int id, int& field);
    void Check(int id, bool& field);
    // The index of the checked radio of `ids`, -1 for none.
    void Radio(std::initializer_list<int> ids, int& index);
    bool Ok() const { return m_ok; }

private:
    QWidget* m_page;
    bool m_save;
    bool m_ok = true;
};
