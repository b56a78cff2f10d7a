// The library's column header: TClHeaderSection (one column), TClHeaderSections (the columns in display
// order) and the header control TCustomClHeader / TClHeader.
//
// A section holds parts of its own: its values (look, size, column) as options, its keys and links as
// state; its setters change them through the parts, each change marked as the section's. The header
// keeps its options, its scroll place, its update bracket, its sticky state, the mouse's work and its
// layout in named parts too, each compared with ==. One layout step, TCustomClHeader::EnsureLayout,
// places every shown section's face, signs, sort mark, picture and caption (asking the program for the
// pictures it needs) when the parts' layout is due or anything it was made from changed; painting draws
// what the layout placed and hit testing finds the signs where they are drawn.
#pragma once

#include "controls/foundation/clvclutils.h"
#include "controls/foundation/clxpthemedcontrol.h"
#include "controls/tree/clcelltext.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/imglist.h"
#include "platform/gui/stdctrls.h"

#include <array>
#include <functional>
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

class TClHeaderSection;
class TClHeaderSections;
class TCustomClHeader;
class TClHeaderLineMark;
class TClHTMLRender;
class TClHTMLData;
class TCustomClImageForm;
class TClIniFile;
class TImgFormChangeLink;
class TPopupMenu;

// The parts of a section under the mouse.
enum TClSectionPart : uint8_t { espResizeArea, espText, espExpandSign, espLookupSign, espFilterSign };
// The stages of a resize drag (OnSectionResizing).
enum TClHResizingStates : uint8_t { trsBegin, trsMove, trsEnd };

using TClHeaderSectionEvent = std::function<void(TObject* Sender, TClHeaderSection* Section)>;
using TClHeaderSectionMoveEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, int32_t OldPos, int32_t NewPos)>;
using TClSectionChangeEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, TSectionChangeMode Change)>;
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

// ----- A section's values, in named parts -------------------------------------------------------------

// What a section shows: its caption and its place, colours, picture, sort mark and signs.
struct TClSectionLook {
    WideString Text;
    TClSectionStyle Style = ElhsText;
    TClSAlignment Alignment = hsaLeft;
    TTextLayout TextLayout = tlCenter;
    TColor FontColor = 0;
    TColor Color = 0;
    bool ParentColor = true;
    int32_t ImageIndex = -1;
    TClSAlignment PictureAlign = hsaLeft;
    TClSSortMode SortMode = hsmNone;
    bool ShowSortMark = true;
    bool Expandable = false;
    bool Expanded = false;
    bool LookupEnabled = false;
    bool FilterEnabled = false;
    bool FilterIsActive = false;
    bool operator==(const TClSectionLook&) const = default;
};

// How wide a section is, its limits and its own visibility flag, with what the sticky layout keeps: the
// share of the resizable width, and the width a squeezed section had (-1 when it is not squeezed).
struct TClSectionSize {
    int32_t Width = 120;
    int32_t MinWidth = 0;
    int32_t MaxWidth = 10000;
    bool Visible = true;
    bool AutoSize = false;
    bool Resizable = true;
    float StickyRatio = 0;
    int32_t SaveSize = -1;
    bool operator==(const TClSectionSize&) const = default;
};

// The column a section stands for and what the user may do with it.
struct TClSectionColumn {
    AnsiString FieldName;
    TClFieldType FieldType = sftText;
    bool Editable = false;
    bool Password = false;
    bool UseMainStyle = false;
    bool AllowClick = true;
    bool ClickSelect = true;
    int32_t Tag = 0;
    WideString Hint;
    AnsiString PopupMenuName;
    bool operator==(const TClSectionColumn&) const = default;
};

// Every value of a section that a copy, the stream and the settings store carry.
struct TClSectionValues {
    TClSectionLook Look;
    TClSectionSize Size;
    TClSectionColumn Column;
    bool operator==(const TClSectionValues&) const = default;
};

// A section's keys and its links to other objects.
struct TClSectionLinks {
    // The column's key (the tree's column number) and a tag unique within the collection.
    int32_t Index = 0;
    int32_t IntTag = 0;
    // The section under whose expansion this one is shown.
    TClHeaderSection* ParentSection = nullptr;
    // The parent's Index as a stream stored it (-1: none), kept only while the stream is read.
    int32_t ParentIdx = -1;
    TPopupMenu* PopupMenu = nullptr;
    bool operator==(const TClSectionLinks&) const = default;
};

// A section's parts: its values as options, its keys and links as state.
using TClSectionParts = TControlParts<TClSectionValues, TClSectionLinks>;

class TClHeaderSection : public TPersistent {
public:
    explicit TClHeaderSection(TCustomClHeader* Owner);
    ~TClHeaderSection() override;
    AnsiString ClassName() const override { return "TClHeaderSection"; }
    // Copies every value but FieldName, FilterIsActive, the sticky values, the lookup history and IntTag,
    // without side effects; the parent is this collection's section with the source parent's Index.
    void Assign(TPersistent* Source) override;

    const TClSectionValues& GetValues() const { return FParts.Options(); }
    const TClSectionLinks& GetLinks() const { return FParts.State(); }
    const TClSectionParts& GetParts() const { return FParts; }
    // Stores every value as it stands, without limits, events or repaint: the stream reader and the
    // settings store bring values back so.
    void LoadValues(const TClSectionValues& Values);

