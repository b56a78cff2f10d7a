// Kelvor GUI layer: the framework's ComCtrls unit: up-down buttons, track bar, page control with tab
// sheets, and the status bar with its panels.
//
// These controls draw themselves in the classic look (the drawing functions on their windows'
// surfaces) and take their input as window messages; their properties and events are the framework's.
//
//     auto* status = new TStatusBar(Form);   // aligned to the form's bottom
//     status->SetParent(Form);
//     status->GetPanels()->Add()->SetWidth(120);
//     status->GetPanels()->GetItem(0)->SetText("Ready");
//
//     auto* pages = new TPageControl(Form);
//     pages->SetParent(Form);
//     auto* sheet = new TTabSheet(Form);
//     sheet->SetPageControl(pages);          // a page: its caption is the tab's text
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/stdctrls.h"

enum TUDAlignButton : uint8_t { udLeft, udRight };
enum TUDOrientation : uint8_t { udHorizontal, udVertical };
enum TUDBtnType : uint8_t { btNext, btPrev };
enum TTrackBarOrientation : uint8_t { trHorizontal, trVertical };
enum TTickMark : uint8_t { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle : uint8_t { tsNone, tsAuto, tsManual };
enum TTabPosition : uint8_t { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle : uint8_t { tsTabs, tsButtons, tsFlatButtons };
enum TStatusPanelStyle : uint8_t { psText, psOwnerDraw };
enum TStatusPanelBevel : uint8_t { pbNone, pbLowered, pbRaised };

// A button held down repeats its step: first after FirstDelay milliseconds, then every Interval, on the
// window timer TimerId. The up-down buttons, the track bar's channel and the tab row's arrows share it.
struct THeldRepeat {
    static constexpr UINT_PTR TimerId = 1;
    static constexpr UINT FirstDelay = 400;
    static constexpr UINT Interval = 100;
};

const TTypeInfo* TypeInfo(const TUDAlignButton*);
const TTypeInfo* TypeInfo(const TUDOrientation*);
const TTypeInfo* TypeInfo(const TTrackBarOrientation*);
const TTypeInfo* TypeInfo(const TTickMark*);
const TTypeInfo* TypeInfo(const TTickStyle*);
const TTypeInfo* TypeInfo(const TTabPosition*);
const TTypeInfo* TypeInfo(const TTabStyle*);
const TTypeInfo* TypeInfo(const TStatusPanelStyle*);
const TTypeInfo* TypeInfo(const TStatusPanelBevel*);

using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// ---------------------------------------------------------------------------------------------------

// Two arrow buttons that step Position between Min and Max; with an Associate (an edit) they sit beside
// it and show the position in its text. Holding a button repeats.
class TCustomUpDown : public TCustomControl {
    KELVOR_MESSAGES(TCustomUpDown, TCustomControl)
    KELVOR_PUBLISHED(TCustomUpDown)

public:
    explicit TCustomUpDown(TComponent* AOwner);
    ~TCustomUpDown() override;
    AnsiString ClassName() const override { return "TCustomUpDown"; }

    int GetMin() const { return FMin; }
    void SetMin(int Value);
    int GetMax() const { return FMax; }
    void SetMax(int Value);
    int GetPosition() const { return FPosition; }
    // Also shows the position in the associate again, whatever was typed there.
    void SetPosition(int Value);
    // A number typed into the associate that lies in the range becomes the position, as the platform's
    // up-down takes its buddy's text back; other text leaves it. Returns the position.
    int ReadAssociate();
    int GetIncrement() const { return FIncrement; }
    void SetIncrement(int Value);
    bool GetWrap() const { return FWrap; }
    void SetWrap(bool Value);
    bool GetThousands() const { return FThousands; }
    void SetThousands(bool Value);
    bool GetArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool Value);
    TWinControl* GetAssociate() const { return FAssociate; }
    void SetAssociate(TWinControl* Value);
    TUDAlignButton GetAlignButton() const { return FAlignButton; }
    void SetAlignButton(TUDAlignButton Value);
    TUDOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation Value);
    const TUDClickEvent& GetOnClick() const { return FOnClick; }
    void SetOnClick(TUDClickEvent Value);
    const TUDChangingEvent& GetOnChanging() const { return FOnChanging; }
    void SetOnChanging(TUDChangingEvent Value);

