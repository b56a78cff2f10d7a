// The header's model: sections and their collection, the header's options, its update bracket, section
// geometry and the measure of a section's caption.
#include "controls/tree/clheader.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clini.h"
#include "controls/foundation/clvclutils.h"
#include "controls/foundation/htmlrender.h"
#include "platform/gui/gdi.h"
#include "platform/gui/menus.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstdlib>

KELVOR_ENUM_TYPEINFO(TClSectionStyle, "ElhsText", "ElhsOwnerDraw", "ElhsPictureOnly")
KELVOR_ENUM_TYPEINFO(TClSSortMode, "hsmNone", "hsmAscend", "hsmDescend")
KELVOR_ENUM_TYPEINFO(TClSAlignment, "hsaLeft", "hsaCenter", "hsaRight")
KELVOR_ENUM_TYPEINFO(TClFieldType, "sftCustom", "sftText", "sftNumber", "sftFloating", "sftDateTime",
                     "sftDate", "sftTime", "sftPicture", "sftEnum", "sftBLOB", "sftUndef", "sftBool",
                     "sftCurrency", "sftMemo")

namespace {

constexpr const char* SInvalidSection = "Invalid section";
constexpr const char* SIndexOutOfBounds = "Index out of bounds";

// Opens the header's update bracket for a scope (nothing for a collection without a header).
class TUpdateScope {
public:
    explicit TUpdateScope(TCustomClHeader* Header) : FHeader(Header) {
        if (FHeader) FHeader->BeginUpdate();
    }
    ~TUpdateScope() {
        if (FHeader) FHeader->EndUpdate();
    }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TCustomClHeader* FHeader;
};

} // namespace

// ----- Sections --------------------------------------------------------------------------------------

TClHeaderSection::TClHeaderSection(TCustomClHeader* Owner) : FOwner(Owner) {
    FLookupHistory = std::make_unique<TStringList>();
    if (FOwner) FWidth = FOwner->GetDefaultWidth();
}

TClHeaderSection::~TClHeaderSection() = default;

void TClHeaderSection::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClHeaderSection*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    if (source == this) return;
    FFieldType = source->FFieldType;
    FHint = source->FHint;
    FVisible = source->FVisible;
    FStyle = source->FStyle;
    FText = source->FText;
    FWidth = source->FWidth;
    FTag = source->FTag;
    FMinWidth = source->FMinWidth;
    FMaxWidth = source->FMaxWidth;
    FSortMode = source->FSortMode;
    FAllowClick = source->FAllowClick;
    FAlignment = source->FAlignment;
    FExpandable = source->FExpandable;
    FExpanded = source->FExpanded;
    // The parent is this collection's section with the source parent's Index, when it exists yet.
    FParentSection = nullptr;
    if (source->FParentSection && FCollection)
        LinkParent(FCollection->FindSection(source->FParentSection->FIndex));
    FPopupMenu = source->FPopupMenu;
    FPopupMenuName = source->FPopupMenuName;
    FLookupEnabled = source->FLookupEnabled;
    FUseMainStyle = source->FUseMainStyle;
    FTextLayout = source->FTextLayout;
    FFilterEnabled = source->FFilterEnabled;
    FParentColor = source->FParentColor;
    FFontColor = source->FFontColor;
    FColor = source->FColor;
    FAutoSize = source->FAutoSize;
    FPictureAlign = source->FPictureAlign;
    FResizable = source->FResizable;
    FClickSelect = source->FClickSelect;
    FPassword = source->FPassword;
    FImageIndex = source->FImageIndex;
    FEditable = source->FEditable;
    FShowSortMark = source->FShowSortMark;
    FIndex = source->FIndex;
}

bool TClHeaderSection::GetVisible() const {
    // Own flag, and every ancestor visible and expanded. Parents never form a cycle (LinkParent refuses
    // one); the walk is bounded all the same.
    const TClHeaderSection* s = this;
    size_t hops = FCollection ? FCollection->FList.size() : 0;
    for (;;) {
        if (!s->FVisible) return false;
        const TClHeaderSection* parent = s->FParentSection;
        if (!parent) return true;
        if (!parent->FExpanded || hops-- == 0) return false;
        s = parent;
    }
}

