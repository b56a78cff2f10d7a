// The image open and save dialogs: the owned panels, the preview of the selected file and the info
// lines about it.
#include "imaging/views/pxopensavedlg.h"

#include "imaging/core/pxutils.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

using namespace Sysutils;

namespace {

// The zoom choices of the preview: caption and zoom in percent (0: fit).
struct TZoomChoice {
    const char* Caption;
    int Zoom;
};
// The order matters: DoShow selects item 0 for each showing, so the first entry is the zoom that
// every run of the dialog starts with.
constexpr TZoomChoice ZoomChoices[] = {{"Fit", 0},    {"25%", 25},   {"50%", 50},   {"75%", 75},
                                       {"100%", 100}, {"125%", 125}, {"150%", 150}, {"175%", 175},
                                       {"200%", 200}, {"300%", 300}, {"400%", 400}};

// The 16 x 16 glyphs of the preview and play buttons; the bottom-left pixel's colour is transparent.
std::unique_ptr<TBitmap> MakeGlyph(bool Play) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(16, 16);
    TCanvas* c = b->GetCanvas();
    // The olive fill covers the bottom-left pixel and both shapes stay clear of it, so everything
    // around the shape becomes transparent on the button.
    c->GetBrush()->SetColor(clOlive);
    c->FillRect(TRect{0, 0, 16, 16});
    c->GetPen()->SetColor(clBlack);
    if (Play) {
        c->GetBrush()->SetColor(clGreen);
        TPoint tri[3] = {{5, 3}, {12, 8}, {5, 13}};
        c->Polygon(tri, 2);
    } else {
        // A magnifying glass.
        c->GetBrush()->SetColor(clWhite);
        c->Ellipse(2, 2, 11, 11);
        c->GetPen()->SetWidth(2);
        c->MoveTo(10, 10);
        c->LineTo(14, 14);
    }
    return b;
}

// A named control of Owner's on Parent at the given bounds.
template <typename T>
T* MakeControl(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
               int Height) {
    // The new control belongs to Owner, which frees it. The dialog's control fields are therefore
    // plain pointers and nothing here deletes them.
    auto* control = new T(Owner);
    control->SetName(Name);
    control->SetParent(Parent);
    control->SetBounds(Left, Top, Width, Height);
    return control;
}

// The caption is emptied after naming, since naming a control can also make the name its caption.
// With auto-size on, 157 x 23 is only a starting size and the label follows its text.
TLabel* MakeLabel(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top) {
    auto* l = MakeControl<TLabel>(Owner, Parent, Name, Left, Top, 157, 23);
    l->SetCaption("");
    l->SetAutoSize(true);
    return l;
}

// Makes a panel with no parent yet. The bounds are provisional and the same for both panels;
// DoShow places each one and puts it on the dialog window.
TPanel* MakePanel(TComponent* Owner, const char* Name) {
    auto* p = new TPanel(Owner);
    p->SetName(Name);
    p->SetBounds(204, 5, 169, 200);
    p->SetCaption("");
    p->SetCtl3D(true);
    p->SetBevelOuter(bvNone);
    p->SetBorderWidth(6);
    p->SetTabOrder(1);
    return p;
}

} // namespace