    TCustomClHeader* GetOwner() const { return FOwner; }
    // The collection that holds the section (nil until it is inserted); set by the collection.
    TClHeaderSections* GetCollection() const { return FCollection; }
    void SetCollection(TClHeaderSections* Value) { FCollection = Value; }
    // The column's key (the tree's column number).
    int32_t GetIndex() const { return FParts.State().Index; }
    int32_t GetIntTag() const { return FParts.State().IntTag; }
    // Sets the keys, without events (the collection numbers its sections so).
    void SetKeys(int32_t Index, int32_t IntTag);
    int32_t GetTag() const { return FParts.Options().Column.Tag; }
    void SetTag(int32_t Value) { FParts.Set(KELVOR_PART(Options.Column.Tag), Value, "SetTag", pcNone); }
    const WideString& GetText() const { return FParts.Options().Look.Text; }
    void SetText(const WideString& Value);
    int32_t GetWidth() const { return FParts.Options().Size.Width; }
    void SetWidth(int32_t Value);
    int32_t GetMinWidth() const { return FParts.Options().Size.MinWidth; }
    void SetMinWidth(int32_t Value);
    int32_t GetMaxWidth() const { return FParts.Options().Size.MaxWidth; }
    void SetMaxWidth(int32_t Value);
    // The section's own visibility flag; GetVisible is the effective one.
    bool GetVisibleFlag() const { return FParts.Options().Size.Visible; }
    bool GetVisible() const;
    void SetVisible(bool Value);
    bool GetAutoSize() const { return FParts.Options().Size.AutoSize; }
    void SetAutoSize(bool Value);
    TClSectionStyle GetStyle() const { return FParts.Options().Look.Style; }
    void SetStyle(TClSectionStyle Value);
    TClSSortMode GetSortMode() const { return FParts.Options().Look.SortMode; }
    void SetSortMode(TClSSortMode Value);
    TClSAlignment GetAlignment() const { return FParts.Options().Look.Alignment; }
    void SetAlignment(TClSAlignment Value);
    TClFieldType GetFieldType() const { return FParts.Options().Column.FieldType; }
    virtual void SetFieldType(TClFieldType Value);
    bool GetPassword() const { return FParts.Options().Column.Password; }
    void SetPassword(bool Value);
    bool GetUseMainStyle() const { return FParts.Options().Column.UseMainStyle; }
    void SetUseMainStyle(bool Value);
    int32_t GetImageIndex() const { return FParts.Options().Look.ImageIndex; }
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
    // Opens the header's lookup editor over the section.
    void ShowLookup();

