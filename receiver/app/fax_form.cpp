// The fax window: construction, the decoder's host and the handlers.
#include "receiver/app/fax_form.h"

#include "controls/standard/clscrollbox.h"
#include "imaging/io/pximageio.h"
#include "platform/rtl/inifiles.h"
#include "receiver/app/rxform.h"
#include "receiver/app/rxsettings.h"
#include "receiver/decoders/faxdecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A speed button of the panel; Group > 0 makes it stay down until pressed again (one of its group).
TSpeedButton* PanelButton(TFaxForm* Form, int Group, int Left, int Width, const char* Name,
                          const char* Caption, const char* Hint) {
    // The form owns the button, while FaxPanel is its parent, so FaxPanel must exist before the
    // first call. BuildPanel creates it first for that reason.
    auto* b = new TSpeedButton(Form);
    b->SetName(Name);
    b->SetParent(Form->FaxPanel);
    b->SetBounds(Left, 1, Width, 23);
    b->SetCaption(Caption);
    b->SetHint(Hint);
    if (Group > 0) {
        b->SetGroupIndex(Group);
        // Without this, a click could not release the button that is down in its group, and a
        // group of one button would stay down for good.
        b->SetAllowAllUp(true);
    }
    return b;
}

TButton* PlainButton(TFaxForm* Form, int Left, int Width, const char* Name, const char* Caption,
                     const char* Hint) {
    auto* b = new TButton(Form);
    b->SetName(Name);
    b->SetParent(Form->FaxPanel);
    b->SetBounds(Left, 1, Width, 23);
    b->SetCaption(Caption);
    b->SetHint(Hint);
    return b;
}

// Entry i of the picture's palette is grey i.
void GreyPalette(TBitmap* Bitmap) {
    // LOGPALETTE already holds one entry, so 255 more make room for 256: 8 + 255 * 4 = 1028 bytes.
    std::vector<uint8_t> memory(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(memory.data());
    // The version number that Windows requires in a logical palette.
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        PALETTEENTRY& e = lp->palPalEntry[i];
        e.peRed = e.peGreen = e.peBlue = BYTE(i);
        e.peFlags = 0;
    }
    HPALETTE palette = Windows::CreatePalette(lp);
    Bitmap->SetPalette(palette);
    Windows::DeleteObject(palette);
}

} // namespace

// ---- The decoder's host ----

class TFaxForm::TDecoderLink : public TRxFaxHost {
public:
    // The link keeps a plain reference to the form and reaches its controls through it. The form
    // owns the link, and Detach takes it away from the decoder before destroying it.
    TDecoderLink(TFaxForm& Form, TRxReceiver& Receiver) : TRxFaxHost(Receiver), F(Form) {}

    void SetPictureSize(int32_t Width, int32_t Height) override {
        TBitmap* b = F.Picture();
        // The old size is read before SetSize, because the loop below needs it to tell kept pixels
        // from new ones.
        const int32_t oldWidth = b->GetWidth(), oldHeight = b->GetHeight();
        if (b->GetPixelFormat() != pf8bit) b->SetPixelFormat(pf8bit);
        // A negative size is taken as 0.
        b->SetSize(std::max(Width, 0), std::max(Height, 0));
        GreyPalette(b);
        // New pixels are white.
        for (int32_t y = 0; y < b->GetHeight(); ++y) {
            auto* row = static_cast<uint8_t*>(b->ScanLine(y));
            // Rows below the old picture are filled whole, and kept rows only to the right of the
            // old width. Growing from 100 x 100 to 150 x 120 fills 50 bytes from column 100 in
            // rows 0 to 99, and all 150 bytes in rows 100 to 119. Byte 255 is white because
            // palette entry i is grey i.
            if (y >= oldHeight)
                std::memset(row, 255, size_t(b->GetWidth()));
            else if (b->GetWidth() > oldWidth)
                std::memset(row + oldWidth, 255, size_t(b->GetWidth() - oldWidth));
        }
    }
    int32_t GetPictureWidth() override { return F.Picture()->GetWidth(); }
    int32_t GetPictureHeight() override { return F.Picture()->GetHeight(); }
    // The row is not checked here, so the caller must stay within 0 to GetPictureHeight() - 1.
    uint8_t* PictureRow(int32_t Row) override { return static_cast<uint8_t*>(F.Picture()->ScanLine(Row)); }
    void ShowPicture(int32_t ZoomDivisor) override {
        // Only the control shrinks; the bitmap keeps its full resolution and Image1 stretches it
        // to its bounds. With divisor 4 a picture 1810 wide is shown 452 wide. A divisor below 1
        // counts as 1, and neither side of the control falls below one pixel.
        const int32_t z = std::max(ZoomDivisor, 1);
        TBitmap* b = F.Picture();
        F.Image1->SetBounds(0, 0, std::max(b->GetWidth() / z, 1), std::max(b->GetHeight() / z, 1));
        F.Image1->Invalidate();
    }
    void RefreshPicture() override { F.Image1->Invalidate(); }

