// The HTML renderer's parser: entities, spaces, tags and their attributes, fonts and colours, lines
// and lists, images and rules, links, the plain text, word wrap, malformed and refused texts.
#include "controls/foundation/htmlrender.h"
#include "tests/controls/foundation/htmlrender_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace htmlrender_parse_test {

using namespace HtmlTest;
using Strings = std::vector<std::string>;

namespace {

// Feeds small HTML texts to one renderer per test and compares the items it builds with a
// written-out list. Most tests go through Parse, which fills the renderer's current data, checks
// the shared invariants and returns that same data object by reference. A second Parse refills the
// object, so item pointers taken from an earlier result must be read before it. Describe and Runs
// turn the data into comparable lists, and tests that need a null current data, another data
// object or a refused text call the renderer directly.
class HtmlParse : public ::testing::Test {
protected:
    // Parses into the renderer's own data and checks what every parse must leave.
    TClHTMLData& Parse(const std::u16string& Text, int32_t MaxWidth = 0, bool AutoWrap = false) {
        // The current data is dereferenced right after this call, so Parse may only be used while
        // some data is current.
        R.PrepareText(Text, MaxWidth, AutoWrap);
        TClHTMLData& d = *R.GetCurrentData();
        ExpectInvariants(d);
        return d;
    }
    // The runs' texts.
    Strings Texts(const std::u16string& Text) {
        // The texts are copied out as UTF-8, so the list stays valid after the next parse and a
        // failed comparison prints readably.
        Strings v;
        for (const TClHTMLItem* r : Runs(Parse(Text)))
            v.push_back(Codepages::WideToUtf8(r->Text));
        return v;
    }
    // A handler or default set on the renderer lasts to the end of the test that set it, as gtest
    // builds a new fixture object for the next one.
    TClHTMLRender R;
};

// Each row must come out as a single run, so an entity, known or not, does not split the text
// around it. Typed blanks collapse to one while two nbsp entities keep their width. A carriage
// return vanishes together with a line feed right behind it, but a lone line feed and a tab stay.
// The row with the embedded null passes its length, 4 + 1 + 4 = 9, because the plain constructor
// would itself stop at the null and the row would prove nothing about the parser.
TEST_F(HtmlParse, EntitiesAndSpaces) {
    struct {
        std::u16string Text;
        Strings Runs;
    } cases[] = {
        {u"a&amp;b", {"a&b"}},
        {u"a &foo; b", {"a b"}}, // an unknown entity gives nothing
        {u"a & b", {"a & b"}},   // "&" that starts no entity is a character
        {u"a&b", {"a&b"}},
        {u"Fish & Chips; Beer", {"Fish & Chips; Beer"}}, // a blank is no part of an entity name
        {u"tail &", {"tail &"}},
        {u"x&nbsp;&nbsp;y", {"x  y"}},
        {u"x   y", {"x y"}},
        {u" lead", {" lead"}},
        {u"&#65;&#66;", {"AB"}},
        {u"a&#32;&#32;b", {"a b"}}, // code 32 follows the space rule
        {u"a&#zz;b", {"a b"}},      // a code that does not read is a space
        {u"&lt;b&gt; &QUOT;q&quot;", {"<b> \"q\""}},
        {u"&euro;&sect;&reg;&copy;&para;&trade;", {"\u20AC\u00A7\u00AE\u00A9\u00B6\u2122"}},
        {u"&EURO;", {"\u20AC"}},
        {u"one\r\ntwo\rthree\nfour\tfive", {"onetwothree\nfour\tfive"}},
        {std::u16string(u"stop\0here", 9), {"stop"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts(c.Text), c.Runs) << Codepages::WideToUtf8(c.Text);
}

// One closing tag ends a style however often it was opened: after two b tags and one closer, "y"
// is already plain. Closers may also cross, as in "bi" then "i", where ending bold leaves italic
// on. Text on both sides of an ignored tag joins into one run, which is why "y" and "z" come back
// as "yz".
TEST_F(HtmlParse, StylesSwitchOnAndOffWithoutCounting) {
    TClHTMLData& d =
        Parse(u"<B>bold</b> plain<b><b>x</b>y<s>z</s><b><i>bi</b>i</i>n<u>u</u><strikeout>s</strikeout>");
    auto runs = Runs(d);
    // The loop below indexes both lists in step, so a wrong count has to stop the test here.
    ASSERT_EQ(runs.size(), 9u);
    struct {
        const char* Text;
        TFontStyles Style;
    } expected[] = {{"bold", {fsBold}},
                    {" plain", {}},
                    {"x", {fsBold}},
                    {"yz", {}}, // "s" is no tag of the subset
                    {"bi", {fsBold, fsItalic}},
                    {"i", {fsItalic}},
                    {"n", {}},
                    {"u", {fsUnderline}},
                    {"s", {fsStrikeOut}}};
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(Codepages::WideToUtf8(runs[i]->Text), expected[i].Text);
        EXPECT_EQ(runs[i]->FontStyle, expected[i].Style) << expected[i].Text;
    }
}

// The html tag, the unknown tag, the comment with the markup inside it and the stray paragraph
// closer leave no item and do not split the run, so "!", "." and "k" arrive as one run, '!.k', at
// index 4.
TEST_F(HtmlParse, SubscriptSuperscriptAndUnknownTags) {
    TClHTMLData& d =
        Parse(u"H<sub>2</sub>O x<sup>2</sup><html><unknown a=1>!<!-- <b>not</b> -->.</p><a>k</a>");
    EXPECT_EQ(Describe(d), (Strings{"para", "'H'", "'2'", "'O x'", "'2'", "'!.k'"}));
    auto runs = Runs(d);
    EXPECT_TRUE(runs[1]->GetIsSub());
    EXPECT_FALSE(runs[1]->GetIsSuper());
    EXPECT_FALSE(runs[2]->GetIsSub());
    EXPECT_TRUE(runs[3]->GetIsSuper());
    EXPECT_FALSE(runs[4]->GetIsLink()) << "an a tag without attributes is no link";
    // These parses refill the data that d and runs refer to, so they come after the last use of
    // both.
    EXPECT_EQ(Describe(Parse(u"a<b")), (Strings{"para", "'a'"})) << "a tag cut off by the end is dropped";
    EXPECT_EQ(Describe(Parse(u"a<!-- open")), (Strings{"para", "'a'"}));
}

// A TColor keeps red in its low byte, so the text's #FF0000 is expected as 0x0000FF and #000080 as
// clNavy. ColorCount follows the nesting of colour-setting font tags: it goes 1, 2, 1, 0 over the
// runs r, g, r, d. A colour that does not read leaves the default colour but still counts, as the
// runs "u" and "z" show.
TEST_F(HtmlParse, FontColoursAndColourCount) {
    TClHTMLData& d =
        Parse(u"<font color=#FF0000>r<font bgcolor=#00FF00>g</font>r</font>d"
              u"<font color=red>n</font><font color='#0000FF'>q</font><font color=clAqua>c</font>"
              u"<font color=nonsense>u</font><font color=#zz>z</font><font color=#000080>s</font>e");
    auto runs = Runs(d);
    ASSERT_EQ(runs.size(), 11u);
    struct {
        TColor Color, Bg;
        int32_t Count;
    } expected[] = {{0x0000FF, clNone, 1},     {0x0000FF, 0x00FF00, 2},   {0x0000FF, clNone, 1},
                    {clWindowText, clNone, 0}, {clRed, clNone, 1},        {0xFF0000, clNone, 1},
                    {clAqua, clNone, 1},       {clWindowText, clNone, 1}, {clWindowText, clNone, 1},
                    {clNavy, clNone, 1},       {clWindowText, clNone, 0}};
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i]->FontColor, expected[i].Color) << i;
        EXPECT_EQ(runs[i]->FontBgColor, expected[i].Bg) << i;
        EXPECT_EQ(runs[i]->ColorCount, expected[i].Count) << i;
    }
    // A font tag whose colour equals the enclosing one still counts for its runs only.
    auto same = Runs(Parse(u"<font color=#FF0000>a<font color=red>b</font>c</font>d"));
    ASSERT_EQ(same.size(), 4u);
    EXPECT_EQ(same[1]->ColorCount, 2);
    EXPECT_EQ(same[2]->ColorCount, 1);
    EXPECT_EQ(same[3]->ColorCount, 0);
}

