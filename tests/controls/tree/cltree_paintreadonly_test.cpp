// Painting the tree only draws: for every look the tree can take, a paint of the whole control leaves
// the tree's published properties, its counts, the view's rows, positions and marks, the layout and
// every item's state, flags and main-text rectangle as they were once the rows were laid out, and every
// part of the tree, the view and the header compares equal after it; and a paint of rows already laid
// out asks the program for nothing. Changes only schedule paints: what the tree, its view and its header
// change draws nothing inside the call, and the loop shows it. An event of the tree raised while a
// window paints is reported naming the tree, unless it is one the paint raises to draw.
#include "cltree_control_fixture.h"

#include "controls/foundation/clhook.h"
#include "platform/gui/imglist.h"
#include "platform/gui/paintcheck.h"
#include "platform/gui/winmsgs.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/typinfo.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace cltree_paintreadonly_test {

using namespace ClTreeTest;

namespace {

std::string RectText(const TRect& R) {
    return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom) + ")";
}

// Every published property of an object as name=value.
void PublishedProperties(std::ostream& Out, TObject* Object) {
    for (const TPropInfo* prop : TypInfo::GetPropList(Object)) {
        Out << prop->Name << '=';
        switch (prop->Kind()) {
        case tkFloat:
            Out << double(prop->GetFloat(Object));
            break;
        case tkLString:
        case tkString:
            Out << prop->GetStr(Object);
            break;
        case tkWString: {
            WideString text = prop->GetWStr(Object);
            Out << std::string(text.begin(), text.end());
        } break;
        case tkClass:
            Out << (prop->GetObj(Object) ? "object" : "nil");
            break;
        case tkMethod:
            break;
        default:
            if (prop->GetOrd) Out << prop->GetOrd(Object);
            break;
        }
        Out << ' ';
    }
}

void CellText(std::ostream& Out, const TClCellText& Text) {
    Out << "text " << std::string(Text.Text.begin(), Text.Text.end()) << " font " << Text.Font.Name << '/'
        << Text.Font.Height << '/' << Text.Font.Style.ToBits() << " size " << Text.Size.cx << 'x'
        << Text.Size.cy << " box " << RectText(Text.Box) << " place " << RectText(Text.Place) << " format "
        << Text.Format << " shown " << Text.Shown << " html " << Text.HTML << ' ';
}

// The state that painting must leave alone, as text.
std::string Snapshot(TCustomClTree* Tree) {
    std::ostringstream out;
    PublishedProperties(out, Tree);
    const TClTreeRowState& rows = Tree->GetRowState();
    const TClTreeFrameState& frame = Tree->GetFrameState();
    out << "\nrows " << rows.LineHeight << ' ' << rows.TotalVisCount << ' ' << rows.OwnHeightCount
        << " frame " << frame.VScrollShown << frame.HScrollShown << frame.LayoutHeaderHeight
        << frame.MouseInside << frame.FormSizing << " updating " << Tree->GetUpdating()
        << " selection changed " << Tree->GetSelectionChanged() << " header "
        << Tree->GetHeader()->GetLeftPos();
    TClHook* hook = Tree->GetFormHook();
    out << " form hook " << static_cast<const void*>(hook) << ' '
        << static_cast<const void*>(hook ? hook->GetControl() : nullptr) << ' ' << (hook && hook->GetActive())
        << '\n';
    for (TClScrollBar* bar : {Tree->GetHScrollBar(), Tree->GetVScrollBar()})
        out << "bar " << bar->GetMin() << ' ' << bar->GetMax() << ' ' << bar->GetPage() << ' '
            << bar->GetPosition() << ' ' << bar->GetThumbPos() << ' ' << bar->GetVisible() << '\n';

    TClTreeView* view = Tree->GetView();
    const TClViewRows& shown = view->GetRows();
    out << "view " << shown.TopIndex << ' ' << shown.BottomIndex << ' ' << shown.LeftPosition << ' '
        << shown.HRange << " rows";
    for (int32_t i = 0; i < shown.Visible.GetCount(); ++i)
        out << ' ' << Name(static_cast<TClTreeItem*>(shown.Visible.FastGet(i)));
    const TClViewMarks& marks = view->GetMarks();
    out << "\nmarks " << Name(marks.Focused) << ' ' << Name(marks.Anchor) << ' ' << Name(marks.Hot) << ' '
        << Name(marks.DropTarget) << marks.DropAccepted << marks.HasFocus << " mouse "
        << Name(view->GetMouseState().PendingItem) << view->GetMouseState().PendingClick << " hint "
        << Name(view->GetHintState().Item) << '\n';
    const TClViewFrameState& mouseFrame = view->GetFrameState();
    out << "drag " << (view->GetDragState().Object != nullptr) << " frame "
        << view->GetMouseState().FrameSelecting << ' ' << Name(mouseFrame.StartItem) << ' '
        << mouseFrame.StartX << ' ' << mouseFrame.StartDY << ' ' << Name(mouseFrame.Item) << ' '
        << mouseFrame.X << ' ' << mouseFrame.DY << " spans";
    for (TClTreeItem* item : mouseFrame.Items)
        out << ' ' << Name(item);
    out << '\n';

    const TClTreeLayout& layout = view->GetLayout();
    out << "layout due " << view->GetParts().LayoutDue() << '\n';
    for (const TClRowLayout& row : layout.Rows) {
        out << ' ' << Name(row.Item) << " valid " << row.Valid << " row " << RectText(row.Row) << " painted "
            << RectText(row.Painted) << " cell " << RectText(row.Main.Cell) << " content "
            << RectText(row.Main.Content) << " button " << row.Main.ShowsButton << " images "
            << row.Main.Choice.Index << '/' << row.Main.Choice2.Index << " kind " << int(row.MainContent)
            << ' ';
        CellText(out, row.MainText);
        for (const TClColumnCell& cell : row.Columns) {
            out << "\n  column " << cell.Index << ' ' << RectText(cell.Cell) << ' ' << int(cell.Content)
                << ' ';
            CellText(out, cell.Text);
            if (cell.Control) {
                out << cell.Control->ClassName() << ' ';
                PublishedProperties(out, cell.Control);
            }
        }
        out << '\n';
    }
    for (int32_t i = 0; i < Tree->GetItems()->GetCount(); ++i) {
        TClTreeItem* item = Tree->GetItems()->GetItem(i);
        out << "item " << Name(item) << " text " << RectText(item->GetTextRect()) << " flags "
            << item->GetOptionFlags() << " state " << item->GetStateWord() << " selection "
            << item->GetSelectionWord() << " height " << item->GetHeightWord() << '\n';
    }
    return out.str();
}

