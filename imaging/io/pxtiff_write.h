// Kelvor image library: the TIFF writer and the page editing of multi-page TIFF files.
//
// TIFFWriteStream writes one picture as a single-strip TIFF page, as a new little-endian file or as a
// page added to an existing little-endian file in the same stream; the editing routines count, delete,
// extract and insert whole pages of a file by copying each page's directory, values and strips, every
// page in the byte order it has.
//
// Untrusted input: the editing routines read a file's directories, values and strips only where the
// stream holds them: a directory that does not fit ends the chain, a value outside the stream drops
// its entry, a strip that runs past the end is copied as far as it goes (its byte count follows); the
// chain of directories is walked once per offset and no further than the file's bytes can hold
// directories, nested directories at most MaxNesting deep, and a new file never grows past about twice
// the bytes of its sources (pages that all point at the same bytes are cut there). Offsets that point into
// the page (Exif, GPS and interoperability directories, sub-images, an embedded JPEG) are copied along and
// pointed at their copy; offsets into data a page copy does not carry (free space, old-style JPEG tables) and
// tags of an unknown type are dropped.
//
// Threads: every call keeps its state to itself.
#pragma once

#include "imaging/io/pximageio.h"
#include "imaging/io/pxtiff_dir.h"

#include <cstdint>
#include <vector>

namespace Pxtiff {

// How deep directories that point at further directories are followed when a page is copied.
constexpr int32_t MaxNesting = 4;

// Writes Bitmap as one TIFF page. Append false: a new file at the stream's position; the result is
// 1. Append true: the stream must hold a little-endian TIFF from position 0; the page goes to the
// stream's end and is linked in before page Params.TIFF_ImageIndex (at the end when the index is at or
// past the page count); the result is the new page count. A big-endian file or a negative index is
// refused: the abort flag is set, nothing is written, the result is 0. Params records the layout
// actually chosen (photometric interpretation, bits and samples). All offsets are stream positions. A
// short write sets the abort flag; a page that fails is left without its directory (the file then
// still reads as it was). Cursor (optional): the pages of the file as an earlier write of this save
// left them, used instead of walking the file again and kept up to date.
int32_t TIFFWriteStream(TStream* Stream, bool Append, TPxBitmap* Bitmap, TIOParamsVals& Params,
                        TProgressRec& Progress, TPxFrameCursor* Cursor = nullptr);

// PackBits: appends the coding of Length bytes to Out (literal runs of at most 128 bytes, repeats of 4
// to 128 equal bytes as one run).
void PackBitsEncode(const uint8_t* Data, int32_t Length, std::vector<uint8_t>& Out);

// Removes the pages of the given indexes (any order, repeats and indexes past the end ignored) from
// the TIFF that starts at the stream's position, rewriting the stream from there; returns the pages
// kept. A stream that holds no TIFF is left unchanged and gives 0.
int32_t _DeleteTIFFImStreamGroup(TStream* Stream, std::vector<int32_t> Indexes);
int32_t _DeleteTIFFImStream(TStream* Stream, int32_t Index);

// Writes page Index of the TIFF in Source (from position 0) as a one-page TIFF of the same byte order
// at Dest's position (its offsets count from there). False, and nothing written, when Source holds no TIFF or
// no such page.
bool _ExtractTIFFImStream(TStream* Source, int32_t Index, TStream* Dest);

// Copies pages First .. last of the TIFF in Source (from position 0) to the end of the TIFF in Dest
// (from position 0), linked in after Dest's last page; returns the pages copied. -1, and nothing
// written, when either holds no TIFF or their byte orders differ. A page that cannot be copied whole
// (its directory cannot be read, or the copies would take more than MaxAppendBytes) ends the copy with
// nothing written: the pages before it are returned, fewer than were asked for.
constexpr uint64_t MaxAppendBytes = uint64_t(1) << 28;
int32_t _AppendTIFFImStream(TStream* Dest, TStream* Source, int32_t First);

// Writes into Dest (at its position; offsets count from there) the pages of Source with every page of
// InsertSource placed before page Index; Index equal to the page count appends. Returns the number of
// pages inserted: 0 when Index is negative or past the page count, when InsertSource holds no TIFF or
// when its byte order differs from Source's (a file of mixed byte order would be unreadable); Dest then
// receives Source's pages alone. Nothing is written when Source holds no TIFF (result -1).
int32_t _InsertTIFFImStream(TStream* Source, TStream* InsertSource, int32_t Index, TStream* Dest);

} // namespace Pxtiff
