// The library's hint window: the packed Unicode hint, measuring plain and HTML hints, resizing, placing
// on the desktop, painting, link clicks and pictures.
#include "controls/foundation/clhintwnd.h"

#include "controls/foundation/clvclutils.h"
#include "platform/gui/paintcheck.h"
#include "platform/gui/testsupport.h"
#include "platform/rtl/codepages.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace clhintwnd_test {

namespace {

// The packed form: the ANSI text, a NUL, the UTF-16 text low byte first, 00 00 FE FF.
AnsiString Pack(const AnsiString& Ansi, const WideString& Wide) {
    return Ansi + std::string(1, '\0') + Codepages::WideToUtf16LE(Wide) + std::string("\0\0\xFE\xFF", 4);
}

TEST(ClUnicodeHint, PackedHintsRoundTripAndOthersConvert) {
    struct {
        AnsiString Hint;
        WideString Text;
    } cases[] = {
        {"Tune the receiver", u"Tune the receiver"},
        {"\xE9t\xE9", u"\u00E9t\u00E9"},
        {Pack("Sturm ?", u"\u0428\u0442\u043E\u0440\u043C \u2614"), u"\u0428\u0442\u043E\u0440\u043C \u2614"},
        {Pack("", u"\U0001F4E1 antenna"), u"\U0001F4E1 antenna"},
        {Pack("x", u""), u""},
        {std::string("\0\0\xFE\xFF", 4), WideString(u"\0\0\u00FE\u00FF", 4)}, // only the mark: plain
        {std::string("abc\0\0\xFE\xFF", 7), u""},                             // no text after the first NUL
        {Pack("odd", u"ab").substr(0, 8) + std::string("\x63\0\0\xFE\xFF", 5), u"ab"}, // half a unit dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(Clhintwnd::GetUnicodeHint(c.Hint), c.Text) << Codepages::WideToUtf8(c.Text);
}

class ClHintWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gdi::SetScreensOverride({{TRect{0, 0, 800, 600}, TRect{0, 0, 800, 560}}});
        W = std::make_unique<TClHintWindow>(nullptr);
        W->GetFont()->SetName("MS Sans Serif");
        W->GetFont()->SetHeight(-11);
        W->GetFont()->SetColor(clBlack);
        W->SetColor(TColor(0xE0FFFF));
    }
    void TearDown() override {
        W.reset();
        GuiTest::PumpUntilIdle();
        Gdi::SetScreensOverride({});
    }
    // What the rules give for a plain text: the wide text drawing's measure and the margin.
    TRect PlainRect(const WideString& Text, int MaxWidth, bool Wrap) {
        TCanvas* c = W->GetCanvas();
        c->SetFont(W->GetFont());
        TRect r{0, 0, MaxWidth, 0};
        Clvclutils::DrawTextW(c->GetHandle(), Text.data(), int(Text.size()), r,
                              DT_CALCRECT | DT_NOPREFIX | (Wrap ? DT_WORDBREAK : 0));
        return TRect{0, 0, r.Right + 6, r.Bottom + 2};
    }
    std::unique_ptr<TClHintWindow> W;
};

TEST_F(ClHintWindowTest, PlainHintsMeasureWithTheWideTextDrawing) {
    const WideString text = u"Gale warning for the sea areas Viking, North Utsire";
    EXPECT_EQ(W->CalcHintRectW(120, text, nullptr), PlainRect(text, 120, false));
    W->SetWordWrap(true);
    TRect wrapped = W->CalcHintRectW(120, text, nullptr);
    EXPECT_EQ(wrapped, PlainRect(text, 120, true));
    EXPECT_LE(wrapped.Right, 120 + 6);
    EXPECT_GT(wrapped.Bottom, PlainRect(text, 120, false).Bottom) << "several lines";
    EXPECT_EQ(W->CalcHintRect(120, "Gale", nullptr), PlainRect(u"Gale", 120, true)) << "the ANSI form";
}

