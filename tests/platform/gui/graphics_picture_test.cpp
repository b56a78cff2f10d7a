// Pictures and bitmaps filed with a form: the "Data" binary property of TPicture (the graphic's class
// name, then the graphic's data) and of TBitmap (the size of its BMP file, then the file), as TImage's
// Picture and TSpeedButton's Glyph store them; damaged data read as untrusted bytes.
#include "platform/gui/buttons.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace graphics_picture_test {

namespace {

// The format is set first, so that 24-bit pixels keep each colour exactly and can be compared
// later. The casts wrap at 256: with seed 1, x = 7 gives red 281, stored as 25. Different seeds
// give different pictures of the same size.
void FillPattern(TBitmap* B, int W, int H, int Seed) {
    B->SetPixelFormat(pf24bit);
    B->SetSize(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            B->GetCanvas()->SetPixel(
                x, y, RGB(uint8_t(x * 40 + Seed), uint8_t(y * 60), uint8_t((x + y + Seed) * 20)));
}

bool SamePixels(TBitmap* A, TBitmap* B) {
    // The sizes must agree before the pixels are compared, since the loops take their limits from
    // A alone.
    if (A->GetWidth() != B->GetWidth() || A->GetHeight() != B->GetHeight()) return false;
    for (int y = 0; y < A->GetHeight(); ++y)
        for (int x = 0; x < A->GetWidth(); ++x)
            if (A->GetCanvas()->GetPixel(x, y) != B->GetCanvas()->GetPixel(x, y)) return false;
    return true;
}

// Copies the whole stream whatever its position is. The explicit length keeps the zero bytes,
// which would end a plain C string.
std::string Bytes(TMemoryStream& S) {
    return std::string(static_cast<const char*>(S.GetMemory()), static_cast<size_t>(S.GetSize()));
}

// Gives the four bytes of a number with the lowest first, as the stream stores sizes: 16 becomes
// 10 00 00 00 in hex.
std::string LE32(uint32_t V) {
    return std::string{char(V), char(V >> 8), char(V >> 16), char(V >> 24)};
}

// A form with an image whose picture holds a 3 x 2 bitmap.
struct TPictureForm {
    TForm Form{nullptr};
    TImage* Image = nullptr;
    TPictureForm() {
        Form.SetName("PicForm");
        // The form owns the image and frees it, so the pointer kept here must not be deleted or
        // used after the form is gone.
        Image = new TImage(&Form);
        Image->SetName("Image1");
        Image->SetParent(&Form);
        FillPattern(Image->GetPicture()->GetBitmap(), 3, 2, 7);
    }
};

TEST(PictureData, PicturesAndGlyphsRoundTripWithTheirForm) {
    TMemoryStream stream;
    TBitmap original, glyph;
    FillPattern(&original, 3, 2, 7);
    // The glyph is two pictures of 16 x 16 side by side, which matches the glyph count of 2 set
    // below.
    FillPattern(&glyph, 32, 16, 1);
    std::vector<uint8_t> icon;
    {
        std::ifstream f(std::filesystem::path(KELVOR_SOURCE_DIR) /
                            "tests/data/fuzz/graphics_bmpload_fuzz/icon32.ico",
                        std::ios::binary);
        icon.assign(std::istreambuf_iterator<char>(f), {});
    }
    // A file that could not be opened leaves the vector empty, and the icon checks would then mean
    // nothing.
    ASSERT_FALSE(icon.empty());
    {
        // This form ends with the block, before the stream is read, so the copy below cannot lean
        // on any of its components.
        TPictureForm p;
        auto* speed = new TSpeedButton(&p.Form);
        speed->SetName("Speed1");
        speed->SetParent(&p.Form);
        speed->SetGlyph(&glyph);
        speed->SetNumGlyphs(2);
        auto* withIcon = new TImage(&p.Form);
        withIcon->SetName("Image2");
        withIcon->SetParent(&p.Form);
        withIcon->GetPicture()->GetIcon()->LoadFromBytes(icon.data(), icon.size());
        // This picture never gets a graphic. It must still have none after the round trip.
        auto* empty = new TImage(&p.Form);
        empty->SetName("Image3");
        empty->SetParent(&p.Form);
        stream.WriteComponent(&p.Form);
    }
    // The framework's layout: a picture's Data names the graphic's class; a bitmap's starts with the size
    // of the BMP file that follows.
    std::string bytes = Bytes(stream);
    // Names are stored after a length byte: 0x0C is 12, the letters of "Picture.Data". The byte
    // after the name belongs to the value, and a four-byte size follows it.
    EXPECT_NE(bytes.find("\x0cPicture.Data\x0a"), std::string::npos);
    // Offsets from here: one length byte and seven letters, then the bitmap's size at 8 and the
    // BMP file at 12. The file keeps its own size two bytes after its "BM", at 14.
    size_t at = bytes.find("\x07TBitmap");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at + 12, 2), "BM");
    // Each byte is masked because char may be signed: 0x90 would otherwise widen to 0xFFFFFF90 and
    // spoil the sum.
    EXPECT_EQ(bytes.substr(at + 8, 4), LE32(static_cast<uint32_t>(bytes[at + 14] & 0xFF) |
                                            static_cast<uint32_t>(bytes[at + 15] & 0xFF) << 8 |
                                            static_cast<uint32_t>(bytes[at + 16] & 0xFF) << 16 |
                                            static_cast<uint32_t>(bytes[at + 17] & 0xFF) << 24))
        << "the size field equals the BMP file's own size";
    // The name with its length byte and the byte after it take 12 bytes, and the value's size
    // takes 4. At 16 comes the bitmap's size at once, with no class name, and at 20 the file
    // itself.
    size_t glyphAt = bytes.find("\x0aGlyph.Data\x0a");
    ASSERT_NE(glyphAt, std::string::npos);
    EXPECT_EQ(bytes.substr(glyphAt + 16 + 4, 2), "BM") << "a bitmap property holds no class name";
    EXPECT_NE(bytes.find("\x05TIcon"), std::string::npos);
    EXPECT_EQ(bytes.find("Image3\x0cPicture"), std::string::npos);

