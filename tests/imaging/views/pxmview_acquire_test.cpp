// Scanned pages in the thumbnail view through the multi-image I/O component, against the scripted
// source manager: a modal acquisition of several pending pages goes in at the selected image (or at
// the end) in order, with records that hold each page's size and resolution; a modeless connection
// puts each scan at the insert point until the source asks to close; a handler that takes a page or
// raises; a page equalised with its own resolution.
#include "imaging/io/pxmio.h"
#include "imaging/io/pxtwain_acquire.h"
#include "pxmview_mio_fixtures.h"
#include "tests/imaging/io/faketwain/faketwain_client.h"

#include "platform/gui/controls.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winuser.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace pxmview_acquire_test {

using namespace PxMViewTest;
using namespace Pxtwain;
using namespace Imscan;

namespace {

// What the scanner sends for pixel (x, y) of every page.
TRGB Scanned(int32_t X, int32_t Y) {
    TRGB c;
    c.r = uint8_t(30 + 11 * X);
    c.g = uint8_t(90 + 13 * Y);
    c.b = uint8_t(5 * X + 3 * Y);
    return c;
}

// The mark a handler leaves in pixel (0, 0) of the k-th page it sees, telling the pages apart.
TRGB Mark(int32_t K) {
    TRGB c;
    c.r = uint8_t(0x10 * (K + 1));
    return c;
}

// Whether view image Index is the scanned page that carries mark K.
::testing::AssertionResult IsPage(TPxImageMView& V, int32_t Index, int32_t W, int32_t H, int32_t K) {
    TPxBitmap b;
    V.CopyToPxBitmap(Index, &b);
    if (b.GetWidth() != W || b.GetHeight() != H || b.GetPixelFormat() != px24RGB)
        return ::testing::AssertionFailure()
               << "image " << Index << " is " << b.GetWidth() << " x " << b.GetHeight();
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const TRGB want = x == 0 && y == 0 ? Mark(K) : Scanned(x, y);
            if (!(b.GetPixels_ie24RGB(x, y) == want))
                return ::testing::AssertionFailure() << "image " << Index << " pixel " << x << "," << y;
        }
    return ::testing::AssertionSuccess();
}

// A component that counts the ends of its modeless connections.
class TCountingMIO : public TPxImageMIO {
public:
    using TPxImageMIO::TPxImageMIO;
    void TWCloseCallBack() override {
        ++Closes;
        TPxImageMIO::TWCloseCallBack();
    }
    int Closes = 0;
};

// A thumbnail view on a form with its component (owned by the form), and the scripted source manager
// with one source, with the usual flatbed's capabilities, that sends W x H pages.
class PxMViewAcquire : public ControlTest::ControlOnFormTest<TPxImageMView> {
protected:
    static constexpr int32_t W = 5, H = 4;

    PxMViewAcquire() : ControlOnFormTest(Types::Bounds(10, 10, 240, 130), Types::Bounds(40, 40, 300, 200)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        ASSERT_TRUE(Fake.Complete()) << KELVOR_FAKETWAIN;
        Fake.StartFlatbed("Sheetfed A");
        // Its feeder holds the pages.
        Fake.SetOneValue(CAP_FEEDERLOADED, TWTY_BOOL, 1);
        SetSourceManagerPath(KELVOR_FAKETWAIN);
        PXTW_Hooks() = TPxTWHooks{};
        View = Control;
        Mio = new TCountingMIO(Form);
        Mio->SetAttachedMView(View);
        Fake.SetRgbImage(W, H, Scanned);
        ASSERT_NE(Form->GetHandle(), HWND(0));
    }
    void TearDown() override {
        ControlOnFormTest::TearDown();
        Controls::HandleExceptionHook = nullptr;
        SetSourceManagerPath("");
        PXTW_Hooks() = TPxTWHooks{};
    }
    // Marks each page the component is handed, in the order they come.
    void MarkPages() {
        Marked = 0;
        Mio->SetOnAcquireBitmap(
            [this](TObject*, TPxBitmap* Page, bool&) { Page->SetPixels_ie24RGB(0, 0, Mark(Marked++)); });
    }
    TFakeTwainClient Fake;
    TPxImageMView* View = nullptr;
    TCountingMIO* Mio = nullptr;
    int32_t Marked = 0;
};