// Builds all the controls once, before any platform dialog exists. They live as long as this
// object and are reused by each run, so state left by one run has to be reset in DoShow or
// DoClose.
TOpenPxImageDialog::TOpenPxImageDialog(TComponent* AOwner)
    : TPxCommonDialog(AOwner), FHistoryList(std::make_unique<TStringList>()),
      FFiles(std::make_unique<TStringList>()) {
    InfoPanel = MakePanel(this, "InfoPanel");
    InfoLabel1 = MakeLabel(this, InfoPanel, "InfoLabel1", 6, 6);
    InfoLabel2 = MakeLabel(this, InfoPanel, "InfoLabel2", 6, 29);
    AdvancedButton = MakeControl<TButton>(this, InfoPanel, "AdvancedButton", 474, 0, AdvancedWidth, 23);
    AdvancedButton->SetVisible(false);
    PreviewCheck = MakeControl<TCheckBox>(this, InfoPanel, "PreviewCheck", 195, 24, PreviewCheckWidth, 23);
    // Ticked before the click handler is assigned, so the starting state doesn't call
    // DoCheckPreview.
    PreviewCheck->SetChecked(true);
    PreviewCheck->SetVisible(false);
    PreviewCheck->SetOnClick([this](TObject* Sender) { DoCheckPreview(Sender); });

    PicturePanel = MakePanel(this, "PicturePanel");
    PicLabel1 = MakeLabel(this, PicturePanel, "PicLabel1", 6, 180);
    PicLabel2 = MakeLabel(this, PicturePanel, "PicLabel2", 6, 203);
    PicLabel3 = MakeLabel(this, PicturePanel, "PicLabel3", 6, 226);
    ZoomCombo = MakeControl<TComboBox>(this, PicturePanel, "ZoomCombo", 6, 5, 50, 21);
    ZoomCombo->SetStyle(csDropDownList);
    ZoomCombo->SetHint("Zoom");
    // With the parent's setting switched off and its own switched on, the control shows its hint
    // whatever the panel around it does.
    ZoomCombo->SetParentShowHint(false);
    ZoomCombo->SetShowHint(true);
    ZoomCombo->SetOnChange([this](TObject* Sender) { ZoomComboChange(Sender); });
    auto glyphButton = [this](const char* Name, int Left, bool Play) {
        auto* b = MakeControl<TSpeedButton>(this, PicturePanel, Name, Left, 5, 23, 22);
        b->SetFlat(true);
        // Both buttons start disabled. MakePreview enables the preview button once a file has
        // loaded, and PreviewFrames enables the play button for multi-frame files.
        b->SetEnabled(false);
        std::unique_ptr<TBitmap> glyph = MakeGlyph(Play);
        b->SetGlyph(glyph.get());
        b->SetParentShowHint(false);
        b->SetShowHint(true);
        return b;
    };
    PreviewButton = glyphButton("PreviewButton", 60, false);
    PreviewButton->SetOnClick([this](TObject* Sender) { PreviewClick(Sender); });
    PlayButton = glyphButton("PlayButton", 85, true);
    // A group of its own together with AllowAllUp turns the button into a toggle: one click leaves
    // it down, the next lets it up. PlayClick relies on that state.
    PlayButton->SetGroupIndex(1);
    PlayButton->SetAllowAllUp(true);
    PlayButton->SetOnClick([this](TObject* Sender) { PlayClick(Sender); });

    // This view and PxImageMView take up the same rectangle. MakePreview shows one and hides the
    // other according to the kind of file, and PreviewClick reads this view's visibility to tell
    // which one is in use.
    PxImageView = MakeControl<TPxImageView>(this, PicturePanel, "PxImageView", 6, 36, 133, 139);
    PxImageView->SetTabOrder(0);
    PxImageView->SetCursor(crDefault);
    PxImageView->SetCtl3D(true);
    PxImageView->SetOnDblClick([this](TObject* Sender) { PreviewClick(Sender); });
    PxImageView->SetMouseInteract({miScroll});
    PxImageView->SetBackGround(clWhite);
    PxImageView->SetBackgroundStyle(pxbsSolid);
    PxImageView->SetBorderStyle(bsSingle);
    PxImageView->SetCenter(true);
    PxImageView->SetZoomFilter(rfFastLinear);
    PxImageView->SetDelayZoomFilter(false);
    PxImageView->SetEnableAlphaChannel(true);

    PxImageMView = MakeControl<TPxImageMView>(this, PicturePanel, "PxImageMView", 6, 36, 133, 139);
    PxImageMView->SetTabOrder(0);
    PxImageMView->SetBorderStyle(bsSingle);
    PxImageMView->SetCtl3D(true);
    PxImageMView->SetMouseInteract({mmiScroll, mmiSelect});
    PxImageMView->SetScrollBars(ssHorizontal);
    PxImageMView->SetKeyInteract({mkiMoveSelected});
    PxImageMView->SetThumbHeight(109);
    PxImageMView->SetThumbWidth(100);
    // Selecting a thumbnail refreshes the info lines with the parameters of that frame.
    PxImageMView->SetOnImageSelect([this](TObject* Sender, int32_t idx) { ImageSelect(Sender, idx); });
    PxImageMView->SetVisible(false);
    PxImageMView->SetBackGround(clWhite);

    // Has no parent yet: each load puts the bar on the view being filled and shows it, and
    // MakePreview hides it again when it ends.
    ProgressBar = new TProgressBar(this);
    ProgressBar->SetName("ProgressBar");
    ProgressBar->SetBounds(0, 55, 127, 19);
    ProgressBar->SetMin(0);
    ProgressBar->SetMax(100);
    ProgressBar->SetVisible(false);

    // Attached to the thumbnail view, so frames loaded through this component appear there.
    // FPxImageIO below is tied to the single-image view in the same way.
    FPxImageMIO = new TPxImageMIO(this);
    FPxImageMIO->SetAttachedMView(PxImageMView);
    FPxImageMIO->SetOnProgress([this](TObject* Sender, int32_t per) { PxImageIOProgress(Sender, per); });

    FPxImageIO = new TPxImageIO(this);
    FPxImageIO->SetAttachedPxImage(PxImageView);
    FPxImageIO->SetOnProgress([this](TObject* Sender, int32_t per) { PxImageIOProgress(Sender, per); });

    if (!IsSaveDialog())
        FParts.Mutate("Create", pcNone, [&](auto& p) { p.Options.Filter = BuildStrFilter(); });
}

