// Helpers of the TIFF tests: building small TIFF files tag by tag (either byte order), reading a page
// of one with the page reader, and libtiff's command-line tools.
#pragma once

#include "pxcodec_fixtures.h"

#include "imaging/io/pxtiff.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// The helpers live in a namespace of their own: other TIFF tests build files with helpers of the same
// names.
namespace Tiffread {

// libtiff's tools, or empty when libtiff-tools is missing.
inline std::string TiffTool(const char* Program) {
    return Tool((std::string("/usr/bin/") + Program).c_str());
}

// One tag of a page being built: its values (each stored as the type's size), or raw bytes (BYTE,
// ASCII, UNDEFINED), or, with Field set, exactly the count and value field given (for damaged entries).
struct TTiffTag {
    uint16_t Tag = 0;
    uint16_t Type = 0;
    std::vector<uint32_t> Values{};
    std::vector<uint8_t> Raw{};
    bool Field = false;
    uint32_t Count = 0;
    uint32_t Value = 0;
};
inline TTiffTag Short(uint16_t Tag, std::vector<uint32_t> V) {
    return {Tag, 3, std::move(V)};
}
inline TTiffTag Long(uint16_t Tag, std::vector<uint32_t> V) {
    return {Tag, 4, std::move(V)};
}
// RATIONAL values as numerator, denominator pairs.
inline TTiffTag Rational(uint16_t Tag, std::vector<uint32_t> V) {
    return {Tag, 5, std::move(V)};
}
inline TTiffTag Ascii(uint16_t Tag, const std::string& S) {
    std::vector<uint8_t> b(S.begin(), S.end());
    b.push_back(0);
    return {Tag, 2, {}, b};
}
inline TTiffTag Undefined(uint16_t Tag, std::vector<uint8_t> B) {
    return {Tag, 7, {}, std::move(B)};
}
inline TTiffTag RawEntry(uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Value) {
    return {Tag, Type, {}, {}, true, Count, Value};
}

// A TIFF file built page by page: image data first (at the offsets Data returns), then each page's
// long values and its directory, chained in order.
class TTiffFile {
public:
    // Lead: bytes of something else before the header; offsets are positions in the whole (as in a
    // stream that carries several images).
    explicit TTiffFile(bool Intel = true, uint32_t Lead = 0) : FIntel(Intel), FLink(Lead + 4) {
        FBytes.assign(Lead, 0);
        const std::vector<uint8_t> order =
            Intel ? std::vector<uint8_t>{'I', 'I', 42, 0} : std::vector<uint8_t>{'M', 'M', 0, 42};
        FBytes.insert(FBytes.end(), order.begin(), order.end());
        Put(0, 4);
    }
    // Appends bytes; returns their offset.
    uint32_t Data(const std::vector<uint8_t>& B) {
        const uint32_t at = uint32_t(FBytes.size());
        FBytes.insert(FBytes.end(), B.begin(), B.end());
        if (FBytes.size() % 2 != 0) FBytes.push_back(0);
        return at;
    }
    // Appends a directory with these tags (in the order given) and links it to the previous one.
    void Page(const std::vector<TTiffTag>& Tags) {
        std::vector<uint32_t> fields;
        for (const TTiffTag& t : Tags)
            fields.push_back(t.Field ? t.Value : Place(t));
        const uint32_t at = uint32_t(FBytes.size());
        SetAt(FLink, at, 4);
        Put(uint32_t(Tags.size()), 2);
        for (size_t i = 0; i < Tags.size(); ++i) {
            const TTiffTag& t = Tags[i];
            Put(t.Tag, 2);
            Put(t.Type, 2);
            Put(t.Field ? t.Count : Count(t), 4);
            if (!t.Field && Bytes(t).size() <= 4) {
                std::vector<uint8_t> b = Bytes(t);
                b.resize(4, 0);
                FBytes.insert(FBytes.end(), b.begin(), b.end());
            } else {
                Put(fields[i], 4);
            }
        }
        FLink = uint32_t(FBytes.size());
        Put(0, 4);
    }
    // Makes the last directory's next offset point at the given offset.
    void LinkLastTo(uint32_t At) { SetAt(FLink, At, 4); }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    std::vector<uint8_t>& Bytes() { return FBytes; }

private:
    static uint32_t Size(uint16_t Type) {
        return Type == 3 || Type == 8                 ? 2
               : Type == 4 || Type == 9 || Type == 11 ? 4
               : Type == 5 || Type == 10              ? 8
                                                      : 1;
    }
    static uint32_t Count(const TTiffTag& T) {
        if (!T.Raw.empty()) return uint32_t(T.Raw.size());
        return T.Type == 5 || T.Type == 10 ? uint32_t(T.Values.size() / 2) : uint32_t(T.Values.size());
    }
    std::vector<uint8_t> Bytes(const TTiffTag& T) const {
        if (!T.Raw.empty()) return T.Raw;
        std::vector<uint8_t> b;
        const uint32_t n = T.Type == 5 || T.Type == 10 ? 4 : Size(T.Type);
        for (uint32_t v : T.Values)
            for (uint32_t k = 0; k < n; ++k)
                b.push_back(uint8_t(FIntel ? v >> (8 * k) : v >> (8 * (n - 1 - k))));
        return b;
    }
    uint32_t Place(const TTiffTag& T) {
        const std::vector<uint8_t> b = Bytes(T);
        return b.size() > 4 ? Data(b) : 0;
    }
    void Put(uint32_t V, int N) {
        FBytes.resize(FBytes.size() + size_t(N));
        SetAt(uint32_t(FBytes.size()) - uint32_t(N), V, N);
    }
    void SetAt(uint32_t At, uint32_t V, int N) {
        for (int k = 0; k < N; ++k)
            FBytes[At + size_t(k)] = uint8_t(FIntel ? V >> (8 * k) : V >> (8 * (N - 1 - k)));
    }

