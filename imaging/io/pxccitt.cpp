// The bilevel line coders: code tables, decoding trees, the one- and two-dimensional line decoders and
// the line encoders.
#include "imaging/io/pxccitt.h"

#include "imaging/core/pxutils.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Pxccitt {

namespace {

// ---- Code tables ----

// One run-length code: its bit length, its bits (right-aligned) and the run it stands for (-3 EOL,
// -1 no operation).
struct TCode {
    // The longest code in a table is the EOL after 20 fill zeros, 32 bits, so a code still fits
    // Bits and one 32-bit window of the reader.
    uint8_t Length;
    uint32_t Bits;
    int32_t Run;
};

constexpr int32_t RunEOL = -3;
constexpr int32_t RunNoOp = -1;
// One past the last table index (127), so it can't be mistaken for an entry; the decoding tree
// also uses it to mark nodes that are not leaves.
constexpr int32_t NoCode = 128;
// The 91 colour codes and the 13 extended ones come first, which puts EOL at 91 + 13.
constexpr int32_t EOLIndex = 104;

// Terminating codes of runs 0 to 63, then make-up codes of 64 to 1728, as bit strings.
constexpr std::array<const char*, 91> WhiteCodes = {
    "00110101",  "000111",    "0111",      "1000",      "1011",      "1100",      "1110",      "1111",
    "10011",     "10100",     "00111",     "01000",     "001000",    "000011",    "110100",    "110101",
    "101010",    "101011",    "0100111",   "0001100",   "0001000",   "0010111",   "0000011",   "0000100",
    "0101000",   "0101011",   "0010011",   "0100100",   "0011000",   "00000010",  "00000011",  "00011010",
    "00011011",  "00010010",  "00010011",  "00010100",  "00010101",  "00010110",  "00010111",  "00101000",
    "00101001",  "00101010",  "00101011",  "00101100",  "00101101",  "00000100",  "00000101",  "00001010",
    "00001011",  "01010010",  "01010011",  "01010100",  "01010101",  "00100100",  "00100101",  "01011000",
    "01011001",  "01011010",  "01011011",  "01001010",  "01001011",  "00110010",  "00110011",  "00110100",
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",  "01100101",
    "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011", "011010100", "011010101",
    "011010110", "011010111", "011011000", "011011001", "011011010", "011011011", "010011000", "010011001",
    "010011010", "011000",    "010011011"};

// Same index layout as WhiteCodes: the position in the array decides the run in BuildTable, so the
// entries must not be reordered.
constexpr std::array<const char*, 91> BlackCodes = {"0000110111",
                                                    "010",
                                                    "11",
                                                    "10",
                                                    "011",
                                                    "0011",
                                                    "0010",
                                                    "00011",
                                                    "000101",
                                                    "000100",
                                                    "0000100",
                                                    "0000101",
                                                    "0000111",
                                                    "00000100",
                                                    "00000111",
                                                    "000011000",
                                                    "0000010111",
                                                    "0000011000",
                                                    "0000001000",
                                                    "00001100111",
                                                    "00001101000",
                                                    "00001101100",
                                                    "00000110111",
                                                    "00000101000",
                                                    "00000010111",
                                                    "00000011000",
                                                    "000011001010",
                                                    "000011001011",
                                                    "000011001100",
                                                    "000011001101",
                                                    "000001101000",
                                                    "000001101001",
                                                    "000001101010",
                                                    "000001101011",
                                                    "000011010010",
                                                    "000011010011",
                                                    "000011010100",
                                                    "000011010101",
                                                    "000011010110",
                                                    "000011010111",
                                                    "000001101100",
                                                    "000001101101",
                                                    "000011011010",
                                                    "000011011011",
                                                    "000001010100",
                                                    "000001010101",
                                                    "000001010110",
                                                    "000001010111",
                                                    "000001100100",
                                                    "000001100101",
                                                    "000001010010",
                                                    "000001010011",
                                                    "000000100100",
                                                    "000000110111",
                                                    "000000111000",
                                                    "000000100111",
                                                    "000000101000",
                                                    "000001011000",
                                                    "000001011001",
                                                    "000000101011",
                                                    "000000101100",
                                                    "000001011010",
                                                    "000001100110",
                                                    "000001100111",
                                                    "0000001111",
                                                    "000011001000",
                                                    "000011001001",
                                                    "000001011011",
                                                    "000000110011",
                                                    "000000110100",
                                                    "000000110101",
                                                    "0000001101100",
                                                    "0000001101101",
                                                    "0000001001010",
                                                    "0000001001011",
                                                    "0000001001100",
                                                    "0000001001101",
                                                    "0000001110010",
                                                    "0000001110011",
                                                    "0000001110100",
                                                    "0000001110101",
                                                    "0000001110110",
                                                    "0000001110111",
                                                    "0000001010010",
                                                    "0000001010011",
                                                    "0000001010100",
                                                    "0000001010101",
                                                    "0000001011010",
                                                    "0000001011011",
                                                    "0000001100100",
                                                    "0000001100101"};

// Make-up codes of 1792 to 2560, the same for both colours.
constexpr std::array<const char*, 13> ExtendedCodes = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111"};

// Leading zeros survive only in Length, which is why Bits alone doesn't identify a code: "0111"
// gives Length 4 and Bits 7, "00111" gives Length 5 and the same Bits.
constexpr TCode FromString(const char* S, int32_t Run) {
    TCode c{0, 0, Run};
    for (; *S != 0; ++S) {
        c.Bits = c.Bits << 1 | uint32_t(*S - '0');
        ++c.Length;
    }
    return c;
}

// The 128 entries of a colour: terminating 0-63, make-up 64-90, extended make-up 91-103, EOL 104, the
// no-operation codes 105-107 and EOL after 1 to 20 fill zeros 108-127.
using TCodeTable = std::array<TCode, 128>;

// The index fixes the run: 64 gives 64, 90 gives (90 - 63) * 64 = 1728, 91 gives 1792 and 103
// gives 1792 + 12 * 64 = 2560. The run decoders treat indices below 64 as terminating codes and
// PutRun computes indices from runs, so a changed layout must be changed there too.
TCodeTable BuildTable(const std::array<const char*, 91>& Codes) {
    TCodeTable t{};
    for (int32_t i = 0; i < 91; ++i)
        t[size_t(i)] = FromString(Codes[size_t(i)], i < 64 ? i : (i - 63) * 64);
    for (int32_t i = 0; i < 13; ++i)
        t[size_t(91 + i)] = FromString(ExtendedCodes[size_t(i)], 1792 + i * 64);
    t[EOLIndex] = TCode{12, 1, RunEOL};
    // Eight, nine or ten zeros and a one. The number of leading zeros keeps these apart from the
    // extended make-ups (seven zeros) and from EOL (eleven).
    for (int32_t i = 0; i < 3; ++i)
        t[size_t(105 + i)] = TCode{uint8_t(9 + i), 1, RunNoOp};
    // Twelve to 31 zeros and a one, so an EOL with a few fill zeros before it is found by a single
    // lookup.
    for (int32_t i = 0; i < 20; ++i)
        t[size_t(108 + i)] = TCode{uint8_t(13 + i), 1, RunEOL};
    return t;
}

// A binary decoding tree over a colour's table: a node is a leaf (its entry index) or has two children.
class TDecodeTree {
public:
    // Adds the codes bit by bit from the root, node 0. No node has the root as its child, so a
    // child index of 0 can mean "absent". The codes must be prefix-free: a leaf on the way to a
    // longer code would end Lookup early.
    explicit TDecodeTree(const TCodeTable& Table) {
        FNodes.push_back(TNode{});
        for (int32_t i = 0; i < 128; ++i) {
            const TCode& c = Table[size_t(i)];
            int32_t n = 0;
            for (int32_t b = c.Length - 1; b >= 0; --b) {
                const int32_t bit = int32_t(c.Bits >> b & 1);
                if (FNodes[size_t(n)].Child[bit] == 0) {
                    // The size before the push is the index of the new node. Nodes are linked by
                    // index because push_back may move the vector's storage.
                    FNodes[size_t(n)].Child[bit] = int32_t(FNodes.size());
                    FNodes.push_back(TNode{});
                }
                n = FNodes[size_t(n)].Child[bit];
            }
            FNodes[size_t(n)].Value = int16_t(i);
        }
    }
    // The entry whose code starts the window (its most significant bit first), or NoCode.
    int32_t Lookup(uint32_t Window) const {
        // Follows one child per window bit until a leaf is reached. A window of 32 zeros runs off
        // the tree, since even the longest code ends in a one, and gives NoCode.
        int32_t n = 0;
        for (int32_t i = 0; i < 32; ++i) {
            n = FNodes[size_t(n)].Child[Window >> 31];
            if (n == 0) return NoCode;
            if (FNodes[size_t(n)].Value != NoCode) return FNodes[size_t(n)].Value;
            Window <<= 1;
        }
        return NoCode;
    }

private:
    struct TNode {
        int16_t Value = NoCode;
        std::array<int32_t, 2> Child{0, 0};
    };
    std::vector<TNode> FNodes;
};

// The code tables and decoding trees of both colours (0 white, 1 black) and a bit-reversal table for
// fill order 2, built once on first use.
struct TCoder {
    // Must stay declared before Tree: members are initialized in declaration order and the trees
    // are built from the finished tables.
    TCodeTable Table[2];
    TDecodeTree Tree[2];
    std::array<uint8_t, 256> Reverse;

