// The save parameters preview dialog: the pages offered, activation, the working copy and the
// controls that show it, the handlers through which the controls change it, and the commit.
#include "imaging/views/iopreviews.h"

#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxpalettedialog.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <utility>

using Pximageproc::TColor2TRGB;
using Pximageproc::TRGB2TColor;
using Sysutils::IntToStr;
using Sysutils::StrToIntDef;

namespace {

// Text that is not a whole number, such as an edit left empty while typing, yields Default, so the
// handlers can call this on half-typed input without an exception.
int32_t IntOf(TEdit* Edit, int32_t Default = 0) {
    return StrToIntDef(Edit->GetText(), Default);
}

void ShowNumber(TEdit* Edit, int32_t Value) {
    Edit->SetText(IntToStr(Value));
}

struct TDepth {
    int32_t Bits;
    int32_t Samples;
};
// The colours lists: (bits per sample, samples per pixel) of each item.
constexpr TDepth TIFFColours1[] = {{1, 1}, {4, 1}, {8, 1}, {16, 1}, {8, 3}};
// Shorter than TIFFColours1: there is no 16 bit item, so index 3 means 24 bit colour here but 16
// bit grey there. An index from ComboBox17 must be looked up here, one from ComboBox4 in
// TIFFColours1.
constexpr TDepth TIFFColours2[] = {{1, 1}, {4, 1}, {8, 1}, {8, 3}};
// The last two items share a depth, so items 4 and 5 commit the same values, and ResetParameters
// maps 8 bits with 3 samples back to item 4.
constexpr TDepth BMPColours[] = {{1, 1}, {4, 1}, {8, 1}, {5, 3}, {8, 3}, {8, 3}};
constexpr TDepth PCXColours[] = {{1, 1}, {4, 1}, {8, 1}, {8, 3}};
// CommitTo uses this table for both the PNG and the Targa page, so a change here moves both.
constexpr TDepth PNGColours[] = {{1, 1}, {8, 1}, {8, 3}};

// Clamps the index to the table: -1, a list with nothing selected, gives the first row, and 7 in a
// table of five rows gives the last.
template <size_t N> TDepth DepthOf(const TDepth (&List)[N], int32_t Index) {
    return List[size_t(std::clamp<int32_t>(Index, 0, int32_t(N) - 1))];
}

// The index of the PNG and Targa colours lists for a depth.
int32_t PNGIndex(int32_t Bits, int32_t Samples) {
    // Depths between the items fall to the nearest kind: 4 bits with 1 sample gives 1 (8 bit), and
    // any sample count other than 1 gives 2 (colour), whatever the bits.
    return Samples != 1 ? 2 : Bits == 1 ? 0 : 1;
}

// A range test, so it depends on the four fax compressions standing next to each other in the
// enumeration.
bool Bilevel(TIOTIFFCompression C) {
    return C >= ioTIFF_CCITT1D && C <= ioTIFF_G4FAX;
}

// Which pages a set offers: the full page, the simplified page and the page bit.
struct TPageOffer {
    // Pointers to members rather than pages, so one constant table serves any dialog object. A
    // format with a single sheet names it in both fields, which spares ShowPages a special case.
    TTabSheet* TfIOPreviews::*Full;
    TTabSheet* TfIOPreviews::*Simplified;
    TPreviewParamsItem Item;
};
constexpr TPageOffer PageOffers[] = {
    {&TfIOPreviews::TabSheetJPEG1, &TfIOPreviews::TabSheetJPEG2, ppJPEG},
    {&TfIOPreviews::TabSheetTIFF1, &TfIOPreviews::TabSheetTIFF2, ppTIFF},
    {&TfIOPreviews::TabSheetGIF1, &TfIOPreviews::TabSheetGIF2, ppGIF},
    {&TfIOPreviews::TabSheetBMP1, &TfIOPreviews::TabSheetBMP1, ppBMP},
    {&TfIOPreviews::TabSheetPCX1, &TfIOPreviews::TabSheetPCX1, ppPCX},
    {&TfIOPreviews::TabSheetPNG1, &TfIOPreviews::TabSheetPNG1, ppPNG},
    {&TfIOPreviews::TabSheetTGA1, &TfIOPreviews::TabSheetTGA1, ppTGA},
    {&TfIOPreviews::TabSheetJ20001, &TfIOPreviews::TabSheetJ20001, ppJ2000},
};

} // namespace

// The sheet's Tag, not its position, says which page it is, so sheets can be reordered freely. No
// active sheet or a Tag outside the known range gives iopNone, for which ApplyParameters and
// CommitTo do nothing.
TIOPreviewsPage TfIOPreviews::ActivePage() const {
    TTabSheet* page = PageControl1->GetActivePage();
    if (page == nullptr || page->Tag() < iopJPEG1 || page->Tag() > iopJ2000) return iopNone;
    return TIOPreviewsPage(page->Tag());
}

// Resolves ppAUTO into the page of the current file type. The result is false when ppAUTO is still
// all the set holds, because the type has no page or IOParams is null. Once resolved, ppAUTO stays
// in the set beside the added page; ShowPages ignores it, as no row of PageOffers carries it.
bool TfIOPreviews::SetPreviewParams(TPreviewParams Params) {
    FPages = Params;
    if (Params.Contains(ppAUTO) && IOParams != nullptr) {
        switch (IOParams->FileType) {
        case ioTIFF:
            FPages.Include(ppTIFF);
            break;
        case ioGIF:
            FPages.Include(ppGIF);
            break;
        case ioJPEG:
            FPages.Include(ppJPEG);
            break;
        case ioPCX:
            FPages.Include(ppPCX);
            break;
        case ioBMP:
            FPages.Include(ppBMP);
            break;
        case ioPNG:
            FPages.Include(ppPNG);
            break;
        case ioTGA:
            FPages.Include(ppTGA);
            break;
        // Both JPEG 2000 file types share one page.
        case ioJP2:
        case ioJ2K:
            FPages.Include(ppJ2000);
            break;
        default:
            break;
        }
    }
    return !(FPages == TPreviewParams{ppAUTO});
}

// ---------------------------------------------------------------------------------------------------
// TIFF compression list

