// The ExtCtrls unit: the image and the paint box.
#include "platform/gui/extctrls.h"

#include "platform/gui/paintmarks.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

using namespace Types;

// ---------------------------------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
    FControlStyle.Include(csReplicatable);
    FPicture = std::make_unique<TPicture>();
    // The handler holds a bare this, so it must be taken off before the image goes; the destructor
    // does that.
    FPicture->SetOnChange([this](TObject* Sender) { PictureChanged(Sender); });
    FWidth = 105;
    FHeight = 105;
}

TImage::~TImage() {
    Destroying();
    // The picture is a member and is destroyed after this body; without a handler its last changes
    // cannot call PictureChanged on a half-destroyed image.
    FPicture->SetOnChange(nullptr);
}

TCanvas* TImage::GetCanvas() {
    if (FPicture->GetGraphic() == nullptr) {
        TBitmap bmp;
        bmp.SetSize(FWidth, FHeight);
        FPicture->SetGraphic(&bmp);
    }
    // The canvas comes from the graphic the picture now holds, not from the local bitmap above,
    // which is gone at the end of its block.
    auto* bmp = dynamic_cast<TBitmap*>(FPicture->GetGraphic());
    if (bmp == nullptr) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
    return bmp->GetCanvas();
}

void TImage::SetPicture(TPicture* Value) {
    const Paintcheck::TChangeScope change(this, "SetPicture");
    FPicture->Assign(Value);
}

void TImage::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAutoSize");
    FAutoSize = Value;
    // Size, transparency and the opaque flag all depend on these settings, so the setters share
    // PictureChanged instead of a plain Invalidate.
    PictureChanged(this);
}

void TImage::SetCenter(bool Value) {
    if (FCenter == Value) return;
    const Paintcheck::TChangeScope change(this, "SetCenter");
    FCenter = Value;
    PictureChanged(this);
}

void TImage::SetStretch(bool Value) {
    if (FStretch == Value) return;
    const Paintcheck::TChangeScope change(this, "SetStretch");
    FStretch = Value;
    PictureChanged(this);
}

void TImage::SetProportional(bool Value) {
    if (FProportional == Value) return;
    const Paintcheck::TChangeScope change(this, "SetProportional");
    FProportional = Value;
    PictureChanged(this);
}

void TImage::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    const Paintcheck::TChangeScope change(this, "SetTransparent");
    FTransparent = Value;
    PictureChanged(this);
}

// Proportional alone only shrinks a picture too large for the client area; with Stretch it also
// enlarges. A 200x100 picture in 105x105 has aspect 2 and becomes 105x52 (52.5 cut off); centred,
// its top is (105 - 52) / 2 = 26. Stretch without Proportional, or with an empty picture, gives
// the whole client area.
TRect TImage::DestRect() {
    int w = FPicture->GetWidth(), h = FPicture->GetHeight();
    TRect c = GetClientRect();
    int cw = c.Width(), ch = c.Height();
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        if (FProportional && w > 0 && h > 0) {
            double aspect = static_cast<double>(w) / h;
            if (w > h) {
                w = cw;
                h = static_cast<int>(cw / aspect);
                // Fitting the longer side can still overflow the other: 200x100 in 105x20 gives
                // 105x52 first, then 40x20.
                if (h > ch) {
                    h = ch;
                    w = static_cast<int>(ch * aspect);
                }
            } else {
                h = ch;
                w = static_cast<int>(ch * aspect);
                if (w > cw) {
                    w = cw;
                    h = static_cast<int>(cw / aspect);
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    TRect r{0, 0, w, h};
    if (FCenter) OffsetRect(r, (cw - w) / 2, (ch - h) / 2);
    return r;
}

void TImage::Paint() {
    // A change the picture reports while it is being drawn must not invalidate the image again, or
    // painting could repeat without end; PictureChanged tests this flag.
    TFlagScope drawing(FDrawing, true);
    // The qualified call is needed: TImage's own GetCanvas hides it and would return the canvas of
    // the picture's bitmap.
    if (FPicture->GetGraphic() != nullptr)
        TGraphicControl::GetCanvas()->StretchDraw(DestRect(), FPicture->GetGraphic());
}

void TImage::PictureChanged(TObject*) {
    // An empty picture leaves the bounds as they are, so the image does not collapse to nothing.
    if (FAutoSize && FPicture->GetWidth() > 0 && FPicture->GetHeight() > 0)
        SetBounds(FLeft, FTop, FPicture->GetWidth(), FPicture->GetHeight());
    TGraphic* g = FPicture->GetGraphic();
    if (g != nullptr) {
        if (dynamic_cast<TIcon*>(g) == nullptr) g->SetTransparent(FTransparent);
        TRect d = DestRect();
        // Opaque is claimed only when the picture covers the whole control: a 105x52 picture
        // centred in 105x105 starts at 26 and leaves the parent visible above and below.
        if (!g->GetTransparent() && d.Left <= 0 && d.Top <= 0 && d.Right >= FWidth && d.Bottom >= FHeight)
            FControlStyle.Include(csOpaque);
        else
            FControlStyle.Exclude(csOpaque);
    } else {
        FControlStyle.Exclude(csOpaque);
    }
    if (!FDrawing) Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// TPaintBox

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    FControlStyle.Include(csReplicatable);
    FWidth = 105;
    FHeight = 105;
}

void TPaintBox::Paint() {
    TCanvas* c = GetCanvas();
    // Font and brush are set again before each OnPaint, so that what one handler call left on the
    // canvas does not carry over into the next.
    c->SetFont(GetFont());
    c->GetBrush()->SetColor(GetColor());
    if (FOnPaint) FOnPaint(this);
}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& TImage::ClassTypeInfo() {
    // The defaults repeat the field initialisers of the header; a change to one needs the same
    // change in the other.
    static const TClassInfo info(
        "TImage", &TGraphicControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(TImage, AutoSize).SetDefault(0), KELVOR_PROPERTY(TImage, Center).SetDefault(0),
         KELVOR_PROPERTY(TImage, Picture), KELVOR_PROPERTY(TImage, Proportional).SetDefault(0),
         KELVOR_PROPERTY(TImage, Stretch).SetDefault(0), KELVOR_PROPERTY(TImage, Transparent).SetDefault(0)},
        TypInfo::ComponentFactory<TImage>());
    return info;
}

const TClassInfo& TPaintBox::ClassTypeInfo() {
    static const TClassInfo info("TPaintBox", &TGraphicControl::ClassTypeInfo(), {},
                                 TypInfo::ComponentFactory<TPaintBox>());
    return info;
}

void TPaintBox::SetOnPaint(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnPaint, std::move(Value), "SetOnPaint");
}