TEST_F(PxMViewAcquire, ModalPagesGoInAtTheSelectedImageInTheirOrder) {
    Fake.ScanAtEnable();
    Fake.SetPendingPages(3);
    MarkPages();
    struct TCase {
        int32_t Selected;
        // Where the pages go, and the colours the four old images have afterwards, in view order.
        int32_t First;
        std::vector<int32_t> OldAt;
    };
    for (const TCase& c : {TCase{2, 2, {0, 1, 5, 6}}, TCase{-1, 4, {0, 1, 2, 3}}}) {
        SCOPED_TRACE(c.Selected);
        // Deletions the component hears of, so that its records follow.
        while (View->GetImageCount() > 0)
            View->DeleteImage(0);
        const std::vector<uint32_t> colours = {0xA00000, 0xB00000, 0xC00000, 0xD00000};
        AddSolids(View, 4, 6, 6, colours);
        View->SetSelectedItem(c.Selected);
        if (c.Selected < 0) View->Deselect();
        Marked = 0;

        ASSERT_TRUE(Mio->Acquire());
        ASSERT_EQ(View->GetImageCount(), 7);
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t at = c.First + k;
            EXPECT_TRUE(IsPage(*View, at, W, H, k));
            EXPECT_EQ(View->GetImageDelayTime(at), 100);
            const TIOParamsVals* p = Mio->GetParams(at);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->Width, W);
            EXPECT_EQ(p->Height, H);
            EXPECT_EQ(p->DpiX, 300);
            EXPECT_EQ(p->DpiY, 300);
            EXPECT_EQ(p->BitsPerSample, 8);
            EXPECT_EQ(p->SamplesPerPixel, 3);
        }
        for (size_t i = 0; i < colours.size(); ++i)
            EXPECT_EQ(ColourOf(*View, c.OldAt[i]), colours[i]) << i;
        ExpectNumbered(*Mio, *View);
        EXPECT_EQ(Mio->GetInsertPosition(), c.First + 3);
        EXPECT_TRUE(Fake.ConversationsEnded());
    }
    // The component's own negotiation agreed the memory transfer with the source, once an acquisition.
    const std::vector<TFakeTwainClient::TCapSent> mechanism = Fake.CapSets(ICAP_XFERMECH);
    ASSERT_EQ(mechanism.size(), 2u);
    EXPECT_EQ(mechanism[1].Items, std::vector<uint32_t>{TWSX_MEMORY});
    // The source manager's windows had the component's form as their parent.
    const HWND proxy = Mio->GetTWainParams()->GetTWainShared().ProxyWindow;
    ASSERT_NE(proxy, HWND(0));
    EXPECT_EQ(Windows::GetParent(proxy), Form->GetHandle());
}

TEST_F(PxMViewAcquire, ModelessPagesReachTheViewAtTheInsertPointUntilTheSourceCloses) {
    AddSolids(View, 3, 6, 6, {0xA00000, 0xB00000, 0xC00000});
    View->SetSelectedItem(1);
    MarkPages();
    TPxImageMIO alone(nullptr);
    EXPECT_FALSE(alone.AcquireOpen()) << "no view";

    ASSERT_TRUE(Mio->AcquireOpen());
    EXPECT_FALSE(Mio->AcquireOpen()) << "one is open";
    EXPECT_TRUE(Mio->Acquire()) << "the open connection delivers the pages";
    EXPECT_EQ(Fake.Count(DAT_USERINTERFACE, MSG_ENABLEDS), 1) << "Acquire opened nothing";
    for (int32_t scan = 0; scan < 2; ++scan) {
        ASSERT_EQ(Fake.SendEvent(MSG_XFERREADY), 1);
        ASSERT_TRUE(GuiTest::PumpUntil([&] { return View->GetImageCount() == 4 + scan; }));
    }
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(View->GetImageCount(), 5);
    EXPECT_TRUE(IsPage(*View, 1, W, H, 0));
    EXPECT_TRUE(IsPage(*View, 2, W, H, 1));
    EXPECT_EQ(ColourOf(*View, 0), 0xA00000u);
    EXPECT_EQ(ColourOf(*View, 3), 0xB00000u);
    EXPECT_EQ(ColourOf(*View, 4), 0xC00000u);
    EXPECT_EQ(Mio->GetParams(2)->DpiX, 300);
    ExpectNumbered(*Mio, *View);

    ASSERT_EQ(Fake.SendEvent(MSG_CLOSEDSREQ), 1);
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return Mio->Closes > 0; }));
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Mio->Closes, 1);
    EXPECT_EQ(Mio->GetOpenConnection(), nullptr);
    EXPECT_TRUE(Fake.ConversationsEnded());

    ASSERT_TRUE(Mio->AcquireOpen());
    Mio->AcquireClose();
    EXPECT_EQ(Mio->Closes, 2);
    EXPECT_EQ(Mio->GetOpenConnection(), nullptr);
    EXPECT_TRUE(Fake.ConversationsEnded());
}