    bool EncodePicture(AnsiString& Bytes) override {
        // A 24-bit copy through the window's image I/O component, PNG at level 6.
        TBitmap* b = F.Picture();
        TBitmap copy;
        copy.SetPixelFormat(pf24bit);
        copy.SetSize(b->GetWidth(), b->GetHeight());
        for (int32_t y = 0; y < b->GetHeight(); ++y) {
            const auto* from = static_cast<const uint8_t*>(b->ScanLine(y));
            auto* to = static_cast<uint8_t*>(copy.ScanLine(y));
            // The picture's byte is a grey level, so writing it to all three colour bytes gives
            // the same grey in 24 bits.
            for (int32_t x = 0; x < b->GetWidth(); ++x)
                to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = from[x];
        }
        TPxImageIO* io = F.PxImageIO1;
        io->SetAttachedBitmap(&copy);
        io->GetParams()->PNG_Compression = 6;
        TStringStream out;
        bool ok = true;
        try {
            io->SaveToStream(&out, ioPNG);
            // An aborted save counts as a failure, just like one that raises an Exception.
            ok = !io->GetAborting();
        } catch (const Exception&) {
            ok = false;
        }
        // Bytes is assigned only on success; after a failure the caller's string is as it was.
        if (ok) Bytes = out.GetDataString();
        // The copy is a local bitmap and the component lives on after this call, so it must not
        // stay attached to it.
        io->SetAttachedBitmap(nullptr);
        return ok;
    }
    bool LoadPicture(const AnsiString& Name, int32_t& Width, int32_t& Height,
                     std::vector<uint8_t>& Pixels) override {
        TBitmap loaded;
        loaded.SetPixelFormat(pf24bit);
        TPxImageIO* io = F.PxImageIO1;
        io->SetAttachedBitmap(&loaded);
        bool ok = true;
        try {
            io->LoadFromFilePNG(Name);
            ok = !io->GetAborting();
        } catch (const Exception&) {
            ok = false;
        }
        io->SetAttachedBitmap(nullptr);
        // On failure, or for an empty picture, Width, Height and Pixels are left untouched.
        if (!ok || loaded.GetWidth() <= 0 || loaded.GetHeight() <= 0) return false;
        // The loop below reads three bytes per pixel, so a bitmap that loading left in another
        // format is converted first.
        if (loaded.GetPixelFormat() != pf24bit) loaded.SetPixelFormat(pf24bit);
        Width = loaded.GetWidth();
        Height = loaded.GetHeight();
        // Pixels is packed row after row without the padding that bitmap rows can have: with a
        // width of 100, the pixel at x = 5, y = 2 has index 205.
        Pixels.resize(size_t(Width) * size_t(Height));
        for (int32_t y = 0; y < Height; ++y) {
            const auto* row = static_cast<const uint8_t*>(loaded.ScanLine(y));
            // The first of the three colour bytes stands for the grey level. This is exact for
            // pictures written by EncodePicture, where all three are equal.
            for (int32_t x = 0; x < Width; ++x)
                Pixels[size_t(y) * size_t(Width) + size_t(x)] = row[3 * x];
        }
        return true;
    }