// A 16 by 16 picture in one colour with a transparent corner.
std::unique_ptr<TBitmap> Picture(TColor Colour) {
    auto picture = std::make_unique<TBitmap>();
    picture->SetSize(16, 16);
    picture->GetCanvas()->GetBrush()->SetColor(Colour);
    picture->GetCanvas()->FillRect(TRect{0, 0, 16, 16});
    return picture;
}

class ClTreePaintReadOnly : public ControlTest::FormTest {
protected:
    ClTreePaintReadOnly() : ControlTest::FormTest(Types::Bounds(40, 40, 320, 240)) {}
    void SetUp() override {
        ControlTest::FormTest::SetUp();
        Show();
    }
    // A fresh tree 260 by 160 pixels with roots "D0".."D4", each with three children, the first expanded.
    TClTree* NewTree() {
        delete Tree;
        Tree = Add<TClTree>(10, 10, 260, 160);
        Tree->SetBorderStyle(bsNone);
        Tree->SetImages(Images.get());
        Made = FillDays(Tree, 5, 3, 3);
        Made[0]->Expand(false);
        Pump();
        return Tree;
    }

public:
    void Settle() { Pump(); }
    void AddColumns() {
        TClHeaderSections* sections = Tree->GetHeaderSections();
        const char16_t* captions[] = {u"Time", u"Size", u"Kind"};
        for (int i = 0; i < 3; ++i) {
            TClHeaderSection* section = sections->AddSection();
            section->SetText(captions[i]);
            section->SetWidth(i == 0 ? 110 : 60);
        }
        Tree->SetAutoResizeColumns(false);
        Tree->SetShowColumns(true);
        for (TClTreeItem* item : Made) {
            item->GetColText()->Add(Name(item).size() % 2 ? u"12 kB" : u"130 kB");
            item->GetColText()->Add(u"text");
        }
    }
    std::unique_ptr<TImageList> Images = SolidImages({clRed, clBlue, clLime, clYellow});
    std::unique_ptr<TBitmap> Glyphs = Picture(clTeal);
    TClTree* Tree = nullptr;
    std::vector<TClTreeItem*> Made;
};

struct TLook {
    const char* Name;
    std::function<void(TClTree* Tree, std::vector<TClTreeItem*>& Made, ClTreePaintReadOnly* Test)> Apply;
};

} // namespace