TEST_F(ClHintWindowTest, HTMLHintsTakeTheirOwnSizeAndTheWindowsDefaults) {
    W->SetIsHTML(true);
    W->GetFont()->SetHeight(-13);
    W->GetFont()->SetStyle({fsItalic});
    W->GetFont()->SetColor(clNavy);
    const WideString text = u"<b>Gale</b> warning<br>for <a href=areas>the sea areas</a>";
    TRect narrow = W->CalcHintRectW(10, text, nullptr);
    TRect wide = W->CalcHintRectW(10000, text, nullptr);
    EXPECT_EQ(narrow, wide) << "an HTML hint ignores the maximum width";
    TClHTMLData* d = W->GetRender()->GetCurrentData();
    EXPECT_EQ(narrow, (TRect{0, 0, d->TextWidth + 6, d->TextHeight + 4}));
    EXPECT_EQ(d->DefaultHeight, -13);
    EXPECT_EQ(d->DefaultStyle, TFontStyles{fsItalic});
    EXPECT_EQ(d->DefaultColor, clNavy);
    EXPECT_EQ(d->DefaultBgColor, TColor(0xE0FFFF));
    EXPECT_EQ(d->DefaultFont, "MS Sans Serif");
    EXPECT_EQ(W->GetRender()->AsText(), u"\r\n\r\nGale warning\r\nfor the sea areas");

    // Malformed markup is measured (the size clamped); only a failure of the renderer is refused.
    TRect clamped = W->CalcHintRectW(100, u"<font size=9999>x", nullptr);
    EXPECT_EQ(clamped, (TRect{0, 0, d->TextWidth + 6, d->TextHeight + 4}));
    EXPECT_GE(d->TextHeight, Htmlrender::MaxFontHeight / 2) << "the largest font a text may ask for";
    W->SetOnImageNeeded([](TObject*, const TClFString&, TBitmap*&) { throw EInvalidGraphic("no picture"); });
    std::string message;
    try {
        W->CalcHintRectW(100, u"<img src=chart>", nullptr);
    } catch (const Exception& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, Htmlrender::SInvalidHTML);
}

