// The processing component: its targets (a pixel store, a framework bitmap, an image control, a view
// with or without a selection), the common frame of an operation (checks, snapshot, working area,
// selection mask, repaint), undo and redo, progress and the preview dialog with a stand-in dialog.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_previews.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxview.h"

#include "pxcore_fixtures.h"
#include "pxselection_testview.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/rtl/typinfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace pximageproc_component_test {

namespace {

TRGB Inverted(TRGB C) {
    return TRGB{uint8_t(255 - C.b), uint8_t(255 - C.g), uint8_t(255 - C.r)};
}

// A worker that inverts the rectangle it is given and records what it saw.
struct TInvertWorker {
    int Calls = 0;
    int32_t Width = 0, Height = 0, X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    TPxRectWorker Worker() {
        return [this](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
            ++Calls;
            Width = B->GetWidth();
            Height = B->GetHeight();
            X1 = x1, Y1 = y1, X2 = x2, Y2 = y2;
            for (int32_t y = y1; y < y2; ++y)
                for (int32_t x = x1; x < x2; ++x)
                    B->SetPixels_ie24RGB(x, y, Inverted(B->GetPixels_ie24RGB(x, y)));
        };
    }
};

// Whether pixel (X, Y) of B still holds the test pattern.
bool Untouched(TPxBitmap& B, int32_t X, int32_t Y) {
    return B.GetPixels_ie24RGB(X, Y) == PatternRGB(X, Y);
}
bool IsInverted(TPxBitmap& B, int32_t X, int32_t Y) {
    return B.GetPixels_ie24RGB(X, Y) == Inverted(PatternRGB(X, Y));
}

const TPxOperationChecks Rgb24{px24RGB, false};

TEST(PxImageProc, DefaultsAndPublishedProperties) {
    TPxImageProc p(nullptr);
    EXPECT_TRUE(p.GetAutoUndo());
    EXPECT_EQ(p.GetUndoLimit(), 1);
    EXPECT_EQ(p.GetUndoLocation(), pxFile);
    EXPECT_EQ(p.GetMsgLanguage(), msSystem);
    EXPECT_EQ(p.GetReBackground(), TColor(0));
    EXPECT_TRUE(p.GetPRPreviewParams().Empty());
    EXPECT_EQ(p.GetAttachedPxImage(), nullptr);
    EXPECT_EQ(p.GetAttachedTImage(), nullptr);
    EXPECT_EQ(p.GetAttachedBitmap(), nullptr);
    ASSERT_NE(p.GetPxBitmap(), nullptr);
    EXPECT_EQ(p.GetPxBitmap()->GetWidth(), 0);
    EXPECT_FALSE(p.GetCanUndo());
    EXPECT_EQ(p.GetUndoCount(), 0);
    EXPECT_EQ(p.GetRedoCount(), 0);
    for (const char* name : {"AttachedPxImage", "AutoUndo", "Background", "MsgLanguage", "PreviewsParams",
                             "PreviewFont", "AttachedTImage", "UndoLimit"})
        EXPECT_TRUE(TypInfo::IsPublishedProp(&p, name)) << name;
    TypInfo::SetOrdProp(&p, "UndoLimit", 4);
    EXPECT_EQ(p.GetUndoLimit(), 4);
    TypInfo::SetOrdProp(&p, "Background", clRed);
    EXPECT_EQ(p.GetReBackground(), clRed);
}

// With a limit of one entry a second snapshot takes the place of the first; a limit below 1 (which
// would make a push drop entries of an empty stack) is taken as 1.
TEST(PxImageProc, UndoLimitKeepsTheNewestSnapshots) {
    for (int32_t limit : {1, 0, -3}) {
        SCOPED_TRACE(limit);
        TPxImageProc p(nullptr);
        p.SetUndoLimit(limit);
        EXPECT_EQ(p.GetUndoLimit(), 1);
        FillRGB(*p.GetPxBitmap(), 4, 3);
        TInvertWorker w;
        ASSERT_TRUE(p.RunOperation("First", Rgb24, w.Worker()));
        ASSERT_TRUE(p.RunOperation("Second", Rgb24, w.Worker()));
        EXPECT_EQ(p.GetUndoCount(), 1);
        EXPECT_EQ(p.GetUndoCaptions(0), "Second");
        // The snapshot is the picture before the second operation: the inverted pattern.
        p.Undo();
        EXPECT_TRUE(IsInverted(*p.GetPxBitmap(), 1, 2));
    }
    TPxImageProc p(nullptr);
    p.SetUndoLimit(3);
    FillRGB(*p.GetPxBitmap(), 2, 2);
    for (const char* c : {"a", "b", "c", "d"})
        p.SaveUndoCaptioned(c, pxuImage);
    ASSERT_EQ(p.GetUndoCount(), 3);
    EXPECT_EQ(p.GetUndoCaptions(0), "d");
    EXPECT_EQ(p.GetUndoCaptions(2), "b");
    EXPECT_EQ(p.GetUndoCaptions(3), "");
}

// Undo restores without popping: twice in a row gives the same snapshot; ClearUndo steps back.
TEST(PxImageProc, UndoRestoresTheSameSnapshotUntilCleared) {
    TPxImageProc p(nullptr);
    p.SetUndoLimit(5);
    TPxBitmap& b = *p.GetPxBitmap();
    FillRGB(b, 5, 4);
    TInvertWorker w;
    p.RunOperation("Invert", Rgb24, w.Worker()); // snapshot: the pattern
    b.SetPixels_ie24RGB(0, 0, TRGB{1, 2, 3});
    p.SaveUndoCaptioned("Dot", pxuImage); // snapshot: inverted with a dot
    b.SetPixels_ie24RGB(0, 0, TRGB{9, 9, 9});

    for (int i = 0; i < 2; ++i) {
        p.Undo();
        EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{1, 2, 3}));
        EXPECT_TRUE(IsInverted(b, 4, 3));
        b.SetPixels_ie24RGB(0, 0, TRGB{9, 9, 9});
    }
    EXPECT_EQ(p.GetUndoCount(), 2);
    p.ClearUndo();
    p.Undo();
    EXPECT_TRUE(Untouched(b, 0, 0));
    EXPECT_EQ(p.GetUndoCaptions(0), "Invert");
    EXPECT_EQ(p.GetRedoCount(), 0) << "no operation moves entries between the stacks";

    // Out of range and empty stacks do nothing.
    p.UndoAt(7);
    p.UndoAt(-1);
    p.ClearUndoAt(3);
    EXPECT_EQ(p.GetUndoCount(), 1);
    p.ClearAllUndo();
    p.Undo();
    p.ClearUndo();
    EXPECT_FALSE(p.GetCanUndo());
}