    // One step as a press of a button does: OnChanging may refuse it, then OnClick.
    void Step(TUDBtnType Button);

protected:
    virtual bool CanChange();
    using TControl::Click;
    virtual void Click(TUDBtnType Button);
    void Paint() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void WMSize(TMessage& Message);
    void WMTimer(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);

private:
    void UpdateAssociate();
    void PlaceBesideAssociate();
    TUDBtnType ButtonAt(int X, int Y) const;
    void AssociateKey(TMessage& Message);
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FIncrement = 1;
    bool FWrap = false;
    bool FThousands = true;
    bool FArrowKeys = true;
    TWinControl* FAssociate = nullptr;
    TWndMethod FAssociateProc;
    TUDAlignButton FAlignButton = udRight;
    TUDOrientation FOrientation = udVertical;
    bool FPressed = false;
    TUDBtnType FPressedButton = btNext;
    TUDClickEvent FOnClick;
    TUDChangingEvent FOnChanging;
};

class TUpDown : public TCustomUpDown {
    KELVOR_PUBLISHED(TUpDown)

public:
    using TCustomUpDown::TCustomUpDown;
    AnsiString ClassName() const override { return "TUpDown"; }
};

// ---------------------------------------------------------------------------------------------------

// A slider: a thumb moved along a channel between Min and Max by the mouse or the keyboard, with tick
// marks every Frequency positions. OnChange follows every change of Position.
class TTrackBar : public TCustomControl {
    KELVOR_MESSAGES(TTrackBar, TCustomControl)
    KELVOR_PUBLISHED(TTrackBar)

public:
    explicit TTrackBar(TComponent* AOwner);
    AnsiString ClassName() const override { return "TTrackBar"; }

    int GetMin() const { return FMin; }
    void SetMin(int Value);
    int GetMax() const { return FMax; }
    void SetMax(int Value);
    int GetPosition() const { return FPosition; }
    void SetPosition(int Value);
    int GetFrequency() const { return FFrequency; }
    void SetFrequency(int Value);
    int GetLineSize() const { return FLineSize; }
    void SetLineSize(int Value);
    int GetPageSize() const { return FPageSize; }
    void SetPageSize(int Value);
    TTrackBarOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TTrackBarOrientation Value);
    TTickMark GetTickMarks() const { return FTickMarks; }
    void SetTickMarks(TTickMark Value);
    TTickStyle GetTickStyle() const { return FTickStyle; }
    void SetTickStyle(TTickStyle Value);
    int GetThumbLength() const { return FThumbLength; }
    void SetThumbLength(int Value);
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value);

    // The channel and the thumb in client coordinates.
    TRect ChannelRect();
    TRect ThumbRect();

protected:
    virtual void Changed();
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void WMGetDlgCode(TMessage& Message);
    void WMTimer(TMessage& Message);
    void CMEnter(TMessage& Message);
    void CMExit(TMessage& Message);

private:
    int PositionAt(int X, int Y);
    int PixelOf(int Position);
    void SetPositionUser(int Value);
    int FMin = 0;
    int FMax = 10;
    int FPosition = 0;
    int FFrequency = 1;
    int FLineSize = 1;
    int FPageSize = 2;
    int FThumbLength = 20;
    TTrackBarOrientation FOrientation = trHorizontal;
    TTickMark FTickMarks = tmBottomRight;
    TTickStyle FTickStyle = tsAuto;
    bool FDragging = false;
    int FDragOffset = 0;
    int FPageTarget = 0;
    TNotifyEvent FOnChange;
};

// ---------------------------------------------------------------------------------------------------

class TPageControl;

// A page of a page control; its Caption is the text of its tab.
class TTabSheet : public TWinControl {
    KELVOR_MESSAGES(TTabSheet, TWinControl)
    KELVOR_PUBLISHED(TTabSheet)

public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    AnsiString ClassName() const override { return "TTabSheet"; }

