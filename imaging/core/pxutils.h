// Kelvor image library: the pixel store and its companions.
//
// TPxBitmap keeps an image (width, height, TPxPixelFormat, rows, palette, optional alpha channel) in
// one of three places: a heap block, a temporary file mapped into memory view by view (for images
// larger than the memory limit) or a framework TBitmap (when a caller needs a canvas or hands in its
// own bitmap). Callers address rows only through GetScanLine / GetRow, where row 0 is the top row.
//
// TPxMemoryMapped is the temporary file behind the file location, TPxMask the 1-bit or 8-bit
// selection and transparency mask with its bounding box.
//
// Sizes: row lengths and image sizes are formed in 64 bits; an image of more than MaxImagePixels pixels,
// whose row length does not fit 31 bits, or whose storage cannot be had, raises the framework's
// EOutOfMemory. New storage reads as
// zero in every location except a framework bitmap, which the framework makes white.
//
// Threads: a TPxBitmap or TPxMask is used by one thread at a time. In the file location only one row
// address from GetScanLine is valid at a time; code that holds several rows of one bitmap uses
// GetRow / FreeRow.
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/bytereader.h"
#include "platform/rtl/filemap.h"
#include "platform/rtl/safefile.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

class TPxBitmap;
class TPxMask;
class TPxDibbitmap;

enum TPxPixelFormat : uint8_t { pxnull, px1g, px8p, px8g, px16g, px24RGB };
enum TPxLocation : uint8_t { pxMemory, pxFile, pxTBitmap };
enum TPxHAlign : uint8_t { pxhLeft, pxhCenter, pxhRight };
enum TPxVAlign : uint8_t { pxvTop, pxvCenter, pxvBottom };

// Dialog words (the table is Pxdefs::pxMessages).
namespace Pxutils {
// The word of a language, in the language's ANSI code page (PxLanguageCodePage). msSystem takes the row
// of the system locale's primary language (English for a language without a row) as it stands; any
// other language falls back to the English word where its own is empty.
AnsiString pxmsg(TMsgLanguageWords Word, TMsgLanguage Language);
// Stores Text (bytes in the language's code page) as the word of Language's row; msSystem names no row
// and is ignored.
void PxSetTranslationWord(TMsgLanguage Language, TMsgLanguageWords Word, const AnsiString& Text);
// The ANSI code page a language's words are kept in: Windows-1250 for Polish, 1251 for Russian, 1253
// for Greek, the system's code page (1252) for the other languages and the application's own row;
// msSystem: that of the row pxmsg reads for it.
uint32_t PxLanguageCodePage(TMsgLanguage Language);
// The font character set that draws a language's words as written (a dialog's font takes it when the
// dialog takes its words): EASTEUROPE_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET or DEFAULT_CHARSET.
uint8_t PxLanguageCharset(TMsgLanguage Language);
} // namespace Pxutils

namespace Pxutils {

// The mask of pixel k within a byte of a 1-bit row.
inline constexpr uint8_t pxbitmask1[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

// The folder for the image library's temporary files; empty: the system's temporary folder. The image
// file input and output publishes it as its own setting.
extern AnsiString DefTEMPPATH;

// Bytes of a row padded to a multiple of 4: ((Width x Bits + 31) shr 5) x 4, formed in 64 bits so that
// no width overflows it (0 for a width or bit count below 1).
int64_t _BitmapRowLen(int32_t Width, int32_t Bits);
// Bits per pixel of a framework pixel format (pfDevice and pfCustom: 0).
int32_t _Pixelformat2BitCount(TPixelFormat PF);
int64_t _PixelFormat2RowLen(int32_t Width, TPixelFormat PF);
// The framework pixel format of a bit count (pfCustom for counts it lacks).
TPixelFormat _Bitcount2Pixelformat(int32_t Bits);
// Bits needed to index N colours: 1 gives 0, 2 gives 1, 3 gives 2, 256 gives 8; -1 for 0.
int32_t _NColToBitsPixel(int32_t N);
// Width of a colour mask: the run of 1 bits from its lowest set bit (0x7C00 gives 5).
int32_t _GetBitCount(uint32_t Mask);
// Bits per pixel of a pixel format (pxnull: 0).
int32_t PxFormatBitCount(TPxPixelFormat Format);

// Base raised to Exponent: exponent 0 gives 1, base 0 with a positive exponent 0; integral exponents
// by repeated squaring (a negative one gives the reciprocal), others through exp and ln. A negative
// base with a non-integral exponent raises EInvalidOp.
long double PxPower(long double Base, long double Exponent);

// The memory the process can still take, in bytes: the available physical memory, or less when the
// process's own address-space limit leaves less room; a 32-bit count (saturated at 0xFFFFFFFF), at least
// 1 when a process limit is what leaves no room (0 means the platform reported nothing).
uint32_t PxGetFreeMemory();

// The largest picture the pixel store holds, in pixels: what the image codecs accept from a file, so that
// no operation makes a picture the library could not have loaded.
constexpr uint64_t MaxImagePixels = uint64_t(1) << 28;
// Whether a Width x Height picture fits the pixel store (a side of 0 or less holds nothing and fits).
bool PxImageSizeFits(int64_t Width, int64_t Height);
// Raises EOutOfMemory unless a Width x Height picture fits the pixel store; operations that make a
// picture of a size worked out from their arguments call it before they change anything.
void PxCheckImageSize(int64_t Width, int64_t Height);
// Unsigned 64-bit sums and products carried as two 32-bit halves.
void PxMul64(uint32_t A, uint32_t B, uint32_t& Lo, uint32_t& Hi);
// True when the sum overflows 64 bits.
bool PxAdd64(uint32_t Lo1, uint32_t Hi1, uint32_t Lo2, uint32_t Hi2, uint32_t& Lo, uint32_t& Hi);
bool PxGreater64(uint32_t Lo1, uint32_t Hi1, uint32_t Lo2, uint32_t Hi2);

// String records of the library's stream formats: an Int32 byte count, then the bytes as they are
// (no terminator). A string list is an Int32 count followed by that many string records.
void SaveStringToStream(TStream* Stream, const AnsiString& S);
// Raises EReadError when the count is negative or more than the bytes left in the stream; the string
// is then unchanged.
void LoadStringFromStream(TStream* Stream, AnsiString& S);
void SaveStringListToStream(TStream* Stream, TStrings* List);
// Reads every string first, so a damaged record raises EReadError and leaves the list as it was;
// otherwise the list is cleared and the strings added with Add (a sorted list sorts them).
void LoadStringListFromStream(TStream* Stream, TStrings* List);
// The same records read from untrusted bytes (EReadError when a count does not fit what is left).
AnsiString ReadStringRecord(TByteReader& Reader);
std::vector<AnsiString> ReadStringListRecord(TByteReader& Reader);

// Writes a file that must never be left half-written: the runtime's one safe writer (a temporary file
// beside the target, renamed over it by Commit; without Commit the target is left as it was).
using TSafeFileWriter = ::TSafeFileWriter;

// ---- Drawing device-independent bitmaps ----

// A drawing session for device-independent bitmaps, as the views open one per paint. Kelvor draws
// through its own StretchDIBits, shrinking with colour averaging, so a session holds no state of its
// own beyond being open.
struct TPxDrawDib;
using HDRAWDIB = TPxDrawDib*;
HDRAWDIB PxDrawDibOpen();
void PxDrawDibClose(HDRAWDIB Handle);
// Draws the source rectangle of the DIB into the destination rectangle of the DC; the flags are
// accepted and ignored. False for a null handle or a DIB that cannot be drawn.
bool PxDrawDibDraw(HDRAWDIB Handle, HDC DC, int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst,
                   const BITMAPINFOHEADER* Header, const void* Bits, int32_t XSrc, int32_t YSrc,
                   int32_t DXSrc, int32_t DYSrc, uint32_t Flags);
// Selects no palette: the screen has true colour. Returns the number of entries changed (0).
uint32_t PxDrawDibRealize(HDRAWDIB Handle, HDC DC, bool Background);
// Draws the DIB with StretchDIBits (colour table as RGB, SRCCOPY) after setting the DC's stretch mode
// to HALFTONE.
void DrawDib(HDC DC, int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst, const BITMAPINFOHEADER* Header,
             const void* Bits, int32_t XSrc, int32_t YSrc, int32_t DXSrc, int32_t DYSrc);
// With a session, draws through it; without one, a 24-bit DIB through a session opened for the call and
// any other DIB through StretchDIBits.
void DrawDibDrawEmu(HDRAWDIB Handle, HDC DC, int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst,
                    const BITMAPINFOHEADER* Header, const void* Bits, int32_t XSrc, int32_t YSrc,
                    int32_t DXSrc, int32_t DYSrc, uint32_t Flags);

// ---- Drop shadows beside an image ----

// pxstSolid fills with the canvas's brush; the smooth kinds shade from dark next to the image to light
// outward in greys of an exponential ramp.
enum TPxShadowType : uint8_t { pxstNone, pxstSolid, pxstSmooth1, pxstSmooth2 };
// A shadow to the right of an image in the rectangle (X1, Y1) - (X2, Y2): the shadow's width is
// X2 - X1 + 1, its top starts that far below Y1 and its bottom end slants (pxstSmooth1) or fades
// (pxstSmooth2).
void PxRightShadow(TCanvas* Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TPxShadowType ShadowType);
// The same below an image, the axes exchanged.
void PxBottomShadow(TCanvas* Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                    TPxShadowType ShadowType);

} // namespace Pxutils

// ===================================================================================================
// Small containers, shared small routines, geometry, file and drawing helpers.

// ---- Value lists ----

// What changed in a value list since it was last cleared: its items, its range or its current value.
enum TPxListChange : uint8_t { pxlItems, pxlRange, pxlCurrentValue };
using TPxListChanges = Set<TPxListChange>;

// A list of fixed-size items kept back to back in one block of exactly Count x ItemSize bytes (no spare
// capacity: the lists hold a few dozen values). Descendants set the item size in their Clear.
class TPxList : public TObject {
public:
    TPxList() = default;
    AnsiString ClassName() const override { return "TPxList"; }

