// The push buttons and the circular speed button keep their fields in their parts: in every look a paint
// leaves every part as it was (the windowed button's base parts too); a setter draws nothing inside its
// call and, made while a window paints, is reported under its name and the button's class, as is the
// layout step run inside a paint; the pictures of an HTML caption are asked of the program while the face
// is laid out, never while it paints.
#include "controls/foundation/clsndmap.h"
#include "controls/standard/clpopbtn_button.h"
#include "controls/standard/clpopbtn_graphic.h"
#include "controls/standard/clpopbtn_speed.h"
#include "platform/gui/imglist.h"
#include "platform/gui/menus.h"
#include "platform/gui/paintcheck.h"
#include "tests/controls/standard/clpopbtn_fixtures.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace clpopbtn_parts_test {

namespace {

// A change of a control of class T: Prepare brings the look it changes on show, Set makes the change.
template <typename T> struct TSetter {
    // Serves two uses: it labels the failure trace, and it is the first word of the report the
    // change is expected to cause. It has to match the reported name letter by letter, also where
    // it is not a setter, as in "layout" and "OnImageNeeded".
    const char* Name;
    // Prepare runs outside the checked call and Set is the checked call itself, so whatever Set
    // needs to have an effect belongs in Prepare.
    std::function<void(T*)> Prepare, Set;
};

// A 16 x 16 picture: a red square on olive.
std::unique_ptr<TBitmap> Picture() {
    // The right and bottom edges of a filled rectangle are exclusive, so the red square covers 3
    // to 12 each way, 10 x 10 = 100 pixels, with an olive rim of 3. The HTML caption test counts
    // those 100 pixels, and the speed button tests use the olive as the transparent colour.
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(16, 16);
    b->GetCanvas()->GetBrush()->SetColor(clOlive);
    b->GetCanvas()->FillRect({0, 0, 16, 16});
    b->GetCanvas()->GetBrush()->SetColor(clRed);
    b->GetCanvas()->FillRect({3, 3, 13, 13});
    return b;
}

// Holds the two loops that run a table of setters, one for drawing and one for reports. Both make
// a new control per entry, so no entry sees what an earlier one changed.
class ClButtonPartsTest : public ControlTest::FormTest {
protected:
    ClButtonPartsTest() : FormTest(Types::Bounds(40, 40, 320, 200)) {}
    void TearDown() override {
        // The pointer leaves the form, so that no later form finds it over a button.
        GuiTest::QtMouseLeave(Top());
        // The leave has to be handled while the form still exists, so the loop runs before the
        // base class tears down.
        Pump();
        FormTest::TearDown();
    }
    // Each setter on a new control of class T (at the given place, dressed by Dress): it draws nothing
    // inside its call, and the loop shows what it changed.
    template <typename T>
    void ExpectSettersDrawnByTheLoopOnly(const std::vector<TSetter<T>>& Setters, const TRect& Place,
                                         const std::function<void(std::type_identity_t<T>*)>& Dress) {
        // T is deduced from the setter table alone: type_identity_t keeps the Dress parameter out
        // of the deduction, so a plain function or a lambda can be passed there. The form is shown
        // first, and the controls are then added to a visible window.
        Show();
        for (const TSetter<T>& s : Setters) {
            SCOPED_TRACE(s.Name);
            T* c = Add<T>(Place.Left, Place.Top, Place.Width(), Place.Height());
            // Dress comes before Prepare because a Prepare may replace what Dress set: the one for
            // the link setters puts an HTML caption in the place of "Gale".
            Dress(c);
            s.Prepare(c);
            EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(c, [&] { s.Set(c); }));
            // The next control takes the same place, so this one is deleted and the loop run
            // before the following round.
            delete c;
            Pump();
        }
    }
    // Each setter on a new control of class T, made while another control paints: reported under its
    // name and Class.
    template <typename T>
    void ExpectSettersReported(const std::vector<TSetter<T>>& Setters, const TRect& Place,
                               const char* Class) {
        // This control's paint is the one the changes are made in. It spans x 270 to 310, clear of
        // the tested buttons, whose places end at x 130 or before.
        auto* painting = Add<ControlTest::TChangeInPaint>(270, 10, 40, 40);
        Show();
        for (const TSetter<T>& s : Setters) {
            SCOPED_TRACE(s.Name);
            T* c = Add<T>(Place.Left, Place.Top, Place.Width(), Place.Height());
            // The control is not dressed here, since the report counts and not a visible change:
            // SetGlyph(nullptr) has to be reported even on a button that was given no glyph.
            s.Prepare(c);
            // Runs the loop on what the new control and Prepare called for, so that the change
            // starts from a settled button.
            Pump();
            const std::vector<std::string> reports =
                ControlTest::ReportsOfChangeInPaint(painting, [&] { s.Set(c); });
            // For the entry SetFlat on a popup button the text looked for is "SetFlat of
            // TClPopupButton while TChangeInPaint paints". Other reports may stand beside it; a
            // Set that makes several calls can cause more than one.
            EXPECT_TRUE(ControlTest::Reported(reports, std::string(s.Name) + " of " + Class +
                                                           " while TChangeInPaint paints"));
            delete c;
            Pump();
        }
    }
};

