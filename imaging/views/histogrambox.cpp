// The histogram box: construction, properties, the layout step that renders the off-screen bitmap, and
// the paint that copies it.
#include "imaging/views/histogrambox.h"

#include "imaging/core/pximageproc.h"
#include "platform/rtl/random.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <cstdlib>

// Renders a histogram of the attached processor's picture into an off-screen bitmap and copies
// that bitmap when painting. The property setters and Update only record changes in FParts;
// EnsureLayout renders again when a layout is due or the box's size differs from the last one.
// Render gets the counts from Measure, takes the room for labels and colour bar off the box,
// records the remaining graph area in the layout and draws there. Paint does no layout itself, so
// EnsureLayout has to run before it for the picture to be current.
KELVOR_ENUM_TYPEINFO(THistogramKindItem, "hkRed", "hkGreen", "hkBlue", "hkGray")
KELVOR_ENUM_TYPEINFO(THistogramLabelsItem, "hlVertical", "hlHorizontal")
KELVOR_ENUM_TYPEINFO(THistogramStyle, "hsBars", "hsLines")

namespace {

// The property defaults below are plain integers, so the two sets are turned into their bits here.
constexpr int32_t DefaultKind = int32_t(THistogramKind{hkGray}.ToBits());
constexpr int32_t DefaultLabels = int32_t(THistogramLabels{hlVertical, hlHorizontal}.ToBits());

// The pen colours of the channels, in drawing order: red, green, blue, grey.
constexpr TColor ChannelColours[4] = {TColor(0x0000FF), TColor(0x008000), TColor(0xFF0000), TColor(0x000000)};
// The index into this array is the channel number used throughout: ChannelColours and the cases of
// Count must keep the same order.
constexpr THistogramKindItem Channels[4] = {hkRed, hkGreen, hkBlue, hkGray};

uint32_t Count(const THistogramItem& Item, int Channel) {
    switch (Channel) {
    case 0:
        return Item.r;
    case 1:
        return Item.g;
    case 2:
        return Item.b;
    default:
        return Item.gray;
    }
}

} // namespace

const TMessageTable& THistogramBox::ClassMessages() {
    static const TMessageTable t(
        &TCustomControl::ClassMessages(),
        {KELVOR_ON(WM_SIZE, THistogramBox::WMSize), KELVOR_ON(WM_ERASEBKGND, THistogramBox::WMEraseBkgnd)});
    return t;
}

THistogramBox::THistogramBox(TComponent* AOwner) : TCustomControl(AOwner) {
    // csOpaque goes with the erase handler below: the box paints its whole area itself.
    FControlStyle += TControlStyle{csAcceptsControls, csOpaque};
    FPicture = std::make_unique<TBitmap>();
    // DrawColourBar writes three bytes per pixel straight into the rows, so the format must stay
    // 24-bit.
    FPicture->SetPixelFormat(pf24bit);
    SetBounds(FLeft, FTop, 256, 105);
}

THistogramBox::~THistogramBox() {
    // The processor may outlive the box; without this it would still hold the box on its
    // notification list.
    if (TPxImageProc* proc = FParts.Options().AttachedPxImageProc) proc->RemoveFreeNotification(this);
}

// ---------------------------------------------------------------------------------------------------
// Properties

void THistogramBox::SetAttachedPxImageProc(TPxImageProc* Value) {
    TPxImageProc* old = FParts.Options().AttachedPxImageProc;
    // Attaching alone draws nothing: the owner calls Update once the processor's picture is ready.
    if (!FParts.Set(KELVOR_PART(Options.AttachedPxImageProc), Value, "SetAttachedPxImageProc", pcNone))
        return;
    // The old processor is read before Set replaces it, so that exactly one processor, the
    // attached one, has this box registered.
    if (old != nullptr) old->RemoveFreeNotification(this);
    if (Value != nullptr) Value->FreeNotification(this);
}

