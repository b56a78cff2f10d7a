// Scanner acquisition against the scripted source manager: the order of the triplets and the trace of
// a modal acquisition, the kept library and proxy window, the missing source manager, the sources the
// manager lists, and the condition reported for a triplet that failed.
#include "pxio_fixtures.h"

#include "imaging/io/pxtwain_acquire.h"
#include "imaging/io/pxtwain_params.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winuser.h"
#include "tests/imaging/io/faketwain/faketwain_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pxtwain_acquire_test {

using namespace Pxtwain;
using namespace Imscan;

namespace {

// Runs acquisitions, source listing and modeless connections against a fake source manager library
// and compares what the fake recorded with what is expected. A test scripts Fake, makes calls that
// keep the library handle and the proxy window in a shared state, and then checks the recorded
// triplets, the trace file and the collected errors. SetUp points the loader at the fake before
// anything is loaded, and TearDown releases the shared state before it resets the path and the
// hooks. Tests that need a page install a hook that moves the connection through its states in
// place of a real pixel transfer.
struct TTriplet {
    uint32_t DG;
    uint16_t DAT, MSG;
    bool ToSource;
    bool operator==(const TTriplet&) const = default;
};

// Lets gtest print a readable triplet when a comparison fails. std::hex stays set on a stream, so
// std::dec is restored at the end; otherwise the data group of the next triplet in a vector would
// come out in hexadecimal.
std::ostream& operator<<(std::ostream& s, const TTriplet& t) {
    return s << (t.ToSource ? "DS " : "DSM ") << t.DG << "/0x" << std::hex << t.DAT << "/0x" << t.MSG
             << std::dec;
}

class PxTwainAcquire : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps gtest from running the test body, so no test goes on with a
        // fake that did not load completely.
        ASSERT_TRUE(Fake.Complete()) << KELVOR_FAKETWAIN;
        Fake.Reset();
        SetSourceManagerPath(KELVOR_FAKETWAIN);
        SetTraceFile(Dir.File("twain.log"));
        // Keeps each report in order, so Errors[0] is the first one. The lambda holds this, which
        // is valid as long as the fixture lives.
        Settings.OnError = [this](int32_t Code, const std::string& Text) { Errors.push_back({Code, Text}); };
    }
    void TearDown() override {
        // Also runs when a test has already released Shared or a modeless connection has unloaded
        // the library, so it must accept an empty state.
        PXTW_FreeResources(Shared, nullptr);
        SetTraceFile("");
        SetSourceManagerPath("");
        // The hooks outlive the fixture, while the installed lambdas refer to it or to locals of a
        // test. Resetting them keeps the next test from calling into objects that are gone.
        PXTW_Hooks() = TPxTWHooks{};
    }

    // The triplets the fake recorded, status queries left out unless asked for.
    std::vector<TTriplet> Triplets(bool WithStatus = false) {
        std::vector<TTriplet> r;
        for (const TFakeTwainTriplet& t : Fake.Triplets()) {
            if (t.DAT == DAT_STATUS && !WithStatus) continue;
            r.push_back({t.DG, t.DAT, t.MSG, t.ToSource != 0});
        }
        return r;
    }

    std::vector<std::string> Trace() { return TwainTraceLines(Dir.File("twain.log")); }

    // A transfer that takes the image information and ends the transfer: what the image transfer
    // routines do around the pixels, enough to drive the conversation's states.
    void InstallTransfer() {
        // Leaves the states it passes through in StatesSeen: one on entry, one after the image
        // information if that succeeded, and one after the pending transfers were ended.
        PXTW_Hooks().XferReady = [this](TPxTWConnection& Conn) {
            StatesSeen.push_back(Conn.State);
            TW_IMAGEINFO info{};
            // State and Transferred change only when the source answers. If the request fails,
            // StatesSeen gets two entries instead of three.
            if (PXTW_DS(Conn, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info)) {
                Conn.State = twsTransferring;
                Conn.Transferred = true;
                StatesSeen.push_back(Conn.State);
            }
            // Called whether or not the information arrived, because this is what takes the
            // connection back to the enabled state so that it can be closed.
            PXTW_AbortAllPendingXfers(Conn);
            StatesSeen.push_back(Conn.State);
        };
    }

    // Passes no bitmap, as the installed hook moves no pixels. The tests that expect true from it
    // install that hook first.
    bool Acquire() { return PXTW_Acquire(nullptr, false, Settings, nullptr, Shared, nullptr, nullptr, {}); }

    TFakeTwainClient Fake;
    TScratchFolder Dir;
    // Carries the library, its entry point and the proxy window from one call to the next; the
    // tests look into it to see what was kept.
    TPxTWainShared Shared;
    TPxTWAcquireSettings Settings;
    std::vector<std::pair<int32_t, std::string>> Errors;
    // Grows over all acquisitions of a test and is not cleared between them, so the states of one
    // run have to be checked before the next run starts.
    std::vector<int32_t> StatesSeen;
};

