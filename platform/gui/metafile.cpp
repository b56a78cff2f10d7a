// Kelvor GUI layer: TMetafile, its file checks, size and drawing.
#include "platform/gui/metafile.h"
#include "platform/gui/metafile_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Metafile {

namespace Metafilefile {

// As a little-endian dword the key is stored as the bytes D7 CD C6 9A; Draw tests the first two of
// them to recognise the same header again.
constexpr uint32_t PlaceableKey = 0x9AC6CDD7u;
constexpr uint32_t EmfSignature = 0x464D4520u; // " EMF"
constexpr size_t PlaceableSize = 22;
constexpr size_t WmfHeaderSize = 18;

[[noreturn]] void Refuse(const std::string& Why) {
    throw EInvalidGraphic(std::string(InvalidMetafile) + ": " + Why);
}

// What a file's header and record walk tell.
struct TFileInfo {
    bool Enhanced = false;
    size_t Start = 0; // where the played records begin (after a placeable header)
    QRect Frame;      // WMF: logical units; EMF: hundredths of a millimetre
    // Stays 0 for an enhanced file, whose frame needs no unit conversion.
    int Inch = 0;
    bool Placeable = false;
    uint32_t Records = 0;
};

void CheckRecordCount(uint64_t N) {
    if (N > MaxRecords) Refuse("more than " + std::to_string(MaxRecords) + " records");
}

// Walks the records of a Windows metafile: every size inside the file, a known end.
uint32_t WalkWmf(TByteReader R) {
    const uint16_t type = R.ReadU16LE();
    const uint16_t headerWords = R.ReadU16LE();
    if ((type != 1 && type != 2) || headerWords != 9) Refuse("not a Windows metafile header");
    R.Skip(2);
    // The size it claims and its object count: the walk finds the real size, and a 16-bit count is
    // below the table's limit.
    R.Seek(WmfHeaderSize);
    // The header counts as the first record, so a file with a header and an end record gives 2.
    uint64_t n = 1;
    while (R.Remaining() >= 6) {
        // The size counts 16-bit words and includes the record's own 3-word head: 5 words leave (5
        // - 3) * 2 = 4 bytes to skip. Holding it in 64 bits keeps the doubling from wrapping for
        // huge values.
        const uint64_t words = R.ReadU32LE();
        const uint16_t function = R.ReadU16LE();
        if (words < 3 || (words - 3) * 2 > R.Remaining()) Refuse("a record runs past the end of the file");
        R.Skip((words - 3) * 2);
        CheckRecordCount(++n);
        if (function == 0) return uint32_t(n);
    }
    // Files cut after their last drawing record still draw; the missing end record is allowed.
    return uint32_t(n);
}

// Returns the number of records walked, with the header record as the first; Declared is only held
// against the limit. The reader comes by value, so the caller's position doesn't move.
uint32_t WalkEmf(TByteReader R, uint32_t Declared) {
    CheckRecordCount(Declared);
    uint64_t n = 0;
    while (R.Remaining() >= 8) {
        const uint32_t type = R.ReadU32LE();
        const uint32_t size = R.ReadU32LE();
        // The minimum of 8 covers the type and size just read; without it, size - 8 would wrap
        // around.
        if (size < 8 || size % 4 != 0 || size - 8 > R.Remaining())
            Refuse("a record runs past the end of the file");
        R.Skip(size - 8);
        CheckRecordCount(++n);
        if (type == 14) break;
    }
    return uint32_t(n);
}

// Takes 64-bit edges so that the difference of two extreme 32-bit coordinates cannot overflow
// before it is tested. An empty or reversed side is refused, so callers that accept swapped edges
// must order them first.
int64_t CheckedSide(int64_t A, int64_t B, const char* What) {
    const int64_t d = B - A;
    if (d <= 0 || d > MaxFrameHmm)
        Refuse(std::string("the picture's ") + What + " is not a size that can be drawn");
    return d;
}

// Decides the format from the first dword, checks the header, then walks the records; any failure
// leaves by exception. A file that starts with neither 1 nor the placeable key is tried as a plain
// Windows metafile, and WalkWmf refuses it if the header doesn't fit.
TFileInfo Inspect(const uint8_t* Data, size_t Size) {
    if (Size > MaxFileBytes) Refuse("larger than " + std::to_string(MaxFileBytes >> 20) + " MB");
    TFileInfo info;
    TByteReader r(Data, Size);
    if (Size < 8) Refuse("too short");
    const uint32_t first = r.ReadU32LE();
    if (first == 1) {
        // An enhanced metafile: the header record with its bounds, frame and signature.
        const uint32_t headerSize = r.ReadU32LE();
        // At least 88 bytes that are really present means that the fixed header fields read below
        // lie inside the file.
        if (headerSize < 88 || headerSize > Size) Refuse("not an enhanced metafile header");
        r.Skip(16);
        const int64_t fl = r.ReadI32LE(), ft = r.ReadI32LE(), fr = r.ReadI32LE(), fb = r.ReadI32LE();
        if (r.ReadU32LE() != EmfSignature) Refuse("not an enhanced metafile signature");
        r.Skip(8);
        const uint32_t records = r.ReadU32LE();
        CheckedSide(fl, fr, "width");
        CheckedSide(ft, fb, "height");
        info.Enhanced = true;
        // QRect's corner form has inclusive right and bottom edges, hence the - 1; Load adds it
        // back. A frame from 0 to 2540 is kept as 0 to 2539.
        info.Frame = QRect(QPoint(int(fl), int(ft)), QPoint(int(fr) - 1, int(fb) - 1));
        info.Records = WalkEmf(TByteReader(Data, Size), records);
        return info;
    }
    if (first == PlaceableKey) {
        if (Size < PlaceableSize + WmfHeaderSize) Refuse("too short");
        r.Skip(2);
        const int64_t l = r.ReadI16LE(), t = r.ReadI16LE(), rr = r.ReadI16LE(), b = r.ReadI16LE();
        const int64_t inch = r.ReadU16LE();
        if (inch == 0) Refuse("no units per inch");
        info.Placeable = true;
        info.Inch = int(inch);
        // The corners may come in either order: left 1000 and right 0 give a frame starting at 0
        // with width 1000.
        const int64_t w = CheckedSide(std::min(l, rr), std::max(l, rr), "width");
        const int64_t h = CheckedSide(std::min(t, b), std::max(t, b), "height");
        info.Frame = QRect(int(std::min(l, rr)), int(std::min(t, b)), int(w), int(h));
        info.Start = PlaceableSize;
    } else {
        // Without a placeable header there is no stated unit, so one logical unit counts as one
        // pixel at 96 per inch.
        info.Inch = 96;
    }
    info.Records = WalkWmf(TByteReader(Data + info.Start, Size - info.Start));
    // The frame has to be found from the records themselves, which is done only after the walk has
    // checked their sizes.
    if (!info.Placeable) {
        info.Frame = MeasureWmf(Data, Size);
        if (info.Frame.width() <= 0 || info.Frame.height() <= 0)
            Refuse("the picture sets no window and draws nothing");
        CheckedSide(0, info.Frame.width(), "width");
        CheckedSide(0, info.Frame.height(), "height");
    }
    return info;
}

// Rounds to the nearest integer with halves going up: 2.5 gives 3 and -2.5 gives -2.
int Round(double V) {
    return int(std::floor(V + 0.5));
}

} // namespace Metafilefile

} // namespace Metafile

