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
#include "platform/gui/stdctrls.h"

#include <map>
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
// What a section change notice reports (OnSectionChange).
enum TSectionChangeMode : uint8_t {
    scmCaption,
    scmFieldName,
    scmFieldType,
    scmAlign,
    scmStyle,
    scmEditable,
    scmPassword
};

const TTypeInfo* TypeInfo(const TClSectionStyle*);
const TTypeInfo* TypeInfo(const TClSSortMode*);
const TTypeInfo* TypeInfo(const TClSAlignment*);
const TTypeInfo* TypeInfo(const TClFieldType*);

// ----- Header control, painting and mouse: types --------------------------------------------------
class TClHeaderSection;
class TClHTMLRender;
class TClHTMLData;
class TCustomClImageForm;
class TClIniFile;
class TImgFormChangeLink;

// The parts of a section under the mouse.
enum TClSectionPart : uint8_t { espResizeArea, espText, espExpandSign, espLookupSign, espFilterSign };
// The stages of a resize drag (OnSectionResizing).
enum TClHResizingStates : uint8_t { trsBegin, trsMove, trsEnd };

using TClHeaderSectionResizingEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, TClHResizingStates State, int32_t Width)>;
using TClHeaderSectionDrawEvent = std::function<void(
    TObject* Sender, TCanvas* Canvas, TClHeaderSection* Section, const TRect& R, bool Pressed)>;
using TClHeaderPictureNeededEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, int32_t& ImageIndex)>;
// Size: X the width, Y the height the owner-drawn section needs.
using TClHeaderMeasureSectionEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, TPoint& Size)>;
using TClHeaderImageNeededEvent =
    std::function<void(TObject* Sender, const WideString& Src, TBitmap*& Image)>;

namespace Clheader {

// The header unit's pictures, from the program's bitmap resources of the same names in capitals: the
// sort marks (9 by 6 on magenta; ascending a downward etched triangle, descending an upward one), the
// lookup point sign (5 by 5 on cyan) and the left and right arrows (5 by 7 on cyan). Nil until
// InitializeUnit has run; every header calls it as it is made.
extern TBitmap* ClHeaderAscBmp;
extern TBitmap* ClHeaderDescBmp;
extern TBitmap* ClHeaderLeftBmp;
extern TBitmap* ClHeaderRightBmp;
extern TBitmap* ClHeaderPointBmp;
void InitializeUnit();
void FinalizeUnit();

} // namespace Clheader

// One section's caption as the header's layout keeps it for painting: the font it was measured in, its
// width on one line, and for an HTML caption the prepared runs.
struct TClHeaderCaption {
    WideString Text;
    AnsiString FontName;
    int32_t FontHeight = 0;
    TFontStyles FontStyle;
    uint8_t FontCharset = 0;
    int32_t Width = 0;
    std::shared_ptr<TClHTMLData> HTML;
};

// What the mouse is doing with the header: a press, hot tracking, a resize drag with its tracking line,
// a section drag with its moving picture. It lives from a press to its release or cancel.
struct TClHeaderMouseState {
    TClHeaderSection* PressedSection = nullptr;
    bool Pressed = false;
    TPoint PressPoint;
    TClHeaderSection* HotSection = nullptr;
    bool MouseInside = false;
    TClHeaderSection* HintSection = nullptr;
    // Resizing: the section, its tracking line (content x) and the mouse's offset from the edge.
    TClHeaderSection* ResizeSection = nullptr;
    bool Resizing = false;
    int32_t LineX = 0;
    int32_t EdgeOffset = 0;
    HDC LineDC = nullptr;
    bool LineDrawn = false;
    // Dragging: the section, the one under the mouse, where the picture stands (client coordinates)
    // and the content x of the last move.
    TClHeaderSection* DragSection = nullptr;
    TClHeaderSection* DropTarget = nullptr;
    TRect DragRect;
    int32_t LastDragX = 0;
};
// ----- end of header control types ---------------------------------------------------------------