TEST_F(ClHintWindowTest, TextAndWrapChangesResizeExceptWhileAHintIsPlaced) {
    const WideString text = u"one two three four five six seven eight nine ten eleven twelve";
    W->SetWideCaption(text);
    TRect single = W->CalcHintRectW(10000, text, nullptr);
    EXPECT_EQ(W->GetWidth(), single.Right);
    EXPECT_EQ(W->GetHeight(), single.Bottom);
    W->SetWordWrap(true);
    EXPECT_EQ(W->GetWidth(), single.Right) << "measured at 10000 pixels, so still one line";

    // ActivateHintW keeps the rectangle it was given (4 pixels taller) whatever the text needs.
    W->ActivateHintW(TRect{100, 100, 160, 120}, u"another text altogether, rather long");
    EXPECT_EQ(W->GetWideCaption(), u"another text altogether, rather long");
    EXPECT_EQ(W->GetWidth(), 60);
    EXPECT_EQ(W->GetHeight(), 24);
    TRect r;
    Windows::GetWindowRect(W->GetHandle(), r);
    EXPECT_EQ(r, (TRect{100, 100, 160, 124}));
    EXPECT_TRUE(Windows::IsWindowVisible(W->GetHandle()));
    EXPECT_NE(Windows::GetWindowLong(W->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(ClHintWindowTest, AHintStaysOnTheDesktop) {
    struct {
        TRect Given;
        TPoint Placed;
    } cases[] = {
        {{100, 100, 200, 120}, {100, 100}},
        {{750, 100, 850, 120}, {700, 100}}, // past the right edge: moved left
        {{100, 590, 200, 610}, {100, 576}}, // past the bottom (24 high): moved up
        {{-40, 100, 60, 120}, {0, 100}},    // left of the desktop: moved right
        {{100, -30, 200, -10}, {100, -30}}, // above the top: not moved
        {{790, 595, 890, 615}, {700, 576}},
    };
    for (const auto& c : cases) {
        W->ActivateHintW(c.Given, u"hint");
        TRect r;
        Windows::GetWindowRect(W->GetHandle(), r);
        EXPECT_EQ(r.TopLeft(), c.Placed) << c.Given.Left << "," << c.Given.Top;
        EXPECT_EQ(r.Width(), 100);
        EXPECT_EQ(r.Height(), 24);
        W->ReleaseHandle();
    }
}

TEST_F(ClHintWindowTest, AClickOnALinkFiresOnLinkClickAndNothingElse) {
    W->SetIsHTML(true);
    std::vector<WideString> clicked;
    int framework = 0;
    W->SetOnLinkClick([&](TObject* Sender, const TClFString& HRef) {
        EXPECT_EQ(Sender, W.get());
        clicked.push_back(HRef);
    });
    W->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, int, int) { ++framework; });
    const WideString text = u"see <a href=navarea>the list</a> now";
    TRect r = W->CalcHintRectW(0, text, nullptr);
    W->ActivateHintW(TRect{50, 50, 50 + r.Right, 50 + r.Bottom}, text);
    GuiTest::PumpUntilIdle();

    TClHTMLData* d = W->GetRender()->GetCurrentData();
    const int linkX = 2 + d->Item(1)->TokenWidth + 3; // inside the link run, painted from (2, 2)
    const int y = 2 + d->TextHeight / 2;
    GuiTest::PostMouse(W->GetHandle(), WM_LBUTTONDOWN, linkX, y, MK_LBUTTON);
    GuiTest::PostMouse(W->GetHandle(), WM_LBUTTONUP, linkX, y);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(clicked, std::vector<WideString>{u"navarea"});
    EXPECT_EQ(framework, 0) << "the click on a link does not reach the framework's handling";

    GuiTest::PostMouse(W->GetHandle(), WM_LBUTTONDOWN, 3, y, MK_LBUTTON);
    GuiTest::PostMouse(W->GetHandle(), WM_LBUTTONUP, 3, y);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(clicked.size(), 1u);
    EXPECT_EQ(framework, 1) << "elsewhere the framework's mouse handling runs";

    W->SetIsHTML(false); // a plain hint has no links, whatever the renderer still holds
    GuiTest::PostMouse(W->GetHandle(), WM_LBUTTONDOWN, linkX, y, MK_LBUTTON);
    GuiTest::PostMouse(W->GetHandle(), WM_LBUTTONUP, linkX, y);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(clicked.size(), 1u);
    EXPECT_EQ(framework, 2);
}

TEST_F(ClHintWindowTest, ARealClickReachesALinkAndPassesThroughElsewhere) {
    W->SetIsHTML(true);
    std::vector<WideString> clicked;
    W->SetOnLinkClick([&](TObject*, const TClFString& HRef) { clicked.push_back(HRef); });
    const WideString text = u"see <a href=navarea>the list</a> now";
    TRect r = W->CalcHintRectW(0, text, nullptr);
    W->ActivateHintW(TRect{50, 50, 50 + r.Right, 50 + r.Bottom}, text);
    GuiTest::PumpUntilIdle();
    TClHTMLData* d = W->GetRender()->GetCurrentData();
    const int linkX = 2 + d->Item(1)->TokenWidth + 3, y = 2 + d->TextHeight / 2;
    TPoint border = W->ClientToScreen({0, 0});
    TRect wr;
    Windows::GetWindowRect(W->GetHandle(), wr);
    auto hit = [&](int X, int Y) {
        return W->Perform(WM_NCHITTEST, 0, PointToLParam(W->ClientToScreen({X, Y})));
    };
    EXPECT_EQ(hit(linkX, y), HTCLIENT) << "over the link";
    EXPECT_EQ(hit(3, y), HTTRANSPARENT) << "elsewhere the mouse passes through";

    // The window system's own click, at the link's place in the window.
    GuiTest::QtMouseClick(W->GetHandle(), border.X - wr.Left + linkX, border.Y - wr.Top + y);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(clicked, std::vector<WideString>{u"navarea"});
    W->SetIsHTML(false);
    EXPECT_EQ(hit(linkX, y), HTTRANSPARENT) << "a plain hint has no links";
}

TEST_F(ClHintWindowTest, PicturesAreAskedOfTheOwner) {
    TBitmap picture;
    picture.SetSize(12, 9);
    std::vector<WideString> asked;
    W->SetOnImageNeeded([&](TObject* Sender, const TClFString& Src, TBitmap*& Image) {
        EXPECT_EQ(Sender, W.get());
        asked.push_back(Src);
        Image = &picture;
    });
    W->SetIsHTML(true);
    TRect r = W->CalcHintRectW(0, u"<img src=chart>", nullptr);
    EXPECT_EQ(asked, std::vector<WideString>{u"chart"});
    EXPECT_EQ(r.Right, 12 + 6);
    EXPECT_EQ(r.Bottom, 11 + 2 + 2) << "the line is as high as the default font height";
}

// The hint's client area: the window colour, the text from (2, 2). The expected pixels are the
// renderer's painting of the same text at that place (the renderer's own pictures are tested apart);
// the sample is kept as a golden image.
// Malformed HTML placed without being measured paints without a report. A text the renderer refuses
// when the hint paints (its image supplier fails) goes to the reporting point, once, and the window
// paints again once it has a valid text.
TEST_F(ClHintWindowTest, HTMLRefusedWhilePaintingIsReported) {
    std::vector<std::string> reports;
    TObject* sender = nullptr;
    Controls::HandleExceptionHook = [&](TObject* Sender) {
        sender = Sender;
        try {
            throw;
        } catch (const Exception& e) {
            reports.push_back(e.Message());
        }
    };
    W->SetIsHTML(true);
    W->ActivateHintW(TRect{20, 20, 120, 40},
                     u"<font size=9999>x</font><img src=a width=-5><p indent=99999999>y");
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(reports, std::vector<std::string>{}) << "malformed markup renders";
    W->SetOnImageNeeded([](TObject*, const TClFString& Src, TBitmap*&) {
        if (Src == u"throw") throw EInvalidGraphic("no picture");
    });
    W->ActivateHintW(TRect{20, 20, 120, 40}, u"<img src=throw>x");
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(reports, std::vector<std::string>{Htmlrender::SInvalidHTML});
    EXPECT_EQ(sender, W.get());
    W->ActivateHintW(TRect{20, 20, 120, 40}, u"<b>Gale</b>");
    GuiTest::PumpUntilIdle();
    Controls::HandleExceptionHook = nullptr;
    EXPECT_EQ(reports.size(), 1u);
    const GuiTest::TPixels shown = GuiTest::ReadWindow(W->GetHandle(), true);
    int ink = 0;
    for (uint32_t px : shown.Data)
        if (px == 0) ++ink;
    EXPECT_GT(ink, 0) << "the text is drawn in black";
}

TEST_F(ClHintWindowTest, PaintingPlainAndHTMLHints) {
    const WideString html = u"<b>Gale</b> warning <font color=#C00000>NAVAREA I</font><br>"
                            u"<ul><li>Viking<li>North Utsire</ul><a href=list>all areas</a>";
    W->SetIsHTML(true);
    TRect r = W->CalcHintRectW(0, html, nullptr);
    W->ActivateHintW(TRect{20, 20, 20 + r.Right, 20 + r.Bottom}, html);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels shown = GuiTest::ReadWindow(W->GetHandle(), true);

    TBitmap expected;
    expected.SetPixelFormat(pf32bit);
    expected.SetSize(shown.Width, shown.Height);
    expected.GetCanvas()->GetBrush()->SetColor(W->GetColor());
    expected.GetCanvas()->FillRect(TRect{0, 0, shown.Width, shown.Height});
    TClHTMLRender renderer;
    TClHTMLData* d = renderer.GetCurrentData();
    d->DefaultColor = clBlack;
    d->DefaultBgColor = W->GetColor();
    d->DefaultHeight = -11;
    renderer.PrepareText(html, 0, false);
    renderer.DrawText(expected.GetCanvas(), TPoint{0, 0}, TRect{2, 2, shown.Width, shown.Height}, clNone);
    GuiTest::TPixels want;
    want.Width = shown.Width;
    want.Height = shown.Height;
    for (int y = 0; y < shown.Height; ++y)
        for (int x = 0; x < shown.Width; ++x) {
            want.Data.push_back(ControlTest::Rgb(expected.GetCanvas()->GetPixel(x, y)));
        }
    EXPECT_EQ(shown.CountDifferent(want, TRect{0, 0, shown.Width, shown.Height}), 0);

    EXPECT_TRUE(GoldenTest::MatchesGolden(ControlTest::ImageOf(shown), "clhintwnd_html"));

    // A plain hint: the wide text drawing from (2, 2) in the font's colour.
    W->SetIsHTML(false);
    W->ActivateHintW(TRect{20, 20, 120, 40}, u"Plain \u2614 hint");
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels plain = GuiTest::ReadWindow(W->GetHandle(), true);
    TBitmap page;
    page.SetPixelFormat(pf32bit);
    page.SetSize(plain.Width, plain.Height);
    page.GetCanvas()->GetBrush()->SetColor(W->GetColor());
    page.GetCanvas()->FillRect(TRect{0, 0, plain.Width, plain.Height});
    page.GetCanvas()->SetFont(W->GetFont());
    HDC dc = page.GetCanvas()->GetHandle();
    Windows::SetBkMode(dc, TRANSPARENT);
    Windows::SetTextColor(dc, 0);
    TRect tr{2, 2, plain.Width, plain.Height};
    WideString s = u"Plain \u2614 hint";
    Clvclutils::DrawTextW(dc, s.data(), int(s.size()), tr, DT_NOPREFIX);
    int differing = 0;
    for (int y = 0; y < plain.Height; ++y)
        for (int x = 0; x < plain.Width; ++x) {
            if (ControlTest::Rgb(page.GetCanvas()->GetPixel(x, y)) != plain.At(x, y)) ++differing;
        }
    EXPECT_EQ(differing, 0);
}

// In every look a paint of the hint leaves its parts as they were; an HTML hint is laid out before its
// paint, which asks the owner for none of its pictures and draws the one the layout was given.
TEST_F(ClHintWindowTest, APaintKeepsThePartsAndAsksForNoPicture) {
    // A red square in a white frame (the bottom-left pixel is the picture's transparent colour).
    TBitmap picture;
    picture.SetSize(12, 9);
    picture.GetCanvas()->GetBrush()->SetColor(clWhite);
    picture.GetCanvas()->FillRect(TRect{0, 0, 12, 9});
    picture.GetCanvas()->GetBrush()->SetColor(clRed);
    picture.GetCanvas()->FillRect(TRect{2, 2, 10, 7});
    int asked = 0;
    W->SetOnImageNeeded([&](TObject*, const TClFString&, TBitmap*& Image) {
        ++asked;
        Image = &picture;
    });
    const std::pair<bool, WideString> looks[] = {
        {false, u"Plain \u2614 hint"},
        {true, u"<b>Gale</b> <img src=chart> <a href=x>list</a>"},
        {true, u"<font color=#C00000>NAVAREA I</font><br><ul><li>Viking</ul>"},
    };
    for (const auto& [html, text] : looks) {
        SCOPED_TRACE(Codepages::WideToUtf8(text));
        W->SetIsHTML(html);
        W->ActivateHintW(TRect{20, 20, 180, 50}, text);
        GuiTest::PumpUntilIdle();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(W.get(), W->GetParts()));
    }
    const int laidOut = asked;
    EXPECT_GE(laidOut, 1);
    W->ActivateHintW(TRect{20, 20, 180, 50}, u"<img src=chart>");
    ControlTest::LayOutWhole(W.get());
    EXPECT_EQ(asked, laidOut + 1) << "asked once, by the layout step";
    ControlTest::PaintWhole(W.get());
    EXPECT_EQ(asked, laidOut + 1) << "the paint asked for the picture";
    int red = 0;
    for (uint32_t px : GuiTest::ReadWindow(W->GetHandle(), true).Data)
        red += px == ControlTest::Rgb(clRed);
    EXPECT_EQ(red, 8 * 5) << "the picture the layout was given";
}

