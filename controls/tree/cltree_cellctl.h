// Cell controls: small controls painted inside a cell of a tree row that react to the mouse. A cell
// style (TClCellStyle) owns its control; the view lays the control out with its cell, paints it there
// and hands it the mouse actions that hit the cell, with positions relative to the cell.
//
//     TClCellStyle* style = item->AddStyle();          // the style of the item's second column
//     style->SetStyle(ElhsText);
//     style->SetOwnerColors(false);
//     auto* bar = new TClCellProgressBar(nullptr);
//     bar->SetMaxValue(200);
//     bar->SetValue(50);                                // 25 %
//     style->SetControl(bar);                            // the style owns it from now on
//
// The library has three: a check box that steps through its states on each click, a push button
// (optionally sticky) with a glyph and a caption, and a progress bar with its percentage.
//
// A cell control holds its fields in parts (controlparts.h) built with its cell's repaint: a setter
// returns on an unchanged value, otherwise marks the change as the control's own and repaints the cell;
// events are raised through the parts. The view lays each control out with its cell (LayOut) before it
// paints the rows; Paint only draws what the layout placed.
#pragma once

#include "controls/tree/clcelltext.h"
#include "controls/tree/cltree_cellstyle.h"
#include "platform/gui/buttons.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/controls.h"
#include "platform/gui/graphics.h"
#include "platform/gui/stdctrls.h"

#include <memory>

class TClCellButtonGlyph;
class TCustomClTree;
class TCustomImageList;
class TPopupMenu;

// What every cell control shows and how.
struct TClCellControlOptions {
    WideString Caption;
    bool Visible = true;
    bool Enabled = true;
    // The cell rectangle shrinks by this many pixels on every side before the control paints.
    int32_t BorderWidth = 0;
    TPopupMenu* PopupMenu = nullptr;
    bool operator==(const TClCellControlOptions&) const = default;
};

// Where the control stands: the style that owns it (nil: none).
struct TClCellControlState {
    TClCellStyle* OwnerStyle = nullptr;
    bool operator==(const TClCellControlState&) const = default;
};

// The mouse events, raised with the control as Sender and positions relative to its cell.
struct TClCellControlEvents {
    TEventSlot<TNotifyEvent> OnClick;
    TEventSlot<TNotifyEvent> OnDblClick;
    TEventSlot<TMouseEvent> OnMouseDown;
    TEventSlot<TMouseEvent> OnMouseUp;
    TEventSlot<TMouseMoveEvent> OnMouseMove;
    bool operator==(const TClCellControlEvents&) const = default;
};

using TClCellControlParts =
    TControlParts<TClCellControlOptions, TClCellControlState, TNoPart, TClCellControlEvents>;

// The base of the cell controls: caption, visibility, enabled state, font, border width and the mouse
// events, raised with the control as Sender and positions relative to its cell.
class TClCellControl : public TComponent {
    KELVOR_PUBLISHED(TClCellControl)

public:
    explicit TClCellControl(TComponent* AOwner);
    // Leaves the owner style (which repaints) without being freed by it.
    ~TClCellControl() override;
    AnsiString ClassName() const override { return "TClCellControl"; }

    const TClCellControlParts& GetParts() const { return FParts; }
    // The style that owns the control (nil: none).
    TClCellStyle* GetOwner() const { return FParts.State().OwnerStyle; }
    // Written by the style that takes the control.
    void SetOwner(TClCellStyle* Value);
    // The owner style goes: the control leaves it (and the view forgets it) without a repaint.
    void LeaveStyle();
    // The tree of the owner style's item (nil: none).
    TCustomClTree* GetTree() const;