TOpenPxImageDialog::~TOpenPxImageDialog() = default;

// ---------------------------------------------------------------------------------------------------
// Showing

void TOpenPxImageDialog::DoShow() {
    // Needs a running dialog: the window is used without a null check, and GetDialogForm returns
    // null when nothing runs.
    TForm* form = GetDialogForm();
    const TRect c = form->GetClientRect();
    const TRect s = GetStaticRect();
    if (FParts.Options().PreviewEnabled) {
        // The preview fills the strip to the right of the platform's own controls, at their
        // height. If those end at x = 430 in a client area 600 wide, the panel starts at 430 and
        // is 170 wide.
        PicturePanel->SetBounds(s.Right, s.Top, c.Right - s.Right, s.Bottom - s.Top);
        PicturePanel->SetParent(form);
        // Every showing starts the list afresh (a dialog object may run several times).
        TStrings* items = ZoomCombo->GetItems();
        items->Clear();
        for (const TZoomChoice& z : ZoomChoices)
            items->AddObject(z.Caption, reinterpret_cast<TObject*>(static_cast<intptr_t>(z.Zoom)));
        ZoomCombo->SetItemIndex(0);
        PxImageView->SetBackGround(clWhite);
        PxImageView->SetCenter(true);
        PlayButton->SetDown(false);
        PlayButton->SetEnabled(false);
        // Stopped together with raising the play button, so that view and button agree when the
        // object runs again.
        PxImageMView->SetPlaying(false);
    }
    if (GetExtendedDialog()) {
        InfoPanel->SetBounds(s.Left, s.Bottom, c.Right, c.Bottom);
        // The Advanced button keeps its place from the window's right edge as the window grows.
        AdvancedButton->SetLeft(AdvancedButton->GetLeft() + s.Width() - FRun.PlaceholderWidth);
        InfoPanel->SetParent(form);
    } else {
        PicLabel1->SetVisible(false);
        PicLabel2->SetVisible(false);
        PicLabel3->SetVisible(false);
        ZoomCombo->SetVisible(false);
    }
    // The inherited part comes last, when the panels are already in place on the window.
    TPxCommonDialog::DoShow();
}

