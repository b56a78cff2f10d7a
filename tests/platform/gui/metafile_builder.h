// Test support: writes small Windows metafiles (WMF, placeable or plain) and enhanced metafiles (EMF)
// record by record, following the published record layouts, for the metafile tests and the fuzz
// corpus. Only what the tests draw has a helper; any other record goes in through Record.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Mftest {

// Little-endian bytes.
struct TBytes {
    // The size of this buffer is also the write position. Pad and the size fields below measure
    // from its start, so a record's parameters are built in a buffer of their own before they are
    // joined to the file.
    std::vector<uint8_t> B;
    // Keeps only the low 8 bits of V, which is why callers pass shifted values without masking
    // them. Returning the object lets a whole record be written as one chain.
    TBytes& U8(uint32_t V) {
        B.push_back(uint8_t(V));
        return *this;
    }
    TBytes& U16(uint32_t V) {
        U8(V);
        return U8(V >> 8);
    }
    // A negative value is stored in two's complement: -1 becomes FF FF. A value outside -32768 to
    // 32767 loses its high bits, so 40000 reads back as -25536.
    TBytes& I16(int32_t V) { return U16(uint32_t(V) & 0xFFFF); }
    TBytes& U32(uint32_t V) {
        U16(V);
        return U16(V >> 16);
    }
    TBytes& I32(int32_t V) { return U32(uint32_t(V)); }
    // Stores the float's bit pattern, not its rounded value: 1.0f is 0x3F800000 and goes out as 00
    // 00 80 3F.
    TBytes& F32(float V) {
        uint32_t u;
        std::memcpy(&u, &V, 4);
        return U32(u);
    }
    // V must not be this object's own B, since inserting a vector's range into itself is
    // undefined.
    TBytes& Add(const std::vector<uint8_t>& V) {
        B.insert(B.end(), V.begin(), V.end());
        return *this;
    }
    // Zeros are added up to the next multiple of To, counted from the start of this buffer: 5
    // bytes with To 4 become 8, and 8 stay 8. To must not be zero.
    TBytes& Pad(size_t To) {
        while (B.size() % To != 0)
            B.push_back(0);
        return *this;
    }
};

