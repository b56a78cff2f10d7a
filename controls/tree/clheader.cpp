// The header's model: sections and their collection, the header's options, its update bracket, section
// geometry and the measure of a section's caption.
#include "controls/tree/clheader.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clini.h"
#include "controls/foundation/clvclutils.h"
#include "controls/foundation/htmlrender.h"
#include "controls/standard/clcombos.h"
#include "platform/gui/gdi.h"
#include "platform/gui/menus.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

// Keeps the ordered list of sections that make up a header and carries their changes to the header
// that lays them out, repaints and raises events. A typical section setter leaves early on an
// equal value, stores the new one inside FParts.Mutate, then calls back into the header for
// height, layout, repaint or notices. The collection owns the sections: list position is display
// order, while Index and IntTag are separate lookup keys. Changes made inside an update bracket
// share one pending deletion notice and one pending creation notice, raised when the outermost
// bracket closes. A section is reported gone before it is freed, so pointers to it can be dropped
// in time.
KELVOR_ENUM_TYPEINFO(TClSectionStyle, "ElhsText", "ElhsOwnerDraw", "ElhsPictureOnly")
KELVOR_ENUM_TYPEINFO(TClSSortMode, "hsmNone", "hsmAscend", "hsmDescend")
KELVOR_ENUM_TYPEINFO(TClSAlignment, "hsaLeft", "hsaCenter", "hsaRight")
KELVOR_ENUM_TYPEINFO(TClFieldType, "sftCustom", "sftText", "sftNumber", "sftFloating", "sftDateTime",
                     "sftDate", "sftTime", "sftPicture", "sftEnum", "sftBLOB", "sftUndef", "sftBool",
                     "sftCurrency", "sftMemo")

namespace {

constexpr const char* SInvalidSection = "Invalid section";
constexpr const char* SIndexOutOfBounds = "Index out of bounds";

// Opens the header's update bracket (nothing for a collection without a header); the returned guard
// closes it however the scope ends, so that a notice that raises never leaves the header inside it.
auto UpdateBracket(TCustomClHeader* Header) {
    if (Header) Header->BeginUpdate();
    // Callers must keep the returned guard in a named local: as an unused temporary it would close
    // the bracket again at the end of the same statement.
    return TScopeFinally([Header] {
        if (Header) Header->EndUpdate();
    });
}

} // namespace

// ----- Sections --------------------------------------------------------------------------------------

TClHeaderSection::TClHeaderSection(TCustomClHeader* Owner) : FOwner(Owner) {
    FLookupHistory = std::make_unique<TStringList>();
    // The starting width comes from the header and is stored directly, without the MinWidth and
    // MaxWidth check that WidthTo makes. A section without a header keeps the width its options
    // start with.
    if (FOwner) FParts.Set(KELVOR_PART(Options.Size.Width), FOwner->GetDefaultWidth(), "Create", pcNone);
}

TClHeaderSection::~TClHeaderSection() = default;

// Copies the source's options as one block, then its links. It raises no change event and asks for
// no layout, so the caller does that, as the collection's Assign does with its bracket and final
// Changed. IntTag is not copied here; the collection sets it through SetKeys.
void TClHeaderSection::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClHeaderSection*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    if (source == this) return;
    // The section's own values have to be read before Mutate replaces Options, because four of
    // them are written back into the copy.
    const TClSectionValues& own = GetValues();
    TClSectionValues values = source->GetValues();
    // What a copy leaves as it was: the field name, the filter's state and the sticky layout's values.
    values.Column.FieldName = own.Column.FieldName;
    values.Look.FilterIsActive = own.Look.FilterIsActive;
    values.Size.StickyRatio = own.Size.StickyRatio;
    values.Size.SaveSize = own.Size.SaveSize;
    FParts.Mutate("Assign", pcNone, [&](auto& p) {
        // Replacing the block bypasses the single setters, so there is no range check on the width
        // and no clearing of the siblings' sort marks.
        p.Options = values;
        // The parent is this collection's section with the source parent's Index, when it exists yet.
        p.State.ParentSection = nullptr;
        const TClSectionLinks& from = source->GetLinks();
        if (from.ParentSection && FCollection)
            LinkParent(FCollection->FindSection(from.ParentSection->GetLinks().Index));
        p.State.PopupMenu = from.PopupMenu;
        // The key is taken over after the parent lookup. Until then the section may hold a
        // temporary key from InsertSection that equals the parent's; LinkParent refuses a section
        // as its own parent, and the collection's last pass sets the link.
        p.State.Index = from.Index;
    });
}

// Writes both keys together, so a caller that changes just one passes the current value of the
// other. Uniqueness is not checked here.
void TClHeaderSection::SetKeys(int32_t Index, int32_t IntTag) {
    FParts.Mutate("SetKeys", pcNone, [&](auto& p) {
        p.State.Index = Index;
        p.State.IntTag = IntTag;
    });
}

// Zero for a section outside a collection, which makes the sibling loops of the setters and of
// GetLeft do nothing.
int32_t TClHeaderSection::SiblingCount() const {
    return FCollection ? FCollection->GetCount() : 0;
}

// Needs a collection and throws for a position out of range, so it is called from loops bounded by
// SiblingCount.
TClHeaderSection* TClHeaderSection::Sibling(int32_t Position) const {
    return FCollection->GetSectionByPos(Position);
}

bool TClHeaderSection::GetVisible() const {
    // Own flag, and every ancestor visible and expanded. Parents never form a cycle (LinkParent refuses
    // one); the walk is bounded all the same.
    const TClHeaderSection* s = this;
    size_t hops = static_cast<size_t>(SiblingCount());
    for (;;) {
        if (!s->GetValues().Size.Visible) return false;
        const TClHeaderSection* parent = s->GetLinks().ParentSection;
        if (!parent) return true;
        // A collapsed parent hides its children although their own flags stay set. With 3 sections
        // the walk may climb three parents, more than a valid chain can have; a fourth counts as
        // hidden.
        if (!parent->GetValues().Look.Expanded || hops-- == 0) return false;
        s = parent;
    }
}

// Asks whether Candidate is this section or stands above it, not below it. LinkParent uses it on
// the new parent: if A is the parent of B, linking A under B asks B about A, gets true and is
// refused.
bool TClHeaderSection::IsSelfOrAncestor(const TClHeaderSection* Candidate) const {
    size_t hops = static_cast<size_t>(SiblingCount());
    for (const TClHeaderSection* s = this; s; s = s->GetLinks().ParentSection) {
        if (s == Candidate) return true;
        if (hops-- == 0) return true; // a chain longer than the collection: treat as a cycle
    }
    return false;
}

