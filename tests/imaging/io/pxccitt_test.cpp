// The bilevel line coders: run codes and hand-built lines against the code tables, round trips of every
// coding at narrow and odd widths, and strips exchanged with libtiff's tools (tiffcp, fax2tiff) and
// ImageMagick in both directions.
#include "imaging/io/pxccitt.h"
#include "imaging/io/pxcodecio.h"
#include "pxcodec_fixtures.h"

#include <random>

namespace pxccitt_test {

namespace {

using namespace Pxccitt;

// A bilevel picture with bit 1 = black, as the encoders take it.
struct TPic {
    int32_t W = 0;
    int32_t H = 0;
    // Rows lie one after another, RowBytes(W) bytes each, leftmost pixel in the top bit. A new
    // picture is all zero and so all white. The spare bits after the last pixel are kept at 0,
    // which Top relies on when it tests whole bytes.
    std::vector<uint8_t> Bits;

    TPic() = default;
    TPic(int32_t Width, int32_t Height) : W(Width), H(Height), Bits(RowBytes(Width) * size_t(Height), 0) {}
    uint8_t* Row(int32_t Y) { return Bits.data() + RowBytes(W) * size_t(Y); }
    const uint8_t* Row(int32_t Y) const { return Bits.data() + RowBytes(W) * size_t(Y); }
    bool Black(int32_t X, int32_t Y) const { return (Row(Y)[X >> 3] >> (7 - (X & 7)) & 1) != 0; }
    void Set(int32_t X, int32_t Y, bool B) {
        uint8_t& c = Row(Y)[X >> 3];
        // The shift binds before the | and the &: for X = 10 the mask is 0x80 >> 2 = 0x20 in byte
        // 1.
        c = uint8_t(B ? c | 0x80 >> (X & 7) : c & ~(0x80 >> (X & 7)));
    }
};

// The first differing pixel, for messages; empty when the pictures are equal.
std::string Difference(const TPic& A, const TPic& B) {
    // Sizes are compared first, since the pixel loop walks A's size and would read outside a
    // smaller B.
    if (A.W != B.W || A.H != B.H)
        return std::to_string(A.W) + "x" + std::to_string(A.H) + " against " + std::to_string(B.W) + "x" +
               std::to_string(B.H);
    for (int32_t y = 0; y < A.H; ++y)
        for (int32_t x = 0; x < A.W; ++x)
            if (A.Black(x, y) != B.Black(x, y)) return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return {};
}

// A fax-like test picture: rows of random runs (short ones and some longer than 2560), rows that repeat
// the one above shifted by up to three pixels (vertical modes), the one above with an extra hole (pass
// modes), alternating pixels, all black and all white rows.
TPic TestPicture(int32_t W, int32_t H, uint32_t Seed) {
    TPic p(W, H);
    // The raw generator with % gives the same picture for the same size and seed on every standard
    // library; the standard distributions would not promise that.
    std::mt19937 rng(Seed);
    for (int32_t y = 0; y < H; ++y) {
        // Rows run in cycles of nine: 0 alternates, 1 is black, 2 is white, 3, 6 and 8 are random
        // runs, 4 copies 3, 5 copies 4 and 7 copies 6. The copies need the row above finished, so
        // rows are built top to bottom.
        const int32_t kind = y % 9;
        if (kind == 0) {
            for (int32_t x = 0; x < W; ++x)
                p.Set(x, y, (x & 1) != 0);
        } else if (kind == 1) {
            for (int32_t x = 0; x < W; ++x)
                p.Set(x, y, true);
        } else if (kind == 2) {
            // all white
        } else if ((kind == 4 || kind == 5 || kind == 7) && y > 0) {
            // The shift lies in -3..3, the reach of the vertical modes; a positive one moves the
            // row to the right.
            const int32_t shift = int32_t(rng() % 7) - 3;
            for (int32_t x = 0; x < W; ++x) {
                // With a shift of 2, pixel 5 takes pixel 3 of the row above. Pixels that would
                // come from outside the row turn white.
                const int32_t s = x - shift;
                p.Set(x, y, s >= 0 && s < W && p.Black(s, y - 1));
            }
            // The chosen pixel may already be white; the row then stays a plain shifted copy.
            if (kind == 7 && W > 4) p.Set(int32_t(rng() % uint32_t(W)), y, false);
        } else {
            // A row that starts black makes the one-dimensional coders begin with a white run of
            // 0.
            bool black = rng() % 2 == 0;
            for (int32_t x = 0; x < W;) {
                const uint32_t r = rng() % 16;
                // One run in sixteen may reach 5199 pixels, three in sixteen 299, the others 69. A
                // run of 0 is allowed: the colour still flips, so the runs on both sides of it
                // join into one.
                const int32_t run = r == 0  ? int32_t(rng() % 5200)
                                    : r < 4 ? int32_t(rng() % 300)
                                            : int32_t(rng() % 70);
                // The inner loop moves x along with i, which is why the outer loop has no step of
                // its own; the test on W cuts the last run at the row's end.
                for (int32_t i = 0; i < run && x < W; ++i, ++x)
                    p.Set(x, y, black);
                black = !black;
            }
        }
    }
    return p;
}

// The order matters: KindName uses the value as an index, and the test with damaged strips casts
// 0..3 to this type.
enum TKind { kdMH, kdG31D, kdG32D, kdG4 };
const char* KindName(TKind K) {
    static const char* names[] = {"Modified Huffman", "Group 3 1-D", "Group 3 2-D", "Group 4"};
    return names[K];
}

// The coded rows [Y0, Y1) of a picture as one strip.
std::vector<uint8_t> Encode(const TPic& P, TKind Kind, int32_t Y0 = 0, int32_t Y1 = -1) {
    if (Y1 < 0) Y1 = P.H;
    TMemoryStream s;
    bool abort = false;
    // State that the Group 3 and Group 4 coders hand from line to line: the bits of an unfinished
    // byte, their number, and the reference row. It starts empty here, so each call of Encode
    // yields a strip that decodes by itself.
    uint8_t carry = 0;
    int32_t carryBits = 0;
    std::vector<uint8_t> ref;
    // The loop runs one step past the last row on purpose. That step passes a null row, which
    // tells the coders with carried bits to write their closing codes and the last partial byte.
    // Stopping at Y1 - 1 would lose the end of the strip.
    for (int32_t y = Y0; y <= Y1; ++y) {
        const uint8_t* row = y < Y1 ? P.Row(y) : nullptr;
        switch (Kind) {
        case kdMH:
            // Modified Huffman carries no bits between lines, so it has nothing to finish and
            // skips the null row.
            if (row != nullptr) CCITTHuffmanPutLine(row, P.W, &s, abort);
            break;
        case kdG31D:
            CCITTHuffmanPutLineG3(row, P.W, &s, carry, carryBits, abort);
            break;
        case kdG32D:
            CCITTHuffmanPutLineG32D(row, P.W, &s, carry, carryBits, ref, abort);
            break;
        case kdG4:
            CCITTHuffmanPutLineG4(row, P.W, &s, carry, carryBits, ref, abort);
            break;
        }
    }
    EXPECT_FALSE(abort);
    // The final null call must also clear the reference row. The two one-dimensional kinds never
    // touch it, so for them this holds trivially.
    EXPECT_TRUE(ref.empty());
    return StreamBytes(s);
}

// Rows decoded from one strip the way the TIFF reader drives the decoders, turned into bit 1 = black.
void DecodeInto(TPic& P, int32_t Y0, int32_t Rows, const std::vector<uint8_t>& Strip, TKind Kind,
                int32_t FillOrder) {
    const size_t n = RowBytes(P.W);
    // The row above the first one counts as all white, and for the decoders a 1 bit is white. The
    // two-dimensional decoder replaces this with each row it decodes, so the same buffer has to be
    // passed for the whole strip.
    std::vector<uint8_t> ref(n, 0xFF);
    // Group 3 and Group 4 lines may start in the middle of a byte, so their position counts bits.
    // Modified Huffman lines start on a byte, and their decoder returns the number of bytes used.
    int64_t bit = 0;
    size_t byte = 0;
    // The test on P.H cuts the last strip: with 37 rows in strips of 16, the third strip holds 5.
    for (int32_t y = Y0; y < Y0 + Rows && y < P.H; ++y) {
        uint8_t* row = P.Row(y);
        switch (Kind) {
        case kdMH:
            // Both uses of min keep the pointer within the strip and let the remaining size fall
            // to 0 when damaged or short data has been used up.
            byte += size_t(CCITTHuffmanGetLine(row, Strip.data() + std::min(byte, Strip.size()),
                                               Strip.size() - std::min(byte, Strip.size()), P.W, FillOrder));
            break;
        case kdG31D:
            bit = _CCITTHuffmanGetLine(row, Strip.data(), Strip.size(), P.W, bit, FillOrder);
            break;
        case kdG32D:
        case kdG4:
            bit = CCITT3_2D_GetLine(row, Strip.data(), Strip.size(), P.W, ref.data(), bit, FillOrder,
                                    Kind == kdG32D);
            break;
        }
        // The decoders write 1 for white and TPic holds 1 for black, so every byte is flipped.
        for (size_t i = 0; i < n; ++i)
            row[i] = uint8_t(~row[i]);
        // Clears the spare bits after the last pixel, which the flip may have set. For a width of
        // 13, 0xFF00 >> 5 leaves 0xF8 in the low byte and keeps the five pixels of the last byte.
        if (P.W % 8 != 0) row[n - 1] = uint8_t(row[n - 1] & (0xFF00 >> (P.W % 8)));
    }
}

TPic Decode(const std::vector<uint8_t>& Strip, int32_t W, int32_t H, TKind Kind, int32_t FillOrder = 1) {
    TPic p(W, H);
    DecodeInto(p, 0, H, Strip, Kind, FillOrder);
    return p;
}

// Mirrors each byte, turning fill order 1 into 2 and back: 0x13 becomes 0xC8. The argument is a
// copy, so the caller's strip stays as it was.
std::vector<uint8_t> Reversed(std::vector<uint8_t> Bytes) {
    for (uint8_t& b : Bytes) {
        uint8_t r = 0;
        for (int32_t i = 0; i < 8; ++i)
            if (b >> i & 1) r = uint8_t(r | 0x80 >> i);
        b = r;
    }
    return Bytes;
}

// Bits written as a string of '0' and '1' (spaces ignored), zero-padded to whole bytes.
std::vector<uint8_t> FromBits(const std::string& S) {
    std::vector<uint8_t> r;
    // Counts the bits taken, not the characters, so spaces do not shift the bytes: "0111 10" gives
    // the single byte 0x78.
    int32_t n = 0;
    for (char c : S) {
        if (c != '0' && c != '1') continue;
        if (n % 8 == 0) r.push_back(0);
        if (c == '1') r.back() = uint8_t(r.back() | 0x80 >> (n % 8));
        ++n;
    }
    return r;
}
// Count must not exceed the bits in Bytes; nothing here checks it.
std::string ToBits(const std::vector<uint8_t>& Bytes, int64_t Count) {
    std::string r;
    for (int64_t i = 0; i < Count; ++i)
        r += (Bytes[size_t(i >> 3)] >> (7 - (i & 7)) & 1) != 0 ? '1' : '0';
    return r;
}

// A decoded row (bit 1 = white) written as '.' for white and '#' for black.
std::string Look(const uint8_t* Row, int32_t W) {
    std::string r;
    for (int32_t x = 0; x < W; ++x)
        r += (Row[x >> 3] >> (7 - (x & 7)) & 1) != 0 ? '.' : '#';
    return r;
}

// ---- Run codes and hand-built lines ----

TEST(PxCcitt, LongWhiteRunCodesAsTwoMakeUpsAndATerminatingCode) {
    TPic p(5000, 1);
    std::vector<uint8_t> buf;
    int64_t pos = 0;
    // The position counts bits and is not rounded up to a byte: 12 + 12 + 5 = 29 here, and the
    // decoder below has to stop at the same bit.
    _CCITTHuffmanPutLine(p.Row(0), p.W, buf, pos);
    // 2560, 2432 (extended make-ups) and white 8.
    EXPECT_EQ(ToBits(buf, pos), "000000011111"
                                "000000011101"
                                "10011");
    std::vector<uint8_t> row(RowBytes(5000));
    EXPECT_EQ(_CCITTHuffmanGetLine(row.data(), buf.data(), buf.size(), 5000, 0, 1), pos);
    EXPECT_EQ(Look(row.data(), 5000), std::string(5000, '.'));
}

TEST(PxCcitt, OneDimensionalLinesDecodeFromHandBuiltCodes) {
    const std::string eol = "000000000001";
    // End includes what is skipped before the line: two EOLs of 12 bits and a line of 4 + 2 + 6
    // bits give 36. A run that is a multiple of 64 still needs a terminating code, so white 1728
    // is 9 bits of make-up and 8 bits for white 0, together 17.
    struct TCase {
        const char* What;
        std::string Bits;
        int32_t Width;
        std::string Row;
        int64_t End; // bit position after the line
    } cases[] = {
        {"one terminating code", "01000", 11, std::string(11, '.'), 5},
        {"make-up and terminating", "010011011 00110101", 1728, std::string(1728, '.'), 17},
        {"runs white 2, black 3, white 1", "0111 10 000111", 6, "..###.", 12},
        {"a row starting black has a white run of 0", "00110101 11 0111", 4, "##..", 14},
        {"EOLs before the first code are skipped", eol + eol + "0111 10 000111", 6, "..###.", 36},
        {"fill zeros before the EOL", "0000000" + eol + "0111 10 000111", 6, "..###.", 31},
        {"an EOL inside a black run ends the line black", "0111" + eol, 8, "..######", 16},
        {"an EOL inside a white run ends the line white", "0111 10" + eol, 9, "..###....", 18},
        {"a no-operation code only moves on", "000000001 0111 10 000111", 6, "..###.", 21},
    };
    for (const TCase& c : cases) {
        // FromBits pads with zeros to a whole byte, so an exact End also shows that the decoder
        // leaves the bits after the line unread.
        const std::vector<uint8_t> data = FromBits(c.Bits);
        std::vector<uint8_t> row(RowBytes(c.Width));
        const int64_t end = _CCITTHuffmanGetLine(row.data(), data.data(), data.size(), c.Width, 0, 1);
        EXPECT_EQ(Look(row.data(), c.Width), c.Row) << c.What;
        EXPECT_EQ(end, c.End) << c.What;
        // The same line from bit-reversed bytes with fill order 2.
        const std::vector<uint8_t> rev = Reversed(data);
        // Wipes the first result, so that a second decode that writes nothing cannot pass on
        // leftover pixels.
        std::fill(row.begin(), row.end(), 0);
        EXPECT_EQ(_CCITTHuffmanGetLine(row.data(), rev.data(), rev.size(), c.Width, 0, 2), c.End) << c.What;
        EXPECT_EQ(Look(row.data(), c.Width), c.Row) << c.What << " (fill order 2)";
    }
}

TEST(PxCcitt, TwoDimensionalLinesDecodeFromHandBuiltCodes) {
    const std::string eol = "000000000001";
    // Traced for "VL3, VL3, pass, V0": the reference turns black at 5 and white at 7, so the first
    // two codes put the changes at 2 and 4. The pass then jumps beyond the reference's black run
    // to 7, and V0 ends the white run at 8. Pixels 2 and 3 are black.
    struct TCase {
        const char* What;
        std::string Ref;
        std::string Bits;
        bool FillBits;
        std::string Row;
    } cases[] = {
        {"V0 twice copies the reference", "..##....", "1 1 1", false, "..##...."},
        {"VR1, V0, V0", "..##....", "011 1 1", false, "...#...."},
        {"V0, VL1, V0", "..##....", "1 010 1", false, "..#....."},
        {"VR3, V0", "..##....", "0000011 1", false, ".....###"},
        {"VL3, VL3, pass, V0", ".....##.", "0000010 0000010 0001 1", false, "..##...."},
        {"pass over a black bar, then horizontal", ".##.....", "0001 001 0111 11", false, ".....##."},
        {"horizontal runs are clipped to the line", "........", "001 10011 0011", false, "........"},
        {"a horizontal black run past the end is clipped", "........", "001 0111 000101", false, "..######"},
        {"a vertical mode past the end is clipped", "......##", "1 0000011", false, "......##"},
        {"G3 line: EOL and tag 1 read one dimension", "########", eol + "1 0111 11 1011", false, "..##...."},
        {"G3 line: EOL and tag 0 read two dimensions", "..##....", eol + "0 1 1 1", false, "..##...."},
        {"fill zeros before the EOL", "..##....", "00000" + eol + "0 1 1 1", true, "..##...."},
        {"an EOL inside a black run ends the line black", "....##..", "010" + eol, true, "...#####"},
        {"uncompressed mode paints its black pixels", "........", "0000001111 1 01 0001 00000010", false,
         "#.#...#."},
        {"uncompressed mode exit with tag 1 continues black", "........", "0000001111 001 0000001 1 1", false,
         "..######"},
    };
    for (const TCase& c : cases) {
        // The reference string also sets the width of the line.
        const int32_t w = int32_t(c.Ref.size());
        // Starts all white and clears a bit for each '#', as the decoder takes 1 for white.
        std::vector<uint8_t> ref(RowBytes(w), 0xFF);
        for (int32_t x = 0; x < w; ++x)
            if (c.Ref[size_t(x)] == '#')
                ref[size_t(x >> 3)] = uint8_t(ref[size_t(x >> 3)] & ~(0x80 >> (x & 7)));
        for (int32_t fillOrder : {1, 2}) {
            std::vector<uint8_t> data = FromBits(c.Bits);
            if (fillOrder == 2) data = Reversed(data);
            // The decoder overwrites its reference row, so each fill order works on a fresh copy.
            std::vector<uint8_t> row(RowBytes(w)), r = ref;
            CCITT3_2D_GetLine(row.data(), data.data(), data.size(), w, r.data(), 0, fillOrder, c.FillBits);
            EXPECT_EQ(Look(row.data(), w), c.Row) << c.What << ", fill order " << fillOrder;
            EXPECT_EQ(Look(r.data(), w), c.Row) << c.What << ": the reference line follows";
        }
    }
}

// ---- Round trips ----

TEST(PxCcitt, EveryCodingRoundTripsAtNarrowOddAndWideWidths) {
    // The widths sit around the places where coding changes: byte edges (7, 8, 9), the longest
    // terminating code and the first make-up code (63, 64, 65), and the longest make-up code. A
    // black row of 2561 needs 2560 + 1, one of 5001 needs 2560 + 2432 + 9.
    for (int32_t w : {1, 2, 3, 5, 7, 8, 9, 13, 15, 17, 31, 63, 64, 65, 200, 1728, 2561, 5001}) {
        const TPic p = TestPicture(w, 40, uint32_t(w));
        for (TKind k : {kdMH, kdG31D, kdG32D, kdG4}) {
            const std::vector<uint8_t> strip = Encode(p, k);
            EXPECT_EQ(Difference(Decode(strip, w, p.H, k), p), "") << KindName(k) << ", width " << w;
            EXPECT_EQ(Difference(Decode(Reversed(strip), w, p.H, k, 2), p), "")
                << KindName(k) << ", width " << w << ", fill order 2";
        }
    }
}

TEST(PxCcitt, GroupThreeLinesStartWithAnEolAndStripsEndOnAByte) {
    TPic p(3, 2); // white, then black
    for (int32_t x = 0; x < 3; ++x)
        p.Set(x, 1, true);
    const std::string eol = "000000000001";
    // One-dimensional: EOL + white 3 per line, the last partial byte written by the final call.
    std::vector<uint8_t> g3 = Encode(p, kdG31D);
    // The second line starts black, so it opens with a white run of 0 (00110101) before black 3
    // (10). The codes take 12 + 4 + 12 + 8 + 2 = 38 bits, and two zeros fill the fifth byte.
    EXPECT_EQ(ToBits(g3, int64_t(g3.size()) * 8), eol + "1000" + eol +
                                                      "00110101"
                                                      "10" +
                                                      "00");
    // Two-dimensional: tag 1 and white 3, then tag 0, VL3 (black from 0) and V0; a closing EOL.
    std::vector<uint8_t> g32 = Encode(p, kdG32D);
    // The reference row is all white, so its next change counts as lying at the line's end, 3. VL3
    // moves that back to 0, where black begins, and V0 ends the black run at 3. The 50 bits get
    // six zeros to make 7 bytes.
    EXPECT_EQ(ToBits(g32, int64_t(g32.size()) * 8), eol + "1" + "1000" + eol + "0" +
                                                        "0000010"
                                                        "1" +
                                                        eol + "000000");
    // Group 4 ends with two EOLs and zero bits to the byte boundary.
    std::vector<uint8_t> g4 = Encode(p, kdG4);
    const std::string bits = ToBits(g4, int64_t(g4.size()) * 8);
    // Searching from the back finds the closing pair of EOLs, 24 bits long; whatever follows can
    // then only be padding.
    const size_t tail = bits.rfind(eol + eol);
    // Without the pair, the arithmetic on tail below would be meaningless, so the test stops here.
    ASSERT_NE(tail, std::string::npos);
    EXPECT_EQ(bits.substr(tail + 24), std::string(bits.size() - tail - 24, '0'));
    // Fewer than 8 bits of padding means that no whole empty byte was added.
    EXPECT_LT(bits.size() - tail - 24, 8u);
}

TEST(PxCcitt, AShortWriteSetsTheAbortFlag) {
    const TPic p = TestPicture(300, 4, 1);
    for (TKind k : {kdMH, kdG31D, kdG32D, kdG4}) {
        TFullStream s(10);
        bool abort = false;
        uint8_t carry = 0;
        int32_t carryBits = 0;
        std::vector<uint8_t> ref;
        // The lines are fed here and not through Encode, which expects abort to stay false. The
        // loop goes on after a failed write, so the flag must also survive the later calls and the
        // final null row.
        for (int32_t y = 0; y <= p.H; ++y) {
            const uint8_t* row = y < p.H ? p.Row(y) : nullptr;
            if (k == kdMH && row != nullptr) CCITTHuffmanPutLine(row, p.W, &s, abort);
            if (k == kdG31D) CCITTHuffmanPutLineG3(row, p.W, &s, carry, carryBits, abort);
            if (k == kdG32D) CCITTHuffmanPutLineG32D(row, p.W, &s, carry, carryBits, ref, abort);
            if (k == kdG4) CCITTHuffmanPutLineG4(row, p.W, &s, carry, carryBits, ref, abort);
        }
        EXPECT_TRUE(abort) << KindName(k);
    }
}

TEST(PxCcitt, DamagedStripsDecodeWithinTheRowAndAlwaysMoveOn) {
    // Random bytes and truncated strips: every line ends, the bit position never goes back, and nothing is
    // written past the row (the guard bytes stay).
    std::mt19937 rng(54);
    for (int32_t round = 0; round < 200; ++round) {
        const int32_t w = 1 + int32_t(rng() % 300);
        std::vector<uint8_t> data(rng() % 200);
        // About a quarter of the bytes are forced to zero, so that long stretches of zeros, as in
        // fill and EOLs, turn up often.
        for (uint8_t& b : data)
            b = uint8_t(rng() % 4 == 0 ? 0 : rng());
        if (round % 2 == 1) {
            // Odd rounds give round % 4 = 1 or 3, so the cut strips are Group 3 one-dimensional
            // and Group 4. Both decoders below read them, whatever the coding.
            data = Encode(TestPicture(w, 6, uint32_t(round)), TKind(round % 4));
            data.resize(data.size() / 2);
        }
        const size_t n = RowBytes(w);
        // Four guard bytes follow the n bytes of each row; the reference starts white within the
        // row and keeps its guard.
        std::vector<uint8_t> row(n + 4, 0xA5), ref(n + 4, 0xA5);
        std::fill(ref.begin(), ref.begin() + std::ptrdiff_t(n), 0xFF);
        int64_t b1 = 0, b2 = 0;
        // Eight lines are asked of strips coded from six rows and cut in half, so the decoders are
        // likely to be called at the end of the data too. Fill order and the last flag change from
        // line to line, so the bits rarely fit the settings.
        for (int32_t line = 0; line < 8; ++line) {
            const int64_t n1 =
                _CCITTHuffmanGetLine(row.data(), data.data(), data.size(), w, b1, 1 + line % 2);
            const int64_t n2 = CCITT3_2D_GetLine(row.data(), data.data(), data.size(), w, ref.data(), b2,
                                                 1 + line % 2, line % 3 == 0);
            // Equality is allowed, since at the end of the data there is nothing left to move
            // over.
            EXPECT_GE(n1, b1);
            EXPECT_GE(n2, b2);
            EXPECT_LE(n1, std::max<int64_t>(b1, int64_t(data.size()) * 8));
            EXPECT_LE(n2, std::max<int64_t>(b2, int64_t(data.size()) * 8));
            b1 = n1;
            b2 = n2;
        }
        // With any data at all the byte count must be at least 1; a reader that adds it up, as
        // DecodeInto does, would otherwise stay on the same byte.
        EXPECT_GE(CCITTHuffmanGetLine(row.data(), data.data(), data.size(), w, 1), data.empty() ? 0 : 1);
        for (size_t i = n; i < n + 4; ++i) {
            ASSERT_EQ(row[i], 0xA5) << "round " << round;
            ASSERT_EQ(ref[i], 0xA5) << "round " << round;
        }
    }
}

// ---- Strips exchanged with libtiff's tools and ImageMagick ----

// A TIFF page as far as the tests need it.
struct TTiffPage {
    // Compression, FillOrder and T4Options start at the values TIFF gives them when the tag is
    // absent.
    int32_t Width = 0, Height = 0, Compression = 1, Photometric = 0, FillOrder = 1, T4Options = 0;
    // Rows in each strip but possibly the last; 0 means not yet known, and ParseTiff then takes
    // the whole height as one strip.
    int32_t RowsPerStrip = 0;
    std::vector<std::vector<uint8_t>> Strips;
};

// The first page of a TIFF file, either byte order; strips as stored.
TTiffPage ParseTiff(const std::vector<uint8_t>& F) {
    TTiffPage p;
    if (F.size() < 8) return p;
    const bool mm = F[0] == 'M';
    auto u16 = [&](size_t o) -> uint32_t {
        // A read past the end gives 0, so a wrong offset or count in the file cannot lead outside
        // F.
        return o + 2 > F.size() ? 0 : mm ? F[o] << 8 | F[o + 1] : F[o] | F[o + 1] << 8;
    };
    auto u32 = [&](size_t o) -> uint32_t {
        return mm ? u16(o) << 16 | u16(o + 2) : u16(o) | u16(o + 2) << 16;
    };
    const size_t ifd = u32(4);
    const uint32_t count = u16(ifd);
    std::vector<uint32_t> offsets, counts;
    for (uint32_t i = 0; i < count; ++i) {
        // After a two-byte count come entries of 12 bytes: tag, type, number of values, then four
        // bytes with the value or its offset.
        const size_t e = ifd + 2 + 12 * i;
        const uint32_t tag = u16(e), type = u16(e + 2), n = u32(e + 4);
        const size_t size = type == 3 ? 2 : 4;
        // Values sit in the entry itself when they fit in four bytes: two 16-bit values do, two
        // 32-bit ones need 8 bytes and lie at an offset.
        const size_t at = n * size <= 4 ? e + 8 : u32(e + 8);
        auto value = [&](uint32_t k) { return size == 2 ? u16(at + 2 * k) : u32(at + 4 * k); };
        const std::pair<uint32_t, int32_t*> fields[] = {
            {256, &p.Width},     {257, &p.Height},       {259, &p.Compression}, {262, &p.Photometric},
            {266, &p.FillOrder}, {278, &p.RowsPerStrip}, {292, &p.T4Options}};
        for (const auto& [t, field] : fields)
            if (t == tag) *field = int32_t(value(0));
        for (uint32_t k = 0; k < n && (tag == 273 || tag == 279); ++k)
            (tag == 273 ? offsets : counts).push_back(value(k));
    }
    // The sum is taken in 64 bits so that a large offset and count cannot wrap round and pass the
    // test; strips that reach outside the file are dropped.
    for (size_t k = 0; k < offsets.size() && k < counts.size(); ++k)
        if (uint64_t(offsets[k]) + counts[k] <= F.size())
            p.Strips.emplace_back(F.begin() + offsets[k], F.begin() + offsets[k] + counts[k]);
    if (p.RowsPerStrip <= 0) p.RowsPerStrip = p.Height;
    return p;
}

// A one-page little-endian TIFF of coded strips, white is zero.
std::vector<uint8_t> BuildTiff(int32_t W, int32_t H, int32_t Compression, int32_t T4Options,
                               int32_t RowsPerStrip, const std::vector<std::vector<uint8_t>>& Strips) {
    std::vector<uint8_t> f = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const uint32_t entries = 11;
    // The layout is header, directory, strip offsets, strip counts, strip data. The directory ends
    // at 8 + 2 + 132 + 4 = 146, and with three strips the data starts at 146 + 24 = 170.
    const size_t arrays = 8 + 2 + 12 * entries + 4;
    const size_t data = arrays + 8 * Strips.size();
    // Entries must stand in rising tag order, and their number must match the constant above. Tags
    // 273 and 279 hold 0 here and are filled in later; their places, 5 and 8, are used again at
    // the end of the function.
    std::vector<std::array<uint32_t, 3>> e = {{256, 4, uint32_t(W)},
                                              {257, 4, uint32_t(H)},
                                              {258, 3, 1},
                                              {259, 3, uint32_t(Compression)},
                                              {262, 3, 0},
                                              {273, 4, 0},
                                              {277, 3, 1},
                                              {278, 4, uint32_t(RowsPerStrip)},
                                              {279, 4, 0},
                                              {292, 4, uint32_t(T4Options)},
                                              {296, 3, 1}};
    auto put16 = [&](uint32_t v) {
        f.push_back(uint8_t(v));
        f.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(entries);
    const uint32_t n = uint32_t(Strips.size());
    for (const auto& t : e) {
        put16(t[0]);
        put16(t[1]);
        const bool strip = t[0] == 273 || t[0] == 279;
        put32(strip ? n : 1);
        if (strip)
            put32(n == 1 ? 0 : uint32_t(arrays + (t[0] == 279 ? 4 * n : 0)));
        else if (t[1] == 3) {
            // A 16-bit value fills the first two of the four value bytes; the other two are
            // padding.
            put16(t[2]);
            put16(0);
        } else
            put32(t[2]);
    }
    // A next-directory offset of 0 marks this page as the last.
    put32(0);
    std::vector<uint32_t> offsets;
    size_t at = data;
    for (const auto& s : Strips) {
        offsets.push_back(uint32_t(at));
        at += s.size();
    }
    for (uint32_t o : offsets)
        put32(o);
    for (const auto& s : Strips)
        put32(uint32_t(s.size()));
    for (const auto& s : Strips)
        f.insert(f.end(), s.begin(), s.end());
    // A single strip keeps its offset and count in the entries.
    if (n == 1) {
        // An entry's value starts 8 bytes into it: 10 + 60 + 8 = 78 for the offset and 10 + 96 + 8
        // = 114 for the count. The arrays are still written, so the data offset worked out above
        // stays right.
        Pxcodecio::Set32(f.data() + 8 + 2 + 12 * 5 + 8, offsets[0]);
        Pxcodecio::Set32(f.data() + 8 + 2 + 12 * 8 + 8, uint32_t(Strips[0].size()));
    }
    return f;
}

// Rows of a TIFF page decoded strip by strip with our decoders (photometric "black is zero" inverted).
TPic DecodePage(const TTiffPage& T) {
    // Meant for coded pages: whatever is neither 2 nor 4 is read as Group 3, where bit 0 of
    // T4Options selects the two-dimensional form.
    const TKind kind = T.Compression == 2       ? kdMH
                       : T.Compression == 4     ? kdG4
                       : (T.T4Options & 1) != 0 ? kdG32D
                                                : kdG31D;
    TPic p(T.Width, T.Height);
    for (size_t s = 0; s < T.Strips.size(); ++s)
        DecodeInto(p, int32_t(s) * T.RowsPerStrip, T.RowsPerStrip, T.Strips[s], kind, T.FillOrder);
    if (T.Photometric == 1)
        for (uint8_t& b : p.Bits)
            b = uint8_t(~b);
    // The flip above also sets the spare bits of each row, so they are cleared once more.
    for (int32_t y = 0; y < p.H && p.W % 8 != 0; ++y)
        p.Row(y)[RowBytes(p.W) - 1] &= uint8_t(0xFF00 >> (p.W % 8));
    return p;
}

// ImageMagick's reading of a file, as a bilevel picture.
TPic MagickPicture(const std::string& Convert, const std::string& File, const std::string& Pbm) {
    const TRun r = RunCommand(Convert + " '" + File + "' pbm:'" + Pbm + "'");
    EXPECT_EQ(r.Code, 0) << r.Out;
    const std::vector<uint8_t> f = ReadAll(Pbm);
    int32_t w = 0, h = 0, at = 0;
    // %n stores the number of characters read and does not count in the result, hence 2. Failure
    // returns an empty picture, which Difference reports as a size mismatch.
    if (std::sscanf(reinterpret_cast<const char*>(f.data()), "P4 %d %d%n", &w, &h, &at) != 2) return {};
    TPic p(w, h);
    if (f.size() < size_t(at) + 1 + p.Bits.size()) return {};
    // One whitespace character follows the height. PBM rows are padded to bytes with 1 as black,
    // just like TPic, so they are copied as they are.
    std::copy(f.begin() + at + 1, f.begin() + at + 1 + std::ptrdiff_t(p.Bits.size()), p.Bits.begin());
    return p;
}

// libtiff's reading of a TIFF file: tiffcp writes it uncompressed, most significant bit first.
TPic LibtiffPicture(const std::string& File, const std::string& Plain) {
    // The huge row count asks for one strip and the fill order is fixed, so the loop below needs
    // no decoder; it joins the strips byte by byte and would cope with several.
    const TRun r = RunCommand("/usr/bin/tiffcp -c none -f msb2lsb -r 1000000 '" + File + "' '" + Plain + "'");
    EXPECT_EQ(r.Code, 0) << r.Out;
    const TTiffPage t = ParseTiff(ReadAll(Plain));
    TPic p(t.Width, t.Height);
    size_t at = 0;
    for (const auto& s : t.Strips)
        for (size_t i = 0; i < s.size() && at < p.Bits.size(); ++i)
            p.Bits[at++] = t.Photometric == 1 ? uint8_t(~s[i]) : s[i];
    for (int32_t y = 0; y < p.H && p.W % 8 != 0; ++y)
        p.Row(y)[RowBytes(p.W) - 1] &= uint8_t(0xFF00 >> (p.W % 8));
    return p;
}

class PxCcittTools : public ::testing::Test {
protected:
    void SetUp() override {
        // The command is looked up before the checks, as the last one skips the test when it is
        // empty.
        Convert = MagickConvert();
        SKIP_WITHOUT(Tool("/usr/bin/tiffcp"), "libtiff-tools");
        SKIP_WITHOUT(Tool("/usr/bin/fax2tiff"), "libtiff-tools");
        SKIP_WITHOUT(Convert, "ImageMagick");
    }
    TScratchFolder Dir;
    std::string Convert;
};

TEST_F(PxCcittTools, StripsOfTiffcpDecodeToLibtiffsAndImageMagicksPixels) {
    for (int32_t w : {13, 203, 2700}) {
        const TPic p = TestPicture(w, 37, uint32_t(w) + 7);
        // The picture goes in as one uncompressed strip. BuildTiff marks white as zero, which
        // matches TPic, so no bits are flipped.
        WriteAll(Dir.File("plain.tif"), BuildTiff(w, p.H, 1, 0, p.H, {p.Bits}));
        // The last case cuts 37 rows into strips of 5, eight in all with 2 rows in the last, so
        // the decoder's position has to start again for each strip.
        const char* options[] = {"-c g4",
                                 "-c g3:1d",
                                 "-c g3:1d:fill",
                                 "-c g3:2d",
                                 "-c g3:2d:fill",
                                 "-c g3:2d -f lsb2msb",
                                 "-c g4 -f lsb2msb",
                                 "-c g3:1d -r 5 -f lsb2msb"};
        for (const char* opts : options) {
            const std::string out = Dir.File("coded.tif");
            const TRun r =
                RunCommand("/usr/bin/tiffcp " + std::string(opts) + " " + Dir.File("plain.tif") + " " + out);
            ASSERT_EQ(r.Code, 0) << r.Out;
            const TPic theirs = LibtiffPicture(out, Dir.File("back.tif"));
            // Shows first that the coded file holds the right pixels; a difference further down
            // then points to our decoder.
            ASSERT_EQ(Difference(theirs, p), "") << opts << ": libtiff's reading of tiffcp's file";
            // ImageMagick (slow to start) reads the first of each width.
            if (opts == options[0]) {
                ASSERT_EQ(Difference(MagickPicture(Convert, out, Dir.File("coded.pbm")), p), "") << opts;
            }
            EXPECT_EQ(Difference(DecodePage(ParseTiff(ReadAll(out))), p), "") << opts << ", width " << w;
        }
    }
}

TEST_F(PxCcittTools, OurStripsReadInLibtiffAndImageMagickAsCoded) {
    for (int32_t w : {1, 13, 203, 2700}) {
        const TPic p = TestPicture(w, 37, uint32_t(w) + 11);
        struct TCase {
            TKind Kind;
            int32_t Compression, T4Options;
        } cases[] = {{kdMH, 2, 0}, {kdG31D, 3, 0}, {kdG32D, 3, 1}, {kdG4, 4, 0}};
        for (const TCase& c : cases) {
            // Strips of 16 rows: each starts the coder afresh.
            std::vector<std::vector<uint8_t>> strips;
            // The 37 rows give strips of 16, 16 and 5.
            for (int32_t y = 0; y < p.H; y += 16)
                strips.push_back(Encode(p, c.Kind, y, std::min(p.H, y + 16)));
            WriteAll(Dir.File("ours.tif"), BuildTiff(w, p.H, c.Compression, c.T4Options, 16, strips));
            EXPECT_EQ(Difference(LibtiffPicture(Dir.File("ours.tif"), Dir.File("back.tif")), p), "")
                << KindName(c.Kind) << ", width " << w;
            if (w == 203) {
                EXPECT_EQ(Difference(MagickPicture(Convert, Dir.File("ours.tif"), Dir.File("ours.pbm")), p),
                          "")
                    << KindName(c.Kind) << ", width " << w << " (ImageMagick)";
            }
        }
    }
}

// The first H rows of a picture; Rest tells whether the rows after them are all white.
TPic Top(const TPic& P, int32_t H, bool& Rest) {
    // A picture with fewer than H rows stays short, so the caller's Difference reports the size.
    TPic r(P.W, std::min(P.H, H));
    std::copy(P.Bits.begin(), P.Bits.begin() + std::ptrdiff_t(r.Bits.size()), r.Bits.begin());
    // Testing whole bytes needs the spare bits at 0, as LibtiffPicture leaves them. With no rows
    // left over the range is empty and Rest is true.
    Rest = std::all_of(P.Bits.begin() + std::ptrdiff_t(r.Bits.size()), P.Bits.end(),
                       [](uint8_t b) { return b == 0; });
    return r;
}

TEST_F(PxCcittTools, Fax2tiffReadsOurRawFaxDataAndWeReadItsPages) {
    // Raw fax data carries no row count: fax2tiff finds the rows by their EOLs (Group 3), so a Group 3
    // writer without EOLs yields a wrong page here. The closing EOL of a two-dimensional strip and the end
    // of a Group 4 block may come out as one more white row.
    const TPic p = TestPicture(1728, 30, 1728);
    struct TCase {
        TKind Kind;
        const char* Options;
    } cases[] = {{kdG31D, "-3 -1"}, {kdG32D, "-3 -2"}, {kdG4, "-4"}};
    for (const TCase& c : cases) {
        WriteAll(Dir.File("raw.fax"), Encode(p, c.Kind));
        const std::string out = Dir.File("fax.tif");
        // Raw fax data does not name its width either, so it is given with -X and must match the
        // picture's 1728.
        const TRun r = RunCommand("/usr/bin/fax2tiff -M -X 1728 " + std::string(c.Options) + " -o " + out +
                                  " " + Dir.File("raw.fax"));
        ASSERT_EQ(r.Code, 0) << r.Out;
        const TPic theirs = LibtiffPicture(out, Dir.File("back.tif"));
        ASSERT_LE(theirs.H, p.H + 1) << KindName(c.Kind);
        bool white = false;
        EXPECT_EQ(Difference(Top(theirs, p.H, white), p), "") << KindName(c.Kind);
        EXPECT_TRUE(white) << KindName(c.Kind);
        // fax2tiff's own page: Group 3 one-dimensional in fill order 2.
        const TTiffPage page = ParseTiff(ReadAll(out));
        EXPECT_EQ(page.FillOrder, 2);
        // Both sides read the same file here, so a possible extra row is compared as well.
        EXPECT_EQ(Difference(DecodePage(page), theirs), "") << "fax2tiff's page of " << KindName(c.Kind);
    }
}

} // namespace
} // namespace pxccitt_test