bool TClHeaderSection::IsSelfOrAncestor(const TClHeaderSection* Candidate) const {
    size_t hops = FCollection ? FCollection->FList.size() : 0;
    for (const TClHeaderSection* s = this; s; s = s->FParentSection) {
        if (s == Candidate) return true;
        if (hops-- == 0) return true; // a chain longer than the collection: treat as a cycle
    }
    return false;
}

bool TClHeaderSection::LinkParent(TClHeaderSection* Value) {
    if (Value == FParentSection) return true;
    if (Value) {
        // A parent from another collection, this section itself or one of its descendants is refused.
        if (!FCollection || Value->FCollection != FCollection || Value->IsSelfOrAncestor(this)) return false;
    }
    FParentSection = Value;
    return true;
}

void TClHeaderSection::SetParentSection(TClHeaderSection* Value) {
    if (Value == FParentSection || !LinkParent(Value)) return;
    if (!FOwner) return;
    FOwner->DoVisChanged(this);
    FOwner->AdjustHeaderHeight();
    FOwner->Changed();
}

void TClHeaderSection::AutoSizeChanged() {
    if (FAutoSize && FOwner) FOwner->TriggerSectionAutoSizeEvent(this);
}

void TClHeaderSection::NotifyChange(TSectionChangeMode Mode) {
    if (FOwner) FOwner->DoNotifySectionChange(this, Mode);
}

void TClHeaderSection::InvalidateToRight() {
    if (!FOwner || !FOwner->HandleAllocated()) return;
    TRect r{GetLeft() - FOwner->GetLeftPos(), 0, FOwner->GetClientWidth(), FOwner->GetClientHeight()};
    Windows::InvalidateRect(FOwner->GetHandle(), &r, false);
}

void TClHeaderSection::SetText(const WideString& Value) {
    if (Value == FText) return;
    FText = Value;
    AutoSizeChanged();
    if (FOwner) FOwner->AdjustHeaderHeight();
    if (FStyle == ElhsText) UpdateSection();
    NotifyChange(scmCaption);
}

void TClHeaderSection::SetWidth(int32_t Value) {
    DoSetWidth(Value);
    if (FOwner) FOwner->DoSectionResize(this);
}

void TClHeaderSection::DoSetWidth(int32_t Value) {
    if (Value > FMaxWidth || Value < FMinWidth) return;
    bool visible = GetVisible();
    bool adjusting = FOwner && FOwner->FStickyAdjusting;
    if (!FOwner || !FOwner->GetStickySections() || !visible || adjusting || FOwner->IsLoading()) {
        if (Value == FWidth) return;
        FWidth = Value;
        if (FOwner && visible && !adjusting) {
            FOwner->AdjustHeaderHeight();
            FOwner->Changed();
        }
        return;
    }
    FOwner->StickySectionWidth(this, Value);
}

void TClHeaderSection::SetMinWidth(int32_t Value) {
    if (Value == FMinWidth) return;
    FMinWidth = Value;
    if (FWidth < FMinWidth) SetWidth(FMinWidth);
}

void TClHeaderSection::SetMaxWidth(int32_t Value) {
    if (Value == FMaxWidth) return;
    FMaxWidth = Value;
    if (FWidth > FMaxWidth) SetWidth(FMaxWidth);
}

void TClHeaderSection::SetVisible(bool Value) {
    if (Value == FVisible) return;
    if (!FOwner) {
        FVisible = Value;
        return;
    }
    TUpdateScope update(FOwner);
    bool parentShown = !FParentSection || FParentSection->GetVisible();
    if (!FOwner->GetStickySections() || !parentShown || FOwner->FStickyAdjusting || FOwner->IsLoading()) {
        FVisible = Value;
        FOwner->AdjustHeaderHeight();
        if (!FOwner->FStickyAdjusting && parentShown) InvalidateToRight();
    } else {
        FOwner->StickySectionVisible(this, Value);
    }
    FOwner->Changed();
    FOwner->DoVisChanged(this);
}

void TClHeaderSection::SetAutoSize(bool Value) {
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    AutoSizeChanged();
}

void TClHeaderSection::SetStyle(TClSectionStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    NotifyChange(scmStyle);
    UpdateSection();
}

void TClHeaderSection::SetSortMode(TClSSortMode Value) {
    if (Value == FSortMode) return;
    if (FOwner && FCollection && !FOwner->GetMultiSort())
        for (const auto& s : FCollection->FList)
            s->FSortMode = hsmNone;
    FSortMode = Value;
    AutoSizeChanged();
    if (FOwner && FShowSortMark) FOwner->Changed();
}

