// The I/O component's pictures from elsewhere than an image file: the screen, AVI video frames, HTTP
// addresses; the metafile member; and the resolution equalisation the loads use.
//
// The screen is copied by the platform layer on the window thread, so CaptureFromScreen never goes to
// a worker. AVI frames come from the library's own reader, HTTP replies from its own client
// (imaging/io/pxhttp.h): every way they can fail sets Aborting with the reason.
#include "imaging/io/pxavi.h"
#include "imaging/io/pxhttp.h"
#include "imaging/io/pximageio_internal.h"
#include "imaging/io/pxmio.h"

#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pximageproc_resample.h"
#include "platform/gui/screengrab.h"
#include "platform/rtl/scopeguard.h"

#include <cstring>

// ---------------------------------------------------------------------------------------------------
// Screen

void TPxImageIO::CaptureFromScreen(TPxCSSource Source, TCursor MouseCursor) {
    if (!StartOperation(false)) return;
    RunOperation(
        [&] {
            ReWrap();
            const Screengrab::TGrabArea area = Source == pxcsScreen ? Screengrab::TGrabArea::Screen
                                               : Source == pxcsForegroundWindow
                                                   ? Screengrab::TGrabArea::ActiveWindow
                                                   : Screengrab::TGrabArea::ActiveClient;
            Screengrab::TGrab grab;
            if (!Screengrab::GrabScreen(area, MouseCursor != crNone, grab)) {
                // Reported, not left looking like a capture: the image stays as it was.
                FProgress.SetAborting("Nothing could be captured from the screen");
                return;
            }
            FWorking->Allocate(grab.Width, grab.Height, px24RGB);
            const size_t rowBytes = size_t(grab.Width) * 3;
            for (int32_t y = 0; y < grab.Height; ++y)
                std::memcpy(FWorking->GetScanLine(y), grab.Bgr.data() + size_t(y) * rowBytes, rowBytes);
            Update();
        },
        nullptr);
}

// ---------------------------------------------------------------------------------------------------
// AVI

int32_t TPxImageIO::OpenAVIFile(const AnsiString& nf) {
    CloseAVIFile();
    FParams->AVI_FrameCount = 0;
    FParams->FileName = nf;
    FParams->FileType = 0;
    auto avi = std::make_unique<Pxavi::TAVIReader>();
    if (!avi->Open(nf)) {
        FProgress.ErrorText = avi->ErrorText();
        FAborting.store(true);
        return 0;
    }
    FAVI = std::move(avi);
    FParams->AVI_FrameCount = FAVI->FrameCount();
    FParams->AVI_FrameDelayTime = 0;
    // The file opens with the frames before one that is missing, and says why the others are not there.
    if (!FAVI->Shortfall().empty()) {
        FProgress.ErrorText = FAVI->Shortfall();
        FAborting.store(true);
    }
    return FAVI->FrameCount();
}

void TPxImageIO::CloseAVIFile() {
    FAVI.reset();
}