    // A new block of N items keeping the first min(Count, N); a new tail is zero. A negative N, or one
    // whose block cannot be held, raises EOutOfMemory and leaves the list as it was.
    virtual void SetCount(int32_t N);
    // Removes the item at Index; an index outside 0 .. Count - 1 does nothing.
    virtual void Delete(int32_t Index);
    // Count 0, no block, Changed emptied; the item size stays.
    virtual void Clear();
    // Copies count, item size, Changed and items from Source (nothing for null).
    virtual void Assign(TPxList* Source);

    // Appends a copy of ItemSize bytes and returns its index.
    int32_t AddItem(const void* Item);
    // An index at or past Count appends; a negative index inserts at 0.
    void InsertItem(int32_t Index, const void* Item);
    // The first item with the same bytes, -1 when none.
    int32_t IndexOfItem(const void* Item) const;
    // The item's bytes; the caller keeps 0 <= Index < Count.
    void* BaseGetItem(int32_t Index) const;
    // Copies the bytes over the item at Index; an index outside the list does nothing.
    void BaseSetItem(int32_t Index, const void* Item);

    int32_t GetCount() const { return FCount; }
    int32_t GetItemSize() const { return FItemSize; }
    // Null while the list is empty.
    void* GetData() const { return FCount > 0 ? FData.get() : nullptr; }
    TPxListChanges GetChanged() const { return FChanged; }
    // Sets the change bits as they stand (a reader that refilled the list puts back what the
    // application had changed, or clears them so that the list describes its source).
    void SetChanged(TPxListChanges Value) { FChanged = Value; }
    // Checks the block against Count x ItemSize; raises Exception on a fault. Tests call it.
    void CheckIntegrity() const;

protected:
    void SetItemSize(int32_t Value) { FItemSize = Value; }
    void AddChange(TPxListChange Change) { FChanged.Include(Change); }

private:
    // A zeroed block of N items (null for 0); EOutOfMemory when it cannot be had.
    std::unique_ptr<uint8_t[]> NewBlock(int64_t N) const;

