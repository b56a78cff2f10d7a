// The processing component and the clipboard: copies of the picture or the selection as CF_DIB, cuts
// that keep the pixels unless the copy succeeded, pastes whole, at a point and stretched, clearing and
// cropping the selection. Every test leaves the clipboard as it found it.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_dib.h"

#include "pxrgb_fixtures.h"
#include "pxselection_testview.h"

#include "platform/gui/forms.h"
#include "platform/gui/graphics.h"
#include "platform/gui/winmsgs.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/winbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace pximageproc_clipboard_test {

using namespace Pximageproc;

namespace {

// Copies the bytes of one clipboard format; nullopt means the format is not there. The caller must
// have the clipboard open. The handle stays the clipboard's property, so it is unlocked but not
// freed, and the bytes are copied because a later EmptyClipboard frees the memory behind it.
std::optional<std::vector<uint8_t>> Bytes(UINT Format) {
    HANDLE h = Windows::GetClipboardData(Format);
    if (h == nullptr) return std::nullopt;
    const auto* p = static_cast<const uint8_t*>(Windows::GlobalLock(h));
    std::vector<uint8_t> r(p, p + Windows::GlobalSize(h));
    Windows::GlobalUnlock(h);
    return r;
}

// Puts a copy of Data on the clipboard, which the caller must have open. The block has to be
// movable memory, and it is not freed here because the system owns it once SetClipboardData has
// taken it.
void Put(UINT Format, const std::vector<uint8_t>& Data) {
    HGLOBAL h = Windows::GlobalAlloc(GMEM_MOVEABLE, Data.size());
    std::memcpy(Windows::GlobalLock(h), Data.data(), Data.size());
    Windows::GlobalUnlock(h);
    Windows::SetClipboardData(Format, h);
}

// Keeps the clipboard's text and picture and puts them back.
class PxClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Windows::OpenClipboard(nullptr));
        FText = Bytes(CF_TEXT);
        FDib = Bytes(CF_DIB);
        Windows::CloseClipboard();
    }
    void TearDown() override {
        ASSERT_TRUE(Windows::OpenClipboard(nullptr));
        // Emptying comes first, so whatever a test left there is gone even when neither format was
        // saved in SetUp.
        Windows::EmptyClipboard();
        if (FText) Put(CF_TEXT, *FText);
        if (FDib) Put(CF_DIB, *FDib);
        Windows::CloseClipboard();
    }

    static void PutText(const char* Text) {
        ASSERT_TRUE(Windows::OpenClipboard(nullptr));
        Windows::EmptyClipboard();
        // The + 1 takes the terminating zero along, which CF_TEXT needs to mark its end: "keep"
        // becomes 5 bytes.
        Put(CF_TEXT, std::vector<uint8_t>(Text, Text + std::strlen(Text) + 1));
        Windows::CloseClipboard();
    }
    static void PutPicture(TPxBitmap& B) {
        ASSERT_TRUE(Windows::OpenClipboard(nullptr));
        Windows::EmptyClipboard();
        // Four zeros ask for the whole picture rather than a rectangle of it. The handle passes to
        // the clipboard, so nothing is freed here.
        Windows::SetClipboardData(CF_DIB, _CopyBitmaptoDIBEx(&B, 0, 0, 0, 0));
        Windows::CloseClipboard();
    }
    // The clipboard's picture; empty when it holds none.
    static std::unique_ptr<TPxBitmap> ClipPicture() {
        // The result is never null, so tests can chain calls on it; a width of 0 stands for "no
        // picture" and also for a clipboard that could not be opened.
        auto r = std::make_unique<TPxBitmap>();
        if (!Windows::OpenClipboard(nullptr)) return r;
        // The DIB is decoded into the test's own bitmap before the clipboard is closed, as the
        // handle may not be used after that.
        if (HANDLE h = Windows::GetClipboardData(CF_DIB)) _CopyDIB2BitmapEx(h, r.get(), nullptr, false);
        Windows::CloseClipboard();
        return r;
    }

private:
    std::optional<std::vector<uint8_t>> FText, FDib;
};

