// The main window: construction, layout, the first activation and the shut-down.
#include "receiver/app/rxform.h"

#include "controls/tree/cltree.h"
#include "imaging/views/pximageview.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/winbase.h"
#include "receiver/app/fax_form.h"
#include "receiver/app/rxform_links.h"
#include "receiver/app/rxsettings.h"
#include "receiver/app/setup_form.h"
#include "receiver/decoders/dscdecoder.h"
#include "receiver/decoders/faxdecoder.h"
#include "receiver/decoders/navtexdecoder.h"
#include "receiver/decoders/pactordecoder.h"
#include "receiver/decoders/rttydecoder.h"
#include "receiver/decoders/samedecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace Sysutils;
using namespace Rxsettings;

namespace {

// The registry key and value that name the folder to use when the settings file is missing.
constexpr const char* DefaultDirKey = "\\software\\tolven\\kelvor";
constexpr const char* DefaultDirValue = "DefaultDir";

// The user's data folder of the program: $XDG_DATA_HOME/kelvor, else ~/.local/share/kelvor.
std::filesystem::path UserDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') return std::filesystem::path(data) / "kelvor";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "kelvor";
    return {};
}

// A speed button that stays down until pressed again.
TSpeedButton* ToggleButton(TWinControl* Parent, TComponent* Owner, int Group, int Left, int Width,
                           const char* Name, const char* Caption, const char* Hint) {
    auto* b = new TSpeedButton(Owner);
    b->SetName(Name);
    b->SetParent(Parent);
    b->SetBounds(Left, 3, Width, 24);
    b->SetCaption(Caption);
    b->SetHint(Hint);
    if (Group > 0) {
        b->SetGroupIndex(Group);
        b->SetAllowAllUp(true);
    }
    return b;
}

// An edit with its up-down, which takes the right part of the edit's width.
void EditWithUpDown(TWinControl* Parent, TComponent* Owner, int Left, int Width, const char* EditName,
                    const char* UpDownName, int Min, int Max, int Step, int Position, const char* Hint,
                    TEdit*& Edit, TUpDown*& UpDown) {
    Edit = new TEdit(Owner);
    Edit->SetName(EditName);
    Edit->SetParent(Parent);
    Edit->SetBounds(Left, 4, Width, 22);
    Edit->SetHint(Hint);
    UpDown = new TUpDown(Owner);
    UpDown->SetName(UpDownName);
    UpDown->SetParent(Parent);
    TRxForm::SetUpUpDown(UpDown, Edit, Min, Max, Step, Position);
    UpDown->SetHint(Hint);
}

// Drops trailing, then leading blanks.
AnsiString TrimSpaces(const AnsiString& S) {
    const size_t last = S.find_last_not_of(' ');
    if (last == AnsiString::npos) return AnsiString();
    return S.substr(0, last + 1).substr(S.find_first_not_of(' '));
}

// Deletes every double quote.
AnsiString StripQuotes(const AnsiString& S) {
    AnsiString out;
    for (char ch : S)
        if (ch != '"') out += ch;
    return out;
}

} // namespace

const TMessageTable& TRxForm::ClassMessages() {
    static const TMessageTable table(&TForm::ClassMessages(),
                                     {
                                         KELVOR_ON(WM_BLOCKREADY, TRxForm::WMBlockReady),
                                         KELVOR_ON(WM_SPECTRUMREADY, TRxForm::WMSpectrumReady),
                                         KELVOR_ON(WM_SOUNDLOST, TRxForm::WMSoundLost),
                                         KELVOR_ON(WM_EXITREQUEST, TRxForm::WMExitRequest),
                                         KELVOR_ON(WM_SHOWBOXES, TRxForm::WMShowBoxes),
                                     });
    return table;
}

TRxForm::TRxForm(TComponent* AOwner) : TForm(AOwner) {
    // The program-wide receive objects first: every control and handler below may use them.
    FChain = std::make_unique<TRxChain>();
    FReceiver = std::make_unique<TRxReceiver>(*FChain);
    FSoundInput = std::make_unique<TSoundInput>(*FChain);
    FChain->SetHost(FReceiver.get());

    SetName("RxForm");
    SetCaption("Kelvor");
    SetBounds(40, 40, 780, 580);
    SetFormStyle(fsStayOnTop);
    SetKeyPreview(true);
    SetShowHint(true);

    BuildMenu();
    BuildToolPanel();
    BuildPanes();
    // The receive pane has the focus at first (not an edit of the tool panel).
    SetActiveControl(RxMemo);

    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(100);
    Timer1->SetOnTimer([this](TObject* s) { Timer1Timer(s); });
    FileOpenDialog = new TOpenDialog(this);
    FileOpenDialog->SetName("FileOpenDialog");
    SaveBufferDialog = new TSaveDialog(this);
    SaveBufferDialog->SetName("SaveBufferDialog");
    SaveBufferDialog->SetDefaultExt("txt");
    SaveBufferDialog->SetInitialDir(".");

    FPaneLink = std::make_unique<TPaneLink>(*this);
    FTreeLink = std::make_unique<TTreeLink>(*this);
    FViewLink = std::make_unique<TViewLink>(*this);
    FImageViewLink = std::make_unique<TImageViewLink>(*this);
    FReceiver->SetPane(FPaneLink.get());
    FReceiver->SetTree(FTreeLink.get());
    FReceiver->SetView(FViewLink.get());
    FReceiver->SetImageView(FImageViewLink.get());
    FReceiver->SetOnCaptureFailed([this] { CloseWaveCaptureFile1Click(nullptr); });
    FSoundInput->SetOnError(
        [this](const AnsiString& Text, const AnsiString& Caption) { FViewLink->ShowMessage(Text, Caption); });

    SetOnCreate([this](TObject* s) { FormCreate(s); });
    SetOnActivate([this](TObject* s) { FormActivate(s); });
    SetOnDestroy([this](TObject* s) { FormDestroy(s); });
    SetOnCloseQuery([this](TObject* s, bool& CanClose) { FormCloseQuery(s, CanClose); });
    SetOnKeyDown([this](TObject* s, uint16_t& Key, TShiftState Shift) { FormKeyDown(s, Key, Shift); });
}