// Stores the link without notices, layout or repaint, which suits Assign and deletion. The result
// tells whether the requested link now stands, so an unchanged parent also gives true; null is
// accepted and makes the section a root.
bool TClHeaderSection::LinkParent(TClHeaderSection* Value) {
    if (Value == GetParentSection()) return true;
    if (Value) {
        // A parent from another collection, this section itself or one of its descendants is refused.
        if (!FCollection || Value->FCollection != FCollection || Value->IsSelfOrAncestor(this)) return false;
    }
    FParts.Set(KELVOR_PART(State.ParentSection), Value, "LinkParent", pcNone);
    return true;
}

void TClHeaderSection::SetParentSection(TClHeaderSection* Value) {
    if (Value == GetParentSection()) return;
    FParts.Mutate("SetParentSection", pcNone, [&] {
        // A refused parent ends here with the old link kept and no notice raised. An accepted one
        // may show or hide the section, hence the show/hide notice and the new layout.
        if (!LinkParent(Value) || !FOwner) return;
        FOwner->NoteSectionShowHide(this);
        FOwner->AdjustHeaderHeight();
        FOwner->Changed();
    });
}

void TClHeaderSection::AutoSizeChanged() {
    if (GetAutoSize() && FOwner) FOwner->NoteSectionAutoSize(this);
}

void TClHeaderSection::NotifyChange(TSectionChangeMode Mode) {
    if (FOwner) FOwner->NoteSectionChange(this, Mode);
}

// Invalidates up to the right end, because a section that appears or disappears shifts those after
// it.
void TClHeaderSection::InvalidateToRight() {
    if (FOwner) FOwner->InvalidateSection(this, true);
}

void TClHeaderSection::SetText(const WideString& Value) {
    if (Value == GetText()) return;
    FParts.Mutate("SetText", pcNone, [&](auto& p) {
        p.Options.Look.Text = Value;
        // The text is stored before these calls, so auto sizing, the height and the handlers of
        // the caption notice already work with the new caption.
        AutoSizeChanged();
        if (FOwner) FOwner->AdjustHeaderHeight();
        if (GetStyle() == ElhsText) UpdateSection();
        NotifyChange(scmCaption);
    });
}

// Unlike most property setters here, it has no early exit: the resize notice follows WidthTo even
// when the width stays the same or the value is outside the limits. DoSetWidth takes the same path
// without the notice.
void TClHeaderSection::SetWidth(int32_t Value) {
    FParts.Mutate("SetWidth", pcNone, [&] {
        WidthTo(Value, "SetWidth");
        if (FOwner) FOwner->NoteSectionResize(this);
    });
}

void TClHeaderSection::DoSetWidth(int32_t Value) {
    FParts.Mutate("DoSetWidth", pcNone, [&] { WidthTo(Value, "DoSetWidth"); });
}

// Chooses between storing the width directly and letting a header with sticky sections divide the
// room. A value outside the limits is ignored, not clamped: with MinWidth 20 and MaxWidth 100,
// asking for 10 leaves the width alone, while 20 and 100 are accepted.
void TClHeaderSection::WidthTo(int32_t Value, const char* What) {
    const TClSectionSize& size = GetValues().Size;
    if (Value > size.MaxWidth || Value < size.MinWidth) return;
    bool visible = GetVisible();
    bool adjusting = FOwner && FOwner->GetStickyAdjusting();
    // The direct path also serves hidden sections, a header that is loading and widths set while
    // the header is itself adjusting sticky sections. Handing those last ones back to
    // StickySectionWidth would start another adjustment from inside the running one.
    if (!FOwner || !FOwner->GetStickySections() || !visible || adjusting || FOwner->IsLoading()) {
        if (!FParts.Set(KELVOR_PART(Options.Size.Width), Value, What, pcNone)) return;
        // A hidden section takes no room, and during a sticky adjustment the refresh is not asked
        // for section by section.
        if (FOwner && visible && !adjusting) {
            FOwner->AdjustHeaderHeight();
            FOwner->Changed();
        }
        return;
    }
    FOwner->StickySectionWidth(this, Value);
}

// A bare store without limits, notices or layout, for a caller that has already settled the width.
// StoreVisible and LoadValues work the same way for the flag and for the whole option block.
void TClHeaderSection::StoreWidth(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.Size.Width), Value, "StoreWidth", pcNone);
}

void TClHeaderSection::StoreVisible(bool Value) {
    FParts.Set(KELVOR_PART(Options.Size.Visible), Value, "StoreVisible", pcNone);
}

void TClHeaderSection::LoadValues(const TClSectionValues& Values) {
    FParts.Set(KELVOR_PART(Options), Values, "LoadValues", pcNone);
}

void TClHeaderSection::SetMinWidth(int32_t Value) {
    if (Value == GetMinWidth()) return;
    FParts.Mutate("SetMinWidth", pcNone, [&](auto& p) {
        p.Options.Size.MinWidth = Value;
        // The limit is stored first and the width then pulled up to it: with a width of 30 and
        // MaxWidth 200, a new minimum of 50 makes the width 50. This goes through SetWidth, so the
        // resize notice is raised as well.
        if (GetWidth() < Value) SetWidth(Value);
    });
}

void TClHeaderSection::SetMaxWidth(int32_t Value) {
    if (Value == GetMaxWidth()) return;
    FParts.Mutate("SetMaxWidth", pcNone, [&](auto& p) {
        p.Options.Size.MaxWidth = Value;
        // The mirror case: a width of 150 under a new maximum of 80, with MinWidth 20, becomes 80.
        if (GetWidth() > Value) SetWidth(Value);
    });
}

void TClHeaderSection::SetVisible(bool Value) {
    // Compares the section's own flag, not GetVisible: a section under a collapsed parent can
    // still have its flag changed.
    if (Value == GetVisibleFlag()) return;
    FParts.Mutate("SetVisible", pcNone, [&](auto& p) {
        if (!FOwner) {
            p.Options.Size.Visible = Value;
            return;
        }
        auto bracket = UpdateBracket(FOwner);
        TClHeaderSection* parent = GetParentSection();
        // Under a hidden or collapsed parent the section takes no room either way, so just the
        // flag changes and the sticky layout is left alone.
        bool parentShown = !parent || parent->GetVisible();
        bool adjusting = FOwner->GetStickyAdjusting();
        if (!FOwner->GetStickySections() || !parentShown || adjusting || FOwner->IsLoading()) {
            p.Options.Size.Visible = Value;
            FOwner->AdjustHeaderHeight();
            if (!adjusting && parentShown) InvalidateToRight();
        } else {
            // With sticky sections the flag is not written in this branch; the header gets the
            // section and the new value, because the other widths depend on it.
            FOwner->StickySectionVisible(this, Value);
        }
        FOwner->Changed();
        // The show/hide notice comes last, after the flag and the layout request, so its handler
        // sees the new state.
        FOwner->NoteSectionShowHide(this);
    });
}

