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
#pragma once

#include "controls/tree/cltree_cellstyle.h"
#include "platform/gui/buttons.h"
#include "platform/gui/controls.h"
#include "platform/gui/graphics.h"
#include "platform/gui/stdctrls.h"

#include <memory>

class TClCellButtonGlyph;
class TCustomClTree;
class TCustomImageList;
class TPopupMenu;

// The base of the cell controls: caption, visibility, enabled state, font, border width and the mouse
// events, raised with the control as Sender and positions relative to its cell.
class TClCellControl : public TComponent {
    KELVOR_PUBLISHED(TClCellControl)

public:
    explicit TClCellControl(TComponent* AOwner);
    // Leaves the owner style (which repaints) without being freed by it.
    ~TClCellControl() override;
    AnsiString ClassName() const override { return "TClCellControl"; }

    // The style that owns the control (nil: none).
    TClCellStyle* GetOwner() const { return FOwnerStyle; }
    // Written by the style that takes the control.
    void SetOwner(TClCellStyle* Value) { FOwnerStyle = Value; }
    // The owner style goes: the control leaves it (and the view forgets it) without a repaint.
    void LeaveStyle();
    // The tree of the owner style's item (nil: none).
    TCustomClTree* GetTree() const;

    const WideString& GetCaption() const { return FCaption; }
    virtual void SetCaption(const WideString& Value);
    bool GetVisible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    bool GetEnabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    // The cell rectangle shrinks by this many pixels on every side before the control paints.
    int32_t GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int32_t Value);
    TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);

    const TNotifyEvent& GetOnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    const TNotifyEvent& GetOnDblClick() const { return FOnDblClick; }
    void SetOnDblClick(TNotifyEvent Value) { FOnDblClick = std::move(Value); }
    const TMouseEvent& GetOnMouseDown() const { return FOnMouseDown; }
    void SetOnMouseDown(TMouseEvent Value) { FOnMouseDown = std::move(Value); }
    const TMouseEvent& GetOnMouseUp() const { return FOnMouseUp; }
    void SetOnMouseUp(TMouseEvent Value) { FOnMouseUp = std::move(Value); }
    const TMouseMoveEvent& GetOnMouseMove() const { return FOnMouseMove; }
    void SetOnMouseMove(TMouseMoveEvent Value) { FOnMouseMove = std::move(Value); }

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
    // Paints the control into Rect (the cell less the border width).
    virtual void Paint(TCanvas* Canvas, const TRect& Rect) = 0;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The font colour of a caption: the selection's text colour when the owner item's row shows
    // selection over this cell, else the font's own.
    TColor CaptionColor() const;

private:
    void FontChanged(TObject* Sender);

    TClCellStyle* FOwnerStyle = nullptr;
    WideString FCaption;
    bool FVisible = true;
    bool FEnabled = true;
    std::unique_ptr<TFont> FFont;
    int32_t FBorderWidth = 0;
    TPopupMenu* FPopupMenu = nullptr;
    TNotifyEvent FOnClick;
    TNotifyEvent FOnDblClick;
    TMouseEvent FOnMouseDown;
    TMouseEvent FOnMouseUp;
    TMouseMoveEvent FOnMouseMove;
};

// A check box with a caption beside it; each click steps it on: checked → unchecked, grayed →
// checked, unchecked → grayed (with AllowGrayed) or checked.
class TClCellCheckBox : public TClCellControl {
    KELVOR_PUBLISHED(TClCellCheckBox)

public:
    explicit TClCellCheckBox(TComponent* AOwner);
    AnsiString ClassName() const override { return "TClCellCheckBox"; }

    TCheckBoxState GetState() const { return FState; }
    // cbGrayed is ignored while AllowGrayed is off.
    void SetState(TCheckBoxState Value);
    bool GetChecked() const { return FState == cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    bool GetAllowGrayed() const { return FAllowGrayed; }
    // Off turns a grayed box to unchecked first.
    void SetAllowGrayed(bool Value);
    // Where the caption stands: taRightJustify (the default) puts it right of the box.
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);