// A signed size changes the height in force by points, an unsigned one replaces it as it stands.
// At 96 pixels per inch a point is 96/72 = 1.33 pixels, so +2 takes -11 to -13.67, rounded to -14,
// and -2 takes it to -8.33, rounded to -8. The unsigned 12 becomes a positive height, and text
// that is no number leaves -11.
TEST_F(HtmlParse, FontSizesAndFaces) {
    // The expected heights hold at this resolution only, so another one ends the test at once.
    ASSERT_EQ(Htmlrender::ScreenLogPixelsY(), 96);
    struct {
        std::u16string Size;
        int32_t Height;
    } cases[] = {{u"+2", -14}, {u"-2", -8},  {u"12", 12}, {u"'+1'", -12},
                 {u"x", -11},  {u"+x", -11}, {u"", -11}};
    for (const auto& c : cases) {
        // The "u" behind the closing tag shows that the old height returns. Two runs are expected
        // even when the size is unreadable and both look alike, so a font tag ends a run whether
        // or not it changes anything.
        auto runs = Runs(Parse(u"<font size=" + c.Size + u">t</font>u"));
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0]->FontHeight, c.Height) << Codepages::WideToUtf8(c.Size);
        EXPECT_EQ(runs[1]->FontHeight, -11);
    }
    // The nesting shows the enclosing face coming back after the inner tag, and the default face
    // after the outer one.
    auto runs = Runs(Parse(u"<font face=Arial>a<font face=\"Courier New\" name=Tahoma>b</font>c</font>d"));
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0]->FontName, u"Arial");
    EXPECT_EQ(runs[1]->FontName, u"Tahoma") << "name is read after face";
    EXPECT_EQ(runs[2]->FontName, u"Arial");
    EXPECT_EQ(runs[3]->FontName, u"MS Sans Serif");
}

