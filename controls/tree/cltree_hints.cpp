// Line hints of the tree's view: a hint window over a row whose text is cut off (or that has a hint of
// its own), shown when the mouse has rested on the row, and hidden when the mouse moves to another
// row, a key is pressed or the application is activated or deactivated.
//
// States: idle (no hint, timer stopped); armed (timer running, hint point stored); shown (hint item
// set, window visible; with HideHintOnTimer the timer runs again to hide it).
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

#include "controls/foundation/htmlrender.h"

#include "controls/foundation/clhintwnd.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"

#include <algorithm>

using namespace Cltree;

namespace {

// The application's pause, or a second when it is 0.
uint32_t PauseOr1000(int Pause) {
    // A negative pause also gives 1000; testing before the cast keeps it from turning into a huge
    // unsigned interval.
    return Pause > 0 ? uint32_t(Pause) : 1000u;
}

// Covers keyboard messages, commands and activation changes. WndProc asks this just while a hint
// is shown and HideHintOnMove is on.
bool IsHideMessage(UINT Msg) {
    return (Msg >= WM_KEYFIRST && Msg <= WM_KEYLAST) || Msg == WM_COMMAND || Msg == CM_ACTIVATE ||
           Msg == CM_DEACTIVATE || Msg == CM_APPKEYDOWN || Msg == CM_APPSYSCOMMAND;
}

} // namespace

// Each call starts the wait afresh at a new point, so a mouse that keeps moving keeps putting the
// hint off.
void TClTreeView::ArmLineHint(int32_t X, int32_t Y) {
    if (FOwner->GetOptions().Hints.LineHintMode == shmNone || FParts.State().Mouse.FrameSelecting) return;
    // Clears the hint item as well as the window. Were the item left set, the next tick would take
    // the hiding branch of OnHintTimer instead of showing a hint.
    DoHideLineHint();
    FParts.Set(KELVOR_PART(State.Hint.Point), TPoint{X, Y}, "ArmLineHint", pcNone);
    // The timer is made once and reused; it is disabled until its handler and interval are in
    // place.
    if (!FHintTimer) {
        FHintTimer = std::make_unique<TTimer>(nullptr);
        FHintTimer->SetEnabled(false);
        FHintTimer->SetOnTimer([this](TObject* Sender) { OnHintTimer(Sender); });
    }
    // Set on every arming, because OnHintTimer may have left the hide timeout in the same timer.
    FHintTimer->SetInterval(PauseOr1000(Forms::Application ? Forms::Application->GetHintShortPause() : 0));
    FHintTimer->SetEnabled(true);
}

// One timer serves both waits, and the hint item tells them apart: set, the tick ends the hint;
// null, the tick tries to show one at the stored point.
void TClTreeView::OnHintTimer(TObject*) {
    const TClTreeOptions& options = FOwner->GetOptions();
    if (FParts.State().Hint.Item) {
        DoHideLineHint();
        return;
    }
    // Returns with the timer still running, so the same point is tried again on later ticks until
    // editing has ended.
    if (IsEditing()) return;
    // Makes the wait for showing a single shot; the timer runs on just if HideHintOnTimer starts
    // it again below.
    if (FHintTimer) FHintTimer->SetEnabled(false);
    if (!FOwner->HandleAllocated() || FOwner->ComponentState().Contains(csDesigning)) return;
    TryStartHint(FParts.State().Hint.Point.X, FParts.State().Hint.Point.Y);
    // A LineHintTimeout of 3000 hides after three seconds; 0 or less takes the application's hide
    // pause, and 1000 ms if that is 0 too.
    if (options.Hints.HideHintOnTimer && FHintTimer) {
        int32_t timeout = options.Hints.LineHintTimeout;
        FHintTimer->SetInterval(
            timeout > 0 ? uint32_t(timeout)
                        : PauseOr1000(Forms::Application ? Forms::Application->GetHintHidePause() : 0));
        FHintTimer->SetEnabled(true);
    }
}