// A 4 x 3 picture of its own colours.
void Small(TPxBitmap& B) {
    // Red tells the column and green the row, so a pasted pixel shows where it came from: (3, 2)
    // is (103, 152, 7).
    Paint24(B, 4, 3, [](int32_t x, int32_t y) { return Rgb(100 + x, 150 + y, 7); });
}

// Selects the ellipse that fills a W x H picture, measured at pixel centres. For 12 x 9 the centre
// is (5.5, 4) and the half axes 6 and 4.5: the corner (0, 0) gives 0.84 + 0.79 = 1.63 and stays
// out, while (0, 4) gives 0.84 and is in, so the box still touches all four edges. Pixels already
// in the mask are not cleared.
void SelectEllipse(TSelectionTestView& View, int32_t W, int32_t H) {
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            double dx = (x - (W - 1) / 2.0) / (W / 2.0), dy = (y - (H - 1) / 2.0) / (H / 2.0);
            if (dx * dx + dy * dy <= 1.0) View.Mask.SetPixel(x, y, 1);
        }
    View.Selected = true;
}

} // namespace

TEST_F(PxClipboard, CopiesTheWholePictureWithoutAViewAndTheSelectionWithOne) {
    TPxBitmap b;
    FillRGB(b, 12, 9);
    TPxImageProc p(nullptr);
    p.SetAttachedPxBitmap(&b);
    p.SelCopyToClip();
    std::unique_ptr<TPxBitmap> clip = ClipPicture();
    ASSERT_EQ(clip->GetWidth(), 12);
    ASSERT_EQ(clip->GetHeight(), 9);
    // The last pixel of the last row shows that the full extent arrived, and with the rows in the
    // right order.
    EXPECT_EQ(clip->GetPixels_ie24RGB(11, 8), PatternRGB(11, 8));
    // Copying leaves the picture alone, so it records no undo step.
    EXPECT_EQ(p.GetUndoCount(), 0);

    // An elliptic selection: its box, black outside the ellipse.
    TSelectionTestView view(nullptr, true);
    view.SetPicture(12, 9);
    SelectEllipse(view, 12, 9);
    p.SetAttachedPxImage(&view);
    view.Mask.SetPixel(0, 0, 0);
    p.SelCopyToClip();
    clip = ClipPicture();
    ASSERT_EQ(clip->GetWidth(), view.Mask.x2 - view.Mask.x1 + 1);
    EXPECT_EQ(clip->GetPixels_ie24RGB(0, 0), Rgb(0, 0, 0));
    // The clip starts at the selection's box, so picture pixel (6, 4) is looked up relative to the
    // box's corner.
    const int32_t cx = 6 - view.Mask.x1, cy = 4 - view.Mask.y1;
    EXPECT_EQ(clip->GetPixels_ie24RGB(cx, cy), PatternRGB(6, 4));
}

TEST_F(PxClipboard, CutClearsOnlyASelectionThatReachedTheClipboard) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(10, 8);
    view.SetBackGround(clRed);
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    TPxBitmap& pic = view.Picture();

    // Without a selection nothing at all happens.
    PutText("keep");
    p.SelCutToClip();
    EXPECT_EQ(p.GetUndoCount(), 0);
    // The text is still there and no picture has replaced it.
    EXPECT_EQ(ClipPicture()->GetWidth(), 0);
    EXPECT_EQ(pic.GetPixels_ie24RGB(5, 5), PatternRGB(5, 5));

    // Another window holds the clipboard open: the pixels stay, nothing is recorded.
    SelectEllipse(view, 10, 8);
    {
        // OpenClipboard fails while another window has the clipboard open, so the cut's copy
        // cannot succeed. The form supplies that window and must outlive the CloseClipboard below.
        TForm other(nullptr);
        ASSERT_TRUE(Windows::OpenClipboard(other.GetHandle()));
        p.SelCutToClip();
        Windows::CloseClipboard();
    }
    EXPECT_EQ(pic.GetPixels_ie24RGB(5, 4), PatternRGB(5, 4));
    EXPECT_EQ(p.GetUndoCount(), 0);
    EXPECT_EQ(view.Updates, 0);

    // The same call with the clipboard free again. The clip holds the old colour and the picture
    // the red background, so the copy was taken before the clearing.
    p.SelCutToClip();
    EXPECT_EQ(ClipPicture()->GetPixels_ie24RGB(5 - view.Mask.x1, 4 - view.Mask.y1), PatternRGB(5, 4));
    EXPECT_EQ(pic.GetPixels_ie24RGB(5, 4), Rgb(255, 0, 0));
    EXPECT_EQ(pic.GetPixels_ie24RGB(0, 0), PatternRGB(0, 0)) << "outside the ellipse";
    ASSERT_EQ(p.GetUndoCount(), 1);
    EXPECT_EQ(p.GetUndoCaptions(0), "SelCutToClip");
}