    // Writing left the position at the end, so the stream is rewound before it is read.
    stream.SetPosition(0);
    TForm copy(nullptr);
    stream.ReadComponent(&copy);
    auto* image = dynamic_cast<TImage*>(copy.FindComponent("Image1"));
    auto* speed = dynamic_cast<TSpeedButton*>(copy.FindComponent("Speed1"));
    auto* withIcon = dynamic_cast<TImage*>(copy.FindComponent("Image2"));
    auto* empty = dynamic_cast<TImage*>(copy.FindComponent("Image3"));
    // All four are used without further checks below, so the test stops if the reader left one out
    // or made it of another class.
    ASSERT_TRUE(image != nullptr && speed != nullptr && withIcon != nullptr && empty != nullptr);
    auto* bitmap = dynamic_cast<TBitmap*>(image->GetPicture()->GetGraphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(SamePixels(bitmap, &original));
    EXPECT_TRUE(SamePixels(speed->GetGlyph(), &glyph));
    EXPECT_EQ(speed->GetNumGlyphs(), 2);
    auto* readIcon = dynamic_cast<TIcon*>(withIcon->GetPicture()->GetGraphic());
    ASSERT_NE(readIcon, nullptr);
    // The same bytes loaded directly give the size to compare with, so the test needs no fixed
    // numbers for the icon.
    TIcon expected;
    expected.LoadFromBytes(icon.data(), icon.size());
    EXPECT_EQ(readIcon->GetWidth(), expected.GetWidth());
    EXPECT_EQ(readIcon->GetHeight(), expected.GetHeight());
    EXPECT_EQ(empty->GetPicture()->GetGraphic(), nullptr);

    // The image paints what it read.
    image->SetBounds(60, 30, 3, 2);
    // Without a border the window's pixels and the form's client area share one origin. The
    // image's pixel (2, 1) is then at (60 + 2, 30 + 1).
    copy.SetBorderStyle(bsNone);
    copy.SetBounds(50, 50, 100, 60);
    GuiTest::ShowAndPaint(&copy);
    GuiTest::TPixels px = GuiTest::ReadWindow(copy.GetHandle());
    COLORREF c = Windows::GetPixel(bitmap->GetCanvas()->GetHandle(), 2, 1);
    // A COLORREF has red in the low byte while the window's pixels have it in the high one, so the
    // outer bytes change places: 0x102030 becomes 0x302010.
    EXPECT_EQ(px.At(62, 31), (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
    // The form is hidden and the messages this causes are handled while it still exists.
    copy.Hide();
    GuiTest::PumpUntilIdle();
}

// Replaces the bytes of the form's "Picture.Data" value.
std::string WithPictureData(const std::string& Form, const std::string& Data) {
    const std::string name = "\x0cPicture.Data\x0a";
    size_t at = Form.find(name);
    if (at == std::string::npos) return Form;
    size_t sizeAt = at + name.size();
    // The old value's size is put together from unsigned bytes, as it tells how much to cut out.
    // The rest of the form follows directly after that many bytes.
    uint32_t old = static_cast<uint8_t>(Form[sizeAt]) | static_cast<uint8_t>(Form[sizeAt + 1]) << 8 |
                   static_cast<uint8_t>(Form[sizeAt + 2]) << 16 |
                   static_cast<uint32_t>(static_cast<uint8_t>(Form[sizeAt + 3])) << 24;
    // The outer size always matches the new data. The form around it therefore stays well formed,
    // and any error comes from the picture's own reading.
    return Form.substr(0, sizeAt) + LE32(static_cast<uint32_t>(Data.size())) + Data +
           Form.substr(sizeAt + 4 + old);
}

TEST(PictureData, DamagedDataGivesAReadErrorOrAnEmptyPicture) {
    std::string form;
    {
        // The form has one image only, so the first "Picture.Data" found in its bytes is the one
        // to replace.
        TPictureForm p;
        TMemoryStream s;
        s.WriteComponent(&p.Form);
        form = Bytes(s);
    }
    std::string bmp;
    {
        TBitmap b;
        FillPattern(&b, 2, 2, 0);
        TMemoryStream s;
        b.SaveToStream(&s);
        bmp = Bytes(s);
    }
    // Run-length data of a few bytes declaring 28,768 x 18,233 pixels.
    std::string rle;
    {
        std::ifstream in(std::filesystem::path(KELVOR_SOURCE_DIR) /
                             "tests/data/malformed/graphics/rle_larger_than_its_data.bmp",
                         std::ios::binary);
        rle.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The exact length makes sure the expected sample was found and read whole, since a
        // missing file would give an empty string.
        ASSERT_EQ(rle.size(), 71u);
    }
    const std::string cls = "\x07TBitmap";
    // One damaged or unusual value. Fails asks for an exception; if it is false, an empty Size
    // stands for a picture without a graphic, which differs from a bitmap of 0 x 0.
    struct TCase {
        const char* What;
        std::string Data;
        bool Fails;
        std::optional<TSize> Size; // the picture's bitmap after a clean read; none: no graphic
    };
    // Texts with zero bytes are built with an explicit length, because a plain literal ends at its
    // first zero. An unknown or empty class name is no error: the form is read and the picture
    // stays empty. A known class with bad data must fail.
    const TCase cases[] = {
        {"the picture's own bitmap", cls + LE32(uint32_t(bmp.size())) + bmp, false, TSize{2, 2}},
        {"no bytes at all", "", true, {}},
        {"a class name longer than the data", "\x20TBit", true, {}},
        {"no size after the class name", cls, true, {}},
        {"a size shorter than its field", cls + "\x01\x00", true, {}},
        {"a size beyond the data", cls + LE32(uint32_t(bmp.size()) + 1) + bmp, true, {}},
        {"a negative size", cls + LE32(0xFFFFFFFFu) + bmp, true, {}},
        {"a size of 2 GB", cls + LE32(0x80000000u) + bmp, true, {}},
        {"not a BMP file", cls + LE32(16) + std::string(16, 'x'), true, {}},
        {"a truncated BMP file", cls + LE32(40) + bmp.substr(0, 40), true, {}},
        {"a picture larger than its run-length data", cls + LE32(uint32_t(rle.size())) + rle, true, {}},
        {"an empty bitmap", cls + LE32(0), false, TSize{0, 0}},
        {"an unknown graphic class", std::string("\x0bTJPEGImage") + "\xff\xd8\xff", false, {}},
        {"an empty class name", std::string(1, '\0'), false, {}},
        {"an icon that is not one", std::string("\x05TIcon") + std::string("\0\0\1\0", 4), true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream s;
        std::string damaged = WithPictureData(form, c.Data);
        s.WriteBuffer(damaged.data(), static_cast<int64_t>(damaged.size()));
        s.SetPosition(0);
        // Each case reads into a new form, so nothing left by an earlier one can hide or cause a
        // result.
        TForm copy(nullptr);
        if (c.Fails) {
            // The picture's own error reaches the caller of ReadComponent as EReadError, whereas
            // ReadData called directly lets EInvalidGraphic through, as the next test shows.
            EXPECT_THROW(s.ReadComponent(&copy), EReadError);
            EXPECT_EQ(copy.FindComponent("Image1"), nullptr) << "the image the reader made is freed";
            continue;
        }
        ASSERT_NO_THROW(s.ReadComponent(&copy));
        auto* image = dynamic_cast<TImage*>(copy.FindComponent("Image1"));
        ASSERT_NE(image, nullptr);
        TGraphic* g = image->GetPicture()->GetGraphic();
        // This asks whether a size was given at all. The 0 x 0 case has one, so it goes on to the
        // checks below and must hold a real TBitmap.
        if (!c.Size) {
            EXPECT_EQ(g, nullptr);
            continue;
        }
        ASSERT_NE(dynamic_cast<TBitmap*>(g), nullptr);
        EXPECT_EQ(g->GetWidth(), c.Size->cx);
        EXPECT_EQ(g->GetHeight(), c.Size->cy);
    }
}

// The picture's own reading and writing, as the filer calls them.
class TOpenPicture : public TPicture {
public:
    using TPicture::ReadData;
    using TPicture::WriteData;
};

TEST(PictureData, AFailedReadKeepsThePictureAndAnEmptyOneWritesOnlyItsClass) {
    TOpenPicture p;
    FillPattern(p.GetBitmap(), 3, 2, 0);
    // Counting starts after the pattern is drawn, so a change reported later could only come from
    // the failed read.
    int changes = 0;
    p.SetOnChange([&](TObject*) { ++changes; });
    TMemoryStream bad;
    // The class name and the size are both right, and only the 16 bytes of content are no BMP
    // file. The reading thus gets as far as loading the bitmap before it fails, and the old one
    // must still be in place.
    std::string data = "\x07TBitmap" + LE32(16) + std::string(16, 'x');
    bad.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    bad.SetPosition(0);
    EXPECT_THROW(p.ReadData(&bad), EInvalidGraphic);
    auto* b = dynamic_cast<TBitmap*>(p.GetGraphic());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 3);
    EXPECT_EQ(changes, 0);

    // Written and read back on its own.
    TMemoryStream good;
    p.WriteData(&good);
    good.SetPosition(0);
    TOpenPicture q;
    q.ReadData(&good);
    ASSERT_NE(dynamic_cast<TBitmap*>(q.GetGraphic()), nullptr);
    EXPECT_TRUE(SamePixels(static_cast<TBitmap*>(q.GetGraphic()), b));
    // In a form other data may follow the picture, so reading one byte too many or too few would
    // upset whatever comes next.
    EXPECT_EQ(good.GetPosition(), good.GetSize()) << "the reading takes exactly what was written";

    // An empty bitmap: its class and a zero size.
    TOpenPicture e;
    // The call is made for its effect: asking an empty picture for its bitmap gives it one of 0 x
    // 0. The output is then 8 bytes of class name and 4 of size.
    e.GetBitmap();
    TMemoryStream out;
    e.WriteData(&out);
    EXPECT_EQ(Bytes(out), "\x07TBitmap" + LE32(0));
}

} // namespace
} // namespace graphics_picture_test