    int32_t FCount = 0;
    int32_t FItemSize = 0;
    std::unique_ptr<uint8_t[]> FData;
    TPxListChanges FChanged;
};

// A value list of doubles or Int32 with the range, step and current setting of the value it
// enumerates (a scanner capability).
template <typename T> class TPxValueList : public TPxList {
public:
    TPxValueList() { TPxValueList::Clear(); }
    void Clear() override;
    // The base Assign, then the range fields from a Source of the same class; a Source of another
    // class raises EInvalidCast after the items were copied, the range fields unchanged.
    void Assign(TPxList* Source) override;

    int32_t Add(T Value) { return AddItem(&Value); }
    void Insert(int32_t Index, T Value) { InsertItem(Index, &Value); }
    // Compares the value's bytes: 0.0 and -0.0 differ, a NaN is found by its bits.
    int32_t IndexOf(T Value) const { return IndexOfItem(&Value); }
    T GetItem(int32_t Index) const;
    void SetItem(int32_t Index, T Value) { BaseSetItem(Index, &Value); }

    T GetRangeMin() const { return FRangeMin; }
    T GetRangeMax() const { return FRangeMax; }
    T GetRangeStep() const { return FRangeStep; }
    T GetCurrentValue() const { return FCurrentValue; }
    void SetRangeMin(T Value) { SetRangeField(FRangeMin, Value); }
    void SetRangeMax(T Value) { SetRangeField(FRangeMax, Value); }
    void SetRangeStep(T Value) { SetRangeField(FRangeStep, Value); }
    void SetCurrentValue(T Value);

private:
    void SetRangeField(T& Field, T Value);

    T FRangeMin{};
    T FRangeMax{};
    T FRangeStep{};
    T FCurrentValue{};
};

// Instantiated once, with the members defined out of line, in pxutils_lists.cpp.
extern template class TPxValueList<double>;
extern template class TPxValueList<int32_t>;

class TPxDoubleList : public TPxValueList<double> {
public:
    AnsiString ClassName() const override { return "TPxDoubleList"; }
};

class TPxIntegerList : public TPxValueList<int32_t> {
public:
    AnsiString ClassName() const override { return "TPxIntegerList"; }
};

// A list of records of the size given at construction.
class TPxRecordList : public TPxList {
public:
    explicit TPxRecordList(int32_t ItemSize) { SetItemSize(ItemSize); }
    AnsiString ClassName() const override { return "TPxRecordList"; }
    void* GetItem(int32_t Index) const { return BaseGetItem(Index); }
    void SetItem(int32_t Index, const void* Rec) { BaseSetItem(Index, Rec); }
    int32_t Add(const void* Rec) { return AddItem(Rec); }
    void Insert(int32_t Index, const void* Rec) { InsertItem(Index, Rec); }
    int32_t IndexOf(const void* Rec) const { return IndexOfItem(Rec); }
};

// ---- Integer hash set with one value per key ----

// An overflow node of a THash1 slot.
struct THash1Item {
    int32_t Key = 0;
    THash1Item* Next = nullptr;
    int32_t Value = 0;
};

// A set of Int32 keys with one Int32 value each, in a table of 2^Bits slots that never grows; a slot
// holds one key inline or a chain of overflow nodes. Colour counting uses it with 13 bits.
class THash1 : public TObject {
public:
    // Bits is taken within 0 .. 30.
    explicit THash1(int32_t Bits);
    ~THash1() override;
    THash1(const THash1&) = delete;
    THash1& operator=(const THash1&) = delete;
    AnsiString ClassName() const override { return "THash1"; }

    // The low Bits bits of the key.
    int32_t HashFunc(int32_t Key) const { return Key & (FSize - 1); }
    // Adds the key when it is new (true) or finds it (false). Slot and Node address the key's value in
    // both cases (Node null: the slot's inline key). A new key's value is 0 until SetValue.
    bool Insert2(int32_t Key, int32_t& Slot, THash1Item*& Node);
    bool Insert(int32_t Key);
    bool KeyPresent(int32_t Key) const;
    void SetValue(int32_t Slot, THash1Item* Node, int32_t Value);
    int32_t GetValue(int32_t Slot, THash1Item* Node) const;
    // Walks the values slot by slot, each chain in order; false past the last.
    bool IterateBegin();
    bool IterateNext();
    int32_t IterateGetValue() const;

    int32_t GetCount() const { return FCount; }
    int32_t GetBits() const { return FBits; }
    int32_t GetSize() const { return FSize; }
    // Checks states, chains and the count; raises Exception on a fault. Tests call it.
    void CheckIntegrity() const;

private:
    enum TSlotState : uint8_t { hsEmpty, hsInline, hsChain };
    // A slot's key or the address of its first node: a cell as wide as a pointer.
    union TCell {
        int32_t Key;
        THash1Item* Head;
    };
    static_assert(sizeof(TCell) == sizeof(void*), "a slot's cell must hold a node address");

    int32_t FBits = 0;
    int32_t FSize = 0;
    std::unique_ptr<TCell[]> FKeys;
    std::unique_ptr<uint8_t[]> FStates;
    std::unique_ptr<int32_t[]> FValues;
    int32_t FIterSlot = -1;
    THash1Item* FIterNode = nullptr;
    int32_t FCount = 0;
};

// ---- Growable byte buffer ----

// Bytes that grow in steps of BlockSize (8192), so adding byte by byte reallocates once per step.
class TPxByteArray : public TObject {
public:
    TPxByteArray();
    AnsiString ClassName() const override { return "TPxByteArray"; }

    // Size 0 in a fresh block of BlockSize bytes.
    void Clear();
    // Growing past the capacity, or shrinking below capacity - BlockSize, reallocates to N + BlockSize
    // keeping the bytes in use; otherwise only the size changes. A negative N is taken as 0.
    void SetSize(int32_t N);
    void AddByte(uint8_t B);
    // Reads up to N bytes from Stream onto the end; the size covers only what arrived. Returns that.
    int32_t AppendFromStream(TStream* Stream, int32_t N);

    int32_t GetSize() const { return FSize; }
    int32_t GetCapacity() const { return FCapacity; }
    int32_t GetBlockSize() const { return FBlockSize; }
    uint8_t* GetData() const { return FData.get(); }

private:
    void Reallocate(int32_t NewCapacity, int32_t Keep);

    int32_t FSize = 0;
    int32_t FCapacity = 0;
    int32_t FBlockSize = 8192;
    std::unique_ptr<uint8_t[]> FData;
};

// ---- A stream that only counts ----

// Stores nothing: reads and writes move the position and raise the size to it, so a writer run into
// it measures its output. A seek from the end sets the position to Size - Offset.
class TNulStream : public TStream {
public:
    AnsiString ClassName() const override { return "TNulStream"; }
    using TStream::Seek;
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return FSize; }

private:
    void Advance(int64_t NewPosition);

    int64_t FPosition = 0;
    int64_t FSize = 0;
};