bool TfIOPreviews::HasTIFFLZW() {
    // LZW counts as available when a compression function is registered. The answer shifts the
    // positions in the compression lists, so it must not change between filling the lists and
    // reading them.
    return Pximageio::DefTIFF_LZWCOMPFUNC != nullptr;
}

// Gives the position of a compression in the lists FormActivate fills. Items 0 to 4 are fixed;
// after them come LZW, JPEG and PACKBITS at 5, 6 and 7 with LZW, or JPEG and PACKBITS at 5 and 6
// without it. Change this, ComboToComp and the filling together.
int32_t TfIOPreviews::CompToCombo(TIOTIFFCompression Compression) {
    const bool lzw = HasTIFFLZW();
    switch (Compression) {
    case ioTIFF_CCITT1D:
    case ioTIFF_G3FAX1D:
    case ioTIFF_G3FAX2D:
    case ioTIFF_G4FAX:
        return int32_t(Compression);
    case ioTIFF_LZW:
        return lzw ? 5 : 6;
    case ioTIFF_JPEG:
        return lzw ? 6 : 5;
    case ioTIFF_PACKBITS:
        return lzw ? 7 : 6;
    default:
        return 0;
    }
}

// The reverse of CompToCombo for the items listed: item 6 is JPEG with LZW present and PACKBITS
// without. An index of -1, or one past the end, reads as uncompressed.
TIOTIFFCompression TfIOPreviews::ComboToComp(int32_t Index) {
    const bool lzw = HasTIFFLZW();
    switch (Index) {
    case 1:
    case 2:
    case 3:
    case 4:
        return TIOTIFFCompression(Index);
    case 5:
        return lzw ? ioTIFF_LZW : ioTIFF_JPEG;
    case 6:
        return lzw ? ioTIFF_JPEG : ioTIFF_PACKBITS;
    case 7:
        return lzw ? ioTIFF_PACKBITS : ioTIFF_UNCOMPRESSED;
    default:
        return ioTIFF_UNCOMPRESSED;
    }
}

// ---------------------------------------------------------------------------------------------------
// Activation and pages

void TfIOPreviews::ShowPages() {
    // Everything is hidden first, so what shows afterwards depends on FPages alone and not on the
    // state the sheets had before.
    for (int i = 0; i < PageControl1->GetPageCount(); ++i)
        PageControl1->GetPages(i)->SetTabVisible(false);
    const bool all = FPages.Contains(ppALL);
    for (const TPageOffer& o : PageOffers)
        if (all || FPages.Contains(o.Item))
            (this->*(SimplifiedDialog ? o.Simplified : o.Full))->SetTabVisible(true);
    // What follows adapts the form to the simplified dialog; the full dialog keeps its designed
    // layout.
    if (!SimplifiedDialog) return;
    const int ppi = Forms::Screen->GetPixelsPerInch();
    // Sizes are designed for 96 pixels per inch and scaled to the screen. Multiplying before
    // dividing keeps the integer arithmetic exact enough: at 144 the heights become 183 and 495,
    // whereas 144 / 96 on its own would truncate to 1.
    PageControl1->SetHeight(ppi * 122 / 96);
    SetHeight(ppi * 330 / 96);
    // These five formats have no simplified sheet of their own, so their one sheet is rearranged
    // in place: the size labels move and the advanced controls below are hidden.
    for (TIOPreviewsPage page : {iopBMP, iopPCX, iopPNG, iopTGA, iopJ2000}) {
        TIOPreviewsSizeLabels& s = FSizes[page];
        s.OriginalCaption->SetTop(61);
        s.CompressedCaption->SetTop(61);
        s.Original->SetTop(77);
        s.Compressed->SetTop(77);
    }
    // Hidden controls still take part: ApplyParameters fills them, and TGAChange and
    // TrackBar1Change read them back. Leaving them unfilled would replace the stored names or
    // colour space with blanks or defaults.
    for (TControl* c : std::initializer_list<TControl*>{
             LabelPNGBackground, Panel1, GroupBoxPNGAdvanced, LabelTGABackground, Panel5, LabelTGAName,
             Edit13, LabelTGADescription, Edit14, LabelJ2000Photometric, ComboBox15})
        c->SetVisible(false);
}

void TfIOPreviews::FormActivate(TObject*) {
    // Set-up runs once. Running it again on a later activation would reload the working copy and
    // throw away the user's uncommitted changes.
    if (FFlags.Activated) return;
    // Set before the messages are pumped below, so an activation arriving meanwhile returns at
    // once. It also lets PxImage1ViewChange start carrying the view over to the second image.
    FFlags.Activated = true;
    FFlags.Live = true;
    SpeedButton1->SetDown(LockPreviewOnOpen);
    Button3->SetEnabled(!LockPreviewOnOpen);
    PageControl1->SetVisible(false);
    ShowPages();
    // The pages in the font and words they have now, the size labels where ShowPages put them.
    ArrangePages();
    TTabSheet* first = nullptr;
    for (int i = 0; i < PageControl1->GetPageCount() && first == nullptr; ++i)
        if (PageControl1->GetPages(i)->GetTabVisible()) first = PageControl1->GetPages(i);
    {
        // Choosing the first page is not a page change of the user's.
        FFlags.Live = false;
        // Live returns to true on leaving the block, even if filling the lists throws; otherwise
        // the control handlers would stay deaf.
        TScopeExit live([this] { FFlags.Live = true; });
        if (first != nullptr) PageControl1->SetActivePage(first);
        // The order of these items is the numbering CompToCombo and ComboToComp rely on. LZW goes
        // in between G4FAX and JPEG, and only when it is available.
        ComboBox2->GetItems()->Clear();
        for (const char* item : {"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D", "G4FAX"})
            ComboBox2->GetItems()->Add(item);
        if (HasTIFFLZW()) ComboBox2->GetItems()->Add("LZW");
        ComboBox2->GetItems()->Add("JPEG");
        ComboBox2->GetItems()->Add("PACKBITS");
        // The simplified page gets the same items in the same order, so one pair of conversions
        // serves both lists.
        ComboBox16->GetItems()->Assign(ComboBox2->GetItems());
    }
    // With no page on offer the control stays hidden.
    PageControl1->SetVisible(first != nullptr);
    // The working copy must be loaded before the controls are filled from it. Both need the lists
    // above, since selecting an item in an empty list has nothing to select.
    ResetParameters();
    ApplyParameters();
    PxImage1->Fit();
    // Lets waiting messages, such as painting, be handled before the call below, which may start a
    // preview.
    Forms::Application->ProcessMessages();
    // Called by hand to finish as a page change does: a preview if the lock is down, and Button4
    // disabled because nothing has been edited yet.
    PageControl1Change(PageControl1);
}