// Finds the cell under the point and decides whether a hint is due. No measuring is done, and the
// hint counts as due, when the item has its own hint, the type is shtHintOnly or the mode is not
// shmLong; an empty text is then stopped in DoShowLineHint.
void TClTreeView::TryStartHint(int32_t X, int32_t Y) {
    const TClTreeOptions& options = FOwner->GetOptions();
    TSTItemPart part;
    int32_t column;
    TClTreeItem* item = GetItemAt(X, Y, part, column);
    if (!item || part == ipOutside) return;
    TClHeaderSections* sections = FOwner->GetHeader() ? FOwner->GetHeader()->GetSections() : nullptr;
    TClHeaderSection* section = sections && column >= 0 && column < sections->GetCount()
                                    ? sections->GetSectionByPos(column)
                                    : nullptr;
    TCustomClTree* tree = FOwner;
    bool due = true;
    if (options.Hints.HintType != shtHintOnly && options.Hints.LineHintMode == shmLong &&
        item->GetHint().empty()) {
        // Due only when the text is cut off by the window's edges or its column.
        WideString text;
        // Called here for its effect on section: it may switch it to the main column's section,
        // and the measuring below must concern the cell whose text would be shown.
        GetHintText(item, section, text);
        TClHeaderSection* main =
            FOwner->GetHeader()
                ? FOwner->GetHeader()->GetSections()->GetSection(options.Columns.MainTreeColumn)
                : nullptr;
        // A locked main section does not scroll, so this cancels the scroll offset: with
        // LeftPosition 120, locked is -120 and edge becomes 0.
        int32_t locked = FOwner->GetHeader() && FOwner->GetHeader()->GetVisible() && main &&
                                 main == FOwner->GetHeader()->GetLockedSection()
                             ? -FParts.State().Rows.LeftPosition
                             : 0;
        int32_t edge = FParts.State().Rows.LeftPosition + locked;
        const TRect& t = item->GetTextRect();
        int32_t clientWidth = GetClientWidth();
        // With a client width of 300 and edge at 50, the window spans 50 to 350: a text from 60 to
        // 340 is inside, one reaching 360 is cut off.
        bool outside = clientWidth + edge < t.Right || edge > t.Left;
        if (!options.Columns.ShowColumns || !section) {
            TPoint size;
            tree->MeasureCell(item, -1, size);
            due = clientWidth < size.X || outside;
        } else {
            TPoint size;
            tree->MeasureCellText(item, section->GetIndex(), size);
            int32_t w = size.X;
            // The main column's text starts at its place in the tree, not at the section's edge,
            // so the text's own position counts: left 80 plus width 130 gives 210, which is cut
            // off by a section ending at 200.
            if (section->GetIndex() == options.Columns.MainTreeColumn) {
                due = (options.Look.RightAlignedTree ? section->GetLeft() > t.Right - w
                                                     : section->GetRight() < t.Left + w) ||
                      outside;
            } else {
                // Multiplying first keeps the integer division from giving 0: an indent of 17
                // gives 51 / 5 = 10. A section 90 wide then makes a hint due for a text of 105 (90
                // < 95), but not for one of 100.
                int32_t d = options.Look.ItemIndent * 3 / 5;
                due = section->GetWidth() < w - d || section->GetRight() - d > clientWidth + edge ||
                      section->GetLeft() + d < edge;
            }
        }
    }
    if (!FParts.State().Hint.Item && due) DoShowLineHint(item, section);
}