void TPxImageIO::LoadFromAVI(int32_t Frame) {
    if (ReissueAsync([this, Frame] { LoadFromAVI(Frame); })) return;
    if (!StartOperation(false)) return;
    // Nothing to load is a failure with its reason, not a silent end.
    if (FAVI == nullptr) {
        Unavailable("AVI: no file is open: OpenAVIFile opens one first");
        return;
    }
    if (uint32_t(Frame) >= uint32_t(FAVI->FrameCount())) {
        Unavailable("AVI: there is no frame " + std::to_string(Frame) + " (the file holds " +
                    std::to_string(FAVI->FrameCount()) + ")");
        return;
    }
    // On a worker, a view's picture is made in a bitmap of the worker's own (see Load).
    TPxHandedPicture handing;
    TPxBitmap* into = HandingTarget(handing);
    TScopeExit stopHanding([this] { FHanding = nullptr; });
    RunOperation(
        [&] {
            ReWrap();
            // Drawn straight into the picture (which drops its alpha channel): a run-length frame takes
            // no copies of its picture on the way.
            const bool got = FAVI->GetFrame(Frame, *into);
            FParams->AVI_FrameCount = FAVI->FrameCount();
            // The reader guards a rate or scale of 0, which would divide by nothing.
            FParams->AVI_FrameDelayTime = FAVI->FrameTime();
            if (!got) {
                FProgress.SetAborting(FAVI->ErrorText());
                return;
            }
            // The samples as the file states the frames (15 bits: 5 x 3), not as they were drawn.
            Pxavi::SamplesOfBitCount(FAVI->StoredBitCount(), FParams->BitsPerSample,
                                     FParams->SamplesPerPixel);
            FParams->DpiX = Pximageio::gSystemDPIX;
            FParams->DpiY = Pximageio::gSystemDPIY;
            FParams->Width = into->GetWidth();
            FParams->Height = into->GetHeight();
            FParams->ColorMap.clear();
            Update();
        },
        nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Metafiles

namespace Pximageio {

bool ReadMetafileFile(TMetafile& Metafile, const AnsiString& nf, AnsiString& Why) {
    try {
        Metafile.LoadFromFile(nf);
        return true;
    } catch (const EInvalidGraphic& e) {
        Why = e.Message() + ": \"" + nf + "\"";
        return false;
    }
}

TSize MetafileDrawSize(const TMetafile& Metafile, int32_t Width, int32_t Height) {
    const int64_t mw = Metafile.GetWidth(), mh = Metafile.GetHeight();
    int64_t w = Width, h = Height;
    if (Width < 0 && Height < 0) {
        w = mw;
        h = mh;
    } else if (Width < 0) {
        w = mh != 0 ? h * mw / mh : 0;
    } else if (Height < 0) {
        h = mw != 0 ? w * mh / mw : 0;
    }
    if (w <= 0 || h <= 0) return TSize{0, 0};
    if (w > MaxMetafileSide || h > MaxMetafileSide) {
        if (w < h) {
            w = w * MaxMetafileSide / h;
            h = MaxMetafileSide;
        } else {
            h = h * MaxMetafileSide / w;
            w = MaxMetafileSide;
        }
    }
    return TSize{int32_t(w), int32_t(h)};
}

bool DrawMetafileOn(TMetafile& Metafile, TPxDibbitmap& Dib, const TColor* Background) {
    TCanvas canvas;
    canvas.SetHandle(Dib.GetHDC());
    const TRect all{0, 0, Dib.GetWidth(), Dib.GetHeight()};
    if (Background != nullptr) {
        canvas.GetBrush()->SetColor(*Background);
        canvas.FillRect(all);
    }
    canvas.StretchDraw(all, &Metafile);
    canvas.SetHandle(nullptr);
    return !Metafile.GetDrawStopped();
}

AnsiString MetafileStopped(const TMetafile& Metafile, const AnsiString& nf) {
    return "The metafile's drawing was stopped: " + Metafile.GetDrawStopReason() +
           " (the part drawn is kept): \"" + nf + "\"";
}

} // namespace Pximageio

void TPxImageIO::MergeMetafile(const AnsiString& nf, int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    if (!StartOperation(false)) return;
    if (Width == 0 || Height == 0) {
        DoFinishWork();
        return;
    }
    RunOperation(
        [&] {
            ReWrap();
            TMetafile metafile;
            AnsiString why;
            if (!Pximageio::ReadMetafileFile(metafile, nf, why)) {
                FProgress.SetAborting(why);
                return;
            }
            const TSize size = Pximageio::MetafileDrawSize(metafile, Width, Height);
            if (size.cx <= 0 || size.cy <= 0) {
                FProgress.SetAborting("The metafile has no size: \"" + nf + "\"");
                return;
            }
            metafile.SetTransparent(true);
            // The drawing is made in colour over a copy of the place it covers; an image of another
            // depth becomes a colour one first, so that the drawing lands.
            if (FWorking->GetPixelFormat() != px24RGB) FWorking->SetPixelFormat(px24RGB);
            TPxDibbitmap drawn;
            drawn.AllocateBits(size.cx, size.cy, 24);
            if (drawn.GetBits() == nullptr) {
                FProgress.SetAborting("No memory for a drawing of " + std::to_string(size.cx) + " x " +
                                      std::to_string(size.cy) + " pixels");
                return;
            }
            FWorking->CopyToTDibBitmap(&drawn, X, Y, size.cx, size.cy);
            const bool whole = Pximageio::DrawMetafileOn(metafile, drawn, nullptr);
            FWorking->MergeFromTDibBitmap(&drawn, X, Y);
            Update();
            if (!whole) FProgress.SetAborting(Pximageio::MetafileStopped(metafile, nf));
        },
        nullptr);
}

// ---------------------------------------------------------------------------------------------------
// HTTP

void TPxImageIO::LoadFromURL(const AnsiString& URL) {
    if (ReissueAsync([this, URL] { LoadFromURL(URL); })) return;
    FAborting.store(false);
    ResetProgress();
    Pxhttp::TPxHttpRequest request;
    switch (Pxhttp::PxParseURL(URL, request.URL)) {
    case Pxhttp::TPxURLCheck::NotHttp:
        Unavailable("Only \"http://\" addresses are loaded: \"" + URL + "\"");
        return;
    case Pxhttp::TPxURLCheck::NoPath:
        // Nothing to ask for is a failure too, not a silent end.
        Unavailable("The address names no picture on its host: \"" + URL + "\"");
        return;
    case Pxhttp::TPxURLCheck::UserInfo:
        // Sent as a host name, the user's name would be looked up as the host.
        // The password is not shown.
        Unavailable("Addresses with a user name and password are not loaded: \"http://" +
                    URL.substr(URL.find('@') + 1) + "\"");
        return;
    case Pxhttp::TPxURLCheck::Ok:
        break;
    }
    request.ProxyServer = FProxyServer;
    request.ProxyUserName = FProxyUserName;
    request.ProxyUserPassword = FProxyUserPassword;
    request.TimeoutMs = FURLTimeout;
    request.MaxBody = FURLMaxBody;
    // The download is the first part of the load: its progress goes out as the body arrives, and a
    // stop (WaitThreads(true), or a progress handler that sets Aborting) ends it between reads.
    FillProgress();
    request.Stopped = [this] { return FAborting.load(); };
    int32_t shown = -1;
    request.OnReceived = [&](uint64_t Received, uint64_t Length) {
        const int32_t percent = Length == 0 ? 100 : int32_t(Received * 100 / Length);
        if (percent == shown || !FProgress.OnProgress) return;
        shown = percent;
        FProgress.OnProgress(FProgress.Sender, percent);
    };
    Pxhttp::TPxHttpResponse reply;
    AnsiString error;
    if (!Pxhttp::PxHttpGet(request, reply, error)) {
        Unavailable(error);
        return;
    }
    if (reply.Status < 200 || reply.Status > 299) {
        Unavailable("HTTP: the server answered " + std::to_string(reply.Status) + " for \"" + URL + "\"");
        return;
    }
    TMemoryStream body;
    if (!reply.Body.empty()) body.WriteBuffer(reply.Body.data(), int64_t(reply.Body.size()));
    body.SetPosition(0);
    // A reply that is no picture (an error page sent with 200, a portal's login page) is named as such.
    if (Pximageio::FindStreamFormat(&body) == ioUnknown) {
        Unavailable(
            "HTTP: not an image: " + (reply.ContentType.empty() ? "no content type" : reply.ContentType) +
            ", " + std::to_string(reply.Body.size()) + " bytes from \"" + URL + "\"");
        return;
    }
    body.SetPosition(0);
    LoadFromStream(&body);
}

// ---------------------------------------------------------------------------------------------------
// Resolution

void TPxImageIO::AdjustDPI() {
    if (FWorking == nullptr) return;
    ReWrap();
    AdjustDPIOf(FWorking);
}

void TPxImageIO::AdjustDPIOf(TPxBitmap* Target) {
    std::unique_ptr<TPxBitmap> adjusted = Pxmio::AdjustFrameDPI(*Target, *FParams, FFilteredAdjustDPI);
    if (!adjusted) return;
    // The alpha channel follows by repeated pixels.
    std::unique_ptr<TPxBitmap> alpha;
    if (Target->GetHasAlphaChannel()) {
        alpha = std::make_unique<TPxBitmap>();
        alpha->Assign(Target->GetAlphaChannel());
    }
    Target->RemoveAlphaChannel();
    Target->Assign(adjusted.get());
    if (alpha) Pximageproc::_PxBmpStretchEx(alpha.get(), Target->GetAlphaChannel());
}
