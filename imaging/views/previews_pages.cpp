// The processing preview dialog: activation, the pages' reset values, page changes and the handlers
// through which the controls change the working parameters.
#include "imaging/views/previews.h"

#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pximageproc_filter.h"
#include "imaging/core/pximageproc_stats.h"
#include "imaging/core/pxutils.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>

using Sysutils::IntToStr;
using Sysutils::StrToIntDef;

namespace {

int32_t IntOf(TEdit* Edit, int32_t Default) {
    // Text that is not a whole number, such as an emptied edit while the user is typing, counts as
    // Default instead of raising an error.
    return StrToIntDef(Edit->GetText(), Default);
}

void ShowNumber(TEdit* Edit, int32_t Value) {
    // Setting the text can run the edit's change handler. Code that fills several edits at once
    // therefore clears FFlags.Live or FFlags.FilterLive first.
    Edit->SetText(IntToStr(Value));
}

// Each page with the effect that offers it, in tab order.
struct TPageEffect {
    // A pointer to member, so the table can be constant and exist without a dialog; FormActivate
    // resolves it with this->*pe.Sheet.
    TTabSheet* TfPreviews::*Sheet;
    TPreviewEffect Effect;
    TPreviewsPage Page;
};
// A new page needs a row here: FormActivate takes the sheet's Tag from it, and ActivePage
// recognises a page by that Tag.
constexpr TPageEffect PageEffects[] = {
    {&TfPreviews::TabSheet1, peContrast, ppgContrast},
    {&TfPreviews::TabSheet5, peHSV, ppgHSV},
    {&TfPreviews::TabSheet2, peHSL, ppgHSL},
    {&TfPreviews::TabSheet3, peRGB, ppgRGB},
    {&TfPreviews::TabSheet4, peUserFilt, ppgUserFilter},
    {&TfPreviews::TabSheet6, peEqualize, ppgEqualization},
    {&TfPreviews::TabSheet7, peBumpMap, ppgBumpMap},
    {&TfPreviews::TabSheet8, peLens, ppgLens},
    {&TfPreviews::TabSheet9, peWave, ppgWave},
    {&TfPreviews::TabSheet10, peMorph, ppgMorph},
    {&TfPreviews::TabSheet11, peRotate, ppgRotate},
    {&TfPreviews::TabSheet12, peFFT, ppgFFT},
};

// Pages whose values are picture positions: the source view stays fitted and cannot be zoomed.
bool FittedPage(TPreviewsPage Page) {
    return Page == ppgBumpMap || Page == ppgLens || Page == ppgWave || Page == ppgRotate || Page == ppgFFT;
}

} // namespace

// Turns the active sheet's Tag into a page. A missing sheet or a Tag outside ppgContrast to ppgFFT
// gives ppgNone, which keeps the cast valid and lets callers test for ppgNone before they index
// PageReady.
TPreviewsPage TfPreviews::ActivePage() const {
    TTabSheet* page = PageControl1->GetActivePage();
    if (page == nullptr || page->Tag() < ppgContrast || page->Tag() > ppgFFT) return ppgNone;
    return TPreviewsPage(page->Tag());
}

// ---------------------------------------------------------------------------------------------------
// Activation and pages