// A triplet addressed to the source manager itself, which prints with the DSM prefix.
constexpr TTriplet Mgr(uint16_t DAT, uint16_t MSG) {
    return {DG_CONTROL, DAT, MSG, false};
}
// A triplet addressed to the opened source. The destination is part of the comparison, so a status
// query sent to the manager does not equal the same query sent to the source.
constexpr TTriplet DS(uint32_t DG, uint16_t DAT, uint16_t MSG) {
    return {DG, DAT, MSG, true};
}

TEST_F(PxTwainAcquire, ModalAcquisitionRunsTheTripletsInOrderAndKeepsLibraryAndProxy) {
    // The 1 marks the source as the manager's default.
    Fake.AddSource("Flatbed A", 1);
    Fake.ScanAtEnable();
    InstallTransfer();
    Settings.SourceName = "Flatbed A";

    ASSERT_TRUE(Acquire());
    // The single source matches the wanted name at MSG_GETFIRST, so the search needs no further
    // step. The eleven entries pair up from the outside in: manager opened and closed, source
    // opened and closed, source enabled and disabled.
    const std::vector<TTriplet> expected = {
        Mgr(DAT_PARENT, MSG_OPENDSM),
        Mgr(DAT_ENTRYPOINT, MSG_GET),
        Mgr(DAT_IDENTITY, MSG_GETFIRST),
        Mgr(DAT_IDENTITY, MSG_OPENDS),
        DS(DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK),
        DS(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS),
        DS(DG_IMAGE, DAT_IMAGEINFO, MSG_GET),
        DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER),
        DS(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS),
        Mgr(DAT_IDENTITY, MSG_CLOSEDS),
        Mgr(DAT_PARENT, MSG_CLOSEDSM),
    };
    EXPECT_EQ(Triplets(true), expected) << "no failure, so no status query";
    // The event reached the hook in state 5 and became 6; the transfer took it to 7 and back to 5.
    EXPECT_EQ(StatesSeen, (std::vector<int32_t>{twsTransferReady, twsTransferring, twsSourceEnabled}));
    EXPECT_TRUE(Errors.empty());
    EXPECT_NE(Shared.Library, nullptr) << "the source manager stays loaded for later calls";
    EXPECT_NE(Shared.ProxyWindow, nullptr);
    EXPECT_TRUE(Windows::IsWindow(Shared.ProxyWindow));
    EXPECT_FALSE(Windows::IsWindowVisible(Shared.ProxyWindow));

    // The log still enters the unload step at the end, but the line after it says that the library
    // stays loaded, which agrees with the check of Shared.Library above.
    const std::vector<std::string> firstRun = {
        "PXTW_Acquire",
        "CreateProxyWindow",
        "  CreateProxyWindow : created",
        "PXTW_LoadSourceManager",
        "  PXTW_LoadSourceManager : Load OK",
        "PXTW_OpenSourceManager",
        "  PXTW_OpenSourceManager : Ok",
        "PXTW_OpenSource",
        "  PXTW_OpenSource : Ok",
        "PXTW_EnableSource",
        "  PXTW_EnableSource : Ok",
        "PXTW_MessageHook",
        "PXTW_MessageHook : state>=5",
        "PXTW_MessageHook : event.msg=$0101",
        "  PXTW_MessageHook : processed MSG_XFERREADY",
        "PXTW_MessageHook : end",
        "PXTW_DisableSource",
        "PXTW_CloseSource",
        "  PXTW_CloseSource : Ok",
        "PXTW_CloseSourceManager",
        "  PXTW_CloseSourceManager : Ok",
        "PXTW_UnloadSourceManager",
        "  PXTW_UnloadSourceManager not Unloaded, for future uses",
        "  PXTW_Acquire : end",
    };
    EXPECT_EQ(Trace(), firstRun);

    // A second run takes over the kept library and window and runs the same conversation.
    const void* library = Shared.Library;
    // Copied because PXTW_FreeResources clears the field in Shared, while the last check still
    // needs the old handle to see that the window was destroyed.
    HWND proxy = Shared.ProxyWindow;
    // Naming the same file again has to start an empty log, since the second trace is compared as
    // a whole and has as many lines as the first.
    SetTraceFile(Dir.File("twain.log"));
    // The fake goes on counting over both runs, so only the difference is compared: 11 triplets
    // before the second run and 22 after it give 11.
    const int32_t before = Fake.TripletCount();
    ASSERT_TRUE(Acquire());
    EXPECT_EQ(Shared.Library, library);
    EXPECT_EQ(Shared.ProxyWindow, proxy);
    EXPECT_EQ(Fake.TripletCount() - before, static_cast<int32_t>(expected.size()));
    std::vector<std::string> secondRun = firstRun;
    // Only the outcome lines of the window and the library differ; indexes 2 and 4 are the lines
    // after "CreateProxyWindow" and "PXTW_LoadSourceManager".
    secondRun[2] = "  CreateProxyWindow : already created";
    secondRun[4] = "  PXTW_LoadSourceManager : already loaded";
    EXPECT_EQ(Trace(), secondRun);

    PXTW_FreeResources(Shared, nullptr);
    EXPECT_EQ(Shared.Library, nullptr);
    EXPECT_EQ(Shared.Entry, nullptr);
    EXPECT_EQ(Shared.ProxyWindow, nullptr);
    EXPECT_FALSE(Windows::IsWindow(proxy));
}