class TCustomClHeader;
class TClHeaderSections;
class TPopupMenu;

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
    bool GetVisible() const;
    void SetVisible(bool Value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TClSectionStyle GetStyle() const { return FStyle; }
    void SetStyle(TClSectionStyle Value);
    TClSSortMode GetSortMode() const { return FSortMode; }
    void SetSortMode(TClSSortMode Value);
    TClSAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TClSAlignment Value);
    TClFieldType GetFieldType() const { return FFieldType; }
    virtual void SetFieldType(TClFieldType Value);
    bool GetPassword() const { return FPassword; }
    void SetPassword(bool Value);
    bool GetUseMainStyle() const { return FUseMainStyle; }
    void SetUseMainStyle(bool Value);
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

    // --- Sections: the rest of a column's properties ---
    // Width change without OnSectionResize; a width outside MinWidth..MaxWidth is refused.
    void DoSetWidth(int32_t Value);
    bool GetFilterIsActive() const { return FFilterIsActive; }
    void SetFilterIsActive(bool Value);
    bool GetFilterEnabled() const { return FFilterEnabled; }
    void SetFilterEnabled(bool Value);
    const WideString& GetHint() const { return FHint; }
    void SetHint(const WideString& Value) { FHint = Value; }
    TTextLayout GetTextLayout() const { return FTextLayout; }
    void SetTextLayout(TTextLayout Value);
    TColor GetFontColor() const { return FFontColor; }
    void SetFontColor(TColor Value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    bool GetParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    bool GetLookupEnabled() const { return FLookupEnabled; }
    void SetLookupEnabled(bool Value);
    bool GetExpandable() const { return FExpandable; }
    void SetExpandable(bool Value);
    bool GetExpanded() const { return FExpanded; }
    void SetExpanded(bool Value);
    // The section under whose expansion this one is shown; a parent that would make a cycle is refused.
    TClHeaderSection* GetParentSection() const { return FParentSection; }
    void SetParentSection(TClHeaderSection* Value);
    TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    const AnsiString& GetPopupMenuName() const { return FPopupMenuName; }
    bool GetResizable() const { return FResizable; }
    virtual void SetResizable(bool Value);
    bool GetClickSelect() const { return FClickSelect; }
    void SetClickSelect(bool Value) { FClickSelect = Value; }
    const AnsiString& GetFieldName() const { return FFieldName; }
    virtual void SetFieldName(const AnsiString& Value);
    bool GetEditable() const { return FEditable; }
    virtual void SetEditable(bool Value);
    TClSAlignment GetPictureAlign() const { return FPictureAlign; }
    void SetPictureAlign(TClSAlignment Value) { FPictureAlign = Value; }
    bool GetAllowClick() const { return FAllowClick; }
    void SetAllowClick(bool Value) { FAllowClick = Value; }
    bool GetShowSortMark() const { return FShowSortMark; }
    void SetShowSortMark(bool Value);
    TStringList* GetLookupHistory() const { return FLookupHistory.get(); }
    // Replaces the history's lines by a copy of Value's.
    void SetLookupHistory(TStrings* Value);
    // Kept by sticky sections: the share of the resizable width, and the width a squeezed section had
    // (-1 when it is not squeezed).
    float GetStickyRatio() const { return FStickyRatio; }
    void SetStickyRatio(float Value) { FStickyRatio = Value; }
    int32_t GetSaveSize() const { return FSaveSize; }
    void SetSaveSize(int32_t Value) { FSaveSize = Value; }
    // Whether Candidate is this section or one of its ancestors.
    bool IsSelfOrAncestor(const TClHeaderSection* Candidate) const;

private:
    friend class TClHeaderSections;
    friend class TCustomClHeader;
    friend struct TClHeaderSectionRecord;
    // Sets the parent unless it would make a cycle; no event. Whether the link was made.
    bool LinkParent(TClHeaderSection* Value);
    void AutoSizeChanged();
    void NotifyChange(TSectionChangeMode Mode);
    // Repaints the header from the section's left edge to the right end.
    void InvalidateToRight();
    // The collection that holds the section (set when it is inserted).
    TClHeaderSections* FCollection = nullptr;
    bool FFilterIsActive = false;
    bool FFilterEnabled = false;
    WideString FHint;
    TTextLayout FTextLayout = tlCenter;
    TColor FFontColor = 0;
    TColor FColor = 0;
    bool FParentColor = true;
    bool FLookupEnabled = false;
    bool FExpandable = false;
    bool FExpanded = false;
    TClHeaderSection* FParentSection = nullptr;
    // The parent's Index as a stream stored it (-1: none), used only while the stream is read.
    int32_t FParentIdx = -1;
    TPopupMenu* FPopupMenu = nullptr;
    AnsiString FPopupMenuName;
    bool FResizable = true;
    bool FClickSelect = true;
    AnsiString FFieldName;
    bool FEditable = false;
    TClSAlignment FPictureAlign = hsaLeft;
    bool FAllowClick = true;
    bool FShowSortMark = true;
    std::unique_ptr<TStringList> FLookupHistory;
    float FStickyRatio = 0;
    int32_t FSaveSize = -1;
    // --- end of the rest of a column's properties ---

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
    // Reverses the display order, without events or repaint (the header's RightAlignedOrder).
    void ReverseOrder();

    // --- Sections: moving, lookups, order text, update bracket ---
    TCustomClHeader* GetOwnerHeader() const { return FOwner; }
    // Writing through the indexed property has no effect.
    void SetSection(int32_t Index, TClHeaderSection* Value);
    // The section whose Index is Index, or nil (a linear search).
    virtual TClHeaderSection* FindSection(int32_t Index) const { return GetSection(Index); }
    // Moves Section to NewPos; the locked section stays first. OnSectionMove gets the moved section.
    void MoveSection(TClHeaderSection* Section, int32_t NewPos);
    // The last section if visible, else the nearest visible one before it; nil when none is visible.
    TClHeaderSection* LastVisibleSection() const;
    // The nearest visible section before Section in display order, or nil.
    TClHeaderSection* GetPrevVisibleSection(const TClHeaderSection* Section) const;
    // "i<Index>:w<Width>:v<t|f>," for each section in display order.
    AnsiString GetSectionsOrder() const;
    // Applies an order text; a field that is not a decimal number raises EConvertError.
    void SetSectionsOrder(const AnsiString& Text);
    // Gives every section its position as Index.
    void Reindex();
    void BeginUpdate();
    void EndUpdate();

    // --- Sections stream (clheader_stream.cpp) ---
    // The binary form: a version tag (written -12), the section count, then per section a fixed record
    // and its strings. Older tags are read too. Truncated or inconsistent data raises EReadError.
    virtual void WriteData(TStream* Stream);
    virtual void IntReadData(TStream* Stream, bool Flag);
    virtual void ReadData(TStream* Stream) { IntReadData(Stream, true); }
    virtual void FrameReadData(TStream* Stream) { IntReadData(Stream, false); }
    void SaveToStream(TStream* Stream) { WriteData(Stream); }
    void LoadFromStream(TStream* Stream);
    void SaveToFile(const AnsiString& FileName);
    void LoadFromFile(const AnsiString& FileName);

protected:
    // Builds a section for the header; InsertSection places it.
    virtual std::unique_ptr<TClHeaderSection> CreateSection();
    // The form property "Data": the binary form above, always stored.
    void DefineProperties(TFiler* Filer) override;
    TPersistent* GetOwner() override;

private:
    // The smallest Index no section holds.
    int32_t SmallestFreeIndex() const;
    // Reads the entries of a stream whose layout is known; the links to parents are made afterwards.
    void ReadSections(TStream* Stream, int32_t Tag);
    void LinkStoredParents();
    // --- end of sections stream ---

    friend class TClHeaderSection;
    TCustomClHeader* FOwner;
    std::vector<std::unique_ptr<TClHeaderSection>> FList;
};