void TOpenPxImageDialog::DoClose() {
    TPxCommonDialog::DoClose();
    // Playback stops before the frames are cleared. Emptying both views matters because the dialog
    // object outlives the run and would otherwise keep the last file's pictures.
    PxImageMView->SetPlaying(false);
    PxImageMView->Clear();
    PxImageView->Blank();
    if (Forms::Application != nullptr) Forms::Application->CancelHint();
}

// ---------------------------------------------------------------------------------------------------
// Preview

void TOpenPxImageDialog::EmptyPreview() {
    // This empties InfoLabel1 too, so a message about an unreadable file has to be set after
    // EmptyPreview.
    ShowIOParams(nullptr);
    PreviewButton->SetEnabled(false);
    ZoomCombo->SetEnabled(false);
    PlayButton->SetEnabled(false);
    PxImageView->Blank();
    PxImageMView->Clear();
}

void TOpenPxImageDialog::DoSelectionChange() {
    // A selection change that arrives while a preview is being made is dropped, along with its
    // OnSelectionChange event.
    if (FRun.Busy) return;
    // With previews disabled the file isn't touched and only the program's handler runs.
    if (!FParts.Options().PreviewEnabled) {
        if (FParts.Events().OnSelectionChange) FParts.Events().OnSelectionChange.Get()(this);
        return;
    }
    FRun.Busy = true;
    // Clears the flag on every way out, exceptions included; a flag left set would block all later
    // previews. It runs after the handler at the end, so a selection change raised from that
    // handler is dropped too.
    TScopeFinally idle([this] { FRun.Busy = false; });
    const AnsiString name = GetFileName();
    bool exists = false, ok = false;
    AnsiString why;
    TSearchRec rec;
    // The search record supplies the size without opening the file. It is stored before
    // MakePreview because ShowIOParams prints it, and the search is closed before loading begins.
    if (FileExists(name) && FindFirst(name, faAnyFile, rec) == 0) {
        exists = true;
        FRun.FileSize = rec.Size;
        FindClose(rec);
        try {
            ok = MakePreview(name, why);
        } catch (const std::exception& e) {
            // A file whose preview fails is shown as none; the dialog goes on.
            ok = false;
            why = e.what();
        }
    }
    // Reached for a name that is no existing file as well as for a failed load. Only the second
    // gets a message, for example "This file cannot be read: " followed by the reason.
    if (!ok) {
        EmptyPreview();
        // A file that is there but cannot be decoded is said to be so, rather than left undescribed.
        if (exists) {
            InfoLabel1->SetCaption("This file cannot be read" + (why.empty() ? AnsiString() : ": " + why));
        }
    }
    if (FParts.Events().OnSelectionChange) FParts.Events().OnSelectionChange.Get()(this);
}