// Tries the item's own hint, then the main text or the cell's text, according to the options.
// Section goes by reference because a fallback to the main text can move it, and the caller places
// the hint by it. Text left empty means no hint.
void TClTreeView::GetHintText(TClTreeItem* Item, TClHeaderSection*& Section, WideString& Text) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    Text.clear();
    if (options.Hints.HintType != shtTextOnly) {
        Text = Clvclutils::GetShortHintW(Item->GetHint());
        // With shtHintOnly an empty hint is final; the other type that gets here falls through to
        // the item's text.
        if (options.Hints.HintType == shtHintOnly || !Text.empty()) return;
    }
    if (options.Hints.LineHintType == lhtMainTextOnly || !options.Columns.ShowColumns || !Section) {
        Text = Item->GetText();
        return;
    }
    bool smart = options.Hints.LineHintType == lhtSmart;
    bool isVirtual = options.Content.VirtualityLevel != vlNone;
    int32_t index = Section->GetIndex();
    bool overMain = index == options.Columns.MainTreeColumn;
    // Outside virtual mode the column texts have no entry for the main column, so sections after
    // it shift down by one: with main column 1, section 0 reads entry 0 and section 2 reads entry
    // 1.
    int32_t idx = !isVirtual && options.Columns.MainTreeColumn < index ? index - 1 : index;
    // Moves the section along with the text, so that the hint appears over the main column.
    auto mainText = [&] {
        Section = FOwner->GetHeader()->GetSections()->GetSection(options.Columns.MainTreeColumn);
        Text = Item->GetText();
    };
    TClCellStyle* style = nullptr;
    if (Item->GetUseStyles()) {
        if (isVirtual) {
            style = tree->VirtualStyle(Item, idx);
        } else {
            style = Item->GetMainStyle();
            // The cell's own style replaces the main one if the list reaches that far and the main
            // style does not have OwnerColors set; otherwise the main style decides for this cell
            // too.
            if (style && !overMain && idx < Item->GetStylesCount() && !style->GetOwnerColors())
                style = Item->GetStyles(idx);
        }
    }
    if (style && style->GetStyle() != ElhsText) {
        // An owner-drawn or picture cell has no text of its own.
        if (smart) Text = Item->GetText();
        return;
    }
    if (!isVirtual) {
        if (overMain) {
            Text = Item->GetText();
            return;
        }
        TClWideStringList* columns = Item->GetColText();
        if (columns && idx < columns->GetCount()) {
            Text = columns->Get(idx);
            if (Text.empty() && smart) mainText();
        } else if (smart) {
            Text = Item->GetText();
        }
        return;
    }
    // The event is not raised for the main column; there Text stays empty and lhtSmart supplies
    // the main text.
    if (!overMain) tree->TriggerVirtualTextNeeded(Item, index, Text);
    if (Text.empty() && smart) mainText();
}

