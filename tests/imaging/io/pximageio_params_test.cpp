// The image parameter record: defaults, copies, the params file of every version, damaged files,
// and the readable type description.
#include "pxio_fixtures.h"

#include <cmath>

namespace pximageio_params_test {

namespace {

// Sets every field that the params file stores to a value other than its default.
void FillStored(TIOParamsVals& P) {
    // Call this on a new record: the comments, markers and IPTC items below are added to the
    // lists, so a second call on the same record would add them again.
    P.FileName = "C:\\fax\\picture.png";
    P.FileType = 8;
    P.BitsPerSample = 1;
    P.SamplesPerPixel = 4;
    P.Width = 1728;
    P.Height = 2300;
    P.DpiX = 204;
    P.DpiY = 98;
    // Three entries of three bytes take nine bytes in the file.
    // DamagedFilesAreRefusedWithNothingHalfSet counts on those nine bytes to find the compression
    // byte, so a change here must be carried over there.
    P.ColorMap = {TRGB{1, 2, 3}, TRGB{4, 5, 6}, TRGB{250, 251, 252}};
    P.TIFF_Compression = ioTIFF_G4FAX;
    P.TIFF_ImageIndex = 3;
    P.TIFF_PhotometInterpret = ioTIFF_WHITEISZERO;
    P.TIFF_PlanarConf = 2;
    P.TIFF_XPos = 11;
    P.TIFF_YPos = 12;
    P.TIFF_DocumentName = "doc";
    P.TIFF_ImageDescription = "description";
    P.TIFF_PageName = "page";
    P.TIFF_PageNumber = 4;
    P.TIFF_PageCount = 9;
    P.TIFF_ImageCount = 13;
    P.TIFF_Orientation = 6;
    P.TIFF_JPEGQuality = 55;
    P.GIF_Version = "GIF87a";
    P.GIF_ImageIndex = 2;
    P.GIF_XPos = 21;
    P.GIF_YPos = 22;
    P.GIF_DelayTime = 23;
    P.GIF_FlagTranspColor = true;
    P.GIF_TranspColor = TRGB{7, 8, 9};
    P.GIF_Interlaced = true;
    P.GIF_WinWidth = 640;
    P.GIF_WinHeight = 480;
    P.GIF_Background = TRGB{10, 11, 12};
    P.GIF_Ratio = 49;
    P.GIF_ImageCount = 5;
    P.GIF_Comments->Add("first comment");
    // An empty comment is stored as a length of 0 with no bytes after it, and must come back as a
    // line of its own instead of vanishing from the list.
    P.GIF_Comments->Add("");
    P.JPEG_ColorSpace = ioJPEG_CMYK;
    P.JPEG_Quality = 93;
    P.JPEG_DCTMethod = ioJPEG_FLOAT;
    P.JPEG_OptimalHuffman = true;
    P.JPEG_Smooth = 17;
    P.JPEG_Progressive = true;
    P.JPEG_Scale = ioJPEG_QUARTER;
    // The length is given because the data ends in two zero bytes, which a search for the end of
    // the string would drop.
    P.JPEG_MarkerList->AddMarker(225, "Exif\0\0", 6);
    P.JPEG_MarkerList->AddMarker(254, "note", 4);
    P.JPEG_OriginalWidth = 4000;
    P.JPEG_OriginalHeight = 3000;
    P.J2000_ColorSpace = ioJ2000_YCbCr;
    P.J2000_Rate = 0.125;
    P.J2000_ScalableBy = ioJ2000_Resolution;
    P.PCX_Version = 3;
    P.PCX_Compression = ioPCX_UNCOMPRESSED;
    P.BMP_Version = ioBMP_BMOS2V2;
    P.BMP_Compression = ioBMP_RLE;
    P.ICO_ImageIndex = 2;
    P.ICO_Background = TRGB{30, 31, 32};
    for (int i = 0; i < 16; ++i) {
        // Width and height differ in each entry and change with i, so swapped or shifted entries
        // show: entry 3 is 19 x 35. The bit counts are 24 at 0, 3, 6, 9, 12 and 15, and 4 in
        // between.
        P.ICO_Sizes[size_t(i)] = TIOICOSize{16 + i, 32 + i};
        P.ICO_BitCount[size_t(i)] = i % 3 == 0 ? 24 : 4;
    }
    P.CUR_ImageIndex = 1;
    P.CUR_XHotSpot = 5;
    P.CUR_YHotSpot = 6;
    P.CUR_Background = TRGB{40, 41, 42};
    P.PNG_Interlaced = true;
    P.PNG_Background = TRGB{50, 51, 52};
    P.PNG_Filter = ioPNG_FILTER_PAETH;
    P.PNG_Compression = 6;
    P.TGA_XPos = 61;
    P.TGA_YPos = 62;
    // False because a new record starts with true, so a load that misses this item is seen.
    P.TGA_Compressed = false;
    P.TGA_Descriptor = "descriptor";
    P.TGA_Author = "author";
    P.TGA_Date = 45123.75;
    P.TGA_ImageName = "job";
    P.TGA_Background = TRGB{70, 71, 72};
    P.TGA_AspectRatio = 1.5;
    P.TGA_Gamma = 1.8;
    P.TGA_GrayLevel = true;
    P.IPTC_Info->AddStringItem(2, 5, "Title");
    P.IPTC_Info->AddStringItem(2, 120, "Caption text");
    P.PXM_Comments->Add("# a pixmap comment");
    P.AVI_FrameCount = 250;
    P.AVI_FrameDelayTime = 40;
}

// Other values for every stored field, to see which ones a load overwrites.
void FillSentinel(TIOParamsVals& P) {
    // Starts from the FillStored values and then changes fields that depend on the version of the
    // file. A field not named below keeps its FillStored value, so a test that needs to see it
    // overwritten has to give it another value here first.
    FillStored(P);
    P.TIFF_ImageCount = -100;
    P.TIFF_Orientation = -101;
    P.TIFF_JPEGQuality = -102;
    P.GIF_ImageCount = -103;
    // FillStored has already added two comments. Clearing first leaves one line, so both the count
    // and the text differ from those of a FillStored record.
    P.GIF_Comments->Clear();
    P.GIF_Comments->Add("sentinel");
    P.JPEG_Scale = ioJPEG_EIGHTH;
    P.JPEG_MarkerList->Clear();
    P.JPEG_MarkerList->AddMarker(238, "s", 1);
    P.JPEG_OriginalWidth = -104;
    P.JPEG_OriginalHeight = -105;
    P.J2000_ColorSpace = ioJ2000_GRAYLEV;
    P.J2000_Rate = -1;
    P.J2000_ScalableBy = ioJ2000_Rate;
    P.ICO_ImageIndex = -106;
    P.ICO_Background = TRGB{1, 1, 1};
    P.ICO_Sizes.fill(TIOICOSize{-1, -1});
    P.ICO_BitCount.fill(-1);
    P.CUR_ImageIndex = -107;
    P.CUR_XHotSpot = -108;
    P.CUR_YHotSpot = -109;
    P.CUR_Background = TRGB{2, 2, 2};
    P.TGA_XPos = -110;
    P.TGA_Descriptor = "sentinel";
    P.TGA_Date = -1;
    P.TGA_GrayLevel = false;
    P.IPTC_Info->Clear();
    // Item 0 now reads "sentinel" where FillStored has "Title"; OlderVersionsReadByTheirLayout
    // tells the two apart by that string.
    P.IPTC_Info->AddStringItem(9, 9, "sentinel");
    P.PXM_Comments->Clear();
    P.AVI_FrameCount = -111;
    P.AVI_FrameDelayTime = -112;
}

// Gives the record as the bytes SaveToStream writes. The tests take this image before and after a
// refused load, and equal images show that no stored field changed. EXIF fields and the warning
// counters are not part of it, so they need checks of their own.
std::vector<uint8_t> Serialize(const TIOParamsVals& P) {
    TMemoryStream s;
    P.SaveToStream(&s);
    return StreamBytes(s);
}

// Copies the lines into a vector so that two lists compare by content and order, and not by the
// address of the list object.
std::vector<AnsiString> Lines(TStrings* L) {
    std::vector<AnsiString> r;
    for (int i = 0; i < L->GetCount(); ++i)
        r.push_back(L->Get(i));
    return r;
}

// Compares every field the params file stores.
void ExpectStoredEqual(const TIOParamsVals& A, const TIOParamsVals& B) {
    // The byte image covers every stored field; the readable checks below say which one differs.
    EXPECT_EQ(Serialize(A), Serialize(B));
    EXPECT_EQ(A.FileName, B.FileName);
    EXPECT_EQ(A.FileType, B.FileType);
    EXPECT_EQ(A.Width, B.Width);
    EXPECT_EQ(A.DpiY, B.DpiY);
    EXPECT_EQ(A.ColorMap, B.ColorMap);
    EXPECT_EQ(A.TIFF_PageName, B.TIFF_PageName);
    EXPECT_EQ(A.TIFF_JPEGQuality, B.TIFF_JPEGQuality);
    EXPECT_EQ(Lines(A.GIF_Comments.get()), Lines(B.GIF_Comments.get()));
    EXPECT_EQ(A.J2000_Rate, B.J2000_Rate);
    EXPECT_EQ(A.ICO_Sizes, B.ICO_Sizes);
    EXPECT_EQ(A.ICO_BitCount, B.ICO_BitCount);
    EXPECT_EQ(A.TGA_Date, B.TGA_Date);
    // Just the counts are compared for the markers and the IPTC items; their contents are covered
    // by the byte images above.
    EXPECT_EQ(A.JPEG_MarkerList->GetCount(), B.JPEG_MarkerList->GetCount());
    EXPECT_EQ(A.IPTC_Info->GetCount(), B.IPTC_Info->GetCount());
    EXPECT_EQ(Lines(A.PXM_Comments.get()), Lines(B.PXM_Comments.get()));
    EXPECT_EQ(A.AVI_FrameDelayTime, B.AVI_FrameDelayTime);
}

// ---- A params file written item by item from the file layout, for any version ----

class TParamsFileBuilder {
public:
    // The version decides which items Build writes and how wide some of them are. The tests use 0
    // to 11.
    explicit TParamsFileBuilder(int32_t Version) : FVer(Version) {}
    // Writes the items in file order. Later versions put their new items in the middle, beside
    // related ones, so the order of these statements is the layout itself: version 4 has
    // TIFF_ImageCount between the page count and GIF_Version. Call it once per builder, since the
    // bytes are appended to FOut and it is not emptied.
    std::vector<uint8_t> Build(const TIOParamsVals& P) {
        I32(FVer);
        Str(P.FileName);
        // The type takes one byte in versions 0 and 1 and four bytes from version 2 on: type 8 is
        // 08 in the first form and 08 00 00 00 in the second. Every later item moves by three
        // bytes with it.
        if (FVer <= 1)
            U8(uint8_t(P.FileType));
        else
            I32(P.FileType);
        for (int32_t v : {P.BitsPerSample, P.SamplesPerPixel, P.Width, P.Height, P.DpiX, P.DpiY})
            I32(v);
        // The count comes first, then three bytes for each entry: the three colours of FillStored
        // take 4 + 9 = 13 bytes.
        I32(P.ColorMapCount());
        for (const TRGB& c : P.ColorMap)
            RGB(c);
        // Enumerations and flags are written as a single byte, unlike the four-byte numbers around
        // them.
        U8(P.TIFF_Compression);
        I32(P.TIFF_ImageIndex);
        U8(P.TIFF_PhotometInterpret);
        for (int32_t v : {P.TIFF_PlanarConf, P.TIFF_XPos, P.TIFF_YPos})
            I32(v);
        Str(P.TIFF_DocumentName);
        Str(P.TIFF_ImageDescription);
        Str(P.TIFF_PageName);
        I32(P.TIFF_PageNumber);
        I32(P.TIFF_PageCount);
        // Each of these three has its own starting version, so a version 5 file holds the first
        // alone, a version 6 file the first two and a version 10 file all three.
        if (FVer >= 4) I32(P.TIFF_ImageCount);
        if (FVer >= 6) I32(P.TIFF_Orientation);
        if (FVer >= 10) I32(P.TIFF_JPEGQuality);
        Str(P.GIF_Version);
        for (int32_t v : {P.GIF_ImageIndex, P.GIF_XPos, P.GIF_YPos, P.GIF_DelayTime})
            I32(v);
        U8(P.GIF_FlagTranspColor);
        RGB(P.GIF_TranspColor);
        U8(P.GIF_Interlaced);
        I32(P.GIF_WinWidth);
        I32(P.GIF_WinHeight);
        RGB(P.GIF_Background);
        I32(P.GIF_Ratio);
        if (FVer >= 4) I32(P.GIF_ImageCount);
        if (FVer >= 9) List(P.GIF_Comments.get());
        U8(P.JPEG_ColorSpace);
        I32(P.JPEG_Quality);
        U8(P.JPEG_DCTMethod);
        U8(P.JPEG_OptimalHuffman);
        I32(P.JPEG_Smooth);
        U8(P.JPEG_Progressive);
        // This byte is missing from version 0 alone, which makes it one of the items that tell
        // versions 0 and 1 apart.
        if (FVer >= 1) U8(P.JPEG_Scale);
        if (FVer >= 4) {
            // A zero byte stands ahead of the marker count. Version11RoundTripOfEveryStoredField
            // compares the writer's output with this one byte for byte, so it has to stay in its
            // place.
            U8(0);
            I32(P.JPEG_MarkerList->GetCount());
            for (int32_t i = 0; i < P.JPEG_MarkerList->GetCount(); ++i) {
                // A marker is its type in one byte, its length in four and then the data: the
                // "note" marker takes 1 + 4 + 4 = 9 bytes.
                U8(P.JPEG_MarkerList->GetMarkerType(i));
                int32_t n = P.JPEG_MarkerList->GetMarkerLength(i);
                I32(n);
                Raw(P.JPEG_MarkerList->GetMarkerData(i), size_t(n));
            }
        }
        if (FVer >= 7) {
            I32(P.JPEG_OriginalWidth);
            I32(P.JPEG_OriginalHeight);
        }
        if (FVer >= 8) {
            U8(P.J2000_ColorSpace);
            F64(P.J2000_Rate);
            U8(P.J2000_ScalableBy);
        }
        I32(P.PCX_Version);
        U8(P.PCX_Compression);
        U8(P.BMP_Version);
        U8(P.BMP_Compression);
        if (FVer == 0) {
            // The numbers are not 0 on purpose: the version 0 test expects an icon index of 0
            // after the load, so a reader that took either value as the index would be caught.
            // They fill eight bytes where later versions have the four of the index.
            I32(777); // two values that version 0 kept here
            I32(778);
        } else {
            I32(P.ICO_ImageIndex);
        }
        if (FVer >= 3) RGB(P.ICO_Background);
        if (FVer >= 11) {
            // All sizes come first and all bit counts after them; they are not written in pairs.
            for (const TIOICOSize& s : P.ICO_Sizes) {
                I32(s.cx);
                I32(s.cy);
            }
            for (int32_t v : P.ICO_BitCount)
                I32(v);
        }
        if (FVer == 0) {
            // Version 0 has two numbers here and later versions have three, so the items behind
            // them sit four bytes earlier. As with the icon, the values must not turn up in the
            // cursor fields.
            I32(779);
            I32(780);
        } else {
            for (int32_t v : {P.CUR_ImageIndex, P.CUR_XHotSpot, P.CUR_YHotSpot})
                I32(v);
        }
        if (FVer >= 3) RGB(P.CUR_Background);
        U8(P.PNG_Interlaced);
        RGB(P.PNG_Background);
        U8(P.PNG_Filter);
        I32(P.PNG_Compression);
        // The whole Targa group arrived at once with version 3, so in versions 0 to 2 the file
        // goes straight from the PNG compression to the end.
        if (FVer >= 3) {
            I32(P.TGA_XPos);
            I32(P.TGA_YPos);
            U8(P.TGA_Compressed);
            Str(P.TGA_Descriptor);
            Str(P.TGA_Author);
            F64(P.TGA_Date);
            Str(P.TGA_ImageName);
            RGB(P.TGA_Background);
            F64(P.TGA_AspectRatio);
            F64(P.TGA_Gamma);
            U8(P.TGA_GrayLevel);
        }
        if (FVer >= 4) {
            // Four zero bytes precede the item count; like the zero byte before the JPEG markers,
            // they are part of the layout the writer is compared with.
            I32(0);
            I32(P.IPTC_Info->GetCount());
            for (int32_t i = 0; i < P.IPTC_Info->GetCount(); ++i) {
                const std::vector<uint8_t>& d = P.IPTC_Info->GetData(i);
                // Each item has a header of three numbers, the record, the data set and the
                // length, and then its bytes without a terminator: "Title" takes 12 + 5 = 17
                // bytes.
                I32(P.IPTC_Info->GetRecordNumber(i));
                I32(P.IPTC_Info->GetDataSet(i));
                I32(int32_t(d.size()));
                Raw(d.data(), d.size());
            }
        }
        if (FVer >= 5) List(P.PXM_Comments.get());
        // These are the last items of the layout. A version 11 file cut by even one byte therefore
        // lacks part of the frame delay, which is why the truncation test can expect an error at
        // each length.
        if (FVer >= 6) {
            I32(P.AVI_FrameCount);
            I32(P.AVI_FrameDelayTime);
        }
        return FOut;
    }

private:
    // Appends the bytes as they lie in memory, so numbers come out in the byte order of the
    // machine. The damaged file test writes its numbers low byte first, which fits a little-endian
    // machine. A length of 0 appends nothing.
    void Raw(const void* P, size_t N) {
        auto* p = static_cast<const uint8_t*>(P);
        FOut.insert(FOut.end(), p, p + N);
    }
    void I32(int32_t V) { Raw(&V, 4); }
    void U8(uint8_t V) { FOut.push_back(V); }
    void F64(double V) { Raw(&V, 8); }
    // Relies on TRGB being three bytes with no padding, in the order of its members.
    void RGB(const TRGB& C) { Raw(&C, 3); }
    // A string is its length in four bytes and then its characters, with no terminator: "job"
    // takes seven bytes and an empty string four.
    void Str(const AnsiString& S) {
        I32(int32_t(S.size()));
        Raw(S.data(), S.size());
    }
    // The count and then each line as a string. The two GIF comments of FillStored give 4 + (4 +
    // 13) + (4 + 0) = 25 bytes.
    void List(TStrings* L) {
        I32(L->GetCount());
        for (int i = 0; i < L->GetCount(); ++i)
            Str(L->Get(i));
    }
    int32_t FVer;
    std::vector<uint8_t> FOut;
};

// Loads the record from a stream that holds just these bytes and also checks that the load ends
// exactly at the last one. An item read with the wrong width, or not read at all, is caught here
// even when no field check looks at it.
void LoadBytes(TIOParamsVals& P, const std::vector<uint8_t>& Bytes) {
    TMemoryStream s;
    if (!Bytes.empty()) s.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    // Writing left the position at the end, where there would be nothing to read.
    s.SetPosition(0);
    P.LoadFromStream(&s);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
}

TEST(PxParams, DefaultsOfANewRecord) {
    TIOParamsVals p(nullptr);
    EXPECT_EQ(p.BitsPerSample, 8);
    EXPECT_EQ(p.SamplesPerPixel, 3);
    EXPECT_EQ(p.FileType, 0);
    EXPECT_EQ(p.GIF_Version, "GIF89a");
    EXPECT_EQ(p.JPEG_Quality, 80);
    EXPECT_EQ(p.JPEG_ColorSpace, ioJPEG_YCbCr);
    EXPECT_EQ(p.TIFF_PhotometInterpret, ioTIFF_RGB);
    EXPECT_EQ(p.PCX_Compression, ioPCX_RLE);
    EXPECT_EQ(p.BMP_Version, ioBMP_BM3);
    EXPECT_EQ(p.PNG_Compression, 5);
    EXPECT_EQ(p.ICO_Sizes[0], (TIOICOSize{64, 64}));
    // The first icon size alone has a value; a size of 0 x 0 follows it.
    EXPECT_EQ(p.ICO_Sizes[1], (TIOICOSize{0, 0}));
    EXPECT_EQ(p.ICO_BitCount[0], 8);
    EXPECT_EQ(p.ICO_Background, (TRGB{255, 255, 255}));
    EXPECT_TRUE(p.TGA_Compressed);
    // The default is the current day, so the expected value is worked out when the test runs.
    EXPECT_EQ(p.TGA_Date, Sysutils::Date());
    EXPECT_DOUBLE_EQ(p.TGA_Gamma, 2.2);
    EXPECT_EQ(p.ColorMapCount(), 0);
}

TEST(PxParams, SetDefaultParamsWithoutOwnerKeepsSizeAndResolution) {
    TIOParamsVals p(nullptr);
    FillStored(p);
    // FillStored leaves the EXIF fields alone because the file does not hold them, so the ones
    // checked below are set by hand.
    p.EXIF_Make = "camera";
    p.EXIF_Bitmap = std::make_unique<TPxBitmap>();
    p.SetDefaultParams();
    // With no owner to ask, the size and resolution stay at the FillStored values while the other
    // fields checked here go back to their defaults.
    EXPECT_EQ(p.Width, 1728);
    EXPECT_EQ(p.Height, 2300);
    EXPECT_EQ(p.DpiX, 204);
    EXPECT_EQ(p.DpiY, 98);
    EXPECT_EQ(p.FileType, 0);
    EXPECT_EQ(p.FileName, "");
    EXPECT_EQ(p.ColorMapCount(), 0);
    EXPECT_EQ(p.PNG_Compression, 5);
    EXPECT_EQ(p.JPEG_MarkerList->GetCount(), 0);
    EXPECT_EQ(p.IPTC_Info->GetCount(), 0);
    EXPECT_EQ(p.EXIF_Make, "");
    EXPECT_EQ(p.EXIF_Bitmap, nullptr);
}

TEST(PxParams, SetDefaultParamsTakesSizeAndResolutionFromTheOwner) {
    TPxImageIO io(nullptr);
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(33, 44);
    // The bitmap gives the owner a size, which the record takes over instead of keeping its own.
    io.SetAttachedBitmap(&b);
    io.GetParams()->SetDefaultParams();
    EXPECT_EQ(io.GetParams()->Width, 33);
    EXPECT_EQ(io.GetParams()->Height, 44);

    TTestView v(nullptr, true);
    v.SetDPI(300, 150);
    // A view brings a resolution as well. The two values differ, so swapping X and Y would fail
    // the test.
    io.SetAttachedPxImage(&v);
    io.GetParams()->SetDefaultParams();
    EXPECT_EQ(io.GetParams()->DpiX, 300);
    EXPECT_EQ(io.GetParams()->DpiY, 150);
}

TEST(PxParams, ResetInfoForgetsMetadataOnly) {
    TIOParamsVals p(nullptr);
    FillStored(p);
    p.EXIF_HasEXIFData = true;
    p.EXIF_WhitePoint[1] = 0.3;
    p.ResetInfo();
    EXPECT_EQ(p.IPTC_Info->GetCount(), 0);
    EXPECT_EQ(p.JPEG_MarkerList->GetCount(), 0);
    EXPECT_EQ(p.GIF_Comments->GetCount(), 0);
    EXPECT_EQ(p.PXM_Comments->GetCount(), 0);
    // Joined strings are empty just when each part is, so one check covers the three names.
    EXPECT_EQ(p.TIFF_DocumentName + p.TIFF_ImageDescription + p.TIFF_PageName, "");
    EXPECT_EQ(p.TGA_Descriptor + p.TGA_Author + p.TGA_ImageName, "");
    EXPECT_FALSE(p.EXIF_HasEXIFData);
    EXPECT_EQ(p.EXIF_WhitePoint[1], 0);
    // Size, writing options and colours describe the picture and not its metadata, so they must
    // outlive the reset.
    EXPECT_EQ(p.Width, 1728);
    EXPECT_EQ(p.JPEG_Quality, 93);
    EXPECT_EQ(p.ColorMapCount(), 3);
}

TEST(PxParams, AssignCopiesEverythingAndKeepsTheTargetsThumbnailWhenTheSourceHasNone) {
    TIOParamsVals a(nullptr), b(nullptr);
    FillStored(a);
    a.EXIF_Model = "model";
    a.EXIF_ISOSpeedRatings[1] = 400;
    a.JPEG_WarningTot = 3;
    // The target gets a thumbnail of 4 x 3 while the source has none. After the first Assign the
    // width must still be 4.
    FillPattern24(*(b.EXIF_Bitmap = std::make_unique<TPxBitmap>()), 4, 3);
    b.Assign(&a);
    ExpectStoredEqual(a, b);
    EXPECT_EQ(b.EXIF_Model, "model");
    EXPECT_EQ(b.EXIF_ISOSpeedRatings[1], 400);
    EXPECT_EQ(b.JPEG_WarningTot, 0) << "warning counters are not copied";
    ASSERT_NE(b.EXIF_Bitmap, nullptr);
    EXPECT_EQ(b.EXIF_Bitmap->GetWidth(), 4);

    // Now the source has a thumbnail of 7 x 2. The target must take its size but hold a bitmap of
    // its own, since each record owns its thumbnail through a unique_ptr.
    FillPattern24(*(a.EXIF_Bitmap = std::make_unique<TPxBitmap>()), 7, 2);
    b.Assign(&a);
    EXPECT_EQ(b.EXIF_Bitmap->GetWidth(), 7);
    EXPECT_NE(b.EXIF_Bitmap.get(), a.EXIF_Bitmap.get());
    // Emptying the source's list after the copy shows that the target has its own: it still counts
    // the two markers of FillStored.
    a.JPEG_MarkerList->Clear();
    EXPECT_EQ(b.JPEG_MarkerList->GetCount(), 2) << "lists are copied, not shared";
}

TEST(PxParams, AssignCompressionInfoCopiesOnlyWritingOptions) {
    TIOParamsVals a(nullptr), b(nullptr);
    FillStored(a);
    b.AssignCompressionInfo(&a);
    EXPECT_EQ(b.BitsPerSample, 1);
    EXPECT_EQ(b.TIFF_Compression, ioTIFF_G4FAX);
    EXPECT_EQ(b.JPEG_Quality, 93);
    EXPECT_EQ(b.PNG_Compression, 6);
    EXPECT_EQ(b.PNG_Filter, ioPNG_FILTER_PAETH);
    EXPECT_FALSE(b.TGA_Compressed);
    EXPECT_TRUE(b.GIF_Interlaced);
    // From here on the fields describe one picture or one file, not how to write it. They must
    // keep the defaults of a new record, although the source has 1728 for the width and "GIF87a"
    // for the version.
    EXPECT_EQ(b.Width, 0);
    EXPECT_EQ(b.FileName, "");
    EXPECT_EQ(b.GIF_Version, "GIF89a");
    EXPECT_FALSE(b.PNG_Background == a.PNG_Background);
}

TEST(PxParams, Version11RoundTripOfEveryStoredField) {
    TIOParamsVals a(nullptr);
    FillStored(a);
    a.EXIF_Make = "not stored";
    std::vector<uint8_t> bytes = Serialize(a);
    // The expected bytes come from TParamsFileBuilder and not from the reader, so a mistake made
    // alike in SaveToStream and LoadFromStream does not cancel itself out.
    EXPECT_EQ(bytes, TParamsFileBuilder(11).Build(a)) << "the writer follows the file layout";

    TIOParamsVals b(nullptr);
    // The target starts with other values, so an item the loader skipped would be left standing
    // and seen.
    FillSentinel(b);
    b.EXIF_Make = "kept";
    LoadBytes(b, bytes);
    ExpectStoredEqual(a, b);
    EXPECT_EQ(b.EXIF_Make, "kept") << "EXIF fields are not stored";
    for (int i = 0; i < 2; ++i) {
        // The markers and items are compared one by one because ExpectStoredEqual reads just their
        // counts outside the byte image.
        EXPECT_EQ(b.JPEG_MarkerList->GetMarkerType(i), a.JPEG_MarkerList->GetMarkerType(i));
        EXPECT_EQ(b.IPTC_Info->GetStrings(i), a.IPTC_Info->GetStrings(i));
    }
    EXPECT_TRUE(b.IPTC_Info->GetEdited());
}

TEST(PxParams, SaveToFileAndLoadFromFile) {
    TScratchFolder dir;
    TIOParamsVals a(nullptr), b(nullptr);
    FillStored(a);
    a.SaveToFile(dir.File("p.params"));
    // The folder must list this single name after the save, so a helper file left beside it would
    // fail the test.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"p.params"}) << "no temporary file is left";
    b.LoadFromFile(dir.File("p.params"));
    ExpectStoredEqual(a, b);
    EXPECT_THROW(b.LoadFromFile(dir.File("missing.params")), EFOpenError);
    EXPECT_THROW(a.SaveToFile(dir.File("no/such/folder/p.params")), EFCreateError);
}

// Files of every older version, built item by item from the file layout: the items of the version
// are read, the others keep their values.
TEST(PxParams, OlderVersionsReadByTheirLayout) {
    TIOParamsVals src(nullptr);
    FillStored(src);
    // Each version starts with a new sentinel record. An item the version has must then equal src,
    // and one it lacks must equal before. In version 5, TIFF_ImageCount (from 4) becomes 13 while
    // TIFF_Orientation (from 6) stays at -101.
    for (int32_t ver = 0; ver <= 11; ++ver) {
        SCOPED_TRACE("version " + std::to_string(ver));
        TIOParamsVals p(nullptr);
        FillSentinel(p);
        TIOParamsVals before(nullptr);
        // The copy is taken before the load and shares no lists with p, so it still shows the old
        // values afterwards.
        before.Assign(&p);
        LoadBytes(p, TParamsFileBuilder(ver).Build(src));

        // Items of every version.
        EXPECT_EQ(p.FileName, src.FileName);
        EXPECT_EQ(p.FileType, src.FileType);
        EXPECT_EQ(p.DpiX, src.DpiX);
        EXPECT_EQ(p.ColorMap, src.ColorMap);
        EXPECT_EQ(p.TIFF_PageName, src.TIFF_PageName);
        EXPECT_EQ(p.GIF_Background, src.GIF_Background);
        EXPECT_EQ(p.JPEG_Progressive, src.JPEG_Progressive);
        EXPECT_EQ(p.BMP_Compression, src.BMP_Compression);
        EXPECT_EQ(p.PNG_Compression, src.PNG_Compression);

        const TIOParamsVals& exp4 = ver >= 4 ? src : before;
        EXPECT_EQ(p.TIFF_ImageCount, exp4.TIFF_ImageCount);
        EXPECT_EQ(p.GIF_ImageCount, exp4.GIF_ImageCount);
        EXPECT_EQ(p.JPEG_MarkerList->GetCount(), exp4.JPEG_MarkerList->GetCount());
        // Item 0 exists on both sides, "Title" in src and "sentinel" in before, so the index is
        // valid whichever one is expected.
        EXPECT_EQ(p.IPTC_Info->GetStrings(0), exp4.IPTC_Info->GetStrings(0));
        EXPECT_EQ(p.TIFF_Orientation, (ver >= 6 ? src : before).TIFF_Orientation);
        EXPECT_EQ(p.TIFF_JPEGQuality, (ver >= 10 ? src : before).TIFF_JPEGQuality);
        EXPECT_EQ(Lines(p.GIF_Comments.get()), Lines((ver >= 9 ? src : before).GIF_Comments.get()));
        EXPECT_EQ(p.JPEG_Scale, (ver >= 1 ? src : before).JPEG_Scale);
        EXPECT_EQ(p.JPEG_OriginalWidth, (ver >= 7 ? src : before).JPEG_OriginalWidth);
        EXPECT_EQ(p.J2000_Rate, (ver >= 8 ? src : before).J2000_Rate);
        EXPECT_EQ(p.J2000_ScalableBy, (ver >= 8 ? src : before).J2000_ScalableBy);
        EXPECT_EQ(p.ICO_Background, (ver >= 3 ? src : before).ICO_Background);
        EXPECT_EQ(p.ICO_Sizes, (ver >= 11 ? src : before).ICO_Sizes);
        EXPECT_EQ(p.ICO_BitCount, (ver >= 11 ? src : before).ICO_BitCount);
        EXPECT_EQ(p.CUR_Background, (ver >= 3 ? src : before).CUR_Background);
        EXPECT_EQ(p.TGA_Descriptor, (ver >= 3 ? src : before).TGA_Descriptor);
        EXPECT_EQ(p.TGA_Date, (ver >= 3 ? src : before).TGA_Date);
        EXPECT_EQ(p.TGA_GrayLevel, (ver >= 3 ? src : before).TGA_GrayLevel);
        EXPECT_EQ(Lines(p.PXM_Comments.get()), Lines((ver >= 5 ? src : before).PXM_Comments.get()));
        EXPECT_EQ(p.AVI_FrameCount, (ver >= 6 ? src : before).AVI_FrameCount);
        if (ver == 0) {
            // Version 0 kept two values in each of the icon and cursor places.
            EXPECT_EQ(p.ICO_ImageIndex, 0);
            // The sentinel was -107, so 0 shows that the loader sets these fields itself when the
            // file has no usable values, instead of leaving them as it does for other items the
            // version lacks.
            EXPECT_EQ(p.CUR_ImageIndex, 0);
            EXPECT_EQ(p.CUR_XHotSpot, 0);
            EXPECT_EQ(p.CUR_YHotSpot, 0);
        } else {
            EXPECT_EQ(p.ICO_ImageIndex, src.ICO_ImageIndex);
            EXPECT_EQ(p.CUR_YHotSpot, src.CUR_YHotSpot);
        }
    }
}

// A file cut anywhere is refused and leaves every field as it was.
TEST(PxParams, TruncatedFilesAreRefusedWithNothingHalfSet) {
    TIOParamsVals src(nullptr);
    FillStored(src);
    const std::vector<uint8_t> good = Serialize(src);
    TIOParamsVals p(nullptr);
    FillSentinel(p);
    const std::vector<uint8_t> before = Serialize(p);
    // Tries each length from 0 up to one byte short of the whole; the full length is left out
    // because it loads. One record serves all the cuts, since each refusal must leave it as it
    // was.
    for (size_t n = 0; n < good.size(); ++n) {
        TMemoryStream s;
        // Three bytes in front make the record start at position 3, so going back to the start of
        // the record is told apart from going back to 0.
        s.WriteBuffer("xyz", 3);
        if (n > 0) s.WriteBuffer(good.data(), int64_t(n));
        s.SetPosition(3);
        // ASSERT ends the test at the first bad cut; a loader broken in general would otherwise
        // report hundreds of failures.
        ASSERT_THROW(p.LoadFromStream(&s), EReadError) << "cut at " << n;
        ASSERT_EQ(Serialize(p), before) << "cut at " << n;
        ASSERT_EQ(s.GetPosition(), 3);
    }
}

// Damaged values at known places: each is refused and changes nothing.
TEST(PxParams, DamagedFilesAreRefusedWithNothingHalfSet) {
    TIOParamsVals src(nullptr);
    FillStored(src);
    const std::vector<uint8_t> good = Serialize(src);
    const size_t nameLen = src.FileName.size();
    // Offsets: version 0, file name 4, file type 8 + name, six Int32, the colour map count.
    const size_t colorCountAt = 8 + nameLen + 4 + 24;
    // Four bytes of count and the nine bytes of the three colours. The file name has 18
    // characters, so the count is at 8 + 18 + 4 + 24 = 54 and the compression at 54 + 4 + 9 = 67.
    // A change to the layout before this byte has to be made in both offsets.
    const size_t tiffCompressionAt = colorCountAt + 4 + 9;
    auto with = [&](size_t At, std::initializer_list<uint8_t> Bytes) {
        // Patches a copy in place, so the length stays the same and each case differs from the
        // good file in just these bytes.
        std::vector<uint8_t> b = good;
        size_t i = At;
        for (uint8_t v : Bytes)
            b[i++] = v;
        return b;
    };
    // The bytes are low byte first: {0, 0, 0, 0x10} is a length of 268,435,456, {0xFE, 0xFF, 0xFF,
    // 0xFF} is -2 and {1, 0, 1, 0} is 65537. The colour map of 65535 entries would need 196,605
    // bytes, far more than the file has.
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"a version after 11", with(0, {12, 0, 0, 0})},
        {"a negative version", with(0, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"a negative file name length", with(4, {0xFE, 0xFF, 0xFF, 0xFF})},
        {"a file name longer than the file", with(4, {0, 0, 0, 0x10})},
        {"a negative colour map count", with(colorCountAt, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"a colour map of 65537 entries longer than the file", with(colorCountAt, {1, 0, 1, 0})},
        {"a colour map longer than the file", with(colorCountAt, {0xFF, 0xFF, 0, 0})},
        {"a compression out of range", with(tiffCompressionAt, {10})},
    };
    for (const Case& c : cases) {
        TIOParamsVals p(nullptr);
        FillSentinel(p);
        const std::vector<uint8_t> before = Serialize(p);
        TMemoryStream s;
        s.WriteBuffer(c.Bytes.data(), int64_t(c.Bytes.size()));
        s.SetPosition(0);
        // The error must be EReadError even for a huge or negative length; a failed allocation
        // would raise another type and fail the check.
        EXPECT_THROW(p.LoadFromStream(&s), EReadError) << c.What;
        EXPECT_EQ(Serialize(p), before) << c.What;
        EXPECT_EQ(s.GetPosition(), 0) << c.What;
    }
    // The colour map check itself: the untouched file still loads.
    TIOParamsVals p(nullptr);
    LoadBytes(p, good);
    EXPECT_EQ(p.TIFF_Compression, ioTIFF_G4FAX);
}

// The kept malformed files: each must give a clean error.
TEST(PxParams, MalformedFilesGiveACleanError) {
    std::filesystem::path dir = std::filesystem::path(KELVOR_SOURCE_DIR) / "tests/data/malformed/pximageio";
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        ++seen;
        TIOParamsVals p(nullptr);
        FillSentinel(p);
        const std::vector<uint8_t> before = Serialize(p);
        EXPECT_THROW(p.LoadFromFile(e.path().string()), EReadError) << e.path().filename();
        EXPECT_EQ(Serialize(p), before) << e.path().filename();
    }
    // An empty folder would run no check at all and pass, so at least one file must have been
    // seen.
    EXPECT_GT(seen, 0);
}

// The kept fuzz corpus holds valid files of several versions: each loads.
TEST(PxParams, CorpusFilesOfEveryVersionLoad) {
    std::filesystem::path dir =
        std::filesystem::path(KELVOR_SOURCE_DIR) / "tests/data/fuzz/pximageio_loadfromstream_fuzz";
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        ++seen;
        TIOParamsVals p(nullptr);
        EXPECT_NO_THROW(p.LoadFromFile(e.path().string())) << e.path().filename();
        // These three values are expected of each file in the folder, so a file added to the
        // corpus must carry them too.
        EXPECT_EQ(p.FileName, "fax.png") << e.path().filename();
        EXPECT_EQ(p.Width, 1728) << e.path().filename();
        EXPECT_EQ(p.PNG_Compression, 6) << e.path().filename();
    }
    EXPECT_GT(seen, 0);
}