    TPageControl* GetPageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* Value);
    // The sheet's place among the pages.
    int GetPageIndex() const;
    void SetPageIndex(int Value);
    // Its place among the visible tabs, -1 when its tab is hidden.
    int GetTabIndex() const;
    bool GetTabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    const TNotifyEvent& GetOnShow() const { return FOnShow; }
    void SetOnShow(TNotifyEvent Value);
    const TNotifyEvent& GetOnHide() const { return FOnHide; }
    void SetOnHide(TNotifyEvent Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    // A sheet read from a stream under a page control becomes its page.
    void ReadState(TReader* Reader) override;
    void CMTextChanged(TMessage& Message);
    void CMShowingChanged(TMessage& Message);

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
    int FImageIndex = -1;
    TNotifyEvent FOnShow;
    TNotifyEvent FOnHide;
};

// Pages with tabs: the active page fills the area under the tabs, the others are hidden. Clicking a
// tab (or Ctrl+Tab, or the arrow keys on the focused tabs) changes pages: OnChanging may refuse, then
// OnChange.
class TPageControl : public TCustomControl {
    KELVOR_MESSAGES(TPageControl, TCustomControl)
    KELVOR_PUBLISHED(TPageControl)

public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    AnsiString ClassName() const override { return "TPageControl"; }

    int GetPageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet* GetPages(int Index) const;
    TTabSheet* GetActivePage() const { return FActivePage; }
    void SetActivePage(TTabSheet* Page);
    int GetActivePageIndex() const;
    void SetActivePageIndex(int Value);
    // The index of the active page's tab among the visible tabs (-1: none).
    int GetTabIndex() const;
    void SetTabIndex(int Value);
    int GetTabHeight() const { return FTabHeight; }
    void SetTabHeight(int Value);
    int GetTabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    TTabStyle GetStyle() const { return FStyle; }
    void SetStyle(TTabStyle Value);
    TTabPosition GetTabPosition() const { return FTabPosition; }
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value);
    const TTabChangingEvent& GetOnChanging() const { return FOnChanging; }
    void SetOnChanging(TTabChangingEvent Value);

    // The next (or previous) page with a visible tab after CurPage, wrapping; null when none.
    TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible);
    void SelectNextPage(bool GoForward, bool CheckTabVisible = true);
    // The rectangle of a visible tab (client coordinates); empty for a bad index.
    TRect TabRect(int Index);
    // The visible tab at a client point, -1 when none (a tab scrolled out of the row or under the arrow
    // pair is not hit).
    int IndexOfTabAt(int X, int Y);
    // The first tab shown in the row: the row scrolls when its tabs do not fit.
    int GetFirstVisibleTab();
    // The left/right arrow pair at the right end of the tab row; empty when the tabs fit.
    TRect ScrollArrowsRect();
    // The area the pages fill.
    TRect DisplayRect();

protected:
    virtual bool CanChange();
    virtual void Change();
    void AdjustClientRect(TRect& Rect) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void CMDialogKey(TWMKey& Message);
    void CMDialogChar(TWMKey& Message);
    void CMFontChanged(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);
    void WMTimer(TMessage& Message);
    void CMEnter(TMessage& Message);
    void CMExit(TMessage& Message);

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* Page);
    void RemovePage(TTabSheet* Page);
    void ChangeActivePage(TTabSheet* Page);
    // A page the user picked becomes active when it is another one and OnChanging allows it.
    void UserSelectPage(TTabSheet* Page);
    void UpdateTabs();
    std::vector<TTabSheet*> VisibleTabs() const;
    // The tab row as it is shown: every visible tab's rectangle moved by the scroll offset (tabs before
    // First lie left of the row and are neither drawn nor hit), and the arrow pair when the tabs
    // overflow. The same layout serves painting, hit testing and scrolling.
    struct TTabRow {
        std::vector<TRect> Tabs;
        int First = 0;
        int MaxFirst = 0;
        bool Scrolls = false;
        TRect Prev{}, Next{};
        int Right = 0; // a tab fits when it ends at or left of this x
        int Clip = 0;  // tabs are drawn and hit left of this x
    };
    TTabRow TabRow();
    void PaintScrollArrows(const TTabRow& Row);
    void SetFirstVisibleTab(int Value);
    // The arrow held down with the left button (-1 back, +1 on, 0 none) scrolls again while held and
    // looks pressed while the pointer is over it; it steps only then.
    TRect HeldArrowRect();
    void StepHeldArrow();
    void ReleaseHeldArrow();
    int FHeldArrow = 0;
    bool FHeldArrowPressed = false;
    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage = nullptr;
    // The row's scroll position: the first tab the user scrolled to, and whether the active tab is to
    // be kept in view (set when a page is selected, cleared when the arrows scroll the row).
    int FFirstTab = 0;
    bool FShowActiveTab = true;
    int FTabHeight = 0;
    int FTabWidth = 0;
    TTabStyle FStyle = tsTabs;
    TTabPosition FTabPosition = tpTop;
    TNotifyEvent FOnChange;
    TTabChangingEvent FOnChanging;
};