TEST_F(PxClipboard, PastesWholeAtAPointAndStretched) {
    TPxBitmap small;
    Small(small);
    PutPicture(small);

    TPxBitmap b;
    FillRGB(b, 10, 8);
    TPxImageProc p(nullptr);
    p.SetAttachedPxBitmap(&b);
    // At a negative point only the part inside the picture lands.
    p.PointPasteFromClip(-2, -1);
    EXPECT_EQ(p.GetUndoCaptions(0), "PointPasteFromClip -2,-1");
    // Pasted at (-2, -1), picture pixel (0, 0) takes clip pixel (2, 1). Of the 4 x 3 clip only
    // columns 2 to 3 and rows 1 to 2 land, covering 2 x 2 pixels; (2, 0) and (0, 2) lie just past
    // them.
    EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), Rgb(102, 151, 7));
    EXPECT_EQ(b.GetPixels_ie24RGB(1, 1), Rgb(103, 152, 7));
    EXPECT_EQ(b.GetPixels_ie24RGB(2, 0), PatternRGB(2, 0));
    EXPECT_EQ(b.GetPixels_ie24RGB(0, 2), PatternRGB(0, 2));

    // A view measuring in its client area: control coordinates (halved by the stand-in).
    TSelectionTestView view(nullptr, true);
    view.SetPicture(10, 8);
    p.SetAttachedPxImage(&view);
    p.PointPasteFromClip(10, 6);
    // Control point (10, 6) halves to picture point (5, 3), where the clip's first pixel lands.
    EXPECT_EQ(view.Picture().GetPixels_ie24RGB(5, 3), Rgb(100, 150, 7));
    EXPECT_EQ(view.Picture().GetPixels_ie24RGB(4, 3), PatternRGB(4, 3));

    // Stretched into the selection's rectangle (the mask does not limit it).
    view.Mask.SetPixel(2, 2, 1);
    // Two opposite corners are enough to span the box 2 .. 9 by 2 .. 7. It is 8 x 6, twice the
    // clip each way, so the clip's corner colours end up in the box's corners.
    view.Mask.SetPixel(9, 7, 1);
    view.Selected = true;
    p.SelPasteFromClipStretch();
    EXPECT_EQ(p.GetUndoCaptions(0), "SelPasteFromClipStretch");
    EXPECT_EQ(view.Picture().GetPixels_ie24RGB(2, 2), Rgb(100, 150, 7));
    EXPECT_EQ(view.Picture().GetPixels_ie24RGB(9, 7), Rgb(103, 152, 7));
    EXPECT_EQ(view.Picture().GetPixels_ie24RGB(1, 1), PatternRGB(1, 1));

    // The whole picture: size and pixels of the clipboard's, a 1-bit one stays 1-bit.
    p.PasteFromClipboard();
    EXPECT_EQ(p.GetUndoCaptions(0), "PastFromClipboard");
    EXPECT_EQ(view.Picture().GetWidth(), 4);
    EXPECT_EQ(view.Picture().GetPixels_ie24RGB(3, 2), Rgb(103, 152, 7));
    TPxBitmap bw;
    // Nine pixels need a second byte per row at 1 bit each, and the one set pixel, (8, 1), lies in
    // that byte.
    bw.Allocate(9, 2, px1g);
    bw.SetPixels_ie1g(8, 1, true);
    PutPicture(bw);
    p.PasteFromClipboard();
    ASSERT_EQ(view.Picture().GetPixelFormat(), px1g);
    EXPECT_TRUE(view.Picture().GetPixels_ie1g(8, 1));
    EXPECT_FALSE(view.Picture().GetPixels_ie1g(7, 1));
}