    void SetFaxStatus(int32_t Panel, const AnsiString& Text) override {
        TStatusPanels* p = F.FaxStatusBar->GetPanels();
        // A panel number outside the bar is ignored here, and GetFaxStatus answers it with an
        // empty string.
        if (Panel >= 0 && Panel < p->GetCount()) p->GetItem(Panel)->SetText(Text);
    }
    AnsiString GetFaxStatus(int32_t Panel) override {
        TStatusPanels* p = F.FaxStatusBar->GetPanels();
        return Panel >= 0 && Panel < p->GetCount() ? p->GetItem(Panel)->GetText() : AnsiString();
    }
    void SetIocIndex(int32_t Index) override { F.IocBox->SetItemIndex(Index); }
    void SetLpmIndex(int32_t Index) override { F.LpmBox->SetItemIndex(Index); }
    AnsiString GetIocText() override { return F.IocBox->GetText(); }
    AnsiString GetLpmText() override { return F.LpmBox->GetText(); }
    void SetReceivingButton(bool Down) override { F.ReStartButton->SetDown(Down); }
    void SetSlantEnabled(bool Enabled) override { F.SlantButton->SetEnabled(Enabled); }
    TAnswer AskYesNoCancel(const AnsiString& Text, const AnsiString& Caption) override {
        // GetHandle is asked only when the window already has a handle, so the question does not
        // create one; otherwise the box has no owner.
        const int r = Windows::MessageBox(F.HandleAllocated() ? F.GetHandle() : nullptr, Text.c_str(),
                                          Caption.c_str(), MB_YESNOCANCEL);
        // Whatever is neither Yes nor No, such as closing the box, counts as Cancel, the answer on
        // which SaveButtonClick changes nothing.
        return r == IDYES ? faYes : r == IDNO ? faNo : faCancel;
    }
    void SetMainStatus(const AnsiString& Text) override {
        if (F.FMain) F.FMain->SetStatus(TRxReceiver::SavePanel, Text);
    }

private:
    TFaxForm& F;
};

// ---- Construction ----

TFaxForm::TFaxForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("FaxForm");
    SetCaption("FAX");
    SetBounds(80, 80, 646, 420);
    SetClientWidth(630);
    SetClientHeight(370);
    // Staying on top is the starting style; FormCreate takes it back when the OnTop setting is 0.
    SetFormStyle(fsStayOnTop);
    SetShowHint(true);

    BuildPanel();

    FaxStatusBar = new TStatusBar(this);
    FaxStatusBar->SetName("FaxStatusBar");
    FaxStatusBar->SetParent(this);
    // The first texts match the controls BuildPanel has just set up: AutoButton is down, LpmBox
    // stands at entry 2 ("120") and IocBox at entry 1 ("576"). A change to those defaults must be
    // repeated here.
    const struct {
        int Width;
        TAlignment Alignment;
        const char* Text;
    } panels[] = {{50, taLeftJustify, "M 1:1"},
                  {60, taCenter, "LPM: 120"},
                  {60, taCenter, "IOC: 576"},
                  {350, taLeftJustify, "Auto start and auto stop are enabled"}};
    for (const auto& p : panels) {
        TStatusPanel* panel = FaxStatusBar->GetPanels()->Add();
        panel->SetWidth(p.Width);
        panel->SetAlignment(p.Alignment);
        panel->SetText(p.Text);
    }

    ClScrollBox1 = new TClScrollBox(this);
    ClScrollBox1->SetName("ClScrollBox1");
    ClScrollBox1->SetParent(this);
    ClScrollBox1->SetAlign(alClient);
    for (TControlScrollBar* bar : {ClScrollBox1->GetHorzScrollBar(), ClScrollBox1->GetVertScrollBar()}) {
        bar->SetIncrement(16);
        bar->SetMargin(2);
    }
    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(ClScrollBox1);
    Image1->SetBounds(0, 0, 100, 100);
    // The zoom depends on this: ShowPicture changes only the bounds of Image1, and stretching fits
    // the whole bitmap into them.
    Image1->SetStretch(true);
    Image1->SetOnMouseDown(
        [this](TObject* s, TMouseButton b, TShiftState k, int x, int y) { Image1MouseDown(s, b, k, x, y); });
    Image1->SetOnMouseMove([this](TObject* s, TShiftState k, int x, int y) { Image1MouseMove(s, k, x, y); });
    // The picture starts as 8-bit grey, the format that PictureRow and the white fill in
    // SetPictureSize count on, with one byte per pixel.
    TBitmap* picture = Image1->GetPicture()->GetBitmap();
    picture->SetPixelFormat(pf8bit);
    picture->SetSize(100, 100);
    GreyPalette(picture);

    PxImageIO1 = new TPxImageIO(this);
    PxImageIO1->SetName("PxImageIO1");

    SetOnCreate([this](TObject* s) { FormCreate(s); });
    SetOnCloseQuery([this](TObject* s, bool& CanClose) { FormCloseQuery(s, CanClose); });
}

void TFaxForm::CreateParams(TCreateParams& Params) {
    TForm::CreateParams(Params);
    // Gives the window a taskbar button of its own. The bit is added after the inherited call has
    // filled Params, so the other style bits are kept.
    Params.ExStyle |= WS_EX_APPWINDOW;
}