    // --- Sections: the rest of a column's properties ---
    // Width change without OnSectionResize; a width outside MinWidth..MaxWidth is refused.
    void DoSetWidth(int32_t Value);
    // Stores a width or the own visibility flag as it stands: no limits, events or repaint (the sticky
    // layout writes widths so).
    void StoreWidth(int32_t Value);
    void StoreVisible(bool Value);
    bool GetFilterIsActive() const { return FParts.Options().Look.FilterIsActive; }
    void SetFilterIsActive(bool Value);
    bool GetFilterEnabled() const { return FParts.Options().Look.FilterEnabled; }
    void SetFilterEnabled(bool Value);
    const WideString& GetHint() const { return FParts.Options().Column.Hint; }
    void SetHint(const WideString& Value) {
        FParts.Set(KELVOR_PART(Options.Column.Hint), Value, "SetHint", pcNone);
    }
    TTextLayout GetTextLayout() const { return FParts.Options().Look.TextLayout; }
    void SetTextLayout(TTextLayout Value);
    TColor GetFontColor() const { return FParts.Options().Look.FontColor; }
    void SetFontColor(TColor Value);
    TColor GetColor() const { return FParts.Options().Look.Color; }
    void SetColor(TColor Value);
    bool GetParentColor() const { return FParts.Options().Look.ParentColor; }
    void SetParentColor(bool Value);
    bool GetLookupEnabled() const { return FParts.Options().Look.LookupEnabled; }
    void SetLookupEnabled(bool Value);
    bool GetExpandable() const { return FParts.Options().Look.Expandable; }
    void SetExpandable(bool Value);
    bool GetExpanded() const { return FParts.Options().Look.Expanded; }
    void SetExpanded(bool Value);
    // The section under whose expansion this one is shown; a parent that would make a cycle is refused.
    TClHeaderSection* GetParentSection() const { return FParts.State().ParentSection; }
    void SetParentSection(TClHeaderSection* Value);
    // Sets the parent unless it would make a cycle, without events. Whether the link was made.
    bool LinkParent(TClHeaderSection* Value);
    // The parent's Index that a stream stored, kept until the collection links the parents.
    void SetStoredParentIdx(int32_t Value) {
        FParts.Set(KELVOR_PART(State.ParentIdx), Value, "SetStoredParentIdx", pcNone);
    }
    TPopupMenu* GetPopupMenu() const { return FParts.State().PopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    const AnsiString& GetPopupMenuName() const { return FParts.Options().Column.PopupMenuName; }
    bool GetResizable() const { return FParts.Options().Size.Resizable; }
    virtual void SetResizable(bool Value);
    bool GetClickSelect() const { return FParts.Options().Column.ClickSelect; }
    void SetClickSelect(bool Value) {
        FParts.Set(KELVOR_PART(Options.Column.ClickSelect), Value, "SetClickSelect", pcNone);
    }
    const AnsiString& GetFieldName() const { return FParts.Options().Column.FieldName; }
    virtual void SetFieldName(const AnsiString& Value);
    bool GetEditable() const { return FParts.Options().Column.Editable; }
    virtual void SetEditable(bool Value);
    TClSAlignment GetPictureAlign() const { return FParts.Options().Look.PictureAlign; }
    void SetPictureAlign(TClSAlignment Value) {
        FParts.Set(KELVOR_PART(Options.Look.PictureAlign), Value, "SetPictureAlign", pcNone);
    }
    bool GetAllowClick() const { return FParts.Options().Column.AllowClick; }
    void SetAllowClick(bool Value) {
        FParts.Set(KELVOR_PART(Options.Column.AllowClick), Value, "SetAllowClick", pcNone);
    }
    bool GetShowSortMark() const { return FParts.Options().Look.ShowSortMark; }
    void SetShowSortMark(bool Value);
    TStringList* GetLookupHistory() const { return FLookupHistory.get(); }
    // Replaces the history's lines by a copy of Value's.
    void SetLookupHistory(TStrings* Value);
    float GetStickyRatio() const { return FParts.Options().Size.StickyRatio; }
    void SetStickyRatio(float Value) {
        FParts.Set(KELVOR_PART(Options.Size.StickyRatio), Value, "SetStickyRatio", pcNone);
    }
    int32_t GetSaveSize() const { return FParts.Options().Size.SaveSize; }
    void SetSaveSize(int32_t Value) {
        FParts.Set(KELVOR_PART(Options.Size.SaveSize), Value, "SetSaveSize", pcNone);
    }
    // Whether Candidate is this section or one of its ancestors.
    bool IsSelfOrAncestor(const TClHeaderSection* Candidate) const;

private:
    // Width := Value within MinWidth..MaxWidth, or the sticky layout's share of it, named What.
    void WidthTo(int32_t Value, const char* What);
    void AutoSizeChanged();
    void NotifyChange(TSectionChangeMode Mode);
    // Repaints the header from the section's left edge to the right end.
    void InvalidateToRight();
    // The sections of the collection that holds this one, in display order (none without one).
    int32_t SiblingCount() const;
    TClHeaderSection* Sibling(int32_t Position) const;

    TCustomClHeader* FOwner;
    TClHeaderSections* FCollection = nullptr;
    // The values (as options) and the keys and links (as state): each change is marked as the
    // section's own, and the header repaints what it shows.
    TClSectionParts FParts{this, nullptr};
    std::unique_ptr<TStringList> FLookupHistory;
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

    TCustomClHeader* FOwner;
    std::vector<std::unique_ptr<TClHeaderSection>> FList;
};

// ----- The header's options and state, in named parts -------------------------------------------------

// How the header looks.
struct TClHeaderLook {
    bool Flat = false;
    bool WrapCaptions = false;
    bool RightAlignedText = false;
    bool InvertSortArrows = false;
    TColor FilterColor = clBtnText;
    TColor ActiveFilterColor = 0;
    TCustomImageList* Images = nullptr;
    // The shared background picture of the form, painted behind the sections.
    TCustomClImageForm* ImageForm = nullptr;
    bool operator==(const TClHeaderLook&) const = default;
};

// What the user and the program may do with the sections.
struct TClHeaderBehaviour {
    int32_t DefaultWidth = 120;
    bool Tracking = true;
    bool AllowDrag = true;
    bool MoveOnDrag = false;
    bool ResizeOnDrag = false;
    bool StickySections = false;
    bool LockHeight = false;
    bool RightAlignedOrder = false;
    bool MultiSort = false;
    bool operator==(const TClHeaderBehaviour&) const = default;
};

// Where Save and Restore keep the column layout.
struct TClHeaderStorageOptions {
    TClIniFile* Storage = nullptr;
    AnsiString StoragePath;
    bool operator==(const TClHeaderStorageOptions&) const = default;
};

// Every published property of the header that is not a part of its own (sections) or of the control.
struct TClHeaderOptions {
    TClHeaderLook Look;
    TClHeaderBehaviour Behaviour;
    TClHeaderStorageOptions Storage;
    // The header's hint as wide text; the framework's narrow hint holds its packed form.
    WideString Hint;
    bool operator==(const TClHeaderOptions&) const = default;
};

// Where the sections stand: the horizontal scroll offset of every section but the locked one, which
// stays at position 0 and does not scroll.
struct TClHeaderScroll {
    int32_t LeftPos = 0;
    TClHeaderSection* LockedSection = nullptr;
    bool operator==(const TClHeaderScroll&) const = default;
};

// The update bracket and the notices it holds back, and a restore from the store that counts as loading.
struct TClHeaderUpdateState {
    int32_t UpdateCount = 0;
    bool CreatePending = false;
    bool DeletePending = false;
    int32_t RestoreCount = 0;
    bool operator==(const TClHeaderUpdateState&) const = default;
};

// Sticky sections: a header resize is redistributing widths (section width and visibility changes then
// take their plain path), and the client width of the last sticky layout.
struct TClHeaderStickyState {
    bool Adjusting = false;
    int32_t ClientWidth = 0;
    bool operator==(const TClHeaderStickyState&) const = default;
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
    // Resizing: the section, its tracking line (client x; shown while a resize without ResizeOnDrag
    // runs) and the mouse's offset from the edge.
    TClHeaderSection* ResizeSection = nullptr;
    bool Resizing = false;
    int32_t LineX = 0;
    bool LineShown = false;
    int32_t EdgeOffset = 0;
    // Dragging: the section, the one under the mouse, where the picture stands (client coordinates;
    // drawn by the paint while a drag runs) and the content x of the last move.
    TClHeaderSection* DragSection = nullptr;
    TClHeaderSection* DropTarget = nullptr;
    TRect DragRect;
    int32_t LastDragX = 0;
    bool operator==(const TClHeaderMouseState&) const = default;
};

// The lookup editor's text changed (the handler may replace Text), and the editor closed.
using TClHeaderLookupEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, AnsiString& Text)>;
using TClHeaderLookupDoneEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, const AnsiString& Text, bool Accepted)>;

// The header's events, all in one place.
struct TClHeaderEvents {
    TEventSlot<TClHeaderSectionEvent> OnSectionClick;
    TEventSlot<TClHeaderSectionEvent> OnSectionResize;
    TEventSlot<TClHeaderSectionResizingEvent> OnSectionResizing;
    TEventSlot<TClHeaderSectionDrawEvent> OnSectionDraw;
    TEventSlot<TClHeaderSectionEvent> OnSectionDelete;
    TEventSlot<TClHeaderSectionEvent> OnSectionCreate;
    TEventSlot<TClHeaderSectionMoveEvent> OnSectionMove;
    TEventSlot<TClHeaderSectionEvent> OnSectionShowHide;
    TEventSlot<TClSectionChangeEvent> OnSectionChange;
    TEventSlot<TClHeaderPictureNeededEvent> OnPictureNeeded;
    TEventSlot<TClHeaderSectionEvent> OnSectionExpand;
    TEventSlot<TClHeaderSectionEvent> OnSectionCollapse;
    TEventSlot<TClHeaderSectionEvent> OnSectionAutoSize;
    TEventSlot<TClHeaderSectionEvent> OnFilterCall;
    TEventSlot<TClHeaderImageNeededEvent> OnHTMLImageNeeded;
    TEventSlot<TClHeaderMeasureSectionEvent> OnMeasureSection;
    // Not published: each section as it leaves the collection, whatever the road (see SetOnSectionGone).
    TEventSlot<TClHeaderSectionEvent> OnSectionGone;
    // The lookup editor's text changed, and the editor closed.
    TEventSlot<TClHeaderLookupEvent> OnHeaderLookup;
    TEventSlot<TClHeaderLookupDoneEvent> OnHeaderLookupDone;
    bool operator==(const TClHeaderEvents&) const = default;
};