TEST_F(ClTreePaintReadOnly, EveryLookPaintsWithoutChangingTheTree) {
    const TLook looks[] = {
        {"the receiver's tree", [](TClTree* Tree, auto& Made, auto*) { Tree->SetFocused(Made[2]); }},
        {"selection, focus and dividers",
         [](TClTree* Tree, auto& Made, auto*) {
             Tree->SetHorizontalLines(true);
             Tree->SetFocused(Made[1]);
             Made[3]->SetSelected(true);
             Made[2]->SetDrawHLine(false);
         }},
        {"hidden selection without the focus",
         [](TClTree* Tree, auto& Made, auto*) {
             Tree->SetHideSelection(true);
             Tree->SetHideFocusRect(true);
             Tree->SetRowSelect(false);
             Tree->SetFocused(Made[4]);
         }},
        {"stripes and row colours",
         [](TClTree* Tree, auto& Made, auto*) {
             Tree->SetStripedItems(true);
             Made[1]->SetParentColors(false);
             Made[1]->SetRowBkColor(clAqua);
             Made[2]->SetParentColors(false);
             Made[2]->SetColor(1, clMaroon);
             Made[2]->SetColor(2, clYellow);
             Made[2]->SetUseBkColor(true);
             Tree->SetVPosition(1);
         }},
        {"borders and bars",
         [](TClTree* Tree, auto& Made, auto*) {
             Made[1]->SetBorderStyle(ibsSpace);
             Made[2]->SetBorderStyle(ibsRaised);
             Made[3]->SetBorderStyle(ibsSunken);
             Made[4]->SetBorderStyle(ibsFlat);
             Tree->SetFocused(Made[2]);
         }},
        {"bar style",
         [](TClTree* Tree, auto& Made, auto*) { Tree->SetBarStyle(true), Made[1]->SetSelected(true); }},
        {"drop marks",
         [](TClTree* Tree, auto& Made, auto*) {
             Tree->SetDragTrgDrawMode(dtdDownColorLine);
             Tree->GetView()->SetDropTarget(Made[2], true);
         }},
        {"a drop rectangle",
         [](TClTree* Tree, auto& Made, auto*) {
             Tree->SetDragTrgDrawMode(ColorRect);
             Tree->GetView()->SetDropTarget(Made[1], false);
         }},
        {"columns with dividers, a password and a select column",
         [](TClTree* Tree, auto& Made, auto* Test) {
             Test->AddColumns();
             Tree->GetHeaderSections()->GetSection(1)->SetAlignment(hsaRight);
             Tree->GetHeaderSections()->GetSection(2)->SetPassword(true);
             Tree->SetVerticalLines(true);
             Tree->SetHorizontalLines(true);
             Tree->SetRowSelect(false);
             Tree->SetSelectColumn(1);
             Tree->SetFocused(Made[1]);
         }},
        {"an owner-drawn column and a post-draw handler",
         [](TClTree* Tree, auto& Made, auto* Test) {
             Test->AddColumns();
             Tree->GetHeaderSections()->GetSection(2)->SetStyle(ElhsOwnerDraw);
             Tree->SetOnItemDraw([](TObject*, TClTreeItem*, TCanvas* Surface, const TRect& R, int32_t) {
                 Surface->GetBrush()->SetColor(clRed);
                 Surface->FillRect(R);
             });
             Tree->SetOnItemPostDraw(
                 [](TObject*, TCanvas*, TClTreeItem*, const TRect&, bool& DrawFocus) { DrawFocus = true; });
             Tree->SetFocused(Made[3]);
         }},
        {"columns scrolled under a locked section",
         [](TClTree* Tree, auto&, auto* Test) {
             Test->AddColumns();
             Tree->GetHeaderSections()->GetSection(1)->SetWidth(200);
             Tree->GetHeader()->SetLockedSection(Tree->GetHeaderSections()->GetSection(0));
             Test->Settle();
             Tree->SetHPosition(40);
         }},
        {"a gradient background",
         [](TClTree* Tree, auto&, auto*) {
             Tree->SetGradientStartColor(clRed);
             Tree->SetGradientEndColor(clBlue);
             Tree->SetBackgroundType(bgtVertGradient);
         }},
        {"check boxes and radio buttons",
         [](TClTree* Tree, auto& Made, auto*) {
             Tree->SetShowCheckboxes(true);
             for (TClTreeItem* item : Made)
                 item->SetShowCheckBox(true);
             Made[1]->SetCheckBoxType(ect3SCheckBox);
             Made[1]->SetCheckBoxState(cbGrayed);
             Made[2]->SetCheckBoxType(ectRadioButton);
             Made[2]->SetChecked(true);
             Made[3]->SetCheckBoxEnabled(false);
         }},
        {"custom check boxes and buttons",
         [](TClTree* Tree, auto& Made, auto* Test) {
             Tree->SetShowCheckboxes(true);
             Made[1]->SetShowCheckBox(true);
             Tree->SetCheckBoxGlyph(Test->Glyphs.get());
             Tree->SetCustomCheckboxes(true);
             Tree->SetPlusPicture(Test->Glyphs.get());
             Tree->SetMinusPicture(Test->Glyphs.get());
             Tree->SetLeafPicture(Test->Glyphs.get());
             Tree->SetCustomPlusMinus(true);
             Tree->SetShowLeafButton(true);
             Tree->SetPlusMinusTransparent(true);
         }},
        {"a right-aligned tree",
         [](TClTree* Tree, auto& Made, auto*) {
             Tree->SetRightAlignedTree(true);
             Tree->SetShowRoot(true);
             Tree->SetFocused(Made[2]);
         }},
        {"HTML, multi-line and struck-out items",
         [](TClTree*, auto& Made, auto*) {
             Made[1]->SetIsHTML(true);
             Made[1]->SetText(u"<html>a <b>bold</b> <a href=\"x\">link</a>");
             Made[2]->SetMultiline(true);
             Made[2]->SetText(u"two\r\nlines");
             Made[3]->SetStrikedOutLine(true);
             Made[4]->SetForceButtons(true);
             Made[5]->SetIndentAdjust(6);
         }},
        {"cell styles",
         [](TClTree* Tree, auto& Made, auto* Test) {
             Test->AddColumns();
             Made[1]->SetUseStyles(true);
             TClCellStyle* main = Made[1]->GetMainStyle();
             main->SetFontName("Sans");
             main->SetFontSize(10);
             main->SetTextColor(clNavy);
             main->SetTextBkColor(clYellow);
             main->SetUseBkColor(true);
             TClCellStyle* column = Made[1]->AddStyle();
             column->SetStyle(ElhsPictureOnly);
             column->SetPicture(Test->Glyphs.get());
             Made[2]->SetUseStyles(true);
             Made[2]->GetMainStyle()->SetOwnerColors(true);
             Tree->SetFocused(Made[1]);
         }},
        {"cell controls",
         [](TClTree* Tree, auto& Made, auto* Test) {
             Test->AddColumns();
             Tree->SetFocused(Made[1]);
             for (int row : {1, 2}) {
                 Made[row]->SetUseStyles(true);
                 for (int i = 0; i < 2; ++i)
                     Made[row]->AddStyle()->SetOwnerColors(false);
             }
             auto* box = new TClCellCheckBox(nullptr);
             box->SetCaption(u"mark");
             box->SetAllowGrayed(true);
             box->SetState(cbGrayed);
             Made[1]->GetStyles(0)->SetControl(box);
             auto* button = new TClCellButton(nullptr);
             button->SetCaption(u"Open");
             button->SetGlyph(Test->Glyphs.get());
             button->SetDown(true);
             Made[1]->GetStyles(1)->SetControl(button);
             auto* bar = new TClCellProgressBar(nullptr);
             bar->SetValue(60);
             bar->SetBorderWidth(2);
             Made[2]->GetStyles(0)->SetControl(bar);
             auto* disabled = new TClCellCheckBox(nullptr);
             disabled->SetCaption(u"off");
             disabled->SetEnabled(false);
             Made[2]->GetStyles(1)->SetControl(disabled);
         }},
        {"a virtual tree",
         [](TClTree* Tree, auto& Made, auto*) {
             Tree->SetOnVirtualTextNeeded([](TObject*, TClTreeItem* Item, int32_t Section, WideString& Text) {
                 // A virtual tree keeps no texts: the cell is named after the row.
                 Text = u"cell " + WideString(1, char16_t(u'a' + Item->GetAbsIndex())) + u" " +
                        WideString(1, char16_t(u'0' + Section + 1));
             });
             Tree->SetOnVirtualStyleNeeded([](TObject*, TClTreeItem*, int32_t, TClCellStyle* Style) {
                 Style->SetTextColor(clGreen);
                 Style->SetOwnerColors(false);
             });
             Made[1]->SetUseStyles(true);
             Tree->SetVirtualityLevel(vlTextAndStyles);
         }},
        {"a hot row and hints",
         [](TClTree* Tree, auto&, auto* Test) {
             Tree->SetRowHotTrack(true);
             GuiTest::PostMouse(Tree->GetView()->GetHandle(), WM_MOUSEMOVE, 60, 17 * 2 + 8, 0);
             Test->Settle();
         }},
        {"a long row scrolled to the right",
         [](TClTree* Tree, auto& Made, auto*) {
             Made[1]->SetText(u"a text far too long for the narrow window of this tree, so that it scrolls");
             Tree->SetHPosition(50);
         }},
        {"filtered, hidden and suppressed items",
         [](TClTree* Tree, auto& Made, auto*) {
             Made[2]->SetHidden(true);
             Tree->SetFilteredVisibility(true);
             Made[4]->SetSuppressButtons(true);
             Made[5]->SetSuppressLines(true);
             Tree->SetShowEmptyImages(true);
             Made[6]->SetImageIndex(9);
         }},
        {"a drop target and a mouse selection frame",
         [](TClTree* Tree, auto&, auto* Test) {
             Tree->SetMultiSelect(true);
             Tree->SetDragTrgDrawMode(ColorFrame);
             HWND view = Tree->GetView()->GetHandle();
             GuiTest::PostMouse(view, WM_LBUTTONDOWN, 30, 8, MK_LBUTTON);
             GuiTest::PostMouse(view, WM_MOUSEMOVE, 30, 16, MK_LBUTTON);
             GuiTest::PostMouse(view, WM_MOUSEMOVE, 60, 17 * 2 + 8, MK_LBUTTON);
             // The button comes up elsewhere: the frame runs on, and no button stays down after the test.
             GuiTest::PostMouse(Tree->GetParent()->GetHandle(), WM_LBUTTONUP, 0, 0, 0);
             Test->Settle();
             Tree->GetView()->SetDropTarget(Tree->GetItems()->GetItem(3), true);
             EXPECT_TRUE(Tree->GetView()->GetMouseState().FrameSelecting);
         }},
        {"multi-selection without the focus",
         [](TClTree* Tree, auto& Made, auto*) {
             Made[1]->SetSelected(true);
             Made[3]->SetSelected(true);
             Tree->SetHideSelection(true);
         }},
    };
    for (const TLook& look : looks) {
        SCOPED_TRACE(look.Name);
        TClTree* tree = NewTree();
        look.Apply(tree, Made, this);
        Pump();
        // Whatever a paint needs is laid out first; the paint itself then changes nothing.
        tree->GetView()->EnsureLayout();
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(tree, [tree] { return Snapshot(tree); }));
        EXPECT_FALSE(tree->GetView()->GetParts().LayoutDue());
        // Every part of the view, the tree and its header compares equal after a paint.
        EXPECT_TRUE(ControlTest::PaintKeepsParts(tree->GetView(), tree->GetView()->GetParts()));
        EXPECT_TRUE(ControlTest::PaintKeepsParts(tree, tree->GetParts()));
        EXPECT_TRUE(ControlTest::PaintKeepsParts(tree->GetHeader(), tree->GetHeader()->GetParts()));
    }
}