// Peek counts from the oldest entry while UndoAt counts from the newest; the redo stack keeps its
// own entries under the same limit.
TEST(PxImageProc, PeekCountsFromTheOldestAndRedoIsItsOwnStack) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(6, 4);
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    p.SetUndoLimit(4);
    p.SaveUndoCaptioned("Image", pxuImage);
    view.Mask.SetPixel(2, 1, 1);
    view.Selected = true;
    p.SaveUndoCaptioned("Selection", pxuSelection);
    p.SaveUndo(pxuUnknown);
    ASSERT_EQ(p.GetUndoCount(), 2);
    EXPECT_EQ(p.UndoPeekAt(0), pxuImage);
    EXPECT_EQ(p.UndoPeekAt(1), pxuSelection);
    EXPECT_EQ(p.UndoPeekAt(2), pxuUnknown);
    EXPECT_EQ(p.UndoPeekAt(-1), pxuUnknown);
    EXPECT_EQ(p.GetUndoCaptions(0), "Selection");

    // A selection entry goes back to the view; the picture is not touched.
    view.Mask.Empty();
    view.Selected = false;
    view.Picture().SetPixels_ie24RGB(0, 0, TRGB{7, 7, 7});
    p.UndoAt(0);
    EXPECT_EQ(view.SelectionLoads, 1);
    EXPECT_TRUE(view.Selected);
    EXPECT_EQ(view.Mask.GetPixel(2, 1), 1);
    EXPECT_EQ(view.Picture().GetPixels_ie24RGB(0, 0), (TRGB{7, 7, 7}));
    p.UndoAt(1);
    EXPECT_TRUE(Untouched(view.Picture(), 0, 0));
    p.SetUndoCaptions(1, "Renamed");
    p.SetUndoCaptions(5, "ignored");
    EXPECT_EQ(p.GetUndoCaptions(1), "Renamed");

    p.SaveRedoCaptioned("R1", pxuImage);
    p.SaveRedoCaptioned("R2", pxuSelection);
    EXPECT_EQ(p.GetRedoCount(), 2);
    EXPECT_EQ(p.GetUndoCount(), 2);
    EXPECT_EQ(p.RedoPeekAt(0), pxuImage);
    EXPECT_EQ(p.GetRedoCaptions(0), "R2");
    view.Picture().SetPixels_ie24RGB(0, 0, TRGB{7, 7, 7});
    p.RedoAt(1);
    EXPECT_TRUE(Untouched(view.Picture(), 0, 0));
    p.ClearRedo();
    EXPECT_EQ(p.GetRedoCaptions(0), "R1");
    p.ClearAllRedo();
    EXPECT_EQ(p.GetRedoCount(), 0);

    // Without a view that keeps a selection nothing is pushed, and the caption of the entry below
    // stays as it was.
    TPxImageProc q(nullptr);
    FillRGB(*q.GetPxBitmap(), 2, 2);
    q.SaveUndoCaptioned("Image", pxuImage);
    q.SaveUndoCaptioned("Selection", pxuSelection);
    EXPECT_EQ(q.GetUndoCount(), 1);
    EXPECT_EQ(q.GetUndoCaptions(0), "Image");
}