void TfPreviews::FormActivate(TObject*) {
    // Activation can happen again whenever the form regains the focus; the set-up must run once,
    // or it would throw away the user's values.
    if (FFlags.Activated) return;
    FFlags.Activated = true;
    // While this is set, PxImage1ViewChange makes no copy. The guard below clears it even if the
    // set-up throws.
    FFlags.Activating = true;
    TScopeExit activated([this] { FFlags.Activating = false; });
    FFlags.FinalApply = false;
    FFlags.Live = true;
    // Drops the ready marks of all pages. The page that is finally shown gets its values from
    // PageControl1Change at the end, unless they were already set here.
    ResetParameters(true);
    SpeedButton1->SetDown(LockPreviewOnOpen);
    // With the lock down changes are previewed at once, so the button for a preview on demand is
    // disabled.
    Button3->SetEnabled(!LockPreviewOnOpen);
    // The histogram shows the result copy.
    HistogramBox1->SetAttachedPxImageProc(PxImage2->GetPxImageProc());
    // Hidden while the tabs are shown and hidden, and shown again below if there is a page to
    // start with.
    PageControl1->SetVisible(false);
    TTabSheet* first = nullptr;
    for (const TPageEffect& pe : PageEffects) {
        TTabSheet* sheet = this->*pe.Sheet;
        const bool offered = Effects.Contains(peAll) || Effects.Contains(pe.Effect);
        sheet->SetTabVisible(offered);
        sheet->SetTag(pe.Page);
    }
    // The first visible sheet is looked up in the page control itself, so the fallback follows its
    // real tab order and not the order of the table.
    for (int i = 0; i < PageControl1->GetPageCount(); ++i) {
        TTabSheet* sheet = PageControl1->GetPages(i);
        if (first == nullptr && sheet->GetTabVisible()) first = sheet;
    }
    // A requested page counts only if its effect is offered; otherwise the first visible page
    // opens.
    TTabSheet* initial = InitialPage != nullptr && InitialPage->GetTabVisible() ? InitialPage : first;
    if (initial != nullptr) PageControl1->SetActivePage(initial);
    PageControl1->SetVisible(initial != nullptr);
    PxImage1->Fit();
    // Messages still waiting after the fit are handled while Activating is set, so a view change
    // among them makes no copy of its own.
    Forms::Application->ProcessMessages();
    FFlags.Activating = false;
    // Called by hand to run the page step for the first page: its reset values, the zoom rule of
    // the source view and the first copy.
    PageControl1Change(PageControl1);
}

// Pages are initialised when they are first needed. With All the ready marks of all pages are
// dropped, but just the active page is reset now; the others follow when they are opened. Without
// All a page that is ready keeps the user's values, so changing tabs loses nothing.
void TfPreviews::ResetParameters(bool All) {
    if (All) FFlags.PageReady.fill(false);
    // The earlier value is put back rather than true, so a caller that had already cleared Live
    // keeps it cleared. While it is off, the control handlers that test it ignore the values being
    // set.
    const bool live = FFlags.Live;
    FFlags.Live = false;
    TScopeExit restore([this, live] { FFlags.Live = live; });
    const TPreviewsPage page = ActivePage();
    if (page == ppgNone || FFlags.PageReady[page]) return;
    InitializePage(page);
    // Marked after the call, so a page whose initialisation throws is tried again next time.
    FFlags.PageReady[page] = true;
}