void TClHeaderSection::SetAlignment(TClSAlignment Value) {
    if (Value == FAlignment) return;
    FAlignment = Value;
    NotifyChange(scmAlign);
    UpdateSection();
}

void TClHeaderSection::SetFieldName(const AnsiString& Value) {
    if (Value == FFieldName) return;
    FFieldName = Value;
    NotifyChange(scmFieldName);
}

void TClHeaderSection::SetFieldType(TClFieldType Value) {
    if (Value == FFieldType) return;
    FFieldType = Value;
    NotifyChange(scmFieldType);
}

void TClHeaderSection::SetEditable(bool Value) {
    if (Value == FEditable) return;
    FEditable = Value;
    NotifyChange(scmEditable);
}

void TClHeaderSection::SetPassword(bool Value) {
    if (Value == FPassword) return;
    FPassword = Value;
    NotifyChange(scmPassword);
}

void TClHeaderSection::SetImageIndex(int32_t Value) {
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    AutoSizeChanged();
    UpdateSection();
}

void TClHeaderSection::SetLookupEnabled(bool Value) {
    if (Value == FLookupEnabled) return;
    FLookupEnabled = Value;
    if (Value && FOwner) FOwner->ApplyMinimumHeight();
    AutoSizeChanged();
    UpdateSection();
}

void TClHeaderSection::SetFilterEnabled(bool Value) {
    if (Value == FFilterEnabled) return;
    FFilterEnabled = Value;
    if (Value && FOwner) FOwner->ApplyMinimumHeight();
    AutoSizeChanged();
    UpdateSection();
}

void TClHeaderSection::SetFilterIsActive(bool Value) {
    if (Value == FFilterIsActive) return;
    FFilterIsActive = Value;
    if (FFilterEnabled) UpdateSection();
}

void TClHeaderSection::SetShowSortMark(bool Value) {
    if (Value == FShowSortMark) return;
    FShowSortMark = Value;
    if (FSortMode != hsmNone) UpdateSection();
}

void TClHeaderSection::SetTextLayout(TTextLayout Value) {
    if (Value == FTextLayout) return;
    FTextLayout = Value;
    UpdateSection();
}

void TClHeaderSection::SetParentColor(bool Value) {
    if (Value == FParentColor) return;
    FParentColor = Value;
    UpdateSection();
}

void TClHeaderSection::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    SetParentColor(false);
    UpdateSection();
}

void TClHeaderSection::SetFontColor(TColor Value) {
    if (Value == FFontColor) return;
    FFontColor = Value;
    SetParentColor(false);
    UpdateSection();
}

void TClHeaderSection::SetUseMainStyle(bool Value) {
    if (Value == FUseMainStyle) return;
    FUseMainStyle = Value;
    if (FOwner && FOwner->GetParent() && FOwner->GetParent()->HandleAllocated())
        FOwner->GetParent()->Invalidate();
}

void TClHeaderSection::SetExpandable(bool Value) {
    if (Value == FExpandable) return;
    FExpandable = Value;
    bool cut = false;
    if (!Value && FCollection) {
        for (const auto& s : FCollection->FList)
            if (s->FParentSection == this) {
                s->FParentSection = nullptr;
                cut = true;
            }
    }
    AutoSizeChanged();
    if (cut && FOwner && !FOwner->ComponentState().Contains(csDestroying)) FOwner->Changed();
}

void TClHeaderSection::SetExpanded(bool Value) {
    if (!FExpandable || Value == FExpanded) return;
    FExpanded = Value;
    if (FOwner) FOwner->Changed();
}

void TClHeaderSection::SetPopupMenu(TPopupMenu* Value) {
    if (Value == FPopupMenu) return;
    FPopupMenu = Value;
    FPopupMenuName = Value ? Value->Name() : AnsiString();
    // The header forgets the menu when it goes (its Notification).
    if (Value && FOwner) Value->FreeNotification(FOwner);
}

void TClHeaderSection::SetLookupHistory(TStrings* Value) {
    if (Value == FLookupHistory.get()) return;
    if (Value)
        FLookupHistory->Assign(Value);
    else
        FLookupHistory->Clear();
}

