// The library's column header: TClHeaderSection (one column), TClHeaderSections (the columns in display
// order) and the header control TCustomClHeader / TClHeader.
//
// This is the header's model as the tree uses it: the sections with their keys, widths, visibility,
// styles and sort marks; the header's options, its update bracket, the geometry (section rectangles,
// the columns' width) and the measure of a section's caption. It paints a plain face in its colour;
// the header's own painting, mouse work, lookup editor, storage and the section stream are not part of
// it yet.
#pragma once

#include "controls/foundation/clxpthemedcontrol.h"
#include "platform/gui/imglist.h"

#include <memory>
#include <vector>

KELVOR_DECLARE_EXCEPTION(EClHeaderError, Exception);

enum TClSectionStyle : uint8_t { ElhsText, ElhsOwnerDraw, ElhsPictureOnly };
enum TClSSortMode : uint8_t { hsmNone, hsmAscend, hsmDescend };
enum TClSAlignment : uint8_t { hsaLeft, hsaCenter, hsaRight };
enum TClFieldType : uint8_t {
    sftCustom,
    sftText,
    sftNumber,
    sftFloating,
    sftDateTime,
    sftDate,
    sftTime,
    sftPicture,
    sftEnum,
    sftBLOB,
    sftUndef,
    sftBool,
    sftCurrency,
    sftMemo
};
using TClFieldTypes = Set<TClFieldType>;

const TTypeInfo* TypeInfo(const TClSectionStyle*);
const TTypeInfo* TypeInfo(const TClSSortMode*);
const TTypeInfo* TypeInfo(const TClSAlignment*);
const TTypeInfo* TypeInfo(const TClFieldType*);

class TCustomClHeader;
class TClHeaderSections;

class TClHeaderSection : public TPersistent {
public:
    explicit TClHeaderSection(TCustomClHeader* Owner);
    ~TClHeaderSection() override;
    AnsiString ClassName() const override { return "TClHeaderSection"; }
    void Assign(TPersistent* Source) override;

    TCustomClHeader* GetOwner() const { return FOwner; }
    // The column's key (the tree's column number).
    int32_t GetIndex() const { return FIndex; }
    int32_t GetIntTag() const { return FIntTag; }
    int32_t GetTag() const { return FTag; }
    void SetTag(int32_t Value) { FTag = Value; }
    const WideString& GetText() const { return FText; }
    void SetText(const WideString& Value);
    int32_t GetWidth() const { return FWidth; }
    void SetWidth(int32_t Value);
    int32_t GetMinWidth() const { return FMinWidth; }
    void SetMinWidth(int32_t Value);
    int32_t GetMaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int32_t Value);
    // The section's own visibility flag; GetVisible is the effective one.
    bool GetVisibleFlag() const { return FVisible; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { FAutoSize = Value; }
    TClSectionStyle GetStyle() const { return FStyle; }
    void SetStyle(TClSectionStyle Value);
    TClSSortMode GetSortMode() const { return FSortMode; }
    void SetSortMode(TClSSortMode Value);
    TClSAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TClSAlignment Value);
    TClFieldType GetFieldType() const { return FFieldType; }
    void SetFieldType(TClFieldType Value) { FFieldType = Value; }
    bool GetPassword() const { return FPassword; }
    void SetPassword(bool Value);
    bool GetUseMainStyle() const { return FUseMainStyle; }
    void SetUseMainStyle(bool Value) { FUseMainStyle = Value; }
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t Value);

    // Sum of the widths of the visible sections before this one in display order.
    int32_t GetLeft() const;
    // Left plus the width when the section is visible, else Left.
    int32_t GetRight() const;
    // Place in display order; -1 without a header.
    int32_t GetPosition() const;
    // The section is its header's locked section.
    bool GetLocked() const;
    // Repaints the section.
    void UpdateSection();

