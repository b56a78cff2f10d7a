// The scanner parameters of an image I/O component: defaults, copying, the cached source list and
// capability values, and the process-wide trace file.
#include "imaging/io/pxtwain_params.h"

#include "imaging/io/pxtwain_acquire.h"

#include "imaging/io/pxmio.h"
#include "platform/rtl/sysutils.h"

#include <cstdio>
#include <cstring>

namespace Pximageio {

// Keeps the settings of one scanner source and a lazily read copy of what the source manager
// reports, and writes the process-wide trace file. The getters of source-dependent values go
// through FillCapabilities, which calls the installed GetCapabilities operation once and then
// serves the cached values. The source list is cached the same way by FillSourceListData, and
// choosing another source discards the capability cache and reads again. Each operation in this
// global is tested before it is called, so an empty one acts as a source manager that offers
// nothing. The trace functions share one name and one handle, whichever parameter object is in
// use.
TPxTWainManager pxgTWainManager;

namespace {

// The trace file of the process: its name and, while one is set, the file created for it.
AnsiString pxgTWainLogName;
std::FILE* pxgTWainLogFile = nullptr;

// Can be called repeatedly: the handle is reset to null, so a second call does not close the same
// file twice.
void CloseLogFile() {
    if (pxgTWainLogFile != nullptr) std::fclose(pxgTWainLogFile);
    pxgTWainLogFile = nullptr;
}

// Closes the trace file when the program ends.
struct TLogCloser {
    ~TLogCloser() { CloseLogFile(); }
} gLogCloser;

} // namespace

AnsiString PxTWainLogName() {
    return pxgTWainLogName;
}

void PxTWainLogLine(const AnsiString& Line) {
    if (pxgTWainLogName.empty()) return;
    // Closed and opened again for every line, so that the file holds every line written so far even
    // when the program ends abruptly.
    CloseLogFile();
    // Append mode keeps the earlier lines, including those written before this call closed the
    // file.
    pxgTWainLogFile = std::fopen(pxgTWainLogName.c_str(), "ab");
    // The handle is null after a failed open, so the next line simply tries again.
    if (pxgTWainLogFile == nullptr) throw EInOutError("Cannot append to the trace file " + pxgTWainLogName);
    // The conditions run in order and stop at the first failure. An empty line writes zero bytes,
    // which equals its size, and so yields a lone line break.
    bool ok = std::fwrite(Line.data(), 1, Line.size(), pxgTWainLogFile) == Line.size() &&
              std::fputc('\n', pxgTWainLogFile) != EOF && std::fflush(pxgTWainLogFile) == 0;
    if (!ok) throw EInOutError("Cannot write to the trace file " + pxgTWainLogName);
}

} // namespace Pximageio

using namespace Pximageio;
using namespace Sysutils;

namespace Pxtwain_params {

// The product name of an identity: at most 34 characters, up to the first zero byte.
AnsiString ProductName(const Pxtwain::TW_IDENTITY& Identity) {
    const char* p = Identity.ProductName;
    // The field may be filled to its last byte with no terminator, so the search for the zero byte
    // is bounded by the field size.
    return AnsiString(p, strnlen(p, sizeof(Identity.ProductName)));
}

// Whether the product name begins with Name, letter case ignored.
bool NameStartsWith(const Pxtwain::TW_IDENTITY& Identity, const AnsiString& Name) {
    AnsiString product = ProductName(Identity);
    // A product name shorter than the prefix cannot match. With the prefix "flat", "Flatbed A4"
    // matches and "Fla" does not; an empty prefix matches every source.
    if (product.size() < Name.size()) return false;
    return UpperCase(product.substr(0, Name.size())) == UpperCase(Name);
}

// Shorter texts come back whole; a text of 40 characters loses its last 8.
AnsiString First32(const AnsiString& Value) {
    return Value.substr(0, 32);
}

} // namespace Pxtwain_params

using namespace Pxtwain_params;

// The pointers lead into this object and are valid only as long as it lives. The order is fixed,
// so Assign can pair the lists of two objects by index.
std::array<TPxList*, 9> TPxTWSourceCaps::Lists() {
    return {&XResolution, &YResolution, &XScaling,   &YScaling,    &PixelType,
            &Orientation, &Contrast,    &Brightness, &StandardSize};
}