    void TriggerClickEvent() override;
    // Copies State, AllowGrayed and Alignment.
    void Assign(TPersistent* Source) override;
    void Paint(TCanvas* Canvas, const TRect& Rect) override;

private:
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
    TAlignment FAlignment = taRightJustify;
};

// A push button with a glyph (or an image list's image) and a caption. Without StickyDown it is down
// while pressed; with StickyDown each press toggles Down.
class TClCellButton : public TClCellControl {
    KELVOR_PUBLISHED(TClCellButton)

public:
    explicit TClCellButton(TComponent* AOwner);
    // Leaves the users of the button unit's shared brush pattern.
    ~TClCellButton() override;
    AnsiString ClassName() const override { return "TClCellButton"; }

    TClCellButtonGlyph* GetGlyphEngine() const { return FGlyph.get(); }
    TBitmap* GetGlyph() const;
    void SetGlyph(TBitmap* Value);
    bool GetUseImageList() const;
    void SetUseImageList(bool Value);
    TCustomImageList* GetImageList() const;
    void SetImageList(TCustomImageList* Value);
    int32_t GetImageIndex() const;
    void SetImageIndex(int32_t Value);
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    bool GetDown() const { return FDown; }
    void SetDown(bool Value);
    bool GetStickyDown() const { return FStickyDown; }
    void SetStickyDown(bool Value) { FStickyDown = Value; }

    void TriggerMouseDownEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void TriggerMouseUpEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    // Copies Glyph, StickyDown and Down.
    void Assign(TPersistent* Source) override;
    void Paint(TCanvas* Canvas, const TRect& Rect) override;
    // The glyph's state images for the button as it is now, built ahead of painting (the view's layout
    // step calls it).
    void PrepareGlyph();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void GlyphChanged(TObject* Sender);
    std::unique_ptr<TClCellButtonGlyph> FGlyph;
    TButtonLayout FLayout = blGlyphLeft;
    bool FDown = false;
    bool FStickyDown = false;
};

// A progress bar from MinValue to MaxValue with the percentage (or the caption) as its text.
class TClCellProgressBar : public TClCellControl {
    KELVOR_PUBLISHED(TClCellProgressBar)

public:
    explicit TClCellProgressBar(TComponent* AOwner);
    AnsiString ClassName() const override { return "TClCellProgressBar"; }

    int32_t GetMinValue() const { return FMinValue; }
    void SetMinValue(int32_t Value);
    int32_t GetMaxValue() const { return FMaxValue; }
    void SetMaxValue(int32_t Value);
    int32_t GetValue() const { return FValue; }
    // Stores Value limited to MinValue..MaxValue.
    void SetValue(int32_t Value);
    TColor GetBarColor() const { return FBarColor; }
    void SetBarColor(TColor Value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    TColor GetFrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor Value);
    bool GetShowProgressText() const { return FShowProgressText; }
    void SetShowProgressText(bool Value);
    TAlignment GetTextAlignment() const { return FTextAlignment; }
    void SetTextAlignment(TAlignment Value);

    // The share of the range that Value has reached, in percent (0 for an empty or reversed range).
    int32_t Percent() const;
    // The filled length of a bar Width pixels long (0 for an empty or reversed range).
    int32_t FilledLength(int32_t Width) const;

    bool PassClicks() override { return true; }
    // Copies BarColor, MaxValue, MinValue, ShowProgressText, TextAlignment, Value, FrameColor and Color.
    void Assign(TPersistent* Source) override;
    void Paint(TCanvas* Canvas, const TRect& Rect) override;

private:
    template <typename T> void Set(T& Field, const T& Value) {
        if (Field == Value) return;
        Field = Value;
        Update();
    }
    int32_t FMinValue = 0;
    int32_t FMaxValue = 100;
    int32_t FValue = 0;
    TColor FBarColor = clHighlight;
    TColor FColor = clWindow;
    TColor FFrameColor = clWindowText;
    bool FShowProgressText = true;
    TAlignment FTextAlignment = taCenter;
};