// ----- The layout of the sections --------------------------------------------------------------------

// Where the parts of one section lie, in client coordinates (or the drag picture's), as the layout step
// places them: painting draws each part there and hit testing finds the signs there. Each sign's
// rectangle is the box of the pixels it paints; an empty rectangle is a sign that is not shown.
struct TClSectionLayout {
    TClHeaderSection* Section = nullptr;
    // The section's rectangle, its look and face colour, and the room inside its edges.
    TRect Rect;
    bool Pressed = false;
    bool Hot = false;
    // The mouse button holds the section down (an owner-drawn section is told so).
    bool ButtonDown = false;
    TColor Face = 0;
    TRect Room;
    TRect ExpandSign;
    TClArrowDir ExpandDir = eadRight;
    TRect LookupSign;
    TRect FilterSign;
    std::array<TPoint, 3> FilterCorners{};
    TColor FilterColor = 0;
    // The sort mark's 9 by 6 box, and whether it is the descending picture.
    TRect SortMark;
    bool DescendingMark = false;
    // The room left for the content (owner drawing, picture, caption); nothing is drawn there when the
    // signs and the sort mark leave none.
    TRect Content;
    bool ContentShown = false;
    // The picture: its index in the header's list, its box (empty: none) and how much of its width is
    // shown before the content's right edge.
    int32_t ImageIndex = -1;
    TRect Image;
    int32_t ImageShown = 0;
    // The caption of a text section, in the colour and with the underline of its look.
    TClCellText Caption;
    TColor TextColor = 0;
    bool Underlined = false;
    bool operator==(const TClSectionLayout&) const = default;
};

// What the header's layout was made from: the layout step lays the sections out again when any of it
// differs.
struct TClHeaderLayoutInputs {
    bool Windowed = false;
    TSize Client;
    bool Themed = false;
    TClCellFont Font;
    TColor Color = 0;
    TColor FontColor = 0;
    TClHeaderLook Look;
    TClHeaderScroll Scroll;
    // The mouse's part: the section the button holds down, the hot one and the dragged one.
    TClHeaderSection* Pressed = nullptr;
    TClHeaderSection* Hot = nullptr;
    TClHeaderSection* Dragged = nullptr;
    // Every section in display order, with its values and links.
    std::vector<TClHeaderSection*> Order;
    std::vector<TClSectionValues> Values;
    std::vector<TClSectionLinks> Links;
    bool operator==(const TClHeaderLayoutInputs&) const = default;
};

// The picture the program named for a section without an own image, with what it was asked about: the
// section's look and the image list. A change of either asks again.
struct TClHeaderPicture {
    int32_t Index = -1;
    TClSectionLook Look;
    const TCustomImageList* Images = nullptr;
    bool operator==(const TClHeaderPicture&) const = default;
};

// The layout of the shown sections, current while the parts' layout is not due (every request to
// repaint the header makes it due). The pictures the program named for sections without an own image,
// and the measured captions, are kept by the sections' IntTag: the pictures until the layout goes due or
// their section's look or the image list changes, the captions while their text and the font stay.
// Laying out and measuring share the pictures, so that the program is asked once: PicturesAsked says
// that a measure asked for them again while the layout was due, and the layout step then keeps them.
struct TClHeaderLayout {
    TClHeaderLayoutInputs Inputs;
    // In paint order: by Index, the locked section last.
    std::vector<TClSectionLayout> Sections;
    // Right of the last section.
    TRect EmptyArea;
    std::map<int32_t, TClHeaderPicture> Pictures;
    std::map<int32_t, TClCellText> Captions;
    bool PicturesAsked = false;
    bool operator==(const TClHeaderLayout&) const = default;
};

class TClComboBox;
// The lookup editor: one combo box per header, made on first use and kept; the section it is open for,
// whether it is shown, the guard of a text the program replaced, and the window that had the focus
// before it opened.
struct TClHeaderLookupState {
    TClComboBox* Editor = nullptr;
    TClHeaderSection* Section = nullptr;
    bool Shown = false;
    bool ChangeGuard = false;
    HWND FocusBefore = nullptr;
    bool operator==(const TClHeaderLookupState&) const = default;
};

// What the header holds besides its options and layout: where the sections stand, the update bracket,
// sticky sections, the mouse and the lookup editor.
struct TClHeaderState {
    TClHeaderScroll Scroll;
    TClHeaderUpdateState Update;
    TClHeaderStickyState Sticky;
    TClHeaderMouseState Mouse;
    TClHeaderLookupState Lookup;
    bool operator==(const TClHeaderState&) const = default;
};

using TClHeaderParts = TControlParts<TClHeaderOptions, TClHeaderState, TClHeaderLayout, TClHeaderEvents>;