TPxTWainParams::TPxTWainParams(TComponent* Owner) : FOwner(Owner) {
    Imscan::PXTW_Install();
    // The owner must already be stored here, because the capability defaults depend on its type.
    SetDefaultParams();
}

TPxTWainParams::~TPxTWainParams() {
    // A destructor must not throw: a failing release leaves nothing to undo.
    try {
        FreeResources();
    } catch (...) {
    }
}

void TPxTWainParams::SetCapabilitiesDefaults() {
    for (TPxList* list : FCaps.Lists())
        list->Clear();
    FCaps.Gamma = 2.2;
    FCaps.PhysicalHeight = 0;
    FCaps.PhysicalWidth = 0;
    // A multi-image component scans stacks of pages: the feeder, duplex and automatic feed start on.
    bool multi = dynamic_cast<TPxImageMIO*>(FOwner) != nullptr;
    FCaps.FeederEnabled = multi;
    FCaps.DuplexEnabled = multi;
    FCaps.AutoFeed = multi;
    FCaps.Indicators = true;
    FCaps.AcquireFrame = {};
    FCaps.BufferedTransfer = true;
    FCaps.FileTransfer = false;
    FCaps.AcquireFrameEnabled = false;
    FCaps.FeederLoaded = false;
    FCaps.DuplexSupported = false;
    FCaps.PaperDetectable = false;
    FCaps.Threshold = 128;
    FCaps.UndefinedImageSize = false;
}

void TPxTWainParams::SetDefaultParams() {
    FSourceList.clear();
    SetCapabilitiesDefaults();
    FShowSourceDialog = true;
    FMinimalNegotiation = false;
    // Written directly instead of through SetSelectedSource, which would read from the scanner at
    // once. With both filled flags cleared, the next getter does the reading.
    FSelectedSource = 0;
    FSourceListFilled = false;
    FCapabilitiesFilled = false;
    FAppVersionInfo.clear();
    FAppManufacturer.clear();
    FAppProductFamily.clear();
    FAppProductName.clear();
    FLastErrorCode = 0;
    FLastErrorText.clear();
}

void TPxTWainParams::Assign(const TPxTWainParams& Source) {
    if (&Source == this) return;
    FShowSourceDialog = Source.FShowSourceDialog;
    FMinimalNegotiation = Source.FMinimalNegotiation;
    FSelectedSource = Source.FSelectedSource;
    // The flag travels with the list: if the other object has not queried its sources yet, this
    // one will query them on first use.
    FSourceListFilled = Source.FSourceListFilled;
    FSourceList = Source.FSourceList;
    auto mine = FCaps.Lists();
    // Lists() is not const, hence the cast; the source's lists are only read here.
    auto theirs = const_cast<TPxTWSourceCaps&>(Source.FCaps).Lists();
    for (size_t i = 0; i < mine.size(); ++i)
        mine[i]->Assign(theirs[i]);
    const TPxTWSourceCaps& s = Source.FCaps;
    FCaps.Gamma = s.Gamma;
    FCaps.PhysicalHeight = s.PhysicalHeight;
    FCaps.PhysicalWidth = s.PhysicalWidth;
    FCaps.FeederEnabled = s.FeederEnabled;
    FCaps.AutoFeed = s.AutoFeed;
    FCaps.DuplexEnabled = s.DuplexEnabled;
    FCaps.AcquireFrameEnabled = s.AcquireFrameEnabled;
    FCaps.Indicators = s.Indicators;
    FCaps.AcquireFrame = s.AcquireFrame;
    FCaps.BufferedTransfer = s.BufferedTransfer;
    FCaps.FileTransfer = s.FileTransfer;
    FCaps.Threshold = s.Threshold;
    FCaps.UndefinedImageSize = s.UndefinedImageSize;
    FAppVersionInfo = Source.FAppVersionInfo;
    FAppManufacturer = Source.FAppManufacturer;
    FAppProductFamily = Source.FAppProductFamily;
    FAppProductName = Source.FAppProductName;
}