void TfPreviews::InitializePage(TPreviewsPage Page) {
    // A fresh record supplies the default values for the fields that do not start at a plain zero
    // or depend on the picture.
    const TPreviewsWork reset;
    TPxBitmap* source = PxImage1->GetPxBitmap();
    const int32_t w = source->GetWidth(), h = source->GetHeight();
    switch (Page) {
    case ppgContrast:
        FWork.Contrast = reset.Contrast;
        FWork.Brightness = reset.Brightness;
        // Measured here once instead of at each preview; a full reset after "<<" measures the
        // changed source again.
        Pximageproc::_GetMediaContrastRGB(source, FWork.MeanR, FWork.MeanG, FWork.MeanB);
        for (TTrackBar* b : {TrackBar1, TrackBar12})
            b->SetPosition(0);
        for (TEdit* e : {Edit1, Edit21})
            ShowNumber(e, 0);
        break;
    case ppgHSL:
        FWork.HslHue = FWork.HslSat = FWork.HslLum = 0;
        for (TTrackBar* b : {TrackBar2, TrackBar3, TrackBar5})
            b->SetPosition(0);
        for (TEdit* e : {Edit4, Edit2, Edit3})
            ShowNumber(e, 0);
        break;
    case ppgRGB:
        FWork.Red = FWork.Green = FWork.Blue = 0;
        for (TTrackBar* b : {TrackBar6, TrackBar7, TrackBar8})
            b->SetPosition(0);
        for (TEdit* e : {Edit7, Edit6, Edit5})
            ShowNumber(e, 0);
        break;
    case ppgUserFilter:
        FWork.Filter = reset.Filter;
        LoadFilt();
        ListBox1->SetItemIndex(0);
        break;
    case ppgHSV:
        FWork.HsvHue = FWork.HsvSat = FWork.HsvVal = 0;
        for (TTrackBar* b : {TrackBar9, TrackBar10, TrackBar11})
            b->SetPosition(0);
        for (TEdit* e : {Edit19, Edit18, Edit17})
            ShowNumber(e, 0);
        break;
    case ppgEqualization:
        FWork.ThresholdLow = reset.ThresholdLow;
        FWork.ThresholdHigh = reset.ThresholdHigh;
        FWork.EqualizeLow = reset.EqualizeLow;
        FWork.EqualizeHigh = reset.EqualizeHigh;
        ResetEqualization();
        break;
    case ppgBumpMap:
        // The light starts in the middle of the picture, as large as half the longer side: 800 x
        // 600 gives position 400, 300 and size 400 x 400. The values are source pixels, which
        // applyAct scales for the copy.
        FWork.LightLeft = w / 2;
        FWork.LightTop = h / 2;
        FWork.LightWidth = FWork.LightHeight = std::max(w, h) / 2;
        FWork.LightColor = reset.LightColor;
        HSVBox2->SetRGB(255, 255, 255);
        FWork.Quantity = 0;
        ShowNumber(Edit22, FWork.LightLeft);
        ShowNumber(Edit23, FWork.LightTop);
        ShowNumber(Edit24, FWork.LightWidth);
        ShowNumber(Edit25, FWork.LightHeight);
        ShowNumber(Edit26, FWork.Quantity);
        break;
    case ppgLens:
        FWork.LensLeft = w / 2;
        FWork.LensTop = h / 2;
        FWork.LensWidth = FWork.LensHeight = std::max(w, h) / 2;
        FWork.Refraction = reset.Refraction;
        ShowNumber(Edit27, FWork.LensLeft);
        ShowNumber(Edit28, FWork.LensTop);
        ShowNumber(Edit29, FWork.LensWidth);
        ShowNumber(Edit30, FWork.LensHeight);
        // The edit shows tenths above 1: a refraction of 2.5 is shown as 15. LensEditsChange turns
        // it back with 15 / 10.0 + 1.
        ShowNumber(Edit31, int32_t(System::Round(FWork.Refraction * 10 - 10)));
        break;
    case ppgWave:
        FWork.Amplitude = reset.Amplitude;
        FWork.WaveLength = reset.WaveLength;
        FWork.Phase = reset.Phase;
        FWork.Reflective = reset.Reflective;
        ShowNumber(Edit32, FWork.Amplitude);
        ShowNumber(Edit33, FWork.WaveLength);
        ShowNumber(Edit34, FWork.Phase);
        CheckBox2->SetChecked(false);
        break;
    case ppgMorph:
        FWork.MorphKind = reset.MorphKind;
        FWork.WinSize = reset.WinSize;
        ListBox2->SetItemIndex(0);
        ShowNumber(Edit35, FWork.WinSize);
        break;
    case ppgRotate:
        FWork.Angle = 0.0;
        TrackBarRotate->SetPosition(0);
        ShowNumber(EditRotate, 0);
        SpeedButtonFlipHor->SetDown(false);
        SpeedButtonFlipVer->SetDown(false);
        break;
    case ppgFFT:
        // If this runs CheckBox1Click, the cleared Live flag keeps it from making a copy.
        CheckBox1->SetChecked(true);
        break;
    case ppgNone:
        break;
    }
}

void TfPreviews::ResetEqualization() {
    for (TRulerBox* r : {RulerBox1, RulerBox2}) {
        // InitializePage gets here with Live off, so RulerPosChange ignores these moves. That is
        // why the captions are set by hand below and the limits by the caller.
        r->SetGripsPos(0, 0);
        r->SetGripsPos(1, 255);
        for (int32_t g = 0; g < 2; ++g)
            r->SetGripsCol(g, TColor(0x808080));
    }
    for (int32_t g = 0; g < 2; ++g)
        RulerBox1->SetGripsKind(g, gkArrow2);
    for (TLabel* l : {Label20, Label16})
        l->SetCaption("0");
    for (TLabel* l : {Label21, Label17})
        l->SetCaption("255");
    // Item 3 is Gray, which makes a ruler move set all three channels; the histogram kind below
    // has to match it.
    for (int i = 0; i < 4; ++i)
        CheckListBox1->SetChecked(i, i == 3);
    HistogramBox1->SetHistogramKind({hkGray});
    SpeedButton3->SetDown(false);
}