// The hint's setters only schedule: nothing is drawn inside the call (a new caption resizes the window
// for it, which a caption of the same size does not), and a change made while a window paints is
// reported under the setter's name, as is the layout step of an HTML hint run inside a paint.
TEST_F(ClHintWindowTest, SettersDrawNothingAndAreReportedInsideAPaint) {
    // Placed at the size the caption fits (the placing adds 4 pixels below).
    const TRect fits = W->CalcHintRectW(0, u"Gale", nullptr);
    W->ActivateHintW(Types::Bounds(20, 20, fits.Right, fits.Bottom - 4), u"Gale");
    GuiTest::PumpUntilIdle();
    struct TCase {
        const char* Call;
        std::function<void(TClHintWindow*)> Change;
    };
    const TCase cases[] = {
        {"SetWordWrap", [](TClHintWindow* H) { H->SetWordWrap(true); }},
        {"SetIsHTML", [](TClHintWindow* H) { H->SetIsHTML(true); }},
        {"SetWideCaption", [](TClHintWindow* H) { H->SetWideCaption(u"<b>Gale</b>"); }},
    };
    // (The last one resizes the window.)
    for (size_t i = 0; i + 1 < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Call);
        EXPECT_EQ(ControlTest::PixelsDrawnBy(W.get(), [&] { cases[i].Change(W.get()); }), 0);
        GuiTest::PumpUntilIdle();
    }
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto form = ControlTest::NewBorderlessForm(Types::Bounds(300, 300, 60, 60));
    auto* painting = new ControlTest::TChangeInPaint(form.get());
    painting->SetParent(form.get());
    painting->SetBounds(10, 10, 40, 40);
    form->Show();
    GuiTest::PumpUntilIdle();
    auto other = std::make_unique<TClHintWindow>(nullptr);
    other->ActivateHintW(TRect{20, 80, 180, 110}, u"Gale");
    GuiTest::PumpUntilIdle();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Call);
        EXPECT_TRUE(ControlTest::Reported(
            ControlTest::ReportsOfChangeInPaint(painting, [&] { c.Change(other.get()); }),
            std::string(c.Call) + " of TClHintWindow while TChangeInPaint paints"));
    }
    EXPECT_TRUE(
        ControlTest::Reported(ControlTest::ReportsOfChangeInPaint(painting,
                                                                  [&] {
                                                                      other->SetWideCaption(u"<b>Orkan</b>");
                                                                      ControlTest::LayOutWhole(other.get());
                                                                  }),
                              "layout of TClHintWindow while TChangeInPaint paints"));
}

TEST(ClHintWindowProperties, Published) {
    TClHintWindow w(nullptr);
    for (const char* name : {"Font", "WordWrap", "WideCaption", "IsHTML"})
        EXPECT_NE(TypInfo::GetPropInfo(&w, name), nullptr) << name;
}

} // namespace
} // namespace clhintwnd_test