void TPxTWainParams::FreeResources() {
    // The operation runs before the reset below, since it reaches the kept resources through this
    // object and the reset forgets them.
    if (pxgTWainManager.FreeResources) pxgTWainManager.FreeResources(*this);
    FShared = TPxTWainShared{};
}

// ---- Sources ----

void TPxTWainParams::FillSourceListData() {
    if (FSourceListFilled) return;
    FSourceList.clear();
    if (pxgTWainManager.GetSourceList) pxgTWainManager.GetSourceList(*this, FSourceList);
    // Set only after the query returns, so an exception leaves the list to be queried again. An
    // empty result counts as filled and is not queried again on each call.
    FSourceListFilled = true;
}

int32_t TPxTWainParams::GetSourceCount() {
    FillSourceListData();
    return int32_t(FSourceList.size());
}

AnsiString TPxTWainParams::GetSourceName(int32_t Index) {
    FillSourceListData();
    if (Index < 0) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    // With two sources, index 1 gives a name, index 2 an empty text, and -1 has already thrown.
    if (size_t(Index) >= FSourceList.size()) return AnsiString();
    return ProductName(FSourceList[size_t(Index)]);
}

bool TPxTWainParams::SelectSourceByName(const AnsiString& Name) {
    FillSourceListData();
    for (size_t i = 0; i < FSourceList.size(); ++i) {
        if (NameStartsWith(FSourceList[i], Name)) {
            // True means that a source matched, not that its capabilities could be read; the
            // outcome of that read is not reported.
            SetSelectedSource(int32_t(i));
            return true;
        }
    }
    return false;
}

int32_t TPxTWainParams::GetDefaultSource() {
    AnsiString name;
    if (pxgTWainManager.GetDefaultSource) name = pxgTWainManager.GetDefaultSource(*this);
    FillSourceListData();
    // An empty name, as after a failed query, matches the first source and gives 0, the same as
    // finding no match.
    for (size_t i = 0; i < FSourceList.size(); ++i)
        if (NameStartsWith(FSourceList[i], name)) return int32_t(i);
    return 0;
}

void TPxTWainParams::SetSelectedSource(int32_t Index) {
    // Selecting the current source again reads nothing; GetFromScanner forces a new read.
    if (Index == FSelectedSource) return;
    FSelectedSource = Index;
    // Must be cleared first, or FillCapabilities would return at once and keep the previous
    // source's values.
    FCapabilitiesFilled = false;
    FillCapabilities();
}

// ---- Capabilities ----

void TPxTWainParams::FillCapabilities() {
    if (FCapabilitiesFilled) return;
    GetFromScanner();
}

void TPxTWainParams::FillCapabilitiesFrom(const std::function<void(TPxTWSourceCaps& Caps)>& Read) {
    if (FCapabilitiesFilled) return;
    // Set before Read runs, so that getters called from inside it return the current values
    // instead of opening the source again.
    FCapabilitiesFilled = true;
    Read(FCaps);
}

bool TPxTWainParams::GetFromScanner() {
    bool opened = pxgTWainManager.GetCapabilities && pxgTWainManager.GetCapabilities(*this, FCaps, false);
    // A failed read counts as filled too; otherwise every getter would try to open an unavailable
    // source again.
    FCapabilitiesFilled = true;
    return opened;
}

bool TPxTWainParams::Update() {
    // Sending reads the settings through the getters; marked as read first so that they do not open
    // the source a second time while it is open for this call.
    FCapabilitiesFilled = true;
    bool opened = pxgTWainManager.GetCapabilities && pxgTWainManager.GetCapabilities(*this, FCaps, true);
    FCapabilitiesFilled = true;
    return opened;
}