    TCoder()
        : Table{BuildTable(WhiteCodes), BuildTable(BlackCodes)}, Tree{TDecodeTree(Table[0]),
                                                                      TDecodeTree(Table[1])} {
        // Mirrors the bits of each byte value, for example 0x06 (00000110) becomes 0x60
        // (01100000).
        for (int32_t i = 0; i < 256; ++i) {
            uint8_t r = 0;
            for (int32_t b = 0; b < 8; ++b)
                if (i >> b & 1) r = uint8_t(r | 0x80 >> b);
            Reverse[size_t(i)] = r;
        }
    }
};

// A function-local static is initialized once even when several threads arrive together, and the
// object is const afterwards, so concurrent calls can share it.
const TCoder& Coder() {
    static const TCoder coder;
    return coder;
}

// ---- Two-dimensional mode codes ----

enum TMode : uint8_t {
    // The values are indices into ModeCodes, so both lists must keep the same order. The vertical
    // modes are consecutive because PutLine2D adds the offset to mdV0: -2 gives mdVL2, 3 gives
    // mdVR3.
    mdFill,
    mdPass,
    mdHorizontal,
    mdVL3,
    mdVL2,
    mdVL1,
    mdV0,
    mdVR1,
    mdVR2,
    mdVR3,
    mdExt2D,
    mdExt1D,
    mdEOL
};

// Tried in this order; the first whose bits start the window is taken.
constexpr std::array<TCode, 13> ModeCodes = {
    TCode{12, 0x000, 0}, TCode{4, 0x1, 0},   TCode{3, 0x1, 0}, TCode{7, 0x02, -3}, TCode{6, 0x02, -2},
    TCode{3, 0x2, -1},   TCode{1, 0x1, 0},   TCode{3, 0x3, 1}, TCode{6, 0x03, 2},  TCode{7, 0x03, 3},
    TCode{10, 0x0F, 0},  TCode{12, 0x0F, 0}, TCode{12, 0x1, 0}};

// Compares the top Length bits of the window with each code. A window starting 0110 fails the
// entries up to mdV0, then its top three bits equal 0x3 and give mdVR1. The Run field of the
// vertical entries holds the offset of a1 from b1.
TMode MatchMode(uint32_t Window) {
    for (size_t i = 0; i < ModeCodes.size(); ++i) {
        const TCode& c = ModeCodes[i];
        if (Window >> (32 - c.Length) == c.Bits) return TMode(i);
    }
    // Bits that start no listed code, such as 0000001000, are handled like fill: the line decoder
    // skips 12 bits or, with FillBits, searches for the next one bit.
    return mdFill;
}

// ---- Reading bits ----

// The coded bits of a strip in their fill order; bits past the end read as zeros.
class TBits {
public:
    // Null data counts as length 0, so End() is 0 and the decoding loops stop before the first
    // code. Any fill order other than 1 reads the bytes bit-reversed.
    TBits(const uint8_t* Data, size_t Length, int32_t FillOrder)
        : FData(Data), FLength(Data != nullptr ? Length : 0),
          FReverse(FillOrder != 1 ? Coder().Reverse.data() : nullptr), FEnd(int64_t(FLength) * 8) {}
    int64_t End() const { return FEnd; }
    // The 32 bits from bit position P, the bit at P most significant.
    uint32_t Window(int64_t P) const {
        if (P < 0 || P >= FEnd) return 0;
        const size_t first = size_t(P >> 3);
        // A window that starts inside a byte can touch five bytes. For P = 11, bytes 1 to 5 are
        // gathered into 40 bits; the shift by 5 drops the lowest bits and the cast to 32 bits
        // drops the top three, which lie before P.
        uint64_t v = 0;
        for (size_t i = 0; i < 5; ++i)
            v = v << 8 | Byte(first + i);
        return uint32_t(v >> (8 - (P & 7)));
    }
    int32_t Bit(int64_t P) const { return int32_t(Window(P) >> 31); }

private:
    // Gives zeros past the data, so Window can gather its five bytes near the end without a check
    // of its own.
    uint8_t Byte(size_t I) const {
        if (I >= FLength) return 0;
        return FReverse != nullptr ? FReverse[FData[I]] : FData[I];
    }
    const uint8_t* FData;
    size_t FLength;
    const uint8_t* FReverse;
    int64_t FEnd;
};

// ---- Rows ----

// The first pixel at or after From whose bit equals Bit, or Width; whole bytes of the other value are
// skipped at once.
int32_t FindPixel(const uint8_t* Row, int32_t Width, int64_t From, int32_t Bit) {
    if (From < 0) From = 0;
    // A byte holding only the other value can be passed over whole. With Row = FF F7, Width 16 and
    // Bit 0, the first byte is skipped, then the bits of F7 are tested and 12 is returned.
    const uint8_t skip = Bit != 0 ? 0x00 : 0xFF;
    int64_t x = From;
    while (x < Width) {
        if ((x & 7) == 0 && Row[x >> 3] == skip) {
            // May step beyond Width; the loop then ends and Width is returned. Padding bits after
            // the last pixel are not tested one by one, so they can't be reported as a pixel.
            x += 8;
            continue;
        }
        if ((Row[x >> 3] >> (7 - (x & 7)) & 1) == Bit) return int32_t(x);
        ++x;
    }
    return Width;
}

// Clears the bits [From, To) of a row, clipped to [0, Width).
void PaintBlack(uint8_t* Row, int32_t Width, int64_t From, int64_t To) {
    // Clipping first lets callers pass runs that overshoot the line. An empty or reversed range
    // leaves the row as it is, since all three steps below need From < To.
    From = std::max<int64_t>(From, 0);
    To = std::min<int64_t>(To, Width);
    while (From < To && (From & 7) != 0) {
        Row[From >> 3] = uint8_t(Row[From >> 3] & ~(0x80 >> (From & 7)));
        ++From;
    }
    // Whole bytes are cleared at once after the leading bits. For [3, 21) the first loop clears 3
    // to 7, memset clears one byte (8 to 15) and the last loop clears 16 to 20.
    if (To - From >= 8) {
        std::memset(Row + (From >> 3), 0, size_t((To - From) >> 3));
        From += (To - From) & ~int64_t(7);
    }
    while (From < To) {
        Row[From >> 3] = uint8_t(Row[From >> 3] & ~(0x80 >> (From & 7)));
        ++From;
    }
}

// The decoders and row encoders check this before they size, fill or scan a row from Width.
bool ValidWidth(int32_t Width) {
    return Width > 0 && Width <= MaxWidth;
}

// ---- Two-dimensional decoding ----

// The line being decoded: the position of a0, the colour of its run and where the bits stand.
struct TLine {
    uint8_t* Dest;
    const uint8_t* Ref;
    int32_t Width;
    const TBits& Bits;
    // Bit position of the next unread code. It is moved forward by the mode loop in
    // CCITT3_2D_GetLine and by Run and Uncompressed.
    int64_t C;
    // Before the first pixel, so that a black pixel 0 in the reference line can still be b1. Code
    // that paints or adds runs raises it to 0 first.
    int64_t A0 = -1;
    int32_t Black = 0;