void TClHeaderSection::SetAutoSize(bool Value) {
    if (Value == GetAutoSize()) return;
    FParts.Mutate("SetAutoSize", pcNone, [&](auto& p) {
        p.Options.Size.AutoSize = Value;
        AutoSizeChanged();
    });
}

void TClHeaderSection::SetStyle(TClSectionStyle Value) {
    if (Value == GetStyle()) return;
    FParts.Mutate("SetStyle", pcNone, [&](auto& p) {
        p.Options.Look.Style = Value;
        NotifyChange(scmStyle);
        UpdateSection();
    });
}

// With MultiSort off the siblings lose their mark for any new value, hsmNone included. They are
// written directly through their parts, since calling this setter on each of them would run the
// same clearing loop again from every sibling.
void TClHeaderSection::SetSortMode(TClSSortMode Value) {
    if (Value == GetSortMode()) return;
    FParts.Mutate("SetSortMode", pcNone, [&](auto& p) {
        // One sort mark: the others go while the header's MultiSort is off.
        if (FOwner && !FOwner->GetMultiSort())
            for (int32_t i = 0; i < SiblingCount(); ++i)
                if (TClHeaderSection* s = Sibling(i); s != this)
                    s->FParts.Set(KELVOR_PART(Options.Look.SortMode), hsmNone, "SetSortMode", pcNone);
        p.Options.Look.SortMode = Value;
        AutoSizeChanged();
        if (FOwner && GetShowSortMark()) FOwner->Changed();
    });
}

void TClHeaderSection::SetAlignment(TClSAlignment Value) {
    if (Value == GetAlignment()) return;
    FParts.Mutate("SetAlignment", pcNone, [&](auto& p) {
        p.Options.Look.Alignment = Value;
        NotifyChange(scmAlign);
        UpdateSection();
    });
}

// Raises a change notice and asks for neither layout nor repaint, as do the setters for field
// type, editing and password below.
void TClHeaderSection::SetFieldName(const AnsiString& Value) {
    if (Value == GetFieldName()) return;
    FParts.Mutate("SetFieldName", pcNone, [&](auto& p) {
        p.Options.Column.FieldName = Value;
        NotifyChange(scmFieldName);
    });
}

void TClHeaderSection::SetFieldType(TClFieldType Value) {
    if (Value == GetFieldType()) return;
    FParts.Mutate("SetFieldType", pcNone, [&](auto& p) {
        p.Options.Column.FieldType = Value;
        NotifyChange(scmFieldType);
    });
}

void TClHeaderSection::SetEditable(bool Value) {
    if (Value == GetEditable()) return;
    FParts.Mutate("SetEditable", pcNone, [&](auto& p) {
        p.Options.Column.Editable = Value;
        NotifyChange(scmEditable);
    });
}

void TClHeaderSection::SetPassword(bool Value) {
    if (Value == GetPassword()) return;
    FParts.Mutate("SetPassword", pcNone, [&](auto& p) {
        p.Options.Column.Password = Value;
        NotifyChange(scmPassword);
    });
}

void TClHeaderSection::SetImageIndex(int32_t Value) {
    if (Value == GetImageIndex()) return;
    FParts.Mutate("SetImageIndex", pcNone, [&](auto& p) {
        p.Options.Look.ImageIndex = Value;
        // An auto-sized section is reported before the repaint, since an image can change the
        // width its content needs.
        AutoSizeChanged();
        UpdateSection();
    });
}

void TClHeaderSection::SetLookupEnabled(bool Value) {
    if (Value == GetLookupEnabled()) return;
    FParts.Mutate("SetLookupEnabled", pcNone, [&](auto& p) {
        p.Options.Look.LookupEnabled = Value;
        // Only switching on asks for the minimum height; switching off leaves the header as tall
        // as it is. SetFilterEnabled follows the same rule.
        if (Value && FOwner) FOwner->ApplyMinimumHeight();
        AutoSizeChanged();
        UpdateSection();
    });
}

void TClHeaderSection::SetFilterEnabled(bool Value) {
    if (Value == GetFilterEnabled()) return;
    FParts.Mutate("SetFilterEnabled", pcNone, [&](auto& p) {
        p.Options.Look.FilterEnabled = Value;
        if (Value && FOwner) FOwner->ApplyMinimumHeight();
        AutoSizeChanged();
        UpdateSection();
    });
}

void TClHeaderSection::SetFilterIsActive(bool Value) {
    if (Value == GetFilterIsActive()) return;
    FParts.Mutate("SetFilterIsActive", pcNone, [&](auto& p) {
        p.Options.Look.FilterIsActive = Value;
        // The state is kept even while the filter is disabled, but it is worth a repaint only when
        // the filter is enabled.
        if (GetFilterEnabled()) UpdateSection();
    });
}

void TClHeaderSection::SetShowSortMark(bool Value) {
    if (Value == GetShowSortMark()) return;
    FParts.Mutate("SetShowSortMark", pcNone, [&](auto& p) {
        p.Options.Look.ShowSortMark = Value;
        if (GetSortMode() != hsmNone) UpdateSection();
    });
}

void TClHeaderSection::SetTextLayout(TTextLayout Value) {
    if (Value == GetTextLayout()) return;
    FParts.Mutate("SetTextLayout", pcNone, [&](auto& p) {
        p.Options.Look.TextLayout = Value;
        UpdateSection();
    });
}

void TClHeaderSection::SetParentColor(bool Value) {
    if (Value == GetParentColor()) return;
    FParts.Mutate("SetParentColor", pcNone, [&](auto& p) {
        p.Options.Look.ParentColor = Value;
        UpdateSection();
    });
}

void TClHeaderSection::SetColor(TColor Value) {
    if (Value == GetColor()) return;
    FParts.Mutate("SetColor", pcNone, [&](auto& p) {
        p.Options.Look.Color = Value;
        // A colour of its own takes the section off the parent's colour. SetParentColor returns at
        // once when the flag is already false, so the repaint below is still needed.
        SetParentColor(false);
        UpdateSection();
    });
}

void TClHeaderSection::SetFontColor(TColor Value) {
    if (Value == GetFontColor()) return;
    FParts.Mutate("SetFontColor", pcNone, [&](auto& p) {
        p.Options.Look.FontColor = Value;
        SetParentColor(false);
        UpdateSection();
    });
}