class TCustomClHeader : public TClXPThemedControl {
    KELVOR_MESSAGES(TCustomClHeader, TClXPThemedControl)

public:
    explicit TCustomClHeader(TComponent* AOwner);
    ~TCustomClHeader() override;
    AnsiString ClassName() const override { return "TCustomClHeader"; }
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // ----- State, in named parts -----
    const TClHeaderOptions& GetOptions() const { return FParts.Options(); }
    const TClHeaderScroll& GetScroll() const { return FParts.State().Scroll; }
    const TClHeaderUpdateState& GetUpdateState() const { return FParts.State().Update; }
    const TClHeaderStickyState& GetStickyState() const { return FParts.State().Sticky; }
    const TClHeaderMouseState& GetMouseState() const { return FParts.State().Mouse; }
    const TClHeaderLayout& GetLayout() const { return FParts.Layout(); }

    // ----- Layout, painting and hit testing -----
    // Brings the layout up to date (asking the program for the pictures of sections without an own
    // image, measuring captions); painting, hit testing and the drag picture call it first.
    void EnsureLayout();
    // Makes the layout due (the parts' ScheduleLayout): the next reader lays the sections out again and
    // asks the program for their pictures. Every request to repaint the header does it.
    void ScheduleLayout() { FParts.ScheduleLayout(); }
    // The layout of a shown section (laid out first), or nil.
    const TClSectionLayout* SectionLayout(const TClHeaderSection* Section);
    // The section under a client point, or nil; GetSectionAtEx also names the part of it.
    TClHeaderSection* GetSectionAt(int32_t X, int32_t Y) const;
    TClHeaderSection* GetSectionAtEx(int32_t X, int32_t Y, TClSectionPart& Part);
    // Whether client x lies on a resize edge (5 pixels either side of a section's right edge), and
    // whose edge it is; Section is the section under X even when the answer is false.
    virtual bool InResizeArea(int32_t X, TClHeaderSection*& Section) const;
    // Paints every laid-out section that meets the canvas's clip rectangle, the locked one last, and the
    // area right of the last section.
    void RedrawSections();
    // Builds the drag picture for the section under client x.
    void GetDragImage(int32_t X);
    TBitmap* GetDragBitmap() const { return FDragImage.get(); }
    // While the tracking line of a resize shows: its column in Control's client coordinates (from the
    // header's top down as far as the parent's client area is high), else an empty rectangle. The header,
    // the parent and the tree's rows draw it in their paint, over what they drew, with DrawTrackingLine.
    TRect TrackingLineIn(TControl* Control);
    // Inverts Column on Canvas: the tracking line.
    static void DrawTrackingLine(TCanvas* Canvas, const TRect& Column);
    bool GetPainting() const { return FPainting; }
    const WideString& GetWideHint() const { return FParts.Options().Hint; }
    void SetWideHint(const WideString& Value);
    TCustomClImageForm* GetImageForm() const { return FParts.Options().Look.ImageForm; }
    void SetImageForm(TCustomClImageForm* Value);
    TClHTMLRender* GetHTMLRender() const { return FRender.get(); }