inline void WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
    // Binary mode matters: a text stream on Windows would write each 0x0A byte as two bytes and
    // shift every offset after it.
    std::ofstream f(Path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

// A packed 24-bit bottom-up DIB of W x H pixels; Colour(x, y) gives 0x00RRGGBB with y from the top.
template <typename TColour> std::vector<uint8_t> PackedDib24(int W, int H, TColour Colour) {
    TBytes b;
    // DIB rows are rounded up to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in
    // 16.
    const int stride = (W * 3 + 3) / 4 * 4;
    // The positive height is what marks the rows as bottom-up. 3780 pixels per metre is about 96
    // per inch, and the last two zeros mean there is no colour table.
    b.U32(40).I32(W).I32(H).U16(1).U16(24).U32(0).U32(uint32_t(stride * H)).I32(3780).I32(3780).U32(0).U32(0);
    for (int y = H - 1; y >= 0; --y) {
        const size_t at = b.B.size();
        for (int x = 0; x < W; ++x) {
            const uint32_t c = Colour(x, y);
            // Blue goes first, as the low byte of 0x00RRGGBB. The pen, brush and palette colours
            // of the builders are the other way round, with red in the low byte.
            b.U8(c).U8(c >> 8).U8(c >> 16);
        }
        while (b.B.size() - at < size_t(stride))
            b.U8(0);
    }
    return b.B;
}

// The bytes of a packed DIB's header with its colour table: where its bits start.
inline uint32_t DibInfoBytes(const std::vector<uint8_t>& PackedDib) {
    // There is no bounds check: the DIB must hold at least the first 36 bytes of its header, as
    // the number of used colours is read at offset 32.
    const auto u32 = [&](size_t At) {
        return uint32_t(PackedDib[At]) | uint32_t(PackedDib[At + 1]) << 8 |
               uint32_t(PackedDib[At + 2]) << 16 | uint32_t(PackedDib[At + 3]) << 24;
    };
    const uint32_t bpp = uint32_t(PackedDib[14] | PackedDib[15] << 8), used = u32(32);
    // Table entries take 4 bytes, and a used count of zero means the full table. An 8-bit DIB with
    // none given starts its bits at 40 + 256 * 4 = 1064, a 4-bit one with 3 colours at 52, a
    // 24-bit one at 40.
    return u32(0) + (bpp <= 8 ? (used != 0 ? used : 1u << bpp) * 4 : 0);
}

// Windows metafiles. Words are given in the order the file stores them.
class TWmfBuilder {
public:
    // The frame is in logical units, Inch of them to the inch. Without Placeable neither is
    // written to the file, and the corners serve Page alone.
    TWmfBuilder(int Left, int Top, int Right, int Bottom, int Inch = 96, bool Placeable = true)
        : FLeft(Left), FTop(Top), FRight(Right), FBottom(Bottom), FInch(Inch), FPlaceable(Placeable) {}

    TWmfBuilder& Record(uint16_t Function, std::initializer_list<int> Words,
                        const std::vector<uint8_t>& Raw = {}) {
        TBytes p;
        for (int w : Words)
            p.I16(w);
        p.Add(Raw).Pad(2);
        TBytes r;
        // The size is counted in 16-bit words and includes the record's own 3 words of size and
        // function: a rectangle with 4 parameters has size 7. The padding above keeps the division
        // by 2 exact.
        r.U32(uint32_t(3 + p.B.size() / 2)).U16(Function).Add(p.B);
        FMax = std::max<uint32_t>(FMax, uint32_t(r.B.size() / 2));
        FRecords.Add(r.B);
        return *this;
    }
    // Objects take the lowest free slot, as the player gives them.
    int Slot() {
        // Must be called once after each record that creates an object, so that the numbers stay
        // in step with the player's. With slots 0 and 1 in use, deleting 0 makes the next object 0
        // again, and the one after it 2.
        for (size_t i = 0; i < FSlots.size(); ++i)
            if (!FSlots[i]) {
                FSlots[i] = true;
                return int(i);
            }
        FSlots.push_back(true);
        return int(FSlots.size() - 1);
    }
    int Pen(int Style, int Width, uint32_t Colour) {
        // The width is stored as a point of which only x counts, hence the zero after it.
        Record(0x02FA, {Style, Width, 0}, TBytes().U32(Colour).B);
        return Slot();
    }
    int Brush(int Style, uint32_t Colour, int Hatch = 0) {
        Record(0x02FC, {Style}, TBytes().U32(Colour).U16(Hatch).B);
        return Slot();
    }
    int Font(int Height, int Weight, const std::string& Face, int Escapement = 0) {
        TBytes f;
        // Escapement goes in twice, as the angle of the line and as that of its characters, both
        // in tenths of a degree: 900 is a quarter turn.
        f.I16(Height)
            .I16(0)
            .I16(Escapement)
            .I16(Escapement)
            .I16(Weight)
            .U8(0)
            .U8(0)
            .U8(0)
            .U8(0)
            .U8(0)
            .U8(0)
            .U8(3)
            .U8(0);
        // The face name always fills 32 bytes: a shorter one is filled up with zeros, a longer one
        // is cut and then has no ending zero.
        for (size_t i = 0; i < 32; ++i)
            f.U8(i < Face.size() ? uint8_t(Face[i]) : 0);
        Record(0x02FB, {}, f.B);
        return Slot();
    }
    int DibPatternBrush(const std::vector<uint8_t>& PackedDib) {
        Record(0x0142, {5, 0}, PackedDib);
        return Slot();
    }
    int Palette(const std::vector<uint32_t>& Colours) {
        TBytes p;
        p.U16(0x300).U16(uint32_t(Colours.size()));
        for (uint32_t c : Colours)
            p.U8(c).U8(c >> 8).U8(c >> 16).U8(0);
        Record(0x00F7, {}, p.B);
        return Slot();
    }
    // A region of rectangles, each its own scan.
    int Region(const std::vector<std::array<int, 4>>& Rects) {
        TBytes r;
        r.U16(0).U16(6).U32(0);
        TBytes scans;
        for (const auto& q : Rects)
            scans.U16(2).I16(q[1]).I16(q[3]).I16(q[0]).I16(q[2]).U16(2);
        // The fixed part takes 22 bytes and each scan 6 words, or 12 bytes, so two rectangles give
        // a size of 46. A scan holds top and bottom before left and right, with its count of 2 on
        // both sides.
        r.U16(uint32_t(22 + scans.B.size())).U16(uint32_t(Rects.size())).U16(4);
        r.I16(0).I16(0).I16(0).I16(0).Add(scans.B);
        Record(0x06FF, {}, r.B);
        return Slot();
    }
    TWmfBuilder& Select(int Slot) { return Record(0x012D, {Slot}); }
    TWmfBuilder& Delete(int Slot) {
        // Frees the number here as the record frees it in the player. Slot must be one that a
        // creating method returned, since the index is not checked.
        FSlots[size_t(Slot)] = false;
        return Record(0x01F0, {Slot});
    }
    TWmfBuilder& Window(int X, int Y, int W, int H) {
        Record(0x020B, {Y, X});
        return Record(0x020C, {H, W});
    }
    // The parameters are stored last argument first, as in most calls of this format; Window
    // likewise gives y before x.
    TWmfBuilder& Rectangle(int L, int T, int R, int B) { return Record(0x041B, {B, R, T, L}); }
    TWmfBuilder& Ellipse(int L, int T, int R, int B) { return Record(0x0418, {B, R, T, L}); }
    // A white page without an outline, the size of the frame (the reference renderer sizes its
    // picture by what is drawn, so every picture starts with one).
    TWmfBuilder& Page(uint32_t Colour = 0xFFFFFF) {
        // Both objects are deleted at the end, so when Page comes first the next object created
        // gets slot 0 again, though the header still counts two slots.
        const int pen = Pen(5, 0, 0), brush = Brush(0, Colour);
        Select(pen).Select(brush).Rectangle(FLeft, FTop, FRight, FBottom);
        return Delete(pen).Delete(brush);
    }
    // Unlike the other records here the points are stored x before y. The caller picks Function,
    // so any record made of a count and points can be written; the count has 16 bits.
    TWmfBuilder& Polyline(uint16_t Function, const std::vector<std::pair<int, int>>& Points) {
        TBytes p;
        p.U16(uint32_t(Points.size()));
        for (auto [x, y] : Points)
            p.I16(x).I16(y);
        return Record(Function, {}, p.B);
    }
    TWmfBuilder& TextOut(int X, int Y, const std::string& Text) {
        TBytes p;
        p.U16(uint32_t(Text.size()));
        for (char c : Text)
            p.U8(uint8_t(c));
        // The count above leaves out the padding: "abc" is counted as 3 but takes 4 bytes, so that
        // the coordinates start on a word.
        p.Pad(2).I16(Y).I16(X);
        return Record(0x0521, {}, p.B);
    }
    TWmfBuilder& Colour(uint16_t Function, uint32_t C) { return Record(Function, {}, TBytes().U32(C).B); }

    std::vector<uint8_t> Bytes() const {
        TBytes body;
        // The end record, 3 words long with function 0, is added to a copy, so Bytes can be called
        // repeatedly and more records added between calls.
        body.Add(FRecords.B).U32(3).U16(0);
        TBytes h;
        // The file size is in words and leaves out the placeable header: with no records it is (18
        // + 6) / 2 = 12. The end record bypasses Record, so its 3 words are the least the
        // largest-record field may say.
        h.U16(1)
            .U16(9)
            .U16(0x300)
            .U32(uint32_t((18 + body.B.size()) / 2))
            .U16(uint32_t(FSlots.size()))
            .U32(std::max<uint32_t>(FMax, 3))
            .U16(0);
        TBytes f;
        if (FPlaceable) {
            TBytes p;
            p.U32(0x9AC6CDD7u)
                .U16(0)
                .I16(FLeft)
                .I16(FTop)
                .I16(FRight)
                .I16(FBottom)
                .U16(uint32_t(FInch))
                .U32(0);
            // The checksum is the exclusive-or of the ten words before it, so it must be taken
            // before it is appended itself.
            uint16_t sum = 0;
            for (size_t i = 0; i + 1 < p.B.size(); i += 2)
                sum ^= uint16_t(p.B[i] | p.B[i + 1] << 8);
            p.U16(sum);
            f.Add(p.B);
        }
        return f.Add(h.B).Add(body.B).B;
    }

private:
    int FLeft, FTop, FRight, FBottom, FInch;
    bool FPlaceable;
    uint32_t FMax = 0;
    TBytes FRecords;
    // Never shrinks, so its size is the largest number of objects alive at once, which the header
    // needs.
    std::vector<bool> FSlots;
};

// Enhanced metafiles whose reference device has 96 pixels per inch, so that a logical unit of the
// default mapping is one pixel of the picture.
class TEmfBuilder {
public:
    TEmfBuilder(int W, int H) : FW(W), FH(H) {}

    TEmfBuilder& Record(uint32_t Type, const std::vector<uint8_t>& Params = {}) {
        TBytes r;
        TBytes p;
        p.Add(Params).Pad(4);
        // Sizes here are in bytes, with the 8 of type and size included: 10 bytes of parameters
        // are padded to 12 and give 20.
        r.U32(Type).U32(uint32_t(8 + p.B.size())).Add(p.B);
        FRecords.Add(r.B);
        ++FCount;
        return *this;
    }
    TEmfBuilder& Ints(uint32_t Type, std::initializer_list<int32_t> Values) {
        TBytes p;
        for (int32_t v : Values)
            p.I32(v);
        return Record(Type, p.B);
    }
    uint32_t Pen(uint32_t Style, int Width, uint32_t Colour) {
        // Handles start at 1, because 0 stands for the metafile itself, and are not reused after
        // Delete, unlike the slots of TWmfBuilder.
        const uint32_t h = ++FHandles;
        Record(38, TBytes().U32(h).U32(Style).I32(Width).I32(0).U32(Colour).B);
        return h;
    }
    // A geometric pen: as wide as it says however it is drawn.
    uint32_t WidePen(int Width, uint32_t Colour) {
        const uint32_t h = ++FHandles;
        TBytes p;
        p.U32(h)
            .U32(0)
            .U32(0)
            .U32(0)
            .U32(0)
            .U32(0x10000)
            .U32(uint32_t(Width))
            .U32(0)
            .U32(Colour)
            .U32(0)
            .U32(0);
        Record(95, p.B);
        return h;
    }
    uint32_t Brush(uint32_t Style, uint32_t Colour, uint32_t Hatch = 0) {
        const uint32_t h = ++FHandles;
        Record(39, TBytes().U32(h).U32(Style).U32(Colour).U32(Hatch).B);
        return h;
    }
    uint32_t Font(int Height, int Weight, const std::u16string& Face, int Escapement = 0) {
        const uint32_t h = ++FHandles;
        TBytes f;
        f.U32(h).I32(Height).I32(0).I32(Escapement).I32(Escapement).I32(Weight);
        f.U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(3).U8(0);
        for (size_t i = 0; i < 32; ++i)
            f.U16(i < Face.size() ? Face[i] : 0);
        // The rest of the extended record (full name, style, script) left empty.
        for (int i = 0; i < 64 + 32 + 32; ++i)
            f.U16(0);
        Record(82, f.B);
        return h;
    }
    uint32_t DibPatternBrush(const std::vector<uint8_t>& PackedDib) {
        const uint32_t h = ++FHandles;
        const uint32_t header = DibInfoBytes(PackedDib);
        TBytes p;
        // Offsets count from the start of the record: 8 bytes of type and size and 24 of fields
        // put the DIB's header at 32, and a 40-byte header puts its bits at 72.
        p.U32(h).U32(0).U32(8 + 24).U32(header).U32(8 + 24 + header).U32(uint32_t(PackedDib.size() - header));
        p.Add(PackedDib);
        Record(94, p.B);
        return h;
    }
    // A region's data: its 32-byte header (bounds the whole frame) and its rectangles.
    TBytes RegionData(const std::vector<std::array<int, 4>>& Rects) const {
        TBytes d;
        d.U32(32)
            .U32(1)
            .U32(uint32_t(Rects.size()))
            .U32(uint32_t(Rects.size() * 16))
            .I32(0)
            .I32(0)
            .I32(FW)
            .I32(FH);
        for (const auto& q : Rects)
            d.I32(q[0]).I32(q[1]).I32(q[2]).I32(q[3]);
        return d;
    }
    // EMR_FILLRGN: rectangles filled with a brush.
    TEmfBuilder& FillRegion(const std::vector<std::array<int, 4>>& Rects, uint32_t Brush) {
        const TBytes d = RegionData(Rects);
        TBytes p;
        p.I32(0).I32(0).I32(FW).I32(FH).U32(uint32_t(d.B.size())).U32(Brush).Add(d.B);
        return Record(71, p.B);
    }
    // EMR_EXTSELECTCLIPRGN: rectangles (device units) combined with the clip by Mode.
    TEmfBuilder& ClipRegion(const std::vector<std::array<int, 4>>& Rects, uint32_t Mode) {
        const TBytes d = RegionData(Rects);
        TBytes p;
        p.U32(uint32_t(d.B.size())).U32(Mode).Add(d.B);
        return Record(75, p.B);
    }
    TEmfBuilder& Select(uint32_t Handle) { return Ints(37, {int32_t(Handle)}); }
    TEmfBuilder& Delete(uint32_t Handle) { return Ints(40, {int32_t(Handle)}); }
    // A white page without an outline, the size of the frame.
    TEmfBuilder& Page(uint32_t Colour = 0xFFFFFF) {
        const uint32_t brush = Brush(0, Colour);
        // Stock objects have the top bit set and need no creating. Selecting another one below
        // before Delete means the brush is no longer in use when it goes.
        Select(0x80000008u).Select(brush).Ints(43, {0, 0, FW, FH});
        return Select(0x80000000u).Delete(brush).Select(0x80000007u);
    }
    TEmfBuilder& Points(uint32_t Type, const std::vector<std::pair<int, int>>& Pts, bool Short) {
        TBytes p;
        p.I32(0).I32(0).I32(FW).I32(FH).U32(uint32_t(Pts.size()));
        // Short must agree with Type: it only picks 16-bit or 32-bit coordinates, and nothing
        // checks that the record type expects them.
        for (auto [x, y] : Pts)
            Short ? p.I16(x).I16(y) : p.I32(x).I32(y);
        return Record(Type, p.B);
    }
    TEmfBuilder& PolyPoly(uint32_t Type, const std::vector<std::vector<std::pair<int, int>>>& Figures,
                          bool Short) {
        TBytes p;
        size_t total = 0;
        for (const auto& f : Figures)
            total += f.size();
        // All the figures' counts come before the first point: figures of 3 and 4 points give 2,
        // 7, 3, 4 and then the 7 points.
        p.I32(0).I32(0).I32(FW).I32(FH).U32(uint32_t(Figures.size())).U32(uint32_t(total));
        for (const auto& f : Figures)
            p.U32(uint32_t(f.size()));
        for (const auto& f : Figures)
            for (auto [x, y] : f)
                Short ? p.I16(x).I16(y) : p.I32(x).I32(y);
        return Record(Type, p.B);
    }
    TEmfBuilder& Xform(uint32_t Type, float M11, float M12, float M21, float M22, float Dx, float Dy,
                       int Mode = -1) {
        TBytes p;
        p.F32(M11).F32(M12).F32(M21).F32(M22).F32(Dx).F32(Dy);
        // A negative Mode leaves the field out, for the record type that holds the matrix alone.
        if (Mode >= 0) p.U32(uint32_t(Mode));
        return Record(Type, p.B);
    }
    // Dx, when given, holds the advance of each character (logical units).
    TEmfBuilder& TextW(int X, int Y, const std::u16string& Text, uint32_t Options = 0,
                       const std::vector<int32_t>& Dx = {}) {
        TBytes p;
        const uint32_t offString = 8 + 16 + 12 + 40;
        // The advances start at the next multiple of 4 after the string: 3 characters take 6
        // bytes, rounded to 8, so they start at 76 + 8 = 84. The Pad below must add the same
        // zeros, and does, as the 8 bytes it does not see are a multiple of 4.
        const uint32_t offDx = Dx.empty() ? 0 : uint32_t(offString + (Text.size() * 2 + 3) / 4 * 4);
        p.I32(0).I32(0).I32(FW).I32(FH).U32(1).F32(1).F32(1);
        p.I32(X)
            .I32(Y)
            .U32(uint32_t(Text.size()))
            .U32(offString)
            .U32(Options)
            .I32(0)
            .I32(0)
            .I32(FW)
            .I32(FH)
            .U32(offDx);
        for (char16_t c : Text)
            p.U16(c);
        p.Pad(4);
        for (int32_t d : Dx)
            p.I32(d);
        return Record(84, p.B);
    }
    TEmfBuilder& StretchDIBits(int X, int Y, int W, int H, const std::vector<uint8_t>& PackedDib, int SW,
                               int SH, uint32_t Rop = 0x00CC0020) {
        // The fixed part is 8 bytes of type and size and 72 of fields, so any field added below
        // must be added here too, or both offsets point wrong.
        const uint32_t header = DibInfoBytes(PackedDib), fixed = 8 + 72;
        TBytes p;
        p.I32(X).I32(Y).I32(X + W).I32(Y + H);
        p.I32(X).I32(Y).I32(0).I32(0).I32(SW).I32(SH);
        p.U32(fixed)
            .U32(header)
            .U32(fixed + header)
            .U32(uint32_t(PackedDib.size() - header))
            .U32(0)
            .U32(Rop)
            .I32(W)
            .I32(H);
        p.Add(PackedDib);
        return Record(81, p.B);
    }

    std::vector<uint8_t> Bytes() const {
        TBytes body;
        body.Add(FRecords.B);
        // Written directly, so FCount does not include it; the 2 added to the count below stands
        // for this record and the header.
        body.U32(14).U32(20).U32(0).U32(16).U32(20); // the end record
        // The frame is in hundredths of a millimetre: 96 pixels make 2540, one inch.
        const int32_t mmW = int32_t(std::lround(FW * 2540.0 / 96)),
                      mmH = int32_t(std::lround(FH * 2540.0 / 96));
        TBytes h;
        const uint32_t headerSize = 108;
        h.U32(1).U32(headerSize).I32(0).I32(0).I32(FW).I32(FH).I32(0).I32(0).I32(mmW).I32(mmH);
        h.U32(0x464D4520u).U32(0x10000).U32(uint32_t(headerSize + body.B.size())).U32(FCount + 2);
        h.U16(FHandles + 1).U16(0).U32(0).U32(0).U32(0);
        // 960 pixels over 254 millimetres, or ten inches, make the 96 per inch; the micrometres
        // below repeat the same size and must change with it.
        h.I32(960).I32(960).I32(254).I32(254);
        h.U32(0).U32(0).U32(0).I32(254000).I32(254000);
        return h.Add(body.B).B;
    }

private:
    int FW, FH;
    uint32_t FHandles = 0;
    uint32_t FCount = 0;
    TBytes FRecords;
};

// A measured case: a named file the measuring tool writes and the tests draw.
struct TCase {
    std::string Name;
    std::vector<uint8_t> Bytes;
    // The file is a Windows metafile (else an enhanced one).
    bool Wmf = false;
};

} // namespace Mftest