void TfIOPreviews::PageControl1Changing(TObject*, bool&) {
    // From here until PageControl1Change, events from the controls are ignored, so the switch
    // itself cannot write into the working copy.
    FFlags.Live = false;
}

// Reloads the working copy from IOParams, so edits made on the page just left are dropped unless
// they were committed first.
void TfIOPreviews::PageControl1Change(TObject*) {
    FFlags.Live = true;
    ResetParameters();
    ApplyParameters();
    if (SpeedButton1->GetDown()) Preview();
    Button4->SetEnabled(false);
}

void TfIOPreviews::PxImage1ViewChange(TObject*, int32_t) {
    // Before activation the view changes of the first image are not passed on.
    if (FFlags.Activated) FollowSource();
}

void TfIOPreviews::FollowSource() {
    // Painting is held back so that zoom and position appear in one repaint instead of two. The
    // scope guard releases the lock even if a setter throws.
    PxImage2->LockPaint();
    TScopeExit unlock([this] { PxImage2->UnLockPaint(); });
    PxImage2->SetZoom(PxImage1->GetZoom());
    PxImage2->SetViewXY(PxImage1->GetViewX(), PxImage1->GetViewY());
}

void TfIOPreviews::Progress(TObject*, int32_t Percent) {
    // Divisor and offset let one operation fill just a part of the bar: with a divisor of 2 and an
    // offset of 50, 45 percent becomes 22 + 50 = 72.
    ProgressBar1->SetPosition(int32_t(System::Trunc(double(Percent) / FFlags.ProgressDivisor)) +
                              FFlags.ProgressOffset);
}

// ---------------------------------------------------------------------------------------------------
// The working copy

void TfIOPreviews::ResetParameters() {
    // Without parameters the working copy keeps what it already holds.
    if (IOParams == nullptr) return;
    const TIOParamsVals& p = *IOParams;
    TIOPreviewsWork& w = FWork;
    w.JPEG_Quality = p.JPEG_Quality;
    w.JPEG_ColorSpace = p.JPEG_ColorSpace;
    // A method past the last known one is not taken over; the working copy keeps its previous
    // value, and CommitTo applies the same test on the way back.
    if (p.JPEG_DCTMethod <= ioJPEG_FLOAT) w.JPEG_DCTMethod = p.JPEG_DCTMethod;
    w.JPEG_Smooth = p.JPEG_Smooth;
    w.JPEG_OptimalHuffman = p.JPEG_OptimalHuffman;
    w.JPEG_Progressive = p.JPEG_Progressive;
    w.J2000_Rate = p.J2000_Rate;
    w.J2000_ColorSpace = p.J2000_ColorSpace;
    w.TIFF_Compression = p.TIFF_Compression;
    w.TIFF_ImageIndex = p.TIFF_ImageIndex;
    w.TIFF_PhotometInterpret = p.TIFF_PhotometInterpret;
    w.TIFF_XPos = p.TIFF_XPos;
    w.TIFF_YPos = p.TIFF_YPos;
    w.TIFF_DocumentName = p.TIFF_DocumentName;
    w.TIFF_ImageDescription = p.TIFF_ImageDescription;
    w.TIFF_PageName = p.TIFF_PageName;
    w.TIFF_PageNumber = p.TIFF_PageNumber;
    w.TIFF_PageCount = p.TIFF_PageCount;
    w.BitsPerSample = p.BitsPerSample;
    w.SamplesPerPixel = p.SamplesPerPixel;
    w.GIF_ImageIndex = p.GIF_ImageIndex;
    w.GIF_XPos = p.GIF_XPos;
    w.GIF_YPos = p.GIF_YPos;
    w.GIF_DelayTime = p.GIF_DelayTime;
    w.GIF_FlagTranspColor = p.GIF_FlagTranspColor;
    w.GIF_TranspColor = p.GIF_TranspColor;
    w.GIF_Interlaced = p.GIF_Interlaced;
    w.GIF_Background = p.GIF_Background;
    w.TIFF_LZWDecompFunc = p.TIFF_LZWDecompFunc;
    w.TIFF_LZWCompFunc = p.TIFF_LZWCompFunc;
    w.GIF_LZWDecompFunc = p.GIF_LZWDecompFunc;
    w.GIF_LZWCompFunc = p.GIF_LZWCompFunc;
    // Depth is stored once for all formats, while the BMP, PCX, PNG, Targa and GIF pages work with
    // list positions, so it is translated here and translated back by CommitTo.
    const int32_t s = p.SamplesPerPixel, b = p.BitsPerSample;
    w.BMP_Compression = p.BMP_Compression;
    // A depth the list does not offer leaves the previous choice alone: 8 bits with 1 sample gives
    // 2 and 5 bits with 3 samples gives 3, but 16 bits with 1 sample changes nothing. The PCX
    // choice below works alike, except that 3 samples give item 3 whatever the bits.
    if (s == 1 && (b == 1 || b == 4 || b == 8))
        w.BMPColors = b == 1 ? 0 : b == 4 ? 1 : 2;
    else if (s == 3 && (b == 5 || b == 8))
        w.BMPColors = b == 5 ? 3 : 4;
    w.PCX_Compression = p.PCX_Compression;
    if (s == 1 && (b == 1 || b == 4 || b == 8))
        w.PCXColors = b == 1 ? 0 : b == 4 ? 1 : 2;
    else if (s == 3)
        w.PCXColors = 3;
    w.PNGColors = PNGIndex(b, s);
    w.PNG_Interlaced = p.PNG_Interlaced;
    w.PNG_Background = p.PNG_Background;
    w.PNG_Filter = p.PNG_Filter;
    w.PNG_Compression = p.PNG_Compression;
    w.TGAColors = PNGIndex(b, s);
    w.TGA_Background = p.TGA_Background;
    w.TGA_Compressed = p.TGA_Compressed;
    w.TGA_ImageName = p.TGA_ImageName;
    w.TGA_Descriptor = p.TGA_Descriptor;
    // GIF items count from 1 bit, so the position is the bits less one: 8 bits gives 7, and 16 is
    // held at 7 as well. CommitTo adds the one back.
    w.GIFColors = std::clamp(b - 1, 0, 7);
}