// A handler that takes a page keeps it from the view. One that raises (in the middle of the pages of a
// modal acquisition) reaches the reporting point instead of the loop that runs the acquisition; the
// pages after it are not asked for, and the conversation ends as usual.
TEST_F(PxMViewAcquire, APageTheHandlerTakesOrRaisesOnStaysOutOfTheView) {
    Fake.ScanAtEnable();
    Fake.SetPendingPages(4);
    int reports = 0;
    Controls::HandleExceptionHook = [&](TObject*) { ++reports; };
    int32_t seen = 0;
    // The first page is taken by the handler, the second arrives, the third makes it raise.
    Mio->SetOnAcquireBitmap([&](TObject* Sender, TPxBitmap* Page, bool& Handled) {
        EXPECT_EQ(Sender, Mio);
        const int32_t k = seen++;
        Page->SetPixels_ie24RGB(0, 0, Mark(k));
        if (k == 0) Handled = true;
        if (k == 2) throw Exception("The page could not be stored");
    });

    EXPECT_TRUE(Mio->Acquire()) << "a page arrived";
    EXPECT_EQ(seen, 3) << "the fourth page was not asked for";
    EXPECT_EQ(reports, 1);
    ASSERT_EQ(View->GetImageCount(), 1);
    EXPECT_TRUE(IsPage(*View, 0, W, H, 1));
    EXPECT_EQ(Fake.Count(DAT_PENDINGXFERS, MSG_RESET), 1);
    EXPECT_TRUE(Fake.ConversationsEnded());

    // A handler that takes every page: the view stays as it was, and the pages were acquired all the
    // same (the handler has them).
    Mio->SetOnAcquireBitmap([](TObject*, TPxBitmap*, bool& Handled) { Handled = true; });
    Fake.SetPendingPages(2);
    EXPECT_TRUE(Mio->Acquire());
    EXPECT_EQ(View->GetImageCount(), 1);
    EXPECT_TRUE(Fake.ConversationsEnded());
}

// The record of a page was filled with the page's resolution and size only after the page had gone
// into the view, so the equalisation worked with the values the record copied from its neighbour. The
// page is now equalised with its own.
TEST_F(PxMViewAcquire, APageIsEqualisedWithItsOwnResolution) {
    AddSolids(View, 1, 6, 6, {0xA00000});
    Mio->GetParams(0)->SetDpi(72);
    Mio->GetParams(0)->Width = 6;
    Mio->GetParams(0)->Height = 6;
    Mio->SetAutoAdjustDPI(true);
    TPxBitmap page;
    Solid(page, 20, 10, 0x00FF00);
    TIOParamsVals info(nullptr);
    info.Width = 20;
    info.Height = 10;
    info.DpiX = 200;
    info.DpiY = 100;
    TIOParamsVals* handed = &info;
    // The insert position is 0: the new image's record starts as a copy of the 72 dpi one.
    Mio->TWMultiCallBack(&page, handed);
    ASSERT_EQ(View->GetImageCount(), 2);
    TPxBitmap b;
    View->CopyToPxBitmap(0, &b);
    EXPECT_EQ(b.GetWidth(), 20);
    EXPECT_EQ(b.GetHeight(), 20) << "wider than high: the height grows to the horizontal resolution";
    const TIOParamsVals* p = Mio->GetParams(0);
    EXPECT_EQ(p->DpiX, 200);
    EXPECT_EQ(p->DpiY, 200);
    EXPECT_EQ(p->Height, 20);
    EXPECT_EQ(page.GetHeight(), 10) << "the page itself is the acquisition's";
}

} // namespace

} // namespace pxmview_acquire_test