using namespace Metafile::Metafilefile;

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

// Copies the file bytes together with everything derived from them, so nothing is parsed again.
// The results of the last Draw are not copied.
void TMetafile::Assign(TPersistent* Source) {
    if (auto* m = dynamic_cast<TMetafile*>(Source)) {
        FData = m->FData;
        FEnhanced = m->FEnhanced;
        FOpaque = m->FOpaque;
        FMMWidth = m->FMMWidth;
        FMMHeight = m->FMMHeight;
        FInch = m->FInch;
        FRecordCount = m->FRecordCount;
        FFrame = m->FFrame;
        Changed(this);
        return;
    }
    TGraphic::Assign(Source);
}

// Converts hundredths of a millimetre to pixels at 96 per inch (2540 of them to the inch): 5080
// gives 192.
int TMetafile::GetWidth() const {
    return Round(FMMWidth * 96.0 / 2540);
}

int TMetafile::GetHeight() const {
    return Round(FMMHeight * 96.0 / 2540);
}

// The size is stored in the finer unit, so a pixel value survives the round trip: 100 is stored as
// 2646, which reads back as 100.
void TMetafile::SetWidth(int Value) {
    SetMMWidth(Round(Value * 2540.0 / 96));
}

void TMetafile::SetHeight(int Value) {
    SetMMHeight(Round(Value * 2540.0 / 96));
}

// Changes only the reported size; the file bytes and the logical frame stay as loaded.
void TMetafile::SetMMWidth(int Value) {
    if (Value == FMMWidth) return;
    FMMWidth = Value;
    Changed(this);
}

void TMetafile::SetMMHeight(int Value) {
    if (Value == FMMHeight) return;
    FMMHeight = Value;
    Changed(this);
}

