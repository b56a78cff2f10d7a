// The all-in-one image component: both components from the start, the settings it writes to them, Assign
// and its I/O parameters, loading, processing, undoing and saving through the one control, the paste at
// a control point, and the processing component on the current layer.
#include "imaging/views/pximage.h"

#include "imaging/core/pximageproc_dib.h"
#include "pximageview_fixtures.h"

#include "platform/gui/graphics.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/typinfo.h"
#include "platform/rtl/winbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace pximage_test {

using namespace PxViewTest;

namespace {

constexpr uint32_t Red = 0xFF0000, White = 0xFFFFFF;

uint32_t Negated(int X, int Y) {
    return ~Coded(X, Y) & 0xFFFFFF;
}

} // namespace

TEST(PxImage, ANewImageHasBothComponentsAttachedToIt) {
    TPxImage image(nullptr);
    // Made by the constructor, before anything asked for them.
    ASSERT_EQ(image.ComponentCount(), 2);
    EXPECT_TRUE(image.GetAutoUndo());
    EXPECT_EQ(image.GetMsgLanguage(), msSystem);
    EXPECT_TRUE(image.GetProcPreviewsParams().Empty());
    EXPECT_TRUE(image.GetIOPreviewsParams().Empty());
    EXPECT_FALSE(image.GetStreamHeaders());
    EXPECT_EQ(image.GetDialogsMeasureUnit(), pxduInches);
    EXPECT_EQ(image.ComponentCount(), 2);
    TPxImageIO* io = image.GetPxImageIO();
    TPxImageProc* proc = image.GetPxImageProc();
    EXPECT_EQ(io->Owner(), &image);
    EXPECT_EQ(proc->Owner(), &image);
    EXPECT_EQ(io->GetAttachedPxImage(), &image);
    EXPECT_EQ(proc->GetAttachedPxImage(), &image);
    EXPECT_EQ(io->GetPxBitmap(), image.GetPxBitmap());
    EXPECT_EQ(proc->GetPxBitmap(), image.GetPxBitmap());
    // The control's progress event reaches both.
    int progress = 0;
    image.SetOnProgress([&](TObject*, int32_t) { ++progress; });
    ASSERT_TRUE(io->GetOnProgress());
    ASSERT_TRUE(proc->GetOnProgress());
    io->GetOnProgress()(io, 50);
    proc->GetOnProgress()(proc, 50);
    EXPECT_EQ(progress, 2);
    for (const char* name :
         {"AutoUndo", "MsgLanguage", "ProcPreviewsParams", "IOPreviewsParams", "PreviewFont", "StreamHeaders",
          "DialogsMeasureUnit", "LegacyBitmap", "ZoomFilter"})
        EXPECT_TRUE(TypInfo::IsPublishedProp(&image, name)) << name;
}

TEST(PxImage, SettingsAreTheComponentsOwn) {
    TPxImage image(nullptr);
    TPxImageIO* io = image.GetPxImageIO();
    TPxImageProc* proc = image.GetPxImageProc();

    // The language goes to both and is read from the processing component.
    image.SetMsgLanguage(msItalian);
    EXPECT_EQ(io->GetMsgLanguage(), msItalian);
    EXPECT_EQ(proc->GetMsgLanguage(), msItalian);
    proc->SetMsgLanguage(msGerman);
    EXPECT_EQ(image.GetMsgLanguage(), msGerman);
    TypInfo::SetEnumProp(&image, "MsgLanguage", "msFrench");
    EXPECT_EQ(io->GetMsgLanguage(), msFrench);
    EXPECT_EQ(proc->GetMsgLanguage(), msFrench);

    // The preview font goes to both and is read from the I/O component.
    TFont font;
    font.SetSize(17);
    image.SetPreviewFont(&font);
    EXPECT_EQ(io->GetPreviewFont()->GetSize(), 17);
    EXPECT_EQ(proc->GetPreviewFont()->GetSize(), 17);
    EXPECT_EQ(image.GetPreviewFont(), io->GetPreviewFont());

    // The others go to their own component.
    image.SetAutoUndo(false);
    EXPECT_FALSE(proc->GetAutoUndo());
    image.SetUndoLimit(4);
    EXPECT_EQ(proc->GetUndoLimit(), 4);
    image.SetUndoLocation(pxMemory);
    EXPECT_EQ(proc->GetUndoLocation(), pxMemory);
    image.SetProcPreviewsParams(TPRPreviewsParams{prppDefaultLockPreview});
    EXPECT_TRUE(proc->GetPRPreviewParams().Contains(prppDefaultLockPreview));
    image.SetIOPreviewsParams(TIOPreviewsParams{ioppApplyButton});
    EXPECT_TRUE(io->GetIOPreviewParams().Contains(ioppApplyButton));
    image.SetStreamHeaders(true);
    EXPECT_TRUE(io->GetStreamHeaders());
    image.SetDialogsMeasureUnit(pxduCm);
    EXPECT_EQ(io->GetDialogsMeasureUnit(), pxduCm);
    image.SetAborting(true);
    EXPECT_TRUE(io->GetAborting());
    EXPECT_EQ(image.GetIOParams(), io->GetParams());
    bool previewed = false;
    image.SetOnPreview([&](TObject*, TForm*) { previewed = true; });
    ASSERT_TRUE(proc->GetOnPreview());
    proc->GetOnPreview()(proc, nullptr);
    EXPECT_TRUE(previewed);
    image.SetOnIOPreview([&](TObject*, TForm*) { previewed = false; });
    ASSERT_TRUE(io->GetOnIOPreview());
    io->GetOnIOPreview()(io, nullptr);
    EXPECT_FALSE(previewed);
}