// ---------------------------------------------------------------------------------------------------

class TStatusBar;
class TStatusPanels;

class TStatusPanel : public TCollectionItem {
    KELVOR_PUBLISHED(TStatusPanel)

public:
    explicit TStatusPanel(TCollection* Collection);
    AnsiString ClassName() const override { return "TStatusPanel"; }
    void Assign(TPersistent* Source) override;

    const AnsiString& GetText() const { return FText; }
    void SetText(const AnsiString& Value);
    int GetWidth() const { return FWidth; }
    void SetWidth(int Value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TStatusPanelBevel GetBevel() const { return FBevel; }
    void SetBevel(TStatusPanelBevel Value);
    TStatusPanelStyle GetStyle() const { return FStyle; }
    void SetStyle(TStatusPanelStyle Value);
    AnsiString GetDisplayName() const override;

private:
    AnsiString FText;
    int FWidth = 50;
    TAlignment FAlignment = taLeftJustify;
    TStatusPanelBevel FBevel = pbLowered;
    TStatusPanelStyle FStyle = psText;
};

class TStatusPanels : public TCollection {
public:
    explicit TStatusPanels(TStatusBar* StatusBar);
    AnsiString ClassName() const override { return "TStatusPanels"; }
    TStatusPanel* Add();
    TStatusPanel* AddItem(TStatusPanel* Item, int Index);
    TStatusPanel* Insert(int Index);
    TStatusPanel* GetItem(int Index) const;
    TStatusPanel* operator[](int Index) const { return GetItem(Index); }

protected:
    TPersistent* GetOwner() override;
    void Update(TCollectionItem* Item) override;

private:
    TStatusBar* FStatusBar;
};

using TDrawPanelEvent = std::function<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

// A bar at the form's bottom with panels of text side by side (the last one takes the rest of the
// width), or one simple text across the whole bar (SimplePanel), and a size grip on sizeable forms.
class TStatusBar : public TCustomControl {
    KELVOR_MESSAGES(TStatusBar, TCustomControl)
    KELVOR_PUBLISHED(TStatusBar)

public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;
    AnsiString ClassName() const override { return "TStatusBar"; }

    TStatusPanels* GetPanels() const { return FPanels.get(); }
    void SetPanels(TStatusPanels* Value);
    bool GetSimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool Value);
    const AnsiString& GetSimpleText() const { return FSimpleText; }
    void SetSimpleText(const AnsiString& Value);
    bool GetSizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool Value);
    const TDrawPanelEvent& GetOnDrawPanel() const { return FOnDrawPanel; }
    void SetOnDrawPanel(TDrawPanelEvent Value);

    // The rectangle of a panel (client coordinates); empty for a bad index.
    TRect PanelRect(int Index);
    // Whether the size grip shows (SizeGrip on a sizeable form); dragging it resizes the form.
    bool ShowsSizeGrip();
    // The size grip's square in client coordinates (empty when it does not show).
    TRect SizeGripRect();

protected:
    virtual void DrawPanel(TStatusPanel* Panel, const TRect& Rect);
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMFontChanged(TMessage& Message);
    void WMSize(TMessage& Message);
    void WMNCHitTest(TWMNCHitTest& Message);
    void WMSetCursor(TMessage& Message);

private:
    friend class TStatusPanels;
    std::unique_ptr<TStatusPanels> FPanels;
    bool FSimplePanel = false;
    AnsiString FSimpleText;
    bool FSizeGrip = true;
    TDrawPanelEvent FOnDrawPanel;
};