TRxForm::~TRxForm() {
    // The handlers go first: the controls and the form's window are destroyed after this body, when
    // the receive objects no longer exist, and their last messages (focus, activation, painting)
    // must not reach them.
    FormDestroy(this);
    // The fax window outlives this one: it no longer reaches the decoder.
    if (FaxForm) FaxForm->Detach();
    if (SetupForm) SetupForm->Detach();
    SetOnCreate(nullptr);
    SetOnActivate(nullptr);
    SetOnDestroy(nullptr);
    SetOnCloseQuery(nullptr);
    SetOnKeyDown(nullptr);
    AfcEdit->SetOnExit(nullptr);
    AfcLimitEdit->SetOnExit(nullptr);
    FFTBox->SetOnPaint(nullptr);
    PaintBox1->SetOnPaint(nullptr);
    TreeView1->SetOnAfterSelectionChange(nullptr);
    TreeView1->SetOnDblClick(nullptr);
    TreeView1->SetOnCompareItems(nullptr);
    TreePopupMenu->SetOnPopup(nullptr);
    MessageMemo->SetOnMouseDown(nullptr);
    MessageMemo->SetOnDblClick(nullptr);
    PxImageView1->SetOnDblClick(nullptr);
    FFaxEditor = nullptr;
    for (TControl* tuner : {static_cast<TControl*>(FFTBox), static_cast<TControl*>(ScaleImage)}) {
        tuner->SetOnMouseDown(nullptr);
        tuner->SetOnMouseMove(nullptr);
    }
    Splitter2->SetOnMoved(nullptr);
    Splitter3->SetOnMoved(nullptr);
    Timer1->SetEnabled(false);
    Timer1->SetOnTimer(nullptr);
    // Nothing may reach the window once it goes: the sound thread is ended, the links cut.
    FSoundInput->StopSoundInput();
    FReceiver->SetPane(nullptr);
    FReceiver->SetTree(nullptr);
    FReceiver->SetView(nullptr);
    FReceiver->SetImageView(nullptr);
    FReceiver->SetOnCaptureFailed(nullptr);
    FReceiver->SetWindow(nullptr);
    FSoundInput->SetWindow(nullptr);
    FSoundInput->SetOnError(nullptr);
    FReceiver->EndRawLog();
    // The receive objects go in the reverse order of their making; the capture writer's destruction
    // closes an open capture with its header brought up to date.
    FSoundInput.reset();
    FReceiver.reset();
    FChain.reset();
}

// ---- Layout ----