using TClHeaderSectionEvent = std::function<void(TObject* Sender, TClHeaderSection* Section)>;
using TClHeaderSectionMoveEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, int32_t OldPos, int32_t NewPos)>;
using TClSectionChangeEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, TSectionChangeMode Change)>;

class TCustomClHeader : public TClXPThemedControl {
    KELVOR_MESSAGES(TCustomClHeader, TClXPThemedControl)

public:
    explicit TCustomClHeader(TComponent* AOwner);
    ~TCustomClHeader() override;
    AnsiString ClassName() const override { return "TCustomClHeader"; }
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // ----- Header control, painting and mouse ------------------------------------------------------
    // The section under a client point, or nil; GetSectionAtEx also names the part of it.
    TClHeaderSection* GetSectionAt(int32_t X, int32_t Y) const;
    TClHeaderSection* GetSectionAtEx(int32_t X, int32_t Y, TClSectionPart& Part) const;
    // Whether client x lies on a resize edge (5 pixels either side of a section's right edge), and
    // whose edge it is; Section is the section under X even when the answer is false.
    virtual bool InResizeArea(int32_t X, TClHeaderSection*& Section) const;
    // Brings the captions' layout (widths, prepared HTML) up to date with the sections and the font;
    // painting and the drag picture read it.
    void EnsureLayout();
    // Paints every section that meets the canvas's clip rectangle, the locked one last, and the area
    // right of the last section.
    void RedrawSections();
    // Paints one section into R of Canvas; ForDragImage paints the picture that follows the mouse.
    void RedrawSection(TCanvas* Canvas, TClHeaderSection* Section, TRect R, bool ForDragImage);
    // Builds the drag picture and its mask for the section under client x.
    void GetDragImage(int32_t X);
    const TClHeaderMouseState& GetMouseState() const { return FMouse; }
    TBitmap* GetDragBitmap() const { return FDragImage.get(); }
    bool GetPainting() const { return FPainting; }
    // The header's hint as wide text; the framework's narrow hint holds its packed form.
    const WideString& GetWideHint() const { return FWideHint; }
    void SetWideHint(const WideString& Value);
    TCustomClImageForm* GetImageForm() const { return FImageForm; }
    void SetImageForm(TCustomClImageForm* Value);
    TClHTMLRender* GetHTMLRender() const { return FRender.get(); }

