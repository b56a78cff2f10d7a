// The image form: the shared background on the real control and under linked controls, the change
// links, the window region from a picture (in blocks of 2000 rectangles), dragging the form by its
// client area, scrolling, and freeing either side first.
#include "controls/foundation/climgfrm.h"

#include "controls/foundation/clhook.h"
#include "tests/controls/foundation/cldraw_fixtures.h"
#include "tests/platform/gui/win_testutil.h"

#include <functional>

namespace climgfrm_test {

using namespace ClDraw;
using namespace WinTest;

namespace {

// The runs of a picture as one region made in one go.
HRGN OneBlock(TBitmap* Bitmap, uint32_t Transparent) {
    // Each row is cut into unbroken runs of opaque pixels, one rectangle a pixel high per run. A
    // row of clear, opaque, opaque, clear, opaque gives {1, y, 3, y + 1} and {4, y, 5, y + 1}:
    // right and bottom edges are exclusive.
    std::vector<TRect> rects;
    for (int y = 0; y < Bitmap->GetHeight(); ++y)
        for (int x = 0; x < Bitmap->GetWidth();) {
            auto opaque = [&](int X) { return Rgb(Bitmap->GetCanvas()->GetPixel(X, y)) != Transparent; };
            if (!opaque(x)) {
                ++x;
                continue;
            }
            int start = x;
            // The run ends on a clear pixel or at the width. The outer loop has no step of its own
            // and goes on from this x.
            while (x < Bitmap->GetWidth() && opaque(x))
                ++x;
            rects.push_back({start, y, x, y + 1});
        }
    // RGNDATA is a header with the rectangles directly behind it, so both share one buffer sized
    // at run time.
    std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
    rgn->rdh = RGNDATAHEADER();
    rgn->rdh.nCount = DWORD(rects.size());
    // A plain byte copy, which holds only while TRect has the layout of RECT: left, top, right,
    // bottom.
    std::memcpy(rgn->Buffer, rects.data(), rects.size() * sizeof(RECT));
    // The caller owns the returned region and has to delete it.
    return Windows::ExtCreateRegion(nullptr, DWORD(data.size()), rgn);
}

// The same set of pixels, however the region lists its rectangles.
bool SameRegion(HRGN A, HRGN B) {
    // CombineRgn writes into a region that must already exist, hence the empty one. XOR keeps the
    // pixels that lie in just one of the two, so an empty result means equal sets; a failed call
    // returns another value and counts as different.
    HRGN x = Windows::CreateRectRgn(0, 0, 0, 0);
    int kind = Windows::CombineRgn(x, A, B, RGN_XOR);
    Windows::DeleteObject(x);
    return kind == NULLREGION;
}

TEST(ClImageFormRegion, MoreThan2000RunsGiveTheSameRegionAsOneBlock) {
    // Every second column opaque: 60 runs a row, 3000 in all.
    auto picture =
        MakeBitmap(120, 50, [](int x, int y) { return x % 2 ? 0xFF00FF : Pattern(x % 16, y % 16); });
    // 3000 runs exceed one block of 2000, so the region has to be put together from more than one.
    // A lost or doubled block would show against the single-block region.
    HRGN built = Climgfrm::BitmapToRegion(picture.get(), ColorOf(0xFF00FF));
    ASSERT_NE(built, nullptr);
    HRGN expected = OneBlock(picture.get(), 0xFF00FF);
    EXPECT_TRUE(SameRegion(built, expected));
    // A second check that does not lean on OneBlock. Mismatches are counted so that a broken
    // region gives one failure instead of thousands.
    int wrong = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 120; ++x)
            if (bool(Windows::PtInRegion(built, x, y)) != (x % 2 == 0)) ++wrong;
    EXPECT_EQ(wrong, 0);
    TRect box;
    Windows::GetRgnBox(built, &box);
    // The last opaque column is 118, so the exclusive right edge is 119; column 119 is odd and
    // therefore cut out.
    EXPECT_EQ(box, (TRect{0, 0, 119, 50}));
    Windows::DeleteObject(built);
    Windows::DeleteObject(expected);

