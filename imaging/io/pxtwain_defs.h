// Kelvor image I/O: the scanner protocol as the source manager speaks it (TWAIN 1.9 triplets with the
// version 2 additions a Linux source manager needs: DF_APP2, DAT_ENTRYPOINT and DAT_CALLBACK), and the
// record of one conversation with the source manager.
//
// The structures keep the protocol's Linux layout: two-byte packing (the identity is 156 bytes), 32-bit
// integers of 32 bits and pointers of the machine's size. The source manager and the sources are
// separate libraries that read these records as they stand, so nothing here may be reordered.
#pragma once

#include "platform/rtl/messages.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TPxBitmap;
class TIOParamsVals;
class TPxTWainParams;
class TPxProxyWin;
struct TProgressRec;

namespace Pxtwain {

// --- Basic types ---------------------------------------------------------------------------------

using TW_INT8 = int8_t;
using TW_INT16 = int16_t;
using TW_INT32 = int32_t;
using TW_UINT8 = uint8_t;
using TW_UINT16 = uint16_t;
using TW_UINT32 = uint32_t;
using TW_BOOL = uint16_t;
using TW_HANDLE = void*;
using TW_MEMREF = void*;
using TW_STR32 = char[34];
using TW_STR64 = char[66];
using TW_STR128 = char[130];
using TW_STR255 = char[256];

#pragma pack(push, 2)

// A fixed-point number: Whole + Frac / 65536.
struct TW_FIX32 {
    TW_INT16 Whole = 0;
    TW_UINT16 Frac = 0;
};

struct TW_FRAME {
    TW_FIX32 Left, Top, Right, Bottom;
};

struct TW_VERSION {
    TW_UINT16 MajorNum;
    TW_UINT16 MinorNum;
    TW_UINT16 Language;
    TW_UINT16 Country;
    TW_STR32 Info;
};

struct TW_IDENTITY {
    TW_UINT32 Id;
    TW_VERSION Version;
    TW_UINT16 ProtocolMajor;
    TW_UINT16 ProtocolMinor;
    TW_UINT32 SupportedGroups;
    TW_STR32 Manufacturer;
    TW_STR32 ProductFamily;
    TW_STR32 ProductName;
};

struct TW_USERINTERFACE {
    TW_BOOL ShowUI;
    TW_BOOL ModalUI;
    TW_HANDLE hParent;
};

struct TW_IMAGEINFO {
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    TW_INT32 ImageWidth;
    TW_INT32 ImageLength;
    TW_INT16 SamplesPerPixel;
    TW_INT16 BitsPerSample[8];
    TW_INT16 BitsPerPixel;
    TW_BOOL Planar;
    TW_INT16 PixelType;
    TW_UINT16 Compression;
};

struct TW_IMAGELAYOUT {
    TW_FRAME Frame;
    TW_UINT32 DocumentNumber;
    TW_UINT32 PageNumber;
    TW_UINT32 FrameNumber;
};

struct TW_SETUPMEMXFER {
    TW_UINT32 MinBufSize;
    TW_UINT32 MaxBufSize;
    TW_UINT32 Preferred;
};

struct TW_MEMORY {
    TW_UINT32 Flags;
    TW_UINT32 Length;
    TW_MEMREF TheMem;
};

struct TW_IMAGEMEMXFER {
    TW_UINT16 Compression;
    TW_UINT32 BytesPerRow;
    TW_UINT32 Columns;
    TW_UINT32 Rows;
    TW_UINT32 XOffset;
    TW_UINT32 YOffset;
    TW_UINT32 BytesWritten;
    TW_MEMORY Memory;
};

struct TW_SETUPFILEXFER {
    TW_STR255 FileName;
    TW_UINT16 Format;
    TW_INT16 VRefNum;
};

struct TW_PENDINGXFERS {
    TW_UINT16 Count;
    TW_UINT32 EOJ;
};

struct TW_EVENT {
    TW_MEMREF pEvent;
    TW_UINT16 TWMessage;
};

struct TW_CAPABILITY {
    TW_UINT16 Cap;
    TW_UINT16 ConType;
    TW_HANDLE hContainer;
};

// Containers of a capability value; the item lists run past the declared element (ItemType gives the
// size of each item).
struct TW_ONEVALUE {
    TW_UINT16 ItemType;
    TW_UINT32 Item;
};

struct TW_ENUMERATION {
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    TW_UINT32 CurrentIndex;
    TW_UINT32 DefaultIndex;
    TW_UINT8 ItemList[1];
};

struct TW_RANGE {
    TW_UINT16 ItemType;
    TW_UINT32 MinValue;
    TW_UINT32 MaxValue;
    TW_UINT32 StepSize;
    TW_UINT32 DefaultValue;
    TW_UINT32 CurrentValue;
};

struct TW_ARRAY {
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    TW_UINT8 ItemList[1];
};

struct TW_STATUS {
    TW_UINT16 ConditionCode;
    TW_UINT16 Data;
};

// The source manager's entry and memory functions.
using DSMENTRYPROC = TW_UINT16 (*)(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                   TW_UINT16 Msg, TW_MEMREF pData);
using DSM_MEMALLOCATE = TW_HANDLE (*)(TW_UINT32 Size);
using DSM_MEMFREE = void (*)(TW_HANDLE Handle);
using DSM_MEMLOCK = TW_MEMREF (*)(TW_HANDLE Handle);
using DSM_MEMUNLOCK = void (*)(TW_HANDLE Handle);
// What a source calls to tell the application about an event (DAT_CALLBACK).
using TWAINCALLBACKPROC = TW_UINT16 (*)(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                        TW_UINT16 Msg, TW_MEMREF pData);

struct TW_ENTRYPOINT {
    TW_UINT32 Size;
    DSMENTRYPROC DSM_Entry;
    DSM_MEMALLOCATE DSM_MemAllocate;
    DSM_MEMFREE DSM_MemFree;
    DSM_MEMLOCK DSM_MemLock;
    DSM_MEMUNLOCK DSM_MemUnlock;
};

struct TW_CALLBACK {
    TW_MEMREF CallBackProc;
    TW_UINT32 RefCon;
    TW_INT16 Message;
};

#pragma pack(pop)

static_assert(sizeof(TW_IDENTITY) == 156);
static_assert(sizeof(TW_FIX32) == 4);
static_assert(sizeof(TW_ONEVALUE) == 6);
static_assert(sizeof(TW_STATUS) == 4);
static_assert(offsetof(TW_IMAGEMEMXFER, Memory) == 26);

// --- Constants -----------------------------------------------------------------------------------

// Data groups.
constexpr TW_UINT32 DG_CONTROL = 0x0001;
constexpr TW_UINT32 DG_IMAGE = 0x0002;
constexpr TW_UINT32 DF_DSM2 = 0x10000000;
constexpr TW_UINT32 DF_APP2 = 0x20000000;
constexpr TW_UINT32 DF_DS2 = 0x40000000;

// Data argument types.
constexpr TW_UINT16 DAT_NULL = 0x0000;
constexpr TW_UINT16 DAT_CAPABILITY = 0x0001;
constexpr TW_UINT16 DAT_EVENT = 0x0002;
constexpr TW_UINT16 DAT_IDENTITY = 0x0003;
constexpr TW_UINT16 DAT_PARENT = 0x0004;
constexpr TW_UINT16 DAT_PENDINGXFERS = 0x0005;
constexpr TW_UINT16 DAT_SETUPMEMXFER = 0x0006;
constexpr TW_UINT16 DAT_SETUPFILEXFER = 0x0007;
constexpr TW_UINT16 DAT_STATUS = 0x0008;
constexpr TW_UINT16 DAT_USERINTERFACE = 0x0009;
constexpr TW_UINT16 DAT_CALLBACK = 0x0010;
constexpr TW_UINT16 DAT_IMAGEINFO = 0x0101;
constexpr TW_UINT16 DAT_IMAGELAYOUT = 0x0102;
constexpr TW_UINT16 DAT_IMAGEMEMXFER = 0x0103;
constexpr TW_UINT16 DAT_IMAGENATIVEXFER = 0x0104;
constexpr TW_UINT16 DAT_IMAGEFILEXFER = 0x0105;
constexpr TW_UINT16 DAT_ENTRYPOINT = 0x0403;

// Messages.
constexpr TW_UINT16 MSG_NULL = 0x0000;
constexpr TW_UINT16 MSG_GET = 0x0001;
constexpr TW_UINT16 MSG_GETCURRENT = 0x0002;
constexpr TW_UINT16 MSG_GETDEFAULT = 0x0003;
constexpr TW_UINT16 MSG_GETFIRST = 0x0004;
constexpr TW_UINT16 MSG_GETNEXT = 0x0005;
constexpr TW_UINT16 MSG_SET = 0x0006;
constexpr TW_UINT16 MSG_RESET = 0x0007;
constexpr TW_UINT16 MSG_QUERYSUPPORT = 0x0008;
constexpr TW_UINT16 MSG_XFERREADY = 0x0101;
constexpr TW_UINT16 MSG_CLOSEDSREQ = 0x0102;
constexpr TW_UINT16 MSG_CLOSEDSOK = 0x0103;
constexpr TW_UINT16 MSG_DEVICEEVENT = 0x0104;
constexpr TW_UINT16 MSG_OPENDSM = 0x0301;
constexpr TW_UINT16 MSG_CLOSEDSM = 0x0302;
constexpr TW_UINT16 MSG_OPENDS = 0x0401;
constexpr TW_UINT16 MSG_CLOSEDS = 0x0402;
constexpr TW_UINT16 MSG_USERSELECT = 0x0403;
constexpr TW_UINT16 MSG_DISABLEDS = 0x0501;
constexpr TW_UINT16 MSG_ENABLEDS = 0x0502;
constexpr TW_UINT16 MSG_PROCESSEVENT = 0x0601;
constexpr TW_UINT16 MSG_ENDXFER = 0x0701;
constexpr TW_UINT16 MSG_REGISTER_CALLBACK = 0x0902;

// Return codes.
constexpr TW_UINT16 TWRC_SUCCESS = 0;
constexpr TW_UINT16 TWRC_FAILURE = 1;
constexpr TW_UINT16 TWRC_CHECKSTATUS = 2;
constexpr TW_UINT16 TWRC_CANCEL = 3;
constexpr TW_UINT16 TWRC_DSEVENT = 4;
constexpr TW_UINT16 TWRC_NOTDSEVENT = 5;
constexpr TW_UINT16 TWRC_XFERDONE = 6;
constexpr TW_UINT16 TWRC_ENDOFLIST = 7;

// Condition codes (DAT_STATUS).
constexpr TW_UINT16 TWCC_SUCCESS = 0;
constexpr TW_UINT16 TWCC_BUMMER = 1;
constexpr TW_UINT16 TWCC_LOWMEMORY = 2;
constexpr TW_UINT16 TWCC_NODS = 3;
constexpr TW_UINT16 TWCC_MAXCONNECTIONS = 4;
constexpr TW_UINT16 TWCC_OPERATIONERROR = 5;
constexpr TW_UINT16 TWCC_BADCAP = 6;
constexpr TW_UINT16 TWCC_BADPROTOCOL = 9;
constexpr TW_UINT16 TWCC_BADVALUE = 10;
constexpr TW_UINT16 TWCC_SEQERROR = 11;
constexpr TW_UINT16 TWCC_BADDEST = 12;
constexpr TW_UINT16 TWCC_CAPUNSUPPORTED = 13;
constexpr TW_UINT16 TWCC_CAPBADOPERATION = 14;
constexpr TW_UINT16 TWCC_CAPSEQERROR = 15;
constexpr TW_UINT16 TWCC_DENIED = 16;
constexpr TW_UINT16 TWCC_FILEEXISTS = 17;
constexpr TW_UINT16 TWCC_FILENOTFOUND = 18;
constexpr TW_UINT16 TWCC_NOTEMPTY = 19;
constexpr TW_UINT16 TWCC_PAPERJAM = 20;
constexpr TW_UINT16 TWCC_PAPERDOUBLEFEED = 21;

// Capabilities.
constexpr TW_UINT16 CAP_XFERCOUNT = 0x0001;
constexpr TW_UINT16 ICAP_COMPRESSION = 0x0100;
constexpr TW_UINT16 ICAP_PIXELTYPE = 0x0101;
constexpr TW_UINT16 ICAP_UNITS = 0x0102;
constexpr TW_UINT16 ICAP_XFERMECH = 0x0103;
constexpr TW_UINT16 CAP_CAPTION = 0x1001;
constexpr TW_UINT16 CAP_FEEDERENABLED = 0x1002;
constexpr TW_UINT16 CAP_FEEDERLOADED = 0x1003;
constexpr TW_UINT16 CAP_SUPPORTEDCAPS = 0x1005;
constexpr TW_UINT16 CAP_AUTOFEED = 0x1007;
constexpr TW_UINT16 CAP_INDICATORS = 0x100b;
constexpr TW_UINT16 CAP_PAPERDETECTABLE = 0x100d;
constexpr TW_UINT16 CAP_UICONTROLLABLE = 0x100e;
constexpr TW_UINT16 CAP_DUPLEX = 0x1012;
constexpr TW_UINT16 CAP_DUPLEXENABLED = 0x1013;
constexpr TW_UINT16 ICAP_BRIGHTNESS = 0x1101;
constexpr TW_UINT16 ICAP_CONTRAST = 0x1103;
constexpr TW_UINT16 ICAP_GAMMA = 0x1108;
constexpr TW_UINT16 ICAP_IMAGEFILEFORMAT = 0x110c;
constexpr TW_UINT16 ICAP_ORIENTATION = 0x1110;
constexpr TW_UINT16 ICAP_PHYSICALWIDTH = 0x1111;
constexpr TW_UINT16 ICAP_PHYSICALHEIGHT = 0x1112;
constexpr TW_UINT16 ICAP_XRESOLUTION = 0x1118;
constexpr TW_UINT16 ICAP_YRESOLUTION = 0x1119;
constexpr TW_UINT16 ICAP_BITORDER = 0x111c;
constexpr TW_UINT16 ICAP_PIXELFLAVOR = 0x111f;
constexpr TW_UINT16 ICAP_PLANARCHUNKY = 0x1120;
constexpr TW_UINT16 ICAP_SUPPORTEDSIZES = 0x1122;
constexpr TW_UINT16 ICAP_THRESHOLD = 0x1123;
constexpr TW_UINT16 ICAP_XSCALING = 0x1124;
constexpr TW_UINT16 ICAP_YSCALING = 0x1125;
constexpr TW_UINT16 ICAP_BITDEPTH = 0x112b;
constexpr TW_UINT16 ICAP_UNDEFINEDIMAGESIZE = 0x112d;

// Item types.
constexpr TW_UINT16 TWTY_INT8 = 0x0000;
constexpr TW_UINT16 TWTY_INT16 = 0x0001;
constexpr TW_UINT16 TWTY_INT32 = 0x0002;
constexpr TW_UINT16 TWTY_UINT8 = 0x0003;
constexpr TW_UINT16 TWTY_UINT16 = 0x0004;
constexpr TW_UINT16 TWTY_UINT32 = 0x0005;
constexpr TW_UINT16 TWTY_BOOL = 0x0006;
constexpr TW_UINT16 TWTY_FIX32 = 0x0007;
constexpr TW_UINT16 TWTY_FRAME = 0x0008;
constexpr TW_UINT16 TWTY_STR32 = 0x0009;
constexpr TW_UINT16 TWTY_STR64 = 0x000a;
constexpr TW_UINT16 TWTY_STR128 = 0x000b;
constexpr TW_UINT16 TWTY_STR255 = 0x000c;

// Container types and "don't care" values.
constexpr TW_UINT16 TWON_ARRAY = 3;
constexpr TW_UINT16 TWON_ENUMERATION = 4;
constexpr TW_UINT16 TWON_ONEVALUE = 5;
constexpr TW_UINT16 TWON_RANGE = 6;
constexpr TW_UINT8 TWON_DONTCARE8 = 0xff;
constexpr TW_UINT16 TWON_DONTCARE16 = 0xffff;
constexpr TW_UINT32 TWON_DONTCARE32 = 0xffffffff;

// Transfer mechanisms.
constexpr TW_UINT16 TWSX_NATIVE = 0;
constexpr TW_UINT16 TWSX_FILE = 1;
constexpr TW_UINT16 TWSX_MEMORY = 2;

// Pixel types.
constexpr TW_UINT16 TWPT_BW = 0;
constexpr TW_UINT16 TWPT_GRAY = 1;
constexpr TW_UINT16 TWPT_RGB = 2;
constexpr TW_UINT16 TWPT_PALETTE = 3;

// File formats.
constexpr TW_UINT16 TWFF_TIFF = 0;
constexpr TW_UINT16 TWFF_PICT = 1;
constexpr TW_UINT16 TWFF_BMP = 2;
constexpr TW_UINT16 TWFF_XBM = 3;
constexpr TW_UINT16 TWFF_JFIF = 4;
constexpr TW_UINT16 TWFF_PNG = 7;

// Units, pixel flavours, memory flags, compression, identity language and country.
constexpr TW_UINT16 TWUN_INCHES = 0;
constexpr TW_UINT16 TWPF_CHOCOLATE = 0;
constexpr TW_UINT16 TWPF_VANILLA = 1;
constexpr TW_UINT32 TWMF_APPOWNS = 0x0001;
constexpr TW_UINT32 TWMF_DSMOWNS = 0x0002;
constexpr TW_UINT32 TWMF_DSOWNS = 0x0004;
constexpr TW_UINT32 TWMF_POINTER = 0x0008;
constexpr TW_UINT32 TWMF_HANDLE = 0x0010;
constexpr TW_UINT16 TWCP_NONE = 0;
constexpr TW_UINT16 TWLG_USA = 13;
constexpr TW_UINT16 TWCY_USA = 1;

// Booleans as the protocol writes them in TW_USERINTERFACE.
constexpr TW_BOOL TWBOOL_TRUE = 0xffff;
constexpr TW_BOOL TWBOOL_FALSE = 0;

// --- FIX32 ---------------------------------------------------------------------------------------

// The nearest fixed-point value: the 16.16 value is rounded half up and split so that Frac is never
// negative (-1.5 is Whole -2, Frac 0x8000).
inline TW_FIX32 FloatToFix32(double Value) {
    const int64_t v = static_cast<int64_t>(std::floor(Value * 65536.0 + 0.5));
    TW_FIX32 f;
    f.Whole = static_cast<TW_INT16>(v >> 16);
    f.Frac = static_cast<TW_UINT16>(v & 0xffff);
    return f;
}

inline double Fix32ToFloat(TW_FIX32 Value) {
    return static_cast<double>(Value.Whole) + static_cast<double>(Value.Frac) / 65536.0;
}

// A FIX32 as it travels in the 32-bit item of a one-value or range container (Whole in the low half).
inline TW_UINT32 Fix32ToItem(TW_FIX32 Value) {
    return static_cast<TW_UINT16>(Value.Whole) | (static_cast<TW_UINT32>(Value.Frac) << 16);
}

inline TW_FIX32 ItemToFix32(TW_UINT32 Item) {
    TW_FIX32 f;
    f.Whole = static_cast<TW_INT16>(Item & 0xffff);
    f.Frac = static_cast<TW_UINT16>(Item >> 16);
    return f;
}

} // namespace Pxtwain