    const TClHeaderSectionEvent& GetOnSectionClick() const { return FEvents.OnSectionClick; }
    void SetOnSectionClick(TClHeaderSectionEvent Value) { FEvents.OnSectionClick = std::move(Value); }
    const TClHeaderSectionResizingEvent& GetOnSectionResizing() const { return FEvents.OnSectionResizing; }
    void SetOnSectionResizing(TClHeaderSectionResizingEvent Value) {
        FEvents.OnSectionResizing = std::move(Value);
    }
    const TClHeaderSectionDrawEvent& GetOnSectionDraw() const { return FEvents.OnSectionDraw; }
    void SetOnSectionDraw(TClHeaderSectionDrawEvent Value) { FEvents.OnSectionDraw = std::move(Value); }
    const TClHeaderPictureNeededEvent& GetOnPictureNeeded() const { return FEvents.OnPictureNeeded; }
    void SetOnPictureNeeded(TClHeaderPictureNeededEvent Value) { FEvents.OnPictureNeeded = std::move(Value); }
    const TClHeaderSectionEvent& GetOnSectionExpand() const { return FEvents.OnSectionExpand; }
    void SetOnSectionExpand(TClHeaderSectionEvent Value) { FEvents.OnSectionExpand = std::move(Value); }
    const TClHeaderSectionEvent& GetOnSectionCollapse() const { return FEvents.OnSectionCollapse; }
    void SetOnSectionCollapse(TClHeaderSectionEvent Value) { FEvents.OnSectionCollapse = std::move(Value); }
    const TClHeaderSectionEvent& GetOnFilterCall() const { return FEvents.OnFilterCall; }
    void SetOnFilterCall(TClHeaderSectionEvent Value) { FEvents.OnFilterCall = std::move(Value); }
    const TClHeaderMeasureSectionEvent& GetOnMeasureSection() const { return FEvents.OnMeasureSection; }
    void SetOnMeasureSection(TClHeaderMeasureSectionEvent Value) {
        FEvents.OnMeasureSection = std::move(Value);
    }
    const TClHeaderImageNeededEvent& GetOnHTMLImageNeeded() const { return FEvents.OnHTMLImageNeeded; }
    void SetOnHTMLImageNeeded(TClHeaderImageNeededEvent Value) {
        FEvents.OnHTMLImageNeeded = std::move(Value);
    }
    // ----- end of header control, painting and mouse ----------------------------------------------