// The rows' images, texts and styles come from the program while the rows are laid out; a paint of
// rows that are laid out asks for none of them.
TEST_F(ClTreePaintReadOnly, APaintOfLaidOutRowsAsksTheProgramForNothing) {
    TClTree* tree = NewTree();
    AddColumns();
    int asked = 0;
    tree->SetOnItemPicDraw([&](TObject*, TClTreeItem*, int32_t&) { ++asked; });
    tree->SetOnVirtualTextNeeded([&](TObject*, TClTreeItem*, int32_t, WideString& Text) {
        ++asked;
        Text = u"virtual";
    });
    Made[1]->SetUseStyles(true);
    tree->SetOnVirtualStyleNeeded([&](TObject*, TClTreeItem*, int32_t, TClCellStyle*) { ++asked; });
    tree->SetVirtualityLevel(vlTextAndStyles);
    Made[2]->SetImageIndex(-1);
    Pump();
    tree->GetView()->EnsureLayout();
    ASSERT_GT(asked, 0);
    int before = asked;
    ControlTest::PaintNow(tree);
    EXPECT_EQ(asked, before);
    // A change of the rows lays them out again, and the program is asked again.
    Made[3]->SetText(u"changed");
    Pump();
    EXPECT_GT(asked, before);
}

// The pictures of the image tags of an item's and a section's HTML text are asked for while the rows and
// the sections are laid out, never while a window paints; the paint draws the picture given then (in
// one colour, its bottom-left pixel the transparent colour), and a paint of what is laid out asks for
// nothing.
TEST_F(ClTreePaintReadOnly, HTMLPicturesAreAskedInTheLayoutNeverInAPaint) {
    TClTree* tree = NewTree();
    AddColumns();
    TBitmap flag;
    flag.SetSize(6, 6);
    // A colour nothing else in the tree has.
    constexpr TColor ink = ControlTest::ColorOf(0x123456);
    flag.GetCanvas()->GetBrush()->SetColor(ink);
    flag.GetCanvas()->FillRect(TRect{0, 0, 6, 6});
    flag.GetCanvas()->SetPixel(0, 5, clBlue);
    int asked = 0, askedInPaint = 0;
    auto answer = [&](TObject*, const WideString& Src, TBitmap*& Image) {
        EXPECT_EQ(Src, u"flag");
        ++asked;
        askedInPaint += Paintcheck::Painting();
        Image = &flag;
    };
    tree->SetOnHTMLImageNeeded(answer);
    tree->GetHeader()->SetOnHTMLImageNeeded(answer);
    Made[1]->SetIsHTML(true);
    Made[1]->SetText(u"<html><img src=flag> gale");
    tree->GetHeaderSections()->GetSection(1)->SetText(u"<html><img src=flag> Size");
    EXPECT_EQ(ControlTest::ReportsDuring([&] { Pump(); }), std::vector<std::string>{});
    EXPECT_GE(asked, 2);
    EXPECT_EQ(askedInPaint, 0);
    auto inked = [](TWinControl* Window) {
        int n = 0;
        for (uint32_t px : ControlTest::Client(Window).Data)
            n += px == ControlTest::Rgb(ink);
        return n;
    };
    // The picture less its transparent pixel, in the row and in the section.
    EXPECT_EQ(inked(tree->GetView()), 35);
    EXPECT_EQ(inked(tree->GetHeader()), 35);
    const int laidOut = asked;
    ControlTest::PaintNow(tree);
    EXPECT_EQ(asked, laidOut) << "a paint asked for a picture";
    EXPECT_EQ(askedInPaint, 0);
}