void TRxForm::BuildMenu() {
    using Menus::NewItem;
    using Menus::NewLine;
    auto item = [this](const char* Caption, const char* Name, void (TRxForm::*Handler)(TObject*)) {
        return NewItem(
            Caption, 0, false, true, [this, Handler](TObject* s) { (this->*Handler)(s); }, 0, Name);
    };
    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");

    // The item shows its hot key in the menu's column of keys; the key itself is the window's (Ctrl+Alt+G
    // in FormKeyDown), so the menu takes no shortcut for it.
    const AnsiString decodeKey = Menus::ShortCutToText(Menus::ShortCut('G', TShiftState{ssCtrl, ssAlt}));
    DecodeFromFile1 =
        item(("Decode From File\t" + decodeKey).c_str(), "DecodeFromFile1", &TRxForm::DecodeFromFile1Click);
    StopDecodingFromFile1 =
        item("Stop Decoding From File", "StopDecodingFromFile1", &TRxForm::StopDecodingFromFile1Click);
    StopDecodingFromFile1->SetEnabled(false);
    OpenWaveCaptureFile1 =
        item("Open Wave Capture File (Alt-V)", "OpenWaveCaptureFile1", &TRxForm::OpenWaveCaptureFile1Click);
    CloseWaveCaptureFile1 = item("Close Wave Capture File (Alt-V)", "CloseWaveCaptureFile1",
                                 &TRxForm::CloseWaveCaptureFile1Click);
    CloseWaveCaptureFile1->SetEnabled(false);
    SaveBuffer1 = item("Save Buffer (Alt-S)", "SaveBuffer1", &TRxForm::SaveBuffer1Click);
    ClearBuffer1 = item("Clear Buffer", "ClearBuffer1", &TRxForm::ClearBuffer1Click);
    Exit1 = item("Exit", "Exit1", &TRxForm::ExitClick);
    File1 =
        Menus::NewSubMenu("File", 0, "File1",
                          {DecodeFromFile1, StopDecodingFromFile1, NewLine(), OpenWaveCaptureFile1,
                           CloseWaveCaptureFile1, NewLine(), SaveBuffer1, ClearBuffer1, NewLine(), Exit1});

    auto mode = [this, &item](const char* Caption, const char* Name, int32_t Mode) {
        TMenuItem* m = item(Caption, Name, nullptr);
        m->SetOnClick([this, Mode](TObject*) { SetMode(Mode, 1); });
        return m;
    };
    // Each mode has a letter of its own in the menu (underlined; it chooses the mode while the menu is
    // open): R, N, P, F, S, H, V.
    RTTY1 = mode("&RTTY", "RTTY1", rmRtty);
    AMTORFEC1 = mode("&NAVTEX", "AMTORFEC1", rmNavtex);
    PACTOR1 = mode("&PACTOR", "PACTOR1", rmPactor);
    FAX1 = mode("HF-&FAX", "FAX1", rmFax);
    NWRSAME1 = mode("NWR-&SAME", "NWRSAME1", rmSame);
    GMDSSHF1 = mode("GMDSS DSC - &HF", "GMDSSHF1", rmDscHf);
    GMDSSVHF1 = mode("GMDSS DSC - &VHF", "GMDSSVHF1", rmDscVhf);
    // The menus whose letters no hot key takes open with Alt and their letter: Mode (M), Speed (P),
    // Shift (I), Setup (T) and Help (H). File has none: Alt+F, Alt+S, Alt+Q, Alt+V and Alt+Z are the
    // program's hot keys.
    Mode1 = Menus::NewSubMenu(
        "&Mode", 0, "Mode1",
        {RTTY1, AMTORFEC1, PACTOR1, FAX1, NewLine(), NWRSAME1, NewLine(), GMDSSHF1, GMDSSVHF1});

    auto speed = [this, &item](const char* Caption, const char* Name, int32_t Baud) {
        TMenuItem* m = item(Caption, Name, nullptr);
        m->SetOnClick([this, Baud](TObject*) { SetSpeed(Baud); });
        return m;
    };
    // Each speed and shift has a figure of its own in its menu (underlined; it chooses the item while
    // the menu is open): 4, 5, 7, 1; 8, 7, 3, 4, 0, 5, 1.
    N45Baud1 = speed("&45   Baud", "N45Baud1", 45);
    N50Baud1 = speed("&50   Baud", "N50Baud1", 50);
    N75Baud1 = speed("&75   Baud", "N75Baud1", 75);
    N100Baud1 = speed("&100 Baud", "N100Baud1", 100);
    Speed1 = Menus::NewSubMenu("S&peed", 0, "Speed1", {N45Baud1, N50Baud1, N75Baud1, N100Baud1});

    auto shift = [this, &item](const char* Caption, const char* Name, int32_t Hz) {
        TMenuItem* m = item(Caption, Name, nullptr);
        m->SetOnClick([this, Hz](TObject*) { SetShift(Hz); });
        return m;
    };
    N85HzShift1 = shift("  &85 Hz", "N85HzShift1", 85);
    N170HzShift1 = shift("1&70 Hz", "N170HzShift1", 170);
    N300HzShift1 = shift("&300 Hz", "N300HzShift1", 300);
    N450HzShift1 = shift("&450 Hz", "N450HzShift1", 450);
    N800HzShift1 = shift("8&00 Hz", "N800HzShift1", 800);
    N850HzShift1 = shift("8&50 Hz", "N850HzShift1", 850);
    N1000HzShift1 = shift("&1000 Hz", "N1000HzShift1", 1000);
    Shift1 = Menus::NewSubMenu(
        "Sh&ift", 0, "Shift1",
        {N85HzShift1, N170HzShift1, N300HzShift1, N450HzShift1, N800HzShift1, N850HzShift1, N1000HzShift1});

    // Each menu's items form a radio group: one ticked at a time.
    uint8_t group = 1;
    for (TMenuItem* menu : {Mode1, Speed1, Shift1}) {
        for (int i = 0; i < menu->GetCount(); ++i) {
            TMenuItem* m = menu->GetItem(i);
            if (m->IsLine()) continue;
            m->SetRadioItem(true);
            m->SetGroupIndex(group);
        }
        ++group;
    }
    RTTY1->SetChecked(true);
    N50Baud1->SetChecked(true);
    N450HzShift1->SetChecked(true);
    N300HzShift1->SetVisible(false);
    N800HzShift1->SetVisible(false);

    // Setup opens the setup dialog; the item shows once the dialog exists.
    Setup11 = item("Se&tup", "Setup11", &TRxForm::Setup11Click);
    Setup11->SetVisible(false);

    for (TMenuItem* top : {File1, Mode1, Speed1, Shift1}) {
        top->SetOnClick([this](TObject* s) { MenuOpened(s); });
        MainMenu1->GetItems()->Add(top);
    }
    MainMenu1->GetItems()->Add(Setup11);
    BuildHelpMenu();
    SetMenu(MainMenu1);
}

