// Kelvor platform layer: copies of what the screen shows (see screengrab.h).
#include "platform/gui/screengrab.h"

#include "platform/gui/wininternal.h"
#include "platform/gui/winuser.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QScreen>

#include <cstring>

namespace Screengrab {

namespace {

// The standard arrow, tip at (0, 0): 11 pixels wide, 18 high, white with a black outline.
void DrawArrowAt(QImage& Image, QPoint Tip) {
    static const int points[][2] = {{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}};
    QPolygon arrow;
    for (const auto& p : points)
        arrow << QPoint(Tip.x() + p[0], Tip.y() + p[1]);
    QPainter painter(&Image);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(arrow);
}

} // namespace

bool GrabScreen(TGrabArea Area, bool DrawArrow, TGrab& Out) {
    // Out is emptied before the first check, so every false return leaves the caller an empty
    // grab.
    Out = TGrab{};
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !Winint::RealWindowSystem()) return false;
    const QRect desk = screen->virtualGeometry();
    QRect area = desk;
    if (Area != TGrabArea::Screen) {
        HWND active = Windows::GetActiveWindow();
        if (active == nullptr) return false;
        TRect r;
        if (Area == TGrabArea::ActiveWindow) {
            if (!Windows::GetWindowRect(active, r)) return false;
        } else {
            // A client rectangle starts at (0, 0), so only its size is used and ClientToScreen
            // supplies the corner. A client area of 800 by 600 with its corner at (108, 131)
            // becomes 108, 131, 908, 731.
            if (!Windows::GetClientRect(active, r)) return false;
            TPoint o{0, 0};
            Windows::ClientToScreen(active, o);
            r = TRect{o.X, o.Y, o.X + r.Width(), o.Y + r.Height()};
        }
        // What lies beyond the screen's edges (a maximised window's frame) is not there to copy.
        area = QRect(r.Left, r.Top, r.Width(), r.Height()).intersected(desk);
    }
    // Empty when the window lies wholly outside the desktop.
    if (area.isEmpty()) return false;
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (shot.isNull()) return false;
    // The copy loop reads each pixel as one QRgb, so the pixmap's own format must not reach it.
    QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || image.width() < 1 || image.height() < 1) return false;
    // From screen to image coordinates: a pointer at (500, 300) over an area starting at (400,
    // 250) puts the tip at (100, 50).
    if (DrawArrow) DrawArrowAt(image, QCursor::pos(screen) - area.topLeft());
    Out.Width = image.width();
    Out.Height = image.height();
    Out.Origin = TPoint{area.x(), area.y()};
    // Widened before multiplying: 30000 by 30000 by 3 is 2.7 billion, more than an int32_t holds.
    Out.Bgr.resize(size_t(Out.Width) * size_t(Out.Height) * 3);
    uint8_t* d = Out.Bgr.data();
    for (int y = 0; y < Out.Height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < Out.Width; ++x) {
            *d++ = uint8_t(qBlue(row[x]));
            *d++ = uint8_t(qGreen(row[x]));
            *d++ = uint8_t(qRed(row[x]));
        }
    }
    return true;
}

} // namespace Screengrab