// With the check box clear, only the file's parameters are read and shown. Otherwise the file is
// loaded into the thumbnail view or the single-image view. FRun.FrameCount is set on each path
// before ShowIOParams uses it.
bool TOpenPxImageDialog::MakePreview(const AnsiString& Name, AnsiString& Why) {
    if (!PreviewCheck->GetChecked()) {
        FPxImageIO->ParamsFromFile(Name);
        FRun.FrameCount = 1;
        // A file type of 0 counts as a failure here even when the reader didn't abort.
        if (FPxImageIO->GetAborting() || FPxImageIO->GetParams()->FileType == 0) {
            Why = FPxImageIO->GetErrorText();
            return false;
        }
        ShowIOParams(FPxImageIO->GetParams());
        return true;
    }
    TCursor previous = Forms::Screen != nullptr ? Forms::Screen->GetCursor() : crDefault;
    if (Forms::Screen != nullptr) Forms::Screen->SetCursor(crHourGlass);
    // Runs on the early failure returns and on exceptions as well, so neither the hourglass nor
    // the progress bar is left behind.
    TScopeFinally restore([this, previous] {
        ProgressBar->SetVisible(false);
        if (Forms::Screen != nullptr) Forms::Screen->SetCursor(previous);
    });
    PxImageView->SetBackGround(clWhite);
    PxImageView->Blank();
    PxImageMView->SetBackGround(clWhite);
    PxImageMView->Clear();
    // The button comes up for each new file; PreviewFrames presses it again when AlwaysAnimate
    // applies.
    PlayButton->SetDown(false);
    const AnsiString ext = LowerCase(ExtractFileExt(Name));
    if (IsMultiFrame(Name, ext)) {
        PreviewFrames(Name, ext);
        // Frames read before a failure are shown; a file none of whose frames could be read is not.
        if (FRun.FrameCount == 0) {
            Why = FPxImageMIO->GetErrorText();
            return false;
        }
    } else {
        PlayButton->SetEnabled(false);
        ZoomCombo->SetEnabled(true);
        PxImageView->SetVisible(true);
        PxImageMView->SetVisible(false);
        ProgressBar->SetParent(PxImageView);
        ProgressBar->SetPosition(0);
        ProgressBar->SetVisible(true);
        // Before the load, Width and Height carry the wanted size, here that of the view, so a
        // JPEG can be decoded at a reduced scale. This is why ShowIOParams takes a JPEG's
        // dimensions from its original-size fields.
        TIOParamsVals* p = FPxImageIO->GetParams();
        p->Width = PxImageView->GetWidth();
        p->Height = PxImageView->GetHeight();
        p->JPEG_Scale = ioJPEG_AUTOCALC;
        FPxImageIO->LoadFromFile(Name);
        FRun.FrameCount = 1;
        // The loader reports a failure through its aborting flag, so the flag must be checked
        // before the parameters are shown.
        if (FPxImageIO->GetAborting()) {
            Why = FPxImageIO->GetErrorText();
            return false;
        }
        ShowIOParams(p);
    }
    SetZoom();
    PreviewButton->SetEnabled(true);
    ZoomCombo->SetEnabled(true);
    return true;
}

void TOpenPxImageDialog::SetZoom() {
    const int i = ZoomCombo->GetItemIndex();
    if (i < 0) return;
    // The item's object slot holds the percentage itself, not a pointer to anything, and must
    // never be dereferenced or freed. Item 6, "150%", gives 150; item 0 gives 0, which means fit.
    const auto zoom = static_cast<int>(reinterpret_cast<intptr_t>(ZoomCombo->GetItems()->GetObject(i)));
    if (zoom == 0)
        PxImageView->Fit();
    else
        PxImageView->SetZoom(zoom);
}