// A push button with a caption and a picture, so that what a setter changes shows.
template <typename T> void Dress(T* B) {
    B->SetCaption(u"Gale");
    // The temporary picture is destroyed at the end of this statement, so the pointer is valid
    // during the call and no longer. The same holds wherever Picture().get() is passed to a
    // setter.
    B->SetGlyph(Picture().get());
}

// The setters both push buttons have that change the look, on a dressed button of class T.
template <typename T> std::vector<TSetter<T>> PushButtonLookSetters() {
    // For entries whose change already shows on the button as Dress left it.
    auto none = [](T*) {};
    auto html = [](T* B) {
        // The caption needs a link in it, or a new link colour or link style would have no text to
        // show on.
        B->SetCaption(u"<b>Go</b> <a href=x>now</a>");
        B->SetIsHTML(true);
    };
    // Custom shadow colours are switched on first, so that the highlight colour set afterwards is
    // one the button uses.
    auto custom = [](T* B) { B->SetShadowsUseCustom(true); };
    auto moneyFlat = [](T* B) { B->SetMoneyFlat(true); };
    // A value in this table has to differ from what the button has after Dress and Prepare, and
    // the difference has to be visible at rest. An entry that changes nothing on screen belongs in
    // PushButtonPlainSetters, because the drawing check expects the loop to show something new.
    return {
        {"SetCaption", none, [](T* B) { B->SetCaption(u"Sturm"); }},
        {"SetLayout", none, [](T* B) { B->SetLayout(blGlyphTop); }},
        {"SetMargin", none, [](T* B) { B->SetMargin(2); }},
        {"SetSpacing", none, [](T* B) { B->SetSpacing(9); }},
        {"SetGlyph", none, [](T* B) { B->SetGlyph(nullptr); }},
        {"SetShowText", none, [](T* B) { B->SetShowText(false); }},
        {"SetFlat", none, [](T* B) { B->SetFlat(true); }},
        {"SetOldStyled", none, [](T* B) { B->SetOldStyled(true); }},
        {"SetThinFrame", [](T* B) { B->SetOldStyled(true); }, [](T* B) { B->SetThinFrame(true); }},
        {"SetShowBorder", none, [](T* B) { B->SetShowBorder(false); }},
        {"SetUseArrow", none, [](T* B) { B->SetUseArrow(true); }},
        {"SetDown", [](T* B) { B->SetGroupIndex(3); }, [](T* B) { B->SetDown(true); }},
        {"SetIsHTML", [](T* B) { B->SetCaption(u"<b>Go</b>"); }, [](T* B) { B->SetIsHTML(true); }},
        {"SetLinkColor", html, [](T* B) { B->SetLinkColor(clRed); }},
        {"SetLinkStyle", html, [](T* B) { B->SetLinkStyle(TFontStyles{fsBold}); }},
        {"SetShadowsUseCustom", none, [](T* B) { B->SetShadowsUseCustom(true); }},
        {"SetShadowBtnHighlight", custom, [](T* B) { B->SetShadowBtnHighlight(clRed); }},
        {"SetMoneyFlat", none, [](T* B) { B->SetMoneyFlat(true); }},
        {"SetMoneyFlatInactiveColor", moneyFlat, [](T* B) { B->SetMoneyFlatInactiveColor(clRed); }},
        {"SetTextDrawType", none, [](T* B) { B->SetTextDrawType(tdtRaised); }},
        {"SetBackground", none, [](T* B) { B->SetBackground(Picture().get()); }},
        {"SetDownBackground",
         [](T* B) {
             // The button is made a switch so that it can stay down without a group, and is put
             // down because the picture set next belongs to the down state.
             B->SetIsSwitch(true);
             B->SetDown(true);
         },
         [](T* B) { B->SetDownBackground(Picture().get()); }},
    };
}