void TfIOPreviews::ApplyParameters() {
    // The handlers return while Live is false, so filling the controls is not mistaken for user
    // input. The earlier value is restored rather than true, because a caller may itself have
    // switched it off.
    const bool live = FFlags.Live;
    FFlags.Live = false;
    TScopeExit restore([this, live] { FFlags.Live = live; });
    const TIOPreviewsPage page = ActivePage();
    if (page == iopNone) return;
    TPxBitmap* source = PxImage1->GetPxBitmap();
    const int64_t bits = source->GetPixelFormat() == px1g ? 1 : 24;
    // Size of the uncompressed image, its rows padded to 4 bytes. A 24 bit row of 10 pixels has
    // 240 bits: (240 + 31) / 32 gives 8 words, or 32 bytes; at 1 bit the same row takes 4 bytes.
    // The arithmetic is 64 bit, so large images do not overflow.
    const int64_t size = int64_t(source->GetHeight()) * ((bits * source->GetWidth() + 31) / 32 * 4);
    FSizes[page].Original->SetCaption(IntToStr(size) + " bytes");
    const TIOPreviewsWork& w = FWork;
    switch (page) {
    case iopJPEG1:
    case iopJPEG2:
        ApplyJPEG();
        break;
    case iopJ2000:
        // Edit and bar show the rate in thousandths, 0.05 as 50. Rounding is needed because the
        // product may land just below the whole number.
        ShowNumber(Edit15, int32_t(System::Round(w.J2000_Rate * 1000)));
        TrackBar1->SetPosition(int32_t(System::Round(w.J2000_Rate * 1000)));
        ComboBox15->SetItemIndex(w.J2000_ColorSpace);
        break;
    case iopTIFF1:
        ApplyTIFF1();
        break;
    case iopTIFF2:
        ApplyTIFF2();
        break;
    case iopGIF1:
    case iopGIF2:
        ApplyGIF();
        break;
    case iopBMP:
        // The list knows two states, so anything other than uncompressed shows as item 1.
        ComboBox6->SetItemIndex(w.BMP_Compression == ioBMP_UNCOMPRESSED ? 0 : 1);
        ComboBox7->SetItemIndex(w.BMPColors);
        break;
    case iopPCX:
        ComboBox8->SetItemIndex(w.PCX_Compression == ioPCX_UNCOMPRESSED ? 0 : 1);
        ComboBox9->SetItemIndex(w.PCXColors);
        break;
    case iopPNG:
        ComboBox10->SetItemIndex(w.PNGColors);
        CheckBox6->SetChecked(w.PNG_Interlaced);
        ComboBox11->SetItemIndex(w.PNG_Filter);
        // A level outside the list is shown as the nearest end, 12 as 9. The working copy keeps 12
        // until PNGChange next reads the list.
        ComboBox12->SetItemIndex(std::clamp(w.PNG_Compression, 0, 9));
        Panel1->SetColor(TRGB2TColor(w.PNG_Background));
        break;
    case iopTGA:
        ComboBox14->SetItemIndex(w.TGAColors);
        CheckBox1->SetChecked(w.TGA_Compressed);
        Edit13->SetText(w.TGA_ImageName);
        Edit14->SetText(w.TGA_Descriptor);
        Panel5->SetColor(TRGB2TColor(w.TGA_Background));
        break;
    default:
        break;
    }
}

// Fills the controls of the full and the simplified page alike: Edit22 with TrackBar13, and Edit16
// with TrackBar2, both show the one quality value.
void TfIOPreviews::ApplyJPEG() {
    const TIOPreviewsWork& w = FWork;
    ShowNumber(Edit22, w.JPEG_Quality);
    TrackBar13->SetPosition(w.JPEG_Quality);
    ShowNumber(Edit16, w.JPEG_Quality);
    TrackBar2->SetPosition(w.JPEG_Quality);
    ComboBox1->SetItemIndex(w.JPEG_DCTMethod);
    ShowNumber(Edit23, w.JPEG_Smooth);
    ComboBox13->SetItemIndex(w.JPEG_ColorSpace);
    CheckBox2->SetChecked(w.JPEG_OptimalHuffman);
    CheckBox3->SetChecked(w.JPEG_Progressive);
}

void TfIOPreviews::ApplyTIFF1() {
    const TIOPreviewsWork& w = FWork;
    // In-between depths go to the item that can hold them, so 2 or 3 bits show as 4 and 5 to 7
    // bits as 8. A pair matching no branch leaves the selection as it was until the photometric is
    // considered below.
    const int32_t b = w.BitsPerSample, s = w.SamplesPerPixel;
    if (s == 1 && b == 1)
        ComboBox4->SetItemIndex(0);
    else if (s == 1 && b >= 2 && b <= 4)
        ComboBox4->SetItemIndex(1);
    else if (s == 1 && b >= 5 && b <= 8)
        ComboBox4->SetItemIndex(2);
    else if (s == 1 && b == 16)
        ComboBox4->SetItemIndex(3);
    else if (s == 3 && b == 8)
        ComboBox4->SetItemIndex(4);
    ComboBox2->SetItemIndex(CompToCombo(w.TIFF_Compression));
    ShowNumber(Edit1, w.TIFF_ImageIndex);
    ComboBox3->SetItemIndex(w.TIFF_PhotometInterpret);
    // The colours the photometric allows.
    switch (w.TIFF_PhotometInterpret) {
    case ioTIFF_CMYK:
    case ioTIFF_YCBCR:
    case ioTIFF_CIELAB:
        ComboBox4->SetItemIndex(4);
        break;
    case ioTIFF_WHITEISZERO:
    case ioTIFF_BLACKISZERO:
        ComboBox4->SetItemIndex(b == 1 ? 0 : 2);
        break;
    default:
        // One bit does not go with the remaining photometrics, so that choice moves on to 24 bit
        // colour.
        if (ComboBox4->GetItemIndex() == 0) ComboBox4->SetItemIndex(4);
        break;
    }
    Edit4->SetText(w.TIFF_DocumentName);
    Edit5->SetText(w.TIFF_ImageDescription);
    Edit6->SetText(w.TIFF_PageName);
    ShowNumber(Edit7, w.TIFF_PageNumber);
    ShowNumber(Edit8, w.TIFF_PageCount);
    ShowNumber(Edit2, w.TIFF_XPos);
    ShowNumber(Edit3, w.TIFF_YPos);
}