TEST_F(HtmlParse, DefaultsOfTheDataStartEveryRun) {
    // The defaults belong to the data object, not to the renderer, so they are set on the data
    // that the next Parse fills, and they survive that parse.
    TClHTMLData& d = *R.GetCurrentData();
    d.DefaultFont = "Tahoma";
    d.DefaultHeight = -13;
    d.DefaultColor = clNavy;
    d.DefaultBgColor = clYellow;
    d.DefaultStyle = {fsItalic};
    auto runs = Runs(Parse(u"plain<font size=+1>big</font>"));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->FontName, u"Tahoma");
    EXPECT_EQ(runs[0]->FontHeight, -13);
    EXPECT_EQ(runs[0]->FontColor, clNavy);
    EXPECT_EQ(runs[0]->FontBgColor, clYellow);
    EXPECT_EQ(runs[0]->FontStyle, TFontStyles{fsItalic});
    // The relative size starts from the changed default: 13 + 1.33 = 14.33 pixels, rounded to -14.
    EXPECT_EQ(runs[1]->FontHeight, -14);
}

// Text without an opening p still gets a paragraph in front, but a p at the very start does not
// add a second one, and an empty text leaves no items. A rule stands between two line breaks of
// its own. The end of a list leaves one line break, which takes the place of a break already
// there. An image without a source, or with an empty one, is dropped.
TEST_F(HtmlParse, LinesParagraphsAndAlignment) {
    struct {
        std::u16string Text;
        Strings Items;
    } cases[] = {
        {u"abc", {"para", "'abc'"}},
        {u"", {}},
        {u"a<br>b<br><br>c", {"para", "'a'", "br", "'b'", "br", "br", "'c'"}},
        {u"<p>a</p><p>b", {"para", "'a'", "para", "'b'"}},
        {u"<li>first", {"para", "li", "'first'"}},
        {u"a<hr width=50>b", {"para", "'a'", "br", "hr", "br", "'b'"}},
        {u"<ul><li>a<li>b</ul>c", {"para", "ul", "li", "'a'", "li", "'b'", "br", "'c'"}},
        {u"<ul>before<li>a</ul>",
         {"para", "ul", "'before'", "li", "'a'", "br"}},          // text right after ul is kept
        {u"<ul>a<br></ul>b", {"para", "ul", "'a'", "br", "'b'"}}, // a trailing break is replaced
        {u"<img src=logo>x", {"para", "img:logo", "'x'"}},
        {u"<img>x<img src=''>", {"para", "'x'"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(Parse(c.Text)), c.Items) << Codepages::WideToUtf8(c.Text);

    TClHTMLData& d = Parse(u"<p align=center indent=10>x<br>y<p align=RIGHT>z<p align=left indent=oops>w");
    // The cast is unchecked. It is valid only for the break items at 0, 2, 4 and 6, which the
    // assertion on the item list confirms before the first use.
    auto line = [&](int32_t i) { return static_cast<TClHTMLBreakItem*>(d.Item(i)); };
    ASSERT_EQ(Describe(d), (Strings{"para", "'x'", "br", "'y'", "para", "'z'", "para", "'w'"}));
    EXPECT_EQ(line(0)->GetAlign(), 1);
    EXPECT_EQ(line(0)->Indent, 10);
    EXPECT_EQ(line(2)->GetAlign(), 1) << "a line break keeps the alignment of the line before";
    EXPECT_EQ(line(2)->Indent, 10);
    EXPECT_EQ(d.Item(3)->Indent, 10);
    // The alignment codes are 0 for left, 1 for centre and 2 for right; the value is read without
    // regard to case.
    EXPECT_EQ(line(4)->GetAlign(), 2);
    EXPECT_EQ(line(4)->Indent, 10) << "the indent carries on until it is set again";
    EXPECT_EQ(line(6)->GetAlign(), 0);
    // An indent that is given but does not read sets 0, unlike a missing one, which keeps the
    // earlier value.
    EXPECT_EQ(line(6)->Indent, 0);
    // The three paragraphs and the one br each start a line, which makes four.
    EXPECT_EQ(d.LineCount(), 4);
    EXPECT_EQ(Parse(u"").LineCount(), 0);
    EXPECT_EQ(Parse(u"abc").LineCount(), 1);
}

// The inner list's closer is followed by another li, so its break disappears, while the outer
// closer is followed by text and its break stays as item 9. Closing a level takes one step off the
// indent: the list items stand at 1, 2 and 1 steps, and "d" is back at 0.
TEST_F(HtmlParse, ListIndentsAndLevels) {
    TClHTMLData& d = Parse(u"<ul><li>a<ul><li>b</ul><li>c</ul>d");
    // The line break that "/ul" leaves is replaced by the next list item.
    ASSERT_EQ(Describe(d), (Strings{"para", "ul", "li", "'a'", "ul", "li", "'b'", "li", "'c'", "br", "'d'"}));
    // The step is read from the first ul, so the test depends on the multiples and not on the
    // renderer's actual width.
    int32_t step = d.Item(1)->Indent;
    EXPECT_GT(step, 0);
    auto li = [&](int32_t i) { return static_cast<TClHTMLBreakItem*>(d.Item(i)); };
    EXPECT_EQ(li(2)->ListLevel, 1);
    EXPECT_EQ(li(2)->ListNumber, -1);
    EXPECT_EQ(li(2)->Indent, step);
    EXPECT_EQ(li(5)->ListLevel, 2);
    EXPECT_EQ(li(5)->Indent, 2 * step);
    EXPECT_EQ(li(7)->ListLevel, 1);
    EXPECT_EQ(li(7)->Indent, step);
    EXPECT_EQ(d.Item(9)->Indent, 0);
    EXPECT_EQ(d.Item(10)->Indent, 0);
}

// A width or height in the tag wins over the picture's own, one side at a time: width=20 on the 16
// by 8 picture gives 20 by 8. A width that does not read counts as missing and gives 16 again.
// With no picture supplied, a side missing from the tag is 0.
TEST_F(HtmlParse, ImagesTakeTheirSizeFromTheTagOrThePicture) {
    TBitmap picture;
    picture.SetSize(16, 8);
    std::vector<std::u16string> asked;
    // The handler captures locals of this test while the renderer lives longer, so no text with
    // images may be parsed once the test body has returned. Leaving Image untouched means there is
    // no picture.
    R.SetOnImageNeeded([&](TObject* Sender, const TClFString& Src, TBitmap*& Image) {
        EXPECT_EQ(Sender, &R);
        asked.push_back(Src);
        if (Src == u"pic") Image = &picture;
    });
    TClHTMLData& d = Parse(u"<img src=pic><img src=pic width=20><img src=none height=5><img src=\"pic\" "
                           u"width=x height=3>");
    // The handler is asked once per tag and in text order; the name "pic" is asked for again each
    // time, and also when the tag gives a size.
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"pic", u"pic", u"none", u"pic"}));
    struct {
        uint16_t W, H;
    } expected[] = {{16, 8}, {20, 8}, {0, 5}, {16, 3}};
    // Item 0 is the paragraph in front, so the images start at 1.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.Item(i + 1)->ItemType, hitBitmap);
        EXPECT_EQ(d.Item(i + 1)->TokenWidth, expected[i].W) << i;
        EXPECT_EQ(d.Item(i + 1)->TokenHeight, expected[i].H) << i;
    }
}

