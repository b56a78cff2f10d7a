// Transfers from an enabled source, driven by a scripted source in the test:
// strips, deferred sizes, the pages of a multi-page transfer, and sources that
// fail. Native, palette and file transfers run through the source manager
// library (pxtwain_xfer_manager_test.cpp).
#include "imaging/io/pxtwain_acquire.h"
#include "imaging/io/pxtwain_xfer.h"

#include "imaging/core/pxutils.h"
#include "imaging/io/pximageio.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

namespace pxtwain_xfer_transfer_test {

using namespace Pxtwain;

namespace {

struct TTriplet {
    TW_UINT32 DG;
    TW_UINT16 DAT;
    TW_UINT16 Msg;
    bool operator==(const TTriplet&) const = default;
};

// One strip the source sends: its record (the memory fields are the
// application's) and its bytes.
struct TSentStrip {
    TW_IMAGEMEMXFER Xfer{};
    std::vector<uint8_t> Bytes;
    TW_UINT16 Rc = TWRC_SUCCESS;
};

// A source that answers from a script, records every triplet it gets and keeps TWAIN's state table:
// 6 with an image ready, 7 once its transfer has begun, 6 again after MSG_ENDXFER while images are
// pending, 5 when none are. A triplet out of its states fails with a sequence error, as a real source
// fails it, and is recorded in gOutOfState (whichever script a test ran).
struct TScript {
    std::vector<TW_IMAGEINFO> Infos; // one per image information request (the last repeats)
    // The source learns the image's length only from its last strip: until then the information gives
    // ImageLength -1.
    bool LengthAtEnd = false;
    bool SetupFails = false;
    TW_UINT32 Preferred = 4096;
    std::vector<TSentStrip> Strips;
    TW_UINT16 NativeRc = TWRC_FAILURE;
    TW_UINT16 Pages = 1; // pending images
    int32_t State = twsTransferReady;
    bool ImageDone = false; // the current image's last strip went out
    // What the application did.
    std::vector<TTriplet> Log;
    std::vector<TW_UINT32> BufferLengths;
    size_t InfoIndex = 0, StripIndex = 0;
    int32_t NativeRequests = 0;
};
TScript* gScript = nullptr;
std::vector<TTriplet> gOutOfState;

// DAT/MSG is allowed in states From..To of the table.
bool InState(TScript& S, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 Msg, int32_t From, int32_t To) {
    if (S.State >= From && S.State <= To) return true;
    gOutOfState.push_back({DG, DAT, Msg});
    return false;
}

TW_UINT16 ScriptEntry(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 Msg,
                      TW_MEMREF Data) {
    TScript& s = *gScript;
    s.Log.push_back({DG, DAT, Msg});
    switch (DAT) {
    case DAT_IMAGEINFO: {
        if (!InState(s, DG, DAT, Msg, twsTransferReady, twsTransferring)) return TWRC_FAILURE;
        TW_IMAGEINFO i = s.Infos[std::min(s.InfoIndex++, s.Infos.size() - 1)];
        if (s.LengthAtEnd && !s.ImageDone) i.ImageLength = -1;
        *static_cast<TW_IMAGEINFO*>(Data) = i;
        return TWRC_SUCCESS;
    }
    case DAT_SETUPMEMXFER: {
        if (!InState(s, DG, DAT, Msg, twsSourceOpen, twsTransferReady)) return TWRC_FAILURE;
        if (s.SetupFails) return TWRC_FAILURE;
        auto* m = static_cast<TW_SETUPMEMXFER*>(Data);
        *m = TW_SETUPMEMXFER{s.Preferred, s.Preferred, s.Preferred};
        return TWRC_SUCCESS;
    }
    case DAT_IMAGEMEMXFER: {
        if (!InState(s, DG, DAT, Msg, twsTransferReady, twsTransferring) || s.ImageDone) return TWRC_FAILURE;
        auto* x = static_cast<TW_IMAGEMEMXFER*>(Data);
        // Copied out first: the packed structure's fields are not aligned for a reference.
        const TW_MEMORY mem = x->Memory;
        s.BufferLengths.push_back(mem.Length);
        if (s.StripIndex >= s.Strips.size()) return TWRC_FAILURE;
        const TSentStrip& st = s.Strips[s.StripIndex++];
        *x = st.Xfer;
        x->Memory = mem;
        auto* p = static_cast<uint8_t*>(Imscan::PXTW_MemLock(mem.TheMem));
        std::memcpy(p, st.Bytes.data(), std::min<size_t>(st.Bytes.size(), mem.Length));
        Imscan::PXTW_MemUnlock(mem.TheMem);
        if (st.Rc == TWRC_SUCCESS || st.Rc == TWRC_XFERDONE || st.Rc == TWRC_CANCEL)
            s.State = twsTransferring;
        s.ImageDone = st.Rc == TWRC_XFERDONE;
        return st.Rc;
    }
    case DAT_IMAGENATIVEXFER:
        if (!InState(s, DG, DAT, Msg, twsTransferReady, twsTransferReady)) return TWRC_FAILURE;
        // A source that has been asked too often gives up, so that an application asking without end
        // fails the test instead of hanging it.
        if (++s.NativeRequests > 100) {
            s.State = twsTransferring;
            return TWRC_CANCEL;
        }
        if (s.NativeRc == TWRC_XFERDONE || s.NativeRc == TWRC_CANCEL) s.State = twsTransferring;
        return s.NativeRc;
    case DAT_PENDINGXFERS: {
        auto* p = static_cast<TW_PENDINGXFERS*>(Data);
        if (Msg == MSG_ENDXFER) {
            if (!InState(s, DG, DAT, Msg, twsTransferReady, twsTransferring)) return TWRC_FAILURE;
            if (s.Pages > 0) --s.Pages;
            s.State = s.Pages > 0 ? twsTransferReady : twsSourceEnabled;
            s.ImageDone = false;
        } else if (Msg == MSG_RESET) {
            if (!InState(s, DG, DAT, Msg, twsTransferReady, twsTransferReady)) return TWRC_FAILURE;
            s.Pages = 0;
            s.State = twsSourceEnabled;
        }
        p->Count = s.Pages;
        return TWRC_SUCCESS;
    }
    case DAT_STATUS:
        *static_cast<TW_STATUS*>(Data) = TW_STATUS{TWCC_BUMMER, 0};
        return TWRC_SUCCESS;
    default:
        return TWRC_FAILURE;
    }
}

TW_IMAGEINFO Info(int32_t Width, int32_t Length, int16_t BitsPerPixel, int16_t PixelType = TWPT_RGB) {
    TW_IMAGEINFO i{};
    i.XResolution = FloatToFix32(300);
    i.YResolution = FloatToFix32(150.5);
    i.ImageWidth = Width;
    i.ImageLength = Length;
    i.BitsPerPixel = BitsPerPixel;
    i.SamplesPerPixel = BitsPerPixel == 24 ? 3 : 1;
    i.PixelType = PixelType;
    return i;
}

TSentStrip Strip(uint32_t BytesPerRow, uint32_t Columns, uint32_t Rows, uint32_t YOffset,
                 std::vector<uint8_t> Bytes, TW_UINT16 Rc = TWRC_SUCCESS) {
    TSentStrip s;
    s.Xfer.Compression = TWCP_NONE;
    s.Xfer.BytesPerRow = BytesPerRow;
    s.Xfer.Columns = Columns;
    s.Xfer.Rows = Rows;
    s.Xfer.YOffset = YOffset;
    s.Xfer.BytesWritten = uint32_t(Bytes.size());
    s.Bytes = std::move(Bytes);
    s.Rc = Rc;
    return s;
}

// The red, green and blue the source sends for pixel (x, y).
TRGB Sent(int32_t x, int32_t y) {
    return TRGB{uint8_t(200 + y), uint8_t(100 + x), uint8_t(3 * x + 7 * y)};
}

std::vector<uint8_t> RgbRows(int32_t Width, int32_t Top, int32_t Rows) {
    std::vector<uint8_t> b;
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t x = 0; x < Width; ++x) {
            const TRGB c = Sent(x, Top + r);
            b.insert(b.end(), {c.r, c.g, c.b});
        }
    return b;
}

// A source in state 6 with a transfer ready, for one test.
class PxTwainTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        gScript = &Script;
        gOutOfState.clear();
        C.Entry = ScriptEntry;
        C.State = twsTransferReady;
        C.TransferMode = pxtwBuffered;
        C.Bitmap = &Bitmap;
        C.IOParams = &Params;
        C.Progress = &Progress;
        Progress.Aborting = &Aborting;
    }
    // Whatever script a test ran last, the application never sent a triplet out of the source's state.
    void TearDown() override {
        EXPECT_TRUE(gOutOfState.empty()) << Names(gOutOfState);
        gScript = nullptr;
    }

    static std::string Names(const std::vector<TTriplet>& Triplets) {
        std::string r = "sent out of state:";
        for (const TTriplet& t : Triplets)
            r += " DAT " + std::to_string(t.DAT) + " MSG " + std::to_string(t.Msg);
        return r;
    }

    size_t Count(TW_UINT16 DAT, TW_UINT16 Msg) const {
        return size_t(std::count(Script.Log.begin(), Script.Log.end(),
                                 TTriplet{DAT >= 0x100 ? DG_IMAGE : DG_CONTROL, DAT, Msg}));
    }

    TScript Script;
    TPxTWConnection C;
    TPxBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    TProgressRec Progress;
    std::atomic<bool> Aborting{false};
};