void TfIOPreviews::ApplyTIFF2() {
    TIOPreviewsWork& w = FWork;
    ComboBox16->SetItemIndex(CompToCombo(w.TIFF_Compression));
    // Unlike the other Apply methods, this one corrects the working copy: fax compression forces 1
    // bit with 1 sample, JPEG forces 8 bits with 3. A commit from this page therefore writes the
    // corrected depth even if the user touched nothing.
    if (Bilevel(w.TIFF_Compression)) {
        w.BitsPerSample = 1;
        w.SamplesPerPixel = 1;
    } else if (w.TIFF_Compression == ioTIFF_JPEG) {
        w.BitsPerSample = 8;
        w.SamplesPerPixel = 3;
    }
    // Read after the correction above, so the colours list agrees with the compression list.
    const int32_t b = w.BitsPerSample, s = w.SamplesPerPixel;
    if (s == 1 && b == 1)
        ComboBox17->SetItemIndex(0);
    else if (s == 1 && b >= 2 && b <= 4)
        ComboBox17->SetItemIndex(1);
    else if (s == 1 && b >= 5 && b <= 8)
        ComboBox17->SetItemIndex(2);
    else if (s == 3 && b == 8)
        ComboBox17->SetItemIndex(3);
}

void TfIOPreviews::ApplyGIF() {
    const TIOPreviewsWork& w = FWork;
    ComboBox5->SetItemIndex(w.GIFColors);
    ComboBox18->SetItemIndex(w.GIFColors);
    // The controls below belong to the full page; the simplified one offers the colours alone.
    if (ActivePage() != iopGIF1) return;
    ShowNumber(Edit9, w.GIF_ImageIndex);
    CheckBox4->SetChecked(w.GIF_FlagTranspColor);
    LabelTranspColor->SetEnabled(w.GIF_FlagTranspColor);
    Panel3->SetEnabled(w.GIF_FlagTranspColor);
    Panel3->SetColor(TRGB2TColor(w.GIF_TranspColor));
    Panel4->SetColor(TRGB2TColor(w.GIF_Background));
    CheckBox5->SetChecked(w.GIF_Interlaced);
    ShowNumber(Edit10, w.GIF_XPos);
    ShowNumber(Edit11, w.GIF_YPos);
    ShowNumber(Edit12, w.GIF_DelayTime);
}

// ---------------------------------------------------------------------------------------------------
// Lock, preview and commit

void TfIOPreviews::Changed() {
    // With the lock down a change is previewed at once; with it up, the preview waits for Button3.
    if (SpeedButton1->GetDown()) Preview();
}

void TfIOPreviews::SpeedButton1Click(TObject*) {
    // Button3 is needed only while the lock is up. Pressing the lock down also runs a preview, to
    // catch up with changes made in the meantime.
    Button3->SetEnabled(!SpeedButton1->GetDown());
    if (SpeedButton1->GetDown()) Preview();
}

void TfIOPreviews::Button3Click(TObject*) {
    Preview();
}

void TfIOPreviews::Button1Click(TObject*) {
    CommitTo(IOParams);
}

void TfIOPreviews::Button4Click(TObject*) {
    CommitTo(IOParams);
    // Disabled until a handler reports another change. The dialog stays usable, and later edits
    // start from the values just committed.
    Button4->SetEnabled(false);
}