void TRxForm::BuildToolPanel() {
    ToolPanel = new TPanel(this);
    ToolPanel->SetName("ToolPanel");
    ToolPanel->SetParent(this);
    ToolPanel->SetCaption("");
    ToolPanel->SetBounds(0, 0, 780, 30);
    ToolPanel->SetAlign(alTop);
    ToolPanel->SetBevelOuter(bvNone);

    TWinControl* p = ToolPanel;
    OnTopButton = ToggleButton(p, this, 1, 4, 48, "OnTopButton", "OnTop", "Always On Top On/Off");
    OnTopButton->SetOnClick([this](TObject* s) { OnTopButtonClick(s); });
    StartStopButton =
        ToggleButton(p, this, 0, 56, 44, "StartStopButton", "Start", "Start/Stop a message by hand");
    StartStopButton->SetOnClick([this](TObject* s) { StartStopButtonClick(s); });
    FastDecodingButton =
        ToggleButton(p, this, 2, 104, 44, "FastDecodingButton", "FastD", "Fast decoding from file");
    FastDecodingButton->SetEnabled(false);
    FastDecodingButton->SetOnClick([this](TObject* s) { FastDecodingButtonClick(s); });

    ReverseButton =
        ToggleButton(p, this, 3, 160, 56, "ReverseButton", "Normal", "Normal/Reverse Tone Switch");
    ReverseButton->SetOnClick([this](TObject* s) { ReverseButtonClick(s); });
    SquelchButton = ToggleButton(p, this, 4, 224, 36, "SquelchButton", "SQL", "Squelch On/Off");
    SquelchButton->SetOnClick([this](TObject* s) { SquelchButtonClick(s); });
    EditWithUpDown(p, this, 262, 42, "SquelchEdit", "SquelchUpDown", 1, 99, 1, 50, "Squelch Threshold",
                   SquelchEdit, SquelchUpDown);
    SquelchEdit->SetReadOnly(true);
    SquelchUpDown->SetOnClick([this](TObject* s, TUDBtnType b) { SquelchUpDownClick(s, b); });

    AfcButton =
        ToggleButton(p, this, 5, 314, 40, "AfcButton", "A&FC", "Auto Frequency Control On/Off (Alt-F)");
    AfcButton->SetDown(true);
    AfcButton->SetOnClick([this](TObject* s) { AfcButtonClick(s); });
    EditWithUpDown(p, this, 358, 54, "AfcEdit", "AfcUpDown", 5, 3000, 5, 50, "AFC Local Deviation", AfcEdit,
                   AfcUpDown);
    AfcUpDown->SetOnClick([this](TObject* s, TUDBtnType b) { AfcUpDownClick(s, b); });
    AfcEdit->SetOnExit([this](TObject* s) { AfcEditExit(s); });
    EditWithUpDown(p, this, 420, 54, "AfcLimitEdit", "AfcLimitUpDown", 5, 3000, 5, 300,
                   "AFC Global Deviation", AfcLimitEdit, AfcLimitUpDown);
    AfcLimitUpDown->SetOnClick([this](TObject* s, TUDBtnType b) { AfcLimitUpDownClick(s, b); });
    AfcLimitEdit->SetOnExit([this](TObject* s) { AfcLimitEditExit(s); });
}

void TRxForm::BuildPanes() {
    // Bottom up: the status bar, the oscillogram and its splitter.
    StatusBar1 = new TStatusBar(this);
    StatusBar1->SetName("StatusBar1");
    StatusBar1->SetParent(this);
    // The aligned panes keep the order of their places: the status bar lowest, the tool panel on top.
    StatusBar1->SetTop(3000);
    StatusBar1->SetHint(
        "Mode / Speed / Frequency / Shift / Wave Capture / Unshift On Space / Unprocessed Buffers / ...");
    const int widths[PanelCount] = {60, 76, 64, 56, 50, 36, 64, 40, 80, 50};
    for (int w : widths) {
        TStatusPanel* panel = StatusBar1->GetPanels()->Add();
        panel->SetWidth(w);
        panel->SetText(" ");
    }
    PaintBox1 = new TPaintBox(this);
    PaintBox1->SetName("PaintBox1");
    PaintBox1->SetParent(this);
    PaintBox1->SetBounds(0, 2000, 780, 50);
    PaintBox1->SetAlign(alBottom);
    PaintBox1->SetOnPaint(
        [this](TObject*) { PaintFromBitmap(PaintBox1, OscBitmap.get(), FReceiver->OscBackground); });
    Splitter3 = new TSplitter(this);
    Splitter3->SetName("Splitter3");
    Splitter3->SetParent(this);
    Splitter3->SetBounds(0, 1990, 780, 3);
    Splitter3->SetAlign(alBottom);
    Splitter3->SetOnMoved([this](TObject* s) { Splitter3Moved(s); });

    // Top down: the spectrum, its scale, the receive pane and its splitter.
    FFTBox = new TPaintBox(this);
    FFTBox->SetName("FFTBox");
    FFTBox->SetParent(this);
    FFTBox->SetBounds(0, 30, 780, 50);
    FFTBox->SetAlign(alTop);
    FFTBox->SetOnPaint(
        [this](TObject*) { PaintFromBitmap(FFTBox, SpectrumBitmap.get(), FReceiver->FFTBackground); });
    ScalePanel = new TPanel(this);
    ScalePanel->SetName("ScalePanel");
    ScalePanel->SetParent(this);
    ScalePanel->SetCaption("");
    ScalePanel->SetBounds(0, 80, 780, 20);
    ScalePanel->SetAlign(alTop);
    ScalePanel->SetBevelOuter(bvNone);
    ScaleImage = new TImage(this);
    ScaleImage->SetName("ScaleImage");
    ScaleImage->SetParent(ScalePanel);
    ScaleImage->SetAlign(alClient);
    // Both the spectrum and its scale tune by mouse.
    for (TControl* tuner : {static_cast<TControl*>(FFTBox), static_cast<TControl*>(ScaleImage)}) {
        tuner->SetOnMouseDown([this](TObject* s, TMouseButton b, TShiftState k, int x, int y) {
            FFTBoxMouseDown(s, b, k, x, y);
        });
        tuner->SetOnMouseMove(
            [this](TObject* s, TShiftState k, int x, int y) { FFTBoxMouseMove(s, k, x, y); });
    }

    RxMemo = new TStyleMemo(this);
    RxMemo->SetName("RxMemo");
    RxMemo->SetParent(this);
    RxMemo->SetBounds(0, 100, 780, 170);
    RxMemo->SetAlign(alTop);
    SetUpPane(RxMemo);
    RxMemo->SetTextBuf("Kelvor V2.65\r\n");
    RxMemo->ClearUndo();
    RxMemo->SetOnMouseDown(
        [this](TObject* s, TMouseButton b, TShiftState k, int x, int y) { RxMemoMouseDown(s, b, k, x, y); });
    RxMemo->SetOnMouseUp(
        [this](TObject* s, TMouseButton b, TShiftState k, int x, int y) { RxMemoMouseUp(s, b, k, x, y); });
    Splitter2 = new TSplitter(this);
    Splitter2->SetName("Splitter2");
    Splitter2->SetParent(this);
    Splitter2->SetBounds(0, 270, 780, 3);
    Splitter2->SetAlign(alTop);
    Splitter2->SetOnMoved([this](TObject* s) { Splitter3Moved(s); });

    // The rest: the message tree on the left, the viewer beside it.
    Panel2 = new TPanel(this);
    Panel2->SetName("Panel2");
    Panel2->SetParent(this);
    Panel2->SetCaption("");
    Panel2->SetBevelOuter(bvNone);
    Panel2->SetAlign(alClient);
    BuildTree();
    Splitter4 = new TSplitter(this);
    Splitter4->SetName("Splitter4");
    Splitter4->SetParent(Panel2);
    Splitter4->SetBounds(170, 0, 3, 200);
    Splitter4->SetAlign(alLeft);
    BuildViewer();
}