namespace Pxutils {

// ---- Bits and numbers ----

// Reverses the bit order of a byte (through a table) or of a 32-bit value, in place.
void ReverseBitsB(uint8_t& B);
void ReverseBits(uint32_t& V);
uint16_t PxSwapWord(uint16_t W);
uint32_t PxSwapDWord(uint32_t D);
// The greatest integer not above X.
int32_t PxFloor(double X);
// True when the processor has the MMX instructions.
bool PXMMXSupported();

// ---- Distances and angles (image or view coordinates) ----

// Euclidean distance; differences in 64 bits, squares summed as doubles (no overflow).
double _DistPoint2Point(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Distance from (PX, PY) to the infinite line through two different points.
double _DistPoint2Line(int32_t PX, int32_t PY, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Distance from (PX, PY) to the segment; 1000000 when the nearest end is more than 45000 away in x or
// y, or the arithmetic fails.
double _DistPoint2Seg(int32_t PX, int32_t PY, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// The least segment distance to the polyline whose vertices are mapped to view coordinates as
// Round(Offset + (vertex - Origin) x Scale); 1000000 for no points.
struct TPxPolylineMap {
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    double ScaleX = 1;
    double ScaleY = 1;
};
double _DistPoint2Polyline(int32_t PX, int32_t PY, const TPoint* Points, int32_t Count,
                           const TPxPolylineMap& Map);
// Widens R so that it holds (X, Y).
void PxSetplim(TRect& R, int32_t X, int32_t Y);
// Arc cosine in radians (0 for 1, pi for -1).
double PxArcCos(double X);
// The angle (0 .. pi) between the directions (1 -> 2) and (2 -> 3); 0 when one of them has no length.
double PxAngle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);

// ---- System ----

// Version tests of the platform's fixed version profile (Windows NT 5.1).
bool PxIs_Win2000_ME_XP();
bool PxIs_XP();
bool PxIs_98();
// The text's value; a failing text is tried once more with its first "," made "." (or, without a
// comma, its first "." made ","); then Default.
long double PxStrToFloatDef(const AnsiString& Text, long double Default);
// Writes Count bytes; a short write sets Abort (it is never cleared here).
void SafeStreamWrite(TStream* Stream, bool& Abort, const void* Buffer, int32_t Count);
// Left and top edges in Light, bottom and right edges in Dark, with a solid pen.
void PxDraw3DRect(TCanvas* Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Light, TColor Dark);
// When set, replaces the centring of PxCenterWindow; cleared at start-up.
extern std::function<void(HWND)> PxDefDialogCenter;
// Centres the window horizontally and puts it a third down the screen, size, activation and z-order
// unchanged.
void PxCenterWindow(HWND Handle);

// ---- CIELab (the TIFF codec's conversions): sRGB and 8-bit CIE L*a*b* relative to the D65 white ----
TPxLAB PXRGB2CIELAB(const TRGB& RGB);
TRGB PXCIELAB2RGB(const TPxLAB& Lab);

// ---- Rectangles and the polygon snap ----

// X1 <= X <= X2 and Y1 <= Y <= Y2 (ordered corners).
bool _InRect(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// The same with the corners ordered first.
bool _InRectO(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// The rectangles overlap or touch; the first in any order, the second ordered.
bool _RectXRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                int32_t Y4);
// 1: the second rectangle crosses an edge of the first; 2: it lies inside; 0: otherwise.
int32_t _RectPRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                   int32_t Y4);
// Moves (X2, Y2) so that the segment from (X1, Y1) is vertical, horizontal or diagonal.
void _CastPolySelCC(int32_t X1, int32_t Y1, int32_t& X2, int32_t& Y2);

// ---- Files and windows ----

bool PxDirectoryExists(const AnsiString& Path);
// Creates Path and its missing parents ("/" separated; the root ends the walk). An empty path, or a
// relative one whose first component must be made, raises Exception "Cannot Create Directory".
void PxForceDirectories(const AnsiString& Path);
// The whole size of an existing file in bytes; -1 when it cannot be opened.
int64_t _getfilesize(const AnsiString& FileName);
// The window of the first windowed control among Component and its owners, when it exists; else 0.
HWND PxFindHandle(TComponent* Component);
// (2^BitsPerSample)^SamplesPerPixel in wrapping 32-bit arithmetic.
int32_t _GetNumCol(int32_t BitsPerSample, int32_t SamplesPerPixel);

} // namespace Pxutils

// ---------------------------------------------------------------------------------------------------
// A temporary file mapped into memory piece by piece. Failures give false or null; nothing raises.

class TPxMemoryMapped : public TObject {
public:
    TPxMemoryMapped() = default;
    ~TPxMemoryMapped() override;
    TPxMemoryMapped(const TPxMemoryMapped&) = delete;
    TPxMemoryMapped& operator=(const TPxMemoryMapped&) = delete;
    AnsiString ClassName() const override { return "TPxMemoryMapped"; }

    bool IsAllocated() const { return FFile.IsOpen(); }
    // Creates a file of the 64-bit size SizeHigh:SizeLow. With an empty Name it is a new temporary file
    // named "pximage..." in DefTEMPPATH or the system's temporary folder, whose name is removed at once
    // (it disappears with the object, also when the process dies). Callers deallocate first.
    bool AllocateFile(const AnsiString& Name, uint32_t SizeLow, uint32_t SizeHigh);
    // Gives an allocated file a new size. Views stay mapped and valid when it grows; when it shrinks
    // they are unmapped first. A failure leaves the object not allocated (views still mapped stay
    // readable until unmapped).
    void ReAllocateFile(uint32_t SizeLow, uint32_t SizeHigh);
    // Unmaps every view and closes (and deletes) the file.
    void DeAllocate();
    // A read/write view of Count bytes (0: to the end of the file) at the 64-bit offset, which must
    // be a multiple of 64 KB; null on failure.
    void* Map(uint32_t OffsetHigh, uint32_t OffsetLow, uint32_t Count);
    void UnMap(void* Address);
    void UnMapAll();
    // Copies Count bytes at the 64-bit offset into the same place of another allocated object, in
    // chunks of at most 1 MB. A view of either file that cannot be mapped raises EOutOfMemory (the
    // chunks before it are copied).
    void CopyTo(TPxMemoryMapped* Target, uint32_t OffsetHigh, uint32_t OffsetLow, uint64_t Count);

    // The file's path (kept after deallocation) and size.
    const AnsiString& GetFileName() const { return FFileName; }
    uint64_t GetSize() const { return FFile.GetSize(); }
    size_t GetViewCount() const { return FFile.GetViewCount(); }

    // 64-bit forms used by the image stores.
    void* Map64(uint64_t Offset, uint64_t Count);
    // Reads Count bytes at the 64-bit offset without a view; false on failure.
    bool Read64(uint64_t Offset, void* Buffer, uint64_t Count) const {
        return FFile.Read(Offset, Buffer, Count);
    }
    // False: a page touched in a view mapped from now on is read alone, without the pages around it (for
    // stores of many small parts; see TFileMapping::SetReadAround). Kept across allocations.
    void SetReadAround(bool Value) { FFile.SetReadAround(Value); }

private:
    TFileMapping FFile;
    AnsiString FFileName;
};

// ---------------------------------------------------------------------------------------------------
// The abstract pixel buffer of TPxBitmap and the DIB-section bitmap.

class TPxBaseBitmap : public TObject {
public:
    AnsiString ClassName() const override { return "TPxBaseBitmap"; }
    // Address of a row; row 0 is the top row.
    virtual void* GetScanLine(int32_t Row) = 0;
    virtual int32_t GetBitCount() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual TPxPixelFormat GetPixelFormat() const = 0;
    virtual int32_t GetRowLen() const = 0;
    virtual void Allocate(int32_t Width, int32_t Height, TPxPixelFormat Format) = 0;
    virtual void Assign(TObject* Source) = 0;
};

// ---------------------------------------------------------------------------------------------------
// A 1-bit or 24-bit DIB section selected into a memory DC of its own, so that the drawing functions
// can paint into it. Rows are bottom-up in memory: row y lies at GetBits() + (height - 1 - y) x row
// length. 1-bit pixels are black for 0 and white for 1.

class TPxDibbitmap : public TPxBaseBitmap {
public:
    TPxDibbitmap();
    ~TPxDibbitmap() override;
    TPxDibbitmap(const TPxDibbitmap&) = delete;
    TPxDibbitmap& operator=(const TPxDibbitmap&) = delete;
    AnsiString ClassName() const override { return "TPxDibbitmap"; }

    void* GetScanLine(int32_t Row) override;
    int32_t GetBitCount() const override { return FBitCount; }
    int32_t GetHeight() const override { return FHeight; }
    int32_t GetWidth() const override { return FWidth; }
    // px1g, px24RGB, or pxnull when empty.
    TPxPixelFormat GetPixelFormat() const override;
    int32_t GetRowLen() const override { return FRowLen; }
    // px1g and px24RGB allocate; other formats do nothing.
    void Allocate(int32_t Width, int32_t Height, TPxPixelFormat Format) override;
    // Copies another TPxDibbitmap (size, bit count, pixels); other sources are ignored.
    void Assign(TObject* Source) override;

    // A new DIB of 1 or 24 bits per pixel; nothing for a zero size or another bit count. The new pixels
    // are zero. When the system cannot make it the bitmap is left empty.
    void AllocateBits(int32_t Width, int32_t Height, int32_t BitCount);
    void FreeBits();
    // The framework bitmap becomes a pf1bit or pf24bit copy.
    void CopyToTBitmap(TBitmap* Bitmap);

    HDC GetHDC() const { return FDC; }
    HBITMAP GetHandle() const { return FDIB; }
    uint8_t* GetBits() const { return FBits; }
    // The header with the two-entry black and white colour table.
    const BITMAPINFO* GetBitmapInfo() const { return reinterpret_cast<const BITMAPINFO*>(&FInfo); }

private:
    struct TInfo {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[2];
    };
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBitCount = 0;
    int32_t FRowLen = 0;
    HDC FDC = nullptr;
    HBITMAP FDIB = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
    TInfo FInfo;
    uint8_t* FBits = nullptr;
};

// A scratch raster of any bit depth on the heap with typed element addressing; the resamplers' work
// buffer. Rows are bottom-up; the contents of a new block are undefined. Element accessors do not check
// their coordinates.
class TPxWorkBitmap : public TObject {
public:
    TPxWorkBitmap() = default;
    TPxWorkBitmap(int32_t Width, int32_t Height, int32_t BitsPerPixel);
    TPxWorkBitmap(const TPxWorkBitmap&) = delete;
    TPxWorkBitmap& operator=(const TPxWorkBitmap&) = delete;
    AnsiString ClassName() const override { return "TPxWorkBitmap"; }

    // Keeps the block when nothing changes; otherwise a new block. Sizes that cannot be held raise
    // EOutOfMemory and leave the bitmap empty.
    void AllocateBits(int32_t Width, int32_t Height, int32_t BitsPerPixel);
    void FreeBits();
    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    int32_t GetBitsPerPixel() const { return FBitsPerPixel; }
    int32_t GetRowLen() const { return FRowLen; }
    uint8_t* GetData() const { return FData.get(); }

    uint8_t* GetScanline(int32_t Y) const { return FData.get() + int64_t(FHeight - 1 - Y) * FRowLen; }
    uint8_t* GetPByte(int32_t Y, int32_t X) const { return GetScanline(Y) + X; }
    TRGB* GetPRGB(int32_t Y, int32_t X) const {
        return reinterpret_cast<TRGB*>(GetScanline(Y) + 3 * int64_t(X));
    }
    float* GetPSingle(int32_t Y, int32_t X) const {
        return reinterpret_cast<float*>(GetScanline(Y) + 4 * int64_t(X));
    }
    int32_t* GetPInteger(int32_t Y, int32_t X) const {
        return reinterpret_cast<int32_t*>(GetScanline(Y) + 4 * int64_t(X));
    }
    double* GetPDouble(int32_t Y, int32_t X) const {
        return reinterpret_cast<double*>(GetScanline(Y) + 8 * int64_t(X));
    }
    // Sets or clears bit X of row Y, most significant bit first.
    void SetBit(int32_t Y, int32_t X, bool Value);

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBitsPerPixel = 0;
    int32_t FRowLen = 0;
    std::unique_ptr<uint8_t[]> FData;
};

// What RenderToTBitmap builds for one geometry: the target's row addresses and the source column and
// row of every target column and row inside the target bitmap. A caller that paints the same geometry
// again keeps them (Release false); RenderToTBitmap rebuilds them itself when the target or the
// rectangles differ from those they were made for.
struct TPxRenderTables {
    std::vector<uint8_t*> Rows;
    // XTable[i] is the source column of target column XFirst + i; likewise for rows.
    std::vector<int32_t> XTable;
    std::vector<int32_t> YTable;
    int32_t XFirst = 0;
    int32_t YFirst = 0;
    // What they were made for: the target, the rectangles and the source's size.
    TBitmap* Target = nullptr;
    void* TargetBits = nullptr;
    int32_t TargetWidth = 0;
    int32_t TargetHeight = 0;
    std::array<int32_t, 10> Geometry{};
    // Where the target rectangle lies in the whole picture as zoomed (its size and the rectangle's
    // origin in it), so that a filter resamples every pixel the same wherever the view is scrolled;
    // Width 0 when unknown.
    TPxResampleWindow Zoomed{};
    void Clear();
};

// ---------------------------------------------------------------------------------------------------
// The pixel store.

class TPxBitmap : public TPxBaseBitmap {
public:
    // An empty bitmap in the file location (which keeps small images in memory); the memory limit is
    // half of the available physical memory, or 32 MB when the platform reports none.
    TPxBitmap();
    // An alpha channel: Width x Height px8g filled with 255 in Location (pxTBitmap is taken as
    // pxMemory).
    TPxBitmap(int32_t Width, int32_t Height, TPxLocation Location);
    ~TPxBitmap() override;
    TPxBitmap(const TPxBitmap&) = delete;
    TPxBitmap& operator=(const TPxBitmap&) = delete;
    AnsiString ClassName() const override { return "TPxBitmap"; }

    // ---- TPxBaseBitmap ----
    // In the file location the address stays valid only until the next GetScanLine of this bitmap.
    // A row that cannot be mapped raises EOutOfMemory.
    void* GetScanLine(int32_t Row) override;
    int32_t GetBitCount() const override { return FBitCount; }
    int32_t GetHeight() const override { return FHeight; }
    int32_t GetWidth() const override { return FWidth; }
    TPxPixelFormat GetPixelFormat() const override { return FPixelFormat; }
    int32_t GetRowLen() const override { return FRowLen; }
    // Discards the image (and its alpha channel) and allocates a new one that reads as zero (white in
    // a framework bitmap). A bitmap that wraps a caller's framework bitmap reshapes that bitmap.
    void Allocate(int32_t Width, int32_t Height, TPxPixelFormat Format) override;
    // A TPxBitmap is copied whole (size, format, Full, pixels, alpha channel, palette, dither method);
    // a framework TBitmap goes to CopyFromTBitmap; anything else is ignored.
    void Assign(TObject* Source) override;

    // ---- Storage ----
    // Creates the storage for the current width, height and format: the location is chosen again by
    // size (pxFile and pxMemory), refusing sizes that cannot be held.
    void AllocateImage();
    // Releases everything; the pixel format and the location stay.
    void FreeImage();
    // Moves the whole image into Target (emptied first); this bitmap is left empty but keeps its
    // location and dither method.
    void SwitchTo(TPxBitmap* Target);
    // Works directly on a caller's pf1bit or pf24bit framework bitmap (px1g or px24RGB), which stays
    // the caller's. Other pixel formats are not wrapped. Without FreeOld the old storage is released
    // all the same; the alpha channel is kept when it has the new size.
    void EncapsulateTBitmap(TBitmap* Bitmap, bool FreeOld);
    TPxLocation GetLocation() const { return FLocation; }
    // Moves the image; the size rule may still pick the other of pxMemory and pxFile.
    void SetLocation(TPxLocation Value);
    // Moves the image into a framework bitmap and returns its canvas (null for an empty image).
    TCanvas* GetCanvas();
    // The framework bitmap of the pxTBitmap location, null otherwise.
    TBitmap* GetTBitmap() const { return FBitmap; }
    void FreeBitmapScanlines();
    void BuildBitmapScanlines();
    // Copies the palette into the framework bitmap of the pxTBitmap location.
    void UpdateTBitmapPalette();
    uint32_t GetMemoryLimit() const { return FMemoryLimit; }

    // ---- Rows and pixels ----
    // Like GetScanLine, but in the file location every GetRow maps a view of its own that stays
    // valid until FreeRow of the same row (or FreeImage), so several rows can be held at once.
    void* GetRow(int32_t Row);
    void FreeRow(int32_t Row);
    // Palette entries; indexes outside 0 .. palette count - 1 are ignored (black is returned).
    TRGB GetPalette(int32_t Index) const;
    void SetPalette(int32_t Index, const TRGB& Value);
    int32_t GetPaletteCount() const { return FPaletteCount; }
    // Pixel accessors; coordinates are not checked.
    bool GetPixels_ie1g(int32_t X, int32_t Y);
    void SetPixels_ie1g(int32_t X, int32_t Y, bool Value);
    uint8_t GetPixels_ie8(int32_t X, int32_t Y);
    void SetPixels_ie8(int32_t X, int32_t Y, uint8_t Value);
    uint16_t GetPixels_ie16g(int32_t X, int32_t Y);
    void SetPixels_ie16g(int32_t X, int32_t Y, uint16_t Value);
    TRGB GetPixels_ie24RGB(int32_t X, int32_t Y);
    TRGB* GetPPixels_ie24RGB(int32_t X, int32_t Y);
    void SetPixels_ie24RGB(int32_t X, int32_t Y, const TRGB& Value);
    // The colour of a pixel of any format (pxnull: black).
    TRGB GetPixels(int32_t X, int32_t Y);
    // The alpha channel's value (created on first use).
    uint8_t GetAlpha(int32_t X, int32_t Y);
    void SetAlpha(int32_t X, int32_t Y, uint8_t Value);

    // ---- Alpha channel ----
    // The alpha channel, made fully opaque on first use; null on an alpha channel itself.
    TPxBitmap* GetAlphaChannel();
    bool GetHasAlphaChannel() const { return FAlphaChannel != nullptr; }
    void RemoveAlphaChannel();
    bool GetIsAlphaChannel() const { return FIsAlpha; }

    // ---- Fills and the Full flag ----
    // Value: a TColor for px24RGB, the raw value otherwise (px1g: non-zero sets).
    void Fill(int32_t Value);
    // The inclusive rectangle, clipped to the image.
    void FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Value);
    // Full := every byte of every row is 255.
    void SyncFull();
    // True only when every pixel is known to hold the format's maximum (a fully opaque alpha channel).
    bool GetFull() const { return FFull; }
    void SetFull(bool Value) { FFull = Value; }
    TPxDitherMethod GetDefaultDitherMethod() const { return FDefaultDitherMethod; }
    void SetDefaultDitherMethod(TPxDitherMethod Value) { FDefaultDitherMethod = Value; }

    // ---- Conversions, copies and size changes ----
    void SetPixelFormat(TPxPixelFormat Format);
    // Converts every pixel: px24RGB to px8p through a 256-colour TPxQuantizer, to px1g by
    // DefaultDitherMethod (the ordered dither, or the threshold at the mean grey level). In the pxTBitmap
    // location only px1g and px24RGB convert, into each other, in place; other conversions there raise
    // ENotSupportedException and leave the image unchanged.
    void ConvertToPixelFormat(TPxPixelFormat Format);
    // Like Assign from a TPxBitmap without the alpha channel and the dither method; Full cleared.
    // Assign and AssignImage make the copy before they give up the old image: when the copy fails (out
    // of memory) the image stays as it was (a caller's framework bitmap that must change its size is
    // reshaped in place, and can be left half-changed).
    void AssignImage(TPxBitmap* Source);
    // Puts a picture made aside (Source, with its alpha channel or without one) in place of this image
    // and its alpha channel, and leaves Source empty. Source's storage is moved, not copied, unless this
    // bitmap lives in the pxTBitmap location, whose framework bitmap (perhaps the caller's) receives the
    // pixels as AssignImage gives them; the alpha channel is moved in only once the picture is there.
    // Nothing else is allocated, so an operation that builds its whole result first and then takes it
    // changes the image completely or, when it runs out of memory, not at all (save a framework bitmap
    // that fails while it is reshaped: it keeps the old alpha channel only while that still fits).
    // This bitmap keeps its dither method and whether it is an alpha channel.
    void TakeImage(TPxBitmap& Source);
    // Assign that keeps this bitmap's storage (and its alpha channel's) when it already has Source's
    // size and format, so that copying into a bitmap used before costs no new memory. A failure can
    // leave the copy half-written: for a bitmap whose old contents are given up anyway.
    void AssignReusing(TPxBitmap* Source);
    void CopyToTBitmap(TBitmap* Bitmap);
    // In the pxTBitmap location the framework bitmap is copied into this bitmap's own; only pf1bit and
    // pf24bit bitmaps can be held there (others raise ENotSupportedException, the image unchanged).
    void CopyFromTBitmap(TBitmap* Bitmap);
    // From and to DIB-section bitmaps (1 or 24 bits). CopyToTDibBitmap copies the rectangle into the
    // DIB's top-left corner, clipped to both; MergeFromTDibBitmap copies the whole DIB to (X, Y),
    // clipped to this image.
    void CopyFromTDibBitmap(TPxDibbitmap* Dib);
    void CopyToTDibBitmap(TPxDibbitmap* Dib, int32_t XSrc, int32_t YSrc, int32_t Width, int32_t Height);
    void MergeFromTDibBitmap(TPxDibbitmap* Dib, int32_t X, int32_t Y);
    // A null mask fills with 255; a 1-bit mask gives px1g, an 8-bit mask px8g.
    void CopyFromTPxMask(TPxMask* Mask);
    void CopyToTPxMask(TPxMask* Mask);
    // Copies a rectangle into another bitmap of the same format, clipped to both.
    void CopyRectTo(TPxBitmap* Target, int32_t XSrc, int32_t YSrc, int32_t XDst, int32_t YDst, int32_t Width,
                    int32_t Height);
    // Moves the inclusive rectangle to (XDst, YDst), filling the place it leaves.
    void MoveRegion(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t XDst, int32_t YDst,
                    int32_t FillValue);
    // Change one dimension keeping the pixels that remain; new pixels are zero.
    void SetWidth(int32_t Value);
    void SetHeight(int32_t Value);
    // Canvas resize without scaling: the old image is placed by the alignments, new areas are filled
    // (the alpha channel's with AlphaFill). A size the pixel store cannot hold raises EOutOfMemory at
    // once; the new image and alpha channel are made before the old ones are given up, so a failure
    // leaves both as they were.
    void Resize(int32_t NewWidth, int32_t NewHeight, int32_t FillValue, int32_t AlphaFill, TPxHAlign HAlign,
                TPxVAlign VAlign);

    // ---- Rendering ----
    // Paints the source rectangle (XSrc, YSrc, DXSrc, DYSrc) scaled into the target rectangle of a pf24bit
    // framework bitmap: the display path of the image views. Only target pixels inside the target bitmap
    // and UpdateRect (inclusive right and bottom; null: no limit) are written. With EnableAlpha the
    // source's alpha channel (unless Full) blends the image over what the target holds; Transparency
    // (0 .. 255, 255 opaque) blends the whole image. SolidBackground tells that the target's background
    // is uniform, so a row that repeats the row above may be copied from it. rfNone takes the nearest
    // pixel; another filter resamples px1g and px24RGB sources at the target size first. Tables: null,
    // or tables kept by the caller (see TPxRenderTables); with Release those built here are cleared.
    void RenderToTBitmap(TBitmap* Target, TPxRenderTables* Tables, const TRect* UpdateRect, int32_t XDst,
                         int32_t YDst, int32_t DXDst, int32_t DYDst, int32_t XSrc, int32_t YSrc,
                         int32_t DXSrc, int32_t DYSrc, bool EnableAlpha, bool SolidBackground,
                         int32_t Transparency, TResampleFilter Filter, bool Release);
    // Paints the source rectangle scaled into the target rectangle of a px24RGB bitmap; the target's alpha
    // channel receives the opacity (the source's alpha lowered to Transparency, or Transparency).
    void StretchRectTo(TPxBitmap* Target, int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst,
                       int32_t XSrc, int32_t YSrc, int32_t DXSrc, int32_t DYSrc, TResampleFilter Filter,
                       int32_t Transparency);
    // Draws the whole image scaled to Width x Height at (X, Y) of any canvas (a printer's), in strips no
    // larger than the memory limit; a Gamma above 0 other than 1 corrects 24-bit output. Only the part
    // inside the canvas's clip box is scaled, so time and memory follow the canvas, not the size asked.
    void RenderToCanvas(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                        TResampleFilter Filter, double Gamma);

    // Checks the bookkeeping (sizes, storage, palette, alpha channel, row views); raises Exception on
    // the first fault. Tests call it after each change.
    void CheckIntegrity() const;

private:
    // A scratch bitmap for rebuilding storage; it takes over Owner's memory limit instead of asking
    // the platform again.
    explicit TPxBitmap(const TPxBitmap& Owner, TPxLocation Location);
    struct TRowView {
        int32_t Row;
        void* View;
    };
    uint8_t* RowAddress(int32_t Row);
    uint8_t* MapFileRow(int32_t Row);
    void ReleaseRowViews();
    void ReleaseStorage();
    void CopyRowsFrom(TPxBitmap& Source);
    // Palette entries both bitmaps have are copied from Source.
    void CopyPaletteFrom(const TPxBitmap& Source);
    // Moves the image into a scratch bitmap and runs Body(Old) to build this one anew from it, then
    // takes the old alpha channel back. When Body raises, the old image is put back as it was.
    void Rebuild(const std::function<void(TPxBitmap& Old)>& Body);
    void ConvertRowsFrom(TPxBitmap& Source);
    // Makes Out the DX x DY window at (Window.X, Window.Y) of this image scaled to Window's whole size
    // with Filter, each pixel as the whole scaled image has it: stretched in this image's format for
    // rfNone, 24-bit colour (or the 1-bit image itself at its own size) for a filter.
    void ScaledWindow(TPxBitmap& Out, const TPxResampleWindow& Window, int32_t DX, int32_t DY,
                      TResampleFilter Filter);
    // The in-place conversion of the pxTBitmap location (px1g and px24RGB into each other).
    void ConvertFrameworkBitmap(TPxPixelFormat Format);
    void ResizeDimension(int32_t NewWidth, int32_t NewHeight);
    // Resizes the framework bitmap of the pxTBitmap location and takes its size and rows.
    void ReshapeFrameworkBitmap(int32_t NewWidth, int32_t NewHeight);
    // A new bitmap of this one's format (memory or file) of the new size with this image placed at
    // (X, Y), the rest FillValue (without one: zero).
    std::unique_ptr<TPxBitmap> Placed(int32_t NewWidth, int32_t NewHeight, std::optional<int32_t> FillValue,
                                      int32_t X, int32_t Y);
    // An empty scratch bitmap in Location with this one's memory limit, alpha flag and dither method.
    std::unique_ptr<TPxBitmap> Scratch(TPxLocation Location) const;
    // Storage of Other's size, format and row length.
    bool SameShape(const TPxBitmap& Other) const;
    // Allocates Source's size and format (this bitmap being empty) and copies its pixels and palette.
    void CopyImageFrom(TPxBitmap& Source);
    // Source's pixels into this bitmap's storage of the same shape (file to file directly).
    void CopyPixelsFrom(TPxBitmap& Source);
    void AllocateFrameworkBitmap();
    void TakeAlphaChannelFrom(TPxBitmap& Source);

    std::unique_ptr<TPxMemoryMapped> FMapped;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBitCount = 0;
    // The view GetScanLine keeps in the file location: its address, file offset and length.
    uint8_t* FRowView = nullptr;
    uint64_t FRowViewStart = 0;
    uint64_t FRowViewLength = 0;
    int32_t FRowLen = 0;
    TPxPixelFormat FPixelFormat = pxnull;
    std::vector<TRGB> FPalette;
    int32_t FPaletteCount = 0;
    std::unique_ptr<TPxBitmap> FAlphaChannel;
    bool FIsAlpha = false;
    std::unique_ptr<uint8_t, void (*)(void*)> FMemory{nullptr, nullptr};
    TBitmap* FBitmap = nullptr;
    std::unique_ptr<TBitmap> FOwnBitmap;
    std::vector<uint8_t*> FBitmapScanlines;
    TPxLocation FLocation = pxFile;
    bool FFull = false;
    bool FWrapped = false;
    uint32_t FMemoryLimit = 0;
    std::vector<TRowView> FRowViews;
    TPxDitherMethod FDefaultDitherMethod = pxThreshold;
};

// ---------------------------------------------------------------------------------------------------
// The selection and transparency mask.

class TPxMask : public TObject {
public:
    // Splits the point list of DrawPolygon into polygons.
    static constexpr int32_t PolygonBreak = 0xFFFFF;

