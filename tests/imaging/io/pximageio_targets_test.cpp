// The targets a component works on: its own bitmap, a caller's TPxBitmap, a framework bitmap, a view
// (with or without a TPxBitmap of its own) and an image control; attaching, detaching, and targets
// that go away.
#include "pxio_fixtures.h"

#include "platform/gui/extctrls.h"

namespace pximageio_targets_test {

namespace {

class PxTargets : public ::testing::Test {
protected:
    void SetUp() override {
        FillPattern24(Source, 7, 3);
        TPxImageIO w(nullptr);
        w.GetPxBitmap()->Assign(&Source);
        w.SaveToFilePNG(Name);
        ASSERT_FALSE(w.GetAborting());
    }
    TScratchFolder Dir;
    TFakeCodec Codec;
    TFakeCodecScope Scope{Codec, {ioPNG}};
    TPxBitmap Source;
    std::string Name = Dir.File("source.png");
};

TEST_F(PxTargets, OwnBitmapAndCallersTPxBitmap) {
    TPxImageIO io(nullptr);
    ASSERT_NE(io.GetPxBitmap(), nullptr);
    io.LoadFromFile(Name);
    EXPECT_TRUE(SamePixels(*io.GetPxBitmap(), Source));

    TPxBitmap mine;
    io.SetAttachedPxBitmap(&mine);
    EXPECT_EQ(io.GetPxBitmap(), &mine);
    io.LoadFromFile(Name);
    EXPECT_TRUE(SamePixels(mine, Source));
    EXPECT_EQ(io.GetBitmap(), nullptr);
}

TEST_F(PxTargets, FrameworkBitmapIsReshapedByALoadAndMarkedModified) {
    TPxImageIO io(nullptr);
    TBitmap b; // a new, empty bitmap of the device depth
    int changes = 0;
    b.SetOnChange([&](TObject*) { ++changes; });
    io.SetAttachedBitmap(&b);
    EXPECT_EQ(io.GetAttachedBitmap(), &b);
    io.LoadFromFile(Name);
    EXPECT_FALSE(io.GetAborting());
    EXPECT_EQ(b.GetWidth(), 7);
    EXPECT_EQ(b.GetHeight(), 3);
    EXPECT_EQ(b.GetPixelFormat(), pf24bit);
    EXPECT_GT(changes, 0) << "Update marks the bitmap modified";
    EXPECT_EQ(io.GetBitmap(), &b);
    TPxBitmap check;
    check.EncapsulateTBitmap(&b, false);
    EXPECT_TRUE(SamePixels(check, Source));

    // Attaching a bitmap to a component that worked on a caller's TPxBitmap leaves that one alone.
    TPxBitmap mine;
    FillPattern24(mine, 2, 2);
    io.SetAttachedPxBitmap(&mine);
    io.SetAttachedBitmap(&b);
    EXPECT_EQ(mine.GetWidth(), 2);
    EXPECT_NE(io.GetPxBitmap(), &mine);
}

// A framework bitmap of a depth the pixel store cannot work on as it is (the device depth, 8 or 32
// bits) becomes 24-bit with its picture kept, and the bitmap attached before is let go: loads land in
// the new one, saves write it, and freeing the old one harms nothing.
TEST_F(PxTargets, FrameworkBitmapOfAnyDepthReplacesTheOneBefore) {
    for (TPixelFormat pf : {pfDevice, pf8bit, pf32bit}) {
        SCOPED_TRACE(int(pf));
        TPxImageIO io(nullptr);
        auto before = std::make_unique<TBitmap>();
        before->SetPixelFormat(pf24bit);
        before->SetSize(4, 4);
        io.SetAttachedBitmap(before.get());

        TBitmap b;
        b.SetPixelFormat(pf);
        b.SetSize(5, 2);
        const TColor colours[] = {clBlack, clWhite, clRed, clLime, clBlue};
        for (int32_t x = 0; x < 5; ++x) {
            b.GetCanvas()->SetPixel(x, 0, colours[x]);
            b.GetCanvas()->SetPixel(x, 1, colours[4 - x]);
        }
        TBitmap expected;
        expected.Assign(&b);
        expected.SetPixelFormat(pf24bit);

        io.SetAttachedBitmap(&b);
        before.reset();
        EXPECT_EQ(b.GetPixelFormat(), pf24bit);
        const std::string out = Dir.File("out.png");
        io.SaveToFile(out);
        ASSERT_FALSE(io.GetAborting());
        TPxImageIO check(nullptr);
        check.LoadFromFile(out);
        TPxBitmap want;
        want.EncapsulateTBitmap(&expected, false);
        EXPECT_TRUE(SamePixels(*check.GetPxBitmap(), want)) << "the save writes the bitmap attached last";

        io.LoadFromFile(Name);
        EXPECT_FALSE(io.GetAborting());
        EXPECT_EQ(b.GetWidth(), 7);
        EXPECT_EQ(b.GetHeight(), 3);
        TPxBitmap loaded;
        loaded.EncapsulateTBitmap(&b, false);
        EXPECT_TRUE(SamePixels(loaded, Source));
        io.SaveToFile(out);
        EXPECT_FALSE(io.GetAborting());
    }
}

// The pixel store never keeps the rows of a bitmap wrapped before when handed one it cannot wrap.
TEST(PxWrap, UnwrappableBitmapLeavesTheStoreEmpty) {
    TBitmap a, b;
    a.SetPixelFormat(pf24bit);
    a.SetSize(3, 3);
    b.SetPixelFormat(pf8bit);
    b.SetSize(2, 2);
    TPxBitmap px;
    px.EncapsulateTBitmap(&a, false);
    EXPECT_EQ(px.GetWidth(), 3);
    px.EncapsulateTBitmap(&b, false);
    EXPECT_EQ(px.GetWidth(), 0);
    EXPECT_EQ(px.GetHeight(), 0);
}

TEST_F(PxTargets, ViewWithItsOwnPxBitmap) {
    TPxImageIO io(nullptr);
    TTestView view(nullptr, true);
    io.SetAttachedPxImage(&view);
    EXPECT_EQ(io.GetPxBitmap(), view.GetPxBitmap());
    io.LoadFromFile(Name);
    EXPECT_TRUE(SamePixels(*view.GetPxBitmap(), Source));
    EXPECT_EQ(view.Updates, 1);
    EXPECT_EQ(view.ImageChanges, 1);
    EXPECT_EQ(view.GetDpiX(), 150) << "the view takes the file's resolution";
    EXPECT_EQ(view.GetDpiY(), 75);

    // The view replaces its bitmap: the component follows.
    view.ReplaceBitmap();
    EXPECT_EQ(io.GetPxBitmap(), view.GetPxBitmap());
    io.LoadFromFilePNG(Name);
    EXPECT_EQ(view.GetPxBitmap()->GetWidth(), 7);

    // A null framework bitmap does not detach the view.
    io.SetAttachedBitmap(nullptr);
    EXPECT_EQ(io.GetAttachedPxImage(), &view);
    io.SetAttachedPxBitmap(nullptr);
    EXPECT_EQ(io.GetAttachedPxImage(), &view);

    // Detaching gives the component a bitmap of its own and leaves the view's alone.
    io.SetAttachedPxImage(nullptr);
    EXPECT_NE(io.GetPxBitmap(), view.GetPxBitmap());
    io.LoadFromFile(Name);
    EXPECT_EQ(view.Updates, 2);
}

TEST_F(PxTargets, ViewWithAFrameworkBitmapOnly) {
    TPxImageIO io(nullptr);
    TTestView view(nullptr, false);
    io.SetAttachedPxImage(&view);
    EXPECT_EQ(io.GetAttachedBitmap(), view.GetFBitmap());
    io.LoadFromFile(Name);
    EXPECT_EQ(view.GetFBitmap()->GetWidth(), 7);
    view.ReplaceBitmap();
    EXPECT_EQ(io.GetAttachedBitmap(), view.GetFBitmap());
    io.LoadFromFile(Name);
    EXPECT_EQ(view.GetFBitmap()->GetWidth(), 7);
}

TEST_F(PxTargets, AViewThatGoesIsForgotten) {
    TPxImageIO io(nullptr);
    {
        TTestView view(nullptr, true);
        io.SetAttachedPxImage(&view);
        io.LoadFromFile(Name);
    }
    EXPECT_EQ(io.GetAttachedPxImage(), nullptr);
    ASSERT_NE(io.GetPxBitmap(), nullptr) << "a bitmap of its own replaces the view's";
    io.LoadFromFile(Name);
    EXPECT_FALSE(io.GetAborting());
    EXPECT_TRUE(SamePixels(*io.GetPxBitmap(), Source));

    // A component that goes first unregisters from the view.
    TTestView view(nullptr, false);
    {
        TPxImageIO other(nullptr);
        other.SetAttachedPxImage(&view);
    }
    view.ReplaceBitmap(); // nobody is called
}

TEST_F(PxTargets, TwoComponentsOnOneView) {
    TTestView view(nullptr, true);
    TPxImageIO a(nullptr), b(nullptr);
    a.SetAttachedPxImage(&view);
    b.SetAttachedPxImage(&view);
    view.ReplaceBitmap();
    EXPECT_EQ(a.GetPxBitmap(), view.GetPxBitmap());
    EXPECT_EQ(b.GetPxBitmap(), view.GetPxBitmap());
    a.SetAttachedPxImage(nullptr);
    view.ReplaceBitmap();
    EXPECT_NE(a.GetPxBitmap(), view.GetPxBitmap());
    EXPECT_EQ(b.GetPxBitmap(), view.GetPxBitmap());
}

TEST_F(PxTargets, ImageControl) {
    TPxImageIO io(nullptr);
    auto* image = new TImage(nullptr);
    io.SetTImage(image);
    EXPECT_EQ(io.GetAttachedTImage(), image);
    io.LoadFromFile(Name);
    EXPECT_FALSE(io.GetAborting());
    EXPECT_EQ(image->GetPicture()->GetWidth(), 7);
    EXPECT_EQ(image->GetPicture()->GetHeight(), 3);

    // Attaching a view forgets the image control.
    TTestView view(nullptr, true);
    io.SetAttachedPxImage(&view);
    EXPECT_EQ(io.GetAttachedTImage(), nullptr);
    io.SetTImage(image);
    EXPECT_EQ(io.GetAttachedPxImage(), nullptr);

    // The control goes: its bitmap is no longer used.
    delete image;
    EXPECT_EQ(io.GetAttachedTImage(), nullptr);
    EXPECT_EQ(io.GetAttachedBitmap(), nullptr);
    io.LoadFromFile(Name);
    EXPECT_TRUE(SamePixels(*io.GetPxBitmap(), Source));
}

TEST_F(PxTargets, Background) {
    TPxImageIO io(nullptr);
    EXPECT_EQ(io.GetBackground(), 0);
    io.SetBackground(0x123456);
    EXPECT_EQ(io.GetBackground(), 0x123456);
    TTestView view(nullptr, true);
    view.SetBackGround(0x00FF00);
    io.SetAttachedPxImage(&view);
    EXPECT_EQ(io.GetBackground(), 0x00FF00);
    io.SetBackground(0x0000FF);
    EXPECT_EQ(view.GetBackground(), 0x00FF00) << "the view's colour stays";
    io.SetApplyBackgroundToView(true);
    io.SetBackground(0x0000FF);
    EXPECT_EQ(view.GetBackground(), 0x0000FF);
}

TEST_F(PxTargets, DoPreviewsWithoutTheDialog) {
    TPxImageIO io(nullptr);
    EXPECT_FALSE(io.DoPreviews(TPreviewParams{ppAUTO})) << "the dialog is not available";
    int asked = 0;
    io.SetOnDoPreviews([&](TObject*, bool& Handled) {
        ++asked;
        Handled = true;
    });
    EXPECT_TRUE(io.DoPreviews(TPreviewParams{ppPNG}));
    EXPECT_EQ(asked, 1);

    TPxImageIO other(nullptr);
    TPreviewParams seen;
    Pximageio::PxIOPreviewsDialog = [&](TPxImageIO* IO, TPreviewParams pp) {
        EXPECT_EQ(IO, &other);
        seen = pp;
        return true;
    };
    EXPECT_TRUE(other.DoPreviews(TPreviewParams{ppJPEG}));
    EXPECT_TRUE(seen.Contains(ppJPEG));
    Pximageio::PxIOPreviewsDialog = nullptr;
}

TEST_F(PxTargets, PublishedProperties) {
    const TClassInfo& info = TPxImageIO::ClassTypeInfo();
    for (const char* name :
         {"AttachedPxImage", "Background", "MsgLanguage", "PreviewsParams", "StreamHeaders", "PreviewFont",
          "AttachedTImage", "DialogsMeasureUnit", "SimplifiedParamsDialogs"})
        EXPECT_NE(info.FindProp(name), nullptr) << name;
    TPxImageIO io(nullptr);
    EXPECT_TRUE(io.GetSimplifiedParamsDialogs());
    EXPECT_EQ(io.GetMsgLanguage(), msSystem);
    EXPECT_EQ(io.GetDialogsMeasureUnit(), pxduInches);
    EXPECT_EQ(io.GetDefaultDitherMethod(), pxThreshold);
    io.SetDefaultDitherMethod(pxOrdered);
    EXPECT_EQ(io.GetPxBitmap()->GetDefaultDitherMethod(), pxOrdered);
    TFont f;
    f.SetSize(17);
    io.SetPreviewFont(&f);
    EXPECT_EQ(io.GetPreviewFont()->GetSize(), 17);
    EXPECT_NE(io.GetPreviewFont(), &f);
}

} // namespace
} // namespace pximageio_targets_test