void TMetafile::SetInch(int Value) {
    // An enhanced picture has no such unit, and a value of 0 or less would break the divisions
    // below.
    if (FEnhanced || Value == FInch || Value <= 0) return;
    // The frame keeps its logical size; its size on paper follows the new unit.
    FInch = Value;
    // A frame 1440 units wide measures 2540 at 1440 units per inch and 5080 at 720. This replaces
    // a size set earlier through SetMMWidth or SetMMHeight.
    FMMWidth = Round((FFrame.Right - FFrame.Left) * 2540.0 / Value);
    FMMHeight = Round((FFrame.Bottom - FFrame.Top) * 2540.0 / Value);
    Changed(this);
}

bool TMetafile::GetTransparent() const {
    return !FOpaque;
}

void TMetafile::SetTransparent(bool Value) {
    if (Value == !FOpaque) return;
    FOpaque = !Value;
    Changed(this);
}

// Drops the picture but keeps the transparency setting.
void TMetafile::Clear() {
    FData.clear();
    FEnhanced = false;
    FMMWidth = FMMHeight = FInch = 0;
    FRecordCount = 0;
    FFrame = TRect();
    Changed(this);
}

void TMetafile::LoadFromBytes(const uint8_t* Data, size_t Size) {
    Load(std::vector<uint8_t>(Data, Data + Size));
}

// Inspect runs before any field is assigned, so a refused file leaves the previous picture
// untouched.
void TMetafile::Load(std::vector<uint8_t>&& Bytes) {
    TFileInfo info;
    try {
        info = Inspect(Bytes.data(), Bytes.size());
    } catch (const EReadError&) {
        Refuse("the file ends inside its header");
    }
    // The bytes read are kept as they are: a file of 64 MB is held once.
    FData = std::move(Bytes);
    FEnhanced = info.Enhanced;
    FRecordCount = info.Records;
    // Right and Bottom are exclusive in FFrame, so differences of its edges are the true width and
    // height.
    FFrame = TRect{info.Frame.left(), info.Frame.top(), info.Frame.right() + 1, info.Frame.bottom() + 1};
    if (info.Enhanced) {
        FInch = 0;
        FMMWidth = FFrame.Right - FFrame.Left;
        FMMHeight = FFrame.Bottom - FFrame.Top;
    } else {
        FInch = info.Inch;
        FMMWidth = Round((FFrame.Right - FFrame.Left) * 2540.0 / FInch);
        FMMHeight = Round((FFrame.Bottom - FFrame.Top) * 2540.0 / FInch);
    }
    Changed(this);
}

// Reads from the stream's current position to its end. The length is checked before the buffer is
// allocated; an empty rest goes on to Load, which refuses it as too short.
void TMetafile::LoadFromStream(TStream* Stream) {
    const int64_t avail = Stream->GetSize() - Stream->GetPosition();
    if (avail < 0 || uint64_t(avail) > Metafile::MaxFileBytes)
        Refuse("larger than " + std::to_string(Metafile::MaxFileBytes >> 20) + " MB");
    std::vector<uint8_t> bytes(static_cast<size_t>(avail));
    if (avail > 0) Stream->ReadBuffer(bytes.data(), avail);
    Load(std::move(bytes));
}

// Writes the bytes as they were loaded, so a size, unit or transparency set afterwards is not part
// of the output.
void TMetafile::SaveToStream(TStream* Stream) {
    if (!FData.empty()) Stream->WriteBuffer(FData.data(), int64_t(FData.size()));
}

void TMetafile::Draw(TCanvas* ACanvas, const TRect& Rect) {
    // Reset before the early return, so that drawing an empty picture doesn't report the outcome
    // of an earlier one.
    FDrawStopped = false;
    FDrawStopReason.clear();
    FRecordsDrawn = 0;
    if (ACanvas == nullptr || FData.empty()) return;
    HDC dc = ACanvas->GetHandle();
    const QRectF dest(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
    if (FOpaque) {
        HBRUSH white = Windows::CreateSolidBrush(0xFFFFFF);
        Windows::FillRect(dc, &Rect, white);
        Windows::DeleteObject(white);
    }
    Metafile::TPlayed played;
    if (FEnhanced) {
        played = Metafile::PlayEmf(dc, FData.data(), FData.size(), dest);
    } else {
        // The kept bytes still include a placeable header, which the player must not see as
        // records. Two bytes settle it, because a plain Windows metafile accepted by WalkWmf
        // begins with type 1 or 2.
        const size_t start =
            FInch > 0 && FData.size() >= 4 && FData[0] == 0xD7 && FData[1] == 0xCD ? PlaceableSize : 0;
        const QRect frame(FFrame.Left, FFrame.Top, FFrame.Right - FFrame.Left, FFrame.Bottom - FFrame.Top);
        played = Metafile::PlayWmf(dc, FData.data() + start, FData.size() - start, frame, FInch, dest);
    }
    FDrawStopped = played.Stopped;
    FDrawStopReason = played.Reason;
    FRecordsDrawn = played.Records;
}
