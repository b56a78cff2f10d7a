// The image view's layers: the stack operations (the current layer, adding, inserting, removing and
// moving), the size the layers are brought to, merging two layers by their opacities, the refusals,
// and what the attached components and the painting see of the stack.
#include "pximageview_fixtures.h"

#include "imaging/io/pximageio.h"
#include "platform/rtl/classes.h"

#include <gtest/gtest.h>

#include <vector>

namespace pximageview_layers_test {

using namespace PxViewTest;

namespace {

constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF, White = 0xFFFFFF, Black = 0x000000;

// Every pixel of a 24-bit bitmap of W x H becomes Colour (0x00RRGGBB).
void Paint(TPxBitmap* B, int W, int H, uint32_t Colour) {
    B->Allocate(W, H, px24RGB);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            B->SetPixels_ie24RGB(x, y, Triple(Colour));
}

// The bitmaps of the stack, bottom first.
std::vector<TPxBitmap*> Stack(const TPxImageView& V) {
    std::vector<TPxBitmap*> s;
    for (int32_t i = 0; i < V.GetLayersCount(); ++i)
        s.push_back(V.GetLayer(i)->Bitmap);
    return s;
}

// A view of three 2 x 2 layers, red, white and blue from the bottom, the bottom one current.
void ThreeLayers(TPxImageView& V) {
    Paint(V.GetPxBitmap(), 2, 2, Red);
    V.Update();
    V.LayersAdd();
    Paint(V.GetPxBitmap(), 2, 2, White);
    V.LayersAdd();
    Paint(V.GetPxBitmap(), 2, 2, Blue);
    V.SetLayersCurrent(0);
}

} // namespace

TEST(PxImageViewLayers, TheCurrentLayerIsThePictureAndTheComponentsFollowIt) {
    int changes = 0;
    TPxImageView v(nullptr);
    TPxImageIO* io = v.GetPxImageIO();
    SetPicture(&v, 5, 3, Coded);
    TBitmap* legacy = v.GetFBitmap();
    ASSERT_NE(legacy, nullptr);

    // A new layer has the picture's size and format, in a framework bitmap of its own, and is current.
    v.RegisterBitmapChangeEvent([&](TObject*, bool Destroying) { changes += Destroying ? 0 : 1; });
    EXPECT_EQ(v.LayersAdd(), 1);
    EXPECT_EQ(v.GetLayersCurrent(), 1);
    EXPECT_EQ(changes, 1);
    TPxBitmap* top = v.GetPxBitmap();
    EXPECT_EQ(v.GetLayer(1)->Bitmap, top);
    EXPECT_NE(top, v.GetLayer(0)->Bitmap);
    EXPECT_EQ(top->GetWidth(), 5);
    EXPECT_EQ(top->GetHeight(), 3);
    EXPECT_EQ(top->GetPixelFormat(), px24RGB);
    EXPECT_EQ(top->GetLocation(), pxTBitmap);
    ASSERT_NE(v.GetFBitmap(), nullptr);
    EXPECT_NE(v.GetFBitmap(), legacy);
    EXPECT_EQ(top->GetTBitmap(), v.GetFBitmap());
    EXPECT_EQ(io->GetPxBitmap(), top);
    // Work on the picture is work on the current layer only.
    Paint(top, 5, 3, Blue);
    EXPECT_EQ(v.GetLayer(0)->Bitmap->GetPixels(4, 2), Triple(Coded(4, 2)));

    // Back to the first layer: its picture, its legacy bitmap, the component with them.
    v.SetLayersCurrent(0);
    EXPECT_EQ(v.GetFBitmap(), legacy);
    EXPECT_EQ(io->GetPxBitmap(), v.GetPxBitmap());
    EXPECT_EQ(v.GetPxBitmap()->GetPixels(1, 1), Triple(Coded(1, 1)));
    // Indexes outside the stack are ignored.
    v.SetLayersCurrent(2);
    v.SetLayersCurrent(-1);
    EXPECT_EQ(v.GetLayersCurrent(), 0);

    // Inserted at the bottom: the new layer is current, the others move up.
    v.LayersInsert(0);
    EXPECT_EQ(v.GetLayersCount(), 3);
    EXPECT_EQ(v.GetLayersCurrent(), 0);
    EXPECT_EQ(v.GetLayer(2)->Bitmap, top);
    EXPECT_EQ(io->GetPxBitmap(), v.GetLayer(0)->Bitmap);
    EXPECT_THROW(v.LayersInsert(4), EListError);
    EXPECT_THROW(v.LayersInsert(-1), EListError);
    EXPECT_EQ(v.GetLayersCount(), 3);

    // A view whose picture keeps its own pixels makes layers that keep theirs.
    TPxImageView own(nullptr);
    own.SetLegacyBitmap(false);
    SetPicture(&own, 4, 4, Coded);
    own.GetPxBitmap()->SetPixelFormat(px8g);
    own.LayersAdd();
    EXPECT_EQ(own.GetFBitmap(), nullptr);
    EXPECT_NE(own.GetPxBitmap()->GetLocation(), pxTBitmap);
    EXPECT_EQ(own.GetPxBitmap()->GetPixelFormat(), px8g);
    EXPECT_EQ(own.GetPxBitmap()->GetWidth(), 4);
}

TEST(PxImageViewLayers, RemovingALayerKeepsTheCurrentOneOrGivesItsPlaceToTheNext) {
    struct TCase {
        int32_t Current;
        int32_t Removed;
        // The index of the layer (in the stack before) that is current afterwards.
        int32_t ThenCurrent;
    };
    const TCase cases[] = {
        {1, 1, 2}, // the current one goes: the layer that takes its index
        {0, 0, 1}, // the bottom one: the new bottom
        {2, 2, 1}, // the top one: the new top
        {2, 0, 2}, // a layer below the current one goes
        {0, 2, 0}, // a layer above
        {1, 3, 1}, // outside the stack: nothing
        {1, -1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "current " << c.Current << ", removed " << c.Removed);
        TPxImageView v(nullptr);
        ThreeLayers(v);
        v.SetLayersCurrent(c.Current);
        const std::vector<TPxBitmap*> before = Stack(v);
        v.LayersRemove(c.Removed);
        const bool removed = c.Removed >= 0 && c.Removed < 3;
        EXPECT_EQ(v.GetLayersCount(), removed ? 2 : 3);
        EXPECT_EQ(v.GetPxBitmap(), before[size_t(c.ThenCurrent)]);
        EXPECT_EQ(v.GetLayer(v.GetLayersCurrent())->Bitmap, v.GetPxBitmap());
        EXPECT_EQ(v.GetPxImageIO()->GetPxBitmap(), v.GetPxBitmap());
    }
    // The last layer stays.
    TPxImageView one(nullptr);
    SetPicture(&one, 2, 2, Coded);
    TPxBitmap* picture = one.GetPxBitmap();
    one.LayersRemove(0);
    EXPECT_EQ(one.GetLayersCount(), 1);
    EXPECT_EQ(one.GetPxBitmap(), picture);
    EXPECT_EQ(picture->GetPixels(1, 0), Triple(Coded(1, 0)));
}

// The current layer stays current wherever a move puts it; the moved layer, when it was current, is
// current at its new place.
TEST(PxImageViewLayers, AMoveKeepsTheCurrentLayerCurrent) {
    struct TCase {
        int32_t Current;
        int32_t Source;
        int32_t Target;
        // The order of the layers afterwards (indexes in the stack before) and the new current index.
        std::vector<int32_t> Order;
        int32_t ThenCurrent;
    };
    const TCase cases[] = {
        {0, 0, 2, {1, 2, 0}, 2}, {1, 0, 2, {1, 2, 0}, 0}, {2, 0, 2, {1, 2, 0}, 1},
        {0, 2, 0, {2, 0, 1}, 1}, {1, 2, 0, {2, 0, 1}, 2}, {2, 2, 0, {2, 0, 1}, 0},
        {1, 1, 1, {0, 1, 2}, 1}, {1, 0, 1, {1, 0, 2}, 0}, {0, 1, 0, {1, 0, 2}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "current " << c.Current << ", move " << c.Source << " to " << c.Target);
        TPxImageView v(nullptr);
        ThreeLayers(v);
        v.SetLayersCurrent(c.Current);
        const std::vector<TPxBitmap*> before = Stack(v);
        v.LayersMove(c.Source, c.Target);
        std::vector<TPxBitmap*> expected;
        for (int32_t i : c.Order)
            expected.push_back(before[size_t(i)]);
        EXPECT_EQ(Stack(v), expected);
        EXPECT_EQ(v.GetLayersCurrent(), c.ThenCurrent);
        EXPECT_EQ(v.GetPxBitmap(), before[size_t(c.Current)]);
        EXPECT_EQ(v.GetPxImageIO()->GetPxBitmap(), v.GetPxBitmap());
    }
    // A target outside the stack is ignored; a source outside it is refused before anything changed.
    TPxImageView v(nullptr);
    ThreeLayers(v);
    v.SetLayersCurrent(1);
    const std::vector<TPxBitmap*> before = Stack(v);
    v.LayersMove(0, 3);
    v.LayersMove(0, -1);
    EXPECT_THROW(v.LayersMove(3, 0), EListError);
    EXPECT_THROW(v.LayersMove(-1, 0), EListError);
    EXPECT_EQ(Stack(v), before);
    EXPECT_EQ(v.GetLayersCurrent(), 1);
    EXPECT_EQ(v.GetPxBitmap(), before[1]);
}

// A smaller layer is grown at the top-left to the largest layer's size when the view takes the pictures
// over; what it gains is transparent and of the background colour.
TEST(PxImageViewLayers, ASmallerLayerGrowsToTheCommonSizeWithATransparentNewArea) {
    TPxImageView v(nullptr);
    v.SetBackGround(clBlue);
    Paint(v.GetPxBitmap(), 50, 50, Red);
    v.Update();
    v.LayersAdd();
    Paint(v.GetPxBitmap(), 100, 80, White);
    v.Update();
    EXPECT_EQ(v.GetBitmapWidth(), 100);
    EXPECT_EQ(v.GetBitmapHeight(), 80);
    TPxBitmap* bottom = v.GetLayer(0)->Bitmap;
    ASSERT_EQ(bottom->GetWidth(), 100);
    ASSERT_EQ(bottom->GetHeight(), 80);
    ASSERT_TRUE(bottom->GetHasAlphaChannel());
    for (const TPoint p : {TPoint{0, 0}, TPoint{49, 49}})
        EXPECT_EQ(bottom->GetAlpha(p.X, p.Y), 255) << p.X << "," << p.Y;
    for (const TPoint p : {TPoint{50, 0}, TPoint{99, 79}, TPoint{0, 50}, TPoint{49, 79}}) {
        EXPECT_EQ(bottom->GetAlpha(p.X, p.Y), 0) << p.X << "," << p.Y;
        EXPECT_EQ(bottom->GetPixels(p.X, p.Y), Triple(Blue)) << p.X << "," << p.Y;
    }
    EXPECT_EQ(bottom->GetPixels(49, 49), Triple(Red));
    // The top layer, of the common size already, keeps its pixels and gets no alpha channel.
    EXPECT_FALSE(v.GetPxBitmap()->GetHasAlphaChannel());
    EXPECT_EQ(v.GetPxBitmap()->GetPixels(99, 79), Triple(White));
}

// Layer J over layer I, each with the lower of its alpha and its opacity: B's share mB, what shows of A
// through it o = (1 - mB) x aA / 255, together t = mB + o; each channel (mB x B + o x A) / t, alpha t.
TEST(PxImageViewLayers, TwoHalfOpaqueLayersMergeToAlpha191) {
    TPxImageView v(nullptr);
    Paint(v.GetPxBitmap(), 3, 2, Red);
    v.Update();
    v.GetLayer(0)->Transparency = 128;
    v.LayersAdd();
    Paint(v.GetPxBitmap(), 3, 2, Blue);
    v.GetLayer(1)->Transparency = 128;
    v.LayersMerge(0, 1);
    ASSERT_EQ(v.GetLayersCount(), 1);
    EXPECT_EQ(v.GetLayersCurrent(), 0);
    TPxBitmap* m = v.GetPxBitmap();
    EXPECT_EQ(v.GetLayer(0)->Bitmap, m);
    EXPECT_EQ(v.GetLayer(0)->Transparency, 255);
    EXPECT_EQ(m->GetPixelFormat(), px24RGB);
    EXPECT_EQ(v.GetPxImageIO()->GetPxBitmap(), m);
    ASSERT_TRUE(m->GetHasAlphaChannel());
    EXPECT_FALSE(m->GetAlphaChannel()->GetFull());
    // mB = 128/255, o = (1 - 128/255) x 128/255 = 0.2500, t = 0.7520: alpha Trunc(191.75), red
    // Trunc(0.25 x 255 / 0.752) = 84, blue Trunc(0.502 x 255 / 0.752) = 170.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(m->GetAlpha(x, y), 191);
            EXPECT_EQ(m->GetPixels(x, y), (TRGB{170, 0, 84}));
        }
}