TEST(PxImage, AssignTakesThePictureAndTheIOParametersOfAnImageOnly) {
    TPxImage image(nullptr);
    image.GetIOParams()->TIFF_JPEGQuality = 55;
    image.GetIOParams()->DpiX = 300;

    // A plain view: its picture, and the I/O parameters stay.
    TPxImageView view(nullptr);
    SetPicture(&view, 3, 2, Coded);
    view.GetPxImageIO()->GetParams()->TIFF_JPEGQuality = 20;
    image.Assign(&view);
    EXPECT_EQ(image.GetPxBitmap()->GetWidth(), 3);
    EXPECT_EQ(image.GetPxBitmap()->GetPixels(2, 1), Triple(Coded(2, 1)));
    EXPECT_EQ(image.GetIOParams()->TIFF_JPEGQuality, 55);
    EXPECT_EQ(image.GetIOParams()->DpiX, 300);

    // Another image: its parameters too.
    TPxImage other(nullptr);
    SetPicture(&other, 2, 4, [](int, int) { return Red; });
    other.GetIOParams()->TIFF_JPEGQuality = 42;
    image.Assign(&other);
    EXPECT_EQ(image.GetPxBitmap()->GetHeight(), 4);
    EXPECT_EQ(image.GetPxBitmap()->GetPixels(1, 3), Triple(Red));
    EXPECT_EQ(image.GetIOParams()->TIFF_JPEGQuality, 42);
    EXPECT_NE(image.GetIOParams(), other.GetIOParams());

    // The parameters alone, from an I/O component; anything else is ignored.
    TPxImageIO io(nullptr);
    io.GetParams()->TIFF_JPEGQuality = 17;
    image.AssignIOParams(&io);
    EXPECT_EQ(image.GetIOParams()->TIFF_JPEGQuality, 17);
    image.AssignIOParams(&view);
    image.AssignIOParams(nullptr);
    image.AssignIOParams(&image);
    EXPECT_EQ(image.GetIOParams()->TIFF_JPEGQuality, 17);
}

TEST(PxImage, LoadsProcessesUndoesAndSavesThroughOneControl) {
    TPxImage image(nullptr);
    SetPicture(&image, 8, 6, Coded);
    TMemoryStream png;
    image.SaveToStreamPNG(&png);
    ASSERT_GT(png.GetSize(), 0);

    image.Negative();
    EXPECT_EQ(image.GetPxBitmap()->GetPixels(7, 5), Triple(Negated(7, 5)));
    ASSERT_TRUE(image.GetCanUndo());
    EXPECT_EQ(image.GetUndoCount(), 1);
    image.Undo();
    EXPECT_EQ(image.GetPxBitmap()->GetPixels(7, 5), Triple(Coded(7, 5)));

    // Clear is the processing component's: undoable, in the background colour.
    image.SetBackGround(clRed);
    image.ClearUndo();
    image.Clear();
    EXPECT_EQ(image.GetPxBitmap()->GetPixels(0, 0), Triple(Red));
    EXPECT_EQ(image.GetUndoCount(), 1);
    image.Undo();
    EXPECT_EQ(image.GetPxBitmap()->GetPixels(0, 0), Triple(Coded(0, 0)));

    // Data hidden in the pixels comes back: 8 x 6 x 3 bits, less the 8-byte header, hold 10 bytes.
    ASSERT_EQ(image.GetHiddenDataSpace(), 10);
    EXPECT_EQ(image.WriteHiddenText("K"), 1);
    EXPECT_EQ(image.ReadHiddenText(), "K");

    // What was saved loads into another image, any format found by its content.
    TPxImage other(nullptr);
    png.SetPosition(0);
    other.LoadFromStream(&png);
    EXPECT_FALSE(other.GetAborting());
    ASSERT_EQ(other.GetPxBitmap()->GetWidth(), 8);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(other.GetPxBitmap()->GetPixels(x, y), Triple(Coded(x, y)));
    png.SetPosition(0);
    other.ParamsFromStream(&png);
    EXPECT_EQ(other.GetIOParams()->Width, 8);
}

