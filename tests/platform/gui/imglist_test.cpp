// Image lists: adding images, masks, drawing styles, overlays, disabled images, change links and the
// drag image.
#include "platform/gui/imglist.h"
#include "tests/platform/gui/gdi_testutil.h"

#include <gtest/gtest.h>

#include <memory>

namespace imglist_test {

using namespace Windows;
using GdiTest::TMemSurface;

namespace {

// A strip of Count 4x4 images: image k is filled with Colors[k] and has a fuchsia top-left pixel.
void MakeStrip(TBitmap& B, const std::vector<TColor>& Colors) {
    B.SetSize(4 * int(Colors.size()), 4);
    TCanvas* c = B.GetCanvas();
    for (size_t k = 0; k < Colors.size(); ++k) {
        c->GetBrush()->SetColor(Colors[k]);
        c->FillRect(Types::Rect(int(k) * 4, 0, int(k) * 4 + 4, 4));
        c->SetPixel(int(k) * 4, 0, clFuchsia);
    }
}

TColor Rgb(TBitmap& B, int X, int Y) {
    return B.GetCanvas()->GetPixel(X, Y);
}

} // namespace

TEST(ImageList, AddMaskedAndDrawTransparentOrOverBackground) {
    TImageList list(nullptr, 4, 4);
    TBitmap strip;
    MakeStrip(strip, {clRed, clBlue, clLime});
    EXPECT_EQ(list.AddMasked(&strip, clFuchsia), 0);
    EXPECT_EQ(list.GetCount(), 3);
    int w = 0, h = 0;
    ImageList_GetIconSize(list.GetHandle(), &w, &h);
    EXPECT_EQ(w, 4);
    TBitmap dst;
    dst.SetSize(8, 4);
    dst.GetCanvas()->GetBrush()->SetColor(clGray);
    dst.GetCanvas()->FillRect(Types::Rect(0, 0, 8, 4));
    list.Draw(dst.GetCanvas(), 0, 0, 1);
    EXPECT_EQ(Rgb(dst, 0, 0), clGray); // the mask colour is transparent
    EXPECT_EQ(Rgb(dst, 1, 1), clBlue);
    list.SetBkColor(clYellow);
    list.Draw(dst.GetCanvas(), 4, 0, 2);
    EXPECT_EQ(Rgb(dst, 4, 0), clYellow); // drawn over the list's background colour
    EXPECT_EQ(Rgb(dst, 5, 0), clLime);
    list.SetDrawingStyle(dsTransparent);
    list.Draw(dst.GetCanvas(), 0, 0, 0);
    EXPECT_EQ(Rgb(dst, 0, 0), clGray);
    // The mask alone: white where transparent, black elsewhere.
    list.Draw(dst.GetCanvas(), 4, 0, 0, dsNormal, itMask);
    EXPECT_EQ(Rgb(dst, 4, 0), clWhite);
    EXPECT_EQ(Rgb(dst, 5, 1), clBlack);
}

TEST(ImageList, AddWithMaskBitmapAndGetBitmapIcon) {
    TImageList list(nullptr, 4, 4);
    TBitmap img, mask;
    MakeStrip(img, {clRed});
    mask.SetSize(4, 4);
    mask.SetMonochrome(true);
    mask.GetCanvas()->GetBrush()->SetColor(clBlack);
    mask.GetCanvas()->FillRect(Types::Rect(0, 0, 4, 4));
    mask.GetCanvas()->SetPixel(3, 3, clWhite);
    EXPECT_EQ(list.Add(&img, &mask), 0);
    TBitmap out;
    EXPECT_TRUE(list.GetBitmap(0, &out));
    EXPECT_EQ(out.GetWidth(), 4);
    EXPECT_EQ(Rgb(out, 3, 3), clWhite);
    EXPECT_EQ(Rgb(out, 0, 0), clFuchsia);
    TIcon icon;
    list.GetIcon(0, &icon);
    EXPECT_EQ(icon.GetWidth(), 4);
    TBitmap dst;
    dst.SetSize(4, 4);
    dst.GetCanvas()->GetBrush()->SetColor(clGreen);
    dst.GetCanvas()->FillRect(Types::Rect(0, 0, 4, 4));
    dst.GetCanvas()->Draw(0, 0, &icon);
    EXPECT_EQ(Rgb(dst, 3, 3), clGreen);
    EXPECT_EQ(Rgb(dst, 1, 1), clRed);
    EXPECT_EQ(list.AddIcon(&icon), 1);
    EXPECT_FALSE(list.GetBitmap(5, &out));
}

TEST(ImageList, BlendStylesMixWithTheBlendColour) {
    TImageList list(nullptr, 4, 4);
    TBitmap strip;
    MakeStrip(strip, {clWhite});
    list.AddMasked(&strip, clFuchsia);
    TBitmap dst;
    dst.SetSize(12, 4);
    dst.GetCanvas()->GetBrush()->SetColor(clBlack);
    dst.GetCanvas()->FillRect(Types::Rect(0, 0, 12, 4));
    // Without a blend colour the image is blended with what is under it.
    list.Draw(dst.GetCanvas(), 0, 0, 0, dsNormal, itImage);
    list.Draw(dst.GetCanvas(), 4, 0, 0, dsFocus, itImage);
    list.Draw(dst.GetCanvas(), 8, 0, 0, dsSelected, itImage);
    EXPECT_EQ(Rgb(dst, 1, 1), clWhite);
    EXPECT_EQ(Rgb(dst, 5, 1), TColor(0xBFBFBF));
    EXPECT_EQ(Rgb(dst, 9, 1), TColor(0x7F7F7F));
    // clDefault blends with the highlight colour (navy): red and green fall, blue stays high.
    list.SetBlendColor(clDefault);
    list.Draw(dst.GetCanvas(), 8, 0, 0, dsSelected, itImage);
    uint32_t selected = uint32_t(Rgb(dst, 9, 1));
    EXPECT_EQ(selected & 0xFF, 0x7Fu);
    EXPECT_EQ((selected >> 16) & 0xFF, 0xBFu);
    list.SetBlendColor(clRed);
    list.Draw(dst.GetCanvas(), 4, 0, 0, dsFocus, itImage);
    EXPECT_EQ(uint32_t(Rgb(dst, 5, 1)) & 0xFF, 0xFFu);
}

TEST(ImageList, OverlaysDrawOnTop) {
    TImageList list(nullptr, 4, 4);
    TBitmap strip;
    MakeStrip(strip, {clRed, clBlue});
    list.AddMasked(&strip, clFuchsia);
    // Make the overlay mostly transparent: only its bottom-right pixel shows.
    TBitmap ov;
    ov.SetSize(4, 4);
    ov.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    ov.GetCanvas()->FillRect(Types::Rect(0, 0, 4, 4));
    ov.GetCanvas()->SetPixel(3, 3, clLime);
    int idx = list.AddMasked(&ov, clFuchsia);
    EXPECT_TRUE(list.Overlay(idx, 0));
    TBitmap dst;
    dst.SetSize(4, 4);
    list.DrawOverlay(dst.GetCanvas(), 0, 0, 0, 0);
    EXPECT_EQ(Rgb(dst, 3, 3), clLime);
    EXPECT_EQ(Rgb(dst, 1, 1), clRed);
    EXPECT_FALSE(list.Overlay(idx, 15));
}

TEST(ImageList, DisabledImagesAreEmbossed) {
    TImageList list(nullptr, 4, 4);
    TBitmap strip;
    strip.SetSize(4, 4);
    strip.GetCanvas()->GetBrush()->SetColor(clWhite);
    strip.GetCanvas()->FillRect(Types::Rect(0, 0, 4, 4));
    strip.GetCanvas()->SetPixel(1, 1, clBlack);
    strip.GetCanvas()->SetPixel(2, 2, clRed);
    strip.GetCanvas()->SetPixel(0, 3, clFuchsia);
    list.AddMasked(&strip, clFuchsia);
    TBitmap dst;
    dst.SetSize(6, 6);
    dst.GetCanvas()->GetBrush()->SetColor(clBtnFace);
    dst.GetCanvas()->FillRect(Types::Rect(0, 0, 6, 6));
    list.Draw(dst.GetCanvas(), 0, 0, 0, false);
    // Dark pixels become the shadow, with the highlight one pixel down and right; white ones vanish.
    EXPECT_EQ(Rgb(dst, 1, 1), TColor(0x808080));
    EXPECT_EQ(Rgb(dst, 2, 2), TColor(0x808080));
    EXPECT_EQ(Rgb(dst, 3, 3), clWhite);
    EXPECT_EQ(Rgb(dst, 0, 0), TColor(0xC0C0C0));
    // The canvas brush is left as it was.
    EXPECT_EQ(dst.GetCanvas()->GetBrush()->GetColor(), clBtnFace);
}

// A control's way with an image list: a change link registered with it, and a free notification on
// which it lets go of the list, unregistering the link.
class TListClient : public TComponent {
public:
    using TComponent::TComponent;
    void Show(TCustomImageList* List) {
        FList = List;
        List->RegisterChanges(&FLink);
        List->FreeNotification(this);
    }
    TCustomImageList* FList = nullptr;
    TChangeLink FLink;
    int FTold = 0;
    bool FSawWholeList = false;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation != opRemove || AComponent != FList) return;
        ++FTold;
        // Still an image list (not only what is left of a component), so the call back is safe.
        FSawWholeList = dynamic_cast<TCustomImageList*>(AComponent) != nullptr;
        FList->UnRegisterChanges(&FLink);
        FList = nullptr;
    }
};