private:
    friend class TClHeaderSections;
    TCustomClHeader* FOwner;
    int32_t FIndex = 0;
    int32_t FIntTag = 0;
    int32_t FTag = 0;
    WideString FText;
    int32_t FWidth = 120;
    int32_t FMinWidth = 0;
    int32_t FMaxWidth = 10000;
    bool FVisible = true;
    bool FAutoSize = false;
    TClSectionStyle FStyle = ElhsText;
    TClSSortMode FSortMode = hsmNone;
    TClSAlignment FAlignment = hsaLeft;
    TClFieldType FFieldType = sftText;
    bool FPassword = false;
    bool FUseMainStyle = false;
    int32_t FImageIndex = -1;
};

class TClHeaderSections : public TPersistent {
public:
    explicit TClHeaderSections(TCustomClHeader* Owner);
    ~TClHeaderSections() override;
    TClHeaderSections(const TClHeaderSections&) = delete;
    TClHeaderSections& operator=(const TClHeaderSections&) = delete;
    AnsiString ClassName() const override { return "TClHeaderSections"; }
    void Assign(TPersistent* Source) override;

    int32_t GetCount() const { return static_cast<int32_t>(FList.size()); }
    // The section whose Index is Index, or nil.
    TClHeaderSection* GetSection(int32_t Index) const;
    // The section at a place in display order; EClHeaderError "Index out of bounds" outside the list.
    TClHeaderSection* GetSectionByPos(int32_t Position) const;
    TClHeaderSection* GetSectionByIntTag(int32_t Tag) const;
    TClHeaderSection* AddSection() { return InsertSection(GetCount()); }
    TClHeaderSection* InsertSection(int32_t Position);
    // Removes and destroys Section; nil raises EClHeaderError "Invalid section".
    void DeleteSection(TClHeaderSection* Section);
    // Destroys every section, without events.
    void Clear();
    int32_t IndexOfSection(const TClHeaderSection* Section) const;

private:
    TCustomClHeader* FOwner;
    std::vector<std::unique_ptr<TClHeaderSection>> FList;
};

using TClHeaderSectionEvent = std::function<void(TObject* Sender, TClHeaderSection* Section)>;