// Fitted pages lose mouse zoom and are fitted again; the other pages get zoom back and keep their
// current view. With ppgNone nothing is changed.
void TfPreviews::SetSourceInteraction(TPreviewsPage Page) {
    TPxMouseInteract interact = PxImage1->GetMouseInteract();
    if (FittedPage(Page)) {
        interact.Exclude(miZoom);
        PxImage1->SetMouseInteract(interact);
        PxImage1->Fit();
    } else if (Page != ppgNone) {
        interact.Include(miZoom);
        PxImage1->SetMouseInteract(interact);
    }
}

void TfPreviews::PageControl1Change(TObject*) {
    // The order matters: CopyOrg applies the page's effect, so its values must be ready, and it
    // draws the visible area, so the source view must be fitted first. The new copy also removes
    // the previous page's effect.
    ResetParameters(false);
    SetSourceInteraction(ActivePage());
    CopyOrg();
}

void TfPreviews::PxImage1ViewChange(TObject*, int32_t) {
    // The copy follows the source view once the dialog is up; fitting the view while the dialog
    // activates is followed by the page step's own copy.
    if (FFlags.Activated && !FFlags.Activating && FFlags.Live) CopyOrg();
}

// ---------------------------------------------------------------------------------------------------
// Lock and previews

void TfPreviews::PreviewIfLocked() {
    // With the lock up, a change is just stored in FWork and waits for Button3 or for the lock to
    // be pressed.
    if (SpeedButton1->GetDown()) Preview();
}

void TfPreviews::SpeedButton1Click(TObject*) {
    Button3->SetEnabled(!SpeedButton1->GetDown());
    // Pressing the lock previews at once, to catch up with changes made while it was up.
    if (SpeedButton1->GetDown()) Preview();
}

void TfPreviews::Button3Click(TObject*) {
    Preview();
}

// ---------------------------------------------------------------------------------------------------
// Track bar groups

bool TfPreviews::TakeBars(std::initializer_list<std::pair<TTrackBar*, int32_t*>> Bars,
                          std::initializer_list<TEdit*> Edits) {
    // Moves a group's bar positions into the working fields and shows them in the edits. It
    // returns true if a value changed, and the callers preview on that result. Edits must list at
    // least as many edits as there are bars, in the same order, because the iterator is advanced
    // without a check.
    if (!FFlags.Live) return false;
    // Ends the exchange between bars and edits: when an edit handler sets a bar to a value that is
    // already stored, nothing further happens.
    const bool changed = std::any_of(Bars.begin(), Bars.end(),
                                     [](const auto& b) { return b.first->GetPosition() != *b.second; });
    if (!changed) return false;
    // All fields are stored before the first edit is shown, because showing an edit can call back
    // into the handlers.
    for (const auto& b : Bars)
        *b.second = b.first->GetPosition();
    auto edit = Edits.begin();
    for (const auto& b : Bars)
        ShowNumber(*edit++, *b.second);
    return true;
}

void TfPreviews::TakeEdits(std::initializer_list<std::pair<TEdit*, TTrackBar*>> Pairs) {
    // Moves typed values to the bars and leaves FWork alone; the bars' own change handler stores
    // them and previews. Typing 25 in Edit1 sets TrackBar1 to 25, and ContrastBarsChange then
    // takes 25 into FWork.Contrast.
    if (!FFlags.Live) return;
    const bool changed = std::any_of(Pairs.begin(), Pairs.end(), [](const auto& p) {
        // An empty or unreadable edit compares as 0, so clearing the text moves its bar to 0.
        return IntOf(p.first, 0) != p.second->GetPosition();
    });
    if (!changed) return;
    // Read every edit first: moving a bar shows the group's values in the edits again.
    std::vector<int32_t> values;
    for (const auto& p : Pairs)
        values.push_back(IntOf(p.first, 0));
    size_t i = 0;
    for (const auto& p : Pairs)
        p.second->SetPosition(values[i++]);
}

