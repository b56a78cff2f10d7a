// Kelvor GUI layer: TMetafile, a picture made of recorded drawing calls, read from Windows metafiles
// (WMF, placeable or plain) and enhanced metafiles (EMF) and drawn by playing its records on the
// drawing layer.
//
// The file's bytes are kept as they were read and played on every draw. Loading checks the header and
// walks every record once (each size inside the file, the count and the size below the limits
// below), so that a damaged or hostile file is refused with EInvalidGraphic before anything is drawn
// or allocated from its fields; playing checks every field again as it reads it and skips records it
// does not know.
#pragma once

#include "platform/gui/graphics.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Metafile {

// The largest metafile file read (bytes).
constexpr uint64_t MaxFileBytes = uint64_t(64) << 20;
// The most records one metafile may hold.
constexpr uint64_t MaxRecords = 1000000;
// The most objects (pens, brushes, fonts, palettes, regions) one metafile's object table may hold.
constexpr uint64_t MaxObjects = 65536;
// The largest bitmap inside a metafile (pixels) and its largest side.
constexpr uint64_t MaxBitmapPixels = uint64_t(1) << 26;
constexpr int64_t MaxBitmapSide = 32768;
// The deepest nesting of saved drawing states.
constexpr size_t MaxSavedStates = 1024;
// The widest picture frame accepted, in hundredths of a millimetre (about 100 metres).
constexpr int64_t MaxFrameHmm = int64_t(1) << 23;

// The work one drawing of a metafile may take, in the drawing layer's pixel steps (see gdiwork.h): this
// many for each pixel of the picture it is drawn into, and at least MinDrawWork; each record played
// counts RecordWork besides what it draws. The drawing layer counts the work where it does it, and a
// drawing that has spent it stops there, inside the record that spent it, keeping what it drew, so
// that no file holds a view or a conversion for long: a picture of 2800 x 2800 pixels gets about two
// thousand million steps, a second or so of filling.
constexpr uint64_t DrawWorkPerPixel = 256;
constexpr uint64_t MinDrawWork = uint64_t(1) << 26;
constexpr uint64_t RecordWork = 16;
// The most rectangles a region made while drawing (a clip) may have: one for every
// PixelsPerRegionRect pixels of the picture, and at least MinRegionRects. A drawing whose region would
// have more stops there, saying so: a region's memory, and the work of each use of it, is bounded by
// the picture, not by what the file asks.
constexpr uint64_t PixelsPerRegionRect = 8;
constexpr uint64_t MinRegionRects = uint64_t(1) << 16;
// The most parts a drawing keeps for one shape or text that it cannot draw a piece at a time: points of
// a path being built (a path is filled or made a clip whole) and characters of a text (laid out whole):
// one for every PixelsPerPart pixels of the picture, and at least MinParts (twice MinRegionRects, so that
// a path too large for a clip of a small picture is refused as a clip, not already as a path). A drawing
// whose path or text would have more stops there, saying so.
constexpr uint64_t PixelsPerPart = 16;
constexpr uint64_t MinParts = uint64_t(1) << 17;

// "Invalid metafile" and the reason, as EInvalidGraphic carries it.
constexpr const char* InvalidMetafile = "Invalid metafile";

} // namespace Metafile

class TMetafile : public TGraphic {
public:
    TMetafile();
    ~TMetafile() override;
    TMetafile(const TMetafile&) = delete;
    TMetafile& operator=(const TMetafile&) = delete;
    AnsiString ClassName() const override { return "TMetafile"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TMetafile>(); }
    void Assign(TPersistent* Source) override;

    bool GetEmpty() const override { return FData.empty(); }
    // The picture's size in screen pixels (96 per inch), from MMWidth and MMHeight.
    int GetWidth() const override;
    int GetHeight() const override;
    // Sets the picture's size in pixels (its frame in hundredths of a millimetre follows).
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    // The picture's frame in hundredths of a millimetre.
    int GetMMWidth() const { return FMMWidth; }
    int GetMMHeight() const { return FMMHeight; }
    void SetMMWidth(int Value);
    void SetMMHeight(int Value);
    // Logical units per inch of a Windows metafile (its placeable header's, 96 for a plain one); 0 for
    // an enhanced metafile.
    int GetInch() const { return FInch; }
    void SetInch(int Value);
    // True for an enhanced metafile (EMF), false for a Windows metafile (WMF).
    bool GetEnhanced() const { return FEnhanced; }
    // A metafile is transparent unless told otherwise: drawing it touches only what its records draw.
    // An opaque one first fills its rectangle with white, the paper it was drawn on.
    bool GetTransparent() const override;
    void SetTransparent(bool Value) override;
    // The number of records of the file (its header included).
    uint32_t GetRecordCount() const { return FRecordCount; }
    // Whether the last drawing stopped before the file's end (what it drew stays), why (it spent its
    // work budget, or built a region larger than the picture allows), and the records it played, the
    // one it stopped in included.
    bool GetDrawStopped() const { return FDrawStopped; }
    const std::string& GetDrawStopReason() const { return FDrawStopReason; }
    uint32_t GetRecordsDrawn() const { return FRecordsDrawn; }

    void Clear();
    // Reads a WMF (placeable or plain) or EMF file from the stream's position to its end; raises
    // EInvalidGraphic for anything else or for a damaged file, leaving the metafile as it was.
    void LoadFromStream(TStream* Stream) override;
    // Writes the file as it was read.
    void SaveToStream(TStream* Stream) override;
    // The same from bytes (the fuzzed entry point).
    void LoadFromBytes(const uint8_t* Data, size_t Size);

protected:
    // Plays the records so that the picture's frame fills Rect.
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;

private:
    // Checks Bytes and keeps them as the picture's file, or raises EInvalidGraphic leaving the picture as
    // it was.
    void Load(std::vector<uint8_t>&& Bytes);

    std::vector<uint8_t> FData;
    bool FEnhanced = false;
    bool FOpaque = false;
    int FMMWidth = 0;
    int FMMHeight = 0;
    int FInch = 0;
    uint32_t FRecordCount = 0;
    bool FDrawStopped = false;
    std::string FDrawStopReason;
    uint32_t FRecordsDrawn = 0;
    // The frame in the file's own units: a WMF's logical units, an EMF's hundredths of a millimetre.
    TRect FFrame;
};