// FRun.FrameCount and FRun.FileSize must already describe the same file, since the text combines
// them with Params.
void TOpenPxImageDialog::ShowIOParams(const TIOParamsVals* Params) {
    if (Params == nullptr) {
        for (TLabel* l : {PicLabel1, PicLabel2, PicLabel3, InfoLabel1, InfoLabel2})
            l->SetCaption("");
        return;
    }
    const int64_t width = Params->FileType == ioJPEG ? Params->JPEG_OriginalWidth : Params->Width;
    const int64_t height = Params->FileType == ioJPEG ? Params->JPEG_OriginalHeight : Params->Height;
    const int64_t n = FRun.FrameCount;
    AnsiString size = IntToStr(width) + " x " + IntToStr(height) + " pixel";
    if (n > 1) size += " , " + IntToStr(n) + " frames";
    PicLabel1->SetCaption(size);
    PicLabel3->SetCaption(IntToStr(Params->DpiX) + " x " + IntToStr(Params->DpiY) + " dpi");
    const int32_t bits = Params->SamplesPerPixel * Params->BitsPerSample;
    AnsiString colours;
    // Four 8-bit samples are 32 bits, but the colour count is given as 2^24, so the line reads
    // 16777216 colours and 32 bit. Three 16-bit samples are written as a power instead of a long
    // number. Other depths are computed: 8 bits give 256.
    if (Params->SamplesPerPixel == 4 && Params->BitsPerSample == 8)
        colours = "16777216";
    else if (Params->SamplesPerPixel == 3 && Params->BitsPerSample == 16)
        colours = "2^48";
    else if (bits >= 0 && bits < 63)
        colours = IntToStr(static_cast<int64_t>(uint64_t{1} << bits));
    else
        colours = "2^" + IntToStr(bits);
    PicLabel2->SetCaption(colours + " " + Pxutils::pxmsg(PXMSG_COLORS, GetMsgLanguage()) + " (" +
                          IntToStr(bits) + " bit)");
    // Memory is estimated for a bitmap of 1 bit per pixel for black and white and 24 for
    // everything else, whatever the depth of the file.
    const int64_t b = Params->SamplesPerPixel == 1 && Params->BitsPerSample == 1 ? 1 : 24;
    // Each row is rounded up to a multiple of 4 bytes. A 640 x 480 colour image has (15360 + 31) /
    // 32 * 4 = 1920 bytes a row, 921600 in all, shown as 900 Kb. The 64-bit operands keep large
    // images with many frames from overflowing.
    const int64_t mem = n * height * ((width * b + 31) / 32 * 4);
    // Kilobytes round down: 1023 is shown in bytes, 1024 and 2047 both as 1 Kb.
    AnsiString info = FRun.FileSize > 1023 ? "File: " + IntToStr(FRun.FileSize / 1024) + " Kb"
                                           : "File: " + IntToStr(FRun.FileSize) + " bytes";
    info += mem > 1023 ? "   Mem: " + IntToStr(mem / 1024) + " Kb" : "   Mem: " + IntToStr(mem) + " bytes";
    InfoLabel2->SetCaption(info);
    InfoLabel1->SetCaption(Params->GetFileTypeStr());
}

// ---------------------------------------------------------------------------------------------------
// Handlers

void TOpenPxImageDialog::ZoomComboChange(TObject*) {
    SetZoom();
}

void TOpenPxImageDialog::PxImageIOProgress(TObject*, int32_t per) {
    // The value is used unscaled, which fits the bar's range of 0 to 100.
    ProgressBar->SetPosition(per);
}

// Ext must be lower case and include its dot. The file itself is examined only for ".gif" and
// ".tif"; an ".avi" is taken as frames unseen, and if none can be read MakePreview reports the
// failure.
bool TOpenPxImageDialog::IsMultiFrame(const AnsiString& Name, const AnsiString& Ext) const {
    if (Ext == ".avi") return true;
    // Without a GIF reader the frames aren't even counted. A GIF with a single frame goes to the
    // ordinary image view, where it can be zoomed.
    if (Ext == ".gif") return GifReadable() && Pximageio::EnumGifIm(Name) > 1;
    // ".tiff" files preview as single images.
    if (Ext == ".tif") return Pximageio::EnumTIFFIm(Name) >= 2;
    return false;
}

void TOpenPxImageDialog::PreviewFrames(const AnsiString& Name, const AnsiString& Ext) {
    PlayButton->SetEnabled(true);
    ZoomCombo->SetEnabled(false);
    PxImageMView->SetVisible(true);
    PxImageView->SetVisible(false);
    ProgressBar->SetParent(PxImageMView);
    ProgressBar->SetPosition(0);
    ProgressBar->SetVisible(true);
    FPxImageMIO->SetAutoAdjustDPI(FParts.Options().AutoAdjustDPI);
    FPxImageMIO->SetFilteredAdjustDPI(FParts.Options().FilteredAdjustDPI);
    FPxImageMIO->LoadFromFile(Name);
    // Set before the first frame is selected, because a selection leads through ImageSelect to
    // ShowIOParams, which prints the number of frames.
    FRun.FrameCount = FPxImageMIO->GetParamsCount();
    PxImageMView->SelectSeek(iskFirst);
    // Only AVI and GIF files start playing by themselves; a multi-page ".tif" waits for the play
    // button.
    if (FParts.Options().AlwaysAnimate && (Ext == ".avi" || (Ext == ".gif" && GifReadable()))) {
        // The button goes down first because PlayClick takes its direction from the button's
        // state, not from the call.
        PlayButton->SetDown(true);
        PlayClick(PlayButton);
    }
}

