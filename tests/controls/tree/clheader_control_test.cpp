// The header control's geometry: the measure of a section's content, the header's height from its
// captions, images and signs, and its compiled-in pictures.
#include "clheader_fixture.h"

#include "controls/foundation/clstrutils.h"
#include "platform/gui/imglist.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace clheader_control_test {

namespace {

class ClHeaderControl : public ClHeaderTest::HeaderOnForm {};

} // namespace

// 10 + 12 for the frame and the text's margins, 8 more for an expand or lookup sign, the caption's and
// the image's widths, what OnMeasureSection asks for an owner-drawn section, at least MinWidth.
TEST_F(ClHeaderControl, MeasureSectionWidth) {
    Show();
    TClHeaderSection* s = Header->GetSections()->AddSection();
    int32_t textWidth = -1, height = -1;
    EXPECT_EQ(Header->MeasureSectionWidth(s, &textWidth, &height), 22);
    EXPECT_EQ(textWidth, 0);
    EXPECT_EQ(height, std::abs(Header->GetFont()->GetHeight()));
    s->SetLookupEnabled(true);
    EXPECT_EQ(Header->MeasureSectionWidth(s), 30);
    s->SetLookupEnabled(false);
    s->SetExpandable(true);
    EXPECT_EQ(Header->MeasureSectionWidth(s), 30);
    s->SetExpandable(false);
    s->SetMinWidth(40);
    EXPECT_EQ(Header->MeasureSectionWidth(s), 40);
    s->SetMinWidth(0);

    s->SetText(u"Frequency");
    int32_t captionWidth = 0;
    int32_t w = Header->MeasureSectionWidth(s, &captionWidth);
    EXPECT_GT(captionWidth, 20);
    EXPECT_EQ(w, 22 + captionWidth);

    TImageList images(Form);
    images.SetWidth(16);
    images.SetHeight(20);
    TBitmap picture;
    picture.SetWidth(16);
    picture.SetHeight(20);
    images.Add(&picture, nullptr);
    Header->SetImages(&images);
    int asked = 0;
    Header->SetOnPictureNeeded([&](TObject*, TClHeaderSection*, int32_t& Index) {
        ++asked;
        Index = 0;
    });
    EXPECT_EQ(Header->MeasureSectionWidth(s), 22 + captionWidth + 16);
    EXPECT_EQ(asked, 1);
    s->SetStyle(ElhsPictureOnly);
    EXPECT_EQ(Header->MeasureSectionWidth(s), 22 + 16);

    s->SetStyle(ElhsOwnerDraw);
    Header->SetOnMeasureSection([](TObject*, TClHeaderSection*, TPoint& Size) { Size = TPoint{25, 9}; });
    EXPECT_EQ(Header->MeasureSectionWidth(s, nullptr, &height), 22 + 25);
    EXPECT_EQ(height, 9);
    Header->SetImages(nullptr);
}

