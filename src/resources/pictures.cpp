/*
 * Draws the banner, the splash picture and two icons with QPainter at run time, so no image files
 * are loaded. LoadBitmap and LoadIcon map a resource id to one of the private drawing functions,
 * and give a null pixmap or icon for any other id. Banner and Splash lay out in a fixed natural
 * coordinate space and scale the painter to the size asked for, so a larger size is redrawn rather
 * than stretched. DrawEmblem is shared by all of them and draws in its own 64-unit space.
 */
#include "resources/pictures.h"

#include "resources/resource_ids.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace res {
namespace {

const QColor kDeep(0x12, 0x3a, 0x6b);
const QColor kTeal(0x1f, 0x8a, 0x9e);
const QColor kLight(0xe8, 0xf4, 0xf8);

// Lists several CJK-capable families in order so Qt can fall back to one that is installed. The
// size is set in pixels, so the layout does not depend on screen DPI.
QFont CjkFont(int pixels, bool bold)
{
    QFont font;
    font.setFamilies({"WenQuanYi Micro Hei", "Noto Sans CJK SC", "SimSun"});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The emblem: a folder with a magnifying glass over it, in a square of
// side `size` at `origin`.
void DrawEmblem(QPainter& p, QPointF origin, qreal size, QColor back)
{
    // save and restore keep the translation, scale, pen and brush set here from leaking into the
    // caller's painter, which goes on to draw text afterwards.
    p.save();
    p.translate(origin);
    // The emblem is designed in a 64 x 64 space. For size 16 the scale is 0.25, so the 60-unit
    // rounded square becomes 15 pixels.
    p.scale(size / 64.0, size / 64.0);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    QPainterPath folder;
    folder.moveTo(10, 20);
    folder.lineTo(24, 20);
    folder.lineTo(28, 25);
    folder.lineTo(50, 25);
    folder.lineTo(50, 48);
    folder.lineTo(10, 48);
    folder.closeSubpath();
    p.setBrush(QColor(0xf5, 0xc2, 0x42));
    p.drawPath(folder);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QPointF(36, 34), 10, 10);
    p.drawLine(QPointF(43, 41), QPointF(54, 52));
    p.restore();
}

QPixmap Banner(QSize size)
{
    const QSize natural(688, 57);
    if (size.isEmpty())
        size = natural;
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    // Scales each axis on its own. A size of 1376 x 114 gives factors 2 and 2, so every coordinate
    // below, written for 688 x 57, lands at double size.
    p.scale(qreal(size.width()) / natural.width(), qreal(size.height()) / natural.height());
    QLinearGradient gradient(0, 0, 688, 0);
    gradient.setColorAt(0, kDeep);
    gradient.setColorAt(1, kTeal);
    p.fillRect(pixmap.rect(), gradient);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 24));
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(560 + i * 34, 28), 40 - i * 6, 40 - i * 6);
    DrawEmblem(p, QPointF(10, 6), 45, kTeal.darker(130));
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::white);
    p.setFont(CjkFont(22, true));
    p.drawText(QRect(66, 4, 420, 30), Qt::AlignLeft | Qt::AlignVCenter, "Veskor·Lumivo工具");
    p.setPen(kLight);
    p.setFont(CjkFont(12, false));
    p.drawText(QRect(68, 33, 600, 20), Qt::AlignLeft | Qt::AlignVCenter,
               "文件大小/时间查找 · 文件权限查找 · 文件动态监控");
    return pixmap;
}

QPixmap Splash(QSize size)
{
    const QSize natural(400, 250);
    if (size.isEmpty())
        size = natural;
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.scale(qreal(size.width()) / natural.width(), qreal(size.height()) / natural.height());
    QLinearGradient gradient(0, 0, 400, 250);
    gradient.setColorAt(0, kDeep.darker(120));
    gradient.setColorAt(1, kTeal);
    p.fillRect(QRect(QPoint(0, 0), natural), gradient);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 20));
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(330 - i * 20, 60 + i * 25), 90 - i * 15, 90 - i * 15);
    DrawEmblem(p, QPointF(40, 60), 72, kTeal.darker(140));
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::white);
    p.setFont(CjkFont(30, true));
    p.drawText(QRect(126, 62, 270, 40), Qt::AlignLeft | Qt::AlignVCenter, "Veskor·Lumivo");
    p.setFont(CjkFont(20, true));
    p.drawText(QRect(128, 102, 270, 30), Qt::AlignLeft | Qt::AlignVCenter, "网站服务器文件工具");
    p.setPen(kLight);
    p.setFont(CjkFont(12, false));
    p.drawText(QRect(40, 160, 340, 20), Qt::AlignLeft | Qt::AlignVCenter, "查找 · 权限 · 监控");
    return pixmap;
}

QIcon Emblem(QColor back)
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        // A new QPixmap's contents are undefined, so it is filled transparent first; otherwise
        // stray pixels would show outside the rounded corners.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        DrawEmblem(p, QPointF(0, 0), size, back);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QPixmap LoadBitmap(int id, QSize size)
{
    if (id == IDB_BANNER)
        return Banner(size);
    if (id == IDB_SPLASH)
        return Splash(size);
    return QPixmap();
}

QIcon LoadIcon(int id)
{
    if (id == IDI_MAIN)
        return Emblem(kDeep);
    if (id == IDI_ABOUT)
        return Emblem(kTeal);
    return QIcon();
}

} // namespace res
