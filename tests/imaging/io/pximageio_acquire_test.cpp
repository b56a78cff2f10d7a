// The image I/O component's scanner members against the scripted source manager: a modal acquisition
// into the attached view (pixels, resolution, the parent and the focus of the windows), the failures
// without a source manager or a source, the modeless connection whose pages replace the image, a
// handler that takes a page, raises, or closes the connection from inside it, and the transfers an
// application gets by making a component.
#include "pxio_fixtures.h"

#include "imaging/io/pxmio.h"
#include "imaging/io/pxtwain_acquire.h"
#include "platform/gui/controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winuser.h"
#include "tests/imaging/io/faketwain/faketwain_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pximageio_acquire_test {

using namespace Pxtwain;
using namespace Imscan;

namespace {

// What the scanner sends for pixel (x, y).
TRGB Scanned(int32_t X, int32_t Y) {
    TRGB c;
    c.r = uint8_t(40 + 3 * X);
    c.g = uint8_t(7 * Y);
    c.b = uint8_t(X * Y + 1);
    return c;
}

// A component that counts the ends of its modeless connections.
class TCountingIO : public TPxImageIO {
public:
    using TPxImageIO::TPxImageIO;
    void TWCloseCallBack() override {
        ++Closes;
        TPxImageIO::TWCloseCallBack();
    }
    int Closes = 0;
};

// The scripted source manager with one flatbed, a form with a view, and no transfer or negotiation
// routine installed before the test makes its component (whose parameters install the real ones).
class PxImageIOAcquire : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Fake.Complete()) << KELVOR_FAKETWAIN;
        Fake.StartFlatbed();
        SetSourceManagerPath(KELVOR_FAKETWAIN);
        PXTW_Hooks() = TPxTWHooks{};
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 200, 100);
        View = new TTestView(Form.get(), true);
        View->SetParent(Form.get());
        View->SetBounds(0, 0, 100, 50);
        ASSERT_NE(Form->GetHandle(), HWND(0));
    }
    void TearDown() override {
        Form.reset();
        Controls::HandleExceptionHook = nullptr;
        SetSourceManagerPath("");
        PXTW_Hooks() = TPxTWHooks{};
    }

    TFakeTwainClient Fake;
    std::unique_ptr<TForm> Form;
    TTestView* View = nullptr;
};

TEST_F(PxImageIOAcquire, AScannedImageLandsInTheViewWithTheResolutionOfItsInformation) {
    // Two strips: 64 rows, then 6.
    constexpr int32_t W = 9, H = 70;
    Fake.SetRgbImage(W, H, Scanned);
    Fake.ScanAtEnable();
    auto* io = new TPxImageIO(Form.get());
    io->SetAttachedPxImage(View);
    TFinishCounter counter;
    counter.Attach(*io);
    // Another window has the focus when the acquisition starts.
    TForm other(nullptr);
    Windows::SetFocus(other.GetHandle());
    ASSERT_EQ(Windows::GetFocus(), other.GetHandle());

    ASSERT_TRUE(io->Acquire());
    EXPECT_FALSE(io->GetAborting()) << io->GetErrorText();
    EXPECT_EQ(counter.Finished, 1);
    EXPECT_TRUE(HoldsScan(View->GetPxBitmap(), W, H, Scanned));
    EXPECT_EQ(Fake.Count(DAT_IMAGEMEMXFER, MSG_GET), 2);
    // The component's own negotiation agreed the memory transfer with the source.
    const std::vector<TFakeTwainClient::TCapSent> mechanism = Fake.CapSets(ICAP_XFERMECH);
    ASSERT_EQ(mechanism.size(), 1u);
    EXPECT_EQ(mechanism[0].Items, std::vector<uint32_t>{TWSX_MEMORY});
    const TIOParamsVals& p = *io->GetParams();
    EXPECT_EQ(p.Width, W);
    EXPECT_EQ(p.Height, H);
    EXPECT_EQ(p.BitsPerSample, 8);
    EXPECT_EQ(p.SamplesPerPixel, 3);
    EXPECT_EQ(p.DpiX, 300);
    EXPECT_EQ(p.DpiY, 300);
    EXPECT_EQ(View->GetDpiX(), 300);
    EXPECT_EQ(View->GetDpiY(), 300);
    EXPECT_GT(View->Updates, 0);
    EXPECT_TRUE(Fake.ConversationsEnded());
    // The source manager's windows have the component's form as their parent, which has the focus
    // again at the end.
    const HWND proxy = io->GetTWainParams()->GetTWainShared().ProxyWindow;
    ASSERT_NE(proxy, HWND(0));
    EXPECT_EQ(Windows::GetParent(proxy), Form->GetHandle());
    EXPECT_EQ(Windows::GetFocus(), Form->GetHandle());
}