// The picture the program names for a section is asked for once and shared by measuring and laying out:
// measuring again, the header's height and a layout ask nothing more. A stale layout, a change of the
// section or of the image list asks again, once; a section measured as it changes (an auto-sized
// column) is asked about as it now is.
TEST_F(ClHeaderControl, APictureIsAskedForOnceUntilWhatItDependsOnChanges) {
    TImageList images(Form), others(Form);
    for (TImageList* list : {&images, &others}) {
        list->SetWidth(16);
        list->SetHeight(16);
        TBitmap picture;
        picture.SetSize(16, 16);
        list->Add(&picture, nullptr);
    }
    Header->SetImages(&images);
    TClHeaderSection* s = Header->GetSections()->AddSection();
    s->SetText(u"Mode");
    Show();
    int asked = 0;
    std::vector<WideString> askedAbout;
    Header->SetOnPictureNeeded([&](TObject*, TClHeaderSection* Section, int32_t& Index) {
        ++asked;
        askedAbout.push_back(Section->GetText());
        Index = 0;
    });
    Header->Invalidate();
    int32_t captionWidth = 0;
    const int32_t width = Header->MeasureSectionWidth(s, &captionWidth);
    EXPECT_EQ(width, 22 + captionWidth + 16);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Header->MeasureSectionWidth(s), width);
    Header->AdjustHeaderHeight();
    Header->EnsureLayout();
    EXPECT_EQ(asked, 1);
    ASSERT_NE(Header->SectionLayout(s), nullptr);
    EXPECT_EQ(Header->SectionLayout(s)->ImageIndex, 0);

    const struct {
        const char* What;
        std::function<void()> Change;
    } changes[] = {
        {"a stale layout", [&] { Header->Invalidate(); }},
        {"the caption", [&] { s->SetText(u"Other"); }},
        {"an own image and none again",
         [&] {
             s->SetImageIndex(0);
             s->SetImageIndex(-1);
         }},
        {"the image list's content",
         [&] {
             TBitmap picture;
             picture.SetSize(16, 16);
             images.Add(&picture, nullptr);
         }},
        {"another image list", [&] { Header->SetImages(&others); }},
    };
    for (const auto& change : changes) {
        asked = 0;
        change.Change();
        Header->MeasureSectionWidth(s);
        Header->MeasureSectionWidth(s);
        Header->EnsureLayout();
        EXPECT_EQ(asked, 1) << change.What;
    }

    // An auto-sized section is measured as soon as it changes, before the header makes its layout
    // stale: the program is asked about the new caption, not answered from what it said about the old.
    s->SetAutoSize(true);
    Header->SetOnSectionAutoSize(
        [&](TObject*, TClHeaderSection* Section) { Header->MeasureSectionWidth(Section); });
    askedAbout.clear();
    s->SetText(u"Auto");
    ASSERT_FALSE(askedAbout.empty());
    for (const WideString& caption : askedAbout)
        EXPECT_EQ(caption, u"Auto");
    Header->SetOnSectionAutoSize(nullptr);
    Header->SetImages(nullptr);
}

// A picture handler that deletes the section it is asked about ends the measure of it.
TEST_F(ClHeaderControl, MeasuringASectionThatThePictureHandlerDeletes) {
    TImageList images(Form);
    images.SetWidth(16);
    images.SetHeight(16);
    Header->SetImages(&images);
    TClHeaderSection* s = Header->GetSections()->AddSection();
    Show();
    Header->SetOnPictureNeeded([&](TObject*, TClHeaderSection* Section, int32_t& Index) {
        Header->GetSections()->DeleteSection(Section);
        Index = 0;
    });
    // The layout of the shown header asked already (with no handler): asked again once it is stale.
    Header->Invalidate();
    EXPECT_EQ(Header->MeasureSectionWidth(s), 0);
    EXPECT_EQ(Header->GetSections()->GetCount(), 0);
    Header->SetOnPictureNeeded(nullptr);
    Header->SetImages(nullptr);
}

// At least 17 pixels (the text's height + 4 when taller, the images' + 4), 2 more when not flat; a
// header with a lookup or filter sign is never lower than 17.
TEST_F(ClHeaderControl, TheHeaderTakesTheHeightOfItsContent) {
    TClHeaderSection* s = Header->GetSections()->AddSection();
    s->SetText(u"Mode");
    Show();
    int32_t textHeight = 0;
    Header->MeasureSectionWidth(s, nullptr, &textHeight);
    int32_t flat = std::max(17, textHeight + 4);
    EXPECT_EQ(Header->CalcHeaderHeight(), flat + 2);
    EXPECT_EQ(Header->GetClientHeight(), flat + 2);
    Header->SetFlat(true);
    EXPECT_EQ(Header->CalcHeaderHeight(), flat);
    EXPECT_EQ(Header->GetClientHeight(), flat);

    TImageList images(Form);
    images.SetWidth(16);
    images.SetHeight(30);
    Header->SetImages(&images);
    EXPECT_EQ(Header->CalcHeaderHeight(), std::max(flat, 34));
    Header->SetImages(nullptr);

    Header->SetLockHeight(true);
    Header->SetHeight(10);
    EXPECT_EQ(Header->GetHeight(), 10);
    s->SetFilterEnabled(true);
    Header->SetHeight(12);
    EXPECT_EQ(Header->GetHeight(), 17);
}