void TClHeaderSection::SetUseMainStyle(bool Value) {
    if (Value == GetUseMainStyle()) return;
    FParts.Mutate("SetUseMainStyle", pcNone, [&](auto& p) {
        p.Options.Column.UseMainStyle = Value;
        // The repaint goes to the header's parent control, not to the header, and only once that
        // control exists and has a window; asking for its handle otherwise could create one too
        // early.
        if (FOwner && FOwner->GetParent() && FOwner->GetParent()->HandleAllocated())
            FOwner->GetParent()->Invalidate();
    });
}

void TClHeaderSection::SetExpandable(bool Value) {
    if (Value == GetExpandable()) return;
    FParts.Mutate("SetExpandable", pcNone, [&](auto& p) {
        p.Options.Look.Expandable = Value;
        bool cut = false;
        if (!Value)
            for (int32_t i = 0; i < SiblingCount(); ++i)
                if (TClHeaderSection* s = Sibling(i); s->GetParentSection() == this) {
                    // Children are cut loose directly instead of through SetParentSection, which
                    // would raise a notice and a layout for each. As roots their visibility
                    // depends on their own flag alone, and one Changed below covers them together.
                    s->FParts.Set(KELVOR_PART(State.ParentSection), nullptr, "SetExpandable", pcNone);
                    cut = true;
                }
        AutoSizeChanged();
        if (cut && FOwner && !FOwner->ComponentState().Contains(csDestroying)) FOwner->Changed();
    });
}

void TClHeaderSection::SetExpanded(bool Value) {
    // A section that is not expandable keeps its state. Collapsing changes no child: GetVisible
    // reads this flag from the children, so expanding brings back those whose own flag is set.
    if (!GetExpandable() || Value == GetExpanded()) return;
    FParts.Mutate("SetExpanded", pcNone, [&](auto& p) {
        p.Options.Look.Expanded = Value;
        if (FOwner) FOwner->Changed();
    });
}

void TClHeaderSection::SetPopupMenu(TPopupMenu* Value) {
    if (Value == GetPopupMenu()) return;
    FParts.Mutate("SetPopupMenu", pcNone, [&](auto& p) {
        p.State.PopupMenu = Value;
        // The name is kept in step with the pointer and becomes empty when the menu is removed.
        p.Options.Column.PopupMenuName = Value ? Value->Name() : AnsiString();
        // The header forgets the menu when it goes (its Notification).
        if (Value && FOwner) Value->FreeNotification(FOwner);
    });
}

// Copies the lines into the section's own list and takes no ownership of Value. Null empties the
// list instead of removing it, so the list object stays valid for those that hold it.
void TClHeaderSection::SetLookupHistory(TStrings* Value) {
    if (Value == FLookupHistory.get()) return;
    FParts.Mutate("SetLookupHistory", pcNone, [&] {
        if (Value)
            FLookupHistory->Assign(Value);
        else
            FLookupHistory->Clear();
    });
}

// Has no early exit for an equal value, so with sticky sections the ratios are recomputed on each
// call.
void TClHeaderSection::SetResizable(bool Value) {
    FParts.Mutate("SetResizable", pcNone, [&](auto& p) {
        p.Options.Size.Resizable = Value;
        if (FOwner && FOwner->GetStickySections()) {
            // Switched off and on again through the setter, which recomputes the ratios.
            FOwner->SetStickySections(false);
            FOwner->SetStickySections(true);
        }
    });
}

// Sums the widths of the visible sections before this one, ignoring scrolling. With widths 100, 50
// (hidden) and 80, the third section starts at 100 and GetRight gives 180; the hidden one starts
// and ends at 100.
int32_t TClHeaderSection::GetLeft() const {
    int32_t left = 0;
    for (int32_t i = 0; i < SiblingCount(); ++i) {
        const TClHeaderSection* s = Sibling(i);
        if (s == this) break;
        if (s->GetVisible()) left += s->GetWidth();
    }
    return left;
}

int32_t TClHeaderSection::GetRight() const {
    return GetLeft() + (GetVisible() ? GetWidth() : 0);
}

// The place in the list, which changes with each move, as opposed to the Index key, which a move
// leaves alone. A section without a collection gives -1.
int32_t TClHeaderSection::GetPosition() const {
    return FCollection ? FCollection->IndexOfSection(this) : -1;
}

bool TClHeaderSection::GetLocked() const {
    return FOwner && FOwner->GetLockedSection() == this;
}

// Invalidates just the section's own rectangle; without a window, or while the section is hidden,
// nothing is asked for.
void TClHeaderSection::UpdateSection() {
    if (!FOwner || !FOwner->HandleAllocated() || !GetVisible()) return;
    auto bracket = UpdateBracket(FOwner);
    FOwner->InvalidateSection(this, false);
}

// ----- The collection --------------------------------------------------------------------------------

TClHeaderSections::TClHeaderSections(TCustomClHeader* Owner) : FOwner(Owner) {}

TClHeaderSections::~TClHeaderSections() {
    // The header is being destroyed with its sections: whoever holds them is told all the same.
    if (FOwner)
        for (const auto& s : FList)
            FOwner->NoteSectionGone(s.get());
}

TPersistent* TClHeaderSections::GetOwner() {
    return FOwner;
}

void TClHeaderSections::BeginUpdate() {
    if (FOwner) FOwner->BeginUpdate();
}

void TClHeaderSections::EndUpdate() {
    if (FOwner) FOwner->EndUpdate();
}

// Rebuilds the list from Source in passes: delete the old sections, add and copy, set the keys,
// link the parents. The bracket folds the deletions and additions into one notice of each kind.
void TClHeaderSections::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClHeaderSections*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // Copying the collection onto itself would delete what it copies.
    if (source == this) return;
    auto bracket = UpdateBracket(FOwner);
    while (!FList.empty())
        DeleteSection(FList.back().get());
    for (const auto& s : source->FList)
        AddSection()->Assign(s.get());
    // The lists match position by position here. The source's Index and IntTag replace the
    // provisional keys that InsertSection gave the new sections, and must be in place before
    // parents are looked up by Index.
    for (size_t i = 0; i < FList.size(); ++i)
        FList[i]->SetKeys(source->FList[i]->GetIndex(), source->FList[i]->GetIntTag());
    // Parents that follow their children in the source exist only now.
    for (size_t i = 0; i < FList.size(); ++i)
        if (TClHeaderSection* parent = source->FList[i]->GetParentSection())
            FList[i]->LinkParent(FindSection(parent->GetIndex()));
    // Assign leaves the sticky values of a section out of the copy, so the header is told to mark
    // its sections anew before the layout is asked for.
    if (FOwner) {
        FOwner->MarkStickySections();
        FOwner->Changed();
    }
}