    // b1: the first changing element of the reference line after a0 whose colour is the other one;
    // b2: the next changing element after b1.
    void ChangingElements(int64_t& B1, int64_t& B2) const {
        // Decoded rows: bit 1 white, 0 black; the colour of a run as its bit is 1 - Black.
        const int32_t own = 1 - Black;
        // Looks for a reference pixel of the current colour at or after a0, then for the change
        // away from it; b1 is therefore strictly right of a0. With reference pixels 5 to 7 black
        // in a 16-pixel line, A0 = -1 and white give b1 = 5, b2 = 8; then A0 = 5 and black give b1
        // = 8, b2 = 16.
        const int64_t q = A0 < 0 ? -1 : FindPixel(Ref, Width, A0, own);
        B1 = q >= Width ? Width : FindPixel(Ref, Width, q + 1, 1 - own);
        B2 = B1 >= Width ? Width : FindPixel(Ref, Width, B1 + 1, own);
    }
    void Paint(int64_t From, int64_t To, int32_t RunBlack) {
        // White runs need no work because the decoders fill the row with 0xFF before any run is
        // painted.
        if (RunBlack != 0) PaintBlack(Dest, Width, From, To);
    }
    // One run of a colour (make-ups add up until a terminating code); -1 when no code, a negative
    // code or the end of the data comes first.
    int64_t Run(int32_t RunBlack) {
        const TCoder& coder = Coder();
        int64_t total = 0;
        while (C < Bits.End()) {
            const int32_t i = coder.Tree[RunBlack].Lookup(Bits.Window(C));
            if (i == NoCode) return -1;
            const TCode& code = coder.Table[RunBlack][size_t(i)];
            if (code.Run < 0) return -1;
            C += code.Length;
            total += code.Run;
            if (i < 64) return total;
        }
        return -1;
    }
    // Reads both runs before painting, so a failure in either leaves A0 and the row unchanged.
    // With A0 = 10, white, and runs of 3 and 5, pixels 13 to 17 turn black and A0 becomes 18. The
    // colour stays the same because two runs were passed.
    void Horizontal() {
        const int64_t r1 = Run(Black);
        if (r1 < 0) return;
        const int64_t r2 = Run(1 - Black);
        if (r2 < 0) return;
        A0 = std::max<int64_t>(A0, 0);
        const int64_t e1 = std::min<int64_t>(A0 + r1, Width);
        const int64_t e2 = std::min<int64_t>(e1 + r2, Width);
        Paint(A0, e1, Black);
        Paint(e1, e2, 1 - Black);
        A0 = e2;
    }
    // Uncompressed mode: single black pixels after up to four whites, five whites, or an exit with
    // up to four whites and the colour of the next run.
    void Uncompressed() {
        A0 = std::max<int64_t>(A0, 0);
        while (C < Bits.End() && A0 < Width) {
            // n becomes the position of the first one bit, counted from 1, or 13 when twelve zeros
            // were seen.
            int32_t n = 1;
            while (n <= 12 && Bits.Bit(C + n - 1) == 0)
                ++n;
            // Eleven or more zeros are fill or an EOL, not image data. C is left in front of them
            // for the mode loop to handle.
            if (n > 11) return;
            C += n;
            // n - 1 whites and one black pixel: 0001 gives n = 4, so three whites are passed and
            // the fourth pixel is painted.
            if (n <= 5) {
                Paint(A0 + n - 1, A0 + n, 1);
                A0 += n;
            } else if (n == 6) {
                A0 += 5;
            } else {
                // The exit codes have six to ten zeros before the one, for zero to four whites:
                // 00000001 gives n = 8 and one white. The bit after the code is the colour of the
                // next run, 1 for black.
                A0 += n - 7;
                Black = Bits.Bit(C);
                ++C;
                break;
            }
        }
        A0 = std::min<int64_t>(A0, Width);
    }
};

} // namespace

