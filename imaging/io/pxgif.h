// Kelvor image library: the GIF codec.
//
// ReadGifStream reads one frame of a (possibly animated) GIF into a TPxBitmap (px1g for a black and
// white two-colour table, px24RGB otherwise) with an 8-bit alpha TPxMask from the frame's transparent
// colour, together with the file's parameters and its frame count; WriteGifStream writes a one-frame
// GIF; _InsertGifImStream, _DeleteGifImStream and _GifMakeAnimateStream edit a GIF file held in a
// stream (a new frame, one frame less, the looping block and the logical screen size).
//
// The table-based image data are never coded here: the reader hands them to the decoder hook
// (Params.GIF_LZWDecompFunc, else DefGIF_LZWDECOMPFUNC) and the writers to the encoder hook
// (Params.GIF_LZWCompFunc, else DefGIF_LZWCOMPFUNC). Kelvor installs neither, so parameters, comments
// and frame counts are read, while a pixel read or any write sets the abort flag with its reason.
// A decoder hook is called with the stream at the frame's code-size byte and a Width x Height buffer;
// it must consume the image data through their terminating sub-block (a call that leaves the position
// where it was is a failure) and fill the buffer with colour indexes, rows top to bottom. An encoder
// hook writes the complete image data (code size, sub-blocks, terminator).
//
// Untrusted input: every block is bounded by the bytes left; a frame is bounded by the limits below
// before its index buffer is allocated; indexes past the colour table take its last entry; a frame
// without any colour table cannot be shown. The edits build the new file aside in memory and put it
// over the old bytes only once the walk is complete, so a failed edit leaves the stream as it was.
//
// Threads: every call keeps its state to itself; the hooks are read only.
#pragma once

#include "imaging/io/pximageio.h"

#include <memory>

namespace Pxgif {

// The largest frame a read decodes (the descriptor's sides are 16-bit).
constexpr uint64_t MaxPixels = uint64_t(1) << 28;
// The longest sub-block; longer comment lines are split over several.
constexpr int32_t MaxSubBlock = 255;

// Reads frame Params.GIF_ImageIndex. Preview: parameters only. FrameCount: the frames counted (all of
// them when the walk reached the end). AlphaChannel: made here when null, unless NoMask.
void ReadGifStream(TStream* Stream, TPxBitmap* Bitmap, int32_t& FrameCount, TIOParamsVals& Params,
                   TProgressRec& Progress, bool Preview, std::unique_ptr<TPxMask>& AlphaChannel, bool NoMask);

// Writes Bitmap as a one-frame GIF of Params.BitsPerSample (1 .. 8) bits at the stream's position.
// Without an encoder hook nothing is written.
void WriteGifStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// Inserts Bitmap as frame Params.GIF_ImageIndex of the GIF at the stream's position (an index equal to
// the frame count appends it). Returns the frames after the insertion, 0 on failure (the stream is then
// unchanged).
int32_t _InsertGifImStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// Walks the GIF at the stream's position leaving out frame Index (-1: none) and returns the frames kept.
// With Save the stream is rewritten without that frame, unless the file ends inside a block.
int32_t _DeleteGifImStream(TStream* Stream, int32_t Index, bool Save);

// True when the first block after the global colour table is the "NETSCAPE2.0" looping block.
bool _CheckGifAnimateStream(TStream* Stream);

// Rewrites the GIF at the stream's position with the looping block (LoopCount 0: forever) right after
// the global colour table, replacing one already there, and the given logical screen size. A stream
// that is not a GIF is left as it was.
void _GifMakeAnimateStream(TStream* Stream, uint16_t LoopCount, int32_t Width, int32_t Height);

// The same on named files. ReadGif reads frame Params.GIF_ImageIndex (not a preview). WriteGif writes a
// new file that replaces the old one only once complete. The edits build the new file aside and rename
// it over the old one, so a failed or interrupted edit leaves the old file as it was; a file that is
// not a GIF is left alone.
void ReadGif(const AnsiString& FileName, TPxBitmap* Bitmap, int32_t& FrameCount, TIOParamsVals& Params,
             TProgressRec& Progress, std::unique_ptr<TPxMask>& AlphaChannel, bool NoMask);
void WriteGif(const AnsiString& FileName, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress);
int32_t _InsertGifIm(const AnsiString& FileName, TPxBitmap* Bitmap, TIOParamsVals& Params,
                     TProgressRec& Progress);
int32_t _DeleteGifIm(const AnsiString& FileName, int32_t Index, bool Save);
bool _CheckGifAnimate(const AnsiString& FileName);
void _GifMakeAnimate(const AnsiString& FileName, uint16_t LoopCount, int32_t Width, int32_t Height);

// The codec as the I/O component calls it. Adding a frame also writes the looping block with the
// logical screen size Params.GIF_WinWidth x GIF_WinHeight.
TPxCodec Codec();

} // namespace Pxgif