// The hint item is recorded at the very end, so every early return leaves the view without a shown
// hint.
void TClTreeView::DoShowLineHint(TClTreeItem* Item, TClHeaderSection* Section) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    if (IsEditing() || FParts.State().Mouse.FrameSelecting) return;
    TRect row = GetItemRect(FParts.State().Rows.Visible.IndexOf(Item));
    if (Types::IsRectEmpty(row)) return;
    // Created on first need and kept for later hints; DoHideLineHint hides it without freeing it.
    if (!FHintWindow) FHintWindow = new TClHintWindow(this);
    WideString text;
    GetHintText(Item, Section, text);
    if (text.empty()) return;

    TClHintWindow* hint = FHintWindow;
    hint->GetFont()->Assign(GetFont());
    hint->SetColor(options.Hints.UseSystemHintColors ? clInfoBk : options.Hints.LineHintColor);
    hint->GetFont()->SetColor(options.Hints.UseSystemHintColors ? clInfoText : options.Look.TextColor);
    hint->GetFont()->SetCharset(GetFont()->GetCharset());
    hint->SetIsHTML(Item->GetHintIsHTML());
    hint->SetOnImageNeeded([tree](TObject* Sender, const TClFString& Src, TBitmap*& Image) {
        tree->TriggerImageNeededEvent(Sender, Src, Image);
    });

    TClHeaderSection* main =
        FOwner->GetHeader() ? FOwner->GetHeader()->GetSections()->GetSection(options.Columns.MainTreeColumn)
                            : nullptr;
    int32_t locked = FOwner->GetHeader() && FOwner->GetHeader()->GetVisible() && main &&
                             main == FOwner->GetHeader()->GetLockedSection()
                         ? -FParts.State().Rows.LeftPosition
                         : 0;
    // Turns layout positions into client ones: a text at 200 with LeftPosition 120 gives 80, or
    // 200 when the main section is locked. The lower bound of 0 keeps the hint from starting left
    // of the view.
    int32_t x;
    if (options.Columns.ShowColumns && Section && Section->GetIndex() != options.Columns.MainTreeColumn)
        x = std::max(0, Section->GetLeft() + options.Look.ItemIndent / 5 - FParts.State().Rows.LeftPosition -
                            locked);
    else
        x = std::max(0, Item->GetTextRect().Left - FParts.State().Rows.LeftPosition - locked);

    // Used again if the handler changes the text. A measured rectangle of 0 to 100 by 0 to 20
    // gives a window 101 wide and 19 high.
    auto place = [&](const WideString& Text) {
        TRect r = hint->CalcHintRectW(10000, Text, nullptr);
        int32_t h = r.Bottom - 2 - r.Top + 1;
        int32_t w = r.Right - r.Left + 1;
        TPoint topLeft = ClientToScreen(TPoint{x, row.Top});
        return TRect{topLeft.X, topLeft.Y, topLeft.X + w, topLeft.Y + h};
    };
    TRect bounds = place(text);
    bool show = true;
    TPoint mousePos = FParts.State().Hint.Point;
    // The stored point is relative to the view; the handler gets it moved down by the header's
    // height, so 30 under a header of 20 becomes 50.
    if (options.Columns.ShowColumns) mousePos.Y += tree->GetHeaderHeight();
    WideString shown = text;
    {
        // The handler may delete the item. The hold tells whether it survived, and the item must
        // not be stored or used if it did not.
        TClTreeItemHold hold(Item);
        tree->DoShowHint(Item, Section, shown, hint, mousePos, show);
        if (!hold.Release()) return;
    }
    // The handler can refuse the hint, and the window may have changed while it ran; comparing the
    // pointers avoids touching a stale one.
    if (!show || FHintWindow != hint) return;
    if (shown != text) bounds = place(shown);
    // From here WndProc and OnHintTimer treat the hint as shown.
    FParts.Set(KELVOR_PART(State.Hint.Item), Item, "DoShowLineHint", pcNone);
    hint->ActivateHintW(bounds, shown);
}

// Works in any state: it also cancels a hint that is armed but not yet shown.
void TClTreeView::DoHideLineHint() {
    FParts.Set(KELVOR_PART(State.Hint.Item), nullptr, "DoHideLineHint", pcNone);
    // The timer object stays (a tick may be running it); stopped, it is as good as gone.
    if (FHintTimer) FHintTimer->SetEnabled(false);
    if (FHintWindow) {
        FHintWindow->ReleaseHandle();
        FHintWindow->Hide();
    }
}

void TClTreeView::WndProc(TMessage& Message) {
    UINT msg = Message.Msg;
    if (FParts.State().Hint.Item && FOwner->GetOptions().Hints.HideHintOnMove) {
        if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSEWHEEL) || msg == WM_NCMOUSEMOVE) {
            // The wheel and the frame's messages carry screen points, the others client points.
            TPoint p = LParamToPoint(Message.LParam);
            if (msg == WM_MOUSEWHEEL || msg == WM_NCMOUSEMOVE) p = ScreenToClient(p);
            TSTItemPart part;
            int32_t column;
            // The column is ignored, so moving along the same row keeps the hint.
            if (GetItemAt(p.X, p.Y, part, column) != FParts.State().Hint.Item) DoHideLineHint();
        } else if (IsHideMessage(msg)) {
            DoHideLineHint();
        }
    }
    // Activation changes end the hint even when HideHintOnMove is off.
    if (FParts.State().Hint.Item && (msg == CM_ACTIVATE || msg == CM_DEACTIVATE)) DoHideLineHint();
    // Done without looking at the hint item, so that a mouse on the frame also stops a waiting
    // timer.
    if (msg == WM_NCMOUSEMOVE) DoHideLineHint();
    TCustomControl::WndProc(Message);
}