void TClHeaderSection::SetResizable(bool Value) {
    FResizable = Value;
    if (FOwner && FOwner->GetStickySections()) {
        // Switched off and on again through the setter, which recomputes the ratios.
        FOwner->SetStickySections(false);
        FOwner->SetStickySections(true);
    }
}

int32_t TClHeaderSection::GetLeft() const {
    if (!FCollection) return 0;
    int32_t left = 0;
    for (const auto& s : FCollection->FList) {
        if (s.get() == this) break;
        if (s->GetVisible()) left += s->FWidth;
    }
    return left;
}

int32_t TClHeaderSection::GetRight() const {
    return GetLeft() + (GetVisible() ? FWidth : 0);
}

int32_t TClHeaderSection::GetPosition() const {
    return FCollection ? FCollection->IndexOfSection(this) : -1;
}

bool TClHeaderSection::GetLocked() const {
    return FOwner && FOwner->GetLockedSection() == this;
}

void TClHeaderSection::UpdateSection() {
    if (!FOwner || !FOwner->HandleAllocated() || !GetVisible()) return;
    TUpdateScope update(FOwner);
    int32_t left = GetLeft() - FOwner->GetLeftPos();
    TRect r{left, 0, left + FWidth, FOwner->GetHeight() + 1};
    Windows::InvalidateRect(FOwner->GetHandle(), &r, false);
}

// ----- The collection --------------------------------------------------------------------------------

TClHeaderSections::TClHeaderSections(TCustomClHeader* Owner) : FOwner(Owner) {}

TClHeaderSections::~TClHeaderSections() = default;

TPersistent* TClHeaderSections::GetOwner() {
    return FOwner;
}

void TClHeaderSections::BeginUpdate() {
    if (FOwner) FOwner->BeginUpdate();
}

void TClHeaderSections::EndUpdate() {
    if (FOwner) FOwner->EndUpdate();
}

void TClHeaderSections::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClHeaderSections*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // Copying the collection onto itself would delete what it copies.
    if (source == this) return;
    TUpdateScope update(FOwner);
    while (!FList.empty())
        DeleteSection(FList.back().get());
    for (const auto& s : source->FList)
        AddSection()->Assign(s.get());
    for (size_t i = 0; i < FList.size(); ++i) {
        FList[i]->FIndex = source->FList[i]->FIndex;
        FList[i]->FIntTag = source->FList[i]->FIntTag;
    }
    // Parents that follow their children in the source exist only now.
    for (size_t i = 0; i < FList.size(); ++i)
        if (TClHeaderSection* parent = source->FList[i]->FParentSection)
            FList[i]->LinkParent(FindSection(parent->FIndex));
    if (FOwner) {
        FOwner->MarkStickySections();
        FOwner->Changed();
    }
}

TClHeaderSection* TClHeaderSections::GetSection(int32_t Index) const {
    for (const auto& s : FList)
        if (s->FIndex == Index) return s.get();
    return nullptr;
}

void TClHeaderSections::SetSection(int32_t, TClHeaderSection*) {}

TClHeaderSection* TClHeaderSections::GetSectionByPos(int32_t Position) const {
    if (Position < 0 || Position >= GetCount()) throw EClHeaderError(SIndexOutOfBounds);
    return FList[static_cast<size_t>(Position)].get();
}

TClHeaderSection* TClHeaderSections::GetSectionByIntTag(int32_t Tag) const {
    for (const auto& s : FList)
        if (s->FIntTag == Tag) return s.get();
    return nullptr;
}

int32_t TClHeaderSections::IndexOfSection(const TClHeaderSection* Section) const {
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].get() == Section) return static_cast<int32_t>(i);
    return -1;
}

int32_t TClHeaderSections::SmallestFreeIndex() const {
    // One pass over the keys (a search per candidate would make reading many sections cubic).
    std::vector<bool> used(FList.size() + 1, false);
    for (const auto& s : FList)
        if (s->FIndex >= 0 && static_cast<size_t>(s->FIndex) < used.size())
            used[static_cast<size_t>(s->FIndex)] = true;
    return static_cast<int32_t>(std::find(used.begin(), used.end(), false) - used.begin());
}

std::unique_ptr<TClHeaderSection> TClHeaderSections::CreateSection() {
    return std::make_unique<TClHeaderSection>(FOwner);
}

