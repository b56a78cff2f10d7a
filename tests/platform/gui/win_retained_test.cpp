// Retained surfaces keep only what can be seen of a window: a child far larger than its parent (a fax
// picture in a scroll box) costs the memory of the part in view, paints correctly as it is scrolled
// around, and every way of drawing on it lands where a fully retained window would have it.
#include "platform/gui/scrollbox.h"
#include "win_testutil.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace win_retained_test {

using namespace WinTest;
using GuiTest::ReadScreen;
using GuiTest::ReadWindowArea;
using GuiTest::TPixels;

namespace {

// Draws a picture that differs everywhere on a window of any size, in the logical coordinates of DC:
// 32-pixel tiles of colours that depend on the tile, a long thin diagonal over the whole picture and a
// label every 256 pixels. Only what meets Clip is drawn. Origin is the picture's (0, 0) in logical
// coordinates (it moves when the picture is scrolled inside its window).
void PaintPicture(HDC DC, const TRect& Clip, TPoint Origin = {0, 0}) {
    auto floorDiv = [](int A, int B) { return A >= 0 ? A / B : -((-A + B - 1) / B); };
    for (int ty = floorDiv(Clip.Top - Origin.Y, 32); ty * 32 + Origin.Y < Clip.Bottom; ++ty)
        for (int tx = floorDiv(Clip.Left - Origin.X, 32); tx * 32 + Origin.X < Clip.Right; ++tx) {
            TRect r = Types::Bounds(Origin.X + tx * 32, Origin.Y + ty * 32, 32, 32);
            HBRUSH b =
                Windows::CreateSolidBrush(RGB((tx * 37) & 255, (ty * 53) & 255, ((tx + ty) * 11) & 255));
            Windows::FillRect(DC, &r, b);
            Windows::DeleteObject(b);
        }
    HPEN pen = Windows::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = Windows::SelectObject(DC, pen);
    Windows::MoveToEx(DC, Origin.X, Origin.Y, nullptr);
    Windows::LineTo(DC, Origin.X + 30000, Origin.Y + 20000);
    Windows::SelectObject(DC, old);
    Windows::DeleteObject(pen);
    LOGFONT lf{};
    lf.lfHeight = -11;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    HFONT font = Windows::CreateFontIndirect(&lf);
    old = Windows::SelectObject(DC, font);
    Windows::SetBkMode(DC, TRANSPARENT);
    Windows::SetTextColor(DC, RGB(255, 255, 0));
    for (int ly = floorDiv(Clip.Top - Origin.Y - 20, 256); ly * 256 + Origin.Y < Clip.Bottom; ++ly)
        for (int lx = floorDiv(Clip.Left - Origin.X - 80, 256); lx * 256 + Origin.X < Clip.Right; ++lx) {
            char text[32];
            std::snprintf(text, sizeof text, "%d,%d", lx, ly);
            Windows::TextOut(DC, Origin.X + lx * 256 + 3, Origin.Y + ly * 256 + 3, text,
                             static_cast<int>(std::strlen(text)));
        }
    Windows::SelectObject(DC, old);
    Windows::DeleteObject(font);
}

// What PaintPicture gives for the rectangle Area of logical coordinates, drawn on a bitmap of
// exactly that size: the reference for a window that keeps everything.
TPixels Reference(const TRect& Area, TPoint Origin = {0, 0}) {
    HDC screen = Windows::GetDC(nullptr);
    HDC dc = Windows::CreateCompatibleDC(screen);
    Windows::ReleaseDC(nullptr, screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = Area.Width();
    bi.bmiHeader.biHeight = -Area.Height();
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = Windows::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = Windows::SelectObject(dc, bmp);
    Windows::SetWindowOrgEx(dc, Area.Left, Area.Top, nullptr);
    PaintPicture(dc, Area, Origin);
    TPixels p;
    p.Width = Area.Width();
    p.Height = Area.Height();
    const auto* px = static_cast<const uint32_t*>(bits);
    p.Data.assign(px, px + static_cast<size_t>(p.Width) * static_cast<size_t>(p.Height));
    for (uint32_t& v : p.Data)
        v &= 0x00FFFFFFu;
    Windows::SelectObject(dc, old);
    Windows::DeleteObject(bmp);
    Windows::DeleteDC(dc);
    return p;
}

// A control that shows the picture (scrolled by Origin) and records what it was asked to paint.
class TPicture : public TCustomControl {
    KELVOR_MESSAGES(TPicture, TCustomControl)

public:
    explicit TPicture(TComponent* AOwner) : TCustomControl(AOwner) { FControlStyle.Include(csOpaque); }
    AnsiString ClassName() const override { return "TPicture"; }
    TPoint Origin{0, 0};
    std::vector<TRect> Painted;
    int64_t PaintedArea() const {
        int64_t n = 0;
        for (const TRect& r : Painted)
            n += int64_t(r.Width()) * r.Height();
        return n;
    }

protected:
    void Paint() override {
        TRect clip = GetCanvas()->GetClipRect();
        Painted.push_back(clip);
        PaintPicture(GetCanvas()->GetHandle(), clip, Origin);
    }
    void WMEraseBkgnd(TWMEraseBkgnd& Message) { Message.Result = 1; }
};

inline const TMessageTable& TPicture::ClassMessages() {
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {KELVOR_ON(WM_ERASEBKGND, TPicture::WMEraseBkgnd)});
    return t;
}

// Resident memory of the process in bytes.
int64_t ResidentBytes() {
    std::ifstream f("/proc/self/statm");
    int64_t size = 0, resident = 0;
    f >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The rectangle of a child's client area (client coordinates of the child) that its parent's client
// area shows.
TRect SeenPart(TWinControl* Child) {
    TRect r = Types::Rect(-Child->GetLeft(), -Child->GetTop(),
                          -Child->GetLeft() + Child->GetParent()->GetClientWidth(),
                          -Child->GetTop() + Child->GetParent()->GetClientHeight());
    TRect all = Child->GetClientRect();
    Types::IntersectRect(r, r, all);
    return r;
}

class RetainedTest : public FormTest {
protected:
    // A 30000 x 30000 picture in a 400 x 300 scroll box.
    void Build(bool DoubleBuffered = false) {
        Form->SetBounds(40, 30, 460, 360);
        Box = new TScrollBox(Form);
        Box->SetBounds(10, 10, 400, 300);
        Box->SetBorderStyle(bsNone);
        Box->SetParent(Form);
        Pic = new TPicture(Form);
        Pic->SetBounds(0, 0, 30000, 30000);
        Pic->SetDoubleBuffered(DoubleBuffered);
        Pic->SetParent(Box);
        Show();
    }
    // The part of the picture in view equals the reference, on its own surface and on the form.
    void ExpectPictureCorrect(const char* When) {
        SCOPED_TRACE(When);
        TRect seen = SeenPart(Pic);
        ASSERT_FALSE(Types::IsRectEmpty(seen));
        TPixels ref = Reference(seen, Pic->Origin);
        TPixels own = ReadWindowArea(Pic->GetHandle(), seen);
        EXPECT_EQ(own.CountDifferent(ref, Types::Rect(0, 0, ref.Width, ref.Height)), 0);
        TPoint boxAt = Types::Point(10, 10);
        TPixels screen = ReadScreen(Top());
        TRect onForm = seen;
        Types::OffsetRect(onForm, boxAt.X + Pic->GetLeft(), boxAt.Y + Pic->GetTop());
        EXPECT_EQ(screen.Crop(onForm).CountDifferent(ref, Types::Rect(0, 0, ref.Width, ref.Height)), 0);
    }
    TScrollBox* Box = nullptr;
    TPicture* Pic = nullptr;
};

TEST_F(RetainedTest, AHugeChildRetainsOnlyWhatItsParentShows) {
    int64_t before = ResidentBytes();
    Build();
    HWND h = Pic->GetHandle();
    int cw = Box->GetClientWidth(), ch = Box->GetClientHeight();
    EXPECT_EQ(GuiTest::RetainedArea(h), Types::Rect(0, 0, cw, ch));
    // The picture's surface is the size of the box's client area, not 3.6 GB.
    EXPECT_EQ(GuiTest::SurfaceBytes(h), uint64_t(cw) * uint64_t(ch) * 4u);
    EXPECT_LT(ResidentBytes() - before, int64_t(64) << 20);
    // Only the part in view was painted.
    EXPECT_EQ(Pic->PaintedArea(), int64_t(cw) * ch);
    ExpectPictureCorrect("shown");
    // What cannot be seen reads as black.
    TPixels far = ReadWindowArea(h, Types::Rect(5000, 5000, 5004, 5004));
    EXPECT_EQ(far.Data, std::vector<uint32_t>(16, 0u));
}

TEST_F(RetainedTest, ADoubleBufferedHugeChildBuffersOnlyWhatItPaints) {
    int64_t before = ResidentBytes();
    Build(true);
    EXPECT_LT(ResidentBytes() - before, int64_t(64) << 20);
    ExpectPictureCorrect("shown");
    Box->GetVertScrollBar()->SetPosition(333);
    Box->GetHorzScrollBar()->SetPosition(4444);
    GuiTest::PumpUntilIdle();
    ExpectPictureCorrect("scrolled");
    EXPECT_LT(ResidentBytes() - before, int64_t(64) << 20);
}

TEST_F(RetainedTest, ScrollingKeepsWhatStaysInViewAndPaintsWhatComesIntoIt) {
    Build();
    HWND h = Pic->GetHandle();
    TControlScrollBar* v = Box->GetVertScrollBar();
    TControlScrollBar* hz = Box->GetHorzScrollBar();
    int cw = Box->GetClientWidth(), ch = Box->GetClientHeight();
    // A small step: only the strip that comes into view is painted.
    Pic->Painted.clear();
    v->SetPosition(50);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Pic->GetTop(), -50);
    EXPECT_EQ(Pic->PaintedArea(), int64_t(cw) * 50);
    EXPECT_EQ(GuiTest::RetainedArea(h), Types::Rect(0, 50, cw, 50 + ch));
    ExpectPictureCorrect("scrolled down by 50");
    Pic->Painted.clear();
    hz->SetPosition(70);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Pic->PaintedArea(), int64_t(ch) * 70);
    ExpectPictureCorrect("scrolled right by 70");
    // Steps back, far away and to the far end; the memory stays the size of the view.
    struct {
        int X, Y;
    } steps[] = {{30, 20}, {0, 0}, {12345, 23456}, {12300, 23500}, {30000 - cw, 30000 - ch}, {0, 29000}};
    for (auto s : steps) {
        hz->SetPosition(s.X);
        v->SetPosition(s.Y);
        GuiTest::PumpUntilIdle();
        char what[64];
        std::snprintf(what, sizeof what, "scrolled to %d, %d", s.X, s.Y);
        EXPECT_EQ(Pic->GetLeft(), -s.X) << what;
        EXPECT_EQ(Pic->GetTop(), -s.Y) << what;
        ExpectPictureCorrect(what);
        EXPECT_EQ(GuiTest::SurfaceBytes(h), uint64_t(cw) * uint64_t(ch) * 4u) << what;
    }
}

