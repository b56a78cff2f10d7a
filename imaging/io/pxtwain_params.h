// Kelvor image library: the scanner parameters of an image I/O component.
//
// TPxTWainParams holds what an I/O component needs to acquire from a scanner over TWAIN: which source
// is selected, what to ask it for (resolution, scaling, pixel type, contrast, brightness, threshold,
// feeder, duplex, orientation, page size, acquisition frame, indicators, its own dialog, transfer
// mode), a cache of the source list and of the capability values last read from the selected source,
// the application identity texts, the last error and the process-wide trace file.
//
// Source-dependent values are read lazily: the first getter of one opens the selected source and reads
// every capability (FillCapabilities); SetSelectedSource, GetFromScanner and Update read again. A read
// leaves the change bits of the nine value lists at 0, so they describe the source; Update sends the
// application's changes first and keeps their change bits, so they are sent again at the next
// acquisition. Editing a list in place sets its change bits.
//
// Talking to the source manager goes through Pximageio::pxgTWainManager, which the acquisition unit
// fills in; while it is empty every call behaves as without a source manager (no sources, every read
// fails and leaves the values as a failed read does).
#pragma once

#include "imaging/core/pxutils.h"
#include "imaging/io/pxtwain_defs.h"
#include "platform/rtl/classes.h"

#include <array>
#include <functional>
#include <vector>

class TPxTWainParams;

// The capability values of the selected source, and the settings an acquisition sends to it.
struct TPxTWSourceCaps {
    TPxDoubleList XResolution;
    TPxDoubleList YResolution;
    TPxDoubleList XScaling;
    TPxDoubleList YScaling;
    TPxIntegerList PixelType;
    double Gamma = 2.2;
    double PhysicalHeight = 0;
    double PhysicalWidth = 0;
    bool FeederEnabled = false;
    TPxIntegerList Orientation;
    bool Indicators = true;
    // Left, top, right, bottom, in inches.
    std::array<double, 4> AcquireFrame{};
    bool BufferedTransfer = true;
    bool FileTransfer = false;
    bool DuplexEnabled = false;
    bool AcquireFrameEnabled = false;
    bool FeederLoaded = false;
    bool DuplexSupported = false;
    bool PaperDetectable = false;
    TPxDoubleList Contrast;
    TPxDoubleList Brightness;
    int32_t Threshold = 128;
    bool UndefinedImageSize = false;
    TPxIntegerList StandardSize;
    bool AutoFeed = false;

    // The nine value lists, in the order their change bits are noted and restored.
    std::array<TPxList*, 9> Lists();
};

namespace Pximageio {

// The source manager operations the parameters call; the acquisition unit installs them. Each gets
// the parameter object (its kept resources and its owner's window).
struct TPxTWainManager {
    // Every source the manager lists with a product name, in its order.
    std::function<void(TPxTWainParams& Params, std::vector<Pxtwain::TW_IDENTITY>& List)> GetSourceList;
    // The product name of the manager's default source, empty on failure.
    std::function<AnsiString(TPxTWainParams& Params)> GetDefaultSource;
    // Unloads a kept source manager and destroys a kept proxy window.
    std::function<void(TPxTWainParams& Params)> FreeResources;
    // Opens the selected source and reads its capabilities into Caps (sending the changed settings
    // first when SetFirst); false when the source could not be opened.
    std::function<bool(TPxTWainParams& Params, TPxTWSourceCaps& Caps, bool SetFirst)> GetCapabilities;
};
extern TPxTWainManager pxgTWainManager;

// The trace file, one for the process: its name (empty: no tracing).
AnsiString PxTWainLogName();
// Appends one line to the trace file when a name is set; EInOutError when it cannot be written.
void PxTWainLogLine(const AnsiString& Line);

} // namespace Pximageio

class TPxTWainParams : public TObject {
public:
    explicit TPxTWainParams(TComponent* Owner);
    ~TPxTWainParams() override;
    TPxTWainParams(const TPxTWainParams&) = delete;
    TPxTWainParams& operator=(const TPxTWainParams&) = delete;
    AnsiString ClassName() const override { return "TPxTWainParams"; }

    TComponent* GetOwner() const { return FOwner; }

    // Frees the source list and puts every field back to its default.
    void SetDefaultParams();
    // Copies the settings and the source list (not the owner, the read capabilities that describe
    // only the source, the kept resources or the last error).
    void Assign(const TPxTWainParams& Source);
    // Releases the kept source manager library and proxy window.
    void FreeResources();

    // ---- Sources ----
    void FillSourceListData();
    int32_t GetSourceCount();
    // The product name of source Index, empty at or past the count; EListError for a negative index.
    AnsiString GetSourceName(int32_t Index);
    const std::vector<Pxtwain::TW_IDENTITY>& GetSourceList() const { return FSourceList; }
    // Selects the first source whose product name begins with Name (letter case ignored); false and no
    // change when none does. An empty name selects the first source.
    bool SelectSourceByName(const AnsiString& Name);
    // The index of the manager's default source in the list, 0 when it is not found.
    int32_t GetDefaultSource();
    int32_t GetSelectedSource() const { return FSelectedSource; }
    // A new index reads the new source's capabilities at once.
    void SetSelectedSource(int32_t Index);