TEST(PxParams, ParamsInsideALargerStreamLeaveThePositionAfterThem) {
    TIOParamsVals a(nullptr), b(nullptr);
    FillStored(a);
    TMemoryStream s;
    s.WriteBuffer("head", 4);
    a.SaveToStream(&s);
    // The end of the record is noted before more is written; the load has to stop there and leave
    // "tail" unread.
    int64_t end = s.GetPosition();
    s.WriteBuffer("tail", 4);
    s.SetPosition(4);
    b.LoadFromStream(&s);
    EXPECT_EQ(s.GetPosition(), end);
    ExpectStoredEqual(a, b);
}

// A params record read from a stream takes only the bytes it needs, whatever follows it: ten loads of
// a record followed by 300 MB read a few kilobytes each. And what SaveToStream writes, LoadFromStream
// reads back: a colour map of 70,000 entries.
TEST(PxParams, RecordsReadOnlyTheirOwnBytesAndEverythingWrittenReadsBack) {
    TIOParamsVals a(nullptr);
    FillStored(a);
    const std::vector<uint8_t> record = Serialize(a);
    TLongTailStream s(record, int64_t(300) << 20);
    for (int i = 0; i < 10; ++i) {
        s.SetPosition(0);
        TIOParamsVals b(nullptr);
        b.LoadFromStream(&s);
        ExpectStoredEqual(a, b);
        EXPECT_EQ(s.GetPosition(), int64_t(record.size()));
    }
    // BytesRead adds up over the ten loads, so the limit is 4096 bytes a load on average. Reading
    // ahead a little is allowed, but taking in the tail is not.
    EXPECT_LE(s.BytesRead, 10 * 4096);

    a.ColorMap.assign(70000, TRGB{1, 2, 3});
    // The last entry differs from the rest, so a map cut short or filled with one colour is
    // noticed. With 70,000 entries the count no longer fits in 16 bits.
    a.ColorMap[69999] = TRGB{7, 8, 9};
    TIOParamsVals c(nullptr);
    LoadBytes(c, Serialize(a));
    ExpectStoredEqual(a, c);
    EXPECT_EQ(c.ColorMapCount(), 70000);
}