void TfPreviews::ContrastBarsChange(TObject*) {
    if (TakeBars({{TrackBar1, &FWork.Contrast}, {TrackBar12, &FWork.Brightness}}, {Edit1, Edit21}))
        PreviewIfLocked();
}

void TfPreviews::ContrastEditsChange(TObject*) {
    TakeEdits({{Edit1, TrackBar1}, {Edit21, TrackBar12}});
}

void TfPreviews::HslBarsChange(TObject*) {
    // The edits must be given in the order of the bars, which is not the order of their numbers:
    // Edit4 belongs to the hue, Edit2 to the saturation and Edit3 to the luminance.
    if (TakeBars({{TrackBar2, &FWork.HslHue}, {TrackBar3, &FWork.HslSat}, {TrackBar5, &FWork.HslLum}},
                 {Edit4, Edit2, Edit3}))
        PreviewIfLocked();
}

void TfPreviews::HslEditsChange(TObject*) {
    TakeEdits({{Edit4, TrackBar2}, {Edit2, TrackBar3}, {Edit3, TrackBar5}});
}

void TfPreviews::RgbBarsChange(TObject*) {
    if (TakeBars({{TrackBar6, &FWork.Red}, {TrackBar7, &FWork.Green}, {TrackBar8, &FWork.Blue}},
                 {Edit7, Edit6, Edit5}))
        PreviewIfLocked();
}

void TfPreviews::RgbEditsChange(TObject*) {
    TakeEdits({{Edit7, TrackBar6}, {Edit6, TrackBar7}, {Edit5, TrackBar8}});
}

void TfPreviews::HsvBarsChange(TObject*) {
    // Also called directly by HsvBoxesChange, after it has set the three bars.
    if (TakeBars({{TrackBar9, &FWork.HsvHue}, {TrackBar10, &FWork.HsvSat}, {TrackBar11, &FWork.HsvVal}},
                 {Edit19, Edit18, Edit17}))
        PreviewIfLocked();
}

void TfPreviews::HsvEditsChange(TObject*) {
    TakeEdits({{Edit19, TrackBar9}, {Edit18, TrackBar10}, {Edit17, TrackBar11}});
}

// ---------------------------------------------------------------------------------------------------
// User filter

void TfPreviews::LoadFilt() {
    // Without this, showing the first value would run FilterEditChange, which reads the divisor
    // from Edit20. That still holds the old number, which would replace the divisor just loaded.
    FFlags.FilterLive = false;
    TScopeExit live([this] { FFlags.FilterLive = true; });
    for (size_t i = 0; i < FilterEdits.size(); ++i)
        ShowNumber(FilterEdits[i], FWork.Filter.Values[i]);
    ShowNumber(Edit20, FWork.Filter.Divisor);
}

void TfPreviews::FilterEditChange(TObject* Sender) {
    if (!FFlags.FilterLive) return;
    auto* edit = dynamic_cast<TEdit*>(Sender);
    if (edit == nullptr) return;
    FWork.Filter.Divisor = IntOf(Edit20, 1);
    // The Tag tells which part of the filter an edit holds: 0 to 8 index Values, 9 is the divisor.
    const intptr_t index = edit->Tag();
    if (index >= 0 && index < 9)
        FWork.Filter.Values[size_t(index)] = IntOf(edit, 0);
    else if (index == 9)
        FWork.Filter.Divisor = IntOf(edit, 0);
    PreviewIfLocked();
}

void TfPreviews::ListBox1Click(TObject*) {
    // InitializePage selects item 0 with Live off, and that must not load a preset over the reset
    // filter.
    if (!FFlags.Live) return;
    const int index = ListBox1->GetItemIndex();
    // With no item selected the index is negative; a list longer than the preset table is covered
    // as well.
    if (index < 0 || index >= int(Pximageproc::PxFiltPres.size())) return;
    FWork.Filter = Pximageproc::PxFiltPres[size_t(index)];
    LoadFilt();
    PreviewIfLocked();
}