// The transfer hook never touches the page, so any change in its bytes comes from the inversion
// that follows the transfer. 0x0F stays as it is for false and becomes 0xF0 for true.
TEST_F(PxTwainAcquire, OneBitPicturesOfAVanillaSourceAreInverted) {
    Fake.AddSource("Flatbed A", 1);
    Fake.ScanAtEnable();
    InstallTransfer();
    for (bool vanilla : {false, true}) {
        // The hook below refers to the loop variable, so it is installed anew in each round and
        // never reads the variable of a finished one.
        SCOPED_TRACE(vanilla);
        // The negotiation finds out the source's pixel flavour.
        PXTW_Hooks().SetCapabilities = [&](TPxTWConnection& Conn) { Conn.Invert1Bit = vanilla; };
        TPxBitmap page;
        // Sixteen pixels of one bit fill two bytes, which is why checking row[0] and row[1] covers
        // the whole visible row. The fill above them uses the full row length.
        page.Allocate(16, 2, px1g);
        for (int32_t y = 0; y < 2; ++y)
            std::memset(page.GetScanLine(y), 0x0F, page.GetRowLen());
        ASSERT_TRUE(PXTW_Acquire(&page, false, Settings, nullptr, Shared, nullptr, nullptr, {}));
        const uint8_t expected = vanilla ? 0xF0 : 0x0F;
        for (int32_t y = 0; y < 2; ++y) {
            const auto* row = static_cast<const uint8_t*>(page.GetScanLine(y));
            EXPECT_EQ(row[0], expected);
            EXPECT_EQ(row[1], expected);
        }
    }
}