// The setters of both push buttons whose change does not show in the look at rest.
template <typename T> std::vector<TSetter<T>> PushButtonPlainSetters() {
    auto none = [](T*) {};
    // These entries reach the report check through AllSetters and are kept out of the drawing
    // check, which would wait for a change on screen that does not come.
    return {
        {"SetAlignment", none, [](T* B) { B->SetAlignment(taLeftJustify); }},
        {"SetShadowBtnDkShadow", none, [](T* B) { B->SetShadowBtnDkShadow(clRed); }},
        {"SetAdjustSpaceForGlyph", none, [](T* B) { B->SetAdjustSpaceForGlyph(false); }},
        {"SetImageIsAlphaBlended", none, [](T* B) { B->SetImageIsAlphaBlended(true); }},
        {"SetGroupIndex", none, [](T* B) { B->SetGroupIndex(4); }},
        {"SetAllowAllUp", none, [](T* B) { B->SetAllowAllUp(true); }},
        {"SetIsSwitch", none, [](T* B) { B->SetIsSwitch(true); }},
        {"SetCancel", none, [](T* B) { B->SetCancel(true); }},
        {"SetModalResult", none, [](T* B) { B->SetModalResult(mrOk); }},
        {"SetPopupPlace", none, [](T* B) { B->SetPopupPlace(ppRight); }},
        {"SetDisableAutoPopup", none, [](T* B) { B->SetDisableAutoPopup(true); }},
        {"SetDownSound", none, [](T* B) { B->SetDownSound("Down"); }},
        {"SetClickSound", none, [](T* B) { B->SetClickSound("Click"); }},
        {"SetMoneyFlatActiveColor", none, [](T* B) { B->SetMoneyFlatActiveColor(clRed); }},
        {"SetHint", none, [](T* B) { B->SetHint(u"Sturm"); }},
    };
}

// Every setter of a push button of class T (its look setters and its plain ones) with Own added.
template <typename T> std::vector<TSetter<T>> AllSetters(const std::vector<TSetter<T>>& Own) {
    // The order is look setters, plain setters, then Own. It does not affect the results, as the
    // loop that runs them makes a new button for each.
    std::vector<TSetter<T>> all = PushButtonLookSetters<T>();
    for (const auto& list : {PushButtonPlainSetters<T>(), Own})
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

// The looks of a push button of class T that a paint is checked in, one after the other.
template <typename T> std::vector<std::pair<const char*, std::function<void(T*)>>> PushButtonLooks() {
    // One button goes through these looks in order, and what a look sets stays until a later one
    // undoes it. The glyph strip, for example, is kept to the end, and flat and money flat also
    // hold for the two caption looks after them. Moving or removing an entry therefore changes
    // what the later ones test.
    return {
        {"at rest", [](T*) {}},
        {"with a glyph strip",
         [](T* B) {
             // The strip is gone when this function returns, before the button is painted.
             TBitmap strip;
             ClPushButtonFixtures::FillGlyphStrip(strip);
             B->SetGlyph(&strip);
         }},
        {"under the mouse", [](T* B) { B->Perform(CM_MOUSEENTER, 0, 0); }},
        {"group button down",
         [](T* B) {
             // Ends the hot state of the look before, so that the button is down without the mouse
             // over it.
             B->Perform(CM_MOUSELEAVE, 0, 0);
             B->SetGroupIndex(1);
             B->SetDown(true);
         }},
        {"a switch down, with its arrow part",
         [](T* B) {
             // Takes the button out of group 1 before it becomes a switch; it is then put down
             // again as a switch, not as a member of a group.
             B->SetGroupIndex(0);
             B->SetIsSwitch(true);
             B->SetDown(true);
             B->SetUseArrow(true);
         }},
        {"disabled",
         [](T* B) {
             // Released before it is disabled, so this look is disabled and up. It is still a
             // switch with an arrow part.
             B->SetDown(false);
             B->SetEnabled(false);
         }},
        {"flat and money flat",
         [](T* B) {
             B->SetEnabled(true);
             B->SetFlat(true);
             B->SetMoneyFlat(true);
         }},
        {"an HTML caption with a picture",
         [](T* B) {
             // The picture is asked for through OnImageNeeded, so a test that uses these looks
             // sets that handler beforehand.
             B->SetCaption(u"<img src=flag> <b>Gale</b> <a href=x>warning</a>");
             B->SetIsHTML(true);
         }},
        {"a multi-line caption, transparent",
         [](T* B) {
             // HTML is turned off before the new caption is set, so the line break is taken as
             // plain text and gives two lines.
             B->SetIsHTML(false);
             B->SetCaption(u"Gale\r\nwarning");
             B->SetTransparent(true);
         }},
    };
}

} // namespace