// ---- Decoders ----

int64_t _CCITTHuffmanGetLine(uint8_t* Dest, const uint8_t* Data, size_t Length, int32_t Width,
                             int64_t StartBit, int32_t FillOrder) {
    if (!ValidWidth(Width)) return StartBit;
    std::memset(Dest, 0xFF, RowBytes(Width));
    const TCoder& coder = Coder();
    const TBits bits(Data, Length, FillOrder);
    // s equals b only while nothing but skipped bits and EOLs has been read. This is how an EOL
    // before the first code is told from one that ends the line.
    int64_t b = std::max<int64_t>(StartBit, 0), s = b, x = 0;
    int32_t black = 0;
    bool makeup = false;
    // After a make-up the loop goes on even when x has reached Width, because its terminating code
    // is still to come. A white line of 1728 pixels is the make-up for 1728 plus the code for a
    // run of 0; stopping early would leave that code for the next line.
    while ((x < Width || makeup) && b < bits.End()) {
        const int32_t i = coder.Tree[black].Lookup(bits.Window(b));
        if (i == NoCode) {
            // Resynchronizes by one bit. Moving s along keeps s == b for stray bits before the
            // first code; once a code was read, s stays behind.
            ++b;
            ++s;
            continue;
        }
        const TCode& code = coder.Table[black][size_t(i)];
        b += code.Length;
        if (code.Run == RunEOL) {
            // An EOL before any run only introduces the line, so decoding goes on. A later one
            // ends the line early: a black run still open is painted to the right edge, and the
            // EOL counts as consumed.
            if (b - code.Length == s) {
                s = b;
                continue;
            }
            if (black != 0) PaintBlack(Dest, Width, x, Width);
            break;
        }
        if (code.Run == RunNoOp) continue;
        if (black != 0) PaintBlack(Dest, Width, x, x + code.Run);
        x += code.Run;
        makeup = i > 63;
        // Only a terminating code completes a run, so the colour stays put after a make-up.
        if (i < 64) black = 1 - black;
    }
    // The last code may be completed by zeros read past the end, so the position is cut back to
    // the end of the data, or to StartBit if that was already beyond it.
    return std::min(b, std::max(bits.End(), StartBit));
}