TEST(PxParams, FileTypeDescriptions) {
    TIOParamsVals p(nullptr);
    // A new record has file type 0, which has no description.
    EXPECT_EQ(p.GetFileTypeStr(), "");
    // Set changes the one field that decides the ending of the text. Some values add nothing: an
    // unknown TIFF compression or JPEG in RGB leaves the bare name, and the unlisted type 99 gives
    // an empty text.
    struct Case {
        int32_t Type;
        std::function<void(TIOParamsVals&)> Set;
        const char* Text;
    } cases[] = {
        {1, [](TIOParamsVals& P) { P.TIFF_Compression = ioTIFF_G4FAX; }, "TIFF Bitmap (TIF) Group 4 Fax"},
        {1, [](TIOParamsVals& P) { P.TIFF_Compression = ioTIFF_G3FAX1D; }, "TIFF Bitmap (TIF) Group 3 Fax"},
        {1, [](TIOParamsVals& P) { P.TIFF_Compression = ioTIFF_UNKNOWN; }, "TIFF Bitmap (TIF)"},
        {2, [](TIOParamsVals& P) { P.GIF_Interlaced = true; }, "CompuServe Bitmap (GIF) Interlaced"},
        {3, [](TIOParamsVals& P) { P.JPEG_ColorSpace = ioJPEG_RGB; }, "JPEG Bitmap (JPG)"},
        {3, [](TIOParamsVals& P) { P.JPEG_ColorSpace = ioJPEG_GRAYLEV; }, "JPEG Bitmap (JPG) Gray level"},
        {4, [](TIOParamsVals& P) { P.PCX_Compression = ioPCX_UNCOMPRESSED; },
         "PaintBrush (PCX) Uncompressed"},
        {5, [](TIOParamsVals& P) { P.BMP_Version = ioBMP_BMOS2V1; }, "Windows Bitmap (BMP) OS/2 v.1"},
        {8, [](TIOParamsVals&) {}, "Portable Network Graphics (PNG)"},
        {11, [](TIOParamsVals& P) { P.TGA_Compressed = false; }, "Targa Bitmap (TGA) Uncompressed"},
        {14, [](TIOParamsVals& P) { P.J2000_ColorSpace = ioJ2000_RGB; }, "JPEG2000 Code Stream (J2K) RGB"},
        {99, [](TIOParamsVals&) {}, ""},
    };
    for (const Case& c : cases) {
        // A new record for each row keeps the settings of one case out of the next.
        TIOParamsVals q(nullptr);
        q.FileType = c.Type;
        c.Set(q);
        EXPECT_EQ(q.GetFileTypeStr(), c.Text);
    }
}

TEST(PxParams, AssignParamsFromAComponentOrARecord) {
    TPxImageIO a(nullptr), b(nullptr);
    a.GetParams()->JPEG_Quality = 42;
    b.AssignParams(&a);
    EXPECT_EQ(b.GetParams()->JPEG_Quality, 42);
    TIOParamsVals r(nullptr);
    r.JPEG_Quality = 17;
    b.AssignParams(&r);
    EXPECT_EQ(b.GetParams()->JPEG_Quality, 17);
    // A bitmap is neither a component with parameters nor a record. The call must pass without an
    // error and leave the 17 from the record in place.
    TBitmap other;
    b.AssignParams(&other);
    EXPECT_EQ(b.GetParams()->JPEG_Quality, 17);
}

} // namespace
} // namespace pximageio_params_test
