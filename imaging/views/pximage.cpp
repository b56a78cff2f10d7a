// The all-in-one image component: construction, the members with logic of their own, and the
// published settings of its two components.
#include "imaging/views/pximage.h"

#include "platform/gui/graphics.h"
#include "platform/rtl/typinfo.h"

TPxImage::TPxImage(TComponent* AOwner) : TPxImageView(AOwner) {
    // Both components exist from the start, owned by the control and attached to it.
    GetPxImageIO();
    GetPxImageProc();
}

void TPxImage::Assign(TPersistent* Source) {
    AssignIOParams(Source);
    TPxImageView::Assign(Source);
}

void TPxImage::AssignIOParams(TObject* Source) {
    if (Source == this) return;
    if (auto* image = dynamic_cast<TPxImage*>(Source))
        GetPxImageIO()->AssignParams(image->GetIOParams());
    else if (auto* io = dynamic_cast<TPxImageIO*>(Source))
        GetPxImageIO()->AssignParams(io);
}

void TPxImage::PointPasteFromClip(int32_t X, int32_t Y) {
    // The processing component converts a point given in control coordinates to the picture itself
    // (and takes a point as it is from a view that measures in picture coordinates): converting it
    // here as well would move the paste by the scroll position and the zoom a second time.
    GetPxImageProc()->PointPasteFromClip(X, Y);
}

void TPxImage::SetMsgLanguage(TMsgLanguage Value) {
    FSettings.Mutate("SetMsgLanguage", pcNone, [&] {
        GetPxImageIO()->SetMsgLanguage(Value);
        GetPxImageProc()->SetMsgLanguage(Value);
    });
}

void TPxImage::SetPreviewFont(TFont* Value) {
    FSettings.Mutate("SetPreviewFont", pcNone, [&] {
        GetPxImageIO()->SetPreviewFont(Value);
        GetPxImageProc()->SetPreviewFont(Value);
    });
}

const TClassInfo& TPxImage::ClassTypeInfo() {
    static const TClassInfo info("TPxImage", &TPxImageView::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TPxImage, AutoUndo).SetDefault(1),
                                  KELVOR_PROPERTY(TPxImage, MsgLanguage).SetDefault(msSystem),
                                  KELVOR_PROPERTY(TPxImage, ProcPreviewsParams).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImage, IOPreviewsParams).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImage, PreviewFont),
                                  KELVOR_PROPERTY(TPxImage, StreamHeaders).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImage, DialogsMeasureUnit).SetDefault(pxduInches)},
                                 TypInfo::ComponentFactory<TPxImage>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool PxImageRegistered =
    (Classes::RegisterClass(TPxImage::ClassTypeInfo()), true);