// A list that goes tells its controls while it is still whole, however they hear of it: through their
// common owner, through the notification they asked for, or as the list's owner frees its components.
TEST(ImageList, AListThatGoesIsWholeWhileItsControlsLetGo) {
    enum TWay { SameOwner, OtherOwner, NoOwner, OwnerFreed };
    for (TWay way : {SameOwner, OtherOwner, NoOwner, OwnerFreed}) {
        SCOPED_TRACE(int(way));
        auto form = std::make_unique<TComponent>(nullptr);
        auto other = std::make_unique<TComponent>(nullptr);
        std::unique_ptr<TListClient> loose;
        TListClient* client = nullptr;
        if (way == OwnerFreed) {
            loose = std::make_unique<TListClient>(nullptr);
            client = loose.get();
        } else {
            client = new TListClient(form.get());
        }
        TComponent* listOwner = way == OtherOwner ? other.get() : way == NoOwner ? nullptr : form.get();
        auto* list = new TImageList(listOwner, 4, 4);
        client->Show(list);
        if (way == OwnerFreed) {
            form.reset();
        } else {
            delete list;
        }
        EXPECT_EQ(client->FTold, 1);
        EXPECT_TRUE(client->FSawWholeList) << "the control was told of a list whose own parts were gone";
        EXPECT_EQ(client->FLink.GetSender(), nullptr);
    }
}