TClHeaderSection* TClHeaderSections::InsertSection(int32_t Position) {
    Position = std::clamp(Position, 0, GetCount());
    TUpdateScope update(FOwner);
    std::unique_ptr<TClHeaderSection> section = CreateSection();
    section->FIndex = SmallestFreeIndex();
    // A tag from the object's identity, made unique within the collection.
    auto tag = static_cast<int32_t>(reinterpret_cast<uintptr_t>(section.get()) & 0x7FFFFFFF);
    while (GetSectionByIntTag(tag))
        ++tag;
    section->FIntTag = tag;
    section->FCollection = this;
    TClHeaderSection* result = section.get();
    FList.insert(FList.begin() + Position, std::move(section));
    if (FOwner) {
        result->InvalidateToRight();
        FOwner->FCreatePending = true;
    }
    return result;
}

void TClHeaderSections::DeleteSection(TClHeaderSection* Section) {
    TUpdateScope update(FOwner);
    int32_t position = IndexOfSection(Section);
    if (!Section || position < 0) throw EClHeaderError(SInvalidSection);
    if (FOwner && FOwner->FLockedSection == Section) FOwner->FLockedSection = nullptr;
    std::unique_ptr<TClHeaderSection> gone = std::move(FList[static_cast<size_t>(position)]);
    FList.erase(FList.begin() + position);
    for (size_t i = 0; i < FList.size(); ++i) {
        FList[i]->FIndex = static_cast<int32_t>(i);
        // Children of the section go on without a parent.
        if (FList[i]->FParentSection == Section) FList[i]->FParentSection = nullptr;
    }
    gone.reset();
    if (FOwner) {
        FOwner->FDeletePending = true;
        FOwner->Changed();
    }
}

void TClHeaderSections::MoveSection(TClHeaderSection* Section, int32_t NewPos) {
    int32_t oldPos = IndexOfSection(Section);
    if (!Section || oldPos < 0) throw EClHeaderError(SInvalidSection);
    TUpdateScope update(FOwner);
    TClHeaderSection* locked = FOwner ? FOwner->GetLockedSection() : nullptr;
    if (Section == locked && NewPos != 0) return;
    if (locked && Section != locked && NewPos == 0) NewPos = 1;
    NewPos = std::clamp(NewPos, 0, GetCount() - 1);
    std::unique_ptr<TClHeaderSection> moved = std::move(FList[static_cast<size_t>(oldPos)]);
    FList.erase(FList.begin() + oldPos);
    FList.insert(FList.begin() + NewPos, std::move(moved));
    if (FOwner) {
        FOwner->DoSectionMove(Section, oldPos, NewPos);
        FOwner->Changed();
    }
}

void TClHeaderSections::Clear() {
    if (FOwner) FOwner->FLockedSection = nullptr;
    while (!FList.empty()) {
        std::unique_ptr<TClHeaderSection> gone = std::move(FList.front());
        FList.erase(FList.begin());
        for (const auto& s : FList)
            if (s->FParentSection == gone.get()) s->FParentSection = nullptr;
    }
    if (FOwner) FOwner->Changed();
}

void TClHeaderSections::Reindex() {
    for (size_t i = 0; i < FList.size(); ++i)
        FList[i]->FIndex = static_cast<int32_t>(i);
}

TClHeaderSection* TClHeaderSections::LastVisibleSection() const {
    for (auto it = FList.rbegin(); it != FList.rend(); ++it)
        if ((*it)->GetVisible()) return it->get();
    return nullptr;
}

TClHeaderSection* TClHeaderSections::GetPrevVisibleSection(const TClHeaderSection* Section) const {
    int32_t position = IndexOfSection(Section);
    for (int32_t i = position - 1; i >= 0; --i)
        if (FList[static_cast<size_t>(i)]->GetVisible()) return FList[static_cast<size_t>(i)].get();
    return nullptr;
}

AnsiString TClHeaderSections::GetSectionsOrder() const {
    AnsiString text;
    for (const auto& s : FList)
        text += "i" + Sysutils::IntToStr(s->FIndex) + ":w" + Sysutils::IntToStr(s->FWidth) + ":v" +
                (s->GetVisible() ? "t," : "f,");
    return text;
}