    TClHeaderSections* GetSections() const { return FSections.get(); }
    void SetSections(TClHeaderSections* Value) { FSections->Assign(Value); }
    int32_t GetSectionsWidth() { return GetColumnsWidth(); }
    int32_t GetDefaultWidth() const { return FDefaultWidth; }
    void SetDefaultWidth(int32_t Value) { FDefaultWidth = Value; }
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    bool GetTracking() const { return FTracking; }
    void SetTracking(bool Value);
    bool GetAllowDrag() const { return FAllowDrag; }
    void SetAllowDrag(bool Value) { FAllowDrag = Value; }
    bool GetMoveOnDrag() const { return FMoveOnDrag; }
    void SetMoveOnDrag(bool Value) { FMoveOnDrag = Value; }
    bool GetResizeOnDrag() const { return FResizeOnDrag; }
    void SetResizeOnDrag(bool Value) { FResizeOnDrag = Value; }
    bool GetStickySections() const { return FStickySections; }
    // On: the sections always fill the header's width (each resizable one keeps its share).
    void SetStickySections(bool Value);
    bool GetLockHeight() const { return FLockHeight; }
    void SetLockHeight(bool Value);
    bool GetWrapCaptions() const { return FWrapCaptions; }
    void SetWrapCaptions(bool Value);
    bool GetRightAlignedText() const { return FRightAlignedText; }
    void SetRightAlignedText(bool Value);
    bool GetRightAlignedOrder() const { return FRightAlignedOrder; }
    void SetRightAlignedOrder(bool Value);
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
    // A header with a lookup or filter sign is never lower than the signs: a height of 1 to 16 becomes
    // 17 (run whenever the header is sized and when a section's sign is switched on).
    void ApplyMinimumHeight();
    // The header's own loading, or (for a header with an owner) a restore from the store or its
    // owner's loading.
    bool IsLoading() const {
        return ComponentState().Contains(csLoading) ||
               (Owner() && (FRestoreCount > 0 || Owner()->ComponentState().Contains(csLoading)));
    }

    const TClHeaderSectionEvent& GetOnSectionResize() const { return FOnSectionResize; }
    void SetOnSectionResize(TClHeaderSectionEvent Value) { FOnSectionResize = std::move(Value); }
    const TClHeaderSectionEvent& GetOnSectionCreate() const { return FOnSectionCreate; }
    void SetOnSectionCreate(TClHeaderSectionEvent Value) { FOnSectionCreate = std::move(Value); }
    const TClHeaderSectionEvent& GetOnSectionDelete() const { return FOnSectionDelete; }
    void SetOnSectionDelete(TClHeaderSectionEvent Value) { FOnSectionDelete = std::move(Value); }

    // --- Sections: the notices the sections raise, and what they invalidate ---
    const TClHeaderSectionMoveEvent& GetOnSectionMove() const { return FOnSectionMove; }
    void SetOnSectionMove(TClHeaderSectionMoveEvent Value) { FOnSectionMove = std::move(Value); }
    const TClHeaderSectionEvent& GetOnSectionShowHide() const { return FOnSectionShowHide; }
    void SetOnSectionShowHide(TClHeaderSectionEvent Value) { FOnSectionShowHide = std::move(Value); }
    const TClSectionChangeEvent& GetOnSectionChange() const { return FOnSectionChange; }
    void SetOnSectionChange(TClSectionChangeEvent Value) { FOnSectionChange = std::move(Value); }
    const TClHeaderSectionEvent& GetOnSectionAutoSize() const { return FOnSectionAutoSize; }
    void SetOnSectionAutoSize(TClHeaderSectionEvent Value) { FOnSectionAutoSize = std::move(Value); }
    // Invalidates from the left edge of the section whose Index is Index to the right end; an Index
    // outside 0..Count-1 raises EClHeaderError "Index out of bounds".
    void InvalidateRight(int32_t Index);
    // --- end of section notices ---

    // --- Sticky hooks: the sticky paths of a section's width and visibility changes ---
    bool GetStickyAdjusting() const { return FStickyAdjusting; }
    // Recomputes the sticky ratios of the visible resizable sections.
    void MarkStickySections();
    // The sticky rules for a width or visibility change of a visible section (taken only when
    // StickySections is on, no sticky re-layout runs and the header is not loading).
    void StickySectionWidth(TClHeaderSection* Section, int32_t Width);
    void StickySectionVisible(TClHeaderSection* Section, bool Visible);
    // --- end of sticky hooks ---