// --- The conversation record ---------------------------------------------------------------------

// What the I/O component keeps between acquisitions: the loaded source manager, its entry and the
// proxy window of modal operations. All null when nothing is held.
struct TPxTWainShared {
    void* Library = nullptr;
    Pxtwain::DSMENTRYPROC Entry = nullptr;
    HWND ProxyWindow = nullptr;
};

// A page that arrived (the callback may replace or clear the parameter record it is given), and the end
// of a modeless acquisition.
using TPxTWMultiCallBack = std::function<void(TPxBitmap* Bitmap, TIOParamsVals*& IOParams)>;
using TPxTWCloseCallBack = std::function<void()>;

// TWAIN states of a conversation.
enum TPxTWState : int32_t {
    twsNotLoaded = 1,
    twsLoaded = 2,
    twsManagerOpen = 3,
    twsSourceOpen = 4,
    twsSourceEnabled = 5,
    twsTransferReady = 6,
    twsTransferring = 7
};

// Transfer modes.
constexpr uint8_t pxtwNative = 0;
constexpr uint8_t pxtwBuffered = 1;
constexpr uint8_t pxtwFile = 2;

// What an acquisition asks for, taken from the component's scanner parameters, and where it reports
// the condition of a triplet that did not succeed.
struct TPxTWAcquireSettings {
    // Product name of the selected source; empty opens the source manager's default source.
    std::string SourceName;
    bool ShowSourceDialog = true;
    bool MinimalNegotiation = false;
    bool FileTransfer = false;
    bool BufferedTransfer = true;
    std::string AppVersionInfo, AppManufacturer, AppProductFamily, AppProductName;
    std::function<void(int32_t Code, const std::string& Text)> OnError;
};