    const WideString& GetCaption() const { return FParts.Options().Caption; }
    virtual void SetCaption(const WideString& Value);
    bool GetVisible() const { return FParts.Options().Visible; }
    virtual void SetVisible(bool Value);
    bool GetEnabled() const { return FParts.Options().Enabled; }
    virtual void SetEnabled(bool Value);
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    // The cell rectangle shrinks by this many pixels on every side before the control paints.
    int32_t GetBorderWidth() const { return FParts.Options().BorderWidth; }
    void SetBorderWidth(int32_t Value);
    TPopupMenu* GetPopupMenu() const { return FParts.Options().PopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);

    const TNotifyEvent& GetOnClick() const { return FParts.Events().OnClick.Get(); }
    void SetOnClick(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnClick), std::move(Value), "SetOnClick");
    }
    const TNotifyEvent& GetOnDblClick() const { return FParts.Events().OnDblClick.Get(); }
    void SetOnDblClick(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnDblClick), std::move(Value), "SetOnDblClick");
    }
    const TMouseEvent& GetOnMouseDown() const { return FParts.Events().OnMouseDown.Get(); }
    void SetOnMouseDown(TMouseEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMouseDown), std::move(Value), "SetOnMouseDown");
    }
    const TMouseEvent& GetOnMouseUp() const { return FParts.Events().OnMouseUp.Get(); }
    void SetOnMouseUp(TMouseEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMouseUp), std::move(Value), "SetOnMouseUp");
    }
    const TMouseMoveEvent& GetOnMouseMove() const { return FParts.Events().OnMouseMove.Get(); }
    void SetOnMouseMove(TMouseMoveEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMouseMove), std::move(Value), "SetOnMouseMove");
    }

    // What the view hands over: a press and a release on the same control make a click.
    virtual void TriggerClickEvent();
    virtual void TriggerMouseDownEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void TriggerMouseUpEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void TriggerDblClickEvent();
    virtual void TriggerMouseMoveEvent(TShiftState Shift, int32_t X, int32_t Y);
    // Whether a press on the control also selects the row.
    virtual bool PassClicks() { return false; }
    // Repaints the cell, while the control is visible and has an owner style.
    virtual void Update();
    // Copies the settings of a control of the same class; any other source raises EAbstractError.
    void Assign(TPersistent* Source) override;
    // The control's layout step for a paint into Rect (the cell less the border width, in the view's
    // client coordinates): the view runs it with the cell's layout, before it paints the rows. Nothing
    // in the base.
    virtual void LayOut(const TRect& Rect);
    // Paints the control into Rect (the cell less the border width), as it was laid out.
    virtual void Paint(TCanvas* Canvas, const TRect& Rect) = 0;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The font colour of a caption: the selection's text colour when the owner item's row shows
    // selection over this cell, else the font's own.
    TColor CaptionColor() const;

private:
    void FontChanged(TObject* Sender);

    TClCellControlParts FParts{this, [this] { Update(); }};
    std::unique_ptr<TFont> FFont;
};

// The check box's settings and its state.
struct TClCellCheckBoxOptions {
    bool AllowGrayed = false;
    // Where the caption stands: taRightJustify puts it right of the box.
    TAlignment Alignment = taRightJustify;
    bool operator==(const TClCellCheckBoxOptions&) const = default;
};
struct TClCellCheckBoxState {
    TCheckBoxState State = cbUnchecked;
    bool operator==(const TClCellCheckBoxState&) const = default;
};

// How the box looks: drawn by the visual style, from the tree's picture strip or as the system's frame
// control.
enum TClCellBoxLook : uint8_t { cblFrame, cblThemed, cblGlyphs };

// Where the layout put the box and its caption, relative to the top left corner of the cell rectangle
// it was laid out for (a virtual tree may show one control in the cells of several rows).
struct TClCellCheckBoxLayout {
    // The cell rectangle's size when laid out, and the tree's settings the places follow.
    TSize Cell{-1, -1};
    bool RightAlignedText = false;
    TClCellBoxLook Look = cblFrame;
    int32_t BoxSize = 15;
    TRect Box;
    TRect Caption;
    bool operator==(const TClCellCheckBoxLayout&) const = default;
};