void TFaxForm::BuildPanel() {
    FaxPanel = new TPanel(this);
    FaxPanel->SetName("FaxPanel");
    FaxPanel->SetParent(this);
    FaxPanel->SetCaption("");
    FaxPanel->SetBounds(0, 0, 630, 25);
    FaxPanel->SetAlign(alTop);
    FaxPanel->SetBevelOuter(bvNone);

    // AutoButton and ReStartButton each have a group of their own, so pressing one leaves the
    // other as it is.
    AutoButton = PanelButton(this, 1, 2, 52, "AutoButton", "Auto S.", "Auto start/stop");
    AutoButton->SetDown(true);
    AutoButton->SetOnClick([this](TObject* s) { AutoButtonClick(s); });
    ReStartButton = PanelButton(this, 2, 56, 42, "ReStartButton", "Start", "FAX receiving manual start");
    ReStartButton->SetOnClick([this](TObject* s) { ReStartButtonClick(s); });
    StopButton = PlainButton(this, 100, 42, "StopButton", "Stop", "FAX receiving manual stop");
    StopButton->SetOnClick([this](TObject* s) { StopButtonClick(s); });
    SaveButton = PlainButton(this, 144, 42, "SaveButton", "Save", "Save received FAX");
    SaveButton->SetOnClick([this](TObject* s) { SaveButtonClick(s); });
    // Rotate and Slant share group 3: pressing one releases the other, so a click in the picture
    // is meant for one tool at a time.
    RotateButton = PanelButton(this, 3, 192, 52, "RotateButton", "  ->||<-", "Rotate image horizontally");
    RotateButton->SetOnClick([this](TObject* s) { RotateButtonClick(s); });
    SlantButton = PanelButton(this, 3, 246, 52, "SlantButton", " <-/|\\->", "Slant correction");
    // Slant correction is for a stopped picture: StopButtonClick enables the button,
    // ReStartButtonClick disables it again, and the decoder can switch it through SetSlantEnabled.
    SlantButton->SetEnabled(false);
    SlantButton->SetOnClick([this](TObject* s) { SlantButtonClick(s); });
    MminusBtn = PlainButton(this, 304, 30, "MminusBtn", "M-", "Scale");
    MminusBtn->SetOnClick([this](TObject* s) { MminusBtnClick(s); });
    MplusBtn = PlainButton(this, 336, 30, "MplusBtn", "M+", "Scale");
    MplusBtn->SetOnClick([this](TObject* s) { MplusBtnClick(s); });

    auto label = [this](int Left, const char* Name, const char* Caption) {
        auto* l = new TLabel(this);
        l->SetName(Name);
        l->SetParent(FaxPanel);
        l->SetBounds(Left, 6, 28, 14);
        l->SetCaption(Caption);
        return l;
    };
    auto box = [this](int Left, const char* Name, const char* Hint, std::initializer_list<const char*> Items,
                      int Index) {
        auto* b = new TComboBox(this);
        b->SetName(Name);
        b->SetParent(FaxPanel);
        b->SetBounds(Left, 2, 54, 21);
        // The user can only pick from the list and not type a value, so the text that the decoder
        // gets through GetLpmText or GetIocText is not free input.
        b->SetStyle(csDropDownList);
        b->SetHint(Hint);
        for (const char* item : Items)
            b->GetItems()->Add(item);
        b->SetItemIndex(Index);
        return b;
    };
    LpmLabel = label(376, "LpmLabel", "LPM:");
    LpmBox = box(404, "LpmBox", "Lines per minute", {"60", "90", "120", "180", "240", "360"}, 2);
    IocLabel = label(466, "IocLabel", "IOC:");
    IocBox = box(494, "IocBox", "Index of cooperation", {"288", "576"}, 1);
}

// The handlers capture this form, so they are dropped before it is taken apart. Detach then makes
// the decoder forget the link while the controls behind it still exist.
TFaxForm::~TFaxForm() {
    SetOnCreate(nullptr);
    SetOnCloseQuery(nullptr);
    Image1->SetOnMouseDown(nullptr);
    Image1->SetOnMouseMove(nullptr);
    Detach();
}

// Connects the window to the receiver of Main. An earlier connection is undone first, so the call
// can be repeated or moved to another main window; null only disconnects.
void TFaxForm::Attach(TRxForm* Main) {
    Detach();
    FMain = Main;
    if (!Main) return;
    FLink = std::make_unique<TDecoderLink>(*this, Main->GetReceiver());
    Main->FaxForm = this;
    Main->SetFaxEditor(this);
    // This comes last: from here on the decoder can call the link, which needs FMain and the
    // controls in place.
    Main->GetChain().FaxDecoder.SetHost(FLink.get());
}

