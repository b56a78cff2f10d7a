// Kelvor image library: the bilevel line coders of the TIFF codec.
//
// Modified Huffman (TIFF compression 2), Group 3 one- and two-dimensional coding (compression 3) and
// Group 4 (compression 4). Each decoder turns the coded bits of one line into a packed 1-bit row; each
// encoder appends the code of one row to a stream. The TIFF reader and writer drive them line by line
// and keep the strip state (bit position, reference line, carried partial byte) between calls.
//
// Pixels: decoded rows have bit 1 = white, 0 = black, most significant bit first, ceil(Width / 8)
// bytes a row (the bits past Width are left white). Rows handed to the encoders have bit 0 = white,
// 1 = black (the writer inverts the bitmap first); encoders always write the most significant bit of
// each byte first. Turning the decoded colours round for a page whose photometric interpretation is
// "black is zero" is the reader's business, the same for compressions 2, 3 and 4.
//
// Untrusted input: the decoders read the coded bytes only within [Data, Data + Length); bits past the
// end read as zeros and decoding stops there. They never fail: bits that form no code are skipped one
// at a time, EOL codes resynchronise, runs and modes that reach past the line are clipped to it, and
// every step moves the bit position forward, so a line always ends. Rows are written only within
// ceil(Width / 8) bytes.
//
// Threads: the decoding trees are built once, on first use, and only read afterwards; every call
// keeps its state to itself.
#pragma once

#include "platform/rtl/classes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Pxccitt {

// The widest line the coders accept; wider lines decode as white and encode as nothing.
constexpr int32_t MaxWidth = 1 << 20;

// The bytes of one packed 1-bit row of Width pixels.
constexpr size_t RowBytes(int32_t Width) {
    return Width > 0 ? (size_t(Width) + 7) / 8 : 0;
}

// ---- Decoders ----
// FillOrder 1: the first pixel of a byte is its most significant bit; any other value: its least
// significant bit. Bit positions count from bit 0 of Data[0] in that order.

// Decodes one one-dimensional (Modified Huffman / Group 3 1-D) line from StartBit into Dest
// (RowBytes(Width) bytes). EOLs (with up to 20 fill zeros) before the line's first code are skipped; an
// EOL inside the line ends it, the rest black when the current run is black, and is consumed with it.
// Returns the bit position after the line.
int64_t _CCITTHuffmanGetLine(uint8_t* Dest, const uint8_t* Data, size_t Length, int32_t Width,
                             int64_t StartBit, int32_t FillOrder);

// One Modified Huffman line decoded from bit 0 of Data; returns the bytes it used (its bit length
// rounded up to whole bytes: compression 2 starts each line on a byte boundary).
int32_t CCITTHuffmanGetLine(uint8_t* Dest, const uint8_t* Data, size_t Length, int32_t Width,
                            int32_t FillOrder);

// Decodes one two-dimensional line (Group 3 2-D and Group 4) from StartBit into Dest against RefLine
// (RowBytes(Width) bytes, in the decoded colours: start a Group 4 strip with all bytes 0xFF, white).
// RefLine receives a copy of the decoded row. A Group 3 line starts with EOL and a tag bit: 1 decodes the
// rest of the line one-dimensionally, 0 two-dimensionally. FillBits: any run of 12 or more zero bits up
// to the next 1 is taken as an EOL (Group 3 with fill bits before its EOLs; pass true for compression 3,
// false for compression 4). Returns the bit position after the line.
int64_t CCITT3_2D_GetLine(uint8_t* Dest, const uint8_t* Data, size_t Length, int32_t Width, uint8_t* RefLine,
                          int64_t StartBit, int32_t FillOrder, bool FillBits);

// ---- Encoders ----
// Rows have bit 0 = white, 1 = black, RowBytes(Width) bytes. Stream writes go through SafeStreamWrite:
// a short write sets Abort (never cleared here). A strip starts with CarryByte = 0, CarryBits = 0 and an
// empty RefLine; the Group 3 and Group 4 encoders are called once per row and once more with Row = nullptr
// after the last row of the strip, which writes what is left and empties RefLine.

// Appends the one-dimensional code of Row at bit BitPos of Buffer (grown as needed, most significant
// bit first; bits past BitPos in the last byte must be zero) and advances BitPos.
void _CCITTHuffmanPutLine(const uint8_t* Row, int32_t Width, std::vector<uint8_t>& Buffer, int64_t& BitPos);

// One Modified Huffman line (compression 2): no EOL, padded with zero bits to a whole byte.
void CCITTHuffmanPutLine(const uint8_t* Row, int32_t Width, TStream* Stream, bool& Abort);

// One Group 3 one-dimensional line: an EOL, then the line's code; the partial last byte is carried to the
// next line. Final call: the carried bits are padded with zeros and written.
void CCITTHuffmanPutLineG3(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& CarryByte,
                           int32_t& CarryBits, bool& Abort);

// One Group 3 two-dimensional line: the strip's first row as EOL, tag bit 1 and the one-dimensional code,
// every later row as EOL, tag bit 0 and the two-dimensional code against the row before (kept in
// RefLine). Final call: an EOL, the carried bits padded with zeros and written, RefLine emptied.
void CCITTHuffmanPutLineG32D(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& CarryByte,
                             int32_t& CarryBits, std::vector<uint8_t>& RefLine, bool& Abort);

// One Group 4 line: the two-dimensional code against the row before (all white for the first row), no
// EOL. Final call: two EOLs (end of facsimile block), zero bits to the byte boundary, RefLine emptied.
void CCITTHuffmanPutLineG4(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& CarryByte,
                           int32_t& CarryBits, std::vector<uint8_t>& RefLine, bool& Abort);

} // namespace Pxccitt