// Searches by the Index key, not by position, and gives null when no section has it.
// GetSectionByPos takes a position and throws instead.
TClHeaderSection* TClHeaderSections::GetSection(int32_t Index) const {
    for (const auto& s : FList)
        if (s->GetIndex() == Index) return s.get();
    return nullptr;
}

void TClHeaderSections::SetSection(int32_t, TClHeaderSection*) {}

TClHeaderSection* TClHeaderSections::GetSectionByPos(int32_t Position) const {
    if (Position < 0 || Position >= GetCount()) throw EClHeaderError(SIndexOutOfBounds);
    return FList[static_cast<size_t>(Position)].get();
}

TClHeaderSection* TClHeaderSections::GetSectionByIntTag(int32_t Tag) const {
    for (const auto& s : FList)
        if (s->GetIntTag() == Tag) return s.get();
    return nullptr;
}

int32_t TClHeaderSections::IndexOfSection(const TClHeaderSection* Section) const {
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].get() == Section) return static_cast<int32_t>(i);
    return -1;
}

// Keys 0, 1 and 3 give 2; keys 0, 1 and 2 give 3. There is one slot more than there are sections,
// so a free one is found whatever the keys are; negative or larger keys cannot occupy a slot and
// are skipped.
int32_t TClHeaderSections::SmallestFreeIndex() const {
    // One pass over the keys (a search per candidate would make reading many sections cubic).
    std::vector<bool> used(FList.size() + 1, false);
    for (const auto& s : FList)
        if (s->GetIndex() >= 0 && static_cast<size_t>(s->GetIndex()) < used.size())
            used[static_cast<size_t>(s->GetIndex())] = true;
    return static_cast<int32_t>(std::find(used.begin(), used.end(), false) - used.begin());
}

std::unique_ptr<TClHeaderSection> TClHeaderSections::CreateSection() {
    return std::make_unique<TClHeaderSection>(FOwner);
}

TClHeaderSection* TClHeaderSections::InsertSection(int32_t Position) {
    // An out-of-range position is moved to the nearest end: with 3 sections, 99 appends and -5
    // inserts at the front.
    Position = std::clamp(Position, 0, GetCount());
    auto bracket = UpdateBracket(FOwner);
    std::unique_ptr<TClHeaderSection> section = CreateSection();
    // A tag from the object's identity, made unique within the collection.
    auto tag = static_cast<int32_t>(reinterpret_cast<uintptr_t>(section.get()) & 0x7FFFFFFF);
    while (GetSectionByIntTag(tag))
        ++tag;
    // The keys are set before the section joins the list, so the searches for a free Index and tag
    // look at the other sections only.
    section->SetKeys(SmallestFreeIndex(), tag);
    section->SetCollection(this);
    // The plain pointer is taken now because the move into the list empties the unique_ptr.
    TClHeaderSection* result = section.get();
    FList.insert(FList.begin() + Position, std::move(section));
    if (FOwner) {
        // Runs after the insertion, since the rectangle starts at the section's left edge, which
        // is computed from its place in the list.
        FOwner->InvalidateSection(result, true);
        FOwner->NoteSectionCreated();
    }
    return result;
}

// Removes and frees one section. The rest are renumbered so that Index equals position: in a list
// with keys 2, 0, 1, deleting the middle one turns 2 and 1 into 0 and 1. Tags survive, so IntTag
// is the key to hold on to across deletions.
void TClHeaderSections::DeleteSection(TClHeaderSection* Section) {
    auto bracket = UpdateBracket(FOwner);
    int32_t position = IndexOfSection(Section);
    // Null and sections of another collection end here, before anything has changed; the guard
    // closes the bracket as the exception leaves.
    if (!Section || position < 0) throw EClHeaderError(SInvalidSection);
    if (FOwner) FOwner->NoteSectionDeleted(Section);
    // The section is still alive and in the list when this event runs, so its handler may read it.
    if (FOwner) FOwner->NoteSectionGone(Section);
    // Ownership moves to a local, so the object leaves the list but outlives the loop that clears
    // the children's links to it.
    std::unique_ptr<TClHeaderSection> gone = std::move(FList[static_cast<size_t>(position)]);
    FList.erase(FList.begin() + position);
    for (size_t i = 0; i < FList.size(); ++i) {
        FList[i]->SetKeys(static_cast<int32_t>(i), FList[i]->GetIntTag());
        // Children of the section go on without a parent.
        if (FList[i]->GetParentSection() == Section) FList[i]->LinkParent(nullptr);
    }
    // Freed before the layout is asked for, and after the last child has let go of it.
    gone.reset();
    if (FOwner) FOwner->Changed();
}

// Puts the section at NewPos, counted in the list after the section was taken out: moving A to 2
// in A B C D gives B C A D. Index keys do not change, which is what lets GetSectionsOrder describe
// an order by them.
void TClHeaderSections::MoveSection(TClHeaderSection* Section, int32_t NewPos) {
    int32_t oldPos = IndexOfSection(Section);
    if (!Section || oldPos < 0) throw EClHeaderError(SInvalidSection);
    auto bracket = UpdateBracket(FOwner);
    TClHeaderSection* locked = FOwner ? FOwner->GetLockedSection() : nullptr;
    // A locked section stays at the front: it moves only to 0, and another section aimed at 0
    // lands at 1.
    if (Section == locked && NewPos != 0) return;
    if (locked && Section != locked && NewPos == 0) NewPos = 1;
    // Clamped only after the lock rule; a negative position therefore goes to the front even when
    // a section is locked.
    NewPos = std::clamp(NewPos, 0, GetCount() - 1);
    std::unique_ptr<TClHeaderSection> moved = std::move(FList[static_cast<size_t>(oldPos)]);
    FList.erase(FList.begin() + oldPos);
    FList.insert(FList.begin() + NewPos, std::move(moved));
    if (FOwner) {
        // The positions reported are the final ones, after the lock rule and the clamp, and may be
        // equal when the section did not move.
        FOwner->NoteSectionMove(Section, oldPos, NewPos);
        FOwner->Changed();
    }
}

// Empties the list without a bracket and without renumbering, as no section remains. Each section
// is reported gone while still in the list.
void TClHeaderSections::Clear() {
    if (FOwner) FOwner->NoteSectionsCleared();
    while (!FList.empty()) {
        if (FOwner) FOwner->NoteSectionGone(FList.front().get());
        std::unique_ptr<TClHeaderSection> gone = std::move(FList.front());
        FList.erase(FList.begin());
        // Runs while the removed section is still held by the local above, so no remaining child
        // is left pointing at freed memory.
        for (const auto& s : FList)
            if (s->GetParentSection() == gone.get()) s->LinkParent(nullptr);
    }
    if (FOwner) FOwner->Changed();
}