// Undoes Attach and does nothing harmful when repeated, since FMain is null after the first call.
void TFaxForm::Detach() {
    if (FMain) {
        FMain->GetChain().FaxDecoder.SetHost(nullptr);
        // The main window's pointers are cleared only if they still name this form, so another fax
        // window registered in the meantime keeps its place.
        if (FMain->FaxForm == this) FMain->FaxForm = nullptr;
        if (FMain->GetFaxEditor() == this) FMain->SetFaxEditor(nullptr);
    }
    FMain = nullptr;
    // The link is destroyed only after SetHost(nullptr) above, otherwise the decoder would hold a
    // dangling host.
    FLink.reset();
}

// Null while no main window is attached, which the handlers take as "do nothing". After Attach,
// FMain and FLink are set together, so a handler that got a decoder may also use FLink.
TFaxDecoder* TFaxForm::Decoder() const {
    return FMain ? &FMain->GetChain().FaxDecoder : nullptr;
}

TBitmap* TFaxForm::Picture() const {
    return Image1->GetPicture()->GetBitmap();
}

// ---- Handlers ----

void TFaxForm::FormCreate(TObject*) {
    int32_t onTop = 0;
    TIniFile ini(Rxsettings::SettingsFileName);
    // A setting that is missing or not a number counts as 0, which gives a normal window.
    if (!Rxsettings::ParseInt(ini.ReadString(Rxsettings::MainSection, "OnTop", "0"), onTop)) onTop = 0;
    if (onTop != 0) return;
    // A failure to change the style is reported in a box and goes no further, so the form is still
    // created.
    try {
        SetFormStyle(fsNormal);
    } catch (...) {
        Windows::MessageBox(nullptr, "Setting FAX form to fsNormal error!", "Error", MB_OK);
    }
}

void TFaxForm::FormCloseQuery(TObject*, bool& CanClose) {
    // The window stays for the next chart: it is only hidden, the main window stays as it is. Choosing
    // fax mode shows it again.
    CanClose = false;
    Hide();
}

void TFaxForm::ReStartButtonClick(TObject*) {
    TFaxDecoder* d = Decoder();
    if (!d) return;
    // The new picture gets its own message time before reception starts, so that it is not taken
    // for the previous one when it is saved.
    FLink->StampMessageTime();
    SlantButton->SetEnabled(false);
    // The settings come before the reset and the start, so that the new picture begins with the
    // IOC and LPM now chosen.
    d->ReadIocLpm();
    d->Reset();
    d->StartReceive();
    // Written last, so that it replaces any state text set during the calls above.
    FLink->SetFaxStatus(TFaxDecoder::StatePanel, "Started manually ...");
}

void TFaxForm::StopButtonClick(TObject*) {
    TFaxDecoder* d = Decoder();
    if (!d) return;
    d->StopReceive();
    // With reception ended, the lines of the picture no longer grow and its slant can be measured.
    // Nothing is saved here; that is left to the Save button.
    SlantButton->SetEnabled(true);
    FLink->SetFaxStatus(TFaxDecoder::StatePanel, "Stopped manually - image was not saved");
}

void TFaxForm::SaveButtonClick(TObject*) {
    TFaxDecoder* d = Decoder();
    if (!d) return;
    // The year of the message time doubles as a mark. While it equals SavedYear the picture counts
    // as saved and the user is asked about overwriting; with any other year it is saved at once.
    if (FLink->GetMessageTime().wYear != TFaxDecoder::SavedYear) {
        d->SaveImage();
        return;
    }
    const TFaxHost::TAnswer answer = FLink->AskYesNoCancel("Overwrite existing file?", "File exists");
    if (answer == TFaxHost::faCancel) return;
    // No: a new name and a new entry; Yes: the saved file is overwritten.
    if (answer == TFaxHost::faNo) FLink->StampMessageTime();
    d->SaveImage();
    // Reached only when a picture that was already saved is saved again, after Yes as well as No;
    // a first save has returned above.
    FMain->FaxPictureResaved();
}

void TFaxForm::AutoButtonClick(TObject*) {
    TFaxDecoder* d = Decoder();
    if (!d) return;
    d->AutoEnabled = d->AutoEnabled ? 0 : 1;
    // The button is set from the flag and not left to the click, so that it always shows what the
    // decoder will do.
    AutoButton->SetDown(d->AutoEnabled != 0);
    FLink->SetFaxStatus(TFaxDecoder::StatePanel, d->AutoEnabled ? "Auto start and auto stop are enabled"
                                                                : "Auto start and auto stop are disabled");
}