// ----- The popup button ------------------------------------------------------------------------------

TEST_F(ClButtonPartsTest, APopupButtonsPaintKeepsEveryPart) {
    auto* b = Add<TClPopupButton>(10, 10, 120, 40);
    auto picture = Picture();
    b->SetOnImageNeeded([&](TObject*, const TClFString&, TBitmap*& Image) { Image = picture.get(); });
    // Set ahead of the later look that gives the button the focus.
    b->SetTabStop(true);
    Show();
    auto looks = PushButtonLooks<TClPopupButton>();
    looks.emplace_back("focused, the default with its frame", [](TClPopupButton* B) {
        // Undoes the transparency left by the last shared look, so that the frames are drawn on an
        // opaque face.
        B->SetTransparent(false);
        B->SetDefault(true);
        B->SetDrawDefaultFrame(true);
        B->SetDrawFocusFrame(true);
        B->SetFocus();
    });
    // Needs the focused button of the look before. No key-up is sent, so the face is still held
    // down when the paint is checked.
    looks.emplace_back("Space holding the face down",
                       [](TClPopupButton* B) { B->Perform(WM_KEYDOWN, VK_SPACE, 0); });
    for (const auto& [name, look] : looks) {
        SCOPED_TRACE(name);
        look(b);
        Pump();
        // The parts are compared in three sets, each around a paint of its own: the button's own,
        // those of its button base and those of its theme base. The loop has run before, so the
        // look is settled when the first comparison begins.
        EXPECT_TRUE(ControlTest::PaintKeepsParts(b, b->GetParts()));
        EXPECT_TRUE(ControlTest::PaintKeepsParts(b, b->GetButtonParts()));
        EXPECT_TRUE(ControlTest::PaintKeepsParts(b, b->GetThemeParts()));
    }
}

TEST_F(ClButtonPartsTest, APopupButtonsSettersDrawNothingInsideTheCall) {
    auto setters = PushButtonLookSetters<TClPopupButton>();
    // Being the default shows through the frame, so the frame is switched on in Prepare.
    setters.push_back({"SetDefault", [](TClPopupButton* B) { B->SetDrawDefaultFrame(true); },
                       [](TClPopupButton* B) { B->SetDefault(true); }});
    ExpectSettersDrawnByTheLoopOnly(setters, Types::Bounds(10, 10, 120, 40), Dress<TClPopupButton>);
}