// Operations that cannot run leave no entry: an empty image, a 1 x 1 image under a minimum-size
// check, another pixel format, no working bitmap.
TEST(PxImageProc, OperationsThatDoNotRunPushNothing) {
    struct Case {
        int32_t W, H;
        TPxPixelFormat Format;
        TPxOperationChecks Checks;
        bool Runs;
    };
    const Case cases[] = {
        {0, 0, px24RGB, {px24RGB, false}, false}, {0, 0, px24RGB, {pxnull, false}, false},
        {1, 1, px24RGB, {px24RGB, true}, false},  {1, 1, px24RGB, {px24RGB, false}, true},
        {2, 1, px24RGB, {px24RGB, true}, true},   {1, 2, px24RGB, {px24RGB, true}, true},
        {3, 3, px8g, {px24RGB, false}, false},    {3, 3, px8g, {pxnull, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " format " << int(c.Format));
        TPxImageProc p(nullptr);
        if (c.W > 0) p.GetPxBitmap()->Allocate(c.W, c.H, c.Format);
        int calls = 0;
        EXPECT_EQ(
            p.RunOperation("Op", c.Checks, [&](TPxBitmap*, int32_t, int32_t, int32_t, int32_t) { ++calls; }),
            c.Runs);
        EXPECT_EQ(calls, c.Runs ? 1 : 0);
        EXPECT_EQ(p.GetUndoCount(), c.Runs ? 1 : 0);
    }
    TPxImageProc p(nullptr);
    p.SetAttachedPxBitmap(nullptr);
    EXPECT_EQ(p.GetPxBitmap(), nullptr);
    EXPECT_FALSE(p.RunOperation("Op", Rgb24, [](TPxBitmap*, int32_t, int32_t, int32_t, int32_t) {}));
    p.SaveUndo(pxuImage);
    EXPECT_EQ(p.GetUndoCount(), 0);

    // AutoUndo off: the operation runs without a snapshot.
    TPxImageProc q(nullptr);
    q.SetAutoUndo(false);
    FillRGB(*q.GetPxBitmap(), 3, 3);
    EXPECT_TRUE(q.RunOperation("Op", Rgb24, [](TPxBitmap*, int32_t, int32_t, int32_t, int32_t) {}));
    EXPECT_EQ(q.GetUndoCount(), 0);
}

// An elliptic selection: the worker sees only the bounding box, and of the box only the pixels inside
// the ellipse change.
TEST(PxImageProc, EllipseSelectionKeepsThePixelsOutsideIt) {
    for (bool withPx : {true, false}) {
        SCOPED_TRACE(withPx ? "pixel store" : "framework bitmap");
        TSelectionTestView view(nullptr, withPx);
        view.SetPicture(20, 14);
        // The ellipse centred on (9, 6) with half-axes 6 and 4: box 3..15 by 2..10.
        auto inside = [](int32_t x, int32_t y) {
            double dx = (x - 9) / 6.0, dy = (y - 6) / 4.0;
            return dx * dx + dy * dy <= 1.0;
        };
        for (int32_t y = 0; y < 14; ++y)
            for (int32_t x = 0; x < 20; ++x)
                if (inside(x, y)) view.Mask.SetPixel(x, y, 1);
        view.Selected = true;
        ASSERT_EQ(view.Mask.x1, 3);
        ASSERT_EQ(view.Mask.y2, 10);

        TPxImageProc p(nullptr);
        p.SetAttachedPxImage(&view);
        TPxReSel sel;
        EXPECT_TRUE(p.GetReSel(sel));
        EXPECT_EQ(sel.Mask, &view.Mask);
        EXPECT_EQ((std::vector<int32_t>{sel.x1, sel.y1, sel.x2, sel.y2}),
                  (std::vector<int32_t>{3, 2, 16, 11}));

        TInvertWorker w;
        ASSERT_TRUE(p.RunOperation("Invert", Rgb24, w.Worker()));
        EXPECT_EQ(w.Width, 13);
        EXPECT_EQ(w.Height, 9);
        EXPECT_EQ((std::vector<int32_t>{w.X1, w.Y1, w.X2, w.Y2}), (std::vector<int32_t>{0, 0, 13, 9}));
        TPxBitmap& b = view.Picture();
        int changed = 0;
        for (int32_t y = 0; y < 14; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                if (inside(x, y)) {
                    EXPECT_TRUE(IsInverted(b, x, y)) << x << "," << y;
                    ++changed;
                } else {
                    EXPECT_TRUE(Untouched(b, x, y)) << x << "," << y;
                }
            }
        EXPECT_GT(changed, 60);
        EXPECT_EQ(view.Updates, 1);
        EXPECT_EQ(view.ImageChanges, 1);
        // The snapshot is the whole picture before the change. Restoring it gives the framework bitmap
        // new pixel memory, so the picture is wrapped again rather than read through the old rows.
        p.Undo();
        EXPECT_TRUE(Untouched(view.Picture(), 9, 6));

        // A mask left over while the view reports no selection: the whole picture.
        view.Selected = false;
        EXPECT_FALSE(p.GetReSel(sel));
        EXPECT_EQ(sel.Mask, &view.Mask);
        EXPECT_EQ((std::vector<int32_t>{sel.x1, sel.y1, sel.x2, sel.y2}),
                  (std::vector<int32_t>{0, 0, 20, 14}));
        ASSERT_TRUE(p.RunOperation("Invert", Rgb24, w.Worker()));
        EXPECT_EQ(w.Width, 20);
        EXPECT_TRUE(IsInverted(view.Picture(), 0, 0));
    }
}

// Row progress stays within 0 .. 100 and never falls: a single row reports 100, not 200.
TEST(PxImageProc, RowProgressNeverExceeds100) {
    for (int32_t rows : {1, 2, 3, 7, 100, 1000}) {
        SCOPED_TRACE(rows);
        int32_t last = -1;
        for (int32_t y = 5; y < 5 + rows; ++y) {
            int32_t per = Pximageproc::RowProgress(y, 5, 5 + rows - 1);
            EXPECT_GE(per, last);
            EXPECT_GE(per, 0);
            EXPECT_LE(per, 100);
            last = per;
        }
        EXPECT_EQ(last, 100) << "the last row completes the work";
    }
    EXPECT_EQ(Pximageproc::RowProgress(0, 0, 99), 1);
    EXPECT_EQ(Pximageproc::RowProgress(49, 0, 99), 50);

    // A row-wise worker run by the component reports through OnProgress with the component as sender.
    TPxImageProc p(nullptr);
    FillRGB(*p.GetPxBitmap(), 3, 1);
    std::vector<int32_t> reports;
    p.SetOnProgress([&](TObject* Sender, int32_t per) {
        EXPECT_EQ(Sender, &p);
        reports.push_back(per);
    });
    p.RunOperation("Rows", Rgb24, [&](TPxBitmap*, int32_t, int32_t y1, int32_t, int32_t y2) {
        for (int32_t y = y1; y < y2; ++y)
            if (p.GetOnProgress()) p.GetOnProgress()(&p, Pximageproc::RowProgress(y, y1, y2 - 1));
    });
    EXPECT_EQ(reports, std::vector<int32_t>{100});
}

// Targets: a view's picture survives detaching the view; a view or image control that goes is
// forgotten; a framework bitmap is worked on in place and marked modified.
TEST(PxImageProc, DetachingAViewLeavesItsPictureAlone) {
    for (bool withPx : {true, false}) {
        SCOPED_TRACE(withPx ? "pixel store" : "framework bitmap");
        TSelectionTestView view(nullptr, withPx);
        view.SetPicture(6, 5);
        TPxImageProc p(nullptr);
        p.SetAttachedPxImage(&view);
        EXPECT_EQ(p.GetAttachedPxImage(), &view);
        EXPECT_EQ(p.GetPxBitmap()->GetWidth(), 6);
        p.SetReBackground(clGreen);
        EXPECT_EQ(view.GetBackground(), clGreen);
        p.SetAttachedPxImage(nullptr);
        EXPECT_EQ(p.GetAttachedPxImage(), nullptr);
        EXPECT_EQ(view.Picture().GetWidth(), 6);
        EXPECT_EQ(view.Picture().GetHeight(), 5);
        EXPECT_TRUE(Untouched(view.Picture(), 5, 4));
        ASSERT_NE(p.GetPxBitmap(), nullptr);
        EXPECT_EQ(p.GetPxBitmap()->GetWidth(), 0);
        EXPECT_EQ(p.GetReBackground(), TColor(0));
    }
    TPxImageProc p(nullptr);
    {
        TSelectionTestView view(nullptr, true);
        view.SetPicture(3, 3);
        p.SetAttachedPxImage(&view);
    }
    EXPECT_EQ(p.GetAttachedPxImage(), nullptr);
    ASSERT_NE(p.GetPxBitmap(), nullptr);
    EXPECT_EQ(p.GetPxBitmap()->GetWidth(), 0);
    EXPECT_FALSE(p.RunOperation("Op", Rgb24, [](TPxBitmap*, int32_t, int32_t, int32_t, int32_t) {}));
}

TEST(PxImageProc, FrameworkBitmapAndImageControlTargets) {
    TPxImageProc p(nullptr);
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(4, 3);
    int changes = 0;
    b.SetOnChange([&](TObject*) { ++changes; });
    // After SetAttachedPxBitmap(null) there is no working bitmap; a framework bitmap gets a new one.
    p.SetAttachedPxBitmap(nullptr);
    p.SetAttachedBitmap(&b);
    ASSERT_NE(p.GetPxBitmap(), nullptr);
    EXPECT_EQ(p.GetAttachedBitmap(), &b);
    FillRGB(*p.GetPxBitmap(), 4, 3);
    TInvertWorker w;
    ASSERT_TRUE(p.RunOperation("Invert", Rgb24, w.Worker()));
    EXPECT_GT(changes, 0);
    TPxBitmap check;
    check.EncapsulateTBitmap(&b, false);
    EXPECT_TRUE(IsInverted(check, 3, 2));
    // A size change made by someone else is seen by the next operation.
    b.SetSize(6, 2);
    ASSERT_TRUE(p.RunOperation("Invert", Rgb24, w.Worker()));
    EXPECT_EQ(w.X2, 6);
    EXPECT_EQ(w.Y2, 2);

    // A caller's pixel store is borrowed and left alone when a framework bitmap is attached after it.
    TPxBitmap mine;
    FillRGB(mine, 2, 2);
    p.SetAttachedPxBitmap(&mine);
    EXPECT_EQ(p.GetPxBitmap(), &mine);
    EXPECT_EQ(p.GetAttachedBitmap(), nullptr);
    p.SetAttachedBitmap(&b);
    EXPECT_NE(p.GetPxBitmap(), &mine);
    EXPECT_EQ(mine.GetWidth(), 2);

    auto image = std::make_unique<TImage>(nullptr);
    image->GetPicture()->GetBitmap()->SetPixelFormat(pf24bit);
    image->GetPicture()->GetBitmap()->SetSize(5, 5);
    p.SetTImage(image.get());
    EXPECT_EQ(p.GetAttachedTImage(), image.get());
    EXPECT_EQ(p.GetPxBitmap()->GetWidth(), 5);
    // Null bitmaps are ignored while an image control is attached.
    p.SetAttachedBitmap(nullptr);
    p.SetAttachedPxBitmap(nullptr);
    EXPECT_EQ(p.GetAttachedTImage(), image.get());
    image.reset();
    EXPECT_EQ(p.GetAttachedTImage(), nullptr);
    EXPECT_EQ(p.GetPxBitmap()->GetWidth(), 0);
}

// A stand-in for the image views library's preview dialog: records how it was set up and, when it
// "accepts", inverts its preview picture as the user's chosen effect would change it.
class TPreviewsStandIn : public TPxPreviewsDialog {
public:
    struct TLog {
        bool Lock = false;
        TMsgLanguage Language = msSystem;
        AnsiString FontName;
        TColor Background = TColor(0);
        TPreviewEffects Effects;
        TPxImageProc* Proc = nullptr;
        bool Progress = false;
        int32_t PreviewWidth = 0, PreviewHeight = 0;
        int Shown = 0;
        int Destroyed = 0;
        std::function<void()> OnShow;
    };
    TPreviewsStandIn(TLog& Log, int32_t Result) : FLog(Log), FResult(Result) {
        FBitmap.SetPixelFormat(pf24bit);
    }
    ~TPreviewsStandIn() override { ++FLog.Destroyed; }
    void SetDefaultLockPreview(bool Value) override { FLog.Lock = Value; }
    void SetLanguage(TMsgLanguage Language) override { FLog.Language = Language; }
    void SetFont(TFont* Font) override { FLog.FontName = Font->GetName(); }
    void SetOnProgress(TPxProgressEvent Value) override { FLog.Progress = bool(Value); }
    void SetImageProc(TPxImageProc* Value) override { FLog.Proc = Value; }
    void SetPreviewBackground(TColor Value) override { FLog.Background = Value; }
    void SetFilterFolder(const AnsiString&) override {}
    void SetEffects(TPreviewEffects Effects) override { FLog.Effects = Effects; }
    TBitmap* GetPreviewBitmap() override { return &FBitmap; }
    void PreviewChanged() override {
        FLog.PreviewWidth = FBitmap.GetWidth();
        FLog.PreviewHeight = FBitmap.GetHeight();
    }
    TForm* GetForm() override { return nullptr; }
    int32_t ShowModal() override {
        ++FLog.Shown;
        if (FLog.OnShow) FLog.OnShow();
        TPxBitmap px;
        px.EncapsulateTBitmap(&FBitmap, false);
        for (int32_t y = 0; y < px.GetHeight(); ++y)
            for (int32_t x = 0; x < px.GetWidth(); ++x)
                px.SetPixels_ie24RGB(x, y, Inverted(px.GetPixels_ie24RGB(x, y)));
        return FResult;
    }

private:
    TLog& FLog;
    int32_t FResult;
    TBitmap FBitmap;
};

class PxPreviews : public ::testing::Test {
protected:
    void Install(int32_t Result) {
        Pximageproc::PxPreviewsDialogFactory = [this, Result](TPxImageProc*) {
            return std::make_unique<TPreviewsStandIn>(Log, Result);
        };
    }
    void TearDown() override { Pximageproc::PxPreviewsDialogFactory = nullptr; }
    TPreviewsStandIn::TLog Log;
};

TEST_F(PxPreviews, AppliesTheResultOnOkOnly) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(8, 6);
    view.SetBackGround(clYellow);
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    p.SetMsgLanguage(msGerman);
    p.SetPRPreviewParams({prppDefaultLockPreview});
    TFont font;
    font.SetName("Serif");
    p.SetPreviewFont(&font);
    p.SetOnProgress([](TObject*, int32_t) {});
    TForm* previewed = reinterpret_cast<TForm*>(1);
    p.SetOnPreview([&](TObject*, TForm* f) { previewed = f; });
    // The view's canvas is locked while the dialog is up, and only then.
    int lockCount = -1;
    Log.OnShow = [&] { lockCount = view.GetCanvas()->GetLockCount(); };

    Install(mrCancel);
    EXPECT_FALSE(p.DoPreviews({peContrast, peHSV}));
    EXPECT_EQ(Log.Shown, 1);
    EXPECT_EQ(Log.Destroyed, 1);
    EXPECT_EQ(lockCount, 1);
    EXPECT_EQ(view.GetCanvas()->GetLockCount(), 0);
    EXPECT_TRUE(Log.Lock);
    EXPECT_EQ(Log.Language, msGerman);
    EXPECT_EQ(Log.FontName, "Serif");
    EXPECT_EQ(Log.Background, clYellow);
    EXPECT_TRUE(Log.Effects.Contains(peHSV));
    EXPECT_FALSE(Log.Effects.Contains(peAll));
    EXPECT_EQ(Log.Proc, &p);
    EXPECT_TRUE(Log.Progress);
    EXPECT_EQ(previewed, nullptr);
    EXPECT_EQ(Log.PreviewWidth, 8);
    EXPECT_EQ(Log.PreviewHeight, 6);
    EXPECT_TRUE(Untouched(view.Picture(), 3, 3));
    EXPECT_EQ(p.GetUndoCount(), 0);
    EXPECT_EQ(view.Updates, 0);

    Install(mrOk);
    EXPECT_TRUE(p.DoPreviews({peAll}));
    EXPECT_EQ(Log.Destroyed, 2);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_TRUE(IsInverted(view.Picture(), x, y)) << x << "," << y;
    EXPECT_EQ(p.GetUndoCount(), 1);
    EXPECT_EQ(p.GetUndoCaptions(0), "Previews");
    EXPECT_EQ(view.Updates, 1);
    p.Undo();
    EXPECT_TRUE(Untouched(view.Picture(), 3, 3));
}