// A progress handler that raises inside the modal loop: the conversation is taken back to its start and
// the proxy window enabled before the exception reaches the caller, after completion was signalled; the
// next acquisition runs as usual.
TEST_F(PxImageIOAcquire, AHandlerThatRaisesInsideTheModalLoopLeavesNoConversationOpen) {
    Fake.SetRgbImage(4, 130, Scanned);
    Fake.ScanAtEnable();
    auto* io = new TPxImageIO(Form.get());
    io->SetAttachedPxImage(View);
    int finished = 0;
    bool raise = true;
    io->SetOnFinishWork([&](TObject*) { ++finished; });
    io->SetOnProgress([&](TObject*, int32_t Per) {
        if (raise && Per < 100) throw Exception("Stopped by the progress handler");
    });

    EXPECT_THROW(io->Acquire(), Exception);
    EXPECT_TRUE(io->GetAborting());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Fake.Count(DAT_PENDINGXFERS, MSG_ENDXFER), 1) << "the transfer under way was ended";
    EXPECT_TRUE(Fake.ConversationsEnded());
    const HWND proxy = io->GetTWainParams()->GetTWainShared().ProxyWindow;
    ASSERT_NE(proxy, HWND(0));
    EXPECT_TRUE(Windows::IsWindowEnabled(proxy));

    raise = false;
    EXPECT_TRUE(io->Acquire());
    EXPECT_TRUE(HoldsScan(View->GetPxBitmap(), 4, 130, Scanned));
    EXPECT_TRUE(Fake.ConversationsEnded());
}

// No image is a failure: Aborting with the reason (the source manager's condition when it gave one),
// the image as it was, completion signalled, the error of an earlier acquisition gone.
TEST_F(PxImageIOAcquire, AnAcquisitionWithoutAnImageFailsAndLeavesTheImage) {
    struct TCase {
        const char* Name;
        bool Manager;
        int32_t Code;
        const char* Reason;
    };
    for (const TCase& c :
         {TCase{"no source manager", false, 0, "No image was acquired"},
          TCase{"no source", true, TWCC_NODS, "Source Manager unable to find the specified Source."}}) {
        SCOPED_TRACE(c.Name);
        SetSourceManagerPath(c.Manager ? KELVOR_FAKETWAIN : "/nonexistent/libtwaindsm.so.2");
        if (c.Manager) Fake.Script(DAT_IDENTITY, MSG_OPENDS, TWRC_FAILURE, TWCC_NODS, 1);
        TPxBitmap target, before;
        FillPattern24(target, 6, 4);
        before.Assign(&target);
        TPxImageIO io(nullptr);
        io.SetAttachedPxBitmap(&target);
        TFinishCounter counter;
        counter.Attach(io);
        io.GetTWainParams()->SetLastErrorCode(7);
        io.GetTWainParams()->SetLastErrorText("left from before");

        EXPECT_FALSE(io.Acquire());
        EXPECT_TRUE(io.GetAborting());
        EXPECT_EQ(io.GetErrorText(), c.Reason);
        EXPECT_EQ(io.GetTWainParams()->GetLastErrorCode(), c.Code);
        EXPECT_EQ(counter.Finished, 1);
        EXPECT_TRUE(SamePixels(target, before));
        EXPECT_TRUE(Fake.ConversationsEnded(c.Manager ? 1 : 0));
    }
}