    TPxMask();
    ~TPxMask() override;
    TPxMask(const TPxMask&) = delete;
    TPxMask& operator=(const TPxMask&) = delete;
    AnsiString ClassName() const override { return "TPxMask"; }

    // A zero-filled raster of 1 or 8 bits per pixel (other counts allocate nothing); box empty, Full
    // false. Sizes that cannot be held raise EOutOfMemory.
    void AllocateBits(int32_t Width, int32_t Height, int32_t BitCount);
    void FreeBits();
    void Assign(TPxMask* Source);
    // A new raster keeping the top-left part; the box is clamped to the new size.
    void Resize(int32_t Width, int32_t Height);
    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    int32_t GetBitsPerPixel() const { return FBitCount; }
    int32_t GetRowLen() const { return FRowLen; }
    // The raster: rows bottom-up, as a device-independent bitmap.
    uint8_t* GetBits() const { return FBits.get(); }
    // Address of row Y (0 is the top row).
    uint8_t* GetScanLine(int32_t Y) const;

    // 0 outside the mask; the bit (0 or 1) or the byte.
    int32_t GetPixel(int32_t X, int32_t Y) const;
    bool IsPointInside(int32_t X, int32_t Y) const { return GetPixel(X, Y) != 0; }
    // Ignored outside the mask; a non-zero value widens the box.
    void SetPixel(int32_t X, int32_t Y, int32_t Value);
    // Every byte := the value's low byte (a 1-bit mask: every pixel set for a non-zero value); the box
    // is not changed.
    void Fill(int32_t Value);
    // Clears the raster and the box.
    void Empty();
    bool IsEmpty() const { return x1 == MaxBox; }
    // Writes pixels X1 .. X2 of row Y (clipped; nothing for a row outside the mask): a 1-bit mask sets
    // them for a non-zero value and clears them for 0. Returns the pixels written; the box is not
    // changed.
    int32_t DrawHorizontalLine(int32_t Value, int32_t X1, int32_t X2, int32_t Y);
    // Fills every polygon of the list (polygons separated by a point whose X is PolygonBreak).
    void DrawPolygon(int32_t Value, const TPoint* Points, int32_t Count);
    // Fills one polygon scan line by scan line; the lower end of every edge is excluded, so the
    // rectangle (10,10)-(20,10)-(20,20)-(10,20) fills x 10..19 on rows 10..19.
    void DrawSinglePolygon(int32_t Value, const TPoint* Points, int32_t Count);
    // Moves the selected area by (DX, DY). With Clip the part that would leave the mask is dropped;
    // without it the move is shortened and the shortened offsets are returned.
    void TranslateBitmap(int32_t& DX, int32_t& DY, bool Clip);
    // Inverts a non-empty 1-bit mask and recomputes the box.
    void Negative();
    void SyncFull();

