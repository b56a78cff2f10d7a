// The header's model: sections and their collection, the header's options, its update bracket, section
// geometry and the measure of a section's caption.
#include "controls/tree/clheader.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clvclutils.h"
#include "controls/foundation/htmlrender.h"
#include "platform/gui/gdi.h"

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

} // namespace

// ----- Sections --------------------------------------------------------------------------------------

TClHeaderSection::TClHeaderSection(TCustomClHeader* Owner) : FOwner(Owner) {
    if (FOwner) FWidth = FOwner->GetDefaultWidth();
}

TClHeaderSection::~TClHeaderSection() = default;

void TClHeaderSection::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClHeaderSection*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    FIndex = source->FIndex;
    FTag = source->FTag;
    FText = source->FText;
    FWidth = source->FWidth;
    FMinWidth = source->FMinWidth;
    FMaxWidth = source->FMaxWidth;
    FVisible = source->FVisible;
    FAutoSize = source->FAutoSize;
    FStyle = source->FStyle;
    FSortMode = source->FSortMode;
    FAlignment = source->FAlignment;
    FFieldType = source->FFieldType;
    FPassword = source->FPassword;
    FUseMainStyle = source->FUseMainStyle;
    FImageIndex = source->FImageIndex;
    UpdateSection();
}

void TClHeaderSection::SetText(const WideString& Value) {
    if (Value == FText) return;
    FText = Value;
    if (FOwner) FOwner->AdjustHeaderHeight();
    UpdateSection();
}

void TClHeaderSection::SetWidth(int32_t Value) {
    Value = std::clamp(Value, FMinWidth, std::max(FMinWidth, FMaxWidth));
    if (Value == FWidth) return;
    FWidth = Value;
    if (FOwner) {
        FOwner->Changed();
        FOwner->DoSectionResize(this);
    }
}

void TClHeaderSection::SetMinWidth(int32_t Value) {
    if (Value == FMinWidth || Value < 0) return;
    FMinWidth = Value;
    if (FWidth < FMinWidth) SetWidth(FMinWidth);
}

void TClHeaderSection::SetMaxWidth(int32_t Value) {
    if (Value == FMaxWidth || Value < FMinWidth) return;
    FMaxWidth = Value;
    if (FWidth > FMaxWidth) SetWidth(FMaxWidth);
}

void TClHeaderSection::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    if (FOwner) FOwner->Changed();
}

void TClHeaderSection::SetStyle(TClSectionStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    UpdateSection();
}

void TClHeaderSection::SetSortMode(TClSSortMode Value) {
    if (Value == FSortMode) return;
    FSortMode = Value;
    UpdateSection();
}

void TClHeaderSection::SetAlignment(TClSAlignment Value) {
    if (Value == FAlignment) return;
    FAlignment = Value;
    UpdateSection();
}

void TClHeaderSection::SetPassword(bool Value) {
    if (Value == FPassword) return;
    FPassword = Value;
    UpdateSection();
}

void TClHeaderSection::SetImageIndex(int32_t Value) {
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    UpdateSection();
}

int32_t TClHeaderSection::GetLeft() const {
    if (!FOwner) return 0;
    TClHeaderSections* sections = FOwner->GetSections();
    int32_t left = 0;
    for (int32_t i = 0; i < sections->GetCount(); ++i) {
        TClHeaderSection* s = sections->GetSectionByPos(i);
        if (s == this) break;
        if (s->GetVisible()) left += s->FWidth;
    }
    return left;
}

int32_t TClHeaderSection::GetRight() const {
    return GetLeft() + (GetVisible() ? FWidth : 0);
}

int32_t TClHeaderSection::GetPosition() const {
    return FOwner ? FOwner->GetSections()->IndexOfSection(this) : -1;
}

bool TClHeaderSection::GetLocked() const {
    return FOwner && FOwner->GetLockedSection() == this;
}

void TClHeaderSection::UpdateSection() {
    if (FOwner) FOwner->Changed();
}

// ----- The collection --------------------------------------------------------------------------------

TClHeaderSections::TClHeaderSections(TCustomClHeader* Owner) : FOwner(Owner) {}

TClHeaderSections::~TClHeaderSections() = default;