void TfPreviews::Button4Click(TObject*) {
    if (!OpenDialog1->Execute()) return;
    // A file that is not a filter file leaves the filter as it was.
    Pximageproc::LoadFilterFromFile(OpenDialog1->GetFileName(), FWork.Filter);
    // The edits have to be refreshed from FWork.Filter, or the next edit change would bring back
    // the divisor shown before.
    LoadFilt();
    PreviewIfLocked();
}

void TfPreviews::Button5Click(TObject*) {
    if (SaveDialog1->Execute()) Pximageproc::SaveFilterToFile(SaveDialog1->GetFileName(), FWork.Filter);
}

// ---------------------------------------------------------------------------------------------------
// Bump map, lens, wave, morph filters, rotate, FFT

void TfPreviews::BumpEditsChange(TObject*) {
    // Live is off while InitializePage or a mouse click fills these edits one after the other,
    // when some of them still hold old values.
    if (!FFlags.Live) return;
    const int32_t values[5] = {IntOf(Edit22, 0), IntOf(Edit23, 0), IntOf(Edit24, 0), IntOf(Edit25, 0),
                               IntOf(Edit26, 0)};
    // The fields stand in the same order as the edits above, since they are compared and copied by
    // index.
    int32_t* fields[5] = {&FWork.LightLeft, &FWork.LightTop, &FWork.LightWidth, &FWork.LightHeight,
                          &FWork.Quantity};
    if (std::equal(values, values + 5, fields, [](int32_t v, int32_t* f) { return v == *f; })) return;
    for (int i = 0; i < 5; ++i)
        *fields[i] = values[i];
    PreviewIfLocked();
}

void TfPreviews::LensEditsChange(TObject*) {
    if (!FFlags.Live) return;
    const int32_t values[4] = {IntOf(Edit27, 0), IntOf(Edit28, 0), IntOf(Edit29, 0), IntOf(Edit30, 0)};
    // The edit holds tenths above 1, so 15 means 2.5 and 0 means 1. InitializePage shows the value
    // with the reverse formula.
    const double refraction = IntOf(Edit31, 0) / 10.0 + 1;
    int32_t* fields[4] = {&FWork.LensLeft, &FWork.LensTop, &FWork.LensWidth, &FWork.LensHeight};
    if (std::equal(values, values + 4, fields, [](int32_t v, int32_t* f) { return v == *f; }) &&
        refraction == FWork.Refraction)
        return;
    for (int i = 0; i < 4; ++i)
        *fields[i] = values[i];
    FWork.Refraction = refraction;
    PreviewIfLocked();
}

void TfPreviews::WaveChange(TObject*) {
    // Unlike the bump map and lens handlers, this one does not compare with the stored values, so
    // any change event leads to a preview while the lock is down.
    if (!FFlags.Live) return;
    FWork.Amplitude = IntOf(Edit32, 0);
    FWork.WaveLength = IntOf(Edit33, 0);
    FWork.Phase = IntOf(Edit34, 0);
    FWork.Reflective = CheckBox2->GetChecked();
    PreviewIfLocked();
}

void TfPreviews::MorphChange(TObject*) {
    if (!FFlags.Live) return;
    // A list without a selection gives a negative index, which is taken as the first kind.
    FWork.MorphKind = std::max(ListBox2->GetItemIndex(), 0);
    FWork.WinSize = IntOf(Edit35, 1);
    PreviewIfLocked();
}

void TfPreviews::TrackBarRotateChange(TObject*) {
    if (!FFlags.Live || FFlags.RotateEcho) return;
    // The bar counts hundredths: position 4550 is an angle of 45.5.
    const double angle = TrackBarRotate->GetPosition() / 100.0;
    if (angle == FWork.Angle) return;
    FWork.Angle = angle;
    // Keeps EditRotateChange from answering the text set here. The guard holds until the preview
    // is done and is released on an exception too.
    FFlags.RotateEcho = true;
    TScopeExit echo([this] { FFlags.RotateEcho = false; });
    EditRotate->SetText(Sysutils::FloatToStr(angle));
    PreviewIfLocked();
}