    // ----- Events -----
    const TClHeaderEvents& GetEvents() const { return FParts.Events(); }
    const TClHeaderParts& GetParts() const { return FParts; }
    const TClHeaderSectionEvent& GetOnSectionClick() const { return FParts.Events().OnSectionClick.Get(); }
    void SetOnSectionClick(TClHeaderSectionEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSectionClick), std::move(Value), "SetOnSectionClick");
    }
    const TClHeaderSectionResizingEvent& GetOnSectionResizing() const {
        return FParts.Events().OnSectionResizing.Get();
    }
    void SetOnSectionResizing(TClHeaderSectionResizingEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSectionResizing), std::move(Value), "SetOnSectionResizing");
    }
    const TClHeaderSectionDrawEvent& GetOnSectionDraw() const { return FParts.Events().OnSectionDraw.Get(); }
    void SetOnSectionDraw(TClHeaderSectionDrawEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSectionDraw), std::move(Value), "SetOnSectionDraw");
    }
    const TClHeaderPictureNeededEvent& GetOnPictureNeeded() const {
        return FParts.Events().OnPictureNeeded.Get();
    }
    void SetOnPictureNeeded(TClHeaderPictureNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnPictureNeeded), std::move(Value), "SetOnPictureNeeded");
    }
    const TClHeaderSectionEvent& GetOnSectionExpand() const { return FParts.Events().OnSectionExpand.Get(); }
    void SetOnSectionExpand(TClHeaderSectionEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSectionExpand), std::move(Value), "SetOnSectionExpand");
    }
    const TClHeaderSectionEvent& GetOnSectionCollapse() const {
        return FParts.Events().OnSectionCollapse.Get();
    }
    void SetOnSectionCollapse(TClHeaderSectionEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSectionCollapse), std::move(Value), "SetOnSectionCollapse");
    }
    const TClHeaderSectionEvent& GetOnFilterCall() const { return FParts.Events().OnFilterCall.Get(); }
    void SetOnFilterCall(TClHeaderSectionEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnFilterCall), std::move(Value), "SetOnFilterCall");
    }
    const TClHeaderMeasureSectionEvent& GetOnMeasureSection() const {
        return FParts.Events().OnMeasureSection.Get();
    }
    void SetOnMeasureSection(TClHeaderMeasureSectionEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMeasureSection), std::move(Value), "SetOnMeasureSection");
    }
    const TClHeaderImageNeededEvent& GetOnHTMLImageNeeded() const {
        return FParts.Events().OnHTMLImageNeeded.Get();
    }
    void SetOnHTMLImageNeeded(TClHeaderImageNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHTMLImageNeeded), std::move(Value), "SetOnHTMLImageNeeded");
    }
    const TClHeaderSectionEvent& GetOnSectionResize() const { return FParts.Events().OnSectionResize.Get(); }
    void SetOnSectionResize(TClHeaderSectionEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSectionResize), std::move(Value), "SetOnSectionResize");
    }
    const TClHeaderSectionEvent& GetOnSectionCreate() const { return FParts.Events().OnSectionCreate.Get(); }
    void SetOnSectionCreate(TClHeaderSectionEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSectionCreate), std::move(Value), "SetOnSectionCreate");
    }
    const TClHeaderSectionEvent& GetOnSectionDelete() const { return FParts.Events().OnSectionDelete.Get(); }
    void SetOnSectionDelete(TClHeaderSectionEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSectionDelete), std::move(Value), "SetOnSectionDelete");
    }
    const TClHeaderSectionMoveEvent& GetOnSectionMove() const { return FParts.Events().OnSectionMove.Get(); }
    void SetOnSectionMove(TClHeaderSectionMoveEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSectionMove), std::move(Value), "SetOnSectionMove");
    }
    const TClHeaderSectionEvent& GetOnSectionShowHide() const {
        return FParts.Events().OnSectionShowHide.Get();
    }
    void SetOnSectionShowHide(TClHeaderSectionEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSectionShowHide), std::move(Value), "SetOnSectionShowHide");
    }
    const TClSectionChangeEvent& GetOnSectionChange() const { return FParts.Events().OnSectionChange.Get(); }
    void SetOnSectionChange(TClSectionChangeEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSectionChange), std::move(Value), "SetOnSectionChange");
    }
    const TClHeaderSectionEvent& GetOnSectionAutoSize() const {
        return FParts.Events().OnSectionAutoSize.Get();
    }
    void SetOnSectionAutoSize(TClHeaderSectionEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSectionAutoSize), std::move(Value), "SetOnSectionAutoSize");
    }
    // Told of every section just before it is destroyed, by whatever road it goes: deleted, cleared,
    // replaced by a stream read or a copy, or destroyed with the header. OnSectionDelete reports
    // deletions only once per update and without the sections (and a clearing not at all), so an owner
    // that keeps pointers to sections (the tree's further sort keys) drops them here.
    void SetOnSectionGone(TClHeaderSectionEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSectionGone), std::move(Value), "SetOnSectionGone");
    }

    // ----- Options -----
    TClHeaderSections* GetSections() const { return FSections.get(); }
    void SetSections(TClHeaderSections* Value) {
        FParts.Mutate("SetSections", pcNone, [&] { FSections->Assign(Value); });
    }
    int32_t GetSectionsWidth() { return GetColumnsWidth(); }
    int32_t GetDefaultWidth() const { return FParts.Options().Behaviour.DefaultWidth; }
    void SetDefaultWidth(int32_t Value) {
        FParts.Set(KELVOR_PART(Options.Behaviour.DefaultWidth), Value, "SetDefaultWidth", pcNone);
    }
    bool GetFlat() const { return FParts.Options().Look.Flat; }
    void SetFlat(bool Value);
    bool GetTracking() const { return FParts.Options().Behaviour.Tracking; }
    void SetTracking(bool Value);
    bool GetAllowDrag() const { return FParts.Options().Behaviour.AllowDrag; }
    void SetAllowDrag(bool Value) {
        FParts.Set(KELVOR_PART(Options.Behaviour.AllowDrag), Value, "SetAllowDrag", pcNone);
    }
    bool GetMoveOnDrag() const { return FParts.Options().Behaviour.MoveOnDrag; }
    void SetMoveOnDrag(bool Value) {
        FParts.Set(KELVOR_PART(Options.Behaviour.MoveOnDrag), Value, "SetMoveOnDrag", pcNone);
    }
    bool GetResizeOnDrag() const { return FParts.Options().Behaviour.ResizeOnDrag; }
    void SetResizeOnDrag(bool Value) {
        FParts.Set(KELVOR_PART(Options.Behaviour.ResizeOnDrag), Value, "SetResizeOnDrag", pcNone);
    }
    bool GetStickySections() const { return FParts.Options().Behaviour.StickySections; }
    // On: the sections always fill the header's width (each resizable one keeps its share).
    void SetStickySections(bool Value);
    bool GetLockHeight() const { return FParts.Options().Behaviour.LockHeight; }
    void SetLockHeight(bool Value);
    bool GetWrapCaptions() const { return FParts.Options().Look.WrapCaptions; }
    void SetWrapCaptions(bool Value);
    bool GetRightAlignedText() const { return FParts.Options().Look.RightAlignedText; }
    void SetRightAlignedText(bool Value);
    bool GetRightAlignedOrder() const { return FParts.Options().Behaviour.RightAlignedOrder; }
    void SetRightAlignedOrder(bool Value);
    bool GetInvertSortArrows() const { return FParts.Options().Look.InvertSortArrows; }
    void SetInvertSortArrows(bool Value);
    bool GetMultiSort() const { return FParts.Options().Behaviour.MultiSort; }
    void SetMultiSort(bool Value) {
        FParts.Set(KELVOR_PART(Options.Behaviour.MultiSort), Value, "SetMultiSort", pcNone);
    }
    TColor GetFilterColor() const { return FParts.Options().Look.FilterColor; }
    void SetFilterColor(TColor Value);
    TColor GetActiveFilterColor() const { return FParts.Options().Look.ActiveFilterColor; }
    void SetActiveFilterColor(TColor Value);
    TCustomImageList* GetImages() const { return FParts.Options().Look.Images; }
    void SetImages(TCustomImageList* Value);

    // The horizontal scroll offset of every section but the locked one.
    int32_t GetLeftPos() const { return FParts.State().Scroll.LeftPos; }
    void SetLeftPos(int32_t Value);
    TClHeaderSection* GetLockedSection() const { return FParts.State().Scroll.LockedSection; }
    void SetLockedSection(TClHeaderSection* Value);

    // Update bracket: what changed inside it is repainted by the loop's next paint once the outermost one
    // closes (the close draws nothing itself). Update paints at once, outside a bracket.
    void BeginUpdate() {
        FParts.Set(KELVOR_PART(State.Update.UpdateCount), FParts.State().Update.UpdateCount + 1,
                   "BeginUpdate", pcNone);
    }
    void EndUpdate();
    int32_t GetUpdateCount() const { return FParts.State().Update.UpdateCount; }
    void Update() override;
    // Makes the layout stale and repaints the whole header.
    void Invalidate() override;
    // Makes the layout stale and repaints the header when its window exists.
    void Changed();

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
               (Owner() &&
                (FParts.State().Update.RestoreCount > 0 || Owner()->ComponentState().Contains(csLoading)));
    }

    // ----- Notices of the sections and the collection -----
    // Each raises its event through the virtual operation named after the event.
    void NoteSectionResize(TClHeaderSection* Section) { DoSectionResize(Section); }
    void NoteSectionShowHide(TClHeaderSection* Section) { DoVisChanged(Section); }
    void NoteSectionChange(TClHeaderSection* Section, TSectionChangeMode Change) {
        DoNotifySectionChange(Section, Change);
    }
    void NoteSectionAutoSize(TClHeaderSection* Section) { TriggerSectionAutoSizeEvent(Section); }
    void NoteSectionMove(TClHeaderSection* Section, int32_t OldPos, int32_t NewPos) {
        DoSectionMove(Section, OldPos, NewPos);
    }
    // Sections were made or deleted: OnSectionCreate and OnSectionDelete fire once the outermost update
    // ends. A deleted section stops being the locked one.
    void NoteSectionCreated() {
        FParts.Set(KELVOR_PART(State.Update.CreatePending), true, "NoteSectionCreated", pcNone);
    }
    void NoteSectionDeleted(const TClHeaderSection* Section);
    // Every section is going: none is locked any more.
    void NoteSectionsCleared() {
        FParts.Set(KELVOR_PART(State.Scroll.LockedSection), nullptr, "NoteSectionsCleared", pcNone);
    }
    // A section is about to be destroyed: it stops being the locked one and OnSectionGone is told.
    void NoteSectionGone(TClHeaderSection* Section);
    // Makes the layout stale and repaints the section's area from its shifted left edge (to the right
    // end when ToRightEnd), when the window exists.
    void InvalidateSection(const TClHeaderSection* Section, bool ToRightEnd);
    // Invalidates from the left edge of the section whose Index is Index to the right end; an Index
    // outside 0..Count-1 raises EClHeaderError "Index out of bounds".
    void InvalidateRight(int32_t Index);

    // --- Sticky hooks: the sticky paths of a section's width and visibility changes ---
    bool GetStickyAdjusting() const { return FParts.State().Sticky.Adjusting; }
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

    // ----- Lookup editor (clheader_lookup.cpp) -----
    // Opens the editor over Section with its history, the text empty.
    void ShowLookup(TClHeaderSection* Section);
    const TClHeaderLookupState& GetLookupState() const { return FParts.State().Lookup; }
    bool GetLookupShown() const { return FParts.State().Lookup.Shown; }
    TClComboBox* GetLookupEditor() const { return FParts.State().Lookup.Editor; }
    // Closes an open editor without accepting its text (OnHeaderLookupDone with false).
    void CloseLookup();
    const TClHeaderLookupEvent& GetOnHeaderLookup() const { return FParts.Events().OnHeaderLookup.Get(); }
    void SetOnHeaderLookup(TClHeaderLookupEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderLookup), std::move(Value), "SetOnHeaderLookup");
    }
    const TClHeaderLookupDoneEvent& GetOnHeaderLookupDone() const {
        return FParts.Events().OnHeaderLookupDone.Get();
    }
    void SetOnHeaderLookupDone(TClHeaderLookupDoneEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderLookupDone), std::move(Value), "SetOnHeaderLookupDone");
    }
    virtual void DoSectionLookupEvent(TClHeaderSection* Section, AnsiString& Text);
    virtual void DoSectionLookupDoneEvent(TClHeaderSection* Section, const AnsiString& Text, bool Accepted);

    // ----- Column setup dialog (frmhdrstp.cpp) -----
    // Shows the "Customize Columns" dialog over the sections; true when it was closed with OK.
    bool Setup();

    // ----- Storage (clheader_storage.cpp) -----
    // The settings store that Save and Restore use, and the key below which the header keeps its
    // values: the header key is StoragePath, the store's delimiter, then "ClHeader".
    TClIniFile* GetStorage() const { return FParts.Options().Storage.Storage; }
    void SetStorage(TClIniFile* Value);
    const AnsiString& GetStoragePath() const { return FParts.Options().Storage.StoragePath; }
    void SetStoragePath(const AnsiString& Value) {
        FParts.Set(KELVOR_PART(Options.Storage.StoragePath), Value, "SetStoragePath", pcNone);
    }
    // Writes the header's width and, per section (by Index), its own visibility, expansion, width,
    // alignment and sort mark; nothing without a store.
    void Save();
    // Reads them back (the order of the sections is not stored). While it runs the header counts as
    // loading, so widths take the plain path; a resizable section of a sticky header is scaled from
    // the saved header width to the current one. Sticky shares are recomputed at the end.
    void Restore();
    int32_t GetRestoreCount() const { return FParts.State().Update.RestoreCount; }
    // ----- end of storage -----