TEST_F(ClButtonPartsTest, APopupButtonsChangesInsideAPaintAreReported) {
    // The skip returns from the test body before a control is made. Without the paint check there
    // would be no reports to find, and each expectation would fail.
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto none = [](TClPopupButton*) {};
    // The face's layout step run inside a paint, and the picture its HTML caption asks for then.
    const auto imageNeeded = [](TClPopupButton* B) {
        // Answering with no picture is enough: what is tested is that the question is asked during
        // a paint, not what is drawn.
        B->SetOnImageNeeded([](TObject*, const TClFString&, TBitmap*& Image) { Image = nullptr; });
    };
    const auto layOut = [](TClPopupButton* B) {
        // The caption is set here and not in Prepare. The loop runs after Prepare and could lay
        // the face out then, which would leave LayOutWhole nothing to do inside the paint.
        B->SetCaption(u"<img src=flag> Gale");
        B->SetIsHTML(true);
        ControlTest::LayOutWhole(B);
    };
    // The last two entries make the same change but look for different reports: one for the layout
    // step itself, one for the picture question asked during it.
    const auto setters = AllSetters<TClPopupButton>({
        {"SetDefault", none, [](TClPopupButton* B) { B->SetDefault(true); }},
        {"SetShowFocus", none, [](TClPopupButton* B) { B->SetShowFocus(false); }},
        {"layout", imageNeeded, layOut},
        {"OnImageNeeded", imageNeeded, layOut},
    });
    ExpectSettersReported(setters, Types::Bounds(10, 10, 120, 40), "TClPopupButton");
}

// The setters both push buttons run through their shared core, made while another control paints: each
// is reported under its name and the button's class, and so is every call it makes (an invalidation, a
// change of another button of its group), none unnamed.
template <typename T> void ExpectCoreSettersNamed(TForm* Form, const char* Class) {
    // The helper's controls, lists and menus are owned by the form and are freed with it. The
    // caller shows the form first.
    auto* painting = new ControlTest::TChangeInPaint(Form);
    painting->SetParent(Form);
    painting->SetBounds(270, 10, 40, 40);
    auto* images = new TImageList(Form);
    // The size is set before the pictures are added and matches their 16 x 16. Two pictures are
    // added so that SetImageIndex(1) names one that exists.
    images->SetSize(16, 16);
    images->Add(Picture().get(), nullptr);
    images->Add(Picture().get(), nullptr);
    auto* menu = new TPopupMenu(Form);
    auto* sounds = new TClSoundMap(Form);
    auto* other = new T(Form);
    other->SetParent(Form);
    other->SetBounds(10, 60, 80, 30);
    // A button of group 5 that is down gives SetDown on a new button of that group another button
    // to change. SetDown stands behind the other group entries in the table, so they still find
    // this one down.
    other->SetGroupIndex(5);
    other->SetDown(true);
    // An icon with nothing loaded will do, as the test is about the name of the call. It outlives
    // the buttons that are given it, because they are deleted inside the loop.
    TIcon icon;
    const auto none = [](T*) {};
    // Puts the image list into use first, so that a new index or a list for another state concerns
    // what the button shows.
    const auto imageList = [images](T* B) {
        B->SetImages(images);
        B->SetUseImageList(true);
    };
    // Unlike in the look table, a change need not be visible here: SetThinFrame runs without the
    // old style that PushButtonLookSetters prepares for it.
    std::vector<TSetter<T>> setters = {
        {"SetFlat", none, [](T* B) { B->SetFlat(true); }},
        {"SetOldStyled", none, [](T* B) { B->SetOldStyled(true); }},
        {"SetThinFrame", none, [](T* B) { B->SetThinFrame(true); }},
        {"SetGroupIndex", [](T* B) { B->SetDown(false); }, [](T* B) { B->SetGroupIndex(5); }},
        {"SetAllowAllUp", [](T* B) { B->SetGroupIndex(5); }, [](T* B) { B->SetAllowAllUp(true); }},
        {"SetGlyph", none, [](T* B) { B->SetGlyph(Picture().get()); }},
        {"SetNumGlyphs", none, [](T* B) { B->SetNumGlyphs(2); }},
        {"SetIcon", none, [&icon](T* B) { B->SetIcon(&icon); }},
        {"SetUseIcon", none, [](T* B) { B->SetUseIcon(true); }},
        {"SetImageIndex", imageList, [](T* B) { B->SetImageIndex(1); }},
        {"SetUseImageList", [images](T* B) { B->SetImages(images); },
         [](T* B) { B->SetUseImageList(false); }},
        {"SetImages", none, [images](T* B) { B->SetImages(images); }},
        {"SetHotImages", imageList, [images](T* B) { B->SetHotImages(images); }},
        {"SetDownImages", imageList, [images](T* B) { B->SetDownImages(images); }},
        {"SetDisabledImages", imageList, [images](T* B) { B->SetDisabledImages(images); }},
        {"SetPullDownMenu", none, [menu](T* B) { B->SetPullDownMenu(menu); }},
        {"SetSoundMap", none, [sounds](T* B) { B->SetSoundMap(sounds); }},
        {"SetIsHTML", none, [](T* B) { B->SetIsHTML(true); }},
        {"SetLinkColor", [](T* B) { B->SetIsHTML(true); }, [](T* B) { B->SetLinkColor(clRed); }},
        {"SetLinkStyle", [](T* B) { B->SetIsHTML(true); },
         [](T* B) { B->SetLinkStyle(TFontStyles{fsBold}); }},
        {"SetDown", [](T* B) { B->SetGroupIndex(5); }, [](T* B) { B->SetDown(true); }},
    };
    // The popup button's HTML caption has a menu of its own for its links.
    if constexpr (std::is_same_v<T, TClPopupButton>)
        setters.push_back({"SetLinkPopupMenu", none, [menu](T* B) { B->SetLinkPopupMenu(menu); }});
    for (const TSetter<T>& s : setters) {
        SCOPED_TRACE(s.Name);
        T* b = new T(Form);
        b->SetParent(Form);
        b->SetBounds(10, 10, 120, 40);
        Dress(b);
        s.Prepare(b);
        // Drains the loop so that the calls made by Dress and Prepare are over before the reports
        // are gathered.
        GuiTest::PumpUntilIdle();
        const std::vector<std::string> reports =
            ControlTest::ReportsOfChangeInPaint(painting, [&] { s.Set(b); });
        // Stricter than Reported, which is content with finding one text: here the calls a setter
        // makes in turn have to carry its name too, as in "SetDown of TClPopupButton" for the
        // change of the other button in group 5.
        EXPECT_TRUE(ControlTest::WindowCallsNamed(reports, std::string(s.Name) + " of " + Class));
        // Also takes the button out of group 5, so that the next one meets just the button made
        // before the loop.
        delete b;
        GuiTest::PumpUntilIdle();
    }
}