// The view lays its rows out in the layout step of its parts: a change of the rows makes the layout
// due, the loop's paint lays it out first, a layout step run while another window paints is reported as
// the view's, and a reader finds nothing to do while no layout is due.
TEST_F(ClTreePaintReadOnly, TheViewsRowsAreLaidOutInItsPartsLayoutStep) {
    TClTree* tree = NewTree();
    AddColumns();
    Pump();
    TClTreeView* view = tree->GetView();
    EXPECT_FALSE(view->GetParts().LayoutDue()) << "the loop's paint laid the rows out";
    Made[2]->SetText(u"renamed");
    EXPECT_TRUE(view->GetParts().LayoutDue());
    Pump();
    EXPECT_FALSE(view->GetParts().LayoutDue());
    if constexpr (!Paintcheck::Enabled) return;
    auto* painting = Add<ControlTest::TChangeInPaint>(275, 10, 20, 20);
    Pump();
    // Every row laid out (the paint laid out those it painted): nothing is left to do.
    view->EnsureLayout();
    EXPECT_EQ(ControlTest::ReportsOfChangeInPaint(painting, [&] { view->EnsureLayout(); }),
              std::vector<std::string>{});
    const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(painting, [&] {
        view->InvalidateLayout();
        view->EnsureLayout();
    });
    EXPECT_TRUE(ControlTest::Reported(reports, "layout of TClTreeView while TChangeInPaint paints"));
}