    TBitmap empty;
    EXPECT_EQ(Climgfrm::BitmapToRegion(&empty, clBlack), nullptr);
    EXPECT_EQ(Climgfrm::BitmapToRegion(nullptr, clBlack), nullptr);
}

// A control of the library kind: linked to an image form, it paints the shared background under itself.
class TLinked : public TCustomControl {
public:
    explicit TLinked(TComponent* AOwner) : TCustomControl(AOwner) {
        Link.SetOnChange([this](TObject* Sender) {
            ++Changes;
            LastSender = Sender;
        });
    }
    // Link is a member and is destroyed with the control, which is how a freed control leaves the
    // form's list.
    ~TLinked() override = default;
    void LinkTo(TCustomClImageForm* Form) { Form->RegisterChanges(&Link); }
    TImgFormChangeLink Link;
    int Changes = 0;
    TObject* LastSender = nullptr;
};

class ClImageFormTest : public FormTest {
protected:
    // The base set-up comes first because Form is used right after it. The tests count on a client
    // area of exactly 100 by 50, and the odd colour makes pixels the form erased itself easy to
    // tell from a pattern.
    void SetUp() override {
        FormTest::SetUp();
        Form->SetBounds(40, 30, 100, 50);
        Form->SetColor(ColorOf(0x203040));
    }
    // Form owns the result, so tests need not free it. As long as no Control is set, the owner is
    // also the control whose background is painted.
    TClImageForm* MakeImageForm() {
        auto* f = new TClImageForm(Form);
        return f;
    }
    // Pending paints must run before the pixels are read, or the picture would be the one from
    // before the last property change.
    GuiTest::TPixels Client() {
        GuiTest::PumpUntilIdle();
        return GuiTest::ReadWindow(Form->GetHandle(), true);
    }
};

TEST_F(ClImageFormTest, A16By16TileOnA100By50ClientGives7By4TilesFromTheClientOrigin) {
    TClImageForm* f = MakeImageForm();
    auto tile = MakeBitmap(16, 16);
    f->SetBackground(tile.get());
    f->SetBackgroundType(bgtTileBitmap);
    Show();
    GuiTest::TPixels p = Client();
    ASSERT_EQ(p.Width, 100);
    ASSERT_EQ(p.Height, 50);
    // 100 / 16 needs 7 columns, the last 4 pixels wide, and 50 / 16 needs 4 rows, the last 2
    // pixels high. The modulo also proves that tiling starts at client (0, 0).
    EXPECT_TRUE(PixelsAre(p, [](int x, int y) { return Pattern(x % 16, y % 16); }));
}

TEST_F(ClImageFormTest, BackgroundKinds) {
    TClImageForm* f = MakeImageForm();
    Show();
    {
        auto two = MakeBitmap(2, 2);
        f->SetBackground(two.get());
        f->SetBackgroundType(bgtStretchBitmap);
        // Each of the four source pixels covers 50 by 25 client pixels, so Pattern(1, 0) fills x
        // 50 to 99 and y 0 to 24.
        EXPECT_TRUE(PixelsAre(Client(), [](int x, int y) { return Pattern(x >= 50, y >= 25); }))
            << "stretched";
    }
    {
        auto corner = MakeBitmap(10, 8);
        f->SetBackgroundType(bgtTopLeftBitmap);
        f->SetBackground(corner.get());
        EXPECT_TRUE(PixelsAre(Client(), [](int x, int y) {
            return x < 10 && y < 8 ? Pattern(x, y) : Pattern(9, 7);
        })) << "the rest in the bitmap's bottom-right colour";
    }
    {
        f->SetGradientStartColor(ColorOf(0x000000));
        f->SetGradientEndColor(ColorOf(0xFF0000));
        f->SetGradientSteps(2);
        f->SetBackgroundType(bgtHorzGradient);
        GuiTest::TPixels p = Client();
        // Two steps over 100 pixels make bands of x 0 to 49 and 50 to 99. Comparing (0, 0) with
        // (49, 49) also shows that the colour does not change downwards.
        EXPECT_EQ(p.At(0, 0), p.At(49, 49));
        EXPECT_NE(p.At(0, 0), p.At(99, 0)) << "two bands across";
    }
}

TEST_F(ClImageFormTest, WithoutControlAColourFillLeavesTheFormToErase) {
    TClImageForm* f = MakeImageForm();
    // A hook activated before the image form's sees the erase only when the image form lets it pass.
    int erases = 0;
    TClHook spy(nullptr);
    spy.SetOnBeforeProcess([&](TObject*, TMessage& M, bool&) {
        if (M.Msg == WM_ERASEBKGND) ++erases;
    });
    spy.SetControl(Form);
    spy.SetActive(true);
    f->SetControl(nullptr);
    // Re-hooking the image form makes it the later hook.
    f->SetControl(Form);
    // Control ends up null again, so the image form works on its owner, which is the case under
    // test; only its place after the spy has been settled.
    f->SetControl(nullptr);
    Show();
    GuiTest::PumpUntilIdle();
    EXPECT_GT(erases, 0) << "colour fill without Control: the form erases itself";
    EXPECT_TRUE(PixelsAre(Client(), [](int, int) { return 0x203040u; }));

    auto tile = MakeBitmap(16, 16);
    f->SetBackground(tile.get());
    f->SetBackgroundType(bgtTileBitmap);
    // Erases from the first showing must not count. Invalidating with the erase flag then forces a
    // fresh WM_ERASEBKGND.
    erases = 0;
    Windows::InvalidateRect(Form->GetHandle(), nullptr, true);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(erases, 0) << "the image form paints the background and answers the erase";

    // A linked control still fills with the real control's colour.
    f->SetBackgroundType(bgtColorFill);
    TSurface s(10, 10);
    // Called directly on an off-screen surface, the way a linked control gets its background. No
    // window erase is involved, so the fill cannot be left to the form here.
    f->PaintBkgnd(s.DC, {0, 0, 10, 10}, {5, 5}, false);
    EXPECT_EQ(s.At(3, 3), 0x203040u);
}

TEST_F(ClImageFormTest, AControlThatPaintsTheBackgroundItselfIsNotErased) {
    // The probe answers IFMCanPaintBkgnd with 1 through its own hook.
    TClHook answer(nullptr);
    // Handled keeps the probe from processing the query, so the 1 set here is the answer the
    // sender gets.
    answer.SetOnBeforeProcess([](TObject*, TMessage& M, bool& Handled) {
        if (M.Msg == Climgfrm::IFMCanPaintBkgnd) {
            M.Result = 1;
            Handled = true;
        }
    });
    TProbe* probe = AddProbe(0, 0, 60, 40);
    answer.SetControl(probe);
    answer.SetActive(true);
    TClImageForm* f = MakeImageForm();
    auto tile = MakeBitmap(16, 16);
    f->SetBackground(tile.get());
    f->SetBackgroundType(bgtTileBitmap);
    f->SetControl(probe);
    // Recording starts before the form is shown so that the first erase is caught.
    probe->RecordMessages = true;
    Show();
    GuiTest::PumpUntilIdle();
    // With a tile background the image form would normally answer the erase itself and the count
    // would stay 0. How often a window is erased is up to the system, so only its arrival is
    // checked.
    EXPECT_GT(probe->Count(WM_ERASEBKGND), 0) << "the erase reaches the control";
}

TEST_F(ClImageFormTest, LinksHearOfChangesInOrderAndEitherSideMayGoFirst) {
    TClImageForm* f = MakeImageForm();
    auto* a = new TLinked(Form);
    auto* b = new TLinked(Form);
    std::vector<TLinked*> order;
    // This replaces the counting handler from TLinked's constructor, so from here on only the
    // order list records a change.
    a->Link.SetOnChange([&](TObject* S) {
        EXPECT_EQ(S, f);
        order.push_back(a);
    });
    b->Link.SetOnChange([&](TObject*) { order.push_back(b); });
    a->LinkTo(f);
    b->LinkTo(f);
    EXPECT_EQ(a->Link.Sender, f);
    f->SetBackgroundType(bgtTileBitmap);
    // One notification per link for one property change, in the order of registration.
    EXPECT_EQ(order, (std::vector<TLinked*>{a, b}));
    order.clear();
    f->SetGradientSteps(4); // gradients repaint only
    f->SetGradientStartColor(clRed);
    EXPECT_TRUE(order.empty());
    auto tile = MakeBitmap(4, 4);
    f->SetBackground(tile.get());
    EXPECT_EQ(order.size(), 2u) << "a new background";

    // A control that goes takes its link out of the list.
    delete b;
    order.clear();
    // Change notifies directly, without any property being altered. A link of b left in the list
    // would be called here after its control was freed.
    f->Change();
    EXPECT_EQ(order, (std::vector<TLinked*>{a}));
    TImgFormChangeLink stray;
    f->UnregisterChanges(&stray); // not registered: ignored

    // The image form goes before its controls: their links forget it.
    delete f;
    // A null Sender is what makes the next delete harmless: a link still pointing at the image
    // form would try to unregister from freed memory.
    EXPECT_EQ(a->Link.Sender, nullptr);
    delete a; // its link unregisters from nothing
}

TEST_F(ClImageFormTest, FreeingTheFormWithItsImageFormIsSafe) {
    // Two image forms on one form, so freeing it has to undo two hooks on the same window.
    MakeImageForm()->SetBackgroundType(bgtTileBitmap);
    // No owner, so this control outlives Form and shows that its link was cleared; it has to be
    // freed by hand.
    auto* linked = new TLinked(nullptr);
    TClImageForm* f = MakeImageForm();
    linked->LinkTo(f);
    Show();
    delete Form;
    Form = nullptr;
    EXPECT_EQ(linked->Link.Sender, nullptr);
    delete linked;
    Form = new TForm(nullptr); // for the fixture's tear-down
}

TEST_F(ClImageFormTest, AFreedControlHandsTheHookBackToTheOwner) {
    TProbe* probe = AddProbe(0, 0, 50, 50);
    TClImageForm* f = MakeImageForm();
    f->SetControl(probe);
    EXPECT_EQ(f->GetRealControl(), probe);
    delete probe;
    EXPECT_EQ(f->GetControl(), nullptr);
    EXPECT_EQ(f->GetRealControl(), Form);
    auto tile = MakeBitmap(16, 16);
    f->SetBackground(tile.get());
    f->SetBackgroundType(bgtTileBitmap);
    Show();
    // Pixels over the whole client area show that the hook itself moved to Form, not just the
    // value the getter returns.
    EXPECT_TRUE(PixelsAre(Client(), [](int x, int y) { return Pattern(x % 16, y % 16); }));
}

TEST_F(ClImageFormTest, AFormPictureShapesTheWindow) {
    // The form is as large as the picture, so region and picture coordinates match one to one.
    Form->SetBounds(40, 30, 40, 30);
    auto* image = new TImage(Form);
    // A magenta border two pixels wide and a magenta hole; the bottom-left pixel is magenta.
    auto picture = MakeBitmap(40, 30, [](int x, int y) {
        // Opaque are x 2 to 37 and y 2 to 27. The hole splits ten of these 26 rows in two, giving
        // 36 runs.
        bool edge = x < 2 || y < 2 || x >= 38 || y >= 28;
        bool hole = x >= 10 && x < 15 && y >= 10 && y < 20;
        return edge || hole ? 0xFF00FF : 0x00AA00;
    });
    image->GetPicture()->SetGraphic(picture.get());
    TClImageForm* f = MakeImageForm();
    f->SetFormImage(image);
    f->SetChangeFormRegion(true);
    Show();
    HRGN shape = Windows::CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into a region that must already exist and returns 0 when the window has
    // none.
    ASSERT_NE(Windows::GetWindowRgn(Form->GetHandle(), shape), 0);
    HRGN expected = OneBlock(picture.get(), 0xFF00FF);
    EXPECT_TRUE(SameRegion(shape, expected));

    // A magenta TransparentColor by hand on a picture with another bottom-left colour changes nothing.
    auto other = MakeBitmap(40, 30, [](int x, int y) {
        return x < 20 ? 0x00AA00 : y < 15 ? 0xFF00FF : 0x0000FF;
    });
    image->GetPicture()->SetGraphic(other.get());
    // Only the TImage was given a new picture; the image form's colour has to follow without being
    // set.
    EXPECT_EQ(f->GetTransparentColor(), ColorOf(0x00AA00)) << "the picture's bottom-left pixel";
    f->SetTransparentColor(ColorOf(0xFF00FF));
    ASSERT_NE(Windows::GetWindowRgn(Form->GetHandle(), shape), 0);
    // Cutting out 0x00AA00 leaves the whole right half, x 20 to 39, its magenta quarter included.
    HRGN cut = OneBlock(other.get(), 0x00AA00);
    EXPECT_TRUE(SameRegion(shape, cut)) << "the region still cuts out the bottom-left colour";

    f->SetChangeFormRegion(false);
    EXPECT_EQ(Windows::GetWindowRgn(Form->GetHandle(), shape), 0) << "no region";
    f->SetTransparentColor(ColorOf(0x123456));
    EXPECT_EQ(Windows::GetWindowRgn(Form->GetHandle(), shape), 0)
        << "not shaped while ChangeFormRegion is off";
    delete image;
    EXPECT_EQ(f->GetFormImage(), nullptr);
    // The test owns all three: shape is only a copy of the window's region, so deleting it leaves
    // the window alone.
    for (HRGN r : {shape, expected, cut})
        Windows::DeleteObject(r);
}

TEST_F(ClImageFormTest, MoveFormDragsByTheClientArea) {
    Form->SetBounds(40, 30, 200, 100);
    TProbe* child = AddProbe(150, 60, 40, 30);
    TClImageForm* f = MakeImageForm();
    f->SetMoveForm(true);
    Show();
    // WM_NCHITTEST carries screen coordinates. Answering HTCAPTION makes Windows treat the point
    // as a title bar and drag the window by it.
    auto hit = [&](int X, int Y) {
        TPoint s = Form->ClientToScreen({X, Y});
        return Form->Perform(WM_NCHITTEST, 0, PointToLParam(s));
    };
    EXPECT_EQ(hit(10, 10), HTCAPTION);
    EXPECT_NE(hit(160, 70), HTCAPTION) << "over a child control";
    EXPECT_NE(hit(250, 10), HTCAPTION) << "outside the client area";
    // Windows hands mouse input over a disabled child to its parent, so the form really is asked
    // about this point and must still not call it a caption.
    child->SetEnabled(false);
    EXPECT_NE(hit(160, 70), HTCAPTION) << "a disabled child too";

    // The right and middle clicks that then arrive as non-client ones reach the form as client ones.
    std::vector<TMessage> got;
    TClHook spy(nullptr);
    // Only the client versions are collected; the non-client originals sent below pass through
    // here too and must not be counted.
    spy.SetOnBeforeProcess([&](TObject*, TMessage& M, bool&) {
        if (M.Msg == WM_RBUTTONDOWN || M.Msg == WM_MBUTTONDBLCLK) got.push_back(M);
    });
    spy.SetControl(Form);
    spy.SetActive(true);
    TPoint s = Form->ClientToScreen({30, 20});
    Form->Perform(WM_NCRBUTTONDOWN, HTCAPTION, PointToLParam(s));
    Form->Perform(WM_NCMBUTTONDBLCLK, HTCAPTION, PointToLParam(s));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Msg, WM_RBUTTONDOWN);
    EXPECT_EQ(LParamToPoint(got[0].LParam), (TPoint{30, 20}));
    // The hit code must not be carried over: in a client mouse message WParam holds key flags, and
    // HTCAPTION, which is 2, would read as MK_RBUTTON.
    EXPECT_EQ(got[0].WParam, 0u);
    EXPECT_EQ(got[1].Msg, WM_MBUTTONDBLCLK);