TEST_F(PxTwainAcquire, WithoutASourceManagerEveryOperationFailsCleanly) {
    // A file that is not there, and a library without the entry point (loaded, then let go).
    for (const char* path : {"/nonexistent/libtwaindsm.so.2", "libm.so.6"}) {
        SCOPED_TRACE(path);
        SetSourceManagerPath(path);
        // Starts a new log for each path, so that the lines of the first round cannot satisfy the
        // search in the second.
        SetTraceFile(Dir.File("twain.log"));
        EXPECT_FALSE(Acquire());
        const std::vector<std::string> trace = Trace();
        EXPECT_NE(std::find(trace.begin(), trace.end(), "PXTW_LoadSourceManager"), trace.end());
        // The second library does load, so its trace says "Load OK", yet it is given up again
        // because the entry point is missing. The first path never gets that far.
        const bool loads = std::string(path) == "libm.so.6";
        EXPECT_EQ(std::find(trace.begin(), trace.end(), "  PXTW_LoadSourceManager : Load OK") != trace.end(),
                  loads);
        EXPECT_EQ(Shared.Library, nullptr) << "nothing is kept";
        EXPECT_EQ(Shared.Entry, nullptr);

        // Starts with one blank entry, so an empty list afterwards proves that the call clears it
        // even on failure.
        std::vector<TW_IDENTITY> list(1);
        PXTW_GetSourceList(list, Shared, nullptr);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(PXTW_GetDefaultSource(Shared, nullptr), "");
        // Starts with a text for the same reason: a failed selection has to empty the name, not
        // leave the old one.
        std::string name = "old";
        EXPECT_FALSE(PXTW_SelectImageSource(name, Shared, nullptr));
        EXPECT_EQ(name, "");
    }
    // None of the calls in either round may have reached the fake library.
    EXPECT_EQ(Fake.TripletCount(), 0);
}

// Three sources are registered and two are listed, because the nameless one in the middle is
// skipped without ending the enumeration.
TEST_F(PxTwainAcquire, SourcesAreListedAndOpenedByName) {
    Fake.AddSource("Flatbed A", 0);
    Fake.AddSource("", 0);
    Fake.AddSource("Flatbed B", 1);

    std::vector<TW_IDENTITY> list;
    PXTW_GetSourceList(list, Shared, nullptr);
    ASSERT_EQ(list.size(), 2u) << "a source without a product name is left out";
    EXPECT_STREQ(list[0].ProductName, "Flatbed A");
    EXPECT_STREQ(list[1].ProductName, "Flatbed B");
    EXPECT_EQ(PXTW_GetDefaultSource(Shared, nullptr), "Flatbed B");
    std::string chosen;
    // The fake answers the selection request with its default source, so no dialog has to be
    // operated.
    EXPECT_TRUE(PXTW_SelectImageSource(chosen, Shared, nullptr));
    EXPECT_EQ(chosen, "Flatbed B");

    // The name picks the source; without one the manager's default is opened.
    InstallTransfer();
    Fake.ScanAtEnable();
    struct TCase {
        const char* Name;
        const char* Opened;
    };
    // The last case has an empty name and opens "Flatbed B", the source marked as default,
    // although "Flatbed A" comes first in the list.
    for (const TCase& c :
         {TCase{"Flatbed A", "Flatbed A"}, TCase{"Flatbed B", "Flatbed B"}, TCase{"", "Flatbed B"}}) {
        SCOPED_TRACE(c.Name);
        Settings.SourceName = c.Name;
        EXPECT_TRUE(Acquire());
        EXPECT_STREQ(Fake.OpenedSource(), c.Opened);
    }
}