void THistogramBox::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // The processor is being destroyed, so the pointer is cleared before Measure could use it
    // again. The picture already drawn stays until the next layout.
    if (Operation == opRemove && AComponent == FParts.Options().AttachedPxImageProc)
        FParts.Set(KELVOR_PART(Options.AttachedPxImageProc), nullptr, "SetAttachedPxImageProc", pcNone);
}

void THistogramBox::SetBackground(TColor Value) {
    // Always redrawn, as a program setting the background expects to see it.
    if (!FParts.Set(KELVOR_PART(Options.Background), Value, "SetBackground")) FParts.Changed("SetBackground");
}

void THistogramBox::SetHistogramKind(THistogramKind Value) {
    FParts.Set(KELVOR_PART(Options.HistogramKind), Value, "SetHistogramKind");
}

void THistogramBox::SetLabels(THistogramLabels Value) {
    FParts.Set(KELVOR_PART(Options.Labels), Value, "SetLabels");
}

void THistogramBox::SetCompBar(bool Value) {
    FParts.Set(KELVOR_PART(Options.CompBar), Value, "SetCompBar");
}

void THistogramBox::SetHistogramStyle(THistogramStyle Value) {
    FParts.Set(KELVOR_PART(Options.HistogramStyle), Value, "SetHistogramStyle");
}

int32_t THistogramBox::GetGraphLeft() {
    // The position is a result of rendering, so a pending change is laid out first; reading this
    // property may therefore redraw the bitmap.
    EnsureLayout();
    return FParts.Layout().GraphLeft;
}

void THistogramBox::Update() {
    FParts.Changed("Update");
}

// ---------------------------------------------------------------------------------------------------
// Layout and rendering

void THistogramBox::LayOutUpdateArea(const TRect&) {
    EnsureLayout();
}

void THistogramBox::EnsureLayout() {
    const int32_t w = std::max(GetWidth(), 0), h = std::max(GetHeight(), 0);
    const THistogramBoxLayout& was = FParts.Layout();
    // A size change is caught here even when no layout was marked as due.
    if (!FParts.LayoutDue() && was.Width == w && was.Height == h) return;
    THistogramBoxLayout& layout = FParts.LayingOut();
    layout.Width = w;
    layout.Height = h;
    FPicture->SetSize(w, h);
    Render(layout);
}

bool THistogramBox::Measure(THistogram& Hist) const {
    // Cleared first, so the caller gets zero counts when there is no picture to measure.
    Hist.fill(THistogramItem{});
    if (ComponentState().Contains(csDesigning)) {
        // In the form designer the graph shows random sample counts from 0 to 255, new ones at
        // each layout.
        for (THistogramItem& item : Hist)
            item = {uint32_t(System::Random(256)), uint32_t(System::Random(256)),
                    uint32_t(System::Random(256)), uint32_t(System::Random(256))};
        return true;
    }
    TPxImageProc* proc = FParts.Options().AttachedPxImageProc;
    // The tests run from left to right: each relies on the one before it having ruled out a null
    // pointer.
    if (proc == nullptr || proc->GetPxBitmap() == nullptr || proc->GetPxBitmap()->GetWidth() <= 0 ||
        proc->GetPxBitmap()->GetHeight() <= 0)
        return false;
    proc->GetHistogram(Hist);
    return true;
}

