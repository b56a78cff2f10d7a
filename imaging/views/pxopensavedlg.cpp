// The image open and save dialogs: construction, filter building, running the platform dialog and
// the save dialog's parameter handling. The preview and the info lines are in pxopensavedlg_preview.cpp.
#include "imaging/views/pxopensavedlg.h"

#include "imaging/core/pxutils.h"
#include "imaging/views/dialogfit.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

using namespace Sysutils;

// Runs the platform's file dialog for opening and saving images and writes the user's choice back
// into the component's options. Execute settles template, texts and filter; DoExecute then loads a
// local TPanelFileDialog from the options, wires its callbacks and points FRunning at it while it
// runs. Several getters answer from that running dialog and otherwise from the stored options,
// while FRun carries the run's filter index and pattern. The save dialog also edits the parameters
// of an attached component and restores them on cancel. InstallImageFileDialogs makes all this
// reachable from the I/O components.
KELVOR_ENUM_TYPEINFO(TPxDBorderStyle, "pxpsDefault", "pxpsCropped", "pxpsCropShadow")
KELVOR_ENUM_TYPEINFO(TPxSaveDlgOptItem, "sdShowPreview", "sdShowAdvanced")

namespace {

// The dialog templates, in dialog units of the dialog font (8-point "Helv"): the whole template and
// the placeholder of the platform's standard controls (left, top, width, height).
struct TTemplate {
    int Width, Height;
    int StaticLeft, StaticTop, StaticWidth, StaticHeight;
};
constexpr TTemplate PreviewTemplate{382, 181, 2, 4, 278, 145};    // "IDD_PXTEMPLATE"
constexpr TTemplate NoPreviewTemplate{288, 171, 10, 4, 270, 145}; // "IDD_PXTEMPLATE1"
// Dialog units to pixels: a quarter of the average character width, an eighth of the character height
// of the dialogs' font here (wider than the 8-point font the templates were laid out for, so that the
// info lines fit their panels).
constexpr int BaseUnitX = 7;
constexpr int BaseUnitY = 14;
// Integer division drops the fraction: the preview template's width of 382 units gives 2674 / 4 =
// 668 pixels.
int DluX(int V) {
    return V * BaseUnitX / 4;
}
int DluY(int V) {
    return V * BaseUnitY / 8;
}

// The file buffer of the platform dialog holds this many characters (with multi-select more).
constexpr size_t FileBufferChars = 260;
constexpr size_t MultiFileBufferChars = 65519;

// The parts of a "|"-separated filter.
std::vector<AnsiString> SplitBars(const AnsiString& S) {
    std::vector<AnsiString> parts;
    // Empty parts are kept, so positions stay meaningful to callers that pick every second part:
    // "a||b" gives "a", "" and "b". An empty string gives one empty part.
    size_t start = 0;
    for (;;) {
        size_t bar = S.find('|', start);
        parts.push_back(S.substr(start, bar == AnsiString::npos ? AnsiString::npos : bar - start));
        if (bar == AnsiString::npos) break;
        start = bar + 1;
    }
    return parts;
}

// The first extension of a pattern list: from its first "." up to its first ";" (or the end).
AnsiString FirstExtension(const AnsiString& Patterns) {
    size_t dot = Patterns.find('.');
    if (dot == AnsiString::npos) return AnsiString();
    // The search starts at the dot, so the result runs from that dot, which is kept:
    // "*.tif;*.tiff" gives ".tif".
    size_t semi = Patterns.find(';', dot);
    return Patterns.substr(dot, semi == AnsiString::npos ? AnsiString::npos : semi - dot);
}

// The pattern list less its first character, cut before its first ";" (*.tif;*.tiff gives .tif).
AnsiString DefaultExtOf(const AnsiString& Patterns) {
    if (Patterns.empty()) return AnsiString();
    // The first character is dropped unseen, so the list is expected to start with "*".
    AnsiString r = Patterns.substr(1);
    size_t semi = r.find(';');
    return semi == AnsiString::npos ? r : r.substr(0, semi);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TPxCommonDialog

TPxCommonDialog::TPxCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}

TPxCommonDialog::~TPxCommonDialog() = default;

// Null whenever no dialog is running, so callers have to test the result.
TForm* TPxCommonDialog::GetDialogForm() const {
    return FRunning != nullptr ? FRunning->GetDialogForm() : nullptr;
}

void TPxCommonDialog::DoClose() {
    if (FCommonParts.Events().OnClose) FCommonParts.Events().OnClose.Get()(this);
}

void TPxCommonDialog::DoShow() {
    if (FCommonParts.Events().OnShow) FCommonParts.Events().OnShow.Get()(this);
}

// ---------------------------------------------------------------------------------------------------
// TOpenPxImageDialog: settings and filter

AnsiString TOpenPxImageDialog::GetFileName() const {
    return FRunning != nullptr ? FRunning->GetFilePath() : FParts.Options().FileName;
}

// While the dialog runs this is its spec rather than the file path that GetFileName returns. When
// idle, both give the stored name.
AnsiString TOpenPxImageDialog::GetFileName2() const {
    return FRunning != nullptr ? FRunning->GetSpec() : FParts.Options().FileName;
}

// A running dialog is answered from FRun, which TypeChanged updates before it raises the event, so
// a handler already reads the new index.
int32_t TOpenPxImageDialog::GetFilterIndex() const {
    return FRunning != nullptr ? FRun.FilterIndex : FParts.Options().FilterIndex;
}

void TOpenPxImageDialog::SetInitialDir(const AnsiString& Value) {
    AnsiString dir = Value;
    // A root folder keeps its delimiter ("/", or a drive's "C:\").
    const bool root = dir.size() == 1 || (dir.size() == 3 && dir[1] == ':');
    // Takes off a single trailing delimiter: "/images/" is stored as "/images", while "/" and
    // "C:\" stay whole.
    if (!dir.empty() && !root && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    FParts.Set(KELVOR_PART(Options.InitialDir), dir, "SetInitialDir", pcNone);
}

void TOpenPxImageDialog::SetHistoryList(TStrings* Value) {
    // The list is kept beside the parts.
    FParts.Mutate("SetHistoryList", pcNone, [&] { FHistoryList->Assign(Value); });
}

TResampleFilter TOpenPxImageDialog::GetZoomFilter() const {
    return PxImageView->GetZoomFilter();
}

void TOpenPxImageDialog::SetZoomFilter(TResampleFilter Value) {
    // The preview view keeps the filter: what it repaints is named after this setter.
    FParts.Mutate("SetZoomFilter", pcNone, [&] { PxImageView->SetZoomFilter(Value); });
}

void TOpenPxImageDialog::SetPreviewBorderStyle(TPxDBorderStyle Value) {
    // The preview view is styled again even when the value stays (a program may have styled the view
    // itself); what it repaints is named after this setter.
    FParts.Mutate("SetPreviewBorderStyle", pcNone, [&](auto& p) {
        p.Options.PreviewBorderStyle = Value;
        ApplyPreviewBorderStyle(Value);
    });
}

void TOpenPxImageDialog::ApplyPreviewBorderStyle(TPxDBorderStyle Value) {
    switch (Value) {
    case pxpsDefault:
        PxImageView->SetBackgroundStyle(pxbsSolid);
        PxImageView->SetBorderStyle(bsSingle);
        break;
    case pxpsCropped:
        PxImageView->SetBackgroundStyle(pxbsCropped);
        PxImageView->SetBorderStyle(bsNone);
        break;
    case pxpsCropShadow:
        PxImageView->SetBackgroundStyle(pxbsCropShadow);
        PxImageView->SetBorderStyle(bsNone);
        break;
    }
}

// Builds caption and pattern pairs separated by bars. Every entry in list starts with a bar: a
// format named "TIFF Bitmap" with the extensions "TIF;TIFF" adds "|TIFF Bitmap
// (TIF;TIFF)|*.tif;*.tiff". AVI and the extra filter follow the registered formats.
AnsiString TOpenPxImageDialog::BuildStrFilter() {
    Pximageio::PxUpdateGIFStatus();
    const bool save = IsSaveDialog();
    AnsiString all = "All graphics|";
    AnsiString list;
    const auto& rows = Pximageio::pxgFileFormats();
    for (size_t r = 0; r < rows.size(); ++r) {
        const TPxFileFormatInfo& row = *rows[r];
        // A format is offered only if it can do what this dialog is for: be written when saving,
        // be read when opening.
        if (save ? row.WriteFunction == nullptr : row.ReadFunction == nullptr) continue;
        std::vector<AnsiString> exts;
        for (const AnsiString& e : SplitBars(StringReplace(row.Extension, ";", "|", {rfReplaceAll})))
            if (!e.empty()) exts.push_back(e);
        if (exts.empty()) continue;
        AnsiString patterns = "*." + LowerCase(exts[0]);
        AnsiString names = UpperCase(exts[0]);
        for (size_t i = 1; i < exts.size(); ++i) {
            patterns += ";*." + LowerCase(exts[i]);
            names += ";" + UpperCase(exts[i]);
        }
        all += patterns;
        if (r + 1 < rows.size()) all += ";";
        list += "|" + row.FullName + " (" + names + ")|" + patterns;
    }
    if (FParts.Options().ShowAVIFilter) {
        all += ";*.avi";
        list += "|Video for Windows (AVI)|*.avi";
    }
    AnsiString extra, extraPatterns;
    if (!FParts.Options().ExtraFilter.empty()) {
        extra = FParts.Options().ExtraFilter;
        std::vector<AnsiString> parts = SplitBars(FParts.Options().ExtraFilter);
        // Captions stand at even places and patterns at odd ones, so "Raw|*.raw|Fax|*.fax" yields
        // "*.raw;*.fax" for the combined entry.
        for (size_t i = 1; i < parts.size(); i += 2) {
            if (parts[i].empty()) continue;
            if (!extraPatterns.empty()) extraPatterns += ";";
            extraPatterns += parts[i];
        }
        extra = Trim(extra);
        extraPatterns = Trim(extraPatterns);
    }
    // The extra filter is joined whole behind a bar, so it has to be caption and pattern pairs
    // without a leading bar.
    if (!extra.empty()) list += "|" + extra;
    if (!extraPatterns.empty()) all += ";" + extraPatterns;
    // The save dialog leaves out the "All graphics" entry, since a file is saved in one format,
    // and drops the bar that list starts with. For opening, that same bar joins the two strings.
    if (save) return list.empty() ? list : list.substr(1);
    return all + list;
}

AnsiString TOpenPxImageDialog::FilterPatterns(int32_t Index) const {
    std::vector<AnsiString> parts = SplitBars(FParts.Options().Filter);
    // Filter indexes count from 1, and anything lower is taken as 1. Index 3 gives (3 - 1) * 2 + 1
    // = 5, the pattern part of the third pair; an index past the end gives an empty string.
    const size_t i = static_cast<size_t>(std::max(Index, 1) - 1) * 2 + 1;
    return i < parts.size() ? parts[i] : AnsiString();
}

TRect TOpenPxImageDialog::GetStaticRect() const {
    return FRunning != nullptr ? FRunning->GetStaticRect() : TRect{0, 0, 0, 0};
}

// Captions go in before the widths are fitted at the end, because the fitting depends on the
// words. Both Execute methods call this on every run, so a changed language takes effect the next
// time the dialog opens.
void TOpenPxImageDialog::SetDialogTexts() {
    const TMsgLanguage lang = GetMsgLanguage();
    // The words are drawn as written in a font of their language's character set.
    for (TPanel* p : {InfoPanel, PicturePanel})
        p->GetFont()->SetCharset(Pxutils::PxLanguageCharset(lang));
    PreviewButton->SetHint(Pxutils::pxmsg(PXMSG_PREVIEW, lang));
    PreviewCheck->SetCaption(Pxutils::pxmsg(PXMSG_PREVIEW, lang));
    AdvancedButton->SetCaption(Pxutils::pxmsg(PXMSG_ADVANCED, lang) + "...");
    PlayButton->SetHint(Pxutils::pxmsg(PXMSG_ANIMATE, lang));
    // The check box and the Advanced button hold their words in every language ("Προεπισκόπηση" needs
    // more room than the check box was drawn with), never narrower than they were drawn.
    PreviewCheck->SetWidth(std::max(PreviewCheckWidth, Dialogfit::CheckBoxWidth(PreviewCheck)));
    Dialogfit::FitButtons({AdvancedButton}, AdvancedWidth);
}

// ---------------------------------------------------------------------------------------------------
// Running the platform dialog

bool TOpenPxImageDialog::Execute() {
    FTemplateName = "IDD_PXTEMPLATE";
    SetDialogTexts();
    PreviewCheck->SetVisible(true);
    // With AutoSetFilter on, each run overwrites Filter, including one set by the program. It has
    // to happen before DoExecute, which hands Filter to the dialog and looks up patterns in it.
    if (FParts.Options().AutoSetFilter)
        FParts.Mutate("Execute", pcNone, [&](auto& p) { p.Options.Filter = BuildStrFilter(); });
    return DoExecute(false);
}

// Expects FTemplateName, the texts and the filter to be settled by Execute. On cancel it does not
// write the dialog's option flags or filter index back.
bool TOpenPxImageDialog::DoExecute(bool Save) {
    PlayButton->SetVisible(!FParts.Options().AlwaysAnimate);
    FFiles->Clear();
    TPanelFileDialog dialog(Save);
    const size_t buffer =
        FParts.Options().Options.Contains(ofAllowMultiSelect) ? MultiFileBufferChars : FileBufferChars;
    // The name is cut to one character less than the buffer holds: 259, or 65518 with
    // multi-select.
    dialog.SetFileName(FParts.Options().FileName.substr(0, buffer - 1));
    dialog.SetInitialDir(FParts.Options().InitialDir);
    dialog.SetTitle(FParts.Options().Title);
    dialog.SetFilter(FParts.Options().Filter);
    dialog.SetFilterIndex(FParts.Options().FilterIndex);
    dialog.SetOptions(FParts.Options().Options);
    dialog.SetShowPlacesBar(GetShowPlacesBar());
    // Set before the run because the pattern lookups below use it and TypeChanged compares the
    // dialog's index with it.
    FRun.FilterIndex = FParts.Options().FilterIndex;
    // The dialog is Explorer-style: without DefaultExt, the first pattern of the current filter.
    AnsiString ext = FParts.Options().DefaultExt;
    if (ext.empty()) ext = DefaultExtOf(FilterPatterns(FRun.FilterIndex));
    // DefaultExtOf returns its result with the dot, and a program may write DefaultExt either way,
    // so one leading dot is taken off: ".tif" becomes "tif".
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    dialog.SetDefaultExt(ext);
    if (!FTemplateName.empty()) {
        const TTemplate& t = FTemplateName == "IDD_PXTEMPLATE" ? PreviewTemplate : NoPreviewTemplate;
        // Taken as the difference of two converted edges so that it equals the width of the
        // rectangle passed below. For the preview template that is 490 - 3 = 487, whereas
        // converting the 278 units directly would give 486.
        FRun.PlaceholderWidth = DluX(t.StaticLeft + t.StaticWidth) - DluX(t.StaticLeft);
        dialog.SetTemplate(DluX(t.Width), DluY(t.Height),
                           TRect{DluX(t.StaticLeft), DluY(t.StaticTop), DluX(t.StaticLeft + t.StaticWidth),
                                 DluY(t.StaticTop + t.StaticHeight)});
    }
    dialog.OnInitDone = [this] {
        // The pattern is in place before OnShow fires, so a handler can already rely on it.
        FRun.CurrentPattern = FilterPatterns(FRun.FilterIndex);
        DoShow();
    };
    dialog.OnSelChange = [this] { DoSelectionChange(); };
    dialog.OnFolderChange = [this] { DoFolderChange(); };
    dialog.OnTypeChange = [this] { TypeChanged(); };
    dialog.OnFileOk = [this] { return FileOk(); };
    dialog.OnClose = [this] {
        // OnClose is raised first, while the panels still sit in the dialog window.
        DoClose();
        // The panels outlive the dialog window: they leave it before it goes.
        PicturePanel->SetParent(nullptr);
        InfoPanel->SetParent(nullptr);
    };
    FRunning = &dialog;
    bool ok;
    {
        // FRunning points at a local object. The guard clears it even when Run throws; otherwise
        // the getters would later read a destroyed dialog.
        TScopeFinally forget([this] { FRunning = nullptr; });
        ok = dialog.Run();
    }
    if (ok) {
        // FileOk emptied the list after asking the handler, so the files are gathered again.
        // FRunning is already null here, which is why the dialog is passed in.
        CollectFiles(dialog);
        // The options the user's choice sets, and the file type chosen, are kept for the next run.
        FParts.Mutate("Execute", pcNone, [&](auto& p) {
            const TOpenOptions chosen{ofExtensionDifferent, ofReadOnly};
            // Only the two flags in chosen come from the dialog; the rest keep the program's
            // setting. With ofAllowMultiSelect and ofReadOnly stored and a dialog that returns
            // neither chosen flag, ofAllowMultiSelect alone remains.
            p.Options.Options = (p.Options.Options - chosen) + (dialog.GetOptions() * chosen);
            p.Options.FilterIndex = dialog.GetFilterIndex();
        });
    }
    return ok;
}

void TOpenPxImageDialog::CollectFiles(TPanelFileDialog& Dialog) {
    FFiles->Clear();
    for (const AnsiString& f : Dialog.GetFiles())
        FFiles->Add(f);
    // FileName takes the first file of a multi-selection, and an empty result leaves the old name
    // in place.
    if (FFiles->GetCount() > 0)
        FParts.Set(KELVOR_PART(Options.FileName), FFiles->Get(0), "CollectFiles", pcNone);
}

bool TOpenPxImageDialog::FileOk() {
    // The list is filled just for the OnCanClose handler, so that it can inspect the chosen files
    // before it decides.
    CollectFiles(*FRunning);
    // Stays true when no handler is set, so the dialog may then close.
    bool canClose = true;
    DoCanClose(canClose);
    FFiles->Clear();
    return canClose;
}

void TOpenPxImageDialog::TypeChanged() {
    const int32_t index = FRunning->GetFilterIndex();
    // Updated before DoTypeChange, because the save dialog's override takes the new extension from
    // the current pattern.
    FRun.CurrentPattern = FilterPatterns(index);
    const AnsiString ext = DefaultExtOf(FRun.CurrentPattern);
    FRunning->SetRunningDefaultExt(ext.empty() ? ext : ext.substr(1));
    // The pattern and default extension are refreshed on every call, but the event is raised only
    // if the index really moved. The new index is stored first so that a handler sees it.
    if (index != FRun.FilterIndex) {
        FRun.FilterIndex = index;
        DoTypeChange();
    }
}

void TOpenPxImageDialog::DoCanClose(bool& CanClose) {
    if (FParts.Events().OnCanClose) FParts.Events().OnCanClose.Get()(this, CanClose);
}

void TOpenPxImageDialog::DoFolderChange() {
    if (FParts.Events().OnFolderChange) FParts.Events().OnFolderChange.Get()(this);
}

void TOpenPxImageDialog::DoTypeChange() {
    if (FParts.Events().OnTypeChange) FParts.Events().OnTypeChange.Get()(this);
}

// ---------------------------------------------------------------------------------------------------
// TSavePxImageDialog

TSavePxImageDialog::TSavePxImageDialog(TComponent* AOwner)
    : TOpenPxImageDialog(AOwner), FParamsCopy(std::make_unique<TIOParamsVals>(nullptr)) {
    AnsiString filter = "JPEG Bitmap (JPG)|*.jpg";
    const TPxFileFormatInfo* gif = Pximageio::PxFileFormatGetInfo(ioGIF);
    // GIF is listed only if a writer is registered. It then takes place 2 and moves the later
    // entries down by one: TIFF has filter index 3 with GIF and 2 without it.
    if (gif != nullptr && gif->WriteFunction != nullptr) filter += "|CompuServe Bitmap (GIF)|*.gif";
    filter += "|TIFF Bitmap (TIF)|*.tif|PaintBrush (PCX)|*.pcx|Portable Network Graphics (PNG)|*.png"
              "|Windows Bitmap (BMP)|*.bmp|OS/2 Bitmap (BMP)|*.bmp|Targa Bitmap (TGA)|*.tga"
              "|Portable PixMap (PXM)|*.pxm|Portable PixMap (PPM)|*.ppm|Portable GreyMap (PGM)|*.pgm"
              "|Portable Bitmap (PBM)|*.pbm|JPEG2000 (JP2)|*.jp2|JPEG2000 Code Stream (J2K)|*.j2k";
    // This fixed list lasts until Execute, which replaces it when AutoSetFilter is on.
    SetFilter(filter);
}

TSavePxImageDialog::~TSavePxImageDialog() = default;

void TSavePxImageDialog::SetAttachedPxImageIO(TComponent* Value) {
    // Null is ignored, so passing it does not detach the current component. An object of an
    // unsupported type is ignored in the same way below.
    if (Value == nullptr || Value == FSaveParts.Options().Attached) return;
    auto* io = dynamic_cast<TPxImageIO*>(Value);
    auto* mio = dynamic_cast<TPxImageMIO*>(Value);
    if (io == nullptr && mio == nullptr && dynamic_cast<TPxImageView*>(Value) == nullptr &&
        dynamic_cast<TPxImageMView*>(Value) == nullptr)
        return;
    FSaveParts.Mutate("SetAttachedPxImageIO", pcNone, [&](auto& p) {
        // The old component's notification is withdrawn before the pointer is replaced. The new
        // one is then asked to report its destruction, which Notification relies on.
        if (p.Options.Attached != nullptr) p.Options.Attached->RemoveFreeNotification(this);
        p.Options.Attached = Value;
        Value->FreeNotification(this);
        // The dialog takes over the language of an attached I/O component; attaching a view leaves
        // the language alone.
        if (io != nullptr) SetMsgLanguage(io->GetMsgLanguage());
        if (mio != nullptr) SetMsgLanguage(mio->GetMsgLanguage());
    });
}

void TSavePxImageDialog::Notification(TComponent* AComponent, TOperation Operation) {
    TOpenPxImageDialog::Notification(AComponent, Operation);
    // Drops the pointer when the attached component is destroyed, so that later lookups return
    // null instead of using freed memory.
    if (Operation == opRemove && AComponent == FSaveParts.Options().Attached)
        FSaveParts.Set(KELVOR_PART(Options.Attached), nullptr, "Notification", pcNone);
}

// Finds the multi-image component either attached directly or behind an attached multi-image view;
// null for the other kinds.
TPxImageMIO* TSavePxImageDialog::AttachedMIO() const {
    if (auto* mio = dynamic_cast<TPxImageMIO*>(FSaveParts.Options().Attached)) return mio;
    if (auto* mview = dynamic_cast<TPxImageMView*>(FSaveParts.Options().Attached))
        return mview->GetPxImageMIO();
    return nullptr;
}

TIOParamsVals* TSavePxImageDialog::AttachedParams() const {
    if (auto* io = dynamic_cast<TPxImageIO*>(FSaveParts.Options().Attached)) return io->GetParams();
    // Uses entry 0 of a multi-image component, so at least one must exist. Execute checks the
    // count before it calls this.
    if (TPxImageMIO* mio = AttachedMIO()) return mio->GetParams(0);
    if (auto* view = dynamic_cast<TPxImageView*>(FSaveParts.Options().Attached))
        return view->GetPxImageIO()->GetParams();
    return nullptr;
}

// Settles the preview, template, filter and Advanced button, keeps a copy of the attached
// parameters, runs the dialog and puts the copy back on cancel. Leaving early for an empty
// multi-image component returns false without showing anything.
bool TSavePxImageDialog::Execute() {
    SetPreviewEnabled(FSaveParts.Options().ExOptions.Contains(sdShowPreview));
    FTemplateName = GetPreviewEnabled() ? "IDD_PXTEMPLATE" : "IDD_PXTEMPLATE1";
    if (GetAutoSetFilter()) SetFilter(BuildStrFilter());
    AdvancedButton->SetOnClick([this](TObject* Sender) { DoAdvanced(Sender); });
    AdvancedButton->SetVisible(FSaveParts.Options().ExOptions.Contains(sdShowAdvanced));
    // Comes before the Advanced button's width is read below, because it fits the button to its
    // caption.
    SetDialogTexts();
    // Grown to its words, the Advanced button keeps its right edge where it was drawn.
    const int advanced = AdvancedButton->GetWidth();
    // The growth is taken off the left side. If AdvancedWidth were 75 and the fitted width 95, the
    // left edge with the places bar would be 474 + 75 - 95 = 454, and the right edge 549 as
    // before.
    AdvancedButton->SetBounds((GetShowPlacesBar() ? 474 : 333) + AdvancedWidth - advanced, 0, advanced, 23);
    PreviewCheck->SetVisible(FSaveParts.Options().ExOptions.Contains(sdShowPreview));
    // A multi-image component without images has nothing to save.
    if (TPxImageMIO* mio = AttachedMIO(); mio != nullptr && mio->GetParamsCount() == 0) return false;
    TIOParamsVals* params = AttachedParams();
    // The copy is made before the run because Advanced edits the attached parameters directly.
    if (params != nullptr) FParamsCopy->Assign(params);
    const bool ok = DoExecute(true);
    // Cancelled: changes made through Advanced are undone.
    if (!ok) {
        // The parameters are looked up again rather than reusing params: if the component was
        // destroyed during the run, Notification has cleared Attached and there is nothing to
        // restore.
        if (TIOParamsVals* p = AttachedParams(); p != nullptr && params != nullptr)
            p->Assign(FParamsCopy.get());
    }
    const AnsiString name = GetFileName();
    // A name without an extension gets the first one of the current pattern: "photo" with "*.jpg"
    // becomes "photo.jpg". A name that already has one is kept.
    if (!name.empty() && ExtractFileExt(name).empty())
        SetFileName(name + FirstExtension(GetCurrentPattern()));
    return ok;
}

void TSavePxImageDialog::DoTypeChange() {
    // The name in the dialog is changed before the inherited call raises OnTypeChange, so a
    // handler finds the new extension there.
    SetFileNameExt();
    TOpenPxImageDialog::DoTypeChange();
}

void TSavePxImageDialog::SetFileNameExt() {
    if (FRunning == nullptr) return;
    AnsiString name = ExtractFileName(GetFileName2());
    // Everything from the first dot is cut before the new extension is added: "scan.bmp" becomes
    // "scan.png" when the pattern changes to "*.png".
    size_t dot = name.find('.');
    if (dot != AnsiString::npos) name.erase(dot);
    FRunning->SetSpec(name + FirstExtension(GetCurrentPattern()));
}

// Opens the parameter page that suits the extension of the current file name, or the default
// extension if the name has none. The case is levelled and the dot removed so that the text can be
// compared with the table.
void TSavePxImageDialog::DoAdvanced(TObject*) {
    AnsiString ext = ExtractFileExt(GetFileName());
    if (ext.empty()) ext = GetDefaultExt();
    ext = LowerCase(ext);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    struct TPages {
        // Shorter rows leave their remaining places null, which the search below skips.
        const char* Exts[6];
        TPreviewParamsItem Page;
    };
    static const TPages pages[] = {{{"jpg", "jpeg", "jpe"}, ppJPEG},
                                   {{"jp2", "j2k", "jpc", "j2c"}, ppJ2000},
                                   {{"tif", "tiff", "fax", "g3f", "g3n"}, ppTIFF},
                                   {{"gif"}, ppGIF},
                                   {{"bmp", "dib", "rle"}, ppBMP},
                                   {{"pcx"}, ppPCX},
                                   {{"png"}, ppPNG},
                                   {{"tga", "targa", "vda", "icb", "vst", "win"}, ppTGA}};
    TPreviewParams pp;
    for (const TPages& p : pages)
        for (const char* e : p.Exts)
            if (e != nullptr && ext == e) pp.Include(p.Page);
    if (pp.Contains(ppGIF)) {
        const TPxFileFormatInfo* gif = Pximageio::PxFileFormatGetInfo(ioGIF);
        // Without a GIF writer its parameters have no use, so the set is emptied and the method
        // returns just below.
        if (gif == nullptr || gif->WriteFunction == nullptr) pp = TPreviewParams();
    }
    // Extensions outside the table, such as "ppm", have no page, and the button then does nothing.
    if (pp.Empty()) return;
    // The page is shown by the component whose parameters AttachedParams returns, so the edits
    // reach the very object that Execute copied. With nothing attached, no branch applies.
    if (auto* io = dynamic_cast<TPxImageIO*>(FSaveParts.Options().Attached))
        io->DoPreviews(pp);
    else if (TPxImageMIO* mio = AttachedMIO())
        mio->DoPreviews(-1, pp);
    else if (auto* view = dynamic_cast<TPxImageView*>(FSaveParts.Options().Attached))
        view->GetPxImageIO()->DoPreviews(pp);
}

// ---------------------------------------------------------------------------------------------------
// Published properties

namespace {

// The property tables below take a set's default as an integer, so the sets are passed as their
// bits.
int32_t Bits(TOpenOptions Options) {
    return static_cast<int32_t>(Options.ToBits());
}

int32_t Bits(TPxSaveDlgOpt Options) {
    return static_cast<int32_t>(Options.ToBits());
}

} // namespace

// Events are set by the program, not stored: the tables hold the values.
const TClassInfo& TPxCommonDialog::ClassTypeInfo() {
    // Built on the first call and kept. No component factory is given here; the two dialogs
    // derived from this class have one and are registered further down.
    static const TClassInfo info("TPxCommonDialog", &TComponent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TPxCommonDialog, Ctl3D).SetDefault(1),
                                  KELVOR_PROPERTY(TPxCommonDialog, HelpContext).SetDefault(0),
                                  KELVOR_PROPERTY(TPxCommonDialog, MsgLanguage).SetDefault(msSystem),
                                  KELVOR_PROPERTY(TPxCommonDialog, ShowPlacesBar).SetDefault(1),
                                  KELVOR_PROPERTY(TPxCommonDialog, ExtendedDialog).SetDefault(1)});
    return info;
}