TEST_F(ClButtonPartsTest, EveryCoreSetterOfAPopupButtonNamesWhatItChangesInAPaint) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    Show();
    ExpectCoreSettersNamed<TClPopupButton>(Form, "TClPopupButton");
}

TEST_F(ClButtonPartsTest, EveryCoreSetterOfAGraphicButtonNamesWhatItChangesInAPaint) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    Show();
    ExpectCoreSettersNamed<TClGraphicButton>(Form, "TClGraphicButton");
}

// The program gives the pictures of an HTML caption when the face is laid out; painting the face
// (its window and a copy of it) asks for none, and draws the picture it was given.
TEST_F(ClButtonPartsTest, AnHTMLCaptionsPicturesAreAskedWhenTheFaceIsLaidOut) {
    auto* b = Add<TClPopupButton>(10, 10, 120, 40);
    auto picture = Picture();
    int asked = 0;
    b->SetOnImageNeeded([&](TObject*, const TClFString& Src, TBitmap*& Image) {
        EXPECT_EQ(Src, u"flag");
        ++asked;
        Image = picture.get();
    });
    // The picture is the whole caption, so no text can add to or cover the red pixels counted
    // below.
    b->SetCaption(u"<img src=flag>");
    b->SetIsHTML(true);
    Show();
    // Showing the form may already have laid the face out, so the count is read after this call
    // and is expected to be at least 1, not exactly 1.
    ControlTest::LayOutWhole(b);
    const int laidOut = asked;
    EXPECT_GE(laidOut, 1);
    ControlTest::PaintWhole(b);
    // Compared with the saved count and not with a fixed number, so it fails on a question asked
    // by the paint and on no other.
    EXPECT_EQ(asked, laidOut) << "the paint asked for the picture";
    int red = 0;
    const GuiTest::TPixels shown = ControlTest::Client(b);
    for (uint32_t px : shown.Data)
        red += px == ControlTest::Rgb(clRed);
    // An exact count also shows that the picture is drawn unscaled and unclipped: the red square
    // of Picture() is 10 pixels wide and 10 high.
    EXPECT_EQ(red, 10 * 10) << "the picture the layout was given";
}

