// The scripted source manager of the tests (see faketwain.h).
#include "tests/imaging/io/faketwain/faketwain.h"

#include "imaging/io/pxtwain_defs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Pxtwain;

namespace {

struct TScript {
    uint16_t DAT, MSG, ReturnCode, Condition;
    int32_t Count;
};

struct TFake {
    std::recursive_mutex Lock;
    std::vector<TW_IDENTITY> Sources;
    size_t DefaultSource = 0;
    size_t Enumerated = 0;
    std::vector<TScript> Scripts;
    std::vector<uint16_t> Events;
    std::vector<TFakeTwainTriplet> Triplets;
    int State = 2;
    TW_UINT16 Condition = TWCC_SUCCESS;
    TW_IDENTITY Opened{};
    TW_IDENTITY App{};
    std::string OpenedName;
    TWAINCALLBACKPROC Callback = nullptr;
    // The image.
    int32_t Width = 0, Height = 0;
    int16_t BitsPerPixel = 24, PixelType = TWPT_RGB;
    std::vector<uint8_t> Rows;
    uint32_t BytesPerRow = 0, RowsPerStrip = 1, NextRow = 0;
    // MSG_XFERREADY events sent whose transfer has not begun: the next image triplet in state 5
    // starts one (state 6), as a source that signalled a ready transfer does.
    int32_t ReadyPending = 0;
    // Images each MSG_XFERREADY makes ready, and those of the current one not yet ended.
    int32_t PagesPerReady = 1;
    int32_t PagesLeft = 0;
};

TFake& Fake() {
    static TFake f;
    return f;
}

TW_HANDLE MemAllocate(TW_UINT32 Size) {
    return std::calloc(1, Size == 0 ? 1 : Size);
}
void MemFree(TW_HANDLE Handle) {
    std::free(Handle);
}
TW_MEMREF MemLock(TW_HANDLE Handle) {
    return Handle;
}
void MemUnlock(TW_HANDLE) {}

TW_UINT16 Fail(TFake& f, TW_UINT16 Condition) {
    f.Condition = Condition;
    return TWRC_FAILURE;
}

// Calls the application's callback with each message from a thread of the source's own, as a source
// does.
void Deliver(TFake& f, const std::vector<uint16_t>& Events) {
    if (f.Callback == nullptr || Events.empty()) return;
    for (uint16_t m : Events)
        if (m == MSG_XFERREADY) ++f.ReadyPending;
    TWAINCALLBACKPROC cb = f.Callback;
    TW_IDENTITY source = f.Opened;
    TW_IDENTITY app = f.App;
    std::thread t([&] {
        for (uint16_t m : Events)
            cb(&source, &app, DG_CONTROL, DAT_NULL, m, nullptr);
    });
    t.join();
}

TW_UINT16 Identity(TFake& f, TW_IDENTITY* Origin, TW_UINT16 Msg, TW_IDENTITY* Id) {
    if (Id == nullptr) return Fail(f, TWCC_BADVALUE);
    switch (Msg) {
    case MSG_GETFIRST:
        f.Enumerated = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        if (f.Enumerated >= f.Sources.size()) return TWRC_ENDOFLIST;
        *Id = f.Sources[f.Enumerated++];
        return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
    case MSG_USERSELECT:
        if (f.Sources.empty()) return Fail(f, TWCC_NODS);
        *Id = f.Sources[f.DefaultSource];
        return TWRC_SUCCESS;
    case MSG_OPENDS: {
        if (f.State != 3) return Fail(f, TWCC_SEQERROR);
        const TW_IDENTITY* found = nullptr;
        if (Id->ProductName[0] == 0 && Id->Id == 0) {
            if (!f.Sources.empty()) found = &f.Sources[f.DefaultSource];
        } else {
            for (const TW_IDENTITY& s : f.Sources)
                if (std::strncmp(s.ProductName, Id->ProductName, sizeof(TW_STR32)) == 0) found = &s;
        }
        if (found == nullptr) return Fail(f, TWCC_NODS);
        *Id = *found;
        f.Opened = *found;
        f.OpenedName = found->ProductName;
        f.State = 4;
        (void)Origin;
        return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
        if (f.State != 4) return Fail(f, TWCC_SEQERROR);
        f.State = 3;
        f.Callback = nullptr;
        return TWRC_SUCCESS;
    default:
        return Fail(f, TWCC_BADPROTOCOL);
    }
}

TW_UINT16 MemXfer(TFake& f, TW_IMAGEMEMXFER* X) {
    if (f.State != 6 && f.State != 7) return Fail(f, TWCC_SEQERROR);
    f.State = 7;
    const uint32_t room = f.BytesPerRow == 0 ? 0 : X->Memory.Length / f.BytesPerRow;
    const uint32_t rows = std::min({f.RowsPerStrip, room, static_cast<uint32_t>(f.Height) - f.NextRow});
    X->Compression = TWCP_NONE;
    X->BytesPerRow = f.BytesPerRow;
    X->Columns = static_cast<TW_UINT32>(f.Width);
    X->Rows = rows;
    X->XOffset = 0;
    X->YOffset = f.NextRow;
    X->BytesWritten = rows * f.BytesPerRow;
    if (X->Memory.TheMem != nullptr && rows > 0)
        std::memcpy(X->Memory.TheMem, f.Rows.data() + static_cast<size_t>(f.NextRow) * f.BytesPerRow,
                    X->BytesWritten);
    f.NextRow += rows;
    return f.NextRow >= static_cast<uint32_t>(f.Height) ? TWRC_XFERDONE : TWRC_SUCCESS;
}

TW_UINT16 Control(TFake& f, TW_IDENTITY* Origin, TW_UINT16 DAT, TW_UINT16 Msg, TW_MEMREF Data) {
    switch (DAT) {
    case DAT_PARENT:
        if (Msg == MSG_OPENDSM) {
            if (f.State != 2) return Fail(f, TWCC_SEQERROR);
            f.State = 3;
            if (Origin->Id == 0) Origin->Id = 100;
            if ((Origin->SupportedGroups & DF_APP2) != 0) Origin->SupportedGroups |= DF_DSM2;
            return TWRC_SUCCESS;
        }
        if (Msg == MSG_CLOSEDSM) {
            if (f.State != 3) return Fail(f, TWCC_SEQERROR);
            f.State = 2;
            return TWRC_SUCCESS;
        }
        return Fail(f, TWCC_BADPROTOCOL);
    case DAT_ENTRYPOINT: {
        auto* ep = static_cast<TW_ENTRYPOINT*>(Data);
        ep->DSM_Entry = nullptr;
        ep->DSM_MemAllocate = MemAllocate;
        ep->DSM_MemFree = MemFree;
        ep->DSM_MemLock = MemLock;
        ep->DSM_MemUnlock = MemUnlock;
        return TWRC_SUCCESS;
    }
    case DAT_IDENTITY:
        return Identity(f, Origin, Msg, static_cast<TW_IDENTITY*>(Data));
    case DAT_STATUS: {
        auto* s = static_cast<TW_STATUS*>(Data);
        s->ConditionCode = f.Condition;
        s->Data = 0;
        f.Condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    case DAT_CALLBACK:
        f.Callback = reinterpret_cast<TWAINCALLBACKPROC>(static_cast<TW_CALLBACK*>(Data)->CallBackProc);
        return TWRC_SUCCESS;
    case DAT_USERINTERFACE:
        if (Msg == MSG_ENABLEDS) {
            if (f.State != 4) return Fail(f, TWCC_SEQERROR);
            f.State = 5;
            f.NextRow = 0;
            f.App = *Origin;
            Deliver(f, f.Events);
            return TWRC_SUCCESS;
        }
        if (Msg == MSG_DISABLEDS) {
            if (f.State != 5) return Fail(f, TWCC_SEQERROR);
            f.State = 4;
            return TWRC_SUCCESS;
        }
        return Fail(f, TWCC_BADPROTOCOL);
    case DAT_SETUPMEMXFER: {
        auto* s = static_cast<TW_SETUPMEMXFER*>(Data);
        s->MinBufSize = f.BytesPerRow;
        s->MaxBufSize = f.BytesPerRow * f.RowsPerStrip;
        s->Preferred = f.BytesPerRow * f.RowsPerStrip;
        return TWRC_SUCCESS;
    }
    case DAT_PENDINGXFERS: {
        auto* p = static_cast<TW_PENDINGXFERS*>(Data);
        p->Count = 0;
        if (Msg == MSG_ENDXFER && (f.State == 6 || f.State == 7)) {
            // The next pending image starts from its first row.
            f.PagesLeft = std::max(f.PagesLeft - 1, 0);
            p->Count = static_cast<TW_UINT16>(f.PagesLeft);
            f.State = f.PagesLeft > 0 ? 6 : 5;
            f.NextRow = 0;
            return TWRC_SUCCESS;
        }
        if (Msg == MSG_RESET && f.State == 6) {
            f.PagesLeft = 0;
            f.State = 5;
            return TWRC_SUCCESS;
        }
        return Fail(f, TWCC_SEQERROR);
    }
    case DAT_EVENT:
        return TWRC_NOTDSEVENT;
    default:
        return Fail(f, TWCC_CAPUNSUPPORTED);
    }
}

TW_UINT16 Image(TFake& f, TW_UINT16 DAT, TW_MEMREF Data) {
    if (f.State == 5 && f.ReadyPending > 0) {
        --f.ReadyPending;
        f.State = 6;
        f.NextRow = 0;
        f.PagesLeft = f.PagesPerReady;
    }
    switch (DAT) {
    case DAT_IMAGEINFO: {
        if (f.State != 6) return Fail(f, TWCC_SEQERROR);
        auto* ii = static_cast<TW_IMAGEINFO*>(Data);
        *ii = TW_IMAGEINFO{};
        ii->XResolution = FloatToFix32(300);
        ii->YResolution = FloatToFix32(300);
        ii->ImageWidth = f.Width;
        ii->ImageLength = f.Height;
        ii->BitsPerPixel = f.BitsPerPixel;
        ii->SamplesPerPixel = f.BitsPerPixel == 24 ? 3 : 1;
        ii->BitsPerSample[0] = f.BitsPerPixel == 24 ? 8 : f.BitsPerPixel;
        ii->PixelType = f.PixelType;
        return TWRC_SUCCESS;
    }
    case DAT_IMAGEMEMXFER:
        return MemXfer(f, static_cast<TW_IMAGEMEMXFER*>(Data));
    default:
        return Fail(f, TWCC_BADPROTOCOL);
    }
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest,
                                                           TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 Msg,
                                                           TW_MEMREF pData) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.Triplets.push_back({DG, DAT, Msg, pDest != nullptr ? 1 : 0});
    if (pOrigin == nullptr) return TWRC_FAILURE;
    TScript* script = nullptr;
    for (TScript& s : f.Scripts)
        if (s.DAT == DAT && s.MSG == Msg && s.Count != 0) {
            script = &s;
            break;
        }
    if (script != nullptr && script->Count > 0) --script->Count;
    TW_UINT16 rc = TWRC_FAILURE;
    // A scripted failure does nothing; any other scripted code is answered after the operation ran.
    if (script == nullptr || script->ReturnCode != TWRC_FAILURE) {
        if (DAT != DAT_STATUS) f.Condition = TWCC_SUCCESS;
        if ((DG & DG_CONTROL) != 0)
            rc = Control(f, pOrigin, DAT, Msg, pData);
        else if ((DG & DG_IMAGE) != 0)
            rc = Image(f, DAT, pData);
        else
            rc = Fail(f, TWCC_BADPROTOCOL);
    }
    if (script == nullptr) return rc;
    f.Condition = script->Condition;
    return script->ReturnCode;
}

__attribute__((visibility("default"))) void FakeTwain_Reset() {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.Sources.clear();
    f.DefaultSource = 0;
    f.Scripts.clear();
    f.Events.clear();
    f.Triplets.clear();
    f.State = 2;
    f.Condition = TWCC_SUCCESS;
    f.Opened = TW_IDENTITY{};
    f.OpenedName.clear();
    f.Callback = nullptr;
    f.ReadyPending = 0;
    f.PagesPerReady = 1;
    f.PagesLeft = 0;
    f.Width = f.Height = 0;
    f.Rows.clear();
}

__attribute__((visibility("default"))) void FakeTwain_AddSource(const char* ProductName, int32_t Default) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    TW_IDENTITY id{};
    id.Id = static_cast<TW_UINT32>(f.Sources.size() + 1);
    std::strncpy(id.ProductName, ProductName, sizeof(TW_STR32) - 1);
    std::strncpy(id.Manufacturer, "Kelvor tests", sizeof(TW_STR32) - 1);
    id.ProtocolMajor = 2;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
    if (Default != 0) f.DefaultSource = f.Sources.size();
    f.Sources.push_back(id);
}

__attribute__((visibility("default"))) void FakeTwain_Script(uint16_t DAT, uint16_t MSG, uint16_t ReturnCode,
                                                             uint16_t Condition, int32_t Count) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.Scripts.push_back({DAT, MSG, ReturnCode, Condition, Count});
}

