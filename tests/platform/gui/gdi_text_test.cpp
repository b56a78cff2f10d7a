// Fonts, text output and DrawText.
#include "platform/gui/gdi.h"
#include "platform/gui/gdi_private.h"
#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/goldentest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace gdi_text_test {

using namespace Windows;
using GdiTest::TMemSurface;

namespace {

HFONT MakeFont(const char* Name, int Height, int Weight = FW_NORMAL, bool Underline = false) {
    return CreateFont(Height, 0, 0, 0, Weight, 0, Underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0, Name);
}

// The bounding box of the pixels different from Bk, as a RECT (empty when none).
RECT InkBox(const TMemSurface& S, uint32_t Bk, int L = 0, int T = 0, int R = -1, int B = -1) {
    if (R < 0) R = S.Width();
    if (B < 0) B = S.Height();
    RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = T; y < B; ++y)
        for (int x = L; x < R; ++x)
            if (S.At(x, y) != Bk) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    if (r.Left == INT32_MAX) return RECT{};
    return r;
}

struct TTextSurface : TMemSurface {
    explicit TTextSurface(int W = 200, int H = 60, const char* Face = "MS Sans Serif", int Height = -11)
        : TMemSurface(W, H) {
        Fill(0xFFFFFF);
        Font = MakeFont(Face, Height);
        SelectObject(DC, Font);
        SetBkMode(DC, TRANSPARENT);
    }
    ~TTextSurface() {
        SelectObject(DC, GetStockObject(SYSTEM_FONT));
        DeleteObject(Font);
    }
    HFONT Font;
};

} // namespace

TEST(GdiText, FaceNamesMapToDejaVu) {
    struct {
        const char* Face;
        BYTE Pitch;
        const char* Family;
    } cases[] = {{"MS Sans Serif", 0, "DejaVu Sans"},
                 {"Arial", 0, "DejaVu Sans"},
                 {"Tahoma", 0, "DejaVu Sans"},
                 {"MS Shell Dlg", 0, "DejaVu Sans"},
                 {"Courier New", 0, "DejaVu Sans Mono"},
                 {"Times New Roman", 0, "DejaVu Serif"},
                 {"Wingdings", FIXED_PITCH, "DejaVu Sans Mono"},
                 {"", FF_ROMAN, "DejaVu Serif"},
                 {"Unknown Face", 0, "DejaVu Sans"}};
    for (auto& c : cases)
        EXPECT_EQ(Gdi::MapFontName(c.Face, c.Pitch), c.Family) << c.Face;
}

// Measuring text makes no glyph images, and drawing makes those only of the glyphs that can reach the
// clip: a long text in a huge font costs what shows of it, not the rasterising of every glyph at that
// size (several megapixels each).
TEST(GdiText, GlyphImagesAreMadeOnlyForWhatShows) {
    TTextSurface s(200, 60, "Arial", -997); // a size no other test uses: a face of its own
    const std::u16string text = u"HIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzABCDEFG";
    const std::shared_ptr<Gdi::TFontFace> face = Gdi::FaceOf(s.Font);
    auto imagesMade = [&] { return int(face->ImagesMade()); };
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(s.DC, text.c_str(), int(text.size()), &size));
    EXPECT_GT(size.cx, 200 * int(text.size())) << "measured at its size";
    EXPECT_EQ(imagesMade(), 0);
    // From the left edge, the capitals' middle across the surface: the first glyph's stem shows, and only
    // the few glyphs whose padded cell reaches the 200 pixels are made.
    ASSERT_TRUE(TextOutW(s.DC, 0, -500, text.c_str(), int(text.size())));
    EXPECT_NE(InkBox(s, 0xFFFFFF).Right, 0) << "the first glyph is drawn";
    EXPECT_GE(imagesMade(), 1);
    EXPECT_LE(imagesMade(), 4);
}