TEST(PxImageViewLayers, AnOpaqueLayerOverAnyGivesItsPixelsAndNoAlphaChannel) {
    struct TCase {
        const char* Name;
        // Makes the lower layer (the current one) what the case says.
        void (*Lower)(TPxImageView& V);
        bool UpperFirst; // the opaque layer is layer 0 and the other layer 1
    };
    const TCase cases[] = {
        {"24-bit, partly transparent",
         [](TPxImageView& V) {
             Paint(V.GetPxBitmap(), 4, 3, Red);
             V.GetPxBitmap()->SetAlpha(1, 1, 0);
             V.GetPxBitmap()->SetAlpha(2, 1, 77);
         },
         false},
        {"1-bit", [](TPxImageView& V) { V.GetPxBitmap()->Allocate(4, 3, px1g); }, false},
        {"invisible and of opacity 0",
         [](TPxImageView& V) {
             Paint(V.GetPxBitmap(), 4, 3, Red);
             V.GetLayer(V.GetLayersCurrent())->Transparency = 0;
             V.GetLayer(V.GetLayersCurrent())->Visible = false;
         },
         false},
        {"merged with the opaque layer below it", [](TPxImageView& V) { Paint(V.GetPxBitmap(), 4, 3, Red); },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPxImageView v(nullptr);
        SetPicture(&v, 4, 3, Coded);
        v.LayersAdd();
        c.Lower(v);
        v.Update();
        if (!c.UpperFirst) v.LayersMove(0, 1);
        // Now the opaque picture is at index Upper, the other layer at index Lower.
        const int32_t upper = c.UpperFirst ? 0 : 1, lower = 1 - upper;
        v.LayersMerge(lower, upper);
        ASSERT_EQ(v.GetLayersCount(), 1);
        TPxBitmap* m = v.GetPxBitmap();
        EXPECT_FALSE(m->GetHasAlphaChannel());
        EXPECT_EQ(m->GetPixelFormat(), px24RGB);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(m->GetPixels(x, y), Triple(Coded(x, y))) << x << "," << y;
    }
}

// A 1-bit layer merges through its colours (set bits white), into a 24-bit layer in a framework bitmap
// of its own that the view takes as its legacy bitmap.
TEST(PxImageViewLayers, AOneBitLayerShowsThroughATransparentPixelInItsColours) {
    TPxImageView v(nullptr);
    v.GetPxBitmap()->Allocate(3, 1, px1g);
    v.GetPxBitmap()->SetPixels_ie1g(0, 0, true);
    v.GetPxBitmap()->SetPixels_ie1g(1, 0, false);
    v.GetPxBitmap()->SetPixels_ie1g(2, 0, true);
    v.Update();
    v.LayersAdd();
    Paint(v.GetPxBitmap(), 3, 1, Red);
    v.GetPxBitmap()->SetAlpha(0, 0, 0);
    v.GetPxBitmap()->SetAlpha(1, 0, 0);
    v.LayersMerge(0, 1);
    TPxBitmap* m = v.GetPxBitmap();
    EXPECT_EQ(m->GetPixels(0, 0), Triple(White));
    EXPECT_EQ(m->GetPixels(1, 0), Triple(Black));
    EXPECT_EQ(m->GetPixels(2, 0), Triple(Red));
    EXPECT_FALSE(m->GetHasAlphaChannel());
    ASSERT_NE(v.GetFBitmap(), nullptr);
    EXPECT_EQ(m->GetTBitmap(), v.GetFBitmap());
    EXPECT_EQ(v.GetFBitmap()->GetPixelFormat(), pf24bit);
}

// Merging a layer with itself is refused (it would free the layer twice); indexes outside the stack
// raise the list's error before anything changed.
TEST(PxImageViewLayers, MergingALayerWithItselfIsRefused) {
    TPxImageView v(nullptr);
    ThreeLayers(v);
    v.SetLayersCurrent(1);
    const std::vector<TPxBitmap*> before = Stack(v);
    for (int32_t i : {0, 1, 2})
        v.LayersMerge(i, i);
    EXPECT_THROW(v.LayersMerge(0, 3), EListError);
    EXPECT_THROW(v.LayersMerge(-1, 1), EListError);
    EXPECT_EQ(Stack(v), before);
    EXPECT_EQ(v.GetLayersCurrent(), 1);
    EXPECT_EQ(v.GetPxBitmap()->GetPixels(1, 1), Triple(White));
    // The stack still works: the top layer merges over the one below into one at index 1.
    v.LayersMerge(1, 2);
    EXPECT_EQ(v.GetLayersCount(), 2);
    EXPECT_EQ(v.GetLayersCurrent(), 1);
    EXPECT_EQ(v.GetPxBitmap()->GetPixels(1, 1), Triple(Blue));
}

// The layers are painted bottom to top, each by its visibility and opacity: c + floor((v - c) x T / 256)
// over what lies below.
TEST_F(PxImageViewShown, LayersArePaintedBottomToTopByTheirOpacity) {
    Size(3, 1);
    Paint(View->GetPxBitmap(), 3, 1, Red);
    View->Update();
    View->LayersAdd();
    Paint(View->GetPxBitmap(), 3, 1, Blue);
    View->GetLayer(1)->Transparency = 128;
    View->LayersAdd();
    Paint(View->GetPxBitmap(), 3, 1, White);
    View->GetLayer(2)->Visible = false;
    View->Update();
    GuiTest::PumpUntilIdle();
    // Red 255 + floor(-255 x 128 / 256) = 127, blue 0 + floor(255 x 128 / 256) = 127.
    EXPECT_EQ(Shown().At(1, 0), 0x7F007Fu);
    View->GetLayer(2)->Visible = true;
    View->Update();
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Shown().At(1, 0), White);
    // The current top layer goes: the one below becomes the picture; then the bottom layer goes.
    View->LayersRemove(2);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(View->GetLayersCurrent(), 1);
    EXPECT_EQ(Shown().At(1, 0), 0x7F007Fu);
    View->LayersRemove(0);
    GuiTest::PumpUntilIdle();
    // Blue alone at opacity 128 over the white background.
    EXPECT_EQ(Shown().At(1, 0), 0x7F7FFFu);
}

} // namespace pximageview_layers_test