int32_t CCITTHuffmanGetLine(uint8_t* Dest, const uint8_t* Data, size_t Length, int32_t Width,
                            int32_t FillOrder) {
    const int64_t b = _CCITTHuffmanGetLine(Dest, Data, Length, Width, 0, FillOrder);
    // Rows start on whole bytes here: 13 bits used count as 2 bytes. The minimum of 1 lets a
    // caller that steps by the result move on while data remains, and the limit of Length gives 0
    // for empty data.
    const int64_t used = (b + 7) / 8;
    return int32_t(std::min<int64_t>(Length, std::max<int64_t>(used, 1)));
}

int64_t CCITT3_2D_GetLine(uint8_t* Dest, const uint8_t* Data, size_t Length, int32_t Width, uint8_t* RefLine,
                          int64_t StartBit, int32_t FillOrder, bool FillBits) {
    if (!ValidWidth(Width)) return StartBit;
    std::memset(Dest, 0xFF, RowBytes(Width));
    const TBits bits(Data, Length, FillOrder);
    std::vector<uint8_t> white;
    // Without a reference line the row is coded against an imaginary white one, which is all ones
    // in decoded rows.
    if (RefLine == nullptr) white.assign(RowBytes(Width), 0xFF);
    TLine line{Dest, RefLine != nullptr ? RefLine : white.data(), Width, bits,
               std::max<int64_t>(StartBit, 0)};
    // True until a mode or an EOL was handled, so only an EOL at the start of the line is taken as
    // its introduction.
    bool first = true;
    while (line.A0 < Width && line.C < bits.End()) {
        const int64_t start = line.C;
        TMode mode = MatchMode(bits.Window(start));
        line.C += ModeCodes[mode].Length;
        if (mode == mdFill) {
            // The 12 bits were already added to C, so plain fill is skipped in steps of 12.
            if (!FillBits) continue;
            // Fill zeros and the EOL they lead to.
            line.C = start;
            while (line.C < bits.End() && bits.Bit(line.C) == 0)
                ++line.C;
            ++line.C;
            mode = mdEOL;
        }
        if (mode == mdEOL) {
            if (first) {
                first = false;
                // The bit after the EOL tells how the line is coded: 1 means one-dimensional, and
                // the Huffman decoder takes over the whole row; 0 means that two-dimensional modes
                // follow.
                const int32_t tag = bits.Bit(line.C);
                ++line.C;
                if (tag == 1) {
                    line.C = _CCITTHuffmanGetLine(Dest, Data, Length, Width, line.C, FillOrder);
                    line.A0 = Width;
                }
                continue;
            }
            // An EOL inside the line ends it and starts the next one.
            line.Paint(line.A0, Width, line.Black);
            // Steps back before the EOL and any fill zeros, so that the next call finds them at
            // its start and reads the tag bit.
            line.C = start;
            line.A0 = Width;
            break;
        }
        first = false;
        int64_t b1 = 0, b2 = 0;
        // Needs the raw A0, which may be -1; the copy raised to 0 is for painting only.
        line.ChangingElements(b1, b2);
        const int64_t a0 = std::max<int64_t>(line.A0, 0);
        switch (mode) {
        case mdPass:
            // Passes over b1 and b2 without a colour change, so the run goes on and a later mode
            // supplies its end.
            line.Paint(a0, b2, line.Black);
            line.A0 = std::max(a0, b2);
            break;
        case mdHorizontal:
            line.Horizontal();
            break;
        case mdExt2D:
        case mdExt1D:
            line.Uncompressed();
            break;
        default: {
            // Vertical modes: a1 = b1 + offset, kept within the line and never behind a0.
            const int64_t a1 = std::clamp<int64_t>(b1 + ModeCodes[mode].Run, a0, Width);
            line.Paint(a0, a1, line.Black);
            line.A0 = a1;
            line.Black = 1 - line.Black;
            break;
        }
        }
    }
    // Makes this row the reference for the next call, so the lines of an image must be decoded in
    // order with the same buffer, which must hold RowBytes(Width) bytes.
    if (RefLine != nullptr) std::memcpy(RefLine, Dest, RowBytes(Width));
    return std::min(line.C, std::max(bits.End(), StartBit));
}

