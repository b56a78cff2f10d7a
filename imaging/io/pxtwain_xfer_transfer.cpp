// The transfers of images from an enabled source: image information, native,
// buffered-memory and file transfers of one image or of every pending image,
// and the ending of pending transfers.
#include "imaging/io/pxtwain_acquire.h"
#include "imaging/io/pxtwain_xfer.h"

#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pxutils.h"
#include "imaging/io/pximageio.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Pxtwain;

namespace Imscan {

namespace {

// A strip of an image whose size comes only with its end: the record as the
// source filled it and a copy of the bytes it wrote.
struct TKeptStrip {
    TW_IMAGEMEMXFER Xfer{};
    std::vector<uint8_t> Bytes;
};

// What one transfer routine is: its name in the trace and whether pages go to
// the per-page callback.
struct TXferKind {
    const char* Name;
    bool Multi;
};

void Trace(TPxTWConnection&, const AnsiString& Text) {
    PXTW_Trace(Text);
}

AnsiString Str(int64_t V) {
    return Sysutils::IntToStr(V);
}

// The state after a successful MSG_ENDXFER: more images pending or none.
void EndXfer(TPxTWConnection& C) {
    if (PXTW_DS(C, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &C.PendingXfers))
        C.State = C.PendingXfers.Count != 0 ? twsTransferReady : twsSourceEnabled;
}

// A failed or cancelled transfer is an error of the acquisition only when no
// source dialog lets the user try again.
void FailedTransfer(TPxTWConnection& C, int32_t State) {
    C.State = State;
    if (C.HideInterface) C.Error = true;
}

// A strip the bitmap cannot take ends the image: the caller's Aborting tells it
// no image came.
void Refuse(TPxTWConnection& C, const TXferKind& K) {
    Trace(C, AnsiString("  ") + K.Name + " : strip depth not supported, transfer ABORTED");
    if (C.Progress != nullptr)
        C.Progress->SetAborting("The scanner sent pixels of a depth that cannot be placed.");
    // The source is inside the image (state 7): MSG_ENDXFER ends it.
    C.State = twsTransferring;
    C.Error = true;
}

// A page the source gave no length or an impossible size for is dropped, and the connection's error
// says why; the pages pending after it are still asked for.
void DropPage(TPxTWConnection& C, const TXferKind& K, const std::string& Why) {
    Trace(C, AnsiString("  ") + K.Name + " : " + Why);
    C.Error = true;
    if (C.Settings != nullptr && C.Settings->OnError) C.Settings->OnError(TWCC_BADVALUE, Why);
}

double Resolution(TW_FIX32 V) {
    return Fix32ToFloat(V);
}

// The parameter record from the image information.
void FillParams(TIOParamsVals& P, const TW_IMAGEINFO& Info) {
    if (Info.BitsPerPixel >= 1 && Info.BitsPerPixel <= 8) {
        P.BitsPerSample = Info.BitsPerPixel;
        P.SamplesPerPixel = 1;
    } else if (Info.BitsPerPixel == 24) {
        P.BitsPerSample = 8;
        P.SamplesPerPixel = 3;
    }
    P.DpiX = int32_t(System::Round(Resolution(Info.XResolution)));
    P.DpiY = int32_t(System::Round(Resolution(Info.YResolution)));
    P.Width = Info.ImageWidth;
    P.Height = Info.ImageLength;
    P.ColorMap.clear();
}

// The image information step. Deferred: the source gives the size only at the
// end of the image. In multi-page mode a page bitmap of the size is made
// (Page), otherwise the connection's bitmap is prepared. False with Dropped
// when the size is one no page can have (reported; the image is not ended).
bool ImageInfo(TPxTWConnection& C, const TXferKind& K, TW_IMAGEINFO& Info, bool& Deferred,
               std::unique_ptr<TPxBitmap>* Page, bool& Dropped) {
    const AnsiString name = AnsiString(K.Name) + ".ImageInfo";
    Trace(C, name);
    Deferred = false;
    Dropped = false;
    try {
        Info = TW_IMAGEINFO{};
        if (!PXTW_DS(C, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &Info)) {
            PXTW_EndPendingXfers(C);
            Trace(C, name + " : not available!");
            return false;
        }
        // Palettes, planar samples and compressed strips cannot be placed: such
        // images come natively.
        if (C.TransferMode != pxtwFile &&
            (Info.PixelType > TWPT_RGB || Info.Planar != 0 || Info.Compression != 0))
            C.TransferMode = pxtwNative;
        if (!K.Multi && C.IOParams != nullptr) FillParams(*C.IOParams, Info);
        if (Info.ImageWidth < 0 || Info.ImageLength < 0) {
            Deferred = true;
            return true;
        }
        const auto impossible = [&] {
            Dropped = true;
            DropPage(C, K,
                     "The scanner gave a page of " + std::to_string(Info.ImageWidth) + " x " +
                         std::to_string(Info.ImageLength) + " pixels, which cannot be held: the page was dropped.");
            return false;
        };
        if (Info.ImageWidth == 0 || Info.ImageLength == 0) return impossible();
        const TPxPixelFormat format = Info.BitsPerPixel == 1 ? px1g : px24RGB;
        try {
            if (K.Multi) {
                *Page = std::make_unique<TPxBitmap>();
                (*Page)->Allocate(Info.ImageWidth, Info.ImageLength, format);
                C.Bitmap = Page->get();
            } else if (C.Bitmap != nullptr &&
                       (C.Bitmap->GetWidth() != Info.ImageWidth || C.Bitmap->GetHeight() != Info.ImageLength ||
                        C.Bitmap->GetPixelFormat() != format)) {
                C.Bitmap->Allocate(Info.ImageWidth, Info.ImageLength, format);
            }
        } catch (const std::exception&) {
            if (K.Multi) {
                Page->reset();
                C.Bitmap = nullptr;
            }
            return impossible();
        }
        Trace(C, "  " + name + " : end");
        return true;
    } catch (const std::exception&) {
        Trace(C, "  " + name + " : exception!");
        PXTW_EndPendingXfers(C);
        return false;
    }
}

// The text of CAP_CAPTION, empty when the source gives none.
AnsiString Caption(TPxTWConnection& C) {
    TW_CAPABILITY cap{CAP_CAPTION, TWON_ONEVALUE, nullptr};
    AnsiString text;
    if (PXTW_DS(C, DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap) && cap.hContainer != nullptr) {
        if (const auto* p = static_cast<const uint8_t*>(PXTW_MemLock(cap.hContainer))) {
            // A one-value of a string type: the item type, then the text (at most
            // TW_STR255) in place of the item.
            TW_UINT16 type = 0;
            std::memcpy(&type, p, sizeof(type));
            if (type >= TWTY_STR32 && type <= TWTY_STR255) {
                const auto* s = reinterpret_cast<const char*>(p + sizeof(type));
                text = AnsiString(s, strnlen(s, sizeof(TW_STR255) - 1));
            }
            PXTW_MemUnlock(cap.hContainer);
        }
        PXTW_MemFree(cap.hContainer);
    }
    return text;
}

void NativeTransfer(TPxTWConnection& C, const TXferKind& K, std::unique_ptr<TPxBitmap>* Page) {
    const AnsiString n = AnsiString("  ") + K.Name;
    Trace(C, n + " : Native transfer mode");
    TW_HANDLE dib = nullptr;
    PXTW_DS(C, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
    switch (C.ReturnCode) {
    case TWRC_XFERDONE: {
        Trace(C, n + " : TWRC_XFERDONE");
        // The picture carries its size: a page whose size was not given gets its
        // bitmap now.
        if (K.Multi && C.Bitmap == nullptr) {
            *Page = std::make_unique<TPxBitmap>();
            C.Bitmap = Page->get();
        }
        bool copied = false;
        if (dib != nullptr) {
            // The source made the block from the DIB's own header; its size is not
            // told.
            if (const void* p = PXTW_MemLock(dib)) {
                copied =
                    C.Bitmap != nullptr && Pximageproc::_CopyDIB2BitmapEx(p, C.Bitmap, nullptr, true) != 0;
                PXTW_MemUnlock(dib);
            }
            PXTW_MemFree(dib);
        }
        C.State = twsTransferring;
        C.Transferred = copied;
        break;
    }
    case TWRC_CANCEL:
        Trace(C, n + " : TWRC_CANCEL");
        C.CloseRequested = true;
        FailedTransfer(C, twsTransferring);
        break;
    case TWRC_FAILURE:
        Trace(C, n + " : TWRC_FAILURE");
        FailedTransfer(C, twsTransferReady);
        break;
    default:
        C.State = twsTransferReady;
        break;
    }
}

// The buffer of a buffered transfer: the size the source prefers, or a fixed
// one when it names none.
uint32_t BufferSize(TPxTWConnection& C, const TXferKind& K) {
    TW_SETUPMEMXFER setup{};
    const bool ok = PXTW_DS(C, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
    Trace(C, AnsiString("  ") + K.Name + (ok ? " : DAT_SETUPMEMXFER Ok" : " : DAT_SETUPMEMXFER FAILED!"));
    // Read by value: std::min takes references, and the packed structure's fields are not aligned.
    const uint32_t preferred = setup.Preferred;
    if (!ok || preferred == 0 || preferred == TWON_DONTCARE32) return DefaultMemXferBufferSize;
    return std::min(preferred, MaxMemXferBufferSize);
}

// The strips of one image. Deferred strips are kept and placed once the second
// image information gave the size. Returns false when a strip could not be
// placed.
bool BufferedTransfer(TPxTWConnection& C, const TXferKind& K, TW_IMAGEINFO& Info, bool Deferred,
                      std::unique_ptr<TPxBitmap>* Page, AnsiString& PageCaption) {
    const AnsiString n = AnsiString("  ") + K.Name;
    Trace(C, n + " : buffered transfer mode");
    const double step = C.Progress != nullptr && Info.ImageLength > 0 ? 100.0 / Info.ImageLength : 0;
    const uint32_t size = BufferSize(C, K);
    TW_HANDLE buffer = PXTW_MemAllocate(size);
    if (buffer == nullptr) {
        Trace(C, n + " : no transfer buffer");
        FailedTransfer(C, twsTransferReady);
        return true;
    }
    TScopeExit freeBuffer([&] { PXTW_MemFree(buffer); });
    std::vector<TKeptStrip> kept;
    uint64_t keptBytes = 0;
    bool haveOrigin = false;
    int64_t origin = 0;
    for (uint32_t request = 0;; ++request) {
        if (request == MaxStripRequests) {
            Trace(C, n + " : the image does not end, transfer ABORTED");
            FailedTransfer(C, twsTransferring);
            return true;
        }
        TW_IMAGEMEMXFER x{};
        x.Compression = TWON_DONTCARE16;
        x.BytesPerRow = x.Columns = x.Rows = x.XOffset = x.YOffset = x.BytesWritten = TWON_DONTCARE32;
        x.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_HANDLE, size, buffer};
        const bool ok = PXTW_DS(C, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &x);
        Trace(C, n + (ok ? " : DAT_IMAGEMEMXFER Ok" : " : DAT_IMAGEMEMXFER FAILED! (image terminated?)"));
        const TW_UINT16 rc = C.ReturnCode;
        if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) {
            Trace(C, n + (rc == TWRC_SUCCESS ? " : TWRC_SUCCESS begin" : " : TWRC_XFERDONE begin"));
            // The source is inside the image now: should a handler raise between strips, the
            // conversation is ended from the right state (MSG_ENDXFER, not MSG_RESET).
            C.State = twsTransferring;
            if (K.Multi && !haveOrigin) {
                haveOrigin = true;
                origin = x.YOffset;
            }
            if (Deferred) {
                const uint32_t written = x.BytesWritten; // a packed field: read by value
                const uint32_t bytes = std::min(written, size);
                keptBytes += bytes;
                if (keptBytes > MaxDeferredStripBytes) {
                    Refuse(C, K);
                    return false;
                }
                TKeptStrip s{x, {}};
                if (const auto* p = static_cast<const uint8_t*>(PXTW_MemLock(buffer))) {
                    s.Bytes.assign(p, p + bytes);
                    PXTW_MemUnlock(buffer);
                }
                kept.push_back(std::move(s));
            } else if (!CopyBuffer(C, C.Bitmap, Info, true, x, buffer, size, origin)) {
                Refuse(C, K);
                return false;
            }
            if (rc == TWRC_XFERDONE) {
                PageCaption = Caption(C);
                if (!K.Multi && C.IOParams != nullptr) C.IOParams->FileName = PageCaption;
                C.State = twsTransferring;
                C.Transferred = true;
                if (Deferred) {
                    // The size is asked while the image is still being transferred (state 7): a source
                    // answers it there and refuses it once MSG_ENDXFER has moved it on to the next image
                    // or to no image. The image is ended by the caller afterwards.
                    bool again = false, dropped = false;
                    if (!ImageInfo(C, K, Info, again, Page, dropped) || again || C.Bitmap == nullptr) {
                        // The image is ended by the caller; the pages after it are still asked for.
                        if (again) DropPage(C, K, "The scanner never gave the length of a page: the page was dropped.");
                        C.Transferred = false;
                        return true;
                    }
                    for (TKeptStrip& s : kept)
                        if (!CopyBuffer(C, C.Bitmap, Info, false, s.Xfer, s.Bytes.data(), s.Bytes.size(),
                                        origin)) {
                            C.Transferred = false;
                            Refuse(C, K);
                            return false;
                        }
                }
                return true;
            }
            Trace(C, n + " : TWRC_SUCCESS or TWRC_XFERDONE end");
        } else if (rc == TWRC_FAILURE) {
            Trace(C, n + " : TWRC_FAILURE");
            FailedTransfer(C, twsTransferReady);
            return true;
        } else if (rc == TWRC_CANCEL) {
            Trace(C, n + " : TWRC_CANCEL");
            C.CloseRequested = true;
            FailedTransfer(C, twsTransferring);
            return true;
        }
        if (C.Progress != nullptr && C.Progress->OnProgress) {
            const int64_t y = int64_t(x.YOffset) - origin + int64_t(x.Rows);
            C.Progress->OnProgress(C.Progress->Sender, int32_t(System::Trunc(double(y) * step)));
            if (!K.Multi && C.Progress->IsAborting()) {
                FailedTransfer(C, twsTransferring);
                return true;
            }
        }
    }
}

// The file formats the system reads from a source; any other is asked for as
// BMP.
TW_UINT16 ReadableFormat(TW_UINT16 Format) {
    return Format == TWFF_TIFF || Format == TWFF_BMP || Format == TWFF_JFIF || Format == TWFF_PNG ? Format
                                                                                                  : TWFF_BMP;
}

// Hands the page in C.Bitmap to the per-page callback. The callback finds the page's size, depth,
// resolution and caption in the record it is handed (the connection's, or one of the page's own); a
// record it hands back instead gets them too. What the callback raises (an application's handler) goes
// to the reporting point, not through the transfer and the loop that runs it; false then.
bool DeliverPage(TPxTWConnection& C, const TW_IMAGEINFO& Info, const AnsiString& Caption) {
    TIOParamsVals pageInfo(nullptr);
    TIOParamsVals* filled = C.IOParams != nullptr ? C.IOParams : &pageInfo;
    FillParams(*filled, Info);
    filled->FileName = Caption;
    if (!C.MultiCallBack) return true;
    TIOParamsVals* params = filled;
    if (!Controls::Reported(C.ProxyControl, [&] { C.MultiCallBack(C.Bitmap, params); })) return false;
    if (params != nullptr && params != filled) PXTW_CopyPageInfo(*filled, *params);
    return true;
}

void FileTransfer(TPxTWConnection& C, const TXferKind& K, std::unique_ptr<TPxBitmap>* Page) {
    const AnsiString n = AnsiString("  ") + K.Name;
    Trace(C, n + " : File transfer mode");
    // A private temporary file, removed once it has been read.
    const AnsiString file = Sysutils::GetTempFileName(Sysutils::GetTempPath(), "pxtwain");
    TScopeExit removeFile([&] {
        if (!file.empty()) Sysutils::DeleteFile(file);
    });
    TW_SETUPFILEXFER setup{};
    PXTW_DS(C, DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &setup);
    if (file.empty() || file.size() >= sizeof(setup.FileName)) {
        Trace(C, n + " : no temporary file");
        FailedTransfer(C, twsTransferReady);
        return;
    }
    std::memset(setup.FileName, 0, sizeof(setup.FileName));
    std::memcpy(setup.FileName, file.data(), file.size());
    setup.Format = ReadableFormat(setup.Format);
    setup.VRefNum = 0;
    PXTW_DS(C, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
    PXTW_DS(C, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
    switch (C.ReturnCode) {
    case TWRC_XFERDONE: {
        if (K.Multi && C.Bitmap == nullptr) {
            *Page = std::make_unique<TPxBitmap>();
            C.Bitmap = Page->get();
        }
        TPxImageIO io(nullptr);
        io.SetAttachedPxBitmap(C.Bitmap);
        io.LoadFromFileFormat(file, Pximageio::FindFileFormat(file, false));
        C.State = twsTransferring;
        C.Transferred = !io.GetAborting();
        break;
    }
    case TWRC_CANCEL:
        C.CloseRequested = true;
        FailedTransfer(C, twsTransferring);
        break;
    case TWRC_FAILURE:
        FailedTransfer(C, twsTransferReady);
        break;
    default:
        C.State = twsTransferReady;
        break;
    }
}

// One image by the connection's transfer mode. False when a strip could not be
// placed.
bool TransferByMode(TPxTWConnection& C, const TXferKind& K, TW_IMAGEINFO& Info, bool Deferred,
                    std::unique_ptr<TPxBitmap>* Page, AnsiString& PageCaption) {
    switch (C.TransferMode) {
    case pxtwBuffered:
        return BufferedTransfer(C, K, Info, Deferred, Page, PageCaption);
    case pxtwFile:
        FileTransfer(C, K, Page);
        return true;
    default:
        NativeTransfer(C, K, Page);
        return true;
    }
}

} // namespace

bool CopyBuffer(TPxTWConnection& C, TPxBitmap* Bitmap, const TW_IMAGEINFO& Info, bool Lock,
                const TW_IMAGEMEMXFER& Strip, void* Buffer, size_t BufferSize, int64_t YOrigin) {
    Trace(C, "CopyBuffer compression=" + Str(Strip.Compression) + " BytesPerRow=" + Str(Strip.BytesPerRow) +
                 " Columns=" + Str(Strip.Columns) + " Rows=" + Str(Strip.Rows) +
                 " XOffset=" + Str(Strip.XOffset) + " YOffset=" + Str(Strip.YOffset) +
                 " BytesWritten=" + Str(Strip.BytesWritten));
    const TPxTWStrip s{Strip.BytesPerRow, Strip.Columns, Strip.Rows, Strip.XOffset,
                       int64_t(Strip.YOffset) - YOrigin};
    bool placed = false;
    if (Lock) {
        if (const auto* p = static_cast<const uint8_t*>(PXTW_MemLock(Buffer))) {
            placed =
                PlaceStrip(Bitmap, Info.BitsPerPixel, s, p, std::min<size_t>(Strip.BytesWritten, BufferSize));
            PXTW_MemUnlock(Buffer);
        }
    } else {
        placed = PlaceStrip(Bitmap, Info.BitsPerPixel, s, static_cast<const uint8_t*>(Buffer),
                            std::min<size_t>(Strip.BytesWritten, BufferSize));
    }
    Trace(C, placed ? "CopyBuffer : Ok" : "CopyBuffer : not placed");
    return placed;
}

void PXTW_CopyPageInfo(const TIOParamsVals& From, TIOParamsVals& To) {
    To.BitsPerSample = From.BitsPerSample;
    To.SamplesPerPixel = From.SamplesPerPixel;
    To.DpiX = From.DpiX;
    To.DpiY = From.DpiY;
    To.Width = From.Width;
    To.Height = From.Height;
    To.ColorMap = From.ColorMap;
    To.FileName = From.FileName;
}

bool PXTW_EndPendingXfers(TPxTWConnection& C) {
    C.CloseRequested = true;
    if (C.State == twsTransferring) EndXfer(C);
    if (C.State == twsTransferReady && PXTW_DS(C, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &C.PendingXfers))
        C.State = twsSourceEnabled;
    PXTW_EmptyMessageQueue(C);
    return C.State <= twsSourceEnabled;
}

void PXTW_XferReady(TPxTWConnection& C) {
    const TXferKind k{"PXTW_XferReady", false};
    Trace(C, "PXTW_XferReady");
    TW_IMAGEINFO info{};
    bool deferred = false, dropped = false;
    if (!ImageInfo(C, k, info, deferred, nullptr, dropped)) {
        C.Error = true;
        if (dropped) PXTW_EndPendingXfers(C);
        Trace(C, "PXTW_XferReady : ABORTED, image info not available!");
        return;
    }
    AnsiString caption;
    TransferByMode(C, k, info, deferred, nullptr, caption);
    C.CloseRequested = true;
    PXTW_EndPendingXfers(C);
    Trace(C, "  PXTW_XferReady : end");
}

void PXTW_XferReadyMulti(TPxTWConnection& C) {
    const TXferKind k{"PXTW_XferReadyMulti", true};
    Trace(C, "PXTW_XferReadyMulti");
    int32_t failedAttempts = 0;
    // The acquisition brought something when a page reached the callback, whatever became of the
    // pages after it.
    int32_t delivered = 0;
    TScopeExit result([&] { C.Transferred = delivered > 0; });
    for (;;) {
        Trace(C, "  PXTW_XferReadyMulti : getting another image");
        if (C.Progress != nullptr && C.Progress->IsAborting()) {
            PXTW_EndPendingXfers(C);
            return;
        }
        // The page's bitmap lives for this page only; the connection never points
        // at a freed one.
        std::unique_ptr<TPxBitmap> page;
        C.Bitmap = nullptr;
        TScopeExit forgetPage([&] { C.Bitmap = nullptr; });
        TW_IMAGEINFO info{};
        bool deferred = false, dropped = false;
        if (!ImageInfo(C, k, info, deferred, &page, dropped)) {
            C.Error = true;
            if (dropped) {
                // The source holds the page in state 6: MSG_ENDXFER discards it, and the next is asked for.
                C.Bitmap = nullptr;
                EndXfer(C);
                if (C.State == twsTransferReady) continue;
                C.CloseRequested = true;
                PXTW_EndPendingXfers(C);
                return;
            }
            Trace(C, "PXTW_XferReadyMulti : ABORTED, image info not available!");
            return;
        }
        C.Transferred = false;
        AnsiString caption;
        if (!TransferByMode(C, k, info, deferred, &page, caption)) {
            C.CloseRequested = true;
            PXTW_EndPendingXfers(C);
            Trace(C, "  PXTW_XferReadyMulti : end");
            return;
        }
        // Only a page that arrived goes to the callback, in a bitmap that exists.
        if (C.Transferred && C.Bitmap != nullptr) {
            failedAttempts = 0;
            if (C.Bitmap->GetPixelFormat() == px1g && C.Invert1Bit) Pximageproc::_Negative1BitEx(C.Bitmap);
            if (!DeliverPage(C, info, caption)) {
                Trace(C, "  PXTW_XferReadyMulti : the page callback failed, transfers ended");
                PXTW_EndPendingXfers(C);
                return;
            }
            ++delivered;
            if (C.CloseRequestedBySource) {
                // The connection is to end: the pages still pending are not asked for.
                PXTW_EndPendingXfers(C);
                Trace(C, "  PXTW_XferReadyMulti : end");
                return;
            }
        } else if (C.State == twsTransferReady && ++failedAttempts >= MaxFailedPageAttempts) {
            // The source keeps failing the same page: asking again would never end.
            Trace(C, "  PXTW_XferReadyMulti : the page keeps failing, transfers ended");
            C.CloseRequested = true;
            PXTW_EndPendingXfers(C);
            return;
        }
        if (C.State == twsTransferring) EndXfer(C);
        if (C.State != twsTransferReady) {
            C.CloseRequested = true;
            PXTW_EndPendingXfers(C);
            Trace(C, "  PXTW_XferReadyMulti : end");
            return;
        }
    }
}

void PXTW_InstallXferHooks() {
    TPxTWHooks& h = PXTW_Hooks();
    h.XferReady = PXTW_XferReady;
    h.XferReadyMulti = PXTW_XferReadyMulti;
    h.AbortAllPendingXfers = PXTW_EndPendingXfers;
}

} // namespace Imscan