TEST(ImageList, ChangeLinksDeleteMoveReplace) {
    TImageList list(nullptr, 4, 4);
    TChangeLink a, b;
    int ca = 0, cb = 0;
    a.SetOnChange([&](TObject*) { ++ca; });
    // b unregisters itself from its handler.
    b.SetOnChange([&](TObject*) {
        ++cb;
        list.UnRegisterChanges(&b);
    });
    list.RegisterChanges(&a);
    list.RegisterChanges(&b);
    TBitmap strip;
    MakeStrip(strip, {clRed, clBlue, clLime});
    list.AddMasked(&strip, clFuchsia);
    EXPECT_EQ(ca, 1);
    EXPECT_EQ(cb, 1);
    EXPECT_EQ(b.GetSender(), nullptr);
    list.Move(0, 2);
    TBitmap out;
    list.GetBitmap(2, &out);
    EXPECT_EQ(Rgb(out, 1, 1), clRed);
    list.Delete(0);
    EXPECT_EQ(list.GetCount(), 2);
    list.GetBitmap(0, &out);
    EXPECT_EQ(Rgb(out, 1, 1), clLime);
    TBitmap repl;
    MakeStrip(repl, {clYellow});
    list.ReplaceMasked(0, &repl, clFuchsia);
    list.GetBitmap(0, &out);
    EXPECT_EQ(Rgb(out, 1, 1), clYellow);
    EXPECT_THROW(list.Delete(7), EInvalidOperation);
    list.BeginUpdate();
    list.Clear();
    int before = ca;
    list.EndUpdate();
    EXPECT_EQ(ca, before + 1);
    EXPECT_EQ(list.GetCount(), 0);
    {
        TChangeLink gone;
        list.RegisterChanges(&gone);
    } // a link destroyed while registered takes itself off the list
    list.SetSize(8, 8);
    EXPECT_EQ(list.GetWidth(), 8);
    TImageList copy(nullptr);
    list.AddMasked(&strip, clFuchsia);
    copy.Assign(&list);
    EXPECT_EQ(copy.GetWidth(), 8);
    EXPECT_EQ(copy.GetCount(), list.GetCount());
}