// Makes the Index of each section equal to its position and keeps the tags.
void TClHeaderSections::Reindex() {
    for (size_t i = 0; i < FList.size(); ++i)
        FList[i]->SetKeys(static_cast<int32_t>(i), FList[i]->GetIntTag());
}

TClHeaderSection* TClHeaderSections::LastVisibleSection() const {
    for (auto it = FList.rbegin(); it != FList.rend(); ++it)
        if ((*it)->GetVisible()) return it->get();
    return nullptr;
}

// A section that is not in the list has position -1, so the loop does not run and the result is
// null, as it is for the first section.
TClHeaderSection* TClHeaderSections::GetPrevVisibleSection(const TClHeaderSection* Section) const {
    int32_t position = IndexOfSection(Section);
    for (int32_t i = position - 1; i >= 0; --i)
        if (FList[static_cast<size_t>(i)]->GetVisible()) return FList[static_cast<size_t>(i)].get();
    return nullptr;
}

// Writes one entry per section in display order, for example "i2:w80:vt,i0:w120:vf,": key, width
// and effective visibility. SetSectionsOrder reads this format back.
AnsiString TClHeaderSections::GetSectionsOrder() const {
    AnsiString text;
    for (const auto& s : FList)
        text += "i" + Sysutils::IntToStr(s->GetIndex()) + ":w" + Sysutils::IntToStr(s->GetWidth()) + ":v" +
                (s->GetVisible() ? "t," : "f,");
    return text;
}

namespace {

// The characters between the first one and the next ":" of Text; they and the ":" leave Text.
AnsiString TakeOrderField(AnsiString& Text) {
    // For "i2:w80:vt," the colon is at 2: the field is "2", without its leading letter, and
    // "w80:vt," remains. Without a colon the rest of the text is the field and nothing remains,
    // which also ends the caller's loop.
    size_t colon = Text.find(':');
    AnsiString field = Text.substr(1, colon == AnsiString::npos ? AnsiString::npos : colon - 1);
    Text.erase(0, colon == AnsiString::npos ? AnsiString::npos : colon + 1);
    return field;
}

bool LoadingOrDesigning(const TComponent* Component) {
    return Component && (Component->ComponentState().Contains(csLoading) ||
                         Component->ComponentState().Contains(csDesigning));
}

} // namespace

// Applies a text written by GetSectionsOrder, entry by entry. "i2:w80:vt,i0:w120:vf," moves key 2
// to position 0 with width 80, then key 0 to position 1, hidden. A field that is not a number
// raises from StrToInt, with the entries before it already applied.
void TClHeaderSections::SetSectionsOrder(const AnsiString& Text) {
    // Ignored while the header or its owner is loading or being designed, so that a stored order
    // does not override the form's own sections.
    if (FOwner && (LoadingOrDesigning(FOwner) || LoadingOrDesigning(FOwner->Owner()))) return;
    AnsiString text = Text;
    int32_t k = 0;
    while (!text.empty()) {
        TClHeaderSection* section = FindSection(Sysutils::StrToInt(TakeOrderField(text)));
        int32_t width = Sysutils::StrToInt(TakeOrderField(text));
        // An entry whose key no longer exists has its fields consumed but takes no position, so
        // the following sections close up.
        if (section) {
            MoveSection(section, k);
            section->SetWidth(width);
            // Both numbers are gone from the text, which now starts with the visibility mark;
            // searching backwards from position 0 tests just that start. Either separator is
            // accepted.
            bool hidden = text.rfind("vf,", 0) == 0 || text.rfind("vf;", 0) == 0;
            section->SetVisible(!hidden);
            ++k;
        }
        // Drops the mark and its separator, such as "vt,", leaving the text at the next entry.
        // Erasing past the end is harmless, so a last entry without a separator ends the loop.
        text.erase(0, 3);
    }
}
// ----- The header ------------------------------------------------------------------------------------

const TClassInfo& TClHeader::ClassTypeInfo() {
    // A function-local static is built on the first call. That matters because the registration
    // below already calls this during static initialisation, when the order between source files
    // is not fixed.
    static const TClassInfo info(
        "TClHeader", &TCustomControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(TClHeader, Sections),
         KELVOR_PROPERTY(TClHeader, DefaultWidth).SetDefault(120),
         KELVOR_PROPERTY(TClHeader, Flat).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, Tracking).SetDefault(1),
         KELVOR_PROPERTY(TClHeader, AllowDrag).SetDefault(1),
         KELVOR_PROPERTY(TClHeader, MoveOnDrag).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, ResizeOnDrag).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, StickySections).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, Storage),
         KELVOR_PROPERTY(TClHeader, StoragePath),
         KELVOR_PROPERTY(TClHeader, LockHeight).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, WrapCaptions).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, RightAlignedText).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, RightAlignedOrder).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, InvertSortArrows).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, MultiSort).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, FilterColor).SetDefault(clBtnText),
         KELVOR_PROPERTY(TClHeader, ActiveFilterColor).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, Images),
         KELVOR_PROPERTY(TClHeader, ImageForm),
         KELVOR_PROPERTY(TClHeader, UseXPThemes).SetDefault(1),
         KELVOR_PROPERTY(TClHeader, Align).SetDefault(alTop),
         KELVOR_PROPERTY(TClHeader, Anchors)
             .SetDefault(static_cast<int32_t>(TAnchors{akLeft, akTop, akRight}.ToBits())),
         KELVOR_PROPERTY(TClHeader, ParentColor).SetDefault(0)},
        TypInfo::ComponentFactory<TClHeader>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool ClHeaderRegistered =
    (Classes::RegisterClass(TClHeader::ClassTypeInfo()), true);

TCustomClHeader::TCustomClHeader(TComponent* AOwner) : TClXPThemedControl(AOwner) {
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks, csReplicatable,
                                  csDisplayDragImage, csReflector});
    FSections = std::make_unique<TClHeaderSections>(this);
    SetTabStop(false);
    // Font height plus both borders plus 6 pixels: a height of -11 with a border of 1 gives 11 + 2
    // + 6 = 19. A font height given as character height is negative, hence abs.
    SetHeight(std::abs(GetFont()->GetHeight()) + 2 * Windows::GetSystemMetrics(SM_CYBORDER) + 6);
    SetColor(clBtnFace);
    SetAlign(alTop);
    Clheader::InitializeUnit();
    FImageLink = std::make_unique<TChangeLink>();
    FImageLink->SetOnChange([this](TObject*) {
        // A change reported while the header paints is dropped, since Changed would invalidate the
        // window from inside its own painting.
        if (FPainting) return;
        if (!FParts.Options().Behaviour.LockHeight) AdjustHeaderHeight();
        Changed();
    });
    FImageFormLink = std::make_unique<TImgFormChangeLink>();
    FImageFormLink->SetOnChange([this](TObject*) { Changed(); });
    // Images that an HTML caption refers to are requested through the header's own event; the
    // renderer is a member, so the captured this outlives its callbacks.
    FRender = std::make_unique<TClHTMLRender>();
    FRender->SetOnImageNeeded(
        [this](TObject*, const WideString& Src, TBitmap*& Image) { TriggerImageNeededEvent(Src, Image); });
}