    // With a caption control only that control's area drags.
    auto* caption = new TPaintBox(Form);
    caption->SetBounds(0, 0, 200, 20);
    caption->SetParent(Form);
    f->SetCaptionControl(caption);
    EXPECT_EQ(hit(10, 10), HTCAPTION);
    EXPECT_NE(hit(10, 50), HTCAPTION);
    got.clear();
    // The point is client (30, 20), one row below the caption strip, which ends at y 19. Having a
    // caption control at all is enough to stop the translation.
    Form->Perform(WM_NCRBUTTONDOWN, HTCAPTION, PointToLParam(s));
    EXPECT_TRUE(got.empty()) << "with a caption control the clicks are the desktop's";
    delete caption;
    EXPECT_EQ(f->GetCaptionControl(), nullptr);
}

TEST_F(ClImageFormTest, ScrollingMovesTheBackgroundAndRepaintsTheChildren) {
    TProbe* scroller = AddProbe(0, 0, 100, 50);
    scroller->SetExtraStyle(WS_HSCROLL | WS_VSCROLL, 0);
    auto* inner = new TProbe(Form);
    inner->SetParent(scroller);
    inner->SetBounds(0, 0, 10, 10);
    inner->RecordMessages = true;
    TClImageForm* f = MakeImageForm();
    auto tile = MakeBitmap(16, 16);
    f->SetBackground(tile.get());
    f->SetBackgroundType(bgtTileBitmap);
    f->SetControl(scroller);
    Show();
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
    si.nMin = 0;
    si.nMax = 300;
    si.nPage = 50;
    // The positions differ per axis, so swapped axes would show. They are set straight on the
    // window, without a scroll message, so painting has to read them from there.
    si.nPos = 7;
    Windows::SetScrollInfo(scroller->GetHandle(), SB_HORZ, si, false);
    si.nPos = 3;
    Windows::SetScrollInfo(scroller->GetHandle(), SB_VERT, si, false);

    // A linked child at (4, 6) of the scrolled control paints the background moved by the scroll.
    TSurface s(20, 12);
    // Surface pixel (0, 0) shows tile pixel (0 + 4 + 7, 0 + 6 + 3) = (11, 9). At x 5 and y 7 the
    // sums reach 16, so the wrap to the next tile is covered as well.
    f->PaintBkgnd(s.DC, {0, 0, 20, 12}, {4, 6}, false);
    int wrong = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            if (s.At(x, y) != Pattern((x + 4 + 7) % 16, (y + 6 + 3) % 16)) ++wrong;
    EXPECT_EQ(wrong, 0);

    // Showing the form may already have sent some, so later counts are compared with this one.
    int before = inner->Count(Climgfrm::IFMRepaintChildren);
    scroller->Perform(WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(inner->Count(Climgfrm::IFMRepaintChildren), before + 1);
    scroller->SetBounds(0, 0, 90, 45);
    GuiTest::PumpUntilIdle();
    // A resize may cause several repaints, so unlike the scroll it has no exact count.
    EXPECT_GT(inner->Count(Climgfrm::IFMRepaintChildren), before + 1) << "after a resize";
}

TEST_F(ClImageFormTest, TheRealControlMayMoveTheBackgroundRectangle) {
    TClImageForm* f = MakeImageForm();
    auto corner = MakeBitmap(16, 16);
    f->SetBackground(corner.get());
    f->SetBackgroundType(bgtTopLeftBitmap);
    // The real control moves the rectangle the background is laid out over by 3 pixels.
    TClHook mover(nullptr);
    mover.SetOnBeforeProcess([](TObject*, TMessage& M, bool& Handled) {
        if (M.Msg != Climgfrm::IFMGetBkgndRect) return;
        // LParam points at the sender's own rectangle, so moving it in place is the answer.
        Types::OffsetRect(*reinterpret_cast<TRect*>(M.LParam), 3, 0);
        Handled = true;
    });
    mover.SetControl(Form);
    mover.SetActive(true);
    TSurface s(30, 20);
    f->PaintBkgnd(s.DC, {0, 0, 30, 20}, {0, 0}, false);
    EXPECT_EQ(s.At(2, 0), Pattern(15, 15)) << "left of it: the bitmap's bottom-right colour";
    EXPECT_EQ(s.At(3, 0), Pattern(0, 0));
    // Moved by 3, the 16-pixel bitmap covers x 3 to 18. This is its last pixel, and x 19 is
    // already fill, which takes the same colour.
    EXPECT_EQ(s.At(18, 15), Pattern(15, 15));
    EXPECT_EQ(s.At(19, 15), Pattern(15, 15));
}

TEST(ClImageFormProperties, PublishedAndDefaults) {
    TClImageForm f(nullptr);
    // Published properties are looked up by name at run time, so a renamed or dropped one would
    // still compile and only show here.
    for (const char* name :
         {"Control", "TransparentColor", "CaptionControl", "ChangeFormRegion", "FormImage", "MoveForm",
          "Background", "BackgroundType", "GradientStartColor", "GradientEndColor", "GradientSteps"})
        EXPECT_NE(TypInfo::GetPropInfo(&f, name), nullptr) << name;
    EXPECT_EQ(f.GetBackgroundType(), bgtColorFill);
    EXPECT_EQ(f.GetGradientSteps(), 16);
    EXPECT_EQ(f.GetTransparentColor(), clBlack);
    EXPECT_FALSE(f.GetMoveForm());
    EXPECT_EQ(f.GetRealControl(), nullptr) << "no owner, no control";
    TSurface s(4, 4);
    f.PaintBkgnd(s.DC, {0, 0, 4, 4}, {0, 0}, false); // nothing to paint on
    // The surface keeps its initial colour: without a real control the call draws nothing, not
    // even a colour fill.
    EXPECT_EQ(s.At(0, 0), Background);
}

} // namespace
} // namespace climgfrm_test