// The processing component works on the current layer, and follows the view to another one.
TEST(PxImage, ProcessingWorksOnTheCurrentLayer) {
    TPxImage image(nullptr);
    SetPicture(&image, 3, 2, Coded);
    image.LayersAdd();
    SetPicture(&image, 3, 2, Coded);
    image.Negative();
    EXPECT_EQ(image.GetLayer(1)->Bitmap->GetPixels(2, 1), Triple(Negated(2, 1)));
    EXPECT_EQ(image.GetLayer(0)->Bitmap->GetPixels(2, 1), Triple(Coded(2, 1)));
    image.SetLayersCurrent(0);
    image.ConvertToGray();
    const TRGB grey = image.GetLayer(0)->Bitmap->GetPixels(2, 1);
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    EXPECT_EQ(image.GetLayer(1)->Bitmap->GetPixels(2, 1), Triple(Negated(2, 1)));
}

// The processing component's selection members work on the selection made with the control's own
// selection tools.
TEST(PxImage, ClearAndCropTheControlsSelection) {
    TPxImage image(nullptr);
    image.SetBackGround(clRed);
    image.SetSelectionBase(pxsbBitmap);
    SetPicture(&image, 6, 5, Coded);
    image.Select(1, 1, 3, 2);
    ASSERT_TRUE(image.GetSelected());
    image.ClearSel();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 2;
            ASSERT_EQ(image.GetPxBitmap()->GetPixels(x, y), Triple(inside ? Red : Coded(x, y)))
                << x << "," << y;
        }
    image.Undo();
    EXPECT_EQ(image.GetPxBitmap()->GetPixels(2, 2), Triple(Coded(2, 2)));
    image.CropSel();
    ASSERT_EQ(image.GetPxBitmap()->GetWidth(), 3);
    ASSERT_EQ(image.GetPxBitmap()->GetHeight(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.GetPxBitmap()->GetPixels(x, y), Triple(Coded(x + 1, y + 1)));
}

// An image shown on a form, with the clipboard kept and put back.
class PxImageShown : public ControlTest::ControlOnFormTest<TPxImage> {
protected:
    PxImageShown() : ControlOnFormTest(Types::Bounds(10, 10, 60, 60), Types::Bounds(40, 40, 200, 200)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Control->SetBorderStyle(bsNone);
        Control->SetScrollBars(ssNone);
        Control->SetBackGround(clWhite);
        Show();
        ASSERT_TRUE(Windows::OpenClipboard(nullptr));
        FDib = Bytes(CF_DIB);
        Windows::CloseClipboard();
    }
    void TearDown() override {
        if (Windows::OpenClipboard(nullptr)) {
            Windows::EmptyClipboard();
            if (FDib) {
                HGLOBAL h = Windows::GlobalAlloc(GMEM_MOVEABLE, FDib->size());
                std::memcpy(Windows::GlobalLock(h), FDib->data(), FDib->size());
                Windows::GlobalUnlock(h);
                Windows::SetClipboardData(CF_DIB, h);
            }
            Windows::CloseClipboard();
        }
        ControlOnFormTest::TearDown();
    }
    static std::optional<std::vector<uint8_t>> Bytes(UINT Format) {
        HANDLE h = Windows::GetClipboardData(Format);
        if (h == nullptr) return std::nullopt;
        const auto* p = static_cast<const uint8_t*>(Windows::GlobalLock(h));
        std::vector<uint8_t> r(p, p + Windows::GlobalSize(h));
        Windows::GlobalUnlock(h);
        return r;
    }
    static void PutPicture(TPxBitmap& B) {
        ASSERT_TRUE(Windows::OpenClipboard(nullptr));
        Windows::EmptyClipboard();
        Windows::SetClipboardData(CF_DIB, Pximageproc::_CopyBitmaptoDIBEx(&B, 0, 0, 0, 0));
        Windows::CloseClipboard();
    }
    // The clipboard's picture; empty when it holds none.
    static std::unique_ptr<TPxBitmap> ClipPicture() {
        auto r = std::make_unique<TPxBitmap>();
        if (!Windows::OpenClipboard(nullptr)) return r;
        if (HANDLE h = Windows::GetClipboardData(CF_DIB))
            Pximageproc::_CopyDIB2BitmapEx(h, r.get(), nullptr, false);
        Windows::CloseClipboard();
        return r;
    }
    // The picture points that hold Colour.
    std::vector<TPoint> PointsOf(uint32_t Colour) {
        std::vector<TPoint> r;
        TPxBitmap* b = Control->GetPxBitmap();
        for (int y = 0; y < b->GetHeight(); ++y)
            for (int x = 0; x < b->GetWidth(); ++x)
                if (b->GetPixels(x, y) == Triple(Colour)) r.push_back(TPoint{x, y});
        return r;
    }

private:
    std::optional<std::vector<uint8_t>> FDib;
};