TEST_F(PxPreviews, ASelectionGoesThroughTheMask) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(10, 8);
    // A triangle inside the box 2..6 by 1..5.
    for (int32_t y = 1; y <= 5; ++y)
        for (int32_t x = 2; x <= 2 + (y - 1); ++x)
            view.Mask.SetPixel(x, y, 1);
    view.Selected = true;
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    Install(mrOk);
    ASSERT_TRUE(p.DoPreviews({peAll}));
    EXPECT_EQ(Log.PreviewWidth, 5);
    EXPECT_EQ(Log.PreviewHeight, 5);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            if (view.Mask.GetPixel(x, y) != 0)
                EXPECT_TRUE(IsInverted(view.Picture(), x, y)) << x << "," << y;
            else
                EXPECT_TRUE(Untouched(view.Picture(), x, y)) << x << "," << y;
        }
}

TEST_F(PxPreviews, RefusedWithoutADialogOrForTooSmallOrOtherImages) {
    TPxImageProc p(nullptr);
    FillRGB(*p.GetPxBitmap(), 4, 4);
    EXPECT_FALSE(p.DoPreviews({peAll})) << "no dialog installed";
    Install(mrOk);
    TPxImageProc one(nullptr);
    FillRGB(*one.GetPxBitmap(), 1, 1);
    EXPECT_FALSE(one.DoPreviews({peAll}));
    TPxImageProc grey(nullptr);
    grey.GetPxBitmap()->Allocate(4, 4, px8g);
    EXPECT_FALSE(grey.DoPreviews({peAll}));
    EXPECT_EQ(Log.Shown, 0);
    // Without a view the whole image is previewed.
    EXPECT_TRUE(p.DoPreviews({peAll}));
    EXPECT_TRUE(IsInverted(*p.GetPxBitmap(), 3, 3));
}

} // namespace
} // namespace pximageproc_component_test