// The nested b splits the first link into the runs "go " and "now", which gives six runs in all.
// The closer clears both the flag and the reference for the run " on ".
TEST_F(HtmlParse, Links) {
    TClHTMLData& d = Parse(u"see <a href=x>go <b>now</b></a> on <a href=\"two  words\" name=n>t</a>"
                           u"<a name=only>e</a>");
    auto runs = Runs(d);
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_FALSE(runs[0]->GetIsLink());
    EXPECT_TRUE(runs[1]->GetIsLink());
    EXPECT_EQ(runs[1]->LinkRef, u"x");
    EXPECT_TRUE(runs[2]->GetIsLink()) << "the link spans the nested style";
    EXPECT_EQ(runs[2]->LinkRef, u"x");
    EXPECT_FALSE(runs[3]->GetIsLink());
    EXPECT_TRUE(runs[3]->LinkRef.empty());
    EXPECT_EQ(runs[4]->LinkRef, u"two words") << "quotes keep blanks; a run of them is one";
    EXPECT_TRUE(runs[5]->GetIsLink()) << "an a tag with attributes but no href is a link to nothing";
    EXPECT_TRUE(runs[5]->LinkRef.empty());
}

// A paragraph gives two line ends, the first one of the text included, and a br gives one. The
// rule itself gives nothing: the two line ends between "y" and "z" come from the breaks around it.
// A list item gives "- " without a new line, and an image gives nothing.
TEST_F(HtmlParse, AsTextGivesThePlainText) {
    struct {
        std::u16string Text;
        std::u16string Plain;
    } cases[] = {{u"abc", u"\r\n\r\nabc"},
                 {u"", u""},
                 {u"a<br>b<p>c<li>d", u"\r\n\r\na\r\nb\r\n\r\nc- d"},
                 {u"<b>x</b><img src=i>y<hr>z", u"\r\n\r\nxy\r\n\r\nz"}};
    for (const auto& c : cases) {
        Parse(c.Text);
        EXPECT_EQ(R.AsText(), c.Plain);
    }
}

