// Kelvor runtime: points, sizes and rectangles, and the rectangle routines every drawing unit uses.
#pragma once

#include "platform/rtl/system.h"

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const TSize&) const = default;
};

// A rectangle; Right and Bottom are exclusive, as everywhere in the drawing functions.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TRect&) const = default;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    TPoint TopLeft() const { return {Left, Top}; }
    TPoint BottomRight() const { return {Right, Bottom}; }
};

using POINT = TPoint;
using SIZE = TSize;
using RECT = TRect;

namespace Types {

inline TPoint Point(int32_t X, int32_t Y) { return {X, Y}; }
inline TRect Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) { return {Left, Top, Right, Bottom}; }
inline TRect Bounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    return {Left, Top, Left + Width, Top + Height};
}
inline bool IsRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
inline bool PtInRect(const TRect& R, const TPoint& P) {
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}
// Intersection of A and B into Dest; false (and an empty Dest) when they do not overlap.
inline bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B) {
    TRect r{System::Max(A.Left, B.Left), System::Max(A.Top, B.Top), System::Min(A.Right, B.Right),
            System::Min(A.Bottom, B.Bottom)};
    if (IsRectEmpty(r)) {
        Dest = TRect{};
        return false;
    }
    Dest = r;
    return true;
}
// Smallest rectangle holding A and B (an empty one is ignored); false when both are empty.
inline bool UnionRect(TRect& Dest, const TRect& A, const TRect& B) {
    if (IsRectEmpty(A)) {
        Dest = IsRectEmpty(B) ? TRect{} : B;
        return !IsRectEmpty(B);
    }
    if (IsRectEmpty(B)) {
        Dest = A;
        return true;
    }
    Dest = {System::Min(A.Left, B.Left), System::Min(A.Top, B.Top), System::Max(A.Right, B.Right),
            System::Max(A.Bottom, B.Bottom)};
    return true;
}
inline void OffsetRect(TRect& R, int32_t DX, int32_t DY) {
    R.Left += DX;
    R.Right += DX;
    R.Top += DY;
    R.Bottom += DY;
}
inline void InflateRect(TRect& R, int32_t DX, int32_t DY) {
    R.Left -= DX;
    R.Right += DX;
    R.Top -= DY;
    R.Bottom += DY;
}
inline bool EqualRect(const TRect& A, const TRect& B) { return A == B; }
inline void SetRect(TRect& R, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    R = {Left, Top, Right, Bottom};
}
inline void SetRectEmpty(TRect& R) { R = TRect{}; }
inline TPoint CenterPoint(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

} // namespace Types