TCustomClHeader::~TCustomClHeader() {
    // Sets csDestroying first, so the Changed calls made further down no longer invalidate the
    // window.
    Destroying();
    FreeLookupEditor();
    // A resize that is still running takes its line away and gives the screen cursor back.
    delete std::exchange(FLineMark, nullptr);
    if (FParts.State().Mouse.Resizing) SetHeaderCursor(false);
    FParts.Set(KELVOR_PART(State.Scroll.LockedSection), nullptr, "Destroy", pcNone);
    // The layout holds the captions' prepared HTML, which the renderer frees.
    FParts.LayingOut() = TClHeaderLayout{};
    // The collection reports its sections gone to this header, so it must go here, while the parts
    // and event slots still exist. Notification checks FSections for null because it can also be
    // called after this.
    FSections.reset();
    // Cleared through the setters, so the image list drops its free notification and its link to
    // FImageLink before that link is destroyed.
    SetImages(nullptr);
    SetImageForm(nullptr);
}

void TCustomClHeader::Loaded() {
    TClXPThemedControl::Loaded();
    LoadedLinks();
}

// Drops the header's pointers to a component that is being destroyed. The tests compare addresses
// only and do not touch the component.
void TCustomClHeader::Notification(TComponent* AComponent, TOperation Operation) {
    TClXPThemedControl::Notification(AComponent, Operation);
    if (Operation == opRemove && FParts.State().Lookup.Editor &&
        AComponent == static_cast<TComponent*>(FParts.State().Lookup.Editor))
        FParts.Mutate("Notification", pcNone, [](auto& p) {
            p.State.Lookup.Editor = nullptr;
            p.State.Lookup.Shown = false;
        });
    if (Operation == opRemove && AComponent == FLineMark) FLineMark = nullptr;
    // Cleared directly instead of through SetImages, which would call back into the image list
    // that is going away.
    if (Operation == opRemove && AComponent == FParts.Options().Look.Images)
        FParts.Set(KELVOR_PART(Options.Look.Images), nullptr, "Notification", pcPaint);
    if (Operation == opRemove && AComponent == FParts.Options().Storage.Storage)
        FParts.Set(KELVOR_PART(Options.Storage.Storage), nullptr, "Notification", pcNone);
    if (Operation == opRemove && AComponent == FParts.Options().Look.ImageForm)
        FParts.Set(KELVOR_PART(Options.Look.ImageForm), nullptr, "Notification", pcPaint);
    // FSections can be null during construction and destruction. The loop goes over all sections
    // because several may share one menu.
    if (Operation == opRemove && FSections)
        for (int32_t i = 0; i < FSections->GetCount(); ++i)
            if (TClHeaderSection* s = FSections->GetSectionByPos(i); s->GetPopupMenu() == AComponent)
                s->SetPopupMenu(nullptr);
}

void TCustomClHeader::Changed() {
    // The layout is made stale even without a window, so that it is computed afresh when next
    // needed; only the repaint depends on the window.
    ScheduleLayout();
    if (HandleAllocated() && !ComponentState().Contains(csDestroying)) Invalidate();
}

void TCustomClHeader::Invalidate() {
    ScheduleLayout();
    TClXPThemedControl::Invalidate();
}

void TCustomClHeader::InvalidateSection(const TClHeaderSection* Section, bool ToRightEnd) {
    ScheduleLayout();
    if (!HandleAllocated()) return;
    int32_t left = ShiftedLeft(Section);
    // For a section at 100 with width 80 in a client width of 400, the rectangle spans 100 to 180,
    // or 100 to 400 with ToRightEnd.
    TRect r{left, 0, ToRightEnd ? GetClientWidth() : left + Section->GetWidth(),
            ToRightEnd ? GetClientHeight() : GetHeight() + 1};
    Windows::InvalidateRect(GetHandle(), &r, false);
}

void TCustomClHeader::NoteSectionDeleted(const TClHeaderSection* Section) {
    if (FParts.State().Scroll.LockedSection == Section)
        FParts.Set(KELVOR_PART(State.Scroll.LockedSection), nullptr, "NoteSectionDeleted", pcNone);
    // Only noted here: EndUpdate raises the event when the outermost bracket closes, once however
    // many sections were deleted.
    FParts.Set(KELVOR_PART(State.Update.DeletePending), true, "NoteSectionDeleted", pcNone);
}

void TCustomClHeader::NoteSectionGone(TClHeaderSection* Section) {
    // Repeated here because Clear and the collection's destructor report a section gone without
    // going through NoteSectionDeleted.
    if (FParts.State().Scroll.LockedSection == Section)
        FParts.Set(KELVOR_PART(State.Scroll.LockedSection), nullptr, "NoteSectionGone", pcNone);
    FParts.Fire(FParts.Events().OnSectionGone, "OnSectionGone", this, Section);
}

// The options change through the parts: a change is marked with the paint check and repaints the
// header, whose Invalidate makes the layout stale.
void TCustomClHeader::SetFlat(bool Value) {
    // Set returns false for an unchanged value, which skips the height computation.
    if (!FParts.Set(KELVOR_PART(Options.Look.Flat), Value, "SetFlat", pcPaint)) return;
    AdjustHeaderHeight();
}

void TCustomClHeader::SetLockHeight(bool Value) {
    FParts.Set(KELVOR_PART(Options.Behaviour.LockHeight), Value, "SetLockHeight", [&] {
        // Releasing the lock brings the height up to date at once, but only for a header that has
        // a parent and is not loading.
        if (!Value && GetParent() && !IsLoading()) AdjustHeaderHeight();
    });
}

void TCustomClHeader::SetWrapCaptions(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.Look.WrapCaptions), Value, "SetWrapCaptions", pcPaint)) return;
    AdjustHeaderHeight();
}

void TCustomClHeader::SetRightAlignedText(bool Value) {
    if (Value == FParts.Options().Look.RightAlignedText) return;
    FParts.Mutate("SetRightAlignedText", pcPaint, [&](auto& p) {
        p.Options.Look.RightAlignedText = Value;
        // The window's reading order is a style of its own.
        if (HandleAllocated()) RecreateWnd();
    });
}