TEST_F(HtmlParse, WordWrapBreaksAtSpacesAndSplitsLongWords) {
    // The width of a run in the default font, as layout measures it.
    auto width = [&](const std::u16string& S) {
        TClHTMLItem probe(R.GetCurrentData());
        probe.Assign(R.GetCurrentData()->Item(1));
        probe.Text = S;
        return probe.GetWidth();
    };
    Parse(u"x");
    // The limit includes the blank after "beta", so the first line fits it exactly and the break
    // falls behind that blank, which stays on the first line.
    const int32_t wrapAt = width(u"alpha beta ");
    TClHTMLData& d = Parse(u"alpha beta gam del", wrapAt, true);
    EXPECT_EQ(Describe(d), (Strings{"para", "'alpha beta '", "soft", "'gam del'"}));

    Parse(u"x");
    // With room for two letters, five of them must split as 2 + 2 + 1.
    const int32_t narrow = width(u"aa");
    EXPECT_EQ(Describe(Parse(u"aaaaa", narrow, true)),
              (Strings{"para", "'aa'", "soft", "'aa'", "soft", "'a'"}))
        << "a word wider than the maximum breaks between characters, from the first line on";
    EXPECT_EQ(Describe(Parse(u"<p>aaaaa", narrow, true)),
              (Strings{"para", "'aa'", "soft", "'aa'", "soft", "'a'"}));

    TClHTMLData& centred = Parse(u"<p align=center>alpha beta gamma", wrapAt, true);
    ASSERT_EQ(Describe(centred), (Strings{"para", "'alpha beta '", "soft", "'gamma'"}));
    EXPECT_EQ(static_cast<TClHTMLBreakItem*>(centred.Item(2))->GetAlign(), 1)
        << "a soft break keeps the alignment";
    EXPECT_EQ(Describe(Parse(u"alpha beta gamma delta", 0, false)),
              (Strings{"para", "'alpha beta gamma delta'"}));
}