// ---- Encoders ----

namespace {

// Appends Length bits (right-aligned in Bits) at bit BitPos, most significant first.
void PutBits(std::vector<uint8_t>& Buffer, int64_t& BitPos, uint32_t Bits, int32_t Length) {
    const size_t need = size_t((BitPos + Length + 7) >> 3);
    // Doubling keeps repeated appends cheap, so the buffer may be longer than the bits used; Flush
    // trims it. New bytes are zero, and since only one bits are stored below, everything after
    // BitPos has to be zero. Four bits 1011 at position 6 set 0x02 in byte 0 and 0xC0 in byte 1.
    if (Buffer.size() < need) Buffer.resize(std::max(need, Buffer.size() * 2), 0);
    for (int32_t i = Length - 1; i >= 0; --i) {
        if (Bits >> i & 1)
            Buffer[size_t(BitPos >> 3)] = uint8_t(Buffer[size_t(BitPos >> 3)] | 0x80 >> (BitPos & 7));
        ++BitPos;
    }
}

void PutCode(std::vector<uint8_t>& Buffer, int64_t& BitPos, const TCode& Code) {
    PutBits(Buffer, BitPos, Code.Bits, Code.Length);
}

// A run of one colour: 2560 make-ups while more than 2560 is left, a make-up of the remaining whole
// 64s, then the terminating code.
void PutRun(std::vector<uint8_t>& Buffer, int64_t& BitPos, int64_t Run, int32_t Black) {
    const TCodeTable& t = Coder().Table[Black];
    // Exactly 2560 is left to the step below: m = 40 gives index 91 + 12 = 103, followed by the
    // code for 0.
    while (Run > 2560) {
        PutCode(Buffer, BitPos, t[103]);
        Run -= 2560;
    }
    if (Run >= 64) {
        const int64_t m = Run / 64;
        // Make-ups up to 1728 (m = 27) lie at 63 + m, longer ones from 91 on. A run of 200 has m =
        // 3, index 66 for 192, and leaves 8 for the terminating code.
        PutCode(Buffer, BitPos, t[size_t(m <= 27 ? 63 + m : 91 + (m - 28))]);
        Run %= 64;
    }
    // Written even when nothing is left, because the decoder adds up make-ups until a terminating
    // code arrives.
    PutCode(Buffer, BitPos, t[size_t(Run)]);
}

void PutEOL(std::vector<uint8_t>& Buffer, int64_t& BitPos) {
    PutBits(Buffer, BitPos, 1, 12);
}

// The two-dimensional code of Row against Ref (both bit 1 = black).
void PutLine2D(const uint8_t* Row, const uint8_t* Ref, int32_t Width, std::vector<uint8_t>& Buffer,
               int64_t& BitPos) {
    // The line starts as if a white pixel stood before it, so the first a1 and b1 are searched
    // from pixel 0 itself; later searches start after a0. A white row against a white reference
    // has a1 = b1 = Width and takes the single bit of mdV0.
    int64_t a0 = 0;
    int32_t black = 0;
    int64_t a1 = FindPixel(Row, Width, 0, 1);
    int64_t b1 = FindPixel(Ref, Width, 0, 1);
    while (a0 < Width) {
        const int64_t b2 = b1 >= Width ? Width : FindPixel(Ref, Width, b1 + 1, black);
        // The reference has a whole run that ends before a1, so a0 moves below b2 in the same
        // colour. This test must precede the vertical one, which would otherwise take cases where
        // b1 is within three pixels of a1.
        if (b2 < a1) {
            PutCode(Buffer, BitPos, ModeCodes[mdPass]);
            a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            // The offset selects the mode: a1 two pixels right of b1 gives mdVR2.
            PutCode(Buffer, BitPos, ModeCodes[size_t(mdV0 + (a1 - b1))]);
            a0 = a1;
            black = 1 - black;
        } else {
            const int64_t a2 = a1 >= Width ? Width : FindPixel(Row, Width, a1 + 1, black);
            PutCode(Buffer, BitPos, ModeCodes[mdHorizontal]);
            PutRun(Buffer, BitPos, a1 - a0, black);
            PutRun(Buffer, BitPos, a2 - a1, 1 - black);
            a0 = a2;
        }
        if (a0 >= Width) break;
        a1 = FindPixel(Row, Width, a0 + 1, 1 - black);
        // The same search as TLine::ChangingElements, with the bit values swapped because 1 is
        // black here. Both sides must find the same b1, or the decoded line drifts from the
        // encoded one.
        const int64_t q = FindPixel(Ref, Width, a0, black);
        b1 = q >= Width ? Width : FindPixel(Ref, Width, q + 1, 1 - black);
    }
}

// A line under construction: the carried bits first, then the codes; whole bytes are written and
// the rest carried.
struct TLineBuffer {
    std::vector<uint8_t> Bytes;
    int64_t BitPos = 0;