void TCustomClHeader::SetInvertSortArrows(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.InvertSortArrows), Value, "SetInvertSortArrows", pcPaint);
}

void TCustomClHeader::SetFilterColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.FilterColor), Value, "SetFilterColor", pcPaint);
}

void TCustomClHeader::SetActiveFilterColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.ActiveFilterColor), Value, "SetActiveFilterColor", pcPaint);
}

void TCustomClHeader::SetImages(TCustomImageList* Value) {
    // Read before Set replaces it, since the callback still has to detach the header from the old
    // list.
    TCustomImageList* old = FParts.Options().Look.Images;
    FParts.Set(KELVOR_PART(Options.Look.Images), Value, "SetImages", [&] {
        if (old) {
            old->RemoveFreeNotification(this);
            old->UnRegisterChanges(FImageLink.get());
        }
        if (Value) {
            Value->FreeNotification(this);
            Value->RegisterChanges(FImageLink.get());
        }
        if (!FParts.Options().Behaviour.LockHeight) AdjustHeaderHeight();
        // Also run as the header is destroyed, when nothing is repainted.
        if (!FPainting) Changed();
    });
}

void TCustomClHeader::SetLeftPos(int32_t Value) {
    FParts.Set(KELVOR_PART(State.Scroll.LeftPos), Value, "SetLeftPos", pcPaint);
}

void TCustomClHeader::SetLockedSection(TClHeaderSection* Value) {
    // A section of another collection is ignored; null removes the lock.
    if (Value && FSections->IndexOfSection(Value) < 0) return;
    if (Value == FParts.State().Scroll.LockedSection) return;
    FParts.Mutate("SetLockedSection", pcPaint, [&](auto& p) {
        // The lock is stored before the move because MoveSection consults it. With the former lock
        // still in place, a request for position 0 would end at 1.
        p.State.Scroll.LockedSection = Value;
        if (Value) FSections->MoveSection(Value, 0);
    });
}

void TCustomClHeader::EndUpdate() {
    const int32_t count = FParts.State().Update.UpdateCount;
    // The count stops at zero, so an EndUpdate without its BeginUpdate does not turn it negative.
    if (count > 0) FParts.Set(KELVOR_PART(State.Update.UpdateCount), count - 1, "EndUpdate", pcNone);
    if (FParts.State().Update.UpdateCount > 0) return;
    // The flag is cleared before the event, so a handler that deletes sections starts a new
    // pending notice and the current one is not raised twice. The event gets null, as it may stand
    // for several sections.
    if (FParts.Set(KELVOR_PART(State.Update.DeletePending), false, "EndUpdate", pcNone))
        DoSectionDelete(nullptr);
    if (FParts.Set(KELVOR_PART(State.Update.CreatePending), false, "EndUpdate", pcNone))
        DoSectionCreate(nullptr);
}

void TCustomClHeader::Update() {
    // Immediate painting is held back inside a bracket; the invalid area stays pending until the
    // window next paints.
    if (FParts.State().Update.UpdateCount == 0) TClXPThemedControl::Update();
}

// Takes an Index key, not a position, and gives an empty rectangle for an unknown key.
TRect TCustomClHeader::GetSectionRect(int32_t Index) const {
    TClHeaderSection* section = FSections->GetSection(Index);
    if (!section) return {};
    TRect r{section->GetLeft(), 0, 0, const_cast<TCustomClHeader*>(this)->GetClientHeight()};
    r.Right = r.Left + section->GetWidth();
    // The locked section does not scroll: at LeftPos 50 its 0 to 100 becomes 50 to 150, which
    // cancels the scroll offset once that is subtracted.
    if (section == FParts.State().Scroll.LockedSection) {
        r.Left += FParts.State().Scroll.LeftPos;
        r.Right += FParts.State().Scroll.LeftPos;
    }
    return r;
}

// The right edge of the last visible section, which already includes the widths before it: a
// locked 100, then 80, then a hidden 50 give 180. The locked section counts as the last one only
// when it is the sole section; otherwise it is passed over and the result can be 0.
int32_t TCustomClHeader::GetColumnsWidth() const {
    int32_t count = FSections->GetCount();
    for (int32_t i = count - 1; i >= 0; --i) {
        TClHeaderSection* s = FSections->GetSectionByPos(i);
        if (s->GetVisible() && (s != FParts.State().Scroll.LockedSection || count == 1)) return s->GetRight();
    }
    return 0;
}

void TCustomClHeader::DoSectionResize(TClHeaderSection* Section) {
    FParts.Fire(FParts.Events().OnSectionResize, "OnSectionResize", this, Section);
}

void TCustomClHeader::DoSectionDelete(TClHeaderSection* Section) {
    FParts.Fire(FParts.Events().OnSectionDelete, "OnSectionDelete", this, Section);
}

void TCustomClHeader::DoSectionCreate(TClHeaderSection* Section) {
    FParts.Fire(FParts.Events().OnSectionCreate, "OnSectionCreate", this, Section);
}

// ----- Section notices -------------------------------------------------------------------------------

void TCustomClHeader::DoSectionMove(TClHeaderSection* Section, int32_t OldPos, int32_t NewPos) {
    // Raised through Fire, like the other notices here, so the event is marked as a change of the
    // control and is reported if it runs during painting.
    FParts.Fire(FParts.Events().OnSectionMove, "OnSectionMove", this, Section, OldPos, NewPos);
}

void TCustomClHeader::DoVisChanged(TClHeaderSection* Section) {
    FParts.Fire(FParts.Events().OnSectionShowHide, "OnSectionShowHide", this, Section);
}

void TCustomClHeader::DoNotifySectionChange(TClHeaderSection* Section, TSectionChangeMode Change) {
    FParts.Fire(FParts.Events().OnSectionChange, "OnSectionChange", this, Section, Change);
}

void TCustomClHeader::TriggerSectionAutoSizeEvent(TClHeaderSection* Section) {
    FParts.Fire(FParts.Events().OnSectionAutoSize, "OnSectionAutoSize", this, Section);
}

void TCustomClHeader::InvalidateRight(int32_t Index) {
    if (Index < 0 || Index >= FSections->GetCount()) throw EClHeaderError(SIndexOutOfBounds);
    if (TClHeaderSection* section = FSections->GetSection(Index)) InvalidateSection(section, true);
}

void TCustomClHeader::WMEraseBkgnd(TMessage& Message) {
    // A nonzero result tells Windows that the background is dealt with, which avoids the flicker
    // of erasing before each paint; painting therefore has to cover the whole client area.
    Message.Result = 1;
}