// The view's paint only draws: the rows are laid out by the platform's step before a paint
// (LayOutUpdateArea), so a paint message handled with the layout due leaves it due and reports nothing.
TEST_F(ClTreePaintReadOnly, ThePaintOfTheRowsLaysNothingOut) {
    TClTree* tree = NewTree();
    AddColumns();
    Pump();
    TClTreeView* view = tree->GetView();
    view->InvalidateLayout();
    ASSERT_TRUE(view->GetParts().LayoutDue());
    TBitmap target;
    target.SetSize(view->GetWidth(), view->GetHeight());
    const std::vector<std::string> reports = ControlTest::ReportsDuring(
        [&] { view->Perform(WM_PAINT, reinterpret_cast<WPARAM>(target.GetCanvas()->GetHandle()), 0); });
    EXPECT_TRUE(view->GetParts().LayoutDue()) << "the paint laid the rows out";
    EXPECT_EQ(reports, std::vector<std::string>{});
    view->Invalidate();
    Pump();
    EXPECT_FALSE(view->GetParts().LayoutDue()) << "the loop's paint lays out first";
}

// While a column is resized its tracking line runs from the header's top down the tree (the header's
// parent, as high as its client area): the header's mouse messages draw nothing themselves, and the
// loop's paints of the header and of the rows invert that one column, changing nothing and reporting
// nothing; the release takes the line and its mark away.
TEST_F(ClTreePaintReadOnly, AColumnsTrackingLineIsDrawnOverTheRowsByThePaints) {
    TClTree* tree = NewTree();
    AddColumns();
    Pump();
    TClHeader* header = tree->GetHeader();
    const int controls = tree->GetControlCount();
    const GuiTest::TPixels before = Screen();
    header->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(108, 5)); // 2 pixels left of the first edge
    header->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(128, 5));   // a width of 130
    ASSERT_TRUE(header->GetMouseState().LineShown);
    EXPECT_TRUE(GuiTest::ReadScreen(Top()) == before) << "drawn inside the messages";
    EXPECT_EQ(ControlTest::ReportsDuring([&] { Pump(); }), std::vector<std::string>{});
    GuiTest::TPixels expected = before;
    const TPoint top = At(header, 130, 0), bottom = At(tree, 0, tree->GetClientHeight());
    for (int y = top.Y; y < bottom.Y; ++y)
        expected.Data[size_t(y) * size_t(expected.Width) + size_t(top.X)] ^= 0xFFFFFFu;
    EXPECT_TRUE(Screen() == expected);
    EXPECT_TRUE(ControlTest::PaintKeepsParts(tree->GetView(), tree->GetView()->GetParts()));
    EXPECT_TRUE(ControlTest::PaintKeepsParts(header, header->GetParts()));
    header->Perform(WM_LBUTTONUP, 0, MAKELPARAM(128, 5));
    EXPECT_EQ(tree->GetHeaderSections()->GetSection(0)->GetWidth(), 130);
    EXPECT_FALSE(header->GetMouseState().LineShown);
    EXPECT_EQ(tree->GetControlCount(), controls);
}

// What the program changes in the tree shows with the loop's next paint: the view's positions, marks and
// rows, the end of an update bracket and the header's sections draw nothing inside the call.
TEST_F(ClTreePaintReadOnly, ChangesDrawNothingUntilTheLoopPaints) {
    using TStep = std::function<void(TClTree * Tree, std::vector<TClTreeItem*> & Made)>;
    struct TCase {
        const char* Name;
        TStep Change;
        // The window whose pixels the change alters: the view's, or the header's.
        bool Header = false;
        // Run before the change, shown or not.
        TStep Before = nullptr;
    };
    const TCase cases[] = {
        {"the top row", [](TClTree* Tree, auto&) { Tree->SetVPosition(3); }},
        {"the left position", [](TClTree* Tree, auto&) { Tree->SetHPosition(40); }, false,
         [](TClTree* Tree, auto&) { Tree->GetHeaderSections()->GetSection(1)->SetWidth(200); }},
        {"the drop target", [](TClTree* Tree, auto& Made) { Tree->GetView()->SetDropTarget(Made[2], true); }},
        {"the focused item", [](TClTree* Tree, auto& Made) { Tree->SetFocused(Made[3]); }},
        {"a selection", [](TClTree*, auto& Made) { Made[2]->SetSelected(true); }},
        {"an expansion", [](TClTree*, auto& Made) { Made[4]->Expand(false); }},
        {"an item's text", [](TClTree*, auto& Made) { Made[2]->SetText(u"renamed"); }},
        {"the end of an update bracket", [](TClTree* Tree, auto&) { Tree->SetUpdating(false); }, false,
         [](TClTree* Tree, auto& Made) {
             Tree->SetUpdating(true);
             Made[2]->SetText(u"renamed");
             Tree->SetFocused(Made[3]);
         }},
        {"a section's caption",
         [](TClTree* Tree, auto&) { Tree->GetHeaderSections()->GetSection(1)->SetText(u"Length"); }, true},
        {"a section's sort mark",
         [](TClTree* Tree, auto&) { Tree->GetHeaderSections()->GetSection(1)->SetSortMode(hsmDescend); },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Rows enough to scroll (the vertical bar shown from the start), and columns.
        TClTree* tree = NewTree();
        AddColumns();
        for (int day : {8, 12, 16})
            Made[day]->Expand(false);
        if (c.Before) c.Before(tree, Made);
        Pump();
        TControl* window = c.Header ? static_cast<TControl*>(tree->GetHeader()) : tree->GetView();
        EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(window, [&] { c.Change(tree, Made); }));
        // The paint that showed the change left every part of the view as it found it.
        EXPECT_TRUE(ControlTest::PaintKeepsParts(tree->GetView(), tree->GetView()->GetParts()));
    }
}