// Numbers a field cannot hold are clamped to its range and closers without an opener are ignored: the
// text parses, keeps everything else it says, and paints.
TEST_F(HtmlParse, MalformedNumbersAreClampedAndStrayClosersIgnored) {
    // The indent of the run after 2000 closers must still be 0, so a closer without an open list
    // may not push it below zero.
    const WideString strayClosers = [] {
        WideString s;
        for (int i = 0; i < 2000; ++i)
            s += u"</ul>";
        return s + u"x";
    }();
    // The indent must stop at its limit instead of growing by one step for each of the 2000
    // levels.
    const WideString deepLists = [] {
        WideString s;
        for (int i = 0; i < 2000; ++i)
            s += u"<ul>";
        return s + u"x";
    }();
    // Returns nullptr when no item of the kind exists. The checks dereference the result directly,
    // so each case's text must contain the kind it asks for.
    auto firstOf = [](const TClHTMLData& D, THTMLItemType Kind) -> const TClHTMLItem* {
        for (int32_t i = 0; i < D.Items->GetCount(); ++i)
            if (D.Item(i)->ItemType == Kind) return D.Item(i);
        return nullptr;
    };
    auto run = [&](const TClHTMLData& D) { return firstOf(D, hitChar); };
    // The limits come from the renderer, but the texts must still exceed them: "+1000" gives only
    // about 11 + 1333 = 1344 pixels, so a font limit raised past that needs larger numbers in the
    // cases.
    const int32_t maxFont = Htmlrender::MaxFontHeight, maxIndent = Htmlrender::MaxIndent;
    struct {
        WideString Text;
        // An empty list means that the items are not compared; the deep list case uses it because
        // it would have to name thousands of them.
        Strings Items;
        std::function<void(const TClHTMLData&)> Check;
    } cases[] = {
        {u"<img src=a width=-5>x",
         {"para", "img:a", "'x'"},
         [&](const TClHTMLData& D) { EXPECT_EQ(firstOf(D, hitBitmap)->TokenWidth, 0); }},
        {u"<img src=a width=70000 height=-1>",
         {"para", "img:a"},
         [&](const TClHTMLData& D) {
             // 70000 stops at 65535. Cutting it to 16 bits instead would leave 70000 - 65536 =
             // 4464, a plausible but wrong width.
             EXPECT_EQ(firstOf(D, hitBitmap)->TokenWidth, 0xFFFF);
             EXPECT_EQ(firstOf(D, hitBitmap)->TokenHeight, 0);
         }},
        {u"a<hr width=99999>b",
         {"para", "'a'", "br", "hr", "br", "'b'"},
         [&](const TClHTMLData& D) { EXPECT_EQ(firstOf(D, hitHR)->TokenWidth, 0xFFFF); }},
        {u"a<hr width=-3>b",
         {"para", "'a'", "br", "hr", "br", "'b'"},
         [&](const TClHTMLData& D) { EXPECT_EQ(firstOf(D, hitHR)->TokenWidth, 0) << "full width"; }},
        {u"<font size=5000>x</font>y",
         {"para", "'x'", "'y'"},
         [&](const TClHTMLData& D) {
             EXPECT_EQ(run(D)->FontHeight, maxFont);
             EXPECT_EQ(Runs(D)[1]->FontHeight, -11) << "the closing tag restores the size";
         }},
        {u"<font size=2147483647>x",
         {"para", "'x'"},
         [&](const TClHTMLData& D) { EXPECT_EQ(run(D)->FontHeight, maxFont); }},
        {u"<font size=+1000>x",
         {"para", "'x'"},
         [&](const TClHTMLData& D) { EXPECT_EQ(run(D)->FontHeight, -maxFont); }},
        {u"<font size=-2000 color=red>x",
         {"para", "'x'"},
         [&](const TClHTMLData& D) {
             // Taking away 2000 points, about 2667 pixels, carries the height from -11 through
             // zero to the positive side, so it meets the positive limit, while "+1000" meets the
             // negative one.
             EXPECT_EQ(run(D)->FontHeight, maxFont);
             EXPECT_EQ(run(D)->FontColor, clRed) << "the rest of the tag still counts";
         }},
        {u"<p indent=99999999>x",
         {"para", "'x'"},
         [&](const TClHTMLData& D) {
             // The line and the run on it both carry the indent, and both must hold the clamped
             // value.
             EXPECT_EQ(D.Item(0)->Indent, maxIndent);
             EXPECT_EQ(run(D)->Indent, maxIndent);
         }},
        {u"<p indent=-99999999>x",
         {"para", "'x'"},
         [&](const TClHTMLData& D) { EXPECT_EQ(run(D)->Indent, -maxIndent); }},
        {strayClosers, {"para", "'x'"}, [&](const TClHTMLData& D) { EXPECT_EQ(run(D)->Indent, 0); }},
        {u"<ul><li>a</ul></ul></ul>b",
         {"para", "ul", "li", "'a'", "br", "'b'"},
         [&](const TClHTMLData& D) { EXPECT_EQ(Runs(D)[1]->Indent, 0) << "one list closed, once"; }},
        {deepLists,
         {},
         [&](const TClHTMLData& D) {
             EXPECT_EQ(run(D)->Indent, maxIndent);
             EXPECT_EQ(Runs(D).size(), 1u);
         }},
    };
    TBitmap page;
    page.SetPixelFormat(pf32bit);
    page.SetSize(120, 40);
    for (const auto& c : cases) {
        // The trace is cut to 60 characters because the list cases are thousands of characters
        // long.
        SCOPED_TRACE(Codepages::WideToUtf8(c.Text.substr(0, 60)));
        TClHTMLData* d = nullptr;
        // The expectation does not stop the test when Parse throws, so the null left in d is what
        // skips the rest of this case.
        EXPECT_NO_THROW(d = &Parse(c.Text));
        if (d == nullptr) continue;
        if (!c.Items.empty()) {
            EXPECT_EQ(Describe(*d), c.Items);
        }
        c.Check(*d);
        // Painting runs the layout results through the canvas, where an extreme height, width or
        // indent could still fail after a parse that looked right.
        EXPECT_NO_THROW(R.DrawText(page.GetCanvas(), TPoint{0, 0}, TRect{0, 0, 119, 39}, clNone));
    }
}