void THistogramBox::Render(THistogramBoxLayout& layout) {
    const THistogramBoxOptions& options = FParts.Options();
    TCanvas* c = FPicture->GetCanvas();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(options.Background);
    c->FillRect(TRect{0, 0, layout.Width, layout.Height});
    // Reset before the early returns below, so a box without a graph reports no graph area.
    // GraphLeft is not among them and keeps its last value.
    layout.GraphX = layout.GraphWidth = layout.GraphHeight = 0;
    layout.Max = 0;

    THistogram hist;
    if (!Measure(hist)) return;
    uint32_t max = 0;
    // Only the chosen channels count towards the maximum, so the highest of them fills the graph's
    // height and all share one scale.
    for (const THistogramItem& item : hist)
        for (int ch = 0; ch < 4; ++ch)
            if (options.HistogramKind.Contains(Channels[ch])) max = std::max(max, Count(item, ch));
    // Zero means empty counts or no channel chosen; DrawGraph divides by this value.
    if (max == 0) return;

    int32_t W = GetWidth(), H = GetHeight(), L = 0;
    const int32_t fontHeight = std::abs(GetFont()->GetHeight());
    // A font height of 11 gives a bar of 13 rows (13.2 cut off); with the gap of 2, a box 105 high
    // keeps 90 rows above it.
    const int32_t barH = int32_t(System::Trunc(fontHeight * 1.2));
    if (options.CompBar) H -= barH + 2;
    // The font must be set before the text is measured, since the label widths and heights decide
    // the graph's area.
    c->SetFont(GetFont());
    const AnsiString maxText = Sysutils::IntToStr(int64_t(max));
    const TSize maxSize = c->TextExtent(maxText);
    if (options.Labels.Contains(hlVertical)) {
        // A maximum whose text is 30 wide moves the graph's left edge to 32 and leaves 224 of 256
        // columns.
        W -= maxSize.cx + 2;
        L += maxSize.cx + 2;
    }
    // A box narrower than its value labels has no room for a graph: it shows its background only and
    // keeps its graph position (the column and level mappings divide by the graph's width).
    if (W <= 0) return;

    c->GetPen()->SetColor(GetFont()->GetColor());
    c->GetPen()->SetMode(pmCopy);
    c->GetPen()->SetWidth(1);
    c->GetPen()->SetStyle(psSolid);
    if (options.Labels.Contains(hlVertical)) {
        c->TextOut(0, H / 2, Sysutils::IntToStr(int64_t(max >> 1)));
        c->TextOut(0, 0, maxText);
    }
    if (options.Labels.Contains(hlHorizontal)) {
        const int32_t y = H - fontHeight - 1;
        // Labels stand at each quarter of the 256 levels: with W = 200 and L = 20, the texts 0,
        // 64, 128 and 192 start at 20, 70, 120 and 170. The last level, 255, is aligned to the
        // right edge instead.
        for (int i = 0; i < 4; ++i)
            c->TextOut(int32_t(System::Round(i * 64 / 256.0 * W)) + L, y, Sysutils::IntToStr(i * 64));
        c->TextOut(L + W - c->TextWidth("255"), y, "255");
        // The label row comes off the height only after y was taken from it. The axes then run
        // just outside the graph, in column L - 1 and row H.
        H -= maxSize.cy + 2;
        c->MoveTo(L - 1, 0);
        c->LineTo(L - 1, H);
        c->LineTo(L + W, H);
    }
    layout.GraphX = L;
    layout.GraphWidth = W;
    layout.GraphHeight = H;
    layout.Max = max;
    // GraphX counts from the box's own left edge, GraphLeft from that of its parent.
    layout.GraphLeft = GetLeft() + L;
    if (options.CompBar) DrawColourBar(L, W, barH);
    DrawGraph(hist, L, W, H, max);
}

void THistogramBox::DrawColourBar(int32_t L, int32_t W, int32_t BarH) {
    const THistogramKind k = FParts.Options().HistogramKind;
    // Grey switches on all three components and so gives a grey ramp; red with green alone gives a
    // yellow one.
    const bool red = k.Contains(hkRed) || k.Contains(hkGray);
    const bool green = k.Contains(hkGreen) || k.Contains(hkGray);
    const bool blue = k.Contains(hkBlue) || k.Contains(hkGray);
    const int32_t height = FPicture->GetHeight(), width = FPicture->GetWidth();
    // A box lower than the bar keeps the rows it has.
    for (int32_t k2 = 0; k2 < BarH && height - 1 - k2 >= 0; ++k2) {
        // Rows are filled from the bottom of the picture upwards, in the strip Render took off the
        // height.
        auto* row = static_cast<uint8_t*>(FPicture->ScanLine(height - 1 - k2));
        for (int32_t x = 0; x < W && L + x < width; ++x) {
            uint8_t* p = row + 3 * size_t(L + x);
            // Rounding can reach 256, which would wrap to 0 in a byte: with W = 1000 the last
            // column gives 255.7, rounded to 256 and held at 255.
            const auto v = uint8_t(std::min<int64_t>(System::Round(double(x) / W * 256), 255));
            // A 24-bit row stores its bytes in the order blue, green, red.
            p[0] = blue ? v : 0;
            p[1] = green ? v : 0;
            p[2] = red ? v : 0;
        }
    }
}

