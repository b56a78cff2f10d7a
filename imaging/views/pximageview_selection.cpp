// The image view's selection as the processing component saves and restores it with its undo entries.
#include "imaging/views/pximageview.h"

#include "platform/rtl/classes.h"

namespace {

void WriteInt(TStream* Stream, int32_t Value) {
    Stream->WriteBuffer(&Value, sizeof Value);
}

int32_t ReadInt(TStream* Stream) {
    int32_t v = 0;
    Stream->ReadBuffer(&v, sizeof v);
    return v;
}

int64_t Remaining(TStream* Stream) {
    return Stream->GetSize() - Stream->GetPosition();
}

} // namespace

// Mask width and height, the polygon's point count and points, the selection bounds, the selection
// flag, the mask's bit count and box, its Full flag, then the mask rows as they lie in memory.
void TPxImageView::SaveSelectionToStream(TStream* Stream) {
    WriteInt(Stream, FSelectionMask.GetWidth());
    WriteInt(Stream, FSelectionMask.GetHeight());
    WriteInt(Stream, GetPolySelCount());
    for (const TPoint& p : FSelection.Poly) {
        WriteInt(Stream, p.X);
        WriteInt(Stream, p.Y);
    }
    for (int32_t v :
         {FSelection.Bounds.Left, FSelection.Bounds.Top, FSelection.Bounds.Right, FSelection.Bounds.Bottom})
        WriteInt(Stream, v);
    const uint8_t selected = FSelection.Selected ? 1 : 0;
    Stream->WriteBuffer(&selected, 1);
    WriteInt(Stream, FSelectionMask.GetBitsPerPixel());
    for (int32_t v : {FSelectionMask.x1, FSelectionMask.y1, FSelectionMask.x2, FSelectionMask.y2})
        WriteInt(Stream, v);
    const uint8_t full = FSelectionMask.Full ? 1 : 0;
    Stream->WriteBuffer(&full, 1);
    const int64_t bytes = int64_t(FSelectionMask.GetRowLen()) * FSelectionMask.GetHeight();
    if (bytes > 0) Stream->WriteBuffer(FSelectionMask.GetBits(), int32_t(bytes));
}

// Only a selection of the current picture's size is taken; a record that does not hold what it
// announces leaves the selection as it was.
bool TPxImageView::LoadSelectionFromStream(TStream* Stream) {
    if (Remaining(Stream) < 8) return false;
    const int32_t w = ReadInt(Stream);
    const int32_t h = ReadInt(Stream);
    if (w != FImage->GetWidth() || h != FImage->GetHeight()) return false;
    if (Remaining(Stream) < 4) return false;
    const int32_t count = ReadInt(Stream);
    if (count < 0 || int64_t(count) * 8 > Remaining(Stream)) return false;
    TPxViewSelection s = FSelection;
    s.Poly.resize(size_t(count));
    for (TPoint& p : s.Poly) {
        p.X = ReadInt(Stream);
        p.Y = ReadInt(Stream);
    }
    if (Remaining(Stream) < 16 + 1 + 4 + 16 + 1) return false;
    s.Bounds.Left = ReadInt(Stream);
    s.Bounds.Top = ReadInt(Stream);
    s.Bounds.Right = ReadInt(Stream);
    s.Bounds.Bottom = ReadInt(Stream);
    uint8_t selected = 0;
    Stream->ReadBuffer(&selected, 1);
    s.Selected = selected != 0;
    const int32_t bits = ReadInt(Stream);
    int32_t box[4];
    for (int32_t& v : box)
        v = ReadInt(Stream);
    uint8_t full = 0;
    Stream->ReadBuffer(&full, 1);
    if (bits != 1 && bits != 8) return false;
    // The box bounds every masked copy: it is empty or lies inside the mask.
    const bool emptyBox = box[0] == TPxMask::MaxBox;
    if (!emptyBox &&
        !(0 <= box[0] && box[0] <= box[2] && box[2] < w && 0 <= box[1] && box[1] <= box[3] && box[3] < h))
        return false;
    TPxMask mask;
    mask.AllocateBits(w, h, bits);
    const int64_t bytes = int64_t(mask.GetRowLen()) * h;
    if (bytes > Remaining(Stream)) return false;
    if (bytes > 0) Stream->ReadBuffer(mask.GetBits(), int32_t(bytes));
    FSelectionMask.Assign(&mask);
    FSelectionMask.x1 = box[0];
    FSelectionMask.y1 = box[1];
    FSelectionMask.x2 = box[2];
    FSelectionMask.y2 = box[3];
    FSelectionMask.Full = full != 0;
    FSelection = std::move(s);
    Update();
    return true;
}