// The list belongs to this object and must not be freed by the caller. This getter and those that
// follow may open the source on their first call.
TPxDoubleList* TPxTWainParams::GetXResolution() {
    FillCapabilities();
    return &FCaps.XResolution;
}
TPxDoubleList* TPxTWainParams::GetYResolution() {
    FillCapabilities();
    return &FCaps.YResolution;
}
TPxDoubleList* TPxTWainParams::GetXScaling() {
    FillCapabilities();
    return &FCaps.XScaling;
}
TPxDoubleList* TPxTWainParams::GetYScaling() {
    FillCapabilities();
    return &FCaps.YScaling;
}
TPxDoubleList* TPxTWainParams::GetContrast() {
    FillCapabilities();
    return &FCaps.Contrast;
}
TPxDoubleList* TPxTWainParams::GetBrightness() {
    FillCapabilities();
    return &FCaps.Brightness;
}
TPxIntegerList* TPxTWainParams::GetPixelType() {
    FillCapabilities();
    return &FCaps.PixelType;
}
TPxIntegerList* TPxTWainParams::GetOrientation() {
    FillCapabilities();
    return &FCaps.Orientation;
}
TPxIntegerList* TPxTWainParams::GetStandardSize() {
    FillCapabilities();
    return &FCaps.StandardSize;
}
int32_t TPxTWainParams::GetThreshold() {
    FillCapabilities();
    return FCaps.Threshold;
}
double TPxTWainParams::GetGamma() {
    FillCapabilities();
    return FCaps.Gamma;
}
bool TPxTWainParams::GetFeederLoaded() {
    FillCapabilities();
    return FCaps.FeederLoaded;
}
bool TPxTWainParams::GetPaperDetectable() {
    FillCapabilities();
    return FCaps.PaperDetectable;
}
bool TPxTWainParams::GetDuplexSupported() {
    FillCapabilities();
    return FCaps.DuplexSupported;
}
double TPxTWainParams::GetPhysicalHeight() {
    FillCapabilities();
    return FCaps.PhysicalHeight;
}
double TPxTWainParams::GetPhysicalWidth() {
    FillCapabilities();
    return FCaps.PhysicalWidth;
}
bool TPxTWainParams::GetFeederEnabled() {
    FillCapabilities();
    return FCaps.FeederEnabled;
}
bool TPxTWainParams::GetAutoFeed() {
    FillCapabilities();
    return FCaps.AutoFeed;
}
bool TPxTWainParams::GetDuplexEnabled() {
    FillCapabilities();
    return FCaps.DuplexEnabled;
}
bool TPxTWainParams::GetAcquireFrameEnabled() {
    FillCapabilities();
    return FCaps.AcquireFrameEnabled;
}
bool TPxTWainParams::GetIndicators() {
    FillCapabilities();
    return FCaps.Indicators;
}

double TPxTWainParams::GetAcquireFrame(int32_t Index) {
    FillCapabilities();
    // The four edges have indexes 0 to 3, so 4 or -1 gives 0 instead of reading past the array.
    if (Index < 0 || Index > 3) return 0;
    return FCaps.AcquireFrame[size_t(Index)];
}

void TPxTWainParams::SetAcquireFrame(int32_t Index, double Value) {
    if (Index < 0 || Index > 3) return;
    FCaps.AcquireFrame[size_t(Index)] = Value;
}

// ---- Settings and identity ----

void TPxTWainParams::SetAppVersionInfo(const AnsiString& Value) {
    FAppVersionInfo = First32(Value);
}
void TPxTWainParams::SetAppManufacturer(const AnsiString& Value) {
    FAppManufacturer = First32(Value);
}
void TPxTWainParams::SetAppProductFamily(const AnsiString& Value) {
    FAppProductFamily = First32(Value);
}
void TPxTWainParams::SetAppProductName(const AnsiString& Value) {
    FAppProductName = First32(Value);
}

void TPxTWainParams::SetLogFile(const AnsiString& FileName) {
    // A file is open only while a name is set, so an empty name means there is nothing to close.
    if (!pxgTWainLogName.empty()) CloseLogFile();
    pxgTWainLogName = FileName;
    if (FileName.empty()) return;
    // Creating the file here reports an unusable name at once rather than at the first traced
    // line. Setting the same name again empties the file.
    pxgTWainLogFile = std::fopen(FileName.c_str(), "wb");
    if (pxgTWainLogFile == nullptr) throw EInOutError("Cannot create the trace file " + FileName);
}

AnsiString TPxTWainParams::GetLogFile() {
    return pxgTWainLogName;
}