using TClCellCheckBoxParts =
    TControlParts<TClCellCheckBoxOptions, TClCellCheckBoxState, TClCellCheckBoxLayout>;

// A check box with a caption beside it; each click steps it on: checked → unchecked, grayed →
// checked, unchecked → grayed (with AllowGrayed) or checked.
class TClCellCheckBox : public TClCellControl {
    KELVOR_PUBLISHED(TClCellCheckBox)

public:
    explicit TClCellCheckBox(TComponent* AOwner);
    AnsiString ClassName() const override { return "TClCellCheckBox"; }

    const TClCellCheckBoxParts& GetBoxParts() const { return FBoxParts; }
    TCheckBoxState GetState() const { return FBoxParts.State().State; }
    // cbGrayed is ignored while AllowGrayed is off.
    void SetState(TCheckBoxState Value);
    bool GetChecked() const { return GetState() == cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    bool GetAllowGrayed() const { return FBoxParts.Options().AllowGrayed; }
    // Off turns a grayed box to unchecked first.
    void SetAllowGrayed(bool Value);
    // Where the caption stands: taRightJustify (the default) puts it right of the box.
    TAlignment GetAlignment() const { return FBoxParts.Options().Alignment; }
    void SetAlignment(TAlignment Value);

    void TriggerClickEvent() override;
    // Copies State, AllowGrayed and Alignment.
    void Assign(TPersistent* Source) override;
    // Places the box and the caption in Rect by the alignment and the tree's look.
    void LayOut(const TRect& Rect) override;
    void Paint(TCanvas* Canvas, const TRect& Rect) override;

private:
    TClCellCheckBoxParts FBoxParts{this, [this] { Update(); }};
};

// The button's settings and its state; the glyph engine keeps the glyph, the image list and index.
struct TClCellButtonOptions {
    TButtonLayout Layout = blGlyphLeft;
    bool StickyDown = false;
    bool operator==(const TClCellButtonOptions&) const = default;
};
struct TClCellButtonState {
    bool Down = false;
    bool operator==(const TClCellButtonState&) const = default;
};

using TClCellButtonParts = TControlParts<TClCellButtonOptions, TClCellButtonState>;

// A push button with a glyph (or an image list's image) and a caption. Without StickyDown it is down
// while pressed; with StickyDown each press toggles Down.
class TClCellButton : public TClCellControl {
    KELVOR_PUBLISHED(TClCellButton)

public:
    explicit TClCellButton(TComponent* AOwner);
    // Leaves the users of the button unit's shared brush pattern.
    ~TClCellButton() override;
    AnsiString ClassName() const override { return "TClCellButton"; }

    const TClCellButtonParts& GetButtonParts() const { return FButtonParts; }
    TClCellButtonGlyph* GetGlyphEngine() const { return FGlyph.get(); }
    TBitmap* GetGlyph() const;
    void SetGlyph(TBitmap* Value);
    bool GetUseImageList() const;
    void SetUseImageList(bool Value);
    TCustomImageList* GetImageList() const;
    void SetImageList(TCustomImageList* Value);
    int32_t GetImageIndex() const;
    void SetImageIndex(int32_t Value);
    TButtonLayout GetLayout() const { return FButtonParts.Options().Layout; }
    void SetLayout(TButtonLayout Value);
    bool GetDown() const { return FButtonParts.State().Down; }
    void SetDown(bool Value);
    bool GetStickyDown() const { return FButtonParts.Options().StickyDown; }
    void SetStickyDown(bool Value);