protected:
    WideString GetThemedClassName() override { return u"HEADER"; }
    void Paint() override;
    // Sticky sections: the header's height is kept up and the sections are laid out again, before
    // OnResize.
    void Resize() override;
    virtual void DoSectionResize(TClHeaderSection* Section);
    virtual void DoSectionDelete(TClHeaderSection* Section);
    virtual void DoSectionCreate(TClHeaderSection* Section);
    virtual void DoSectionMove(TClHeaderSection* Section, int32_t OldPos, int32_t NewPos);
    virtual void DoVisChanged(TClHeaderSection* Section);
    virtual void DoNotifySectionChange(TClHeaderSection* Section, TSectionChangeMode Change);
    virtual void TriggerSectionAutoSizeEvent(TClHeaderSection* Section);
    void WMEraseBkgnd(TMessage& Message);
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
    // Lays the sections out before a paint (the platform runs it): laying out asks the program for
    // pictures and may change what the paint covers.
    void LayOutUpdateArea(const TRect& Area) override;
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
    void CNKeyDown(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void CMExit(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMSysColorChange(TMessage& Message);
    void CMHintShow(TMessage& Message);
    void CMDrag(TMessage& Message);
    void IFMRepaintChildren(TMessage& Message);

private:
    // Layout (clheader_layout.cpp).
    // Draws one edge of a section's face (the platform's edge routine's kind and sides), or nothing.
    using TFaceEdge = std::function<void(const TRect& R, UINT Edge, UINT Sides)>;
    // The room inside a section's edges in R, for its look; Edge is given each edge as it is drawn.
    static TRect FaceRoom(TRect R, bool Pressed, bool Flat, const TFaceEdge& Edge);
    TClHeaderLayoutInputs LayoutInputs();
    // Asks the program for the pictures of shown sections without an own image that it was not asked
    // for since the layout went due or their look changed.
    void AskPictures(TClHeaderLayout& Layout);
    // Forgets the pictures the program named, once in each time the layout is due (Due).
    static void FreshenPictures(TClHeaderLayout& Layout, bool Due);
    // The kept answer for a section, or nil when the program is to be asked (again).
    const TClHeaderPicture* KnownPicture(const TClHeaderSection* Section) const;
    // Asks the program for a section's picture and keeps the answer.
    int32_t AskPicture(TClHeaderLayout& Layout, TClHeaderSection* Section);
    // The picture a section shows: its own image, else the program's answer, asked for only when none is
    // kept. The handler may delete the section.
    int32_t PictureFor(TClHeaderSection* Section);
    // The caption's size as the header measures it (a section without text is as high as the font).
    TSize MeasureSectionCaption(const TClHeaderSection* Section);
    // Measures the captions of the shown text sections whose text or font changed.
    void MeasureCaptions(TClHeaderLayout& Layout);
    // Lays the shown sections out in paint order, and the area right of them.
    void PlaceSections(TClHeaderLayout& Layout);
    // One section laid out into R: its look comes from the mouse state (the drag picture shows the
    // dragged section hot, darkened).
    TClSectionLayout LayoutSection(TClHeaderSection* Section, const TRect& R, bool ForDragImage) const;
    void LayoutContent(TClSectionLayout& L, TRect T) const;
    // The picture of a section: its own image, or the one the program named for it.
    int32_t SectionPicture(const TClHeaderSection* Section) const;
    // Painting (clheader_paint.cpp).
    void DrawSection(TCanvas* Canvas, const TClSectionLayout& L);
    void DrawSigns(TCanvas* Canvas, const TClSectionLayout& L, bool Transparent);
    void DrawContent(TCanvas* Canvas, const TClSectionLayout& L);
    void DrawCaption(TCanvas* Canvas, const TClSectionLayout& L);
    void DrawSectionImage(TCanvas* Canvas, const TClSectionLayout& L);
    void PaintEmptyArea(TCanvas* Canvas);
    void DrawDraggedPicture(TCanvas* Canvas);
    void FillBackground(TCanvas* Canvas, const TRect& R);
    // Hit testing and the mouse's work (clheader_mouse.cpp).
    bool SignHit(const TClHeaderSection* Section, int32_t X, int32_t Y, TClSectionPart& Part);
    int32_t ShiftedLeft(const TClHeaderSection* Section) const;
    void RepaintSection(TClHeaderSection* Section);
    void ForgetGoneSections();
    void PressAt(int32_t X, int32_t Y);
    void PressSign(TClHeaderSection* Section, TClSectionPart Part);
    void MoveTo(int32_t X, int32_t Y);
    void ReleaseAt(int32_t X, int32_t Y);
    void StartResize(TClHeaderSection* Section, int32_t X);
    void ResizeTo(int32_t X);
    void DragTo(int32_t X, int32_t Y);
    // The dragged picture moves by Dx: where it stood and where it stands now are painted again.
    void MoveDragPicture(int32_t Dx);
    // The tracking line shows at client x X, or goes (Shown false): the columns it leaves and takes are
    // painted again, by the header, its parent and the parent's children (see TrackingLineIn).
    void PlaceTrackingLine(bool Shown, int32_t X);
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

    // The parts: read as FParts.Options().Look.Flat, written through Set, Mutate, Hold and the layout step.
    TClHeaderParts FParts{this};
    // The header paints now (no part of its state: a paint changes none).
    bool FPainting = false;
    std::unique_ptr<TClHeaderSections> FSections;
    std::unique_ptr<TBitmap> FDragImage;
    // While the tracking line shows: what draws it over the parent's own area (the parent's control,
    // which the parent frees if it goes first).
    TClHeaderLineMark* FLineMark = nullptr;
    std::unique_ptr<TClHTMLRender> FRender;
    std::unique_ptr<TImgFormChangeLink> FImageFormLink;
    std::unique_ptr<TChangeLink> FImageLink;
    // The lookup editor and its events.
    void EditChange(TObject* Sender);
    void EditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void EditKeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void EditExit(TObject* Sender);
    // The editor hides, the focus goes back and OnHeaderLookupDone fires once.
    void FinishLookup(bool Accepted);
    void FreeLookupEditor();
};

class TClHeader : public TCustomClHeader {
    KELVOR_PUBLISHED(TClHeader)

public:
    using TCustomClHeader::TCustomClHeader;
    AnsiString ClassName() const override { return "TClHeader"; }
};

// The tracking line over the header's parent: a one-pixel column placed in the parent while a resize
// shows the line, drawn in the parent's paint (under the parent's windows, which draw the line
// themselves where they know it: the header over its sections, a tree's view over its rows). It holds
// nothing of its own: where it stands is the header's state.
class TClHeaderLineMark : public TGraphicControl {
public:
    explicit TClHeaderLineMark(TCustomClHeader* Header);
    AnsiString ClassName() const override { return "TClHeaderLineMark"; }

protected:
    void Paint() override;

private:
    TCustomClHeader* FHeader;
};