    // Masked copies over the box. With TargetInBox (SourceInBox) the target (source) is a box-sized
    // image whose (0, 0) is the box's top-left.
    void CopyBitmap(TBitmap* Target, TBitmap* Source, bool TargetInBox, bool SourceInBox);
    void CopyPxBitmap(TPxBitmap* Target, TPxBitmap* Source, bool TargetInBox, bool SourceInBox, bool Alpha);
    void CopyPxBitmapAlpha(TPxBitmap* Target, TPxBitmap* Source, bool TargetInBox, bool SourceInBox);

    // Selection display at a view's zoom: the source rectangle of the mask is drawn into the
    // destination rectangle or view.
    void InvertCanvas(TCanvas* Canvas, int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst, int32_t XSrc,
                      int32_t YSrc, int32_t DXSrc, int32_t DYSrc);
    // Marching-ants outline; Zoom is not used (the scale follows from the rectangles).
    void DrawOutline(TCanvas* Canvas, int32_t XOff, int32_t YOff, int32_t ViewW, int32_t ViewH, int32_t XSrc,
                     int32_t YSrc, int32_t DXSrc, int32_t DYSrc, int32_t Phase, TColor Color1, TColor Color2,
                     double Zoom);
    // Lightens the unselected area of a 24-bit framework bitmap with a 50 % grid.
    void DrawOuter(TBitmap* Bitmap, int32_t XOff, int32_t YOff, int32_t ViewW, int32_t ViewH, int32_t XSrc,
                   int32_t YSrc, int32_t DXSrc, int32_t DYSrc);