    TLineBuffer(int32_t Width, uint8_t CarryByte, int32_t CarryBits) {
        Bytes.reserve(RowBytes(Width) * 2 + 8);
        // The carried bits sit at the top of CarryByte and PutBits wants them right-aligned: 0xA0
        // with 3 bits becomes 101. With no bits carried, nothing is appended.
        PutBits(Bytes, BitPos, uint32_t(CarryByte) >> (8 - std::clamp(CarryBits, 0, 7)),
                std::clamp(CarryBits, 0, 7));
    }
    void Flush(TStream* Stream, bool& Abort, uint8_t& CarryByte, int32_t& CarryBits, bool Pad) {
        // Rounds up to a whole byte; the added bits are zeros and nothing is left to carry.
        if (Pad) BitPos = (BitPos + 7) & ~int64_t(7);
        // Drops the slack from doubling. At BitPos 21 three bytes remain, two are written and the
        // third is carried with 5 valid bits.
        Bytes.resize(size_t((BitPos + 7) >> 3), 0);
        const size_t whole = size_t(BitPos >> 3);
        if (whole > 0) Pxutils::SafeStreamWrite(Stream, Abort, Bytes.data(), int32_t(whole));
        CarryBits = int32_t(BitPos & 7);
        // On a byte boundary there is no byte at index whole, so it is read only when bits are
        // left over.
        CarryByte = CarryBits != 0 ? Bytes[whole] : 0;
    }
};

} // namespace