bool TOpenPxImageDialog::GifReadable() {
    const TPxFileFormatInfo* gif = Pximageio::PxFileFormatGetInfo(ioGIF);
    // A format can be registered without a reader, so both the entry and its read function are
    // checked.
    return gif != nullptr && gif->ReadFunction != nullptr;
}

void TOpenPxImageDialog::ImageSelect(TObject*, int32_t idx) {
    ShowIOParams(FPxImageMIO->GetParams(idx));
}

// Zooming and the separate preview window are disabled while frames play and enabled again on
// stopping.
void TOpenPxImageDialog::PlayClick(TObject*) {
    const bool down = PlayButton->GetDown();
    PxImageMView->SetPlaying(down);
    PreviewButton->SetEnabled(!down);
    ZoomCombo->SetEnabled(!down);
}

void TOpenPxImageDialog::DoCheckPreview(TObject*) {
    // The box can change while no dialog runs; there is then no current file to preview.
    if (FRunning == nullptr) return;
    if (PreviewCheck->GetChecked()) {
        // Ticking the box makes the preview of the selected file at once, through the same path as
        // a new selection.
        DoSelectionChange();
        return;
    }
    // Clearing the box empties the info lines too. They return with the next selection, when
    // MakePreview reads the parameters alone.
    ShowIOParams(nullptr);
    PxImageView->Blank();
    PxImageView->SetBackGround(clWhite);
    PxImageView->SetZoom(100);
    PxImageMView->Clear();
    PxImageMView->SetBackGround(clWhite);
    PreviewButton->SetEnabled(false);
    ZoomCombo->SetEnabled(false);
}

void TOpenPxImageDialog::PreviewClick(TObject*) {
    // The form has no owner, so this pointer alone frees it, and the view it owns, once the modal
    // loop ends.
    auto form = std::make_unique<TForm>(nullptr);
    form->SetName("PreviewForm");
    form->SetCaption(": " + GetFileName());
    form->SetBorderStyle(bsSizeToolWin);
    // Lets the form see keys before the focused view does; the Esc handler (character 27) depends
    // on it.
    form->SetKeyPreview(true);
    form->SetPosition(poScreenCenter);
    TForm* f = form.get();
    form->SetOnKeyPress([f](TObject*, char& Key) {
        if (Key == 27) f->Close();
    });
    auto* view = new TPxImageView(f);
    view->SetName("PxImageView");
    view->SetParent(f);
    view->SetAlign(alClient);
    view->SetCursor(crDefault);
    view->SetMouseInteract({miZoom, miScroll});
    // A visible image view means a single image; otherwise the thumbnail view's bitmap is taken.
    // When there is none, the new view stays empty and the window gets its minimum size.
    if (PxImageView->GetVisible())
        view->Assign(PxImageView);
    else if (TBitmap* b = PxImageMView->GetFBitmap())
        view->Assign(b);
    view->SetBackGround(clWhite);
    view->SetBackgroundStyle(pxbsSolid);
    view->SetCenter(true);
    view->SetScrollBars(ssBoth);
    // Measured after the assignment, since the bitmap's size decides the window's.
    const int w = view->GetBitmapWidth(), h = view->GetBitmapHeight();
    const int sw = Forms::Screen != nullptr ? Forms::Screen->GetWidth() : w,
              sh = Forms::Screen != nullptr ? Forms::Screen->GetHeight() : h;
    // Images up to 100 pixels wide get a window 100 wide, borders included. Larger ones set the
    // client area, limited to the screen: 3000 pixels on a screen of 1920 give 1920, and the
    // scroll bars reach the rest. The height follows the same rule.
    if (w <= 100)
        form->SetWidth(100);
    else
        form->SetClientWidth(std::min(w, sw));
    if (h <= 100)
        form->SetHeight(100);
    else
        form->SetClientHeight(std::min(h, sh));
    form->ShowModal();
}