// The parameters bring their own shared state through GetTWainShared, separate from the fixture's
// Shared.
TEST_F(PxTwainAcquire, ParametersSelectSourcesByNameThroughTheManager) {
    Fake.AddSource("Flatbed A", 0);
    Fake.AddSource("Flatbed B", 1);
    TPxTWainParams params(nullptr);
    ASSERT_EQ(params.GetSourceCount(), 2);
    // The default is an index into the list, counted from 0, so 1 stands for "Flatbed B".
    EXPECT_EQ(params.GetDefaultSource(), 1);
    struct TCase {
        const char* Name;
        bool Found;
        int32_t Selected;
    };
    // Starting at 1 makes the first case visible as a change. The cases build on each other:
    // "FLATBED" matches part of a name in any case and takes the first hit, 0; the full name gives
    // 1; "Sheetfed" is not found and leaves that 1; the empty name counts as found and selects 0,
    // not the default.
    params.SetSelectedSource(1);
    for (const TCase& c : {TCase{"FLATBED", true, 0}, TCase{"Flatbed B", true, 1},
                           TCase{"Sheetfed", false, 1}, TCase{"", true, 0}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(params.SelectSourceByName(c.Name), c.Found);
        EXPECT_EQ(params.GetSelectedSource(), c.Selected);
    }
    // The selected source is the one an acquisition opens, and a failure lands in the last error.
    InstallTransfer();
    Fake.ScanAtEnable();
    params.SetSelectedSource(1);
    // Taken after the selection, because the settings carry the name of the source selected at
    // this moment.
    TPxTWAcquireSettings settings = PXTW_SettingsOf(params);
    EXPECT_TRUE(PXTW_Acquire(nullptr, false, settings, nullptr, params.GetTWainShared(), nullptr, nullptr, {},
                             &params));
    EXPECT_STREQ(Fake.OpenedSource(), "Flatbed B");
    Fake.Script(DAT_IDENTITY, MSG_OPENDS, TWRC_FAILURE, TWCC_NODS, 1);
    EXPECT_FALSE(PXTW_Acquire(nullptr, false, settings, nullptr, params.GetTWainShared(), nullptr, nullptr,
                              {}, &params));
    EXPECT_EQ(params.GetLastErrorCode(), TWCC_NODS);
    EXPECT_EQ(params.GetLastErrorText(), "Source Manager unable to find the specified Source.");
}

// The fixture sets no source name here, so the default is opened directly and no MSG_GETFIRST
// shows up in the expected triplets.
TEST_F(PxTwainAcquire, AFailedTripletReportsTheConditionTheManagerGives) {
    Fake.AddSource("Flatbed A", 1);
    // The source cannot be opened: the return code is a plain failure, the condition says why.
    Fake.Script(DAT_IDENTITY, MSG_OPENDS, TWRC_FAILURE, TWCC_MAXCONNECTIONS, 1);
    EXPECT_FALSE(Acquire());
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].first, TWCC_MAXCONNECTIONS);
    EXPECT_EQ(Errors[0].second, "Source is connected to maximum supported number of applications.");
    const std::vector<std::string> trace = Trace();
    // The prefix names the route of the failed call: opening a source is a request to the manager.
    EXPECT_NE(std::find(trace.begin(), trace.end(),
                        "PXTW_Mgr : Source is connected to maximum supported number of applications."),
              trace.end());
    // The conversation was taken back: manager closed after the failed open.
    const std::vector<TTriplet> expected = {
        Mgr(DAT_PARENT, MSG_OPENDSM), Mgr(DAT_ENTRYPOINT, MSG_GET), Mgr(DAT_IDENTITY, MSG_OPENDS),
        Mgr(DAT_STATUS, MSG_GET),     Mgr(DAT_STATUS, MSG_GET),     Mgr(DAT_PARENT, MSG_CLOSEDSM),
    };
    EXPECT_EQ(Triplets(true), expected) << "the report's query, then the latch's";

    // A source that refuses to be enabled is asked itself; a cancelled enable reads its condition, not
    // the text of the return code's number.
    struct TCase {
        uint16_t ReturnCode, Condition;
        const char* Text;
    };
    for (const TCase& c : {TCase{TWRC_FAILURE, TWCC_LOWMEMORY, "Not enough memory to complete operation."},
                           TCase{TWRC_CANCEL, TWCC_SUCCESS, "Operation worked."}}) {
        SCOPED_TRACE(c.Text);
        // Each case starts over with a reset fake, which is why the source has to be added again.
        Fake.Reset();
        Fake.AddSource("Flatbed A", 1);
        Errors.clear();
        // The return code and the condition are scripted apart, so the test can tell which of the
        // two ends up in the report.
        Fake.Script(DAT_USERINTERFACE, MSG_ENABLEDS, c.ReturnCode, c.Condition, 1);
        if (c.ReturnCode == TWRC_CANCEL) {
            // Enabled after all (only a failure keeps the source disabled): the source then asks to close.
            const uint16_t events[] = {MSG_CLOSEDSREQ};
            Fake.SetEvents(events, 1);
        }
        EXPECT_FALSE(Acquire());
        // The number of reports is left open here; only the first one is compared.
        ASSERT_FALSE(Errors.empty());
        EXPECT_EQ(Errors[0].first, c.Condition);
        EXPECT_EQ(Errors[0].second, c.Text);
        const std::vector<TTriplet> all = Triplets(true);
        const auto enable =
            std::find(all.begin(), all.end(), DS(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS));
        // Has to come before the next check, since enable + 1 may not be formed from the end
        // iterator. The next one then guards the dereference.
        ASSERT_NE(enable, all.end());
        ASSERT_NE(enable + 1, all.end());
        EXPECT_EQ(*(enable + 1), DS(DG_CONTROL, DAT_STATUS, MSG_GET)) << "asked of the source";
    }
}