TEST(ImageList, DragImageSavesAndRestoresPixels) {
    TImageList list(nullptr, 4, 4);
    TBitmap strip;
    MakeStrip(strip, {clRed});
    list.AddMasked(&strip, clFuchsia);
    TMemSurface window(30, 30);
    window.Fill(0x00FF00);
    std::vector<uint8_t> before = window.Bytes();
    int acquired = 0, released = 0;
    Imglist::SetDragTargetHooks(
        [&](HWND) {
            ++acquired;
            return window.DC;
        },
        [&](HWND, HDC) { ++released; });
    ASSERT_TRUE(list.SetDragImage(0, 1, 1));
    ASSERT_TRUE(list.BeginDrag(nullptr, 10, 10));
    EXPECT_EQ(acquired, 1);
    EXPECT_EQ(window.At(10, 10), 0xFF0000u); // hot spot at (1, 1)
    EXPECT_EQ(window.At(9, 9), 0x00FF00u);   // the mask pixel
    list.DragMove(20, 20);
    EXPECT_EQ(window.At(10, 10), 0x00FF00u);
    EXPECT_EQ(window.At(20, 20), 0xFF0000u);
    list.HideDragImage();
    EXPECT_EQ(window.Bytes(), before);
    list.ShowDragImage();
    EXPECT_EQ(window.At(20, 20), 0xFF0000u);
    list.EndDrag();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(window.Bytes(), before);
    Imglist::SetDragTargetHooks(nullptr, nullptr);
}

TEST(ImageList, TheDefaultMaskColourIsTheBottomLeftPixel) {
    // Image 0 is red with a fuchsia top-left pixel; the strip's bottom-left pixel is made blue, so blue
    // is what clDefault leaves out, in added and in replaced images alike.
    TBitmap strip;
    MakeStrip(strip, {clRed, clLime});
    strip.GetCanvas()->SetPixel(0, 3, clBlue);
    strip.GetCanvas()->SetPixel(5, 1, clBlue);
    TImageList list(nullptr, 4, 4);
    ASSERT_EQ(list.AddMasked(&strip, clDefault), 0);
    ASSERT_EQ(ImageList_AddMasked(list.GetHandle(), strip.GetHandle(), CLR_DEFAULT), 2);
    TBitmap repl;
    MakeStrip(repl, {clYellow});
    repl.GetCanvas()->SetPixel(0, 3, clBlue);
    repl.GetCanvas()->SetPixel(2, 2, clBlue);
    list.ReplaceMasked(3, &repl, clDefault);
    TBitmap dst;
    dst.SetSize(4, 4);
    struct Case {
        int Index, X, Y;
        TColor Want;
    } cases[] = {{0, 0, 3, clGray}, {0, 0, 0, clFuchsia}, {0, 1, 1, clRed},  {1, 1, 1, clGray},
                 {1, 2, 2, clLime}, {2, 0, 3, clGray},    {3, 2, 2, clGray}, {3, 1, 1, clYellow}};
    for (const Case& c : cases) {
        dst.GetCanvas()->GetBrush()->SetColor(clGray);
        dst.GetCanvas()->FillRect(Types::Rect(0, 0, 4, 4));
        list.Draw(dst.GetCanvas(), 0, 0, c.Index);
        EXPECT_EQ(Rgb(dst, c.X, c.Y), c.Want) << c.Index << " at " << c.X << ", " << c.Y;
    }
}

TEST(ImageList, PreserveAlphaCopiesPixelsWithTheirAlpha) {
    // A 32-bit image with a half-transparent red pixel and a masked corner.
    TMemSurface src(2, 2, 32);
    src.Set(0, 0, 0x80FF0000u);
    src.Set(1, 0, 0xFF00FF00u);
    src.Set(0, 1, 0xFF0000FFu);
    src.Set(1, 1, 0x00000000u);
    HIMAGELIST list = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 1, 1);
    ASSERT_EQ(ImageList_Add(list, src.Bitmap(), nullptr), 0);
    TMemSurface dst(2, 2, 32);
    dst.Fill(0x11223344u);
    ASSERT_TRUE(
        ImageList_DrawEx(list, 0, dst.DC, 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_NORMAL | ILD_PRESERVEALPHA));
    EXPECT_EQ(dst.Raw(0, 0), 0x80FF0000u);
    EXPECT_EQ(dst.Raw(1, 0), 0xFF00FF00u);
    EXPECT_EQ(dst.Raw(1, 1), 0u); // transparent, not the old pixel
    ImageList_Destroy(list);
}

} // namespace imglist_test