void _CCITTHuffmanPutLine(const uint8_t* Row, int32_t Width, std::vector<uint8_t>& Buffer, int64_t& BitPos) {
    if (!ValidWidth(Width)) return;
    int64_t x = 0;
    int32_t black = 0;
    // Runs alternate starting with white, so a row whose first pixel is black begins with a white
    // run of 0. The runs add up to Width, which lets the decoder stop without an EOL.
    while (x < Width) {
        const int64_t next = FindPixel(Row, Width, x, 1 - black);
        PutRun(Buffer, BitPos, next - x, black);
        x = next;
        black = 1 - black;
    }
}

void CCITTHuffmanPutLine(const uint8_t* Row, int32_t Width, TStream* Stream, bool& Abort) {
    uint8_t carry = 0;
    int32_t carryBits = 0;
    // Each row starts with an empty carry and is padded at the end, matching CCITTHuffmanGetLine,
    // which counts whole bytes per row.
    TLineBuffer line(Width, 0, 0);
    _CCITTHuffmanPutLine(Row, Width, line.Bytes, line.BitPos);
    line.Flush(Stream, Abort, carry, carryBits, true);
}

void CCITTHuffmanPutLineG3(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& CarryByte,
                           int32_t& CarryBits, bool& Abort) {
    TLineBuffer line(Width, CarryByte, CarryBits);
    if (Row != nullptr) {
        PutEOL(line.Bytes, line.BitPos);
        _CCITTHuffmanPutLine(Row, Width, line.Bytes, line.BitPos);
    }
    // Rows follow each other without padding; the last bits wait in the caller's carry, which must
    // be passed on unchanged. A closing call with a null Row writes them out, padded with zeros.
    line.Flush(Stream, Abort, CarryByte, CarryBits, Row == nullptr);
}

void CCITTHuffmanPutLineG32D(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& CarryByte,
                             int32_t& CarryBits, std::vector<uint8_t>& RefLine, bool& Abort) {
    TLineBuffer line(Width, CarryByte, CarryBits);
    PutEOL(line.Bytes, line.BitPos);
    if (Row == nullptr) {
        // Forgetting the reference makes the next row start over with one-dimensional coding.
        RefLine.clear();
        line.Flush(Stream, Abort, CarryByte, CarryBits, true);
        return;
    }
    if (ValidWidth(Width)) {
        const size_t n = RowBytes(Width);
        // Without a reference of sufficient length the row is coded one-dimensionally with tag bit
        // 1; the rows after it use tag 0 and the row before them. CCITT3_2D_GetLine reads this tag
        // after the EOL.
        if (RefLine.size() < n) {
            PutBits(line.Bytes, line.BitPos, 1, 1);
            _CCITTHuffmanPutLine(Row, Width, line.Bytes, line.BitPos);
        } else {
            PutBits(line.Bytes, line.BitPos, 0, 1);
            PutLine2D(Row, RefLine.data(), Width, line.Bytes, line.BitPos);
        }
        RefLine.assign(Row, Row + n);
    }
    line.Flush(Stream, Abort, CarryByte, CarryBits, false);
}

void CCITTHuffmanPutLineG4(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& CarryByte,
                           int32_t& CarryBits, std::vector<uint8_t>& RefLine, bool& Abort) {
    TLineBuffer line(Width, CarryByte, CarryBits);
    if (Row == nullptr) {
        // Rows carry no EOL in this format, so two in a row mark the end of the data; padding then
        // empties the carry.
        PutEOL(line.Bytes, line.BitPos);
        PutEOL(line.Bytes, line.BitPos);
        RefLine.clear();
        line.Flush(Stream, Abort, CarryByte, CarryBits, true);
        return;
    }
    if (ValidWidth(Width)) {
        const size_t n = RowBytes(Width);
        // The first row is coded against a white line, which is all zeros here because a one bit
        // is black in the encoders' rows.
        if (RefLine.size() < n) RefLine.assign(n, 0);
        PutLine2D(Row, RefLine.data(), Width, line.Bytes, line.BitPos);
        RefLine.assign(Row, Row + n);
    }
    line.Flush(Stream, Abort, CarryByte, CarryBits, false);
}

} // namespace Pxccitt