TEST_F(PxImageIOAcquire, ModelessPagesReplaceTheImageUntilTheSourceAsksToClose) {
    auto* io = new TCountingIO(Form.get());
    EXPECT_FALSE(io->AcquireOpen()) << "no view";
    io->SetAttachedPxImage(View);
    ASSERT_TRUE(io->AcquireOpen());
    ASSERT_NE(io->GetOpenConnection(), nullptr);
    EXPECT_FALSE(io->AcquireOpen()) << "one is open";
    EXPECT_TRUE(io->Acquire()) << "the open connection delivers the pages";
    EXPECT_EQ(Fake.Count(DAT_USERINTERFACE, MSG_ENABLEDS), 1) << "Acquire opened nothing";

    // Two scans of different pages while the connection is open.
    struct TPage {
        int32_t W, H;
        uint8_t Red;
    };
    for (const TPage& page : {TPage{4, 3, 0x20}, TPage{6, 2, 0xC0}}) {
        const auto pixel = [&](int32_t x, int32_t y) {
            TRGB c;
            c.r = page.Red;
            c.g = uint8_t(10 * x);
            c.b = uint8_t(20 * y);
            return c;
        };
        Fake.SetRgbImage(page.W, page.H, pixel);
        const int updates = View->Updates;
        ASSERT_EQ(Fake.SendEvent(MSG_XFERREADY), 1);
        ASSERT_TRUE(GuiTest::PumpUntil([&] { return View->Updates > updates; }));
        EXPECT_TRUE(HoldsScan(View->GetPxBitmap(), page.W, page.H, pixel));
        EXPECT_EQ(io->GetParams()->Width, page.W);
        EXPECT_EQ(io->GetParams()->DpiY, 300);
        EXPECT_EQ(View->GetDpiX(), 300);
        EXPECT_NE(io->GetOpenConnection(), nullptr) << "the source stays enabled for the next scan";
    }

    ASSERT_EQ(Fake.SendEvent(MSG_CLOSEDSREQ), 1);
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return io->Closes > 0; }));
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(io->Closes, 1);
    EXPECT_EQ(io->GetOpenConnection(), nullptr);
    EXPECT_TRUE(Fake.ConversationsEnded());

    // Closed by the program, and closed with the component.
    ASSERT_TRUE(io->AcquireOpen());
    io->AcquireClose();
    EXPECT_EQ(io->GetOpenConnection(), nullptr);
    EXPECT_EQ(io->Closes, 2);
    io->AcquireClose();
    EXPECT_EQ(io->Closes, 2);
    EXPECT_TRUE(Fake.ConversationsEnded());
    ASSERT_TRUE(io->AcquireOpen());
    delete io;
    EXPECT_TRUE(Fake.ConversationsEnded());
}

// A handler that takes the page keeps it from the image; one that raises reaches the reporting point,
// not the caller of the message loop, and the transfer is ended all the same. The connection stays
// open, and the next page arrives as usual.
TEST_F(PxImageIOAcquire, APageTheHandlerTakesOrRaisesOnLeavesTheImage) {
    auto* io = new TPxImageIO(Form.get());
    io->SetAttachedPxImage(View);
    FillPattern24(*View->GetPxBitmap(), 5, 5);
    TPxBitmap before;
    before.Assign(View->GetPxBitmap());
    Fake.SetRgbImage(3, 2, Scanned);
    int reports = 0;
    Controls::HandleExceptionHook = [&](TObject*) { ++reports; };
    ASSERT_TRUE(io->AcquireOpen());

    for (bool raise : {false, true}) {
        SCOPED_TRACE(raise ? "raises" : "takes");
        int calls = 0;
        io->SetOnAcquireBitmap([&](TObject* Sender, TPxBitmap* Page, bool& Handled) {
            ++calls;
            EXPECT_EQ(Sender, io);
            EXPECT_TRUE(HoldsScan(Page, 3, 2, Scanned));
            if (raise) throw Exception("The page could not be stored");
            Handled = true;
        });
        const int32_t ended = Fake.Count(DAT_PENDINGXFERS, MSG_ENDXFER);
        ASSERT_EQ(Fake.SendEvent(MSG_XFERREADY), 1);
        ASSERT_TRUE(GuiTest::PumpUntil([&] { return calls == 1; }));
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(reports, raise ? 1 : 0);
        EXPECT_TRUE(SamePixels(*View->GetPxBitmap(), before));
        EXPECT_EQ(Fake.Count(DAT_PENDINGXFERS, MSG_ENDXFER), ended + 1) << "the transfer was ended";
        EXPECT_NE(io->GetOpenConnection(), nullptr);
    }

    io->SetOnAcquireBitmap(nullptr);
    const int updates = View->Updates;
    ASSERT_EQ(Fake.SendEvent(MSG_XFERREADY), 1);
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return View->Updates > updates; }));
    EXPECT_TRUE(HoldsScan(View->GetPxBitmap(), 3, 2, Scanned));
    EXPECT_EQ(reports, 1);
}