// ----- The graphic button ----------------------------------------------------------------------------

TEST_F(ClButtonPartsTest, AGraphicButtonsPaintKeepsEveryPart) {
    auto* b = Add<TClGraphicButton>(10, 10, 120, 40);
    auto picture = Picture();
    b->SetOnImageNeeded([&](TObject*, const TClFString&, TBitmap*& Image) { Image = picture.get(); });
    Show();
    auto looks = PushButtonLooks<TClGraphicButton>();
    // The ampersand marks T as the shortcut letter, which gives the setting something to show.
    // HTML is already off from the last shared look.
    looks.emplace_back("shortcuts shown", [](TClGraphicButton* B) {
        B->SetCaption(u"&Tools");
        B->SetShortcutsEnabled(true);
    });
    for (const auto& [name, look] : looks) {
        SCOPED_TRACE(name);
        look(b);
        Pump();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(b, b->GetParts()));
    }
}

TEST_F(ClButtonPartsTest, AGraphicButtonsSettersDrawNothingInsideTheCall) {
    auto setters = PushButtonLookSetters<TClGraphicButton>();
    // The caption needs a marked letter, or turning the shortcuts on would change nothing on
    // screen.
    setters.push_back({"SetShortcutsEnabled", [](TClGraphicButton* B) { B->SetCaption(u"&Tools"); },
                       [](TClGraphicButton* B) { B->SetShortcutsEnabled(true); }});
    // A yellow face stands out from the form behind it, so the step to transparent is visible.
    setters.push_back({"SetTransparent", [](TClGraphicButton* B) { B->SetColor(clYellow); },
                       [](TClGraphicButton* B) { B->SetTransparent(true); }});
    ExpectSettersDrawnByTheLoopOnly(setters, Types::Bounds(10, 10, 120, 40), Dress<TClGraphicButton>);
}

TEST_F(ClButtonPartsTest, AGraphicButtonsChangesInsideAPaintAreReported) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto none = [](TClGraphicButton*) {};
    const auto setters = AllSetters<TClGraphicButton>({
        {"SetShortcutsEnabled", none, [](TClGraphicButton* B) { B->SetShortcutsEnabled(true); }},
        {"SetTransparent", none, [](TClGraphicButton* B) { B->SetTransparent(true); }},
        {"SetUseXPThemes", none, [](TClGraphicButton* B) { B->SetUseXPThemes(false); }},
        {"layout", none,
         [](TClGraphicButton* B) {
             // The new spacing makes the layout out of date inside the paint, so LayOutWhole has
             // work to do. This call is reported as well, but the entry looks for the "layout"
             // text.
             B->SetSpacing(9);
             ControlTest::LayOutWhole(B);
         }},
    });
    ExpectSettersReported(setters, Types::Bounds(10, 10, 120, 40), "TClGraphicButton");
}

// ----- The circular speed button ---------------------------------------------------------------------

namespace {

// The speed button's setters that change its look at rest.
std::vector<TSetter<TClSpeedButton>> SpeedButtonLookSetters() {
    auto none = [](TClSpeedButton*) {};
    // The disabled picture shows on a disabled button, and the transparent colour needs a picture
    // that contains it, hence the olive-rimmed one. SetTransparent relies on the yellow colour the
    // drawing test dresses the button in.
    return {
        {"SetNormalImage", none, [](TClSpeedButton* B) { B->SetNormalImage(Picture().get()); }},
        {"SetDisabledImage", [](TClSpeedButton* B) { B->SetEnabled(false); },
         [](TClSpeedButton* B) { B->SetDisabledImage(Picture().get()); }},
        {"SetTransparentColor", [](TClSpeedButton* B) { B->SetNormalImage(Picture().get()); },
         [](TClSpeedButton* B) { B->SetTransparentColor(clOlive); }},
        {"SetFlat", none, [](TClSpeedButton* B) { B->SetFlat(true); }},
        {"SetTransparent", none, [](TClSpeedButton* B) { B->SetTransparent(false); }},
    };
}

// Its setters whose change does not show at rest.
std::vector<TSetter<TClSpeedButton>> SpeedButtonPlainSetters() {
    auto none = [](TClSpeedButton*) {};
    // Pictures for the hovered and pressed states, and the pull-down settings, leave a resting
    // button as it is, so these entries go to the report check alone.
    return {
        {"SetMouseInImage", none, [](TClSpeedButton* B) { B->SetMouseInImage(Picture().get()); }},
        {"SetPressedImage", none, [](TClSpeedButton* B) { B->SetPressedImage(Picture().get()); }},
        {"SetAutoSize", [](TClSpeedButton* B) { B->SetAutoSize(false); },
         [](TClSpeedButton* B) { B->SetAutoSize(true); }},
        {"SetDrawEdge", none, [](TClSpeedButton* B) { B->SetDrawEdge(true); }},
        {"SetPullDownBtn", none, [](TClSpeedButton* B) { B->SetPullDownBtn(mbRight); }},
        {"SetPullDownInterval", none, [](TClSpeedButton* B) { B->SetPullDownInterval(50); }},
        {"SetPullDownEnabled", none, [](TClSpeedButton* B) { B->SetPullDownEnabled(true); }},
    };
}

} // namespace