__attribute__((visibility("default"))) void FakeTwain_SetEvents(const uint16_t* Messages, int32_t Count) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.Events.assign(Messages, Messages + std::max(Count, 0));
}

__attribute__((visibility("default"))) void FakeTwain_SetImage(int32_t Width, int32_t Height,
                                                               int16_t BitsPerPixel, int16_t PixelType,
                                                               const uint8_t* Rows, uint32_t BytesPerRow,
                                                               uint32_t RowsPerStrip) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.Width = Width;
    f.Height = Height;
    f.BitsPerPixel = BitsPerPixel;
    f.PixelType = PixelType;
    f.BytesPerRow = BytesPerRow;
    f.RowsPerStrip = std::max<uint32_t>(RowsPerStrip, 1);
    const size_t n = static_cast<size_t>(std::max(Height, 0)) * BytesPerRow;
    f.Rows.assign(Rows, Rows + (Rows != nullptr ? n : 0));
    f.Rows.resize(n);
}

__attribute__((visibility("default"))) void FakeTwain_SetPendingPages(int32_t Count) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.PagesPerReady = std::max(Count, 1);
}

__attribute__((visibility("default"))) int32_t FakeTwain_SendEvent(uint16_t Message) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    if (f.Callback == nullptr || f.State < 5) return 0;
    Deliver(f, {Message});
    return 1;
}

__attribute__((visibility("default"))) int32_t FakeTwain_TripletCount() {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    return static_cast<int32_t>(f.Triplets.size());
}

__attribute__((visibility("default"))) TFakeTwainTriplet FakeTwain_Triplet(int32_t Index) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    if (Index < 0 || static_cast<size_t>(Index) >= f.Triplets.size()) return {};
    return f.Triplets[static_cast<size_t>(Index)];
}

__attribute__((visibility("default"))) const char* FakeTwain_OpenedSource() {
    return Fake().OpenedName.c_str();
}
}