// Closing the connection from inside its own page callback freed the connection the transfer was
// still using. It now ends once the page is done with, and the pages still pending are not asked for.
TEST_F(PxImageIOAcquire, AConnectionClosedByItsOwnPageEndsAfterThatPage) {
    Fake.SetPendingPages(2);
    Fake.SetRgbImage(3, 2, Scanned);
    auto* io = new TCountingIO(Form.get());
    io->SetAttachedPxImage(View);
    int pages = 0;
    io->SetOnAcquireBitmap([&](TObject*, TPxBitmap*, bool&) {
        ++pages;
        io->AcquireClose();
        EXPECT_EQ(io->GetOpenConnection(), nullptr);
    });
    ASSERT_TRUE(io->AcquireOpen());
    ASSERT_EQ(Fake.SendEvent(MSG_XFERREADY), 1);
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return io->Closes > 0; }));
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(io->Closes, 1);
    EXPECT_EQ(Fake.Count(DAT_IMAGEINFO, MSG_GET), 1);
    EXPECT_EQ(Fake.Count(DAT_PENDINGXFERS, MSG_RESET), 1) << "the second page was let go";
    EXPECT_TRUE(HoldsScan(View->GetPxBitmap(), 3, 2, Scanned)) << "the page itself arrived";
    EXPECT_TRUE(Fake.ConversationsEnded());
}

// Both components own parameters that know them; a multi-image component's start with the feeder,
// duplex and automatic feed on.
TEST_F(PxImageIOAcquire, EachComponentOwnsParametersThatKnowIt) {
    TPxImageIO io(nullptr);
    TPxImageMIO mio(nullptr);
    ASSERT_NE(io.GetTWainParams(), nullptr);
    ASSERT_NE(mio.GetTWainParams(), nullptr);
    EXPECT_EQ(io.GetTWainParams()->GetOwner(), &io);
    EXPECT_EQ(mio.GetTWainParams()->GetOwner(), &mio);
    for (bool multi : {false, true}) {
        const TPxTWSourceCaps& caps = (multi ? mio.GetTWainParams() : io.GetTWainParams())->Caps();
        EXPECT_EQ(caps.FeederEnabled, multi);
        EXPECT_EQ(caps.DuplexEnabled, multi);
        EXPECT_EQ(caps.AutoFeed, multi);
    }
}

// The source chosen in the source manager's dialog becomes the selection. A cancelled dialog named no
// source, which selected the first one; now it changes nothing.
TEST_F(PxImageIOAcquire, TheSourceChosenInTheDialogIsSelectedAndACancelChangesNothing) {
    Fake.AddSource("Flatbed B", 1);
    TPxImageIO io(nullptr);
    TPxImageMIO mio(nullptr);
    struct TCase {
        const char* Name;
        std::function<bool()> Select;
        TPxTWainParams* Params;
    };
    for (const TCase& c :
         {TCase{"TPxImageIO", [&] { return io.SelectAcquireSource(); }, io.GetTWainParams()},
          TCase{"TPxImageMIO", [&] { return mio.SelectAcquireSource(); }, mio.GetTWainParams()}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(c.Select());
        EXPECT_EQ(c.Params->GetSelectedSource(), 1) << "the manager's choice, Flatbed B";
        Fake.Script(DAT_IDENTITY, MSG_USERSELECT, TWRC_CANCEL, TWCC_SUCCESS, 1);
        EXPECT_FALSE(c.Select());
        EXPECT_EQ(c.Params->GetSelectedSource(), 1);
        EXPECT_TRUE(Fake.ConversationsEnded());
    }
}

// An application that only makes a component acquires for real: the component's parameters put the
// negotiation and the transfers in place, and leave a routine installed before them (a test's) alone.
TEST_F(PxImageIOAcquire, AComponentInstallsTheTransfersAndLeavesOnesInstalledBefore) {
    bool ours = false;
    PXTW_Hooks().XferReady = [&](TPxTWConnection&) { ours = true; };
    TPxImageIO io(nullptr);
    const TPxTWHooks& h = PXTW_Hooks();
    EXPECT_TRUE(h.XferReadyMulti);
    EXPECT_TRUE(h.AbortAllPendingXfers);
    EXPECT_TRUE(h.SetCapabilities);
    TPxTWConnection conn;
    h.XferReady(conn);
    EXPECT_TRUE(ours);
}

} // namespace

} // namespace pximageio_acquire_test
