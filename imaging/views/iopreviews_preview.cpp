// The save parameters preview dialog: the preview of the active page (a real save into memory, the
// lossy formats read back, the lossless ones shown as a colour reduction of the source) and its figures.
#include "imaging/views/iopreviews.h"

#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>

using Sysutils::IntToStr;

namespace {

int32_t FileTypeOf(TIOPreviewsPage Page) {
    switch (Page) {
    case iopJPEG1:
    case iopJPEG2:
        return ioJPEG;
    case iopTIFF1:
    case iopTIFF2:
        return ioTIFF;
    case iopGIF1:
    case iopGIF2:
        return ioGIF;
    case iopBMP:
        return ioBMP;
    case iopPCX:
        return ioPCX;
    case iopPNG:
        return ioPNG;
    case iopTGA:
        return ioTGA;
    case iopJ2000:
        return ioJ2K;
    default:
        return ioUnknown;
    }
}

// The colours a depth can store (2^(bits x samples)), saturated far above the palette sizes.
int64_t ColoursOf(const TIOParamsVals* P) {
    const int64_t bits = int64_t(P->BitsPerSample) * P->SamplesPerPixel;
    return bits <= 0 ? 1 : bits >= 32 ? int64_t(1) << 32 : int64_t(1) << bits;
}

} // namespace

void TfIOPreviews::ShowSizes(TIOPreviewsPage Page, const AnsiString& Text, bool Compressed) {
    // Both variants of a page show the figure.
    auto twin = [](TIOPreviewsPage P) {
        switch (P) {
        case iopJPEG1:
            return iopJPEG2;
        case iopJPEG2:
            return iopJPEG1;
        case iopTIFF1:
            return iopTIFF2;
        case iopTIFF2:
            return iopTIFF1;
        case iopGIF1:
            return iopGIF2;
        case iopGIF2:
            return iopGIF1;
        default:
            return P;
        }
    };
    for (TIOPreviewsPage p : {Page, twin(Page)}) {
        TLabel* label = Compressed ? FSizes[p].Compressed : FSizes[p].Original;
        if (label != nullptr) label->SetCaption(Text);
    }
}

void TfIOPreviews::Preview() {
    applyAct(PxImage2);
    PxImage2->Repaint();
}

void TfIOPreviews::applyAct(TPxImageView* View) {
    const TIOPreviewsPage page = ActivePage();
    const int32_t type = FileTypeOf(page);
    if (type == ioUnknown || IOParams == nullptr || View == nullptr) return;
    ++FFlags.Previews;
    TPxBitmap* source = PxImage1->GetPxBitmap();
    FIO->SetDefaultDitherMethod(DitherMethod);
    FIO->SetAttachedPxBitmap(source);
    const bool lossy = type == ioJPEG || type == ioJ2K;
    FFlags.ProgressOffset = 0;
    FFlags.ProgressDivisor = lossy ? 2 : 1;
    TScopeExit progress([this] {
        ProgressBar1->SetPosition(0);
        FFlags.ProgressOffset = 0;
        FFlags.ProgressDivisor = 1;
    });

    // The caller's record as the active page would commit it: the save that follows OK writes exactly
    // this, so the figure below is the size of that file.
    TIOParamsVals* p = FIO->GetParams();
    p->Assign(IOParams);
    p->ColorMap.clear();
    CommitTo(p);
    p->TIFF_LZWDecompFunc = FWork.TIFF_LZWDecompFunc;
    p->TIFF_LZWCompFunc = FWork.TIFF_LZWCompFunc;
    p->GIF_LZWDecompFunc = FWork.GIF_LZWDecompFunc;
    p->GIF_LZWCompFunc = FWork.GIF_LZWCompFunc;

    TMemoryStream stream;
    FOutcome = TIOPreviewsOutcome{};
    FOutcome.Done = true;
    try {
        FIO->SaveToStream(&stream, type);
        FOutcome.Failed = FIO->GetAborting();
        FOutcome.Reason = FIO->GetErrorText();
    } catch (const Exception& e) {
        FOutcome.Failed = true;
        FOutcome.Reason = e.Message();
    }
    if (FOutcome.Failed) {
        // What the writer left in the stream is no file: no size, and nothing to show.
        ShowFailure(View, FOutcome.Reason);
        return;
    }
    FOutcome.Size = stream.GetSize();
    ShowSizes(page, IntToStr(FOutcome.Size) + " bytes", true);

    if (lossy) {
        stream.SetPosition(0);
        FFlags.ProgressOffset = 50;
        FIO->SetAttachedPxBitmap(View->GetPxBitmap());
        try {
            FIO->LoadFromStreamFormat(&stream, type);
        } catch (const Exception&) {
            // A reload that fails leaves the result view as the decoder left it.
        }
        FIO->SetAttachedPxBitmap(source);
    } else {
        TPxBitmap* result = View->GetPxBitmap();
        result->Assign(source);
        FProc->SetAttachedPxBitmap(result);
        if (result->GetPixelFormat() == px1g) FProc->ConvertTo24Bit();
        ReduceResult(type, p);
        FProc->SetAttachedPxBitmap(nullptr);
    }
    View->Update();
    FollowSource();
}

void TfIOPreviews::ReduceResult(int32_t FileType, TIOParamsVals* P) {
    const int64_t colours = ColoursOf(P);
    switch (FileType) {
    case ioTIFF: {
        const TIOTIFFPhotometInterpret photometric = P->TIFF_PhotometInterpret;
        const bool grey = photometric == ioTIFF_WHITEISZERO || photometric == ioTIFF_BLACKISZERO;
        if (grey && P->BitsPerSample == 8 && P->SamplesPerPixel == 1) {
            FProc->ConvertToGray();
            P->ColorMap.clear();
        } else if (photometric <= ioTIFF_TRANSPMASK) {
            if (colours > 256)
                P->ColorMap.clear();
            else
                ReduceToPalette(P, int32_t(colours));
        }
        break;
    }
    case ioGIF:
        // GIF stores one sample of the chosen bits.
        if (int64_t gif = int64_t(1) << std::clamp(P->BitsPerSample, 1, 8); gif <= 256)
            ReduceToPalette(P, int32_t(gif));
        break;
    case ioBMP:
    case ioPCX:
        if (colours <= 256) FProc->ConvertTo(int32_t(colours), DitherMethod);
        break;
    case ioPNG:
    case ioTGA:
        if (colours > 256)
            P->ColorMap.clear();
        else
            ReduceToPalette(P, int32_t(colours));
        break;
    default:
        break;
    }
}

void TfIOPreviews::ReduceToPalette(TIOParamsVals* P, int32_t Colors) {
    P->ColorMap.assign(size_t(Colors), TRGB{});
    FProc->ConvertToPalette(Colors, P->ColorMap.data(), DitherMethod);
}

void TfIOPreviews::ShowFailure(TPxImageView* View, const AnsiString& Reason) {
    ShowSizes(ActivePage(), Reason.empty() ? AnsiString("failed") : "failed: " + Reason, true);
    View->Blank();
    View->Update();
}