    void TriggerMouseDownEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void TriggerMouseUpEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    // Copies Glyph, StickyDown and Down.
    void Assign(TPersistent* Source) override;
    // Builds the glyph's state images for the button as it is now, ahead of painting.
    void LayOut(const TRect& Rect) override;
    void Paint(TCanvas* Canvas, const TRect& Rect) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void GlyphChanged(TObject* Sender);
    // Runs Change on the glyph engine with its change notice muted unless the image list shows.
    void ChangeListGlyph(const std::function<void()>& Change);
    TClCellButtonParts FButtonParts{this, [this] { Update(); }};
    std::unique_ptr<TClCellButtonGlyph> FGlyph;
};

// The progress bar's range, look and value.
struct TClCellProgressBarOptions {
    int32_t MinValue = 0;
    int32_t MaxValue = 100;
    TColor BarColor = clHighlight;
    TColor Color = clWindow;
    TColor FrameColor = clWindowText;
    bool ShowProgressText = true;
    TAlignment TextAlignment = taCenter;
    bool operator==(const TClCellProgressBarOptions&) const = default;
};
struct TClCellProgressBarState {
    int32_t Value = 0;
    bool operator==(const TClCellProgressBarState&) const = default;
};

// What the bar's layout measured, in the font it measured with: the text the bar shows (the caption,
// or the percentage) and its width, and the room a text at one side of the bar takes (the width of the
// caption, or of the widest percentage).
struct TClCellProgressBarLayout {
    TClCellFont Font;
    WideString Text;
    int32_t TextWidth = 0;
    WideString SideText;
    int32_t SideWidth = 0;
    bool operator==(const TClCellProgressBarLayout&) const = default;
};

using TClCellProgressBarParts =
    TControlParts<TClCellProgressBarOptions, TClCellProgressBarState, TClCellProgressBarLayout>;

// A progress bar from MinValue to MaxValue with the percentage (or the caption) as its text.
class TClCellProgressBar : public TClCellControl {
    KELVOR_PUBLISHED(TClCellProgressBar)

public:
    explicit TClCellProgressBar(TComponent* AOwner);
    AnsiString ClassName() const override { return "TClCellProgressBar"; }

    const TClCellProgressBarParts& GetBarParts() const { return FBarParts; }
    int32_t GetMinValue() const { return FBarParts.Options().MinValue; }
    void SetMinValue(int32_t Value);
    int32_t GetMaxValue() const { return FBarParts.Options().MaxValue; }
    void SetMaxValue(int32_t Value);
    int32_t GetValue() const { return FBarParts.State().Value; }
    // Stores Value limited to MinValue..MaxValue.
    void SetValue(int32_t Value);
    TColor GetBarColor() const { return FBarParts.Options().BarColor; }
    void SetBarColor(TColor Value);
    TColor GetColor() const { return FBarParts.Options().Color; }
    void SetColor(TColor Value);
    TColor GetFrameColor() const { return FBarParts.Options().FrameColor; }
    void SetFrameColor(TColor Value);
    bool GetShowProgressText() const { return FBarParts.Options().ShowProgressText; }
    void SetShowProgressText(bool Value);
    TAlignment GetTextAlignment() const { return FBarParts.Options().TextAlignment; }
    void SetTextAlignment(TAlignment Value);

    // The share of the range that Value has reached, in percent (0 for an empty or reversed range).
    int32_t Percent() const;
    // The filled length of a bar Width pixels long (0 for an empty or reversed range).
    int32_t FilledLength(int32_t Width) const;

    bool PassClicks() override { return true; }
    // Copies BarColor, MaxValue, MinValue, ShowProgressText, TextAlignment, Value, FrameColor and Color.
    void Assign(TPersistent* Source) override;
    // Measures the bar's text and the room of a text at one side, when they or the font changed.
    void LayOut(const TRect& Rect) override;
    void Paint(TCanvas* Canvas, const TRect& Rect) override;
    // The colour of the text over the filled part: the highlight's text colour on the highlight, else
    // black or white, whichever stands out on BarColor.
    TColor FillTextColor() const;

private:
    // The centred text over the whole cell, in the fill's text colour where it crosses Filled.
    void DrawCentredText(TCanvas* Canvas, const TRect& Cell, const TRect& Filled);
    TClCellProgressBarParts FBarParts{this, [this] { Update(); }};
};