// Only a failure while the items are built (here an image supplier that throws) refuses a text: the data
// is empty and the data current before the call stays current.
TEST_F(HtmlParse, AFailureWhileBuildingRefusesTheTextAndTheCurrentDataStays) {
    // The locals go before the fixture's renderer does, so the second data object is freed while
    // its renderer still exists.
    TClHTMLData* own = R.GetCurrentData();
    std::unique_ptr<TClHTMLData> other(R.CreateData());
    // The second data is filled first, so finding it empty after the refused text proves that the
    // old content was cleared.
    R.PrepareToData(u"kept", 0, false, other.get());
    EXPECT_EQ(R.GetCurrentData(), own) << "preparing other data leaves the current data current";
    R.PrepareText(u"current", 0, false);

    R.SetOnImageNeeded([](TObject*, const TClFString& Src, TBitmap*&) {
        if (Src == u"throw") throw EInvalidGraphic("no picture");
    });
    std::string message;
    try {
        // The "a" in front of the image is already read when the supplier throws, so half-built
        // items must be removed as well.
        R.PrepareToData(u"a<img src=throw>b", 0, false, other.get());
    } catch (const Exception& e) {
        message = e.Message();
    }
    // The supplier's own message, "no picture", is replaced by the renderer's. Had nothing been
    // thrown, message would still be empty and this would fail.
    EXPECT_EQ(message, "Mirlox HTML engine error - the text is not valid HTML");
    EXPECT_EQ(other->Items->GetCount(), 0);
    EXPECT_EQ(other->TextWidth, 0);
    EXPECT_EQ(R.GetCurrentData(), own) << "the data current before the call stays current";
    EXPECT_EQ(R.AsText(), u"\r\n\r\ncurrent");
    // Malformed HTML is no failure.
    EXPECT_NO_THROW(
        R.PrepareToData(u"<font size=zz color=# bgcolor=><p indent=><<>>&;&#;", 0, false, other.get()));
}