void TClHeaderSections::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClHeaderSections*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    if (source == this) return;
    if (FOwner) FOwner->BeginUpdate();
    Clear();
    for (int32_t i = 0; i < source->GetCount(); ++i) {
        auto section = std::make_unique<TClHeaderSection>(FOwner);
        section->Assign(source->GetSectionByPos(i));
        section->FIntTag = source->GetSectionByPos(i)->FIntTag;
        FList.push_back(std::move(section));
    }
    if (FOwner) {
        FOwner->FCreatePending = true;
        FOwner->EndUpdate();
    }
}

TClHeaderSection* TClHeaderSections::GetSection(int32_t Index) const {
    for (const auto& s : FList)
        if (s->FIndex == Index) return s.get();
    return nullptr;
}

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

TClHeaderSection* TClHeaderSections::InsertSection(int32_t Position) {
    Position = std::clamp(Position, 0, GetCount());
    if (FOwner) FOwner->BeginUpdate();
    auto section = std::make_unique<TClHeaderSection>(FOwner);
    int32_t index = 0;
    while (GetSection(index))
        ++index;
    section->FIndex = index;
    // A tag from the object's identity, made unique within the collection.
    auto tag = static_cast<int32_t>(reinterpret_cast<uintptr_t>(section.get()) & 0x7FFFFFFF);
    while (GetSectionByIntTag(tag))
        ++tag;
    section->FIntTag = tag;
    TClHeaderSection* result = section.get();
    FList.insert(FList.begin() + Position, std::move(section));
    if (FOwner) {
        FOwner->FCreatePending = true;
        FOwner->Changed();
        FOwner->EndUpdate();
    }
    return result;
}

void TClHeaderSections::DeleteSection(TClHeaderSection* Section) {
    int32_t position = IndexOfSection(Section);
    if (!Section || position < 0) throw EClHeaderError(SInvalidSection);
    if (FOwner) {
        FOwner->BeginUpdate();
        if (FOwner->FLockedSection == Section) FOwner->FLockedSection = nullptr;
    }
    std::unique_ptr<TClHeaderSection> gone = std::move(FList[static_cast<size_t>(position)]);
    FList.erase(FList.begin() + position);
    for (size_t i = 0; i < FList.size(); ++i)
        FList[i]->FIndex = static_cast<int32_t>(i);
    gone.reset();
    if (FOwner) {
        FOwner->FDeletePending = true;
        FOwner->Changed();
        FOwner->EndUpdate();
    }
}

void TClHeaderSections::Clear() {
    if (FOwner) FOwner->FLockedSection = nullptr;
    while (!FList.empty())
        FList.erase(FList.begin());
    if (FOwner) FOwner->Changed();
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
         KELVOR_PROPERTY(TClHeader, LockHeight).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, WrapCaptions).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, RightAlignedText).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, RightAlignedOrder).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, InvertSortArrows).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, MultiSort).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, FilterColor).SetDefault(clBtnText),
         KELVOR_PROPERTY(TClHeader, ActiveFilterColor).SetDefault(0),
         KELVOR_PROPERTY(TClHeader, Images),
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
    FImageFormLink = std::make_unique<TImgFormChangeLink>();
    FImageFormLink->SetOnChange([this](TObject*) { Changed(); });
    FRender = std::make_unique<TClHTMLRender>();
    FRender->SetOnImageNeeded([this](TObject*, const WideString& Src, TBitmap*& Image) {
        TriggerImageNeededEvent(Src, Image);
    });
}

TCustomClHeader::~TCustomClHeader() {
    Destroying();
    FLockedSection = nullptr;
    FSections.reset();
    SetImages(nullptr);
    SetImageForm(nullptr);
}

void TCustomClHeader::Loaded() {
    TClXPThemedControl::Loaded();
    AdjustHeaderHeight();
}

void TCustomClHeader::Notification(TComponent* AComponent, TOperation Operation) {
    TClXPThemedControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages) {
        FImages = nullptr;
        Changed();
    }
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
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages) FImages->FreeNotification(this);
    AdjustHeaderHeight();
    Changed();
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

void TCustomClHeader::WMEraseBkgnd(TMessage& Message) {
    Message.Result = 1;
}