TEST_F(RetainedTest, ResizingTheParentShowsAndPaintsMore) {
    Build();
    HWND h = Pic->GetHandle();
    Box->GetVertScrollBar()->SetPosition(1000);
    GuiTest::PumpUntilIdle();
    Box->SetBounds(10, 10, 200, 150);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(GuiTest::RetainedArea(h).Width(), Box->GetClientWidth());
    ExpectPictureCorrect("box made smaller");
    Pic->Painted.clear();
    Box->SetBounds(10, 10, 440, 340);
    GuiTest::PumpUntilIdle();
    EXPECT_GT(Pic->PaintedArea(), 0);
    EXPECT_EQ(GuiTest::RetainedArea(h).Height(), Box->GetClientHeight());
    ExpectPictureCorrect("box made larger");
}

TEST_F(RetainedTest, DrawingThroughEveryKindOfDCLandsWhereTheWindowHasIt) {
    Build();
    HWND h = Pic->GetHandle();
    Box->GetVertScrollBar()->SetPosition(2000);
    Box->GetHorzScrollBar()->SetPosition(3000);
    GuiTest::PumpUntilIdle();
    TRect seen = SeenPart(Pic);
    ASSERT_EQ(seen.Left, 3000);
    ASSERT_EQ(seen.Top, 2000);

    // GetDC: a rectangle across the edge of the view is cut at the edge; the clip box is what is in view.
    HDC dc = Windows::GetDC(h);
    TRect box;
    EXPECT_EQ(Windows::GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, seen);
    TRect across = Types::Rect(2990, 2010, 3010, 2020);
    HBRUSH red = Windows::CreateSolidBrush(RGB(255, 0, 0));
    Windows::FillRect(dc, &across, red);
    // Far outside the view nothing is drawn, and nothing breaks.
    TRect far = Types::Rect(20000, 20000, 20100, 20100);
    Windows::FillRect(dc, &far, red);
    Windows::ReleaseDC(h, dc);
    TPixels px = ReadWindowArea(h, Types::Rect(2990, 2010, 3012, 2020));
    EXPECT_EQ(px.At(0, 0), 0u);         // not retained: black
    EXPECT_EQ(px.At(10, 0), 0xFF0000u); // the first column in view
    EXPECT_EQ(px.At(19, 9), 0xFF0000u);
    EXPECT_NE(px.At(20, 0), 0xFF0000u);
    EXPECT_EQ(ReadScreen(Top()).At(10, 20), 0xFF0000u);

    // GetWindowDC draws in window coordinates (the picture has no frame, so the same place).
    dc = Windows::GetWindowDC(h);
    TRect dot = Types::Rect(3100, 2100, 3102, 2102);
    Windows::FillRect(dc, &dot, red);
    Windows::ReleaseDC(h, dc);
    EXPECT_EQ(ReadWindowArea(h, dot).Data, std::vector<uint32_t>(4, 0xFF0000u));
    Windows::DeleteObject(red);

    // BeginPaint after invalidating the whole window: the paint rectangle and clip are the part in view.
    Windows::InvalidateRect(h, nullptr, false);
    PAINTSTRUCT ps;
    dc = Windows::BeginPaint(h, ps);
    EXPECT_EQ(ps.rcPaint, seen);
    EXPECT_EQ(Windows::GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, seen);
    Windows::EndPaint(h, ps);
    Windows::InvalidateRect(h, nullptr, false);
    GuiTest::PumpUntilIdle();
    ExpectPictureCorrect("repainted");

    // The caret shows at its place in view.
    TPixels under = ReadWindowArea(h, Types::Rect(3050, 2050, 3052, 2060));
    Windows::CreateCaret(h, nullptr, 2, 10);
    Windows::SetCaretPos(3050, 2050);
    Windows::ShowCaret(h);
    TPixels withCaret = ReadWindowArea(h, Types::Rect(3050, 2050, 3052, 2060));
    for (size_t i = 0; i < under.Data.size(); ++i)
        EXPECT_EQ(withCaret.Data[i], under.Data[i] ^ 0xFFFFFFu);
    Windows::HideCaret(h);
    EXPECT_EQ(ReadWindowArea(h, Types::Rect(3050, 2050, 3052, 2060)), under);
    Windows::DestroyCaret();

    // ScrollWindow inside the picture (its content moves by 40, 25): moved pixels stay right, and what
    // came from outside the view is painted.
    Pic->Origin = Types::Point(40, 25);
    Windows::ScrollWindow(h, 40, 25, nullptr, nullptr);
    GuiTest::PumpUntilIdle();
    ExpectPictureCorrect("content scrolled by ScrollWindow");
    // ScrollDC on a DC of the picture, then a repaint of what it reports.
    dc = Windows::GetDC(h);
    HRGN upd = Windows::CreateRectRgn(0, 0, 0, 0);
    Pic->Origin = Types::Point(40 - 16, 25 - 8);
    Windows::ScrollDC(dc, -16, -8, nullptr, nullptr, upd, nullptr);
    Windows::ReleaseDC(h, dc);
    Windows::InvalidateRgn(h, upd, false);
    Windows::DeleteObject(upd);
    GuiTest::PumpUntilIdle();
    ExpectPictureCorrect("content scrolled by ScrollDC");
}