    // ----- Sticky sections (clheader_sticky.cpp) -----
    // The header's width less the widths of the visible sections that the user cannot resize.
    int32_t GetResizableWidth() const;
    // Brings the columns' width to the client width less one: shrinks resizable sections from the
    // right, then the others (remembering their widths), gives squeezed ones their widths back, and
    // fills with the rightmost resizable section. Except (may be nil) is shrunk last and never filled.
    void AdjustStickySize(TClHeaderSection* Except);
    // The x that the dragged right edge of Section may not reach while StickySections is on: the
    // header's width less the widths of the sections after it that the user cannot resize.
    int32_t StickyResizeLimit(const TClHeaderSection* Section) const;
    // ----- end of sticky sections -----

    // ----- Storage (clheader_storage.cpp) -----
    // The settings store that Save and Restore use, and the key below which the header keeps its
    // values: the header key is StoragePath, the store's delimiter, then "ClHeader".
    TClIniFile* GetStorage() const { return FStorage; }
    void SetStorage(TClIniFile* Value);
    const AnsiString& GetStoragePath() const { return FStoragePath; }
    void SetStoragePath(const AnsiString& Value) { FStoragePath = Value; }
    // Writes the header's width and, per section (by Index), its own visibility, expansion, width,
    // alignment and sort mark; nothing without a store.
    void Save();
    // Reads them back (the order of the sections is not stored). While it runs the header counts as
    // loading, so widths take the plain path; a resizable section of a sticky header is scaled from
    // the saved header width to the current one. Sticky shares are recomputed at the end.
    void Restore();
    int32_t GetRestoreCount() const { return FRestoreCount; }
    // ----- end of storage -----

protected:
    friend class TClHeaderSections;
    friend class TClHeaderSection;
    WideString GetThemedClassName() override { return u"HEADER"; }
    void Paint() override;
    // Sticky sections: the header's height is kept up and the sections are laid out again, before
    // OnResize.
    void Resize() override;
    virtual void DoSectionResize(TClHeaderSection* Section);
    virtual void DoSectionDelete(TClHeaderSection* Section);
    virtual void DoSectionCreate(TClHeaderSection* Section);
    // --- Sections: notices (see above) ---
    virtual void DoSectionMove(TClHeaderSection* Section, int32_t OldPos, int32_t NewPos);
    virtual void DoVisChanged(TClHeaderSection* Section);
    virtual void DoNotifySectionChange(TClHeaderSection* Section, TSectionChangeMode Change);
    virtual void TriggerSectionAutoSizeEvent(TClHeaderSection* Section);
    // --- end of section notices ---
    // Repaints when the window exists.
    void Changed();
    void WMEraseBkgnd(TMessage& Message);
    // ----- Header control, painting and mouse: hooks and messages ---------------------------------
    void CreateHandle() override;
    void CreateParams(TCreateParams& Params) override;
    virtual void DoSectionClick(TClHeaderSection* Section);
    virtual void DoSectionResizing(TClHeaderSection* Section, TClHResizingStates State, int32_t Width);
    virtual void DoSectionDraw(TCanvas* Canvas, TClHeaderSection* Section, const TRect& R, bool Pressed);
    // The image of a section whose ImageIndex is -1 (OnPictureNeeded, starting at -1).
    virtual int32_t DoGetPicture(TClHeaderSection* Section);
    virtual void DoSectionExpandEvent(TClHeaderSection* Section);
    virtual void DoSectionCollapseEvent(TClHeaderSection* Section);
    virtual void TriggerFilterCallEvent(TClHeaderSection* Section);
    virtual void TriggerMeasureSectionEvent(TClHeaderSection* Section, TPoint& Size);
    virtual void TriggerImageNeededEvent(const WideString& Src, TBitmap*& Image);
    void WMPaint(TWMPaint& Message);
    void WMSize(TMessage& Message);
    void WMLButtonDown(TWMMouse& Message);
    void WMLButtonUp(TWMMouse& Message);
    void WMLButtonDblClk(TWMMouse& Message);
    void WMMouseMove(TWMMouse& Message);
    void WMRButtonDown(TWMMouse& Message);
    void WMRButtonUp(TWMMouse& Message);
    void WMCancelMode(TMessage& Message);
    void WMKeyDown(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void CMExit(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMSysColorChange(TMessage& Message);
    void CMHintShow(TMessage& Message);
    void CMDrag(TMessage& Message);
    void IFMRepaintChildren(TMessage& Message);
    // ----- end of header control hooks -----------------------------------------------------------

    bool FCreatePending = false;
    bool FDeletePending = false;

private:
    // ----- Header control, painting and mouse: state ----------------------------------------------
    struct TEvents {
        TClHeaderSectionEvent OnSectionClick;
        TClHeaderSectionResizingEvent OnSectionResizing;
        TClHeaderSectionDrawEvent OnSectionDraw;
        TClHeaderPictureNeededEvent OnPictureNeeded;
        TClHeaderSectionEvent OnSectionExpand;
        TClHeaderSectionEvent OnSectionCollapse;
        TClHeaderSectionEvent OnFilterCall;
        TClHeaderMeasureSectionEvent OnMeasureSection;
        TClHeaderImageNeededEvent OnHTMLImageNeeded;
    };
    // Painting, hit testing and the mouse's work (clheader_paint.cpp, clheader_mouse.cpp).
    bool SignHit(const TClHeaderSection* Section, int32_t X, int32_t Y, TClSectionPart& Part) const;
    int32_t ShiftedLeft(const TClHeaderSection* Section) const;
    void PaintEmptyArea(TCanvas* Canvas);
    void FillBackground(TCanvas* Canvas, const TRect& R);
    TRect DrawFace(TCanvas* Canvas, TRect R, bool Pressed, bool Hot, bool Themed);
    void DrawCaption(TCanvas* Canvas, TClHeaderSection* Section, TRect& T, TColor Face, bool Pressed,
                     bool Hot);
    void DrawSectionImage(TCanvas* Canvas, int32_t ImageIndex, TRect& T, bool Centred);
    int32_t SectionImage(TClHeaderSection* Section);
    void RepaintSection(TClHeaderSection* Section);
    void ForgetGoneSections();
    void PressAt(int32_t X, int32_t Y);
    void MoveTo(int32_t X, int32_t Y);
    void ReleaseAt(int32_t X, int32_t Y);
    void StartResize(TClHeaderSection* Section, int32_t X);
    void ResizeTo(int32_t X);
    void DragTo(int32_t X, int32_t Y);
    void MoveDragPicture(int32_t Dx);
    void ToggleTrackingLine();
    void EndDrag();
    void SetHeaderCursor(bool Split);
    // The size of a caption in the header's font: HTML through the renderer (into Data when given),
    // other text with the wide text routine, on one line unless Wrap.
    TSize MeasureCaption(const WideString& Text, bool Wrap, TClHTMLData* Data = nullptr);
    // After loading: section menus found again by name, sticky sections and the reversed order
    // applied again, the height adjusted.
    void LoadedLinks();
    // The face of a dragged section's picture: the colour a quarter darker (lightness at most Cap).
    static TColor DarkenedFace(TColor Face, int32_t Cap = 239);

    TClHeaderMouseState FMouse;
    TEvents FEvents;
    std::unique_ptr<TBitmap> FDragImage;
    std::unique_ptr<TBitmap> FDragBackground;
    std::unique_ptr<TClHTMLRender> FRender;
    std::unique_ptr<TImgFormChangeLink> FImageFormLink;
    std::unique_ptr<TChangeLink> FImageLink;
    TCustomClImageForm* FImageForm = nullptr;
    WideString FWideHint;
    // The captions' layout by the sections' IntTag.
    std::map<int32_t, TClHeaderCaption> FCaptions;
    bool FPainting = false;
    // ----- end of header control state -------------------------------------------------------------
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
    // --- Sections: notices ---
    TClHeaderSectionMoveEvent FOnSectionMove;
    TClHeaderSectionEvent FOnSectionShowHide;
    TClSectionChangeEvent FOnSectionChange;
    TClHeaderSectionEvent FOnSectionAutoSize;
    // --- Sticky hooks ---
    bool FStickyAdjusting = false;
    // Sticky sections: the client width of the last sticky layout.
    int32_t FStickyClientWidth = 0;
    // --- Storage ---
    TClIniFile* FStorage = nullptr;
    AnsiString FStoragePath;
    int32_t FRestoreCount = 0;
};

class TClHeader : public TCustomClHeader {
    KELVOR_PUBLISHED(TClHeader)

public:
    using TCustomClHeader::TCustomClHeader;
    AnsiString ClassName() const override { return "TClHeader"; }
};