    bool FIntel;
    uint32_t FLink;
    std::vector<uint8_t> FBytes;
};

// A page read by TIFFReadStream from bytes in memory.
struct TTiffRead {
    TPxBitmap Bitmap;
    std::unique_ptr<TPxMask> Mask;
    TIOParamsVals Params{nullptr};
    int32_t Count = -1;
    TOutcome Outcome;
    TRaw Picture() { return Bitmap.GetWidth() > 0 ? RawOf(Bitmap) : TRaw{}; }
};
inline void ReadTiff(TTiffRead& R, const std::vector<uint8_t>& File, int32_t Index = 0, bool Preview = false,
                     bool NoMask = false) {
    TMemoryStream s;
    TProgressRun pr;
    R.Params.TIFF_ImageIndex = Index;
    Pxtiff::TIFFReadStream(&R.Bitmap, Fill(s, File), R.Count, &R.Params, pr.Rec, Preview, R.Mask, true,
                           NoMask);
    R.Outcome = pr.Outcome();
}

// Peak signal-to-noise ratio of two pictures of the same size, in dB (infinite when equal).
inline double Psnr(const TRaw& A, const TRaw& B) {
    double sum = 0;
    for (size_t i = 0; i < A.Pixels.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const double d = double((&A.Pixels[i].b)[c]) - double((&B.Pixels[i].b)[c]);
            sum += d * d;
        }
    if (sum == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(A.Pixels.size() * 3)));
}

// The largest difference of one channel between two pictures of the same size.
inline int32_t MaxDifference(const TRaw& A, const TRaw& B) {
    int32_t m = 0;
    for (size_t i = 0; i < A.Pixels.size(); ++i)
        for (int c = 0; c < 3; ++c)
            m = std::max(m, std::abs(int32_t((&A.Pixels[i].b)[c]) - int32_t((&B.Pixels[i].b)[c])));
    return m;
}

} // namespace Tiffread