// A program meeting many font sizes (a thumbnail view of metafiles, a long run) keeps a bounded glyph
// cache: the images' bytes stay within their bound and the faces no font uses any more within theirs,
// where every size once kept its face and all its images for the life of the process.
TEST(GdiText, TheGlyphCacheStaysWithinItsBoundsOverManySizes) {
    TTextSurface s(300, 300);
    for (int height = 30; height < 190; ++height) {
        HFONT font = MakeFont("Arial", -height);
        HGDIOBJ old = SelectObject(s.DC, font);
        ASSERT_TRUE(TextOutW(s.DC, 0, 0, u"MWQ", 3));
        SelectObject(s.DC, old);
        DeleteObject(font);
        EXPECT_LE(Gdi::GlyphCacheBytes(), Gdi::GlyphCacheMaxBytes) << height;
    }
    EXPECT_GT(InkBox(s, 0xFFFFFF).Right, 0) << "the letters are drawn";
    // The faces of fonts still in use elsewhere (stock fonts, other tests' fonts) come on top.
    EXPECT_LE(Gdi::FacesKept(), Gdi::UnusedFacesKept + 32);
}

TEST(GdiText, MetricsFollowTheRequestedHeight) {
    TTextSurface s;
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(s.DC, &tm));
    // Negative height: the character height; the cell adds the internal leading.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_EQ(tm.tmDigitizedAspectX, 96);
    // Positive height: the cell height (at most the value asked for, and close to it).
    HFONT cell = MakeFont("Arial", 16);
    SelectObject(s.DC, cell);
    GetTextMetrics(s.DC, &tm);
    EXPECT_LE(tm.tmHeight, 16);
    EXPECT_GE(tm.tmHeight, 14);
    SelectObject(s.DC, s.Font);
    DeleteObject(cell);
    EXPECT_EQ(GetDeviceCaps(s.DC, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(s.DC, LOGPIXELSY), 96);
    char face[LF_FACESIZE];
    GetTextFace(s.DC, LF_FACESIZE, face);
    EXPECT_STREQ(face, "MS Sans Serif");
}

// The metrics of the mapped fonts are fixed: layouts measured with them stay the same on every run.
TEST(GdiText, MetricsTable) {
    struct {
        const char* Face;
        int Height;
        int Cell, Ascent, Descent, AveWidth, Kelvor;
    } cases[] = {{"MS Sans Serif", -11, 13, 10, 3, 6, 35}, {"MS Sans Serif", -13, 15, 12, 3, 7, 39},
                 {"Arial", 16, 16, 13, 3, 7, 42},          {"Courier New", -11, 13, 10, 3, 7, 42},
                 {"Courier New", 16, 16, 13, 3, 8, 48},    {"Times New Roman", -11, 13, 10, 3, 6, 36}};
    for (auto& c : cases) {
        TTextSurface s(10, 10, c.Face, c.Height);
        TEXTMETRIC tm;
        GetTextMetrics(s.DC, &tm);
        SIZE sz;
        GetTextExtentPoint32(s.DC, "Kelvor", 6, &sz);
        EXPECT_EQ(tm.tmHeight, c.Cell) << c.Face << " " << c.Height;
        EXPECT_EQ(tm.tmAscent, c.Ascent) << c.Face << " " << c.Height;
        EXPECT_EQ(tm.tmDescent, c.Descent) << c.Face << " " << c.Height;
        EXPECT_EQ(tm.tmAveCharWidth, c.AveWidth) << c.Face << " " << c.Height;
        EXPECT_EQ(sz.cx, c.Kelvor) << c.Face << " " << c.Height;
    }
}

