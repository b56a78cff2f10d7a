// Kelvor GUI layer, internal: how the window layer hands its retained pixel images to the drawing
// layer. Every device context draws into a QImage: a window's retained surface (the part of its frame
// and client area that can be seen), the per-top-level overlay used for cross-window XOR drawing, or a
// bitmap's pixels. Only platform/gui includes this header.
#pragma once

#include "platform/gui/gdi.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <functional>

// What a device context draws into.
struct TDCTarget {
    // Pixels drawn into (32 bits per pixel). Not owned by the DC.
    QImage* Image = nullptr;
    // Position of the logical origin (0, 0) inside Image: for a window's DC the client area's offset
    // (client DC) or (0, 0) (window DC), less the offset of the part of the window that the image
    // retains; (0, 0) for a bitmap. It may lie outside Image.
    QPoint Origin;
    // The system clip in Image coordinates (the visible part of the window, or the paint region);
    // a null region means the whole image. Selected clip regions are intersected with it.
    QRegion Clip;
    // Called with the part of Image that a drawing call changed, so the window layer can show it.
    std::function<void(const QRect&)> Touched;
    // The window the DC belongs to (null for memory DCs).
    HWND Window = nullptr;
    // Fills Image when its pixels are first drawn or read, when set: a screen DC shows the screen as it
    // is then, and one taken only to measure text with composes nothing.
    std::function<void()> Compose;
};

namespace Gdi {

// A device context over Target; freed with DestroyTargetDC (the window layer's ReleaseDC/EndPaint).
HDC CreateTargetDC(const TDCTarget& Target);
void DestroyTargetDC(HDC DC);
// Replaces the system clip of a DC made by CreateTargetDC (in Image coordinates).
void SetTargetClip(HDC DC, const QRegion& Clip);
// Replaces both the origin and the system clip of a DC made by CreateTargetDC (its window's image was
// placed anew).
void PlaceTarget(HDC DC, QPoint Origin, const QRegion& Clip);
// The target a DC draws into, its pixels composed (for the window layer's BitBlt of window pixels and
// tests).
const TDCTarget* DCTarget(HDC DC);
// The pixels of a bitmap object (null for other objects). For 32-bit top-down device bitmaps the image
// is a view of the bitmap's own pixels; for other layouts (bottom-up DIBs, 1 to 24 bits) it is a
// converted copy made at the call, owned by the bitmap and valid until the next call: read it only.
QImage* BitmapImage(HBITMAP Bitmap);

// NULLREGION, SIMPLEREGION or COMPLEXREGION.
inline int RegionKind(const QRegion& R) {
    if (R.isEmpty()) return NULLREGION;
    return R.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace Gdi