void THistogramBox::DrawGraph(const THistogram& Hist, int32_t L, int32_t W, int32_t H, uint32_t Max) {
    TCanvas* c = FPicture->GetCanvas();
    // Column 50 of 200 shows level 64. As x stays below W, the index stays below 256; a graph 512
    // wide gives each level two columns.
    auto level = [W](int32_t x) { return size_t(System::Trunc(double(x) / W * 256)); };
    // With H = 75 and Max = 1000, a count of 250 becomes 18.75, rounded to 19 rows.
    auto height = [H, Max](uint32_t n) { return int32_t(System::Round(double(n) / Max * H)); };
    if (FParts.Options().HistogramStyle == hsBars) {
        for (int32_t x = 0; x < W; ++x) {
            const THistogramItem& item = Hist[level(x)];
            for (int ch = 0; ch < 4; ++ch) {
                if (!FParts.Options().HistogramKind.Contains(Channels[ch])) continue;
                // Channels are drawn over one another in the same column, so a later one covers an
                // earlier one where they overlap.
                c->GetPen()->SetColor(ChannelColours[ch]);
                c->MoveTo(L + x, H - 1);
                // LineTo leaves out its end point, hence one row more than in the line style: a
                // height of 19 in 75 rows ends at 54 and paints up to row 55.
                c->LineTo(L + x, H - height(Count(item, ch)) - 2);
            }
        }
        return;
    }
    for (int ch = 0; ch < 4; ++ch) {
        if (!FParts.Options().HistogramKind.Contains(Channels[ch])) continue;
        c->GetPen()->SetColor(ChannelColours[ch]);
        // Each channel starts again from the bottom left corner, so its line first rises to the
        // count of level 0.
        c->MoveTo(L, H - 1);
        for (int32_t x = 0; x < W; ++x)
            c->LineTo(L + x, H - 1 - height(Count(Hist[level(x)], ch)));
    }
}

// ---------------------------------------------------------------------------------------------------
// Messages and painting

void THistogramBox::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Changed("WMSize");
}

void THistogramBox::WMEraseBkgnd(TMessage& Message) {
    // The picture covers the whole box.
    Message.Result = 0;
}

void THistogramBox::Paint() {
    GetCanvas()->Draw(0, 0, FPicture.get());
}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& THistogramBox::ClassTypeInfo() {
    // The Width and Height defaults repeat the 256 by 105 set in the constructor; change both
    // places together.
    static const TClassInfo info("THistogramBox", &TCustomControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(THistogramBox, AttachedPxImageProc),
                                  KELVOR_PROPERTY(THistogramBox, Background).SetDefault(int32_t(clWhite)),
                                  KELVOR_PROPERTY(THistogramBox, HistogramKind).SetDefault(DefaultKind),
                                  KELVOR_PROPERTY(THistogramBox, Labels).SetDefault(DefaultLabels),
                                  KELVOR_PROPERTY(THistogramBox, CompBar).SetDefault(1),
                                  KELVOR_PROPERTY(THistogramBox, HistogramStyle).SetDefault(hsBars),
                                  KELVOR_PROPERTY(THistogramBox, Width).SetDefault(256),
                                  KELVOR_PROPERTY(THistogramBox, Height).SetDefault(105)},
                                 TypInfo::ComponentFactory<THistogramBox>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool HistogramBoxRegistered =
    (Classes::RegisterClass(THistogramBox::ClassTypeInfo()), true);