// The pictures are compiled in: 9 by 6 sort marks on magenta, a 5 by 5 point sign and 5 by 7 arrows
// on cyan.
TEST_F(ClHeaderControl, TheUnitsPictures) {
    struct {
        TBitmap* Bitmap;
        int Width, Height;
        TColor Background;
    } const pictures[] = {
        {Clheader::ClHeaderAscBmp, 9, 6, TColor(0xFF00FF)},
        {Clheader::ClHeaderDescBmp, 9, 6, TColor(0xFF00FF)},
        {Clheader::ClHeaderPointBmp, 5, 5, TColor(0xFFFF00)},
        {Clheader::ClHeaderLeftBmp, 5, 7, TColor(0xFFFF00)},
        {Clheader::ClHeaderRightBmp, 5, 7, TColor(0xFFFF00)},
    };
    for (const auto& p : pictures) {
        ASSERT_NE(p.Bitmap, nullptr);
        EXPECT_EQ(p.Bitmap->GetWidth(), p.Width);
        EXPECT_EQ(p.Bitmap->GetHeight(), p.Height);
        EXPECT_EQ(p.Bitmap->GetCanvas()->GetPixel(0, p.Height - 1), p.Background);
    }
    // Three black dots in the middle row of the point sign.
    TCanvas* point = Clheader::ClHeaderPointBmp->GetCanvas();
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(point->GetPixel(x, 2), x % 2 == 0 ? TColor(0) : TColor(0xFFFF00)) << x;
}

// The locked section moves to the front; RightAlignedOrder reverses the order once, quietly; hot
// tracking switched off forgets the hot section.
TEST_F(ClHeaderControl, OrderOptions) {
    for (int i = 0; i < 3; ++i)
        Header->GetSections()->AddSection()->SetWidth(60);
    Show();
    int moves = 0;
    Header->SetOnSectionMove([&](TObject*, TClHeaderSection*, int32_t, int32_t) { ++moves; });
    Header->SetLockedSection(Header->GetSections()->GetSection(2));
    EXPECT_EQ(Header->GetSections()->GetSectionsOrder(), "i2:w60:vt,i0:w60:vt,i1:w60:vt,");
    EXPECT_EQ(moves, 1);
    Header->SetRightAlignedOrder(true);
    EXPECT_EQ(Header->GetSections()->GetSectionsOrder(), "i1:w60:vt,i0:w60:vt,i2:w60:vt,");
    Header->SetRightAlignedOrder(true);
    EXPECT_EQ(Header->GetSections()->GetSectionsOrder(), "i1:w60:vt,i0:w60:vt,i2:w60:vt,");
    EXPECT_EQ(moves, 1);

    Click(Header, 100, 5);
    TPoint inside = At(Header, 100, 5);
    GuiTest::QtMouseMove(Top(), inside.X, inside.Y);
    Pump();
    EXPECT_NE(Header->GetMouseState().HotSection, nullptr);
    Header->SetTracking(false);
    EXPECT_EQ(Header->GetMouseState().HotSection, nullptr);
}

// A section's own hint is shown whole; elsewhere the header's hint, cut to its short part when the
// application asks for the short part; both go out as packed Unicode hints.
TEST_F(ClHeaderControl, SectionHints) {
    TClHeaderSection* s = Header->GetSections()->AddSection();
    s->SetWidth(80);
    s->SetHint(u"Size of the message|in bytes");
    Header->GetSections()->AddSection()->SetWidth(80);
    Header->SetWideHint(u"Columns|All the message's columns");
    Show();
    struct {
        int32_t X;
        AnsiString Asked;
        WideString Shown;
    } const cases[] = {
        {10, "", u"Size of the message|in bytes"},
        {100, Controls::GetShortHint(Header->GetHint()), u"Columns"},
        {200, "something else", u"Columns|All the message's columns"},
    };
    for (const auto& c : cases) {
        THintInfo info;
        info.CursorPos = TPoint{c.X, 5};
        info.HintStr = c.Asked;
        Header->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.HintStr, Clstrutils::CreateUnicodeHintString(c.Shown)) << c.X;
    }
}

} // namespace clheader_control_test