const TClassInfo& TOpenPxImageDialog::ClassTypeInfo() {
    static const TClassInfo info(
        "TOpenPxImageDialog", &TPxCommonDialog::ClassTypeInfo(),
        {KELVOR_PROPERTY(TOpenPxImageDialog, DefaultExt), KELVOR_PROPERTY(TOpenPxImageDialog, FileName),
         // No constant default: a new dialog holds the list built from the format registry (the save
         // dialog its fixed list), so the filter is written whenever it is not empty.
         KELVOR_PROPERTY(TOpenPxImageDialog, Filter),
         KELVOR_PROPERTY(TOpenPxImageDialog, FilterIndex).SetDefault(1),
         KELVOR_PROPERTY(TOpenPxImageDialog, InitialDir),
         KELVOR_PROPERTY(TOpenPxImageDialog, Options).SetDefault(Bits(TOpenOptions{ofHideReadOnly})),
         KELVOR_PROPERTY(TOpenPxImageDialog, Title),
         KELVOR_PROPERTY(TOpenPxImageDialog, AutoSetFilter).SetDefault(1),
         KELVOR_PROPERTY(TOpenPxImageDialog, AlwaysAnimate).SetDefault(0),
         KELVOR_PROPERTY(TOpenPxImageDialog, PreviewBorderStyle).SetDefault(pxpsDefault),
         KELVOR_PROPERTY(TOpenPxImageDialog, AutoAdjustDPI).SetDefault(0),
         KELVOR_PROPERTY(TOpenPxImageDialog, FilteredAdjustDPI).SetDefault(0),
         KELVOR_PROPERTY(TOpenPxImageDialog, ZoomFilter).SetDefault(rfFastLinear)},
        TypInfo::ComponentFactory<TOpenPxImageDialog>());
    return info;
}