TEST_F(RetainedTest, ChildrenOfAHugeChildAreRetainedAndPaintedWhenTheyComeIntoView) {
    Build();
    auto* inner = new TProbe(Form);
    inner->SetBounds(5000, 4000, 120, 80);
    inner->FillColor = RGB(0, 0, 255);
    inner->SetParent(Pic);
    GuiTest::PumpUntilIdle();
    HWND ih = inner->GetHandle();
    EXPECT_TRUE(Types::IsRectEmpty(GuiTest::RetainedArea(ih)));
    EXPECT_LE(GuiTest::SurfaceBytes(ih), 4u);
    EXPECT_EQ(inner->PaintCount, 0) << "a window out of view has nothing to paint";
    // Brought half into view at the box's bottom-right corner.
    int cw = Box->GetClientWidth(), ch = Box->GetClientHeight();
    Box->GetHorzScrollBar()->SetPosition(5000 + 60 - cw);
    Box->GetVertScrollBar()->SetPosition(4000 + 40 - ch);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(GuiTest::RetainedArea(ih), Types::Rect(0, 0, 60, 40));
    EXPECT_EQ(inner->LastPaintClip, Types::Rect(0, 0, 60, 40));
    TPixels screen = ReadScreen(Top());
    int right = 10 + cw, bottom = 10 + ch;
    EXPECT_EQ(screen.At(right - 1, bottom - 1), 0x0000FFu);
    EXPECT_EQ(screen.At(right - 60, bottom - 40), 0x0000FFu);
    EXPECT_NE(screen.At(right - 61, bottom - 40), 0x0000FFu);
    // Wholly in view: it retains all of itself and the rest is painted.
    Box->GetHorzScrollBar()->SetPosition(5000 - 10);
    Box->GetVertScrollBar()->SetPosition(4000 - 10);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(GuiTest::RetainedArea(ih), Types::Rect(0, 0, 120, 80));
    TPixels all = GuiTest::ReadWindow(ih);
    EXPECT_EQ(all.Data, std::vector<uint32_t>(size_t(120 * 80), 0x0000FFu));
    screen = ReadScreen(Top());
    EXPECT_EQ(screen.At(10 + 10, 10 + 10), 0x0000FFu);
    EXPECT_EQ(screen.At(10 + 9, 10 + 10), Reference(Types::Rect(4999, 4000, 5000, 4001)).At(0, 0));
}