    // Checks the raster geometry and the box; raises Exception on the first fault.
    void CheckIntegrity() const;

    static constexpr int32_t MaxBox = 2147483647;
    // The bounding box of everything set (x2, y2 inclusive); x1 = y1 = MaxBox and x2 = y2 = 0 when
    // empty. It may be larger than the set pixels but never smaller.
    int32_t x1 = MaxBox;
    int32_t y1 = MaxBox;
    int32_t x2 = 0;
    int32_t y2 = 0;
    // For an 8-bit mask: every byte is 255.
    bool Full = false;

private:
    struct TDrawHeader {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[2];
    };
    void RenderCache(int32_t ViewW, int32_t ViewH, int32_t XSrc, int32_t YSrc, int32_t DXSrc, int32_t DYSrc);
    bool CacheBit(int32_t X, int32_t Y) const;
    void ClampBox();
    // Puts the box in its empty form.
    void ClearBox();

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBitCount = 0;
    int32_t FRowLen = 0;
    std::unique_ptr<uint8_t, void (*)(void*)> FBits{nullptr, nullptr};
    TDrawHeader FDrawHeader;
    std::vector<uint8_t> FCache;
    int32_t FCacheWidth = 0;
    int32_t FCacheHeight = 0;
    int32_t FCacheRowLen = 0;
};