namespace {

// The characters between the first one and the next ":" of Text; they and the ":" leave Text.
AnsiString TakeOrderField(AnsiString& Text) {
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

void TClHeaderSections::SetSectionsOrder(const AnsiString& Text) {
    if (FOwner && (LoadingOrDesigning(FOwner) || LoadingOrDesigning(FOwner->Owner()))) return;
    AnsiString text = Text;
    int32_t k = 0;
    while (!text.empty()) {
        TClHeaderSection* section = FindSection(Sysutils::StrToInt(TakeOrderField(text)));
        int32_t width = Sysutils::StrToInt(TakeOrderField(text));
        if (section) {
            MoveSection(section, k);
            section->SetWidth(width);
            bool hidden = text.rfind("vf,", 0) == 0 || text.rfind("vf;", 0) == 0;
            section->SetVisible(!hidden);
            ++k;
        }
        text.erase(0, 3);
    }
}
// ----- The header ------------------------------------------------------------------------------------

const TClassInfo& TClHeader::ClassTypeInfo() {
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
[[maybe_unused]] static const bool Registered = (Classes::RegisterClass(TClHeader::ClassTypeInfo()), true);

TCustomClHeader::TCustomClHeader(TComponent* AOwner) : TClXPThemedControl(AOwner) {
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks, csReplicatable,
                                  csDisplayDragImage, csReflector});
    FSections = std::make_unique<TClHeaderSections>(this);
    SetTabStop(false);
    SetHeight(std::abs(GetFont()->GetHeight()) + 2 * Windows::GetSystemMetrics(SM_CYBORDER) + 6);
    SetColor(clBtnFace);
    SetAlign(alTop);
    Clheader::InitializeUnit();
    FImageLink = std::make_unique<TChangeLink>();
    FImageLink->SetOnChange([this](TObject*) {
        if (FPainting) return;
        if (!FLockHeight) AdjustHeaderHeight();
        Changed();
    });
    FImageFormLink = std::make_unique<TImgFormChangeLink>();
    FImageFormLink->SetOnChange([this](TObject*) { Changed(); });
    FRender = std::make_unique<TClHTMLRender>();
    FRender->SetOnImageNeeded(
        [this](TObject*, const WideString& Src, TBitmap*& Image) { TriggerImageNeededEvent(Src, Image); });
}

TCustomClHeader::~TCustomClHeader() {
    Destroying();
    // A resize that is still running gives back its line's DC and the screen cursor.
    if (FMouse.LineDC && HandleAllocated()) Windows::ReleaseDC(GetHandle(), FMouse.LineDC);
    if (FMouse.Resizing) SetHeaderCursor(false);
    FLockedSection = nullptr;
    FSections.reset();
    SetImages(nullptr);
    SetImageForm(nullptr);
}

void TCustomClHeader::Loaded() {
    TClXPThemedControl::Loaded();
    LoadedLinks();
}

void TCustomClHeader::Notification(TComponent* AComponent, TOperation Operation) {
    TClXPThemedControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages) {
        FImages = nullptr;
        Changed();
    }
    if (Operation == opRemove && AComponent == FStorage) FStorage = nullptr;
    if (Operation == opRemove && AComponent == FImageForm) {
        FImageForm = nullptr;
        Changed();
    }
    if (Operation == opRemove && FSections)
        for (int32_t i = 0; i < FSections->GetCount(); ++i)
            if (TClHeaderSection* s = FSections->GetSectionByPos(i); s->GetPopupMenu() == AComponent)
                s->SetPopupMenu(nullptr);
}

void TCustomClHeader::Changed() {
    if (HandleAllocated() && !ComponentState().Contains(csDestroying)) Invalidate();
}

void TCustomClHeader::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    AdjustHeaderHeight();
    Changed();
}

void TCustomClHeader::SetLockHeight(bool Value) {
    if (Value == FLockHeight) return;
    FLockHeight = Value;
    if (!FLockHeight && GetParent() && !IsLoading()) AdjustHeaderHeight();
}

void TCustomClHeader::SetWrapCaptions(bool Value) {
    if (Value == FWrapCaptions) return;
    FWrapCaptions = Value;
    AdjustHeaderHeight();
    Changed();
}