class TCustomClHeader : public TClXPThemedControl {
    KELVOR_MESSAGES(TCustomClHeader, TClXPThemedControl)

public:
    explicit TCustomClHeader(TComponent* AOwner);
    ~TCustomClHeader() override;
    AnsiString ClassName() const override { return "TCustomClHeader"; }
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    TClHeaderSections* GetSections() const { return FSections.get(); }
    void SetSections(TClHeaderSections* Value) { FSections->Assign(Value); }
    int32_t GetSectionsWidth() { return GetColumnsWidth(); }
    int32_t GetDefaultWidth() const { return FDefaultWidth; }
    void SetDefaultWidth(int32_t Value) { FDefaultWidth = Value; }
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    bool GetTracking() const { return FTracking; }
    void SetTracking(bool Value) { FTracking = Value; }
    bool GetAllowDrag() const { return FAllowDrag; }
    void SetAllowDrag(bool Value) { FAllowDrag = Value; }
    bool GetMoveOnDrag() const { return FMoveOnDrag; }
    void SetMoveOnDrag(bool Value) { FMoveOnDrag = Value; }
    bool GetResizeOnDrag() const { return FResizeOnDrag; }
    void SetResizeOnDrag(bool Value) { FResizeOnDrag = Value; }
    bool GetStickySections() const { return FStickySections; }
    void SetStickySections(bool Value) { FStickySections = Value; }
    bool GetLockHeight() const { return FLockHeight; }
    void SetLockHeight(bool Value);
    bool GetWrapCaptions() const { return FWrapCaptions; }
    void SetWrapCaptions(bool Value);
    bool GetRightAlignedText() const { return FRightAlignedText; }
    void SetRightAlignedText(bool Value);
    bool GetRightAlignedOrder() const { return FRightAlignedOrder; }
    void SetRightAlignedOrder(bool Value) { FRightAlignedOrder = Value; }
    bool GetInvertSortArrows() const { return FInvertSortArrows; }
    void SetInvertSortArrows(bool Value);
    bool GetMultiSort() const { return FMultiSort; }
    void SetMultiSort(bool Value) { FMultiSort = Value; }
    TColor GetFilterColor() const { return FFilterColor; }
    void SetFilterColor(TColor Value);
    TColor GetActiveFilterColor() const { return FActiveFilterColor; }
    void SetActiveFilterColor(TColor Value);
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* Value);

    // The horizontal scroll offset of every section but the locked one.
    int32_t GetLeftPos() const { return FLeftPos; }
    void SetLeftPos(int32_t Value);
    TClHeaderSection* GetLockedSection() const { return FLockedSection; }
    void SetLockedSection(TClHeaderSection* Value);

    // Update bracket: the header repaints once the outermost one closes.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int32_t GetUpdateCount() const { return FUpdateCount; }
    void Update() override;

    // The rectangle of the section whose Index is Index (the locked one shifted right by LeftPos).
    TRect GetSectionRect(int32_t Index) const;
    // The content width: the right edge of the last visible section that is not locked.
    int32_t GetColumnsWidth() const;
    // The width the section's content needs; TextWidth and Height get the caption's size.
    int32_t MeasureSectionWidth(TClHeaderSection* Section, int32_t* TextWidth = nullptr,
                                int32_t* Height = nullptr);
    int32_t CalcHeaderHeight();
    // Sets the height to the captions' (unless LockHeight), when the window exists.
    void AdjustHeaderHeight();
    bool IsLoading() const { return ComponentState().Contains(csLoading); }

    const TClHeaderSectionEvent& GetOnSectionResize() const { return FOnSectionResize; }
    void SetOnSectionResize(TClHeaderSectionEvent Value) { FOnSectionResize = std::move(Value); }
    const TClHeaderSectionEvent& GetOnSectionCreate() const { return FOnSectionCreate; }
    void SetOnSectionCreate(TClHeaderSectionEvent Value) { FOnSectionCreate = std::move(Value); }
    const TClHeaderSectionEvent& GetOnSectionDelete() const { return FOnSectionDelete; }
    void SetOnSectionDelete(TClHeaderSectionEvent Value) { FOnSectionDelete = std::move(Value); }

protected:
    friend class TClHeaderSections;
    friend class TClHeaderSection;
    WideString GetThemedClassName() override { return u"HEADER"; }
    void Paint() override;
    virtual void DoSectionResize(TClHeaderSection* Section);
    virtual void DoSectionDelete(TClHeaderSection* Section);
    virtual void DoSectionCreate(TClHeaderSection* Section);
    // Repaints when the window exists.
    void Changed();
    void WMEraseBkgnd(TMessage& Message);

    bool FCreatePending = false;
    bool FDeletePending = false;

private:
    std::unique_ptr<TClHeaderSections> FSections;
    int32_t FDefaultWidth = 120;
    bool FFlat = false;
    bool FTracking = true;
    bool FAllowDrag = true;
    bool FMoveOnDrag = false;
    bool FResizeOnDrag = false;
    bool FStickySections = false;
    bool FLockHeight = false;
    bool FWrapCaptions = false;
    bool FRightAlignedText = false;
    bool FRightAlignedOrder = false;
    bool FInvertSortArrows = false;
    bool FMultiSort = false;
    TColor FFilterColor = clBtnText;
    TColor FActiveFilterColor = 0;
    TCustomImageList* FImages = nullptr;
    int32_t FLeftPos = 0;
    TClHeaderSection* FLockedSection = nullptr;
    int32_t FUpdateCount = 0;
    TClHeaderSectionEvent FOnSectionResize;
    TClHeaderSectionEvent FOnSectionCreate;
    TClHeaderSectionEvent FOnSectionDelete;
};

class TClHeader : public TCustomClHeader {
    KELVOR_PUBLISHED(TClHeader)

public:
    using TCustomClHeader::TCustomClHeader;
    AnsiString ClassName() const override { return "TClHeader"; }
};