TEST_F(RetainedTest, ATopLevelWindowRetainsWhatIsOnTheScreens) {
    Gdi::SetScreenSize(1280, 1024);
    Form->SetBounds(1280 - 100, 1024 - 50, 300, 200);
    TProbe* p = AddProbe(0, 0, 300, 200);
    p->FillColor = RGB(200, 100, 0);
    Show();
    EXPECT_EQ(GuiTest::RetainedArea(Top()), Types::Rect(0, 0, 100, 50));
    EXPECT_EQ(GuiTest::RetainedArea(p->GetHandle()), Types::Rect(0, 0, 100, 50));
    TPixels s = ReadScreen(Top());
    EXPECT_EQ(s.At(99, 49), Rgb(RGB(200, 100, 0)));
    EXPECT_EQ(s.At(100, 50), 0u);
    // Cross-window drawing on the overlay shows in the part on the screen and undoes itself.
    auto line = [&] {
        HDC dc = Windows::GetDCEx(p->GetHandle(), nullptr, DCX_PARENTCLIP | DCX_CACHE);
        Windows::PatBlt(dc, 50, 0, 1, 120, DSTINVERT);
        Windows::ReleaseDC(p->GetHandle(), dc);
    };
    line();
    TPixels during = ReadScreen(Top());
    EXPECT_EQ(during.At(50, 10), s.At(50, 10) ^ 0xFFFFFFu);
    EXPECT_EQ(during.At(50, 49), s.At(50, 49) ^ 0xFFFFFFu);
    EXPECT_EQ(during.At(50, 60), 0u);
    line();
    EXPECT_EQ(ReadScreen(Top()), s);
    // Moved onto the screen: what comes into view is painted.
    Form->SetBounds(100, 100, 300, 200);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(GuiTest::RetainedArea(Top()), Types::Rect(0, 0, 300, 200));
    s = ReadScreen(Top());
    EXPECT_EQ(s.Crop(Types::Rect(0, 0, 300, 200)).Data,
              std::vector<uint32_t>(size_t(300 * 200), Rgb(RGB(200, 100, 0))));
    // A larger screen brings the rest of a window into view.
    Form->SetBounds(1200, 900, 300, 200);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(GuiTest::RetainedArea(Top()), Types::Rect(0, 0, 80, 124));
    Gdi::SetScreenSize(1600, 1200);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(GuiTest::RetainedArea(Top()), Types::Rect(0, 0, 300, 200));
    s = ReadScreen(Top());
    EXPECT_EQ(s.At(299, 199), Rgb(RGB(200, 100, 0)));
    Gdi::SetScreenSize(0, 0);
}

} // namespace
} // namespace win_retained_test