TEST_F(PxTwainTransfer, RgbStripsOfSixtyFourRowsLandWithRedAndBlueSwapped) {
    constexpr int32_t W = 7, H = 150;
    Script.Infos = {Info(W, H, 24)};
    for (int32_t top = 0; top < H; top += 64) {
        const int32_t rows = std::min(64, H - top);
        Script.Strips.push_back(Strip(3 * W, W, uint32_t(rows), uint32_t(top), RgbRows(W, top, rows),
                                      top + rows == H ? TWRC_XFERDONE : TWRC_SUCCESS));
    }
    Imscan::PXTW_XferReady(C);
    EXPECT_TRUE(C.Transferred);
    EXPECT_FALSE(Aborting.load());
    ASSERT_EQ(Bitmap.GetPixelFormat(), px24RGB);
    ASSERT_EQ(Bitmap.GetWidth(), W);
    ASSERT_EQ(Bitmap.GetHeight(), H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            ASSERT_EQ(Bitmap.GetPixels_ie24RGB(x, y), Sent(x, y)) << x << "," << y;
    EXPECT_EQ(Params.Width, W);
    EXPECT_EQ(Params.Height, H);
    EXPECT_EQ(Params.BitsPerSample, 8);
    EXPECT_EQ(Params.SamplesPerPixel, 3);
    EXPECT_EQ(Params.DpiX, 300);
    EXPECT_EQ(Params.DpiY, 150); // 150.5 to the nearest, halves to even
    // The image is ended and nothing else is pending.
    EXPECT_EQ(Count(DAT_PENDINGXFERS, MSG_ENDXFER), 1u);
    EXPECT_LE(C.State, twsSourceEnabled);
    EXPECT_TRUE(C.CloseRequested);
}

// The trace names each step and describes each strip placed.
TEST_F(PxTwainTransfer, TheTraceDescribesEachStrip) {
    const AnsiString trace = Sysutils::GetTempFileName(Sysutils::GetTempPath(), "pxt");
    ASSERT_FALSE(trace.empty());
    Imscan::SetTraceFile(trace);
    Script.Infos = {Info(2, 3, 24)};
    Script.Strips = {Strip(8, 2, 2, 0, std::vector<uint8_t>(16, 1)),
                     Strip(8, 2, 1, 2, std::vector<uint8_t>(8, 2), TWRC_XFERDONE)};
    Imscan::PXTW_XferReady(C);
    Imscan::SetTraceFile("");
    std::ifstream in(trace);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Sysutils::DeleteFile(trace);
    size_t at = 0;
    for (const char* line :
         {"PXTW_XferReady.ImageInfo", "  PXTW_XferReady.ImageInfo : end",
          "  PXTW_XferReady : buffered transfer mode", "  PXTW_XferReady : DAT_SETUPMEMXFER Ok",
          "  PXTW_XferReady : TWRC_SUCCESS begin",
          "CopyBuffer compression=0 BytesPerRow=8 Columns=2 Rows=2 XOffset=0 YOffset=0 BytesWritten=16",
          "CopyBuffer : Ok", "  PXTW_XferReady : TWRC_XFERDONE begin",
          "CopyBuffer compression=0 BytesPerRow=8 Columns=2 Rows=1 XOffset=0 YOffset=2 BytesWritten=8",
          "  PXTW_XferReady : end"}) {
        const size_t found = text.find(std::string(" : ") + line + "\n", at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << text;
        at = found + 1;
    }
}

TEST_F(PxTwainTransfer, GreyStripsBecomeGreyPixelsOfTwentyFourBits) {
    Script.Infos = {Info(3, 2, 8, TWPT_GRAY)};
    Script.Strips = {Strip(4, 3, 2, 0, {10, 20, 30, 0, 40, 50, 60, 0}, TWRC_XFERDONE)};
    Imscan::PXTW_XferReady(C);
    ASSERT_TRUE(C.Transferred);
    ASSERT_EQ(Bitmap.GetPixelFormat(), px24RGB);
    EXPECT_EQ(Params.BitsPerSample, 8);
    EXPECT_EQ(Params.SamplesPerPixel, 1);
    const uint8_t want[2][3] = {{10, 20, 30}, {40, 50, 60}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            const uint8_t v = want[y][x];
            EXPECT_EQ(Bitmap.GetPixels_ie24RGB(x, y), (TRGB{v, v, v})) << x << "," << y;
        }
}

// An image whose length the source knows only at its end: the strips are kept, the image information
// is asked again inside the transfer (state 7, where the source answers it), and the strips are placed
// into the size it gives; only then is the image ended. Before, MSG_ENDXFER came first, the source
// refused the question in state 5 and the scan was lost.
TEST_F(PxTwainTransfer, UnknownLengthKeepsTheStripsUntilTheImageInformationAtItsEnd) {
    constexpr int32_t W = 4;
    Script.Infos = {Info(W, 5, 24)};
    Script.LengthAtEnd = true;
    Script.Pages = 1;
    Script.Strips = {Strip(3 * W, W, 3, 0, RgbRows(W, 0, 3)),
                     Strip(3 * W, W, 2, 3, RgbRows(W, 3, 2), TWRC_XFERDONE)};
    Imscan::PXTW_XferReady(C);
    ASSERT_TRUE(C.Transferred);
    // Strips, then the size, then the end of the image.
    std::vector<TTriplet> order;
    for (const TTriplet& t : Script.Log)
        if (t.DAT == DAT_IMAGEMEMXFER || t.DAT == DAT_PENDINGXFERS || t.DAT == DAT_IMAGEINFO)
            order.push_back(t);
    const std::vector<TTriplet> want = {{DG_IMAGE, DAT_IMAGEINFO, MSG_GET},
                                        {DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET},
                                        {DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET},
                                        {DG_IMAGE, DAT_IMAGEINFO, MSG_GET},
                                        {DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER}};
    EXPECT_EQ(order, want);
    ASSERT_EQ(Bitmap.GetHeight(), 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < W; ++x)
            ASSERT_EQ(Bitmap.GetPixels_ie24RGB(x, y), Sent(x, y)) << x << "," << y;
    EXPECT_EQ(Params.Height, 5);
    EXPECT_LE(C.State, twsSourceEnabled);
}

// The same in a multi-page transfer with a second page pending: before, the question came in state 6
// of the next page, whose length was not known either, and both pages were lost.
TEST_F(PxTwainTransfer, PagesWhoseLengthComesAtTheirEndAllArrive) {
    constexpr int32_t W = 3;
    TScript s;
    s.Infos = {Info(W, 4, 24)};
    s.LengthAtEnd = true;
    s.Pages = 3;
    for (int32_t page = 0; page < 3; ++page)
        for (int32_t top = 0; top < 4; top += 2)
            s.Strips.push_back(Strip(3 * W, W, 2, uint32_t(top), RgbRows(W, top + page, 2),
                                     top == 2 ? TWRC_XFERDONE : TWRC_SUCCESS));
    gScript = &s;
    TPxTWConnection m;
    m.Entry = ScriptEntry;
    m.State = twsTransferReady;
    m.TransferMode = pxtwBuffered;
    int32_t pages = 0;
    m.MultiCallBack = [&](TPxBitmap* B, TIOParamsVals*& P) {
        ASSERT_NE(B, nullptr);
        ASSERT_NE(P, nullptr);
        EXPECT_EQ(P->Height, 4);
        ASSERT_EQ(B->GetHeight(), 4);
        ASSERT_EQ(B->GetWidth(), W);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < W; ++x)
                ASSERT_EQ(B->GetPixels_ie24RGB(x, y), Sent(x, y + pages)) << pages << ": " << x << "," << y;
        ++pages;
    };
    Imscan::PXTW_XferReadyMulti(m);
    EXPECT_EQ(pages, 3);
    EXPECT_TRUE(m.Transferred);
    EXPECT_EQ(std::count(s.Log.begin(), s.Log.end(), TTriplet{DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER}), 3);
    EXPECT_LE(m.State, twsSourceEnabled);
}

// A failed DAT_SETUPMEMXFER left the buffer size at whatever the record held;
// the transfer now goes on with a fixed buffer.
TEST_F(PxTwainTransfer, AFailedBufferSetupGivesAFixedBuffer) {
    Script.SetupFails = true;
    Script.Infos = {Info(2, 1, 24)};
    Script.Strips = {Strip(6, 2, 1, 0, RgbRows(2, 0, 1), TWRC_XFERDONE)};
    Imscan::PXTW_XferReady(C);
    ASSERT_EQ(Script.BufferLengths.size(), 1u);
    EXPECT_EQ(Script.BufferLengths[0], Imscan::DefaultMemXferBufferSize);
    EXPECT_TRUE(C.Transferred);
    EXPECT_EQ(Bitmap.GetPixels_ie24RGB(1, 0), Sent(1, 0));
}

// Strips of a depth the bitmap cannot hold: the acquisition aborts instead of
// delivering a blank page.
TEST_F(PxTwainTransfer, StripsOfOtherDepthsAbortTheTransfer) {
    Script.Infos = {Info(4, 2, 4, TWPT_GRAY)};
    Script.Strips = {Strip(2, 4, 2, 0, {0x12, 0x34, 0x56, 0x78}, TWRC_XFERDONE)};
    Imscan::PXTW_XferReady(C);
    EXPECT_TRUE(Aborting.load());
    EXPECT_FALSE(Progress.ErrorText.empty());
    EXPECT_FALSE(C.Transferred);
    EXPECT_EQ(Count(DAT_PENDINGXFERS, MSG_ENDXFER), 1u);
    EXPECT_LE(C.State, twsSourceEnabled);

    // Pages of that depth never reach the callback.
    TScript again;
    again.Infos = {Info(4, 2, 4, TWPT_GRAY)};
    again.Strips = {Strip(2, 4, 2, 0, {0x12, 0x34, 0x56, 0x78}, TWRC_XFERDONE)};
    gScript = &again;
    TPxTWConnection m;
    m.Entry = ScriptEntry;
    m.State = twsTransferReady;
    m.TransferMode = pxtwBuffered;
    int32_t pages = 0;
    m.MultiCallBack = [&](TPxBitmap*, TIOParamsVals*&) { ++pages; };
    Imscan::PXTW_XferReadyMulti(m);
    EXPECT_EQ(pages, 0);
    EXPECT_LE(m.State, twsSourceEnabled);
}

// The pages of a multi-page transfer: each arrives in a bitmap of its own;
// 1-bit pages are inverted when the source's pixel flavour is vanilla (a set
// bit black).
TEST_F(PxTwainTransfer, PagesReachTheCallbackAndVanillaOneBitPagesAreInverted) {
    for (bool vanilla : {false, true}) {
        SCOPED_TRACE(vanilla);
        TScript s;
        s.Infos = {Info(8, 1, 1, TWPT_BW)};
        s.Pages = 2;
        s.Strips = {Strip(1, 8, 1, 0, {0b11001010}, TWRC_XFERDONE),
                    Strip(1, 8, 1, 0, {0b00001111}, TWRC_XFERDONE)};
        gScript = &s;
        TPxTWConnection m;
        m.Entry = ScriptEntry;
        m.State = twsTransferReady;
        m.TransferMode = pxtwBuffered;
        m.Invert1Bit = vanilla;
        std::vector<uint8_t> rows;
        m.MultiCallBack = [&](TPxBitmap* B, TIOParamsVals*&) {
            ASSERT_NE(B, nullptr);
            ASSERT_EQ(B->GetPixelFormat(), px1g);
            uint8_t row = 0;
            for (int32_t x = 0; x < 8; ++x)
                row = uint8_t(row << 1 | (B->GetPixels_ie1g(x, 0) ? 1 : 0));
            rows.push_back(row);
        };
        Imscan::PXTW_XferReadyMulti(m);
        const uint8_t flip = vanilla ? 0xFF : 0;
        EXPECT_EQ(rows, (std::vector<uint8_t>{uint8_t(0b11001010 ^ flip), uint8_t(0b00001111 ^ flip)}));
        EXPECT_EQ(m.Bitmap, nullptr);
        EXPECT_LE(m.State, twsSourceEnabled);
    }
}

// A page that always fails left state 6, which read as "more pages pending":
// the same page was asked for without end. Now it is asked for a few times,
// then the pending transfers are ended.
TEST_F(PxTwainTransfer, AnAlwaysFailingPageEndsTheLoop) {
    TScript s;
    s.Infos = {Info(8, 1, 24)};
    s.Pages = 1;
    s.NativeRc = TWRC_FAILURE;
    gScript = &s;
    TPxTWConnection m;
    m.Entry = ScriptEntry;
    m.State = twsTransferReady;
    m.TransferMode = pxtwNative;
    int32_t pages = 0;
    m.MultiCallBack = [&](TPxBitmap*, TIOParamsVals*&) { ++pages; };
    Imscan::PXTW_XferReadyMulti(m);
    EXPECT_EQ(std::count(s.Log.begin(), s.Log.end(), TTriplet{DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET}),
              Imscan::MaxFailedPageAttempts);
    EXPECT_EQ(std::count(s.Log.begin(), s.Log.end(), TTriplet{DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET}), 1);
    EXPECT_EQ(pages, 0);
    EXPECT_LE(m.State, twsSourceEnabled);
    EXPECT_TRUE(m.CloseRequested);
}

// A page whose size stays unknown after its strips has no bitmap: the callback
// never gets a missing one.
TEST_F(PxTwainTransfer, APageWithoutASizeNeverReachesTheCallback) {
    TScript s;
    s.Infos = {Info(4, -1, 24)}; // the second image information gives no size either
    s.Pages = 1;
    s.Strips = {Strip(12, 4, 1, 0, RgbRows(4, 0, 1), TWRC_XFERDONE)};
    gScript = &s;
    TPxTWConnection m;
    m.Entry = ScriptEntry;
    m.State = twsTransferReady;
    m.TransferMode = pxtwBuffered;
    int32_t pages = 0;
    m.MultiCallBack = [&](TPxBitmap*, TIOParamsVals*&) { ++pages; };
    Imscan::PXTW_XferReadyMulti(m);
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(m.Bitmap, nullptr);
    EXPECT_LE(m.State, twsSourceEnabled);
}

// A page the source gives no length for, or a size no page can have, is dropped with the reason in the
// connection's error, and the good pages pending after it still arrive. Before, such a page was dropped
// with no error, and after an impossible size the pending transfers were reset: the next good page was
// thrown away too.
TEST_F(PxTwainTransfer, APageDroppedForABadLengthIsReportedAndTheNextPageKept) {
    const std::string unknown = "The scanner never gave the length of a page: the page was dropped.";
    const struct {
        const char* What;
        std::vector<TW_IMAGEINFO> Infos; // one per image information request
        bool BadPageSendsStrips;
        std::string Reason;
    } cases[] = {
        {"no length at its end", {Info(3, 2, 24), Info(3, -1, 24), Info(3, -1, 24), Info(3, 2, 24)}, true,
         unknown},
        {"a length of 0", {Info(3, 2, 24), Info(3, 0, 24), Info(3, 2, 24)}, false,
         "The scanner gave a page of 3 x 0 pixels, which cannot be held: the page was dropped."},
        {"a width no bitmap holds",
         {Info(3, 2, 24), Info(1000000000, 2, 24), Info(3, 2, 24)},
         false,
         "The scanner gave a page of 1000000000 x 2 pixels, which cannot be held: the page was dropped."},
        {"a length of 0 at its end", {Info(3, 2, 24), Info(3, -1, 24), Info(3, 0, 24), Info(3, 2, 24)}, true,
         "The scanner gave a page of 3 x 0 pixels, which cannot be held: the page was dropped."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TScript s;
        s.Infos = c.Infos;
        s.Pages = 3;
        s.Strips.push_back(Strip(9, 3, 2, 0, RgbRows(3, 0, 2), TWRC_XFERDONE));
        if (c.BadPageSendsStrips) s.Strips.push_back(Strip(9, 3, 2, 0, RgbRows(3, 5, 2), TWRC_XFERDONE));
        s.Strips.push_back(Strip(9, 3, 2, 0, RgbRows(3, 1, 2), TWRC_XFERDONE));
        gScript = &s;
        // The reports of bad values (this source fails the caption's question as well, reported apart).
        std::vector<std::string> errors;
        TPxTWAcquireSettings settings;
        settings.OnError = [&](int32_t Code, const std::string& Text) {
            if (Code == TWCC_BADVALUE) errors.push_back(Text);
        };
        TPxTWConnection m;
        m.Entry = ScriptEntry;
        m.State = twsTransferReady;
        m.TransferMode = pxtwBuffered;
        m.Settings = &settings;
        std::vector<TRGB> firstPixels;
        m.MultiCallBack = [&](TPxBitmap* B, TIOParamsVals*&) {
            ASSERT_NE(B, nullptr);
            ASSERT_EQ(B->GetHeight(), 2);
            firstPixels.push_back(B->GetPixels_ie24RGB(0, 0));
        };
        Imscan::PXTW_XferReadyMulti(m);
        EXPECT_EQ(firstPixels, (std::vector<TRGB>{Sent(0, 0), Sent(0, 1)}));
        EXPECT_TRUE(m.Error);
        EXPECT_EQ(errors, std::vector<std::string>{c.Reason});
        EXPECT_EQ(std::count(s.Log.begin(), s.Log.end(), TTriplet{DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET}), 0);
        EXPECT_LE(m.State, twsSourceEnabled);
    }
}

} // namespace

} // namespace pxtwain_xfer_transfer_test