// With the window's own bars, a change that shows one draws nothing of the tree's frame inside the call:
// the loop draws the bar with the frame.
TEST_F(ClTreePaintReadOnly, ABarShownByAChangeIsDrawnByTheLoop) {
    struct TCase {
        const char* Name;
        std::function<void(TClTree* Tree, std::vector<TClTreeItem*>& Made)> Change;
        const char* Bars;
    };
    const TCase cases[] = {
        {"expansions show the vertical bar",
         [](TClTree*, auto& Made) {
             for (int day : {8, 12, 16})
                 Made[day]->Expand(false);
         },
         "V"},
        {"a section wider than the view shows both bars",
         [](TClTree* Tree, auto&) { Tree->GetHeaderSections()->GetSection(1)->SetWidth(400); }, "HV"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TClTree* tree = NewTree();
        tree->SetUseCustomScrollBars(false);
        AddColumns();
        Pump();
        ASSERT_EQ(ControlTest::ScrollBarsShown(tree), "");
        EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(tree, [&] { c.Change(tree, Made); }));
        EXPECT_EQ(ControlTest::ScrollBarsShown(tree), c.Bars);
    }
}

// Every event of the tree that is no drawing is checked not to come from a paint (the pictures of HTML
// texts too, asked for in the layout): raised while a window paints, it is reported under its name as
// the tree's, with or without a handler. The drawing events, which the paint raises to draw, run there
// unreported.
TEST_F(ClTreePaintReadOnly, AnEventRaisedWhileAWindowPaintsIsReportedUnlessItDraws) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    TClTree* tree = NewTree();
    AddColumns();
    auto* painting = Add<ControlTest::TChangeInPaint>(275, 10, 20, 20);
    Pump();
    TClTreeItem* item = Made[1];
    TClHeaderSection* section = tree->GetHeaderSections()->GetSection(1);
    TBitmap surface;
    surface.SetSize(20, 20);
    TCanvas* canvas = surface.GetCanvas();
    const TRect r{0, 0, 20, 20};
    struct TCase {
        const char* Event;
        std::function<void()> Raise;
    };
    const TCase reported[] = {
        {"OnCompareItems",
         [&] {
             int32_t res = 0;
             tree->DoCompareItems(item, Made[2], res);
         }},
        {"OnMeasureItemPart",
         [&] {
             TPoint size;
             tree->TriggerMeasureItemPartEvent(item, 1, size);
         }},
        {"OnVirtualTextNeeded",
         [&] {
             WideString text;
             tree->TriggerVirtualTextNeeded(item, 1, text);
         }},
        {"OnVirtualHintNeeded",
         [&] {
             WideString hint;
             tree->TriggerVirtualHintNeeded(item, hint);
         }},
        {"OnVirtualStyleNeeded",
         [&] {
             TClCellStyle style(nullptr);
             tree->TriggerVirtualStyleNeeded(item, 1, &style);
         }},
        {"OnVirtualValueNeeded",
         [&] {
             Variant value;
             tree->TriggerVirtualValueNeeded(item, 1, 0, value);
         }},
        {"OnHTMLImageNeeded",
         [&] {
             TBitmap* image = nullptr;
             tree->TriggerImageNeededEvent(nullptr, u"a", image);
         }},
        {"OnShowLineHint",
         [&] {
             WideString text = u"hint";
             bool show = true;
             tree->DoShowHint(item, nullptr, text, nullptr, TPoint{}, show);
         }},
        {"OnApplyVisFilter",
         [&] {
             bool hidden = false;
             tree->TriggerApplyVisFilterEvent(item, hidden);
         }},
        {"OnTryEdit",
         [&] {
             TClFieldType type = sftText;
             bool can = true;
             tree->TriggerTryEditEvent(item, 0, type, can);
         }},
        {"OnInplaceEditorNeeded",
         [&] {
             TClTreeInplaceEditor* editor = nullptr;
             tree->TriggerInplaceEditorNeeded(item, 0, sftText, editor);
         }},
        {"OnChanging",
         [&] {
             bool allow = true;
             tree->DoChanging(item, allow);
         }},
        {"OnAfterSelectionChange", [&] { tree->DoAfterSelectionChange(); }},
        {"OnItemSave",
         [&] {
             TMemoryStream stream;
             tree->TriggerItemSaveEvent(&stream, item);
         }},
        {"OnItemLoad",
         [&] {
             TMemoryStream stream;
             tree->TriggerItemLoadEvent(&stream, item);
         }},
        {"OnCellStyleSave",
         [&] {
             TMemoryStream stream;
             tree->TriggerCellStyleSaveEvent(item, &stream, item->GetMainStyle());
         }},
        {"OnCellStyleLoad",
         [&] {
             TMemoryStream stream;
             tree->TriggerCellStyleLoadEvent(item, &stream, item->GetMainStyle());
         }},
        {"OnViewEndDrag", [&] { tree->DragTransfer(nullptr, nullptr, 0, 0); }},
        {"OnHorzScrollHintNeeded",
         [&] {
             WideString hint;
             tree->HorzScrollHintNeededTransfer(nullptr, 0, hint);
         }},
        {"OnVertScrollHintNeeded",
         [&] {
             WideString hint;
             tree->VertScrollHintNeededTransfer(nullptr, 0, hint);
         }},
        {"OnHorzScrollHitTest",
         [&] {
             TClScrollBarPart part = sbpNowhere;
             bool test = true;
             tree->HorzScrollHitTestTransfer(nullptr, 0, 0, part, test);
         }},
        {"OnVertScrollHitTest",
         [&] {
             TClScrollBarPart part = sbpNowhere;
             bool test = true;
             tree->VertScrollHitTestTransfer(nullptr, 0, 0, part, test);
         }},
        {"OnHeaderResize", [&] { tree->HeaderResizeTransfer(nullptr); }},
        {"OnHeaderColumnResize", [&] { tree->DoOnColumnResize(1); }},
        {"OnHeaderColumnClick", [&] { tree->DoColumnClick(1); }},
        {"OnHeaderSectionAutoSize", [&] { tree->SectionAutoSizeTransfer(nullptr, section); }},
        {"OnHeaderSectionFilterCall", [&] { tree->SectionFilterCallTransfer(nullptr, section); }},
        {"OnHeaderColumnMove", [&] { tree->TriggerHeaderColumnMoveEvent(section, 1, 2); }},
        {"OnHeaderLookup",
         [&] {
             AnsiString text;
             tree->TriggerHeaderLookupEvent(section, text);
         }},
        {"OnHeaderLookupDone", [&] { tree->TriggerHeaderLookupDoneEvent(section, "kB", true); }},
        {"OnHeaderSectionExpand", [&] { tree->TriggerHeaderSectionExpandEvent(section); }},
        {"OnHeaderSectionCollapse", [&] { tree->TriggerHeaderSectionCollapseEvent(section); }},
        {"OnHeaderSectionMeasure",
         [&] {
             TPoint size;
             tree->MeasureSectionTransfer(nullptr, section, size);
         }},
        {"OnHeaderMouseDown", [&] { tree->DoHeaderMouseDown(nullptr, mbLeft, TShiftState{}, 5, 5); }},
    };
    for (const TCase& c : reported) {
        SCOPED_TRACE(c.Event);
        const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(painting, c.Raise);
        EXPECT_TRUE(
            ControlTest::Reported(reports, std::string(c.Event) + " of TClTree while TChangeInPaint paints"));
    }

    // The drawing events, each with a handler that runs.
    int drawn = 0;
    tree->SetOnItemDraw([&](TObject*, TClTreeItem*, TCanvas*, const TRect&, int32_t) { ++drawn; });
    tree->SetOnItemPostDraw([&](TObject*, TCanvas*, TClTreeItem*, const TRect&, bool&) { ++drawn; });
    auto part = [&](TObject*, TCanvas*, TRect, TClScrollBarPart, bool, bool, bool, bool&) { ++drawn; };
    tree->SetOnHorzScrollDrawPart(part);
    tree->SetOnVertScrollDrawPart(part);
    tree->SetOnHeaderColumnDraw([&](TObject*, TCanvas*, TClHeaderSection*, TRect, bool) { ++drawn; });
    const TCase drawing[] = {
        {"OnItemDraw", [&] { tree->DoItemDraw(item, canvas, r, 1); }},
        {"OnItemPostDraw",
         [&] {
             bool focus = true;
             tree->TriggerItemPostDrawEvent(canvas, item, r, focus);
         }},
        {"OnHorzScrollDrawPart",
         [&] {
             bool draw = true;
             tree->HorzScrollDrawPartTransfer(nullptr, canvas, r, sbpLeftArrow, true, false, false, draw);
         }},
        {"OnVertScrollDrawPart",
         [&] {
             bool draw = true;
             tree->VertScrollDrawPartTransfer(nullptr, canvas, r, sbpLeftArrow, true, false, false, draw);
         }},
        {"OnHeaderColumnDraw", [&] { tree->DoHeaderDraw(tree->GetHeader(), canvas, section, r, false); }},
    };
    for (const TCase& c : drawing) {
        SCOPED_TRACE(c.Event);
        const int before = drawn;
        EXPECT_EQ(ControlTest::ReportsOfChangeInPaint(painting, c.Raise), std::vector<std::string>{});
        EXPECT_EQ(drawn, before + 1);
    }
}

} // namespace cltree_paintreadonly_test