// ---- Window placement ----

void TRxForm::PlaceOnScreen(TCustomForm* Form, int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    const TRect own = Form->GetBoundsRect();
    auto sane = [](int32_t Value, int32_t Min) { return Value >= Min && Value <= MaxWindowSize; };
    int32_t w = Width != -1 && sane(Width, MinWindowWidth) ? Width : own.Width();
    int32_t h = Height != -1 && sane(Height, MinWindowHeight) ? Height : own.Height();
    int32_t x = Left != -1 && std::abs(Left) <= MaxWindowSize ? Left : own.Left;
    int32_t y = Top != -1 && std::abs(Top) <= MaxWindowSize ? Top : own.Top;
    TMonitor* m = Forms::Screen ? Forms::Screen->MonitorFromRect(Types::Bounds(x, y, w, h), mdNull) : nullptr;
    if (!m) {
        // Nowhere on the screens there are now (another screen at the time it was stored).
        x = own.Left;
        y = own.Top;
        m = Forms::Screen ? Forms::Screen->MonitorFromRect(Types::Bounds(x, y, w, h), mdNearest) : nullptr;
    }
    if (m) {
        const TRect work = m->GetWorkareaRect();
        w = std::min(w, work.Width());
        h = std::min(h, work.Height());
        x = std::clamp(x, work.Left, work.Right - w);
        y = std::clamp(y, work.Top, work.Bottom - h);
    }
    if (x != own.Left || y != own.Top || w != own.Width() || h != own.Height()) Form->SetBounds(x, y, w, h);
}

void TRxForm::Resize() {
    TForm::Resize();
    FitPanes();
}

void TRxForm::FitPanes(int32_t MessageHeight) {
    if (!FReceiver || !StatusBar1 || !Panel2 || FFittingPanes) return;
    const TFlagScope fitting(FFittingPanes, true);
    // What the window holds besides the panes that can give up height.
    int32_t fixedHeight = 0;
    for (TControl* c :
         std::initializer_list<TControl*>{ToolPanel, ScalePanel, Splitter2, Splitter3, StatusBar1})
        if (c->GetVisible()) fixedHeight += c->GetHeight();
    const bool oscShown = FReceiver->OscShow != 0;
    if (!oscShown) fixedHeight += PaintBox1->GetHeight();
    const int32_t room = std::max<int32_t>(GetClientHeight() - fixedHeight, 0);
    std::vector<TControl*> panes{FFTBox, RxMemo};
    if (oscShown) panes.push_back(PaintBox1);
    int64_t others = 0;
    for (TControl* p : panes)
        others += p->GetHeight();
    // Room enough: the message pane, which takes the rest, keeps at least its least height.
    if (others + MinPaneHeight <= room) return;
    // The message pane takes part with the height it is to have (as stored), or has.
    std::vector<int32_t> heights;
    for (TControl* p : panes)
        heights.push_back(p->GetHeight());
    heights.push_back(std::max(MessageHeight > 0 ? MessageHeight : Panel2->GetHeight(), MinPaneHeight));
    const int64_t total = others + heights.back();
    // In proportion to their heights, none below the least; what rounding leaves over comes off the
    // tallest.
    int64_t fitted = 0;
    for (int32_t& h : heights) {
        if (h > MinPaneHeight) h = std::max<int32_t>(MinPaneHeight, int32_t(int64_t(h) * room / total));
        fitted += h;
    }
    while (fitted > room) {
        auto tallest = std::max_element(heights.begin(), heights.end());
        if (*tallest <= MinPaneHeight) break;
        --*tallest;
        --fitted;
    }
    // The message pane is aligned to the client: it takes what the others leave.
    for (size_t i = 0; i < panes.size(); ++i)
        if (panes[i]->GetHeight() != heights[i]) panes[i]->SetHeight(heights[i]);
}

