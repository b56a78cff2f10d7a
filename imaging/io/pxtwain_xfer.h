// Image transfers from a TWAIN source: the image information step, the transfer of one image or of every
// pending image, the placement of buffered-memory strips into a bitmap, and the ending of pending
// transfers.
//
// A source hands a buffered image over in strips, each a block of rows with its own place in the image
// (XOffset, YOffset) and its own layout (BytesPerRow, Columns, Rows). The strip's description and its
// bytes come from the source and are not trusted: every strip is clipped to the bitmap and to the bytes
// the source wrote, and depths the bitmap cannot take are refused.
#pragma once

#include "imaging/io/pxtwain_defs.h"

#include <cstddef>
#include <cstdint>

class TPxBitmap;
class TIOParamsVals;

namespace Imscan {

// What placing one strip needs of its TW_IMAGEMEMXFER. YOffset is taken relative to the image's first
// row, so a strip that starts above it (a source that restarts its offsets) has a negative one.
struct TPxTWStrip {
    uint32_t BytesPerRow = 0;
    uint32_t Columns = 0;
    uint32_t Rows = 0;
    uint32_t XOffset = 0;
    int64_t YOffset = 0;
    bool operator==(const TPxTWStrip&) const = default;
};

// Places the strip's rows at rows YOffset.. of the bitmap from pixel XOffset, reading the rows from
// Data (Size bytes: what the source wrote, never more than its buffer holds). 24 bits per pixel: red,
// green, blue triples; 8: grey bytes; both into a px24RGB bitmap. 1: bits, most significant first, into
// a px1g bitmap. Rows and columns outside the bitmap and bytes past Size are left out. Returns false,
// placing nothing, for any other depth or a bitmap of another pixel format.
bool PlaceStrip(TPxBitmap* Bitmap, int32_t BitsPerPixel, const TPxTWStrip& Strip, const uint8_t* Data,
                size_t Size);

// The buffer of a buffered transfer when the source names no usable size (DAT_SETUPMEMXFER failed or
// gave 0), and the largest buffer taken whatever the source prefers.
constexpr uint32_t DefaultMemXferBufferSize = 64 * 1024;
constexpr uint32_t MaxMemXferBufferSize = 16 * 1024 * 1024;
// The most strip bytes kept for an image whose size the source gives only at its end.
constexpr uint64_t MaxDeferredStripBytes = uint64_t(1) << 30;
// The most strip requests of one image; a source that never ends its image is given up.
constexpr uint32_t MaxStripRequests = 1u << 20;
// How often a page whose transfer fails is asked for before the pending transfers are ended.
constexpr int32_t MaxFailedPageAttempts = 3;

// Places one strip of a buffered transfer into the bitmap prepared for the image described by Info,
// and writes it to the trace. With Lock the strip's bytes are in the live transfer buffer, the global
// block Buffer (a source manager memory handle); otherwise Buffer points to a kept copy of BufferSize bytes.
// Only the strip's BytesWritten bytes, and never more than the buffer holds, are read. YOrigin is the
// source's offset of the image's first row. False when the strip's depth cannot be placed.
bool CopyBuffer(TPxTWConnection& C, TPxBitmap* Bitmap, const Pxtwain::TW_IMAGEINFO& Info, bool Lock,
                const Pxtwain::TW_IMAGEMEMXFER& Strip, void* Buffer, size_t BufferSize, int64_t YOrigin = 0);

// Transfers one image into the connection's bitmap and fills its parameter record (MSG_XFERREADY of a
// single-image acquisition). Ends every pending transfer before it returns.
void PXTW_XferReady(TPxTWConnection& C);
// Transfers every pending image into a bitmap of its own and hands each that arrived to the per-page
// callback.
void PXTW_XferReadyMulti(TPxTWConnection& C);
// Copies what a transfer writes into a parameter record (the image's size, depth, resolution and
// palette, and the source's caption as FileName) from one record to another.
void PXTW_CopyPageInfo(const TIOParamsVals& From, TIOParamsVals& To);
// Ends the current and every pending transfer; true when the source is back in state 5 or below.
bool PXTW_EndPendingXfers(TPxTWConnection& C);
// Makes the acquisition use these transfer routines (its transfer and ending hooks).
void PXTW_InstallXferHooks();

} // namespace Imscan