TEST_F(HtmlParse, DataOwnership) {
    TClHTMLData* own = R.GetOwnData();
    EXPECT_EQ(R.GetCurrentData(), own);
    // Data from CreateData is not freed by the fixture's code, so the test has to hand it back
    // through DestroyData, after which the pointer must not be used.
    TClHTMLData* a = R.CreateData();
    EXPECT_EQ(a->Render, &R);
    R.SetData(a);
    EXPECT_EQ(R.GetCurrentData(), a);
    R.DestroyData(a);
    EXPECT_EQ(R.GetCurrentData(), nullptr) << "the destroyed data was current";
    R.PrepareText(u"ignored", 0, false); // nothing current: nothing happens
    EXPECT_EQ(R.AsText(), u"");
    EXPECT_EQ(R.GetTextSize(), (TSize{0, 0}));
    // Null selects the renderer's own data again. Destroying the current data does not fall back
    // to it, so a caller has to make this call before preparing text again.
    R.SetData(nullptr);
    EXPECT_EQ(R.GetCurrentData(), own);
}

// Random tag soup: every text parses (or is refused cleanly) and leaves a consistent data.
TEST_F(HtmlParse, RandomTextsKeepTheInvariants) {
    const std::u16string pieces[] = {u"<b>",
                                     u"</b>",
                                     u"<i>",
                                     u"<font color=#ff00ff size=+1>",
                                     u"</font>",
                                     u"<br>",
                                     u"<p align=right indent=4>",
                                     u"<ul>",
                                     u"</ul>",
                                     u"<li>",
                                     u"<hr>",
                                     u"<img src=a width=3 height=4>",
                                     u"<a href=l>",
                                     u"</a>",
                                     u"<sub>",
                                     u"<sup>",
                                     u"word ",
                                     u"&amp;",
                                     u"& ",
                                     u" ",
                                     u"<",
                                     u">",
                                     u"\"",
                                     u"<!--"};
    // The seed is fixed and the numbers are taken with a plain remainder, since the standard fixes
    // the output of mt19937 but not that of its distributions. The same texts therefore come up on
    // every platform.
    const unsigned seed = 20240611;
    std::mt19937 rng(seed);
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        // Between 0 and 29 pieces are joined, so the empty text can come up too.
        int n = int(rng() % 30);
        for (int k = 0; k < n; ++k)
            text += pieces[rng() % std::size(pieces)];
        bool wrap = rng() % 2 != 0;
        // The width is drawn independently of the wrap flag, from 0 to 119, so wrapping with no
        // width or a very narrow one is covered.
        int32_t maxWidth = int32_t(rng() % 120);
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + ": " +
                     Codepages::WideToUtf8(text));
        R.PrepareText(text, maxWidth, wrap);
        ExpectInvariants(*R.GetCurrentData());
        // A fatal failure inside a helper returns only from that helper, so the loop has to ask
        // for it and stop.
        if (HasFatalFailure()) return;
    }
}

} // namespace
} // namespace htmlrender_parse_test