// No modal loop runs here: the test pumps the messages itself, and the connection lives on between
// the calls until a close request or PXTWAINAcquireClose ends it.
TEST_F(PxTwainAcquire, ModelessConnectionDeliversPagesUntilTheSourceAsksToClose) {
    Fake.AddSource("Flatbed A", 1);
    int32_t pages = 0;
    // Modeless connections use this hook instead of XferReady. Ending the pending transfers brings
    // the state back to enabled, so that another scan can follow.
    PXTW_Hooks().XferReadyMulti = [&](TPxTWConnection& Conn) {
        TW_IMAGEINFO info{};
        if (PXTW_DS(Conn, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info)) {
            Conn.State = twsTransferring;
            ++pages;
        }
        PXTW_AbortAllPendingXfers(Conn);
    };
    auto form = std::make_unique<TForm>(nullptr);
    // The form may own other components already, so the proxy control is recognised by the
    // difference of one.
    const int ownedBefore = form->ComponentCount();

    // A scan at once, a second one later, then the user closes the source's window.
    Fake.ScanAtEnable();
    int32_t closes = 0;
    TPxTWConnection* conn = nullptr;
    // The callback clears the pointer because the connection no longer exists after its end. The
    // checks for null below show whether it has ended.
    conn = PXTWAINAcquireOpen(Settings, Shared, nullptr, form.get(), {}, [&] {
        ++closes;
        conn = nullptr;
    });
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->State, twsSourceEnabled);
    EXPECT_EQ(form->ComponentCount(), ownedBefore + 1) << "the proxy control";
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return pages == 1; }));
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->State, twsSourceEnabled) << "the source stays enabled for further scans";
    // Works only while the source is still enabled, which the state check before it confirms.
    ASSERT_EQ(Fake.SendEvent(MSG_XFERREADY), 1);
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return pages == 2; }));
    ASSERT_EQ(Fake.SendEvent(MSG_CLOSEDSREQ), 1);
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return closes > 0; }));
    // The callback runs before the proxy control is freed, so the remaining messages have to be
    // handled before the components are counted. A second callback would show up here too.
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(conn, nullptr);
    EXPECT_EQ(form->ComponentCount(), ownedBefore) << "the proxy control is freed after the request";
    std::vector<TTriplet> all = Triplets();
    // Guards the iterator arithmetic below, which needs at least three triplets.
    ASSERT_GE(all.size(), 3u);
    const std::vector<TTriplet> tail(all.end() - 3, all.end());
    EXPECT_EQ(tail, (std::vector<TTriplet>{DS(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS),
                                           Mgr(DAT_IDENTITY, MSG_CLOSEDS), Mgr(DAT_PARENT, MSG_CLOSEDSM)}));
    EXPECT_EQ(Shared.Library, nullptr) << "a modeless connection unloads the manager at its end";

    // Closed by the program: the same teardown, the callback once, nothing left to close again.
    Fake.SetEvents(nullptr, 0);
    closes = 0;
    // This callback leaves conn alone, so the null found below was set by PXTWAINAcquireClose
    // itself through its argument.
    conn = PXTWAINAcquireOpen(Settings, Shared, nullptr, form.get(), {}, [&] { ++closes; });
    ASSERT_NE(conn, nullptr);
    PXTWAINAcquireClose(conn);
    EXPECT_EQ(conn, nullptr);
    EXPECT_EQ(closes, 1);
    // Closing a null connection does nothing, and the callback count stays at 1.
    PXTWAINAcquireClose(conn);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(form->ComponentCount(), ownedBefore);

    // A source that cannot be opened: undone at once, the callback still runs once.
    Fake.Script(DAT_IDENTITY, MSG_OPENDS, TWRC_FAILURE, TWCC_NODS, 1);
    closes = 0;
    // The caller gets null and the callback has already run by the time the call returns, so
    // cleanup in the callback must not rely on the returned pointer.
    EXPECT_EQ(PXTWAINAcquireOpen(Settings, Shared, nullptr, form.get(), {}, [&] { ++closes; }), nullptr);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(form->ComponentCount(), ownedBefore);
}

} // namespace

} // namespace pxtwain_acquire_test
