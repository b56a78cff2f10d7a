// Kelvor styled-text memo, support unit: measuring and drawing text in chunks, and the wavy underline.
#include "memo/pmsupport.h"

#include "platform/gui/gdi.h"

#include <algorithm>

using namespace Windows;

namespace Pmsupport {

void WavyLine(HDC DC, int32_t X1, int32_t X2, int32_t Y, int32_t H) {
    X1 = std::max(X1, -32768);
    X2 = std::min(X2, 32767);
    MoveToEx(DC, X1, Y + H, nullptr);
    if (X1 >= X2) return;
    const int32_t step = H > 0 ? H : 1;
    int32_t x = X1;
    bool up = true;
    while (x < X2) {
        int32_t nx = x + step;
        if (nx >= X2) {
            // The last segment is cut at X2 at the height its slope reaches there.
            int32_t d = X2 - x;
            int32_t reach = static_cast<int32_t>(static_cast<int64_t>(d) * H / step);
            LineTo(DC, X2, up ? Y + H - reach : Y + reach);
            return;
        }
        LineTo(DC, nx, up ? Y : Y + H);
        x = nx;
        up = !up;
    }
}

int32_t GetTextWidth(HDC DC, const char* Text, int32_t Len, int32_t Chunk) {
    if (Text == nullptr || Len <= 0) return 0;
    if (Chunk < 1) Chunk = 1;
    int64_t total = 0;
    for (int32_t i = 0; i < Len; i += Chunk) {
        SIZE sz{};
        if (GetTextExtentPoint32(DC, Text + i, std::min(Chunk, Len - i), &sz)) total += sz.cx;
    }
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

void PutText(HDC DC, TPoint& Point, const char* Text, int32_t Len, int32_t Chunk, int32_t ClipRight,
             bool ShowBlanks, int32_t BlankWidth) {
    if (Text == nullptr || Len <= 0) return;
    if (Chunk < 1) Chunk = 1;
    // A piece ends at the chunk size and, when blanks are shown, at the next blank.
    auto pieceLen = [&](int32_t I) {
        int32_t n = std::min(Chunk, Len - I);
        if (ShowBlanks)
            for (int32_t k = 0; k < n; ++k)
                if (Text[I + k] == ' ') return k;
        return n;
    };
    int32_t i = 0;
    while (i < Len && Point.X <= -16384) {
        if (ShowBlanks && Text[i] == ' ') {
            Point.X += BlankWidth;
            ++i;
            continue;
        }
        int32_t n = pieceLen(i);
        Point.X += GetTextWidth(DC, Text + i, n, Chunk);
        i += n;
    }
    // The current-position text call, keeping the vertical alignment the caller chose.
    UINT align = GetTextAlign(DC);
    SetTextAlign(DC, align | TA_UPDATECP);
    while (i < Len && Point.X < ClipRight) {
        MoveToEx(DC, Point.X, Point.Y, nullptr);
        if (ShowBlanks && Text[i] == ' ') {
            const char dot = static_cast<char>(183);
            TextOut(DC, 0, 0, &dot, 1);
            Point.X += BlankWidth;
            ++i;
            continue;
        }
        int32_t n = pieceLen(i);
        TextOut(DC, 0, 0, Text + i, n);
        POINT cp{};
        GetCurrentPositionEx(DC, &cp);
        Point.X = cp.X;
        i += n;
    }
    SetTextAlign(DC, align);
}

} // namespace Pmsupport