const TClassInfo& TSavePxImageDialog::ClassTypeInfo() {
    static const TClassInfo info("TSavePxImageDialog", &TOpenPxImageDialog::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TSavePxImageDialog, ExOptions)
                                      .SetDefault(Bits(TPxSaveDlgOpt{sdShowPreview, sdShowAdvanced})),
                                  KELVOR_PROPERTY(TSavePxImageDialog, AttachedPxImageIO)},
                                 TypInfo::ComponentFactory<TSavePxImageDialog>());
    return info;
}

// Forms name the classes in their stored form.
[[maybe_unused]] static const bool PxImageDialogsRegistered =
    (Classes::RegisterClasses({&TOpenPxImageDialog::ClassTypeInfo(), &TSavePxImageDialog::ClassTypeInfo()}),
     true);

void TOpenPxImageDialog::DefineProperties(TFiler* Filer) {
    TPxCommonDialog::DefineProperties(Filer);
    // The style of the file name field (an edit or a combo box) as older forms stored it: read and
    // ignored, never written.
    Filer->DefineProperty(
        "FileEditStyle", [](TReader* R) { R->ReadIdent(); }, nullptr, false);
}

// ---------------------------------------------------------------------------------------------------

namespace Pxopensavedlg {

namespace {

// Runs the open or save dialog as the I/O components' dialog members do; the save dialog edits
// Attached's parameters. The chosen name, "" on cancel.
AnsiString RunDialog(TComponent* Attached, bool Save, const AnsiString& InitialDir,
                     const AnsiString& InitialFileName, bool AlwaysAnimate, int32_t FilterIndex,
                     const AnsiString& ExtraFilters,
                     const std::function<void(TOpenPxImageDialog&)>& Settings) {
    // The dialog lives for this one call: Attached is its owner, but the unique_ptr destroys it on
    // return or when an exception passes through.
    std::unique_ptr<TOpenPxImageDialog> dlg;
    if (Save) {
        auto save = std::make_unique<TSavePxImageDialog>(Attached);
        // Attaching comes before the other settings and already takes over an I/O component's
        // language.
        save->SetAttachedPxImageIO(Attached);
        dlg = std::move(save);
    } else {
        dlg = std::make_unique<TOpenPxImageDialog>(Attached);
    }
    dlg->SetInitialDir(InitialDir);
    dlg->SetFileName(InitialFileName);
    dlg->SetAlwaysAnimate(AlwaysAnimate);
    dlg->SetPreviewBorderStyle(pxpsCropShadow);
    dlg->SetFilterIndex(FilterIndex);
    dlg->SetExtraFilter(ExtraFilters);
    // Runs before Execute because the language it sets decides the captions that Execute writes.
    Settings(*dlg);
    // The name is read after Execute, so for saving it includes an extension that was added there.
    return dlg->Execute() ? dlg->GetFileName() : AnsiString();
}

} // namespace

// Fills the two function hooks through which the I/O components reach these dialogs, so it has to
// run before they ask for one. Calling it again just installs the same functions.
void InstallImageFileDialogs() {
    Pxmio::PxMIOFileDialog = [](TPxImageMIO* MIO, bool Save, const Pxmio::TPxMIODialogArgs& Args) {
        return RunDialog(MIO, Save, Args.InitialDir, Args.InitialFileName, Args.AlwaysAnimate,
                         Args.FilterIndex, Args.ExtraFilters, [MIO](TOpenPxImageDialog& D) {
                             D.SetAutoAdjustDPI(MIO->GetAutoAdjustDPI());
                             D.SetFilteredAdjustDPI(MIO->GetFilteredAdjustDPI());
                             D.SetMsgLanguage(MIO->GetMsgLanguage());
                         });
    };
    Pximageio::PxIOFileDialog = [](TPxImageIO* IO, bool Save, const Pximageio::TPxIODialogArgs& Args) {
        return RunDialog(IO, Save, Args.InitialDir, Args.InitialFileName, Args.AlwaysAnimate,
                         Args.FilterIndex, Args.ExtraFilters, [IO](TOpenPxImageDialog& D) {
                             D.SetAutoAdjustDPI(IO->GetAutoAdjustDPI());
                             D.SetFilteredAdjustDPI(IO->GetFilteredAdjustDPI());
                             D.SetMsgLanguage(IO->GetMsgLanguage());
                         });
    };
}

} // namespace Pxopensavedlg