// One conversation with the source manager: a local value in a modal operation, an owned record in a
// modeless connection.
struct TPxTWConnection {
    int32_t State = twsNotLoaded;
    void* Library = nullptr;
    Pxtwain::DSMENTRYPROC Entry = nullptr;
    // The handle given with MSG_OPENDSM, given again with MSG_CLOSEDSM.
    HWND ManagerWindow = nullptr;
    // Of the last triplet; TWRC_FAILURE before each call.
    Pxtwain::TW_UINT16 ReturnCode = Pxtwain::TWRC_FAILURE;
    Pxtwain::TW_IDENTITY AppIdentity{};
    Pxtwain::TW_IDENTITY SourceIdentity{};
    Pxtwain::TW_USERINTERFACE UserInterface{};
    // State at the first failed open or enable (0: none), with what the source manager said then.
    uint8_t StatusLatched = 0;
    Pxtwain::TW_UINT16 LatchedReturnCode = 0;
    Pxtwain::TW_UINT16 LatchedConditionCode = 0;
    bool HideInterface = false;
    Pxtwain::TW_PENDINGXFERS PendingXfers{};
    bool MultiPage = false;
    TPxTWMultiCallBack MultiCallBack;
    // A failed or cancelled transfer while the interface is hidden: the source is disabled afterwards.
    bool Error = false;
    TPxTWainParams* Params = nullptr;
    TIOParamsVals* IOParams = nullptr;
    uint8_t TransferMode = pxtwNative;
    bool Transferred = false;
    // Ends the modal message loop.
    bool CloseRequested = false;
    TPxBitmap* Bitmap = nullptr;
    TProgressRec* Progress = nullptr;
    TPxTWainShared* Shared = nullptr;
    HWND PreviousActiveWindow = nullptr;
    HWND ParentWindow = nullptr;
    // The source's pixel flavour is TWPF_VANILLA: 1-bit results are inverted.
    bool Invert1Bit = false;
    TPxProxyWin* ProxyControl = nullptr;
    bool Modal = false;
    // Guards against a second MSG_XFERREADY during a transfer.
    bool InTransfer = false;
    TPxTWCloseCallBack CloseCallBack;
    // The windows disabled while the source is enabled, enabled again afterwards.
    void* DisabledWindows = nullptr;
    // What the acquisition asks for (null: nothing is reported).
    const TPxTWAcquireSettings* Settings = nullptr;
    // The source asked to close (MSG_CLOSEDSREQ), or the program closed the connection from inside one
    // of its events: a modeless connection ends once the message that brought the request is done with,
    // and delivers no further page meanwhile.
    bool CloseRequestedBySource = false;
};