void TfPreviews::EditRotateChange(TObject*) {
    if (!FFlags.Live || FFlags.RotateEcho) return;
    const double angle = double(Pxutils::PxStrToFloatDef(EditRotate->GetText(), 0));
    if (angle == FWork.Angle) return;
    FWork.Angle = angle;
    FFlags.RotateEcho = true;
    TScopeExit echo([this] { FFlags.RotateEcho = false; });
    // The bar has room for two decimals. A typed 12.346 puts it at 1235, and without RotateEcho
    // TrackBarRotateChange would replace the angle with 12.35.
    TrackBarRotate->SetPosition(int32_t(System::Round(angle * 100)));
    PreviewIfLocked();
}

void TfPreviews::FlipClick(TObject*) {
    // Nothing is stored here, because applyAct reads the flip buttons themselves. The test of Live
    // covers the reset, which releases both buttons.
    if (FFlags.Live) PreviewIfLocked();
}

void TfPreviews::ClearClick(TObject*) {
    // Runs whether or not the lock is down. On the FFT page the preview clears the selected zone
    // of the spectrum.
    Preview();
}

void TfPreviews::Button7Click(TObject*) {
    // The selection must go before the copy, or ApplyFFT would clear the same zone in the new
    // spectrum.
    PxImageView1->DeSelect();
    CopyOrg();
}

void TfPreviews::SpeedButton3Click(TObject*) {
    // Live or not: the button's own state is what the preview applies.
    PreviewIfLocked();
}

// A grip of either ruler moved: grips that crossed move together, and the checked channels' limits
// (all three for Gray) take the two grips.
void TfPreviews::RulerPosChange(TObject* Sender, int32_t Grip) {
    if (!FFlags.Live) return;
    auto* ruler = dynamic_cast<TRulerBox*>(Sender);
    if (ruler == nullptr || Grip < 0 || Grip > 1) return;
    // If grip 0 is dragged to 200 while grip 1 stands at 150, grip 1 is set to 200 too, so the low
    // limit cannot stay above the high one.
    if (ruler->GetGripsPos(1) < ruler->GetGripsPos(0)) {
        // The other grip comes onto the moved one (its own change passes through here as well).
        ruler->SetGripsPos(1 - Grip, ruler->GetGripsPos(Grip));
    }
    const bool threshold = ruler == RulerBox1;
    TLabel* label = Grip == 0 ? (threshold ? Label16 : Label20) : (threshold ? Label17 : Label21);
    label->SetCaption(Sysutils::IntToStr(int32_t(System::Trunc(ruler->GetGripsPos(Grip)))));
    // Clamped before the cast, because a position of 256 would otherwise wrap to 0 in a byte.
    // Channels that are not checked keep their earlier limits.
    const auto low = uint8_t(std::clamp<int64_t>(System::Trunc(ruler->GetGripsPos(0)), 0, 255));
    const auto high = uint8_t(std::clamp<int64_t>(System::Trunc(ruler->GetGripsPos(1)), 0, 255));
    TRGB& lo = threshold ? FWork.ThresholdLow : FWork.EqualizeLow;
    TRGB& hi = threshold ? FWork.ThresholdHigh : FWork.EqualizeHigh;
    const bool gray = CheckListBox1->GetChecked(3);
    if (gray || CheckListBox1->GetChecked(0)) lo.r = low, hi.r = high;
    if (gray || CheckListBox1->GetChecked(1)) lo.g = low, hi.g = high;
    if (gray || CheckListBox1->GetChecked(2)) lo.b = low, hi.b = high;
    PreviewIfLocked();
}

void TfPreviews::CheckListBox1ClickCheck(TObject*) {
    THistogramKind kind;
    // The order must match the items of CheckListBox1, which RulerPosChange also reads by index: 0
    // red, 1 green, 2 blue, 3 gray.
    const THistogramKindItem kinds[4] = {hkRed, hkGreen, hkBlue, hkGray};
    for (int i = 0; i < 4; ++i)
        if (CheckListBox1->GetChecked(i)) kind.Include(kinds[i]);
    HistogramBox1->SetHistogramKind(kind);
    // Read after the kinds are set, then used to line the ruler up with the graph: a graph
    // starting at 30 in a box 286 wide gives a ruler 256 wide.
    const int32_t left = HistogramBox1->GetGraphLeft();
    RulerBox1->SetBounds(left, RulerBox1->GetTop(), HistogramBox1->GetWidth() - left, RulerBox1->GetHeight());
}