void TCustomClHeader::SetRightAlignedText(bool Value) {
    if (Value == FRightAlignedText) return;
    FRightAlignedText = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomClHeader::SetInvertSortArrows(bool Value) {
    if (Value == FInvertSortArrows) return;
    FInvertSortArrows = Value;
    Changed();
}

void TCustomClHeader::SetFilterColor(TColor Value) {
    if (Value == FFilterColor) return;
    FFilterColor = Value;
    Changed();
}

void TCustomClHeader::SetActiveFilterColor(TColor Value) {
    if (Value == FActiveFilterColor) return;
    FActiveFilterColor = Value;
    Changed();
}

void TCustomClHeader::SetImages(TCustomImageList* Value) {
    if (Value == FImages) return;
    if (FImages) {
        FImages->RemoveFreeNotification(this);
        FImages->UnRegisterChanges(FImageLink.get());
    }
    FImages = Value;
    if (FImages) {
        FImages->FreeNotification(this);
        FImages->RegisterChanges(FImageLink.get());
    }
    if (!FLockHeight) AdjustHeaderHeight();
    if (!FPainting) Changed();
}

void TCustomClHeader::SetLeftPos(int32_t Value) {
    if (Value == FLeftPos) return;
    FLeftPos = Value;
    Changed();
}

void TCustomClHeader::SetLockedSection(TClHeaderSection* Value) {
    if (Value == FLockedSection) return;
    if (Value && FSections->IndexOfSection(Value) < 0) return;
    FLockedSection = Value;
    if (Value) FSections->MoveSection(Value, 0);
    Changed();
}

void TCustomClHeader::EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount > 0) return;
    if (FDeletePending) {
        FDeletePending = false;
        DoSectionDelete(nullptr);
    }
    if (FCreatePending) {
        FCreatePending = false;
        DoSectionCreate(nullptr);
    }
    Update();
}

void TCustomClHeader::Update() {
    if (FUpdateCount == 0) TClXPThemedControl::Update();
}

TRect TCustomClHeader::GetSectionRect(int32_t Index) const {
    TClHeaderSection* section = FSections->GetSection(Index);
    if (!section) return {};
    TRect r{section->GetLeft(), 0, 0, const_cast<TCustomClHeader*>(this)->GetClientHeight()};
    r.Right = r.Left + section->GetWidth();
    if (section == FLockedSection) {
        r.Left += FLeftPos;
        r.Right += FLeftPos;
    }
    return r;
}

int32_t TCustomClHeader::GetColumnsWidth() const {
    int32_t count = FSections->GetCount();
    for (int32_t i = count - 1; i >= 0; --i) {
        TClHeaderSection* s = FSections->GetSectionByPos(i);
        if (s->GetVisible() && (s != FLockedSection || count == 1)) return s->GetRight();
    }
    return 0;
}

void TCustomClHeader::DoSectionResize(TClHeaderSection* Section) {
    if (FOnSectionResize) FOnSectionResize(this, Section);
}

void TCustomClHeader::DoSectionDelete(TClHeaderSection* Section) {
    if (FOnSectionDelete) FOnSectionDelete(this, Section);
}

void TCustomClHeader::DoSectionCreate(TClHeaderSection* Section) {
    if (FOnSectionCreate) FOnSectionCreate(this, Section);
}

// ----- Section notices -------------------------------------------------------------------------------

void TCustomClHeader::DoSectionMove(TClHeaderSection* Section, int32_t OldPos, int32_t NewPos) {
    if (FOnSectionMove) FOnSectionMove(this, Section, OldPos, NewPos);
}

void TCustomClHeader::DoVisChanged(TClHeaderSection* Section) {
    if (FOnSectionShowHide) FOnSectionShowHide(this, Section);
}

void TCustomClHeader::DoNotifySectionChange(TClHeaderSection* Section, TSectionChangeMode Change) {
    if (FOnSectionChange) FOnSectionChange(this, Section, Change);
}

void TCustomClHeader::TriggerSectionAutoSizeEvent(TClHeaderSection* Section) {
    if (FOnSectionAutoSize) FOnSectionAutoSize(this, Section);
}

void TCustomClHeader::InvalidateRight(int32_t Index) {
    if (Index < 0 || Index >= FSections->GetCount()) throw EClHeaderError(SIndexOutOfBounds);
    if (TClHeaderSection* section = FSections->GetSection(Index)) section->InvalidateToRight();
}

void TCustomClHeader::WMEraseBkgnd(TMessage& Message) {
    Message.Result = 1;
}
