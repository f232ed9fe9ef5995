#pragma once

#include "resources/dialog_template.h"

#include <QFont>
#include <QRect>
#include <QWidget>

// Turns dialog templates into widgets. Dialog units convert to pixels from
// the dialog font's metrics: a horizontal unit is a quarter of the average
// character width, a vertical unit an eighth of the character height.
class DialogBuilder {
public:
    explicit DialogBuilder(const res::DialogTemplate& dialog);

    QFont Font() const { return m_font; }
    QRect ToPixels(int x, int y, int w, int h) const;
    QSize DialogSize() const;

    // Creates the template's controls as children of `host` and gives
    // `host` the dialog's font and title. Each control is found again with
    // FindControl by its id.
    void Build(QWidget* host) const;

private:
    const res::DialogTemplate& m_dialog;
    QFont m_font;
    int m_baseX;
    int m_baseY;
};

QWidget* FindControl(const QWidget* host, int id);

template <class T>
T* FindControlAs(const QWidget* host, int id)
{
    return qobject_cast<T*>(FindControl(host, id));
}
