// Kelvor GUI layer: the framework's Buttons unit: the speed button with its glyph.
//
// A speed button is a graphic control (it takes no focus). Its Glyph holds up to four images side by
// side (NumGlyphs): up, disabled, down and held down; a missing disabled image is made from the up
// image, engraved. The bottom-left pixel's colour of the glyph is transparent. With a GroupIndex the
// buttons of one parent and group work as radio buttons (Down), AllowAllUp lets the last one go up.
//
//     auto* b = new TSpeedButton(Form);
//     b->SetParent(Form);
//     b->SetGroupIndex(1);
//     b->GetGlyph()->LoadFromResourceName(HInstance, "ONTOP");
#pragma once

#include "platform/gui/controls.h"

#include <memory>

enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState : uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };
using TNumGlyphs = int;

const TTypeInfo* TypeInfo(const TButtonLayout*);

// The glyph of a button: its images for the states, laid out beside the caption.
class TButtonGlyph {
public:
    TButtonGlyph();
    ~TButtonGlyph();
    TButtonGlyph(const TButtonGlyph&) = delete;
    TButtonGlyph& operator=(const TButtonGlyph&) = delete;

    TBitmap* GetGlyph() const { return FOriginal.get(); }
    void SetGlyph(TBitmap* Value);
    TNumGlyphs GetNumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(TNumGlyphs Value);
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    // Where the glyph and the caption go in Client (the framework's button layout with Margin and
    // Spacing, -1 meaning "centred" and "evenly spread").
    void CalcLayout(TCanvas* Canvas, const TRect& Client, TPoint Offset, const AnsiString& Caption,
                    TButtonLayout Layout, int Margin, int Spacing, TPoint& GlyphPos, TRect& TextBounds);
    // Draws the glyph and the caption for a state; returns the caption's rectangle.
    TRect Draw(TCanvas* Canvas, const TRect& Client, TPoint Offset, const AnsiString& Caption,
               TButtonLayout Layout, int Margin, int Spacing, TButtonState State, bool Transparent);

private:
    void Changed(TObject* Sender);
    void DrawGlyph(TCanvas* Canvas, TPoint Pos, TButtonState State);
    std::unique_ptr<TBitmap> FOriginal;
    TNumGlyphs FNumGlyphs = 1;
    TNotifyEvent FOnChange;
};

class TSpeedButton : public TGraphicControl {
    KELVOR_MESSAGES(TSpeedButton, TGraphicControl)
    KELVOR_PUBLISHED(TSpeedButton)

public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;
    AnsiString ClassName() const override { return "TSpeedButton"; }
    void Click() override;

    TBitmap* GetGlyph() const { return FGlyph->GetGlyph(); }
    void SetGlyph(TBitmap* Value);
    TNumGlyphs GetNumGlyphs() const { return FGlyph->GetNumGlyphs(); }
    void SetNumGlyphs(TNumGlyphs Value);
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool GetDown() const { return FDown; }
    void SetDown(bool Value);
    bool GetAllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    int GetMargin() const { return FMargin; }
    void SetMargin(int Value);
    int GetSpacing() const { return FSpacing; }
    void SetSpacing(int Value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TButtonState GetState() const { return FState; }
    bool GetMouseInControl() const { return FMouseInControl; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void UpdateExclusive();
    void CMButtonPressed(TMessage& Message);
    void CMDialogChar(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMTextChanged(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);

private:
    std::unique_ptr<TButtonGlyph> FGlyph;
    int FGroupIndex = 0;
    bool FDown = false;
    bool FDragging = false;
    bool FAllowAllUp = false;
    TButtonLayout FLayout = blGlyphLeft;
    int FSpacing = 4;
    int FMargin = -1;
    bool FFlat = false;
    bool FMouseInControl = false;
    bool FTransparent = true;
    TButtonState FState = bsUp;
};