void TRxForm::CentreOnScreen(TCustomForm* Form, TCustomForm* Over) {
    TMonitor* m = Forms::Screen ? Forms::Screen->MonitorFromRect(Over->GetBoundsRect(), mdNearest) : nullptr;
    if (!m) return;
    const TRect work = m->GetWorkareaRect();
    const int32_t w = std::min(Form->GetWidth(), work.Width());
    const int32_t h = std::min(Form->GetHeight(), work.Height());
    Form->SetPosition(poDesigned);
    Form->SetBounds(work.Left + (work.Width() - w) / 2, work.Top + (work.Height() - h) / 2, w, h);
}

void TRxForm::SetUpUpDown(TUpDown* UpDown, TEdit* Edit, int Min, int Max, int Step, int Position) {
    UpDown->SetMin(Min);
    UpDown->SetMax(Max);
    UpDown->SetIncrement(Step);
    UpDown->SetThousands(false);
    UpDown->SetPosition(Position);
    UpDown->SetAssociate(Edit);
}

void TRxForm::SetUpPane(TStyleMemo* Memo) {
    // The receiver's text panes: read-only, word-wrapped, style codes shown as characters, no
    // end-of-text line, whole-line scrolling, no line selection from the margin.
    Memo->SetAlignment(taLeftJustify);
    Memo->SetScrollBars(ssVertical);
    TFont alt;
    alt.SetName("MS Sans Serif");
    alt.SetHeight(-13);
    alt.SetStyle(TFontStyles{fsBold});
    Memo->setAltFont(&alt);
    Memo->SetApplyKeyWords(false);
    Memo->SetApplyStartStopKeys(false);
    Memo->SetCaretWidth(2);
    Memo->SetEnableHotKeys(false);
    Memo->GetEndOfTextMark()->SetColor(-1);
    Memo->setHTColor(clBlack);
    Memo->SetLeftMargin(2);
    Memo->SetRightMargin(2);
    Memo->SetOptions(TStyleMemoOptions{pmoWrapCaret, pmoInsertKeyActive, pmoWideOverwriteCaret,
                                       pmoNoFineScroll, pmoNoLineSelection});
    Memo->SetReadOnly(true);
    Memo->SetSeparators("\t\n\r $%&,-.:;<=>");
    Memo->setUndoMaxSpace(65536);
    Memo->SetUpperCaseType(pmuAnsi);
    TFont* f = Memo->GetFont();
    f->SetName("MS Sans Serif");
    f->SetHeight(-13);
    f->SetStyle(TFontStyles{fsBold});
    f->SetCharset(RUSSIAN_CHARSET);
    f->SetColor(clBlack);
}

void TRxForm::SetStatus(int32_t Panel, const AnsiString& Text) {
    if (Panel < 0 || Panel >= StatusBar1->GetPanels()->GetCount()) return;
    TStatusPanel* p = StatusBar1->GetPanels()->GetItem(Panel);
    if (p->GetText() != Text) p->SetText(Text);
}

// ---- Life ----

void TRxForm::FormCreate(TObject*) {
    // The defaults of the receiver state and the chain are those their construction gave them; the
    // converter, the input filter and the sine table were made with the chain.
    CheckWorkingFolder();

    // A first look at the settings: the OnTop button and the window's style.
    int32_t onTop = 0, mode = 0;
    {
        TIniFile ini(SettingsFileName);
        if (!ParseInt(ini.ReadString(MainSection, "OnTop", "0"), onTop)) onTop = 0;
        if (!ParseInt(ini.ReadString(MainSection, "Mode", "0"), mode)) mode = 0;
    }
    FReceiver->AlwaysOnTop = onTop != 0 ? 1 : 0;
    if (onTop != 0) OnTopButton->SetDown(true);
    if (onTop == 0 || mode == rmFax) {
        try {
            SetFormStyle(fsNormal);
        } catch (...) {
            FViewLink->ShowMessage("Setting main form to fsNormal error!", "Error");
        }
    }
    FChain->OscIndex = 0;
    for (double& v : FChain->OscBuffer)
        v = 0.0;
    // The display's off-screen pictures, the size of their boxes.
    OscBitmap = std::make_unique<TBitmap>();
    OscBitmap->SetSize(PaintBox1->GetWidth(), PaintBox1->GetHeight());
    SpectrumBitmap = std::make_unique<TBitmap>();
    SpectrumBitmap->SetSize(FFTBox->GetWidth(), FFTBox->GetHeight());
}

void TRxForm::CheckWorkingFolder() {
    if (FileExists(SettingsFileName)) return;
    const AnsiString previous = GetCurrentDir();
    AnsiString folder;
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(DefaultDirKey, true)) {
            if (reg.ValueExists(DefaultDirValue)) folder = reg.ReadString(DefaultDirValue);
            reg.CloseKey();
        }
    }
    if (!folder.empty() && SetCurrentDir(folder)) {
        FPaneLink->Clear();
        FPaneLink->AppendText("ATTENTION!\r\nKELVOR.INI file was not found in a working directory\r\n" +
                              previous + "\r\nWorking directory was changed to default directory\r\n" +
                              GetCurrentDir() + "\r\n");
        return;
    }
    // No folder named: the user's own data folder, so that settings, messages and logs never land
    // in the folder the program was started from (which may be where it is installed).
    const std::filesystem::path data = UserDataFolder();
    std::error_code ec;
    if (data.empty() || (!std::filesystem::create_directories(data, ec) && ec) ||
        !SetCurrentDir(data.string()))
        FViewLink->ShowMessage("Can not create directory!", "Error");
}