TEST_F(ClButtonPartsTest, ASpeedButtonsPaintKeepsEveryPart) {
    auto* b = Add<TClSpeedButton>(10, 10, 20, 20);
    b->SetNormalImage(Picture().get());
    b->SetPressedImage(Picture().get());
    b->SetTransparentColor(clOlive);
    Show();
    // As with the push buttons, one button passes through these looks in order and keeps what the
    // earlier ones set.
    const std::vector<std::pair<const char*, std::function<void()>>> looks = {
        {"at rest", [] {}},
        {"mouse in", [b] { b->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(12, 12)); }},
        {"pressed, flat with its edge",
         [b] {
             // The point (12, 12) lies inside the 20 x 20 button, and the move says that the left
             // button is held.
             b->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(12, 12));
             b->SetFlat(true);
             b->SetDrawEdge(true);
         }},
        {"opaque, disabled",
         [b] {
             // The pointer leaves first, so that the disabled look is not mixed with the hovered
             // or pressed one. Flat and the edge stay on.
             b->Perform(CM_MOUSELEAVE, 0, 0);
             b->SetTransparent(false);
             b->SetEnabled(false);
         }},
    };
    for (const auto& [name, look] : looks) {
        SCOPED_TRACE(name);
        look();
        Pump();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(b, b->GetParts()));
    }
}

TEST_F(ClButtonPartsTest, ASpeedButtonsSettersDrawNothingInsideTheCall) {
    ExpectSettersDrawnByTheLoopOnly(SpeedButtonLookSetters(), Types::Bounds(10, 10, 25, 25),
                                    std::function<void(TClSpeedButton*)>([](TClSpeedButton* B) {
                                        // With automatic sizing off, the button keeps its 25 x 25
                                        // when a 16 x 16 picture is set, so the check sees the
                                        // picture change and not a new size.
                                        B->SetAutoSize(false);
                                        B->SetColor(clYellow);
                                    }));
}

TEST_F(ClButtonPartsTest, ASpeedButtonsChangesInsideAPaintAreReported) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto setters = SpeedButtonLookSetters();
    const auto plain = SpeedButtonPlainSetters();
    setters.insert(setters.end(), plain.begin(), plain.end());
    // Added here and not in the shared lists because the new menu needs the test's form as its
    // owner, which frees it later.
    setters.push_back({"SetPullDownMenu", [](TClSpeedButton*) {},
                       [this](TClSpeedButton* B) { B->SetPullDownMenu(new TPopupMenu(Form)); }});
    setters.push_back({"layout", [](TClSpeedButton*) {},
                       [](TClSpeedButton* B) {
                           // Grows the button from 20 x 20 to 30 x 30 inside the paint, so that
                           // the layout run next has a changed size to work on.
                           B->SetBounds(10, 10, 30, 30);
                           ControlTest::LayOutWhole(B);
                       }});
    ExpectSettersReported(setters, Types::Bounds(10, 10, 20, 20), "TClSpeedButton");
}

} // namespace clpopbtn_parts_test