// Writes the fields of the active page and leaves the other formats alone. That matters for
// BitsPerSample and SamplesPerPixel, which the formats share: writing more than one page would let
// the last one decide the depth. A null Target or no active page writes nothing.
void TfIOPreviews::CommitTo(TIOParamsVals* Target) const {
    if (Target == nullptr) return;
    TIOParamsVals& p = *Target;
    const TIOPreviewsWork& w = FWork;
    switch (ActivePage()) {
    case iopJPEG1:
    case iopJPEG2:
        p.JPEG_Quality = w.JPEG_Quality;
        p.JPEG_ColorSpace = w.JPEG_ColorSpace;
        if (w.JPEG_DCTMethod <= ioJPEG_FLOAT) p.JPEG_DCTMethod = w.JPEG_DCTMethod;
        p.JPEG_OptimalHuffman = w.JPEG_OptimalHuffman;
        p.JPEG_Smooth = w.JPEG_Smooth;
        p.JPEG_Progressive = w.JPEG_Progressive;
        break;
    case iopTIFF1:
    case iopTIFF2:
        p.TIFF_Compression = w.TIFF_Compression;
        p.TIFF_ImageIndex = w.TIFF_ImageIndex;
        p.TIFF_PhotometInterpret = w.TIFF_PhotometInterpret;
        p.TIFF_XPos = w.TIFF_XPos;
        p.TIFF_YPos = w.TIFF_YPos;
        p.TIFF_DocumentName = w.TIFF_DocumentName;
        p.TIFF_ImageDescription = w.TIFF_ImageDescription;
        p.TIFF_PageName = w.TIFF_PageName;
        p.TIFF_PageNumber = w.TIFF_PageNumber;
        p.TIFF_PageCount = w.TIFF_PageCount;
        p.SamplesPerPixel = w.SamplesPerPixel;
        p.BitsPerSample = w.BitsPerSample;
        break;
    case iopGIF1:
    case iopGIF2:
        p.GIF_ImageIndex = w.GIF_ImageIndex;
        p.GIF_XPos = w.GIF_XPos;
        p.GIF_YPos = w.GIF_YPos;
        p.GIF_DelayTime = w.GIF_DelayTime;
        p.GIF_FlagTranspColor = w.GIF_FlagTranspColor;
        p.GIF_TranspColor = w.GIF_TranspColor;
        p.GIF_Interlaced = w.GIF_Interlaced;
        p.GIF_Background = w.GIF_Background;
        // Turns the list position back into bits, item 7 into 8. SamplesPerPixel is left as it
        // was.
        p.BitsPerSample = w.GIFColors + 1;
        break;
    case iopBMP: {
        p.BMP_Compression = w.BMP_Compression;
        // The position becomes a depth pair: item 3 gives 5 bits with 3 samples. DepthOf clamps,
        // so a stray position cannot read past the table.
        const TDepth d = DepthOf(BMPColours, w.BMPColors);
        p.BitsPerSample = d.Bits;
        p.SamplesPerPixel = d.Samples;
        break;
    }
    case iopPCX: {
        p.PCX_Compression = w.PCX_Compression;
        const TDepth d = DepthOf(PCXColours, w.PCXColors);
        p.BitsPerSample = d.Bits;
        p.SamplesPerPixel = d.Samples;
        break;
    }
    case iopPNG: {
        const TDepth d = DepthOf(PNGColours, w.PNGColors);
        p.BitsPerSample = d.Bits;
        p.SamplesPerPixel = d.Samples;
        p.PNG_Background = w.PNG_Background;
        p.PNG_Interlaced = w.PNG_Interlaced;
        p.PNG_Filter = w.PNG_Filter;
        p.PNG_Compression = w.PNG_Compression;
        break;
    }
    case iopTGA: {
        const TDepth d = DepthOf(PNGColours, w.TGAColors);
        p.BitsPerSample = d.Bits;
        p.SamplesPerPixel = d.Samples;
        p.TGA_Background = w.TGA_Background;
        p.TGA_Compressed = w.TGA_Compressed;
        p.TGA_ImageName = w.TGA_ImageName;
        p.TGA_Descriptor = w.TGA_Descriptor;
        break;
    }
    case iopJ2000:
        p.BitsPerSample = 8;
        // The sample count follows from the colour space, because this page has no colours list.
        p.SamplesPerPixel = w.J2000_ColorSpace == ioJ2000_GRAYLEV ? 1 : 3;
        p.J2000_ColorSpace = w.J2000_ColorSpace;
        p.J2000_Rate = w.J2000_Rate;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Control handlers

void TfIOPreviews::JPEG1Change(TObject*) {
    if (!FFlags.Live) return;
    TIOPreviewsWork& w = FWork;
    const int32_t smooth = IntOf(Edit23);
    // A list with nothing selected reports -1, which is taken as the first item.
    const auto space = TIOJPEGColorspace(std::max(ComboBox13->GetItemIndex(), 0));
    const auto dct = TIOJPEGDctMethod(std::max(ComboBox1->GetItemIndex(), 0));
    // Nothing differs, so there is no preview and Button4 stays as it is. This also makes a
    // repeated call harmless, which JPEG1EditsChange counts on.
    if (TrackBar13->GetPosition() == w.JPEG_Quality && space == w.JPEG_ColorSpace &&
        dct == w.JPEG_DCTMethod && CheckBox2->GetChecked() == w.JPEG_OptimalHuffman &&
        smooth == w.JPEG_Smooth && CheckBox3->GetChecked() == w.JPEG_Progressive)
        return;
    w.JPEG_Quality = TrackBar13->GetPosition();
    {
        // Live is off while the number is written, or the edit's own change event would lead back
        // here through JPEG1EditsChange. Restoring true is right because the method returns at the
        // top when Live is false.
        FFlags.Live = false;
        TScopeExit live([this] { FFlags.Live = true; });
        ShowNumber(Edit22, w.JPEG_Quality);
    }
    w.JPEG_ColorSpace = space;
    w.JPEG_DCTMethod = dct;
    w.JPEG_OptimalHuffman = CheckBox2->GetChecked();
    w.JPEG_Smooth = smooth;
    w.JPEG_Progressive = CheckBox3->GetChecked();
    Changed();
    Button4->SetEnabled(true);
}

void TfIOPreviews::JPEG1EditsChange(TObject* Sender) {
    if (!FFlags.Live) return;
    // An empty or unreadable quality counts as 50 and an unreadable smoothing as 0.
    const int32_t quality = IntOf(Edit22, 50), smooth = IntOf(Edit23);
    if (quality != FWork.JPEG_Quality || smooth != FWork.JPEG_Smooth) {
        // If moving the bar has already run JPEG1Change through its event, the call below finds
        // nothing different and returns, so the preview does not run twice.
        TrackBar13->SetPosition(quality);
        // The bar may not have moved (only the smoothing changed): the shared step runs anyway.
        JPEG1Change(Sender);
    }
    Button4->SetEnabled(true);
}

void TfIOPreviews::TrackBar2Change(TObject*) {
    if (!FFlags.Live) return;
    if (TrackBar2->GetPosition() != FWork.JPEG_Quality) {
        FWork.JPEG_Quality = TrackBar2->GetPosition();
        {
            FFlags.Live = false;
            TScopeExit live([this] { FFlags.Live = true; });
            ShowNumber(Edit16, FWork.JPEG_Quality);
        }
        Changed();
    }
    Button4->SetEnabled(true);
}

void TfIOPreviews::Edit16Change(TObject*) {
    if (!FFlags.Live) return;
    const int32_t quality = IntOf(Edit16, 50);
    // The quality is not stored here. It goes by way of the bar, from which TrackBar2Change takes
    // it into the working copy.
    if (quality != FWork.JPEG_Quality) TrackBar2->SetPosition(quality);
    Button4->SetEnabled(true);
}

void TfIOPreviews::TrackBar1Change(TObject*) {
    if (!FFlags.Live) return;
    TIOPreviewsWork& w = FWork;
    const auto space = TIOJ2000ColorSpace(std::max(ComboBox15->GetItemIndex(), 0));
    // Compared in thousandths, so a finer rate survives: 0.0504 shows as 50, and a bar at 50
    // counts as unchanged instead of cutting the rate to 0.05.
    if (TrackBar1->GetPosition() == System::Round(w.J2000_Rate * 1000) && space == w.J2000_ColorSpace) return;
    w.J2000_Rate = TrackBar1->GetPosition() / 1000.0;
    w.J2000_ColorSpace = space;
    {
        FFlags.Live = false;
        TScopeExit live([this] { FFlags.Live = true; });
        ShowNumber(Edit15, int32_t(System::Round(w.J2000_Rate * 1000)));
    }
    Changed();
    Button4->SetEnabled(true);
}

void TfIOPreviews::Edit15Change(TObject* Sender) {
    if (!FFlags.Live) return;
    const int32_t typed = IntOf(Edit15, 1000);
    // An exact comparison works for rates set through the bar, since TrackBar1Change makes them
    // with the same division by 1000.0. Unreadable text counts as 1000, a rate of 1.
    if (typed / 1000.0 != FWork.J2000_Rate) {
        TrackBar1->SetPosition(typed);
        TrackBar1Change(Sender);
    }
    Button4->SetEnabled(true);
}

void TfIOPreviews::TIFF1Change(TObject* Sender) {
    if (!FFlags.Live) return;
    TIOPreviewsWork& w = FWork;
    // Photometric and colours restrict each other. Sender tells which list the user changed; that
    // one stands and the other is adjusted to fit.
    if (Sender == ComboBox3) {
        switch (ComboBox3->GetItemIndex()) {
        case ioTIFF_WHITEISZERO:
        case ioTIFF_BLACKISZERO:
            // One bit suits a grey photometric and stays; any other choice becomes 8 bit, so 24
            // bit colour (item 4) turns into item 2.
            if (ComboBox4->GetItemIndex() != 0) ComboBox4->SetItemIndex(2);
            break;
        case ioTIFF_RGB:
        case ioTIFF_CMYK:
        case ioTIFF_YCBCR:
        case ioTIFF_CIELAB:
            ComboBox4->SetItemIndex(4);
            break;
        case ioTIFF_RGBPALETTE:
            ComboBox4->SetItemIndex(2);
            break;
        default:
            break;
        }
    } else if (Sender == ComboBox4) {
        const int32_t photometric = ComboBox3->GetItemIndex();
        switch (ComboBox4->GetItemIndex()) {
        case 0:
            // Either grey photometric is kept for 1 bit; from any other, such as RGB, the list
            // moves to BLACKISZERO.
            if (photometric != ioTIFF_WHITEISZERO && photometric != ioTIFF_BLACKISZERO)
                ComboBox3->SetItemIndex(ioTIFF_BLACKISZERO);
            break;
        case 1:
            ComboBox3->SetItemIndex(ioTIFF_RGBPALETTE);
            break;
        case 2:
            // Eight bits with one sample cannot carry RGB or the photometrics numbered above the
            // palette one, so these become palette; the grey ones and palette itself stay.
            if (photometric == ioTIFF_RGB || photometric > ioTIFF_RGBPALETTE)
                ComboBox3->SetItemIndex(ioTIFF_RGBPALETTE);
            break;
        default:
            break;
        }
    }
    const TIOTIFFCompression compression = ComboToComp(ComboBox2->GetItemIndex());
    const auto photometric = TIOTIFFPhotometInterpret(std::clamp(ComboBox3->GetItemIndex(), 0, 7));
    // CMYK needs 4 samples, which no item of the list offers, so its depth is set directly. The
    // list shows item 4 for it, the same as for 3 samples.
    const TDepth d =
        photometric == ioTIFF_CMYK ? TDepth{8, 4} : DepthOf(TIFFColours1, ComboBox4->GetItemIndex());
    // A preview runs only for a change in compression, photometric or depth. The positions, page
    // numbers and texts below are stored without one, so typing a name does not recompute the
    // image.
    if (compression != w.TIFF_Compression || photometric != w.TIFF_PhotometInterpret ||
        d.Bits != w.BitsPerSample || d.Samples != w.SamplesPerPixel) {
        w.TIFF_Compression = compression;
        w.TIFF_PhotometInterpret = photometric;
        w.BitsPerSample = d.Bits;
        w.SamplesPerPixel = d.Samples;
        Changed();
    }
    w.TIFF_ImageIndex = IntOf(Edit1);
    w.TIFF_XPos = IntOf(Edit2);
    w.TIFF_YPos = IntOf(Edit3);
    w.TIFF_PageNumber = IntOf(Edit7);
    w.TIFF_PageCount = IntOf(Edit8);
    w.TIFF_DocumentName = Edit4->GetText();
    w.TIFF_ImageDescription = Edit5->GetText();
    w.TIFF_PageName = Edit6->GetText();
    Button4->SetEnabled(true);
}

void TfIOPreviews::TIFF2Change(TObject* Sender) {
    if (!FFlags.Live) return;
    TIOPreviewsWork& w = FWork;
    // The branches below may change several fields, so the whole copy is kept and compared once at
    // the end.
    const TIOPreviewsWork before = w;
    TIOTIFFCompression compression = ComboToComp(ComboBox16->GetItemIndex());
    if (Sender == ComboBox16 && compression != w.TIFF_Compression) {
        // A newly chosen compression brings the depth and photometric it needs: fax gives 1 bit
        // grey, JPEG gives 24 bit YCbCr. The others leave the colours as they are.
        if (Bilevel(compression)) {
            ComboBox17->SetItemIndex(0);
            w.BitsPerSample = w.SamplesPerPixel = 1;
            w.TIFF_PhotometInterpret = ioTIFF_BLACKISZERO;
        } else if (compression == ioTIFF_JPEG) {
            ComboBox17->SetItemIndex(3);
            w.BitsPerSample = 8;
            w.SamplesPerPixel = 3;
            w.TIFF_PhotometInterpret = ioTIFF_YCBCR;
        }
    } else if (Sender == ComboBox17) {
        const int32_t choice = ComboBox17->GetItemIndex();
        const TDepth d = DepthOf(TIFFColours2, choice);
        w.BitsPerSample = d.Bits;
        w.SamplesPerPixel = d.Samples;
        // Here the colours were chosen, so the compression gives way. Eight bits under G4FAX falls
        // back to uncompressed, as does 1 or 4 bits under JPEG, which keeps items 2 and 3. The
        // first test also covers uncompressed itself, where the fallback changes nothing.
        if ((d.Bits > 1 && compression <= ioTIFF_G4FAX) ||
            (compression == ioTIFF_JPEG && choice != 2 && choice != 3)) {
            compression = ioTIFF_UNCOMPRESSED;
            ComboBox16->SetItemIndex(0);
        }
    }
    w.TIFF_Compression = compression;
    if (!(w == before)) Changed();
    Button4->SetEnabled(true);
}

void TfIOPreviews::GIF1Change(TObject*) {
    if (!FFlags.Live) return;
    TIOPreviewsWork& w = FWork;
    const int32_t colours = std::max(ComboBox5->GetItemIndex(), 0);
    // Colours and interlacing trigger a preview; index, position, delay and transparency are
    // stored without one.
    if (colours != w.GIFColors || CheckBox5->GetChecked() != w.GIF_Interlaced) {
        w.GIFColors = colours;
        w.GIF_Interlaced = CheckBox5->GetChecked();
        Changed();
    }
    w.GIF_ImageIndex = IntOf(Edit9);
    w.GIF_XPos = IntOf(Edit10);
    w.GIF_YPos = IntOf(Edit11);
    w.GIF_DelayTime = IntOf(Edit12);
    w.GIF_FlagTranspColor = CheckBox4->GetChecked();
    // The transparent colour can be picked only while the flag is set, the same rule ApplyGIF
    // applies when it fills the page.
    LabelTranspColor->SetEnabled(w.GIF_FlagTranspColor);
    Panel3->SetEnabled(w.GIF_FlagTranspColor);
    Button4->SetEnabled(true);
}

void TfIOPreviews::GIF2Change(TObject*) {
    if (!FFlags.Live) return;
    const int32_t colours = std::max(ComboBox18->GetItemIndex(), 0);
    if (colours != FWork.GIFColors) {
        FWork.GIFColors = colours;
        Changed();
    }
    Button4->SetEnabled(true);
}

void TfIOPreviews::BMPChange(TObject*) {
    if (!FFlags.Live) return;
    const int32_t colours = std::max(ComboBox7->GetItemIndex(), 0);
    // Nothing selected (-1) reads as uncompressed, like item 0.
    const TIOBMPCompression compression = ComboBox6->GetItemIndex() > 0 ? ioBMP_RLE : ioBMP_UNCOMPRESSED;
    if (colours != FWork.BMPColors || compression != FWork.BMP_Compression) {
        FWork.BMPColors = colours;
        FWork.BMP_Compression = compression;
        Changed();
    }
    Button4->SetEnabled(true);
}

void TfIOPreviews::PCXChange(TObject*) {
    if (!FFlags.Live) return;
    const int32_t colours = std::max(ComboBox9->GetItemIndex(), 0);
    const TIOPCXCompression compression = ComboBox8->GetItemIndex() > 0 ? ioPCX_RLE : ioPCX_UNCOMPRESSED;
    if (colours != FWork.PCXColors || compression != FWork.PCX_Compression) {
        FWork.PCXColors = colours;
        FWork.PCX_Compression = compression;
        Changed();
    }
    Button4->SetEnabled(true);
}

void TfIOPreviews::PNGChange(TObject*) {
    if (!FFlags.Live) return;
    TIOPreviewsWork& w = FWork;
    const int32_t colours = std::max(ComboBox10->GetItemIndex(), 0);
    // Clamped at both ends before the cast, so the filter is one of the first three values even
    // with nothing selected.
    const auto filter = TIOPNGFilter(std::clamp(ComboBox11->GetItemIndex(), 0, 2));
    const int32_t level = std::max(ComboBox12->GetItemIndex(), 0);
    if (colours != w.PNGColors || CheckBox6->GetChecked() != w.PNG_Interlaced || filter != w.PNG_Filter ||
        level != w.PNG_Compression) {
        w.PNGColors = colours;
        w.PNG_Interlaced = CheckBox6->GetChecked();
        w.PNG_Filter = filter;
        w.PNG_Compression = level;
        Changed();
    }
    Button4->SetEnabled(true);
}

void TfIOPreviews::TGAChange(TObject*) {
    if (!FFlags.Live) return;
    TIOPreviewsWork& w = FWork;
    const int32_t colours = std::max(ComboBox14->GetItemIndex(), 0);
    if (colours != w.TGAColors || CheckBox1->GetChecked() != w.TGA_Compressed) {
        w.TGAColors = colours;
        w.TGA_Compressed = CheckBox1->GetChecked();
        Changed();
    }
    // The texts are stored on every call but do not cause a preview; only colours and compression
    // do.
    w.TGA_ImageName = Edit13->GetText();
    w.TGA_Descriptor = Edit14->GetText();
    Button4->SetEnabled(true);
}

void TfIOPreviews::SwatchClick(TObject* Sender) {
    auto* swatch = dynamic_cast<TPanel*>(Sender);
    // Senders that are not panels are ignored, and so are clicks while the controls are being
    // filled.
    if (swatch == nullptr || !FFlags.Live) return;
    const bool gif = swatch == Panel3 || swatch == Panel4;
    // A GIF colour is one of the palette the preview computed: make one when there is none yet.
    if (gif && FIO->GetParams()->ColorMapCount() == 0) Preview();
    const std::vector<TRGB>& palette = FIO->GetParams()->ColorMap;
    // When a palette exists the choice is limited to its entries, for the PNG and Targa swatches
    // too. Without one those two get the free colour dialog, while a GIF swatch keeps its colour.
    if (!palette.empty()) {
        TPxImagePaletteDialog picker(this);
        picker.GetCancelButton()->SetCaption(FPaletteCancel);
        picker.SetPalette(palette.data(), int32_t(palette.size()));
        if (picker.Execute()) swatch->SetColor(picker.GetChosenColor());
    } else if (!gif) {
        ColorDialog1->SetColor(swatch->GetColor());
        if (ColorDialog1->Execute()) swatch->SetColor(ColorDialog1->GetColor());
    }
    // The colour is read back from the swatch, so after a cancelled dialog the colour it already
    // showed is stored again.
    const TRGB colour = TColor2TRGB(swatch->GetColor());
    if (swatch == Panel3)
        FWork.GIF_TranspColor = colour;
    else if (swatch == Panel4)
        FWork.GIF_Background = colour;
    else if (swatch == Panel1)
        FWork.PNG_Background = colour;
    else if (swatch == Panel5)
        FWork.TGA_Background = colour;
    // The colour waits for a commit or the next preview; picking one does not start a preview,
    // even with the lock down.
    Button4->SetEnabled(true);
}