    // ---- Capabilities ----
    void FillCapabilities();
    // When the capabilities were never read, Read fills them and they count as read: a negotiation
    // that has the source open already reads through its own conversation instead of opening the
    // source a second time.
    void FillCapabilitiesFrom(const std::function<void(TPxTWSourceCaps& Caps)>& Read);
    // Reads the capabilities from the selected source; false when it could not be opened.
    bool GetFromScanner();
    // Sends the changed settings, then reads back; the change bits stay as they were.
    bool Update();
    // The values as they stand, without a read (the negotiation reads and writes them).
    TPxTWSourceCaps& Caps() { return FCaps; }

    TPxDoubleList* GetXResolution();
    TPxDoubleList* GetYResolution();
    TPxDoubleList* GetXScaling();
    TPxDoubleList* GetYScaling();
    TPxDoubleList* GetContrast();
    TPxDoubleList* GetBrightness();
    TPxIntegerList* GetPixelType();
    TPxIntegerList* GetOrientation();
    TPxIntegerList* GetStandardSize();
    int32_t GetThreshold();
    double GetGamma();
    bool GetFeederLoaded();
    bool GetPaperDetectable();
    bool GetDuplexSupported();
    double GetPhysicalHeight();
    double GetPhysicalWidth();
    bool GetFeederEnabled();
    bool GetAutoFeed();
    bool GetDuplexEnabled();
    bool GetAcquireFrameEnabled();
    bool GetIndicators();
    // Left, top, right, bottom for 0 .. 3; 0 for any other index.
    double GetAcquireFrame(int32_t Index);

    bool GetUndefinedImageSize() const { return FCaps.UndefinedImageSize; }
    bool GetBufferedTransfer() const { return FCaps.BufferedTransfer; }
    bool GetFileTransfer() const { return FCaps.FileTransfer; }

    void SetThreshold(int32_t Value) { FCaps.Threshold = Value; }
    void SetFeederEnabled(bool Value) { FCaps.FeederEnabled = Value; }
    void SetAutoFeed(bool Value) { FCaps.AutoFeed = Value; }
    void SetUndefinedImageSize(bool Value) { FCaps.UndefinedImageSize = Value; }
    void SetDuplexEnabled(bool Value) { FCaps.DuplexEnabled = Value; }
    void SetAcquireFrameEnabled(bool Value) { FCaps.AcquireFrameEnabled = Value; }
    void SetIndicators(bool Value) { FCaps.Indicators = Value; }
    void SetBufferedTransfer(bool Value) { FCaps.BufferedTransfer = Value; }
    void SetFileTransfer(bool Value) { FCaps.FileTransfer = Value; }
    // An index outside 0 .. 3 is ignored.
    void SetAcquireFrame(int32_t Index, double Value);

    // ---- Settings and identity ----
    bool GetShowSourceDialog() const { return FShowSourceDialog; }
    void SetShowSourceDialog(bool Value) { FShowSourceDialog = Value; }
    bool GetMinimalNegotiation() const { return FMinimalNegotiation; }
    void SetMinimalNegotiation(bool Value) { FMinimalNegotiation = Value; }
    // The application identity texts keep their first 32 characters.
    AnsiString GetAppVersionInfo() const { return FAppVersionInfo; }
    void SetAppVersionInfo(const AnsiString& Value);
    AnsiString GetAppManufacturer() const { return FAppManufacturer; }
    void SetAppManufacturer(const AnsiString& Value);
    AnsiString GetAppProductFamily() const { return FAppProductFamily; }
    void SetAppProductFamily(const AnsiString& Value);
    AnsiString GetAppProductName() const { return FAppProductName; }
    void SetAppProductName(const AnsiString& Value);

    TPxTWainShared& GetTWainShared() { return FShared; }
    int32_t GetLastErrorCode() const { return FLastErrorCode; }
    void SetLastErrorCode(int32_t Value) { FLastErrorCode = Value; }
    // Forgets the last error: code 0, no text.
    void ClearLastError() {
        FLastErrorCode = 0;
        FLastErrorText.clear();
    }
    AnsiString GetLastErrorText() const { return FLastErrorText; }
    void SetLastErrorText(const AnsiString& Value) { FLastErrorText = Value; }

    // The process-wide trace file: a new name closes the old file and creates (empties) the new one;
    // an empty name stops tracing.
    static void SetLogFile(const AnsiString& FileName);
    static AnsiString GetLogFile();

private:
    void SetCapabilitiesDefaults();

    TComponent* FOwner;
    bool FShowSourceDialog = true;
    std::vector<Pxtwain::TW_IDENTITY> FSourceList;
    int32_t FSelectedSource = 0;
    bool FSourceListFilled = false;
    bool FCapabilitiesFilled = false;
    TPxTWSourceCaps FCaps;
    AnsiString FAppVersionInfo;
    AnsiString FAppManufacturer;
    AnsiString FAppProductFamily;
    AnsiString FAppProductName;
    bool FMinimalNegotiation = false;
    TPxTWainShared FShared{};
    int32_t FLastErrorCode = 0;
    AnsiString FLastErrorText;
};