// Unlike AutoButtonClick this does not toggle: however often it is called, the automatic start and
// stop end up off, with button and status text to match.
void TFaxForm::DisableAutoStartStop() {
    TFaxDecoder* d = Decoder();
    if (!d) return;
    d->AutoEnabled = 0;
    AutoButton->SetDown(false);
    FLink->SetFaxStatus(TFaxDecoder::StatePanel, "Auto start and auto stop are disabled");
}

// Stops the decoder only; the status text and the Slant button are not touched here, as they are
// in StopButtonClick.
void TFaxForm::StopReceive() {
    if (TFaxDecoder* d = Decoder()) d->StopReceive();
}

void TFaxForm::ReloadImage(const AnsiString& Name) {
    if (TFaxDecoder* d = Decoder()) d->ReloadImage(Name);
}

void TFaxForm::RotateButtonClick(TObject*) {
    Image1->SetCursor(RotateButton->GetDown() ? crHSplit : crDefault);
    // No slant points are awaited while Rotate is down. Image1MouseDown goes on to test PickState
    // after a shift, so a value of 1 would make the same click a slant point too.
    PickState = 0;
}

void TFaxForm::SlantButtonClick(TObject*) {
    Image1->SetCursor(SlantButton->GetDown() ? crCross : crDefault);
    // PickState is 0 when no line is being picked, 1 while the first point is awaited, and 2 while
    // the line follows the mouse until the second click.
    PickState = SlantButton->GetDown() ? 1 : 0;
}

void TFaxForm::DrawPickLine() {
    TCanvas* c = Picture()->GetCanvas();
    TPen* pen = c->GetPen();
    pen->SetColor(TColor(0xF0F0F0));
    pen->SetWidth(1);
    pen->SetStyle(psSolid);
    // In XOR mode, drawing the same line twice restores the picture. White is 255, and 255 xor 240
    // = 15 shows nearly black; 15 xor 240 gives 255 again. The line is drawn into the picture
    // itself, so each drawing must be paired with a second one at the same ends.
    pen->SetMode(pmXor);
    c->MoveTo(PickX1, PickY1);
    c->LineTo(PickX2, PickY2);
    Image1->Invalidate();
}

void TFaxForm::Image1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    TFaxDecoder* d = Decoder();
    if (!d) return;
    if (RotateButton->GetDown()) {
        // One press of the button serves one shift: it is released and the cursor reset before the
        // picture is moved.
        RotateButton->SetDown(false);
        Image1->SetCursor(crDefault);
        d->ShiftImage(X);
    }
    // Undoes the division in ShowPicture, turning control coordinates into picture pixels: at
    // divisor 4 a click at x = 100 means column 400.
    const int32_t z = d->ZoomDivisor;
    if (PickState == 1) {
        PickState = 2;
        // Both ends start at the clicked point. The line is drawn at once so that the first mouse
        // move has a drawing to undo.
        PickX1 = PickX2 = X * z;
        PickY1 = PickY2 = Y * z;
        DrawPickLine();
    } else if (PickState == 2) {
        PickState = 0;
        // Erases the line at its old ends, so it must run before PickX2 and PickY2 change.
        // CorrectSlant then works on a picture without the line in it.
        DrawPickLine();
        PickX2 = X * z;
        PickY2 = Y * z;
        SlantButton->SetDown(false);
        Image1->SetCursor(crDefault);
        d->CorrectSlant(PickX1, PickY1, PickX2, PickY2);
    }
}

void TFaxForm::Image1MouseMove(TObject*, TShiftState, int X, int Y) {
    TFaxDecoder* d = Decoder();
    if (!d || PickState != 2) return;
    // The first call erases the line at its old end, the second draws it at the new one. Between
    // two moves the picture thus holds exactly one drawing of the line.
    DrawPickLine();
    PickX2 = X * d->ZoomDivisor;
    PickY2 = Y * d->ZoomDivisor;
    DrawPickLine();
}

void TFaxForm::MminusBtnClick(TObject*) {
    // The decoder keeps the divisor. The window's part is ShowPicture of the link, which sizes
    // Image1 for the divisor it is given.
    if (TFaxDecoder* d = Decoder()) d->ZoomOut();
}

void TFaxForm::MplusBtnClick(TObject*) {
    if (TFaxDecoder* d = Decoder()) d->ZoomIn();
}
