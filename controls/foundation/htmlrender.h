// The library's HTML-subset renderer: a text that a control recognises as HTML is parsed once into a
// TClHTMLData (runs and line breaks, each with its font, colours and link) and then measured and painted
// by the TClHTMLRender that the control owns.
//
// This is the renderer's outer frame: the data objects with their defaults, the renderer with its own
// data, the current data and the image-needed callback. The parser and the layout are not part of it
// yet: a prepared text has no runs and measures 0 by 0, so the controls that host a renderer show HTML
// texts empty rather than as raw markup.
#pragma once

#include "platform/gui/graphics.h"
#include "platform/rtl/classes.h"

#include <functional>
#include <memory>
#include <vector>

// The renderer's string type.
using TClFString = WideString;

enum THTMLItemType : uint8_t { hitChar, hitSoftBreak, hitBreak, hitPara, hitBitmap, hitHR, hitLI, hitUL };

class TClHTMLRender;

// Asks the host for the picture of an image tag; Image stays null when there is none.
using TClHTMLImageNeededEvent = std::function<void(TObject* Sender, const TClFString& Src, TBitmap*& Image)>;
using TClHTMLLinkClickEvent = std::function<void(TObject* Sender, const TClFString& HRef)>;

// The parsed form of one text, with the defaults the parse starts from.
class TClHTMLData : public TObject {
public:
    TClHTMLData();
    ~TClHTMLData() override;
    TClHTMLData(const TClHTMLData&) = delete;
    TClHTMLData& operator=(const TClHTMLData&) = delete;
    AnsiString ClassName() const override { return "TClHTMLData"; }

    // Forgets the parsed runs.
    void ClearArray();
    // The number of lines of the parsed text (0 when nothing was parsed).
    int32_t LineCount() const { return FLineCount; }

    TClHTMLRender* Render = nullptr;
    TColor LinkColor = clBlue;
    TColor DefaultColor = clWindowText;
    TFontStyles LinkStyle{fsUnderline};
    TFontStyles DefaultStyle;
    int32_t DefaultHeight = -11;
    uint8_t Charset = 0;
    AnsiString DefaultFont = "MS Sans Serif";
    TColor DefaultBgColor = clNone;
    TColor HighlightBgColor = 0;
    TColor HighlightColor = 0;
    TRect DrawRect;
    int32_t TextWidth = 0;
    int32_t TextHeight = 0;

private:
    friend class TClHTMLRender;
    int32_t FLineCount = 0;
};

class TClHTMLRender : public TObject {
public:
    TClHTMLRender();
    ~TClHTMLRender() override;
    TClHTMLRender(const TClHTMLRender&) = delete;
    TClHTMLRender& operator=(const TClHTMLRender&) = delete;
    AnsiString ClassName() const override { return "TClHTMLRender"; }

    // A new data with the defaults, measured by this renderer; the caller owns it.
    TClHTMLData* CreateData();
    // Frees Data; when it was the current data, nothing is current until SetData.
    void DestroyData(TClHTMLData* Data);
    // Makes Data (nil: the renderer's own data) the current data.
    void SetData(TClHTMLData* Data);
    TClHTMLData* GetCurrentData() const { return FCurrentData; }
    TClHTMLData* GetOwnData() const { return FOwnData.get(); }

    void PrepareText(const TClFString& Text, int32_t MaxWidth, bool AutoWrap);
    // Parses Text into Data and lays it out within MaxWidth.
    void PrepareToData(const TClFString& Text, int32_t MaxWidth, bool AutoWrap, TClHTMLData* Data);
    // The size of the current data's laid-out text.
    TSize GetTextSize() const;

    virtual void TriggerImageNeededEvent(const TClFString& Src, TBitmap*& Image);
    const TClHTMLImageNeededEvent& GetOnImageNeeded() const { return FOnImageNeeded; }
    void SetOnImageNeeded(TClHTMLImageNeededEvent Value) { FOnImageNeeded = std::move(Value); }

private:
    TClHTMLImageNeededEvent FOnImageNeeded;
    std::unique_ptr<TClHTMLData> FOwnData;
    TClHTMLData* FCurrentData = nullptr;
};
