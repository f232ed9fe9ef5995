/*
 * Builds a page's widgets from a dialog template. The constructor chooses the font and measures
 * it, and ToPixels scales template coordinates by those measures. Build then creates each control,
 * places it, names it "control<id>" for FindControl, and sets its accessible name and visibility.
 * Control order in the template matters, because an edit or list takes its accessible name from
 * the text control before it.
 */
#include "ui/dialog_builder.h"

#include "resources/pictures.h"
#include "ui/clickable_label.h"
#include "ui/result_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>

namespace {

QString ControlName(int id)
{
    return QStringLiteral("control%1").arg(id);
}

// Rounded a * b / c, as dialog-unit conversion has always rounded.
int MulDiv(int a, int b, int c)
{
    // Computed in 64 bits, so the product cannot overflow an int. For example, 10 * 7 / 4 gives
    // (70 + 2) / 4 = 18.
    return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c);
}

QWidget* MakeControl(const res::ControlTemplate& control, QRect rect, QWidget* host)
{
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
    case res::ControlKind::Text: {
        // The kNotify style makes the text a ClickableLabel, which emits clicked.
        QLabel* label = (control.style & res::kNotify) ? new ClickableLabel(text, host) : new QLabel(text, host);
        // Labels show names, paths and fetched texts: never as markup, which
        // would load whatever an <img> names.
        label->setTextFormat(Qt::PlainText);
        Qt::Alignment align = Qt::AlignTop;
        // Right alignment wins over centre when both styles are set, and the text always sits at
        // the top.
        align |= (control.style & res::kAlignRight) ? Qt::AlignRight
            : (control.style & res::kAlignCenter)   ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
        label->setAlignment(align);
        return label;
    }
    case res::ControlKind::Picture: {
        auto* label = new QLabel(host);
        label->setPixmap(res::LoadBitmap(control.image, rect.size()));
        return label;
    }
    case res::ControlKind::Tab:
        return new QTabWidget(host);
    case res::ControlKind::Edit: {
        auto* edit = new QLineEdit(text, host);
        if (control.style & res::kDigitsOnly)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        return edit;
    }
    case res::ControlKind::DropList:
        return new QComboBox(host);
    case res::ControlKind::Button: {
        auto* button = new QPushButton(text, host);
        // With auto-default off, Enter presses only a button marked kDefault, not whichever button
        // has focus.
        button->setAutoDefault(false);
        button->setDefault(control.style & res::kDefault);
        return button;
    }
    case res::ControlKind::Check:
        return new QCheckBox(text, host);
    case res::ControlKind::Radio:
        return new QRadioButton(text, host);
    case res::ControlKind::List:
        return new ResultView(host);
    case res::ControlKind::Icon: {
        auto* label = new QLabel(host);
        label->setPixmap(res::LoadIcon(control.image).pixmap(rect.size()));
        return label;
    }
    }
    return nullptr;
}

} // namespace

DialogBuilder::DialogBuilder(const res::DialogTemplate& dialog) : m_dialog(dialog)
{
    // The face the template names first, then CJK faces fontconfig offers.
    m_font.setFamilies({QString::fromUtf8(dialog.fontFace), "SimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC"});
    m_font.setPointSize(dialog.fontPoints);
    const QFontMetrics metrics(m_font);
    const int alphabetWidth = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // alphabetWidth / 26 is twice the average width of the 52 letters, so adding 1 and halving
    // rounds that average. For example, 364 px gives 14, then 7.
    m_baseX = (alphabetWidth / 26 + 1) / 2;
    // A vertical unit is an eighth of this height. For example, with a height of 16 px, y = 8
    // becomes 16 px.
    m_baseY = metrics.height();
}

QRect DialogBuilder::ToPixels(int x, int y, int w, int h) const
{
    return QRect(MulDiv(x, m_baseX, 4), MulDiv(y, m_baseY, 8), MulDiv(w, m_baseX, 4), MulDiv(h, m_baseY, 8));
}

QSize DialogBuilder::DialogSize() const
{
    // The template gives the dialog's size in the same units as its controls.
    return ToPixels(0, 0, m_dialog.width, m_dialog.height).size();
}

void DialogBuilder::Build(QWidget* host) const
{
    host->setFont(m_font);
    host->setWindowTitle(QString::fromUtf8(m_dialog.title));
    QString lastLabel;
    for (const res::ControlTemplate& control : m_dialog.controls) {
        const QRect rect = ToPixels(control.x, control.y, control.w, control.h);
        QWidget* widget = MakeControl(control, rect, host);
        // The object name is how FindControl finds the widget again; with duplicate ids it returns
        // only one of them.
        widget->setObjectName(ControlName(control.id));
        widget->setGeometry(rect);
        // Screen readers name a control by its caption; an edit or list by
        // its own name or else the text that stands before it.
        const QString caption = QString::fromUtf8(control.text);
        // These kinds, and controls with no caption, take the template's own name if set.
        // Otherwise they take the last text control's caption, which is empty before any text
        // control.
        const bool named = control.kind == res::ControlKind::Edit || control.kind == res::ControlKind::DropList
            || control.kind == res::ControlKind::List || control.kind == res::ControlKind::Tab || caption.isEmpty();
        widget->setAccessibleName(!named ? caption : control.name ? QString::fromUtf8(control.name) : lastLabel);
        // Only text controls update lastLabel, so a later edit still finds the caption of the last
        // label above it in template order.
        if (control.kind == res::ControlKind::Text)
            lastLabel = caption;
        widget->setVisible(control.style & res::kVisible);
    }
}

QWidget* FindControl(const QWidget* host, int id)
{
    return host->findChild<QWidget*>(ControlName(id));
}