TEST_F(PxClipboard, TextOnTheClipboardPastesNothing) {
    PutText("not a picture");
    TSelectionTestView view(nullptr, true);
    view.SetPicture(6, 5);
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    p.PasteFromClipboard();
    p.PointPasteFromClip(0, 0);
    view.Mask.SetPixel(1, 1, 1);
    view.Selected = true;
    // The selection is made just before this call so that the missing picture, not a missing
    // selection, is what stops it.
    p.SelPasteFromClipStretch();
    EXPECT_EQ(p.GetUndoCount(), 0);
    EXPECT_EQ(view.Updates, 0);
    EXPECT_EQ(view.Picture().GetWidth(), 6);
    EXPECT_EQ(view.Picture().GetPixels_ie24RGB(1, 1), PatternRGB(1, 1));
}

TEST_F(PxClipboard, ClearClearSelAndCropSel) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(12, 10);
    view.SetBackGround(clWhite);
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    TPxBitmap& pic = view.Picture();
    // Room for several steps, since two entries are read back below; index 0 is the newest.
    p.SetUndoLimit(5);
    // Without a selection ClearSel and CropSel change nothing but are still recorded.
    p.ClearSel();
    p.CropSel();
    EXPECT_EQ(pic.GetWidth(), 12);
    EXPECT_EQ(pic.GetPixels_ie24RGB(5, 5), PatternRGB(5, 5));
    ASSERT_EQ(p.GetUndoCount(), 2);
    EXPECT_EQ(p.GetUndoCaptions(0), "CropSel");
    EXPECT_EQ(p.GetUndoCaptions(1), "ClearSel");

    SelectEllipse(view, 12, 10);
    view.Mask.SetPixel(0, 0, 0);
    p.ClearSel();
    EXPECT_EQ(pic.GetPixels_ie24RGB(6, 5), Rgb(255, 255, 255));
    EXPECT_EQ(pic.GetPixels_ie24RGB(0, 0), PatternRGB(0, 0));
    p.Undo();

    // Cropped to an ellipse: the box, whose corners take the background.
    view.SetPicture(12, 10);
    // The pixels set here span columns 3 to 10 and rows 2 to 7. The corner (3, 2) gives 0.77 +
    // 0.69 = 1.46 and stays unselected.
    for (int32_t y = 2; y < 8; ++y)
        for (int32_t x = 3; x < 11; ++x) {
            double dx = (x - 6.5) / 4.0, dy = (y - 4.5) / 3.0;
            if (dx * dx + dy * dy <= 1.0) view.Mask.SetPixel(x, y, 1);
        }
    view.Selected = true;
    // The box is read before the crop, so the expected values do not depend on what CropSel does
    // to the mask.
    const int32_t bx = view.Mask.x1, by = view.Mask.y1;
    const int32_t bw = view.Mask.x2 - bx + 1, bh = view.Mask.y2 - by + 1;
    p.CropSel();
    ASSERT_EQ(pic.GetWidth(), bw);
    ASSERT_EQ(pic.GetHeight(), bh);
    EXPECT_EQ(pic.GetPixels_ie24RGB(0, 0), Rgb(255, 255, 255));
    EXPECT_EQ(pic.GetPixels_ie24RGB(bw - 1, bh - 1), Rgb(255, 255, 255));
    // A cropped pixel (x, y) comes from (bx + x, by + y) of the old picture.
    EXPECT_EQ(pic.GetPixels_ie24RGB(bw / 2, bh / 2), PatternRGB(bx + bw / 2, by + bh / 2));

    p.Clear();
    EXPECT_EQ(p.GetUndoCaptions(0), "Clear");
    EXPECT_EQ(pic.GetPixels_ie24RGB(1, 1), Rgb(255, 255, 255));
}

} // namespace pximageproc_clipboard_test