void TRxForm::FormActivate(TObject*) {
    if (StartupDone || FStarting) return;
    // A box shown during the start-up activates the window again; that activation finds this flag.
    FStarting = true;
    TRxChain& c = *FChain;
    TRxReceiver& r = *FReceiver;
    r.SetWindow(GetHandle());
    FSoundInput->SetWindow(GetHandle());

    // The card rates of the section "RTTY".
    {
        TIniFile ini(SettingsFileName);
        int32_t k = 11;
        if (ParseInt(ini.ReadString(MainSection, "NomSamplingFreqK", "11"), k)) c.NomSamplingFreqK = k;
        c.SamplingFreq = ParseFloat(ini.ReadString(MainSection, "SamplingFreq", "11025.0"));
        c.SamplingFreq11 = ParseFloat(ini.ReadString(MainSection, "SamplingFreq11", "11025.0"));
        c.SamplingFreq22 = ParseFloat(ini.ReadString(MainSection, "SamplingFreq22", "22050.0"));
        c.SamplingFreq44 = ParseFloat(ini.ReadString(MainSection, "SamplingFreq44", "44100.0"));
        c.SamplingFreq48 = ParseFloat(ini.ReadString(MainSection, "SamplingFreq48", "48000.0"));
    }
    // A class other than the four records as the 11025 class, as everything else reads it.
    if (c.NomSamplingFreqK != 22 && c.NomSamplingFreqK != 44 && c.NomSamplingFreqK != 48)
        c.NomSamplingFreqK = 11;
    // The class's own kept rate takes the measured rate.
    ClassRate() = c.SamplingFreq;
    UseClassRate();

    r.LoadSettings();
    ShowSettings();
    ParseCommandLine();
    r.MakeFolder("Raw_Logs");
    // Temporary files of writers that were killed while they wrote go (a live writer's stay); the
    // alerts being recorded when the program last ended are stored as incomplete.
    Rxstore::RemoveStaleTemporaries(Rxstore::MessagesFolder);
    r.RecoverAlerts();
    TreeView1->GetItems()->BeginUpdate();
    r.FillTree();
    TreeView1->GetItems()->EndUpdate();
    // Today's raw log opens without clearing the pane.
    const int32_t clearDaily = r.ClearRxDaily;
    r.ClearRxDaily = 0;
    r.CheckRawLogDay();
    r.ClearRxDaily = clearDaily;
    r.StampMessageTime();

    c.RttyDecoder.Start();
    c.FaxDecoder.Start();
    c.NavtexDecoder.Start();
    c.Pactor100Decoder.Start();
    c.Pactor200Decoder.Start();
    c.DscDecoder.Start();
    c.SameDecoder.Start();

    SetSpeed(c.RttyBaud);
    SetShift(c.CurrentMode == rmFax ? r.FaxShift : r.RttyShift);
    SetMode(c.CurrentMode, 0);

    c.SoundRestarting = 1;
    RestartSoundInput(r.SoundCardNumber);
    c.SoundRestarting = 0;

    ScaleDirty = 1;
    Timer1->SetEnabled(true);
    StartupDone = 1;
    FStarting = false;
}

double& TRxForm::ClassRate() {
    return FChain->ClassRate();
}

void TRxForm::UseClassRate() {
    TRxChain& c = *FChain;
    FRateClass = c.NomSamplingFreqK;
    c.CardInputRate = c.SamplingFreq / c.InputDecimation();
    if (c.InitInputResampler(c.CardInputRate) == 0) return;
    // A rate the converter cannot take (a damaged settings file): the class's nominal rate.
    c.SamplingFreq = c.NominalRate();
    ClassRate() = c.SamplingFreq;
    c.CardInputRate = c.SamplingFreq / c.InputDecimation();
    c.InitInputResampler(c.CardInputRate);
}

void TRxForm::ShowSettings() {
    TRxReceiver& r = *FReceiver;
    TRxChain& c = *FChain;
    AfcButton->SetDown(r.AfcOn != 0);
    AfcUpDown->SetPosition(r.AfcLocalDeviation());
    AfcLimitUpDown->SetPosition(r.AfcGlobalDeviation());
    SquelchButton->SetDown(c.IsSquelch != 0);
    SquelchUpDown->SetPosition(r.SquelchThreshold);
    ReverseButton->SetDown(c.ReverseTones != 0);
    ReverseButton->SetCaption(c.ReverseTones != 0 ? "Reverse" : "Normal");
    SetStatus(UosPanel, r.Baudot.UnshiftOnSpace ? "UoS" : " ");

    // The window's place and the panes' heights, where the settings give them; the window on the
    // screen, whatever the settings say.
    const TRxLayout& l = r.Layout;
    PlaceOnScreen(this, l.Left, l.Top, l.Width, l.Height);
    if (l.SpectrumHeight != -1) FFTBox->SetHeight(l.SpectrumHeight);
    if (l.RxHeight != -1) RxMemo->SetHeight(l.RxHeight);
    if (l.MHeight != -1 && l.DHeight != -1) {
        // The oscillogram right under its splitter and the status bar right under it: the bottom panes
        // keep their order (a move realigns them by their bottom edges, the moved one lowest), so the
        // status bar, moved last, stays the window's bottom edge whatever height the oscillogram takes.
        const int32_t top = Splitter3->GetTop() + Splitter3->GetHeight();
        PaintBox1->SetBounds(PaintBox1->GetLeft(), top, PaintBox1->GetWidth(), l.DHeight);
        StatusBar1->SetTop(top + l.DHeight);
    }
    // A hidden oscillogram keeps its pane one pixel high.
    if (!r.OscShow) ShowOscillogram(0);
    // Heights stored from a larger window leave the message pane and the status bar room.
    FitPanes(l.MHeight);
    ApplyPaneFont(RxMemo, r.RxFont);
    ApplyPaneFont(MessageMemo, r.MessageFont);
    ApplyFaxLayout();
}