// Either colour box changed: the HSV bars become the new colour less the base colour.
void TfPreviews::HsvBoxesChange(TObject*) {
    // A new hue of 200 with a base hue of 150 puts the bar at 50; a base above the new value gives
    // a negative shift.
    TrackBar9->SetPosition(HSVBox1->GetHue() - HSVBox3->GetHue());
    TrackBar10->SetPosition(HSVBox1->GetSat() - HSVBox3->GetSat());
    TrackBar11->SetPosition(HSVBox1->GetVal() - HSVBox3->GetVal());
    // If the bars' own events have already stored the values, TakeBars finds no change and this
    // call starts no further preview.
    HsvBarsChange(TrackBar9);
}

void TfPreviews::HSVBox2Change(TObject*) {
    FWork.LightColor = TRGB{HSVBox2->GetBlue(), HSVBox2->GetGreen(), HSVBox2->GetRed()};
    PreviewIfLocked();
}

void TfPreviews::CheckBox1Click(TObject*) {
    // The check box decides between a gray and a colour spectrum, so the spectrum has to be built
    // again. CopyOrg does that, while Preview would reuse the old one.
    if (FFlags.Live) CopyOrg();
}

// The colour the result view shows under a point becomes the base colour (no change event).
void TfPreviews::TakeBaseColour(int X, int Y) {
    TPxBitmap* b = PxImage2->GetPxBitmap();
    const int32_t bx = PxImage2->XScr2Bmp(X), by = PxImage2->YScr2Bmp(Y);
    // Points outside the picture are ignored, and so are other pixel formats, because the scan
    // line is read as an array of TRGB below.
    if (bx < 0 || by < 0 || bx >= b->GetWidth() || by >= b->GetHeight() || b->GetPixelFormat() != px24RGB)
        return;
    const TRGB c = static_cast<const TRGB*>(b->GetScanLine(by))[bx];
    int32_t h = 0, sat = 0, v = 0;
    Pximageproc::RGB2HSV(c, h, sat, v);
    HSVBox3->SetHue(h);
    HSVBox3->SetSat(sat);
    HSVBox3->SetVal(v);
}

// A press or release on the result view moves the light or the lens to the picture point under it.
void TfPreviews::PxImage2MouseButton(TObject*, TMouseButton, TShiftState, int X, int Y) {
    const TPreviewsPage page = ActivePage();
    // On this page a click picks the base colour and moves nothing, so it starts no preview here.
    if (page == ppgHSV) {
        TakeBaseColour(X, Y);
        return;
    }
    if (page != ppgBumpMap && page != ppgLens) return;
    const double zoom = PxImage1->GetZoom();
    // The zoom is a divisor below.
    if (zoom <= 0) return;
    const int32_t left =
        int32_t(System::Trunc((X - PxImage1->GetOffsetX()) * 100 / zoom)) + PxImage1->GetViewX();
    const int32_t top =
        int32_t(System::Trunc((Y - PxImage1->GetOffsetY()) * 100 / zoom)) + PxImage1->GetViewY();
    {
        const bool live = FFlags.Live;
        // Without this, showing the new left value would run the edits' change handler, which
        // would read the old top from the other edit and preview a mixed position.
        FFlags.Live = false;
        TScopeExit restore([this, live] { FFlags.Live = live; });
        if (page == ppgBumpMap) {
            FWork.LightLeft = left;
            FWork.LightTop = top;
            ShowNumber(Edit22, left);
            ShowNumber(Edit23, top);
        } else {
            FWork.LensLeft = left;
            FWork.LensTop = top;
            ShowNumber(Edit27, left);
            ShowNumber(Edit28, top);
        }
    }
    // Called after Live has been restored and both values are in place, so a click gives one
    // preview.
    PreviewIfLocked();
}