TEST(GdiText, ExtentsAreSumsOfCharacterWidths) {
    TTextSurface s;
    const char* text = "Kelvor RTTY 45.45";
    int n = int(std::strlen(text));
    SIZE sz;
    GetTextExtentPoint32(s.DC, text, n, &sz);
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        int w;
        GetCharWidth32(s.DC, UINT(static_cast<unsigned char>(text[i])),
                       UINT(static_cast<unsigned char>(text[i])), &w);
        sum += w;
    }
    EXPECT_EQ(sz.cx, sum);
    TEXTMETRIC tm;
    GetTextMetrics(s.DC, &tm);
    EXPECT_EQ(sz.cy, tm.tmHeight);
    int fit = 0, dx[32];
    GetTextExtentExPoint(s.DC, text, n, sz.cx / 2, &fit, dx, &sz);
    EXPECT_GT(fit, 0);
    EXPECT_LT(fit, n);
    EXPECT_LE(dx[fit - 1], sz.cx / 2);
    EXPECT_GT(dx[fit], sz.cx / 2);
    // Character extra spacing adds to every character.
    SetTextCharacterExtra(s.DC, 2);
    SIZE wide;
    GetTextExtentPoint32(s.DC, text, n, &wide);
    EXPECT_EQ(wide.cx, sum + 2 * n);
    // The wide form measures the same.
    std::u16string w16(text, text + n);
    SetTextCharacterExtra(s.DC, 0);
    GetTextExtentPoint32W(s.DC, w16.c_str(), n, &wide);
    EXPECT_EQ(wide.cx, sum);
}

TEST(GdiText, TextOutDrawsInsideItsCell) {
    TTextSurface s;
    SetTextColor(s.DC, RGB(0, 0, 0));
    TextOut(s.DC, 10, 5, "Hgjy", 4);
    SIZE sz;
    GetTextExtentPoint32(s.DC, "Hgjy", 4, &sz);
    RECT ink = InkBox(s, 0xFFFFFF);
    EXPECT_GE(ink.Left, 10 - 1);
    EXPECT_GE(ink.Top, 5);
    EXPECT_LE(ink.Right, 10 + sz.cx + 1);
    EXPECT_LE(ink.Bottom, 5 + sz.cy);
    EXPECT_GT(ink.Bottom - ink.Top, 8);
    // Only the text colour and the background appear (no antialiasing).
    EXPECT_EQ(s.Count(0) + s.Count(0xFFFFFF), 200 * 60);
}

TEST(GdiText, AlignmentModes) {
    TEXTMETRIC tm;
    struct {
        UINT Align;
        int X, Y;
    } cases[] = {{TA_LEFT | TA_TOP, 100, 20},
                 {TA_RIGHT | TA_TOP, 100, 20},
                 {TA_CENTER | TA_TOP, 100, 20},
                 {TA_LEFT | TA_BASELINE, 100, 40},
                 {TA_LEFT | TA_BOTTOM, 100, 40}};
    for (auto& c : cases) {
        TTextSurface s;
        GetTextMetrics(s.DC, &tm);
        SIZE sz;
        GetTextExtentPoint32(s.DC, "WWWW", 4, &sz);
        SetTextAlign(s.DC, c.Align);
        SetBkMode(s.DC, OPAQUE);
        SetBkColor(s.DC, RGB(255, 0, 0));
        TextOut(s.DC, c.X, c.Y, "WWWW", 4);
        // The opaque cell shows where the text was placed.
        RECT cell = InkBox(s, 0xFFFFFF);
        int left = (c.Align & TA_CENTER) == TA_CENTER ? c.X - sz.cx / 2
                   : (c.Align & TA_RIGHT)             ? c.X - sz.cx
                                                      : c.X;
        int top = (c.Align & TA_BASELINE) == TA_BASELINE ? c.Y - tm.tmAscent
                  : (c.Align & TA_BOTTOM)                ? c.Y - tm.tmHeight
                                                         : c.Y;
        EXPECT_EQ(cell.Left, left) << c.Align;
        EXPECT_EQ(cell.Top, top) << c.Align;
        EXPECT_EQ(cell.Right - cell.Left, sz.cx) << c.Align;
        EXPECT_EQ(cell.Bottom - cell.Top, tm.tmHeight) << c.Align;
    }
    TTextSurface s;
    SetTextAlign(s.DC, TA_UPDATECP);
    MoveToEx(s.DC, 3, 4, nullptr);
    TextOut(s.DC, 0, 0, "ab", 2);
    SIZE sz;
    GetTextExtentPoint32(s.DC, "ab", 2, &sz);
    POINT p;
    GetCurrentPositionEx(s.DC, &p);
    EXPECT_EQ(p, (POINT{3 + sz.cx, 4}));
}