// The control point is converted to the picture once, by the zoom and the centring offset.
TEST_F(PxImageShown, APasteAtAControlPointLandsOnThePicturePointUnderIt) {
    SetPicture(Control, 20, 20, [](int, int) { return White; });
    Control->SetZoom(200);
    Pump();
    Control->EnsureLayout();
    TPxBitmap dot;
    dot.Allocate(1, 1, px24RGB);
    dot.SetPixels_ie24RGB(0, 0, Triple(Red));
    PutPicture(dot);
    // The 20 x 20 picture at 200 % fills 40 x 40 of the 60 x 60 client area, 10 pixels in: control
    // point (23, 31) lies on picture pixel (6, 10).
    ASSERT_EQ(Control->GetOffsetX(), 10);
    ASSERT_EQ(Control->XScr2Bmp(23), 6);
    ASSERT_EQ(Control->YScr2Bmp(31), 10);
    Control->PointPasteFromClip(23, 31);
    EXPECT_EQ(PointsOf(Red), (std::vector<TPoint>{TPoint{6, 10}}));
    // A view that measures in picture coordinates takes the point as it is.
    Control->Undo();
    EXPECT_TRUE(PointsOf(Red).empty());
    Control->SetSelectionBase(pxsbBitmap);
    Control->PointPasteFromClip(3, 4);
    EXPECT_EQ(PointsOf(Red), (std::vector<TPoint>{TPoint{3, 4}}));
}

// The selection goes to the clipboard and comes back stretched into another selection; a cut clears
// what it copied.
TEST_F(PxImageShown, TheSelectionGoesThroughTheClipboard) {
    Control->SetSelectionBase(pxsbBitmap);
    SetPicture(Control, 8, 6, Coded);
    Control->Select(1, 1, 3, 2);
    Control->SelCopyToClip();
    std::unique_ptr<TPxBitmap> clip = ClipPicture();
    ASSERT_EQ(clip->GetWidth(), 3);
    ASSERT_EQ(clip->GetHeight(), 2);
    EXPECT_EQ(clip->GetPixels(0, 0), Triple(Coded(1, 1)));
    EXPECT_EQ(clip->GetPixels(2, 1), Triple(Coded(3, 2)));

    Control->Select(4, 2, 7, 5);
    Control->SelPasteFromClipStretch();
    EXPECT_EQ(Control->GetPxBitmap()->GetPixels(4, 2), Triple(Coded(1, 1)));
    EXPECT_EQ(Control->GetPxBitmap()->GetPixels(7, 5), Triple(Coded(3, 2)));
    EXPECT_EQ(Control->GetPxBitmap()->GetPixels(3, 5), Triple(Coded(3, 5)));

    Control->Select(0, 0, 1, 1);
    Control->SelCutToClip();
    EXPECT_EQ(ClipPicture()->GetWidth(), 2);
    EXPECT_EQ(ClipPicture()->GetPixels(1, 1), Triple(Coded(1, 1)));
    EXPECT_EQ(Control->GetPxBitmap()->GetPixels(1, 1), Triple(White));
    EXPECT_EQ(Control->GetPxBitmap()->GetPixels(2, 0), Triple(Coded(2, 0)));
}

} // namespace pximage_test