void TRxForm::ApplyPaneFont(TStyleMemo* Memo, const TRxFontSettings& Settings) {
    TFont* f = Memo->GetFont();
    f->SetName(Settings.Name);
    f->SetCharset(static_cast<TFontCharset>(Settings.Charset & 0xFF));
    f->SetColor(TColor(Settings.Color));
    f->SetHeight(Settings.Height);
    f->SetPitch(static_cast<TFontPitch>(Settings.Pitch & 0xFF));
    // Style-code highlighting shows in the pane's own colours.
    Memo->setHTColor(TColor(Settings.Color));
    f->SetSize(Settings.Size);
    TFontStyles style;
    if (Settings.Style & 1) style.Include(fsBold);
    if (Settings.Style & 2) style.Include(fsItalic);
    if (Settings.Style & 4) style.Include(fsUnderline);
    if (Settings.Style & 8) style.Include(fsStrikeOut);
    f->SetStyle(style);
    Memo->SetColor(TColor(Settings.BackColor));
    Memo->setHBColor(TColor(Settings.BackColor));
}

void TRxForm::ParseCommandLine() {
    if (FArgumentsSet) {
        ParseCommandLine(FArguments);
        return;
    }
    // The program's own name is the first word of the line (in double quotes when it holds a blank).
    const AnsiString line = Windows::GetCommandLineA();
    size_t start = 0;
    if (!line.empty() && line[0] == '"') {
        const size_t close = line.find('"', 1);
        start = close == AnsiString::npos ? line.size() : close + 1;
    } else {
        const size_t blank = line.find(' ');
        start = blank == AnsiString::npos ? line.size() : blank;
    }
    ParseCommandLine(line.substr(start));
}

void TRxForm::ParseCommandLine(const AnsiString& Arguments) {
    size_t i = 0;
    while (i < Arguments.size()) {
        if (Arguments[i] != '/') {
            ++i;
            continue;
        }
        // The option: up to 99 characters, up to the next "/" or the end.
        size_t end = i + 1;
        while (end < Arguments.size() && Arguments[end] != '/' && end - (i + 1) < 99)
            ++end;
        ApplyOption(Arguments.substr(i + 1, end - (i + 1)).c_str());
        i = end;
    }
}

void TRxForm::ApplyOption(const char* Option) {
    if (!Option || (Option[0] != 'S' && Option[0] != 's')) return;
    AnsiString text = Option;
    text[0] = ' ';
    const AnsiString number = StripQuotes(TrimSpaces(text));
    const char* begin = number.c_str();
    char* end = nullptr;
    const double rate = std::strtod(begin, &end);
    // Not a number, or no rate a sound card gives: the option is ignored.
    if (end == begin || !(rate >= LowestCardRate && rate <= HighestCardRate)) return;

    TRxChain& c = *FChain;
    c.SamplingFreq = rate;
    if (rate > 46050.0)
        c.NomSamplingFreqK = 48;
    else if (rate > 33075.0)
        c.NomSamplingFreqK = 44;
    else if (rate > 16537.5)
        c.NomSamplingFreqK = 22;
    else
        c.NomSamplingFreqK = 11;
    ClassRate() = rate;
    UseClassRate();
    SetSpeed(c.RttyBaud);
    SetShift(c.CurrentMode == rmFax ? FReceiver->FaxShift : FReceiver->RttyShift);
}

void TRxForm::ShutDown() {
    if (FChain->Closing) return;
    FChain->Closing = 1;
    Timer1->SetEnabled(false);
    StopSoundInput();
    // A chart being received is saved as the stop tone would save it: closing loses nothing shown.
    FChain->FaxDecoder.SaveOnClose();
    // So is an alert being received, with its voice, marked as incomplete.
    if (FChain->CurrentMode == rmSame) FChain->SameDecoder.SaveOnClose();
    FPendingBoxes.clear();
    FReceiver->EndRawLog();
}

void TRxForm::ExitClick(TObject*) {
    const bool first = !FChain->Closing;
    ShutDown();
    if (first) Forms::Application->Terminate();
}

void TRxForm::FormCloseQuery(TObject*, bool& CanClose) {
    ShutDown();
    CanClose = true;
}

void TRxForm::WMExitRequest(TMessage&) {
    ExitClick(this);
}

void TRxForm::FormDestroy(TObject*) {
    OscBitmap.reset();
    SpectrumBitmap.reset();
}