TEST(GdiText, ExtTextOutOpaqueClippedAndDx) {
    TTextSurface s;
    SetBkColor(s.DC, RGB(0, 0, 255));
    RECT r{20, 10, 40, 30};
    ExtTextOut(s.DC, 22, 12, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWWWW", 8, nullptr);
    EXPECT_EQ(s.Count(0x0000FF) + s.Count(0), 20 * 20);
    EXPECT_EQ(InkBox(s, 0xFFFFFF), r);
    // Explicit advances place each character.
    TTextSurface t;
    int dx[3] = {30, 30, 30};
    ExtTextOut(t.DC, 0, 0, 0, nullptr, "iii", 3, dx);
    RECT a = InkBox(t, 0xFFFFFF, 0, 0, 25, 60), b = InkBox(t, 0xFFFFFF, 25, 0, 55, 60);
    EXPECT_EQ(b.Left - a.Left, 30);
}

TEST(GdiText, RightToLeftReadingReordersNeutralsAndHebrew) {
    TTextSurface a(200, 30), b(200, 30);
    // A Latin word keeps its order; right-to-left reading moves the closing "!" to the left.
    std::u16string text = u"ab!";
    ExtTextOutW(a.DC, 10, 5, 0, nullptr, text.c_str(), 3, nullptr);
    ExtTextOutW(b.DC, 10, 5, ETO_RTLREADING, nullptr, text.c_str(), 3, nullptr);
    EXPECT_NE(a.Bytes(), b.Bytes());
    std::u16string bang = u"!ab";
    TTextSurface c(200, 30);
    ExtTextOutW(c.DC, 10, 5, 0, nullptr, bang.c_str(), 3, nullptr);
    EXPECT_EQ(b.Bytes(), c.Bytes());
    // Hebrew letters are drawn in reverse order even in a left-to-right paragraph.
    std::u16string heb = u"\u05D0\u05D1", rev = u"\u05D1\u05D0";
    TTextSurface d(200, 30), e(200, 30);
    ExtTextOutW(d.DC, 10, 5, 0, nullptr, heb.c_str(), 2, nullptr);
    // The same as the two letters drawn one by one, the second first.
    SIZE w;
    GetTextExtentPoint32W(e.DC, rev.c_str(), 1, &w);
    ExtTextOutW(e.DC, 10, 5, 0, nullptr, rev.c_str(), 1, nullptr);
    ExtTextOutW(e.DC, 10 + w.cx, 5, 0, nullptr, rev.c_str() + 1, 1, nullptr);
    EXPECT_EQ(d.Bytes(), e.Bytes());
}

TEST(GdiText, CharacterPlacementGivesAdvancesAndVisualOrder) {
    TTextSurface s;
    std::u16string text = u"ab\u05D0\u05D1";
    int dx[4] = {}, caret[4] = {};
    UINT order[4] = {};
    char16_t out[4] = {};
    GCP_RESULTSW r;
    r.lpDx = dx;
    r.lpOrder = order;
    r.lpCaretPos = caret;
    r.lpOutString = out;
    r.nGlyphs = 4;
    DWORD ext = GetCharacterPlacementW(s.DC, text.c_str(), 4, 0, &r, GCP_REORDER);
    SIZE sz;
    GetTextExtentPoint32W(s.DC, text.c_str(), 4, &sz);
    EXPECT_EQ(int(ext & 0xFFFF), sz.cx);
    EXPECT_EQ(dx[0] + dx[1] + dx[2] + dx[3], sz.cx);
    EXPECT_EQ(order[0], 0u);
    EXPECT_EQ(order[2], 3u); // the Hebrew pair is reversed
    EXPECT_EQ(order[3], 2u);
    EXPECT_EQ(out[2], u'\u05D1');
    EXPECT_EQ(caret[3], dx[0] + dx[1]);
}

// The visual order of a line: a number after Latin letters goes with them, so that Latin words and
// numbers keep their order in a right-to-left paragraph ("in 60 px" read "px 60 in") and the space after
// such a number stays on its side of Hebrew in a left-to-right one; a number after Hebrew stays beside it.
TEST(GdiText, NumbersReadWithTheLettersBeforeThem) {
    struct {
        std::u16string Text;
        bool RightToLeft;
        std::u16string Shown;
    } cases[] = {
        {u"in 60 px", true, u"in 60 px"},
        {u"Centred in 60 px, shadow", true, u"Centred in 60 px, shadow"},
        {u"ab 12 \u05D0\u05D1", false, u"ab 12 \u05D1\u05D0"},
        {u"\u05D0 12", true, u"12 \u05D0"},
        {u"ab 12", false, u"ab 12"},
    };
    for (const auto& c : cases) {
        TTextSurface s;
        SetTextAlign(s.DC, c.RightToLeft ? TA_RTLREADING : 0);
        std::u16string out(c.Text.size(), u'?');
        GCP_RESULTSW r{};
        r.lStructSize = sizeof(r);
        r.lpOutString = out.data();
        r.nGlyphs = UINT(out.size());
        GetCharacterPlacementW(s.DC, c.Text.c_str(), int(c.Text.size()), 0, &r, GCP_REORDER);
        EXPECT_EQ(out, c.Shown) << "case " << (&c - cases);
    }
}

TEST(GdiText, DrawTextCalcRectTable) {
    TTextSurface s;
    TEXTMETRIC tm;
    GetTextMetrics(s.DC, &tm);
    SIZE one;
    GetTextExtentPoint32(s.DC, "alpha beta", 10, &one);
    SIZE alpha;
    GetTextExtentPoint32(s.DC, "alpha", 5, &alpha);
    struct {
        const char* Text;
        UINT Flags;
        int Width;
        int ExpectW, ExpectH;
    } cases[] = {
        {"alpha beta", DT_SINGLELINE, 1000, one.cx, tm.tmHeight},
        {"alpha beta", DT_WORDBREAK, alpha.cx + 2, alpha.cx, 2 * tm.tmHeight},
        {"alpha\r\nbeta", 0, 1000, alpha.cx, 2 * tm.tmHeight},
        {"alpha\nbeta\n", 0, 1000, alpha.cx, 2 * tm.tmHeight},
        {"&alpha beta", DT_SINGLELINE, 1000, one.cx, tm.tmHeight},
        {"&alpha", DT_SINGLELINE | DT_NOPREFIX, 1000, -1, tm.tmHeight},
        // A word wider than the rectangle stays whole (the measured width grows) unless the text
        // is edit-control text, which breaks inside the word.
        {"alpha", DT_WORDBREAK, 4, alpha.cx, tm.tmHeight},
        {"alpha", DT_WORDBREAK | DT_EDITCONTROL, alpha.cx - 1, -1, 2 * tm.tmHeight},
    };
    for (auto& c : cases) {
        RECT r{10, 10, 10 + c.Width, 10};
        int h = DrawText(s.DC, c.Text, -1, &r, c.Flags | DT_CALCRECT);
        EXPECT_EQ(h, c.ExpectH) << c.Text;
        if (c.ExpectW >= 0) {
            EXPECT_EQ(r.Right - r.Left, c.ExpectW) << c.Text;
        }
        EXPECT_EQ(r.Bottom - r.Top, c.ExpectH) << c.Text;
    }
    // Nothing is drawn while measuring.
    EXPECT_EQ(s.Count(0xFFFFFF), 200 * 60);
    RECT empty{5, 5, 50, 50};
    EXPECT_EQ(DrawText(s.DC, "", 0, &empty, DT_CALCRECT), 0);
    EXPECT_EQ(empty, (RECT{5, 5, 5, 5}));
}

TEST(GdiText, DrawTextAlignmentEllipsisAndPrefix) {
    TEXTMETRIC tm;
    {
        TTextSurface s;
        GetTextMetrics(s.DC, &tm);
        RECT r{0, 0, 200, 60};
        int h = DrawText(s.DC, "Mid", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        SIZE sz;
        GetTextExtentPoint32(s.DC, "Mid", 3, &sz);
        RECT ink = InkBox(s, 0xFFFFFF);
        EXPECT_NEAR((ink.Left + ink.Right) / 2, 100, 3);
        EXPECT_NEAR((ink.Top + ink.Bottom) / 2, 30, 4);
        EXPECT_EQ(h, (60 - tm.tmHeight) / 2 + tm.tmHeight);
    }
    {
        TTextSurface s;
        RECT r{0, 0, 200, 60};
        DrawText(s.DC, "Right", -1, &r, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
        RECT ink = InkBox(s, 0xFFFFFF);
        EXPECT_GE(ink.Right, 196);
        EXPECT_GE(ink.Bottom, 60 - tm.tmDescent - 1);
    }
    {
        // End ellipsis: the text is cut to fit with "..." and DT_MODIFYSTRING reports what was drawn.
        TTextSurface s;
        char buf[64] = "A rather long caption that does not fit";
        RECT r{0, 0, 80, 20};
        DrawTextEx(s.DC, buf, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
        std::string shown = buf;
        ASSERT_GE(shown.size(), 4u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        SIZE sz;
        GetTextExtentPoint32(s.DC, buf, int(shown.size()), &sz);
        EXPECT_LE(sz.cx, 80);
        EXPECT_LE(InkBox(s, 0xFFFFFF).Right, 80);
    }
    {
        // Path ellipsis keeps the file name.
        TTextSurface s;
        char buf[96] = "C:\\Program Files\\Kelvor\\Messages\\report.txt";
        RECT r{0, 0, 110, 20};
        DrawTextEx(s.DC, buf, -1, &r, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING, nullptr);
        std::string shown = buf;
        EXPECT_NE(shown.find("..."), std::string::npos);
        EXPECT_EQ(shown.substr(shown.size() - 11), "\\report.txt");
    }
    {
        // "&" underlines the next character; "&&" is one "&"; DT_HIDEPREFIX draws no underline.
        TTextSurface a, b, c;
        RECT r{0, 0, 200, 60};
        DrawText(a.DC, "&File", -1, &r, DT_SINGLELINE);
        DrawText(b.DC, "File", -1, &r, DT_SINGLELINE);
        DrawText(c.DC, "&File", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
        EXPECT_GT(a.Count(0), b.Count(0));
        EXPECT_EQ(b.Bytes(), c.Bytes());
        TTextSurface d, e;
        DrawText(d.DC, "a&&b", -1, &r, DT_SINGLELINE);
        DrawText(e.DC, "a&b", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
        EXPECT_EQ(d.Bytes(), e.Bytes());
        TTextSurface f;
        DrawText(f.DC, "&File", -1, &r, DT_SINGLELINE | DT_PREFIXONLY);
        EXPECT_EQ(f.Count(0), a.Count(0) - b.Count(0));
    }
    {
        // Without DT_NOCLIP the text stays inside the rectangle.
        TTextSurface s;
        RECT r{10, 10, 30, 20};
        DrawText(s.DC, "WWWWWWWWWW", -1, &r, DT_SINGLELINE);
        RECT ink = InkBox(s, 0xFFFFFF);
        EXPECT_GE(ink.Left, 10);
        EXPECT_LE(ink.Right, 30);
        EXPECT_LE(ink.Bottom, 20);
        DrawText(s.DC, "WWWWWWWWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
        EXPECT_GT(InkBox(s, 0xFFFFFF).Right, 30);
    }
    {
        // Tabs expand to multiples of eight average characters.
        TTextSurface s;
        GetTextMetrics(s.DC, &tm);
        RECT r{0, 0, 200, 60};
        DrawText(s.DC, "\tX", -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT);
        SIZE x;
        GetTextExtentPoint32(s.DC, "X", 1, &x);
        EXPECT_EQ(r.Right, 8 * tm.tmAveCharWidth + x.cx);
    }
}

TEST(GdiText, UnderlineStrikeOutAndBold) {
    TTextSurface plain, under, bold;
    HFONT u = MakeFont("Arial", -11, FW_NORMAL, true), b = MakeFont("Arial", -11, FW_BOLD);
    SelectObject(under.DC, u);
    SelectObject(bold.DC, b);
    TextOut(plain.DC, 5, 5, "text", 4);
    TextOut(under.DC, 5, 5, "text", 4);
    TextOut(bold.DC, 5, 5, "text", 4);
    EXPECT_GT(under.Count(0), plain.Count(0));
    EXPECT_GT(bold.Count(0), plain.Count(0));
    TEXTMETRIC tm;
    GetTextMetrics(bold.DC, &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    GetTextMetrics(under.DC, &tm);
    EXPECT_EQ(tm.tmUnderlined, 1);
    SelectObject(under.DC, under.Font);
    SelectObject(bold.DC, bold.Font);
    DeleteObject(u);
    DeleteObject(b);
}

// Text drawn twice in one process gives the same bytes, and the same bytes as the golden image.
TEST(GdiText, SameBytesEveryRunAndGolden) {
    auto render = [] {
        auto s = std::make_unique<TMemSurface>(160, 72);
        s->Fill(0xFFFFFF);
        const char* faces[4] = {"MS Sans Serif", "Courier New", "Times New Roman", "Tahoma"};
        for (int i = 0; i < 4; ++i) {
            HFONT f = CreateFont(-11 - i, 0, 0, 0, i == 3 ? FW_BOLD : FW_NORMAL, i == 2, 0, 0,
                                 DEFAULT_CHARSET, 0, 0, 0, 0, faces[i]);
            SelectObject(s->DC, f);
            SetTextColor(s->DC, RGB(0, 0, 128 + 40 * i));
            SetBkMode(s->DC, TRANSPARENT);
            TextOut(s->DC, 4, 2 + 17 * i, "Kelvor 123 &Wgjq", 16);
            SelectObject(s->DC, GetStockObject(SYSTEM_FONT));
            DeleteObject(f);
        }
        return s;
    };
    auto a = render();
    auto b = render();
    EXPECT_EQ(a->Bytes(), b->Bytes());
    EXPECT_TRUE(
        GoldenTest::MatchesGolden(Goldenimage::FromDC(a->DC, Types::Rect(0, 0, 160, 72)), "gdi_text"));
}

// ANSI text takes the code page of the selected font's character set: Windows-1251 for the Cyrillic set,
// the system's Windows-1252 otherwise; drawn and measured as the same characters in UTF-16.
TEST(GdiText, AnsiTextFollowsTheFontsCharacterSet) {
    const struct {
        BYTE CharSet;
        std::string Ansi;
        std::u16string Wide;
    } cases[] = {
        {RUSSIAN_CHARSET, "\xCF\xF0\xE8\xE2\xE5\xF2 \xA8", u"\u041F\u0440\u0438\u0432\u0435\u0442 \u0401"},
        {ANSI_CHARSET, "\xC5sa s\xE4ger \x80", u"\u00C5sa s\u00E4ger \u20AC"},
        {DEFAULT_CHARSET, "\xC5\xD6", u"\u00C5\u00D6"},
    };
    for (const auto& c : cases) {
        TMemSurface a(200, 30), w(200, 30);
        a.Fill(0xFFFFFF);
        w.Fill(0xFFFFFF);
        HFONT f = CreateFont(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, c.CharSet, 0, 0, 0, 0, "MS Sans Serif");
        SelectObject(a.DC, f);
        SelectObject(w.DC, f);
        TextOut(a.DC, 2, 2, c.Ansi.data(), int(c.Ansi.size()));
        TextOutW(w.DC, 2, 2, c.Wide.data(), int(c.Wide.size()));
        EXPECT_EQ(a.Bytes(), w.Bytes()) << int(c.CharSet);
        SIZE sa{}, sw{};
        GetTextExtentPoint32(a.DC, c.Ansi.data(), int(c.Ansi.size()), &sa);
        GetTextExtentPoint32W(w.DC, c.Wide.data(), int(c.Wide.size()), &sw);
        EXPECT_EQ(sa.cx, sw.cx) << int(c.CharSet);
        SelectObject(a.DC, GetStockObject(SYSTEM_FONT));
        SelectObject(w.DC, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
}

} // namespace gdi_text_test
