// The fax decoder's hosts without the fax window.
#include "receiver/app/rxfaxhost.h"

#include "imaging/io/pximageio.h"
#include "platform/rtl/inifiles.h"
#include "receiver/app/rxsettings.h"
#include "receiver/app/rxstore.h"

#include <algorithm>
#include <cstring>

namespace Rxfaxhost {

namespace {

// A 24-bit copy of 8-bit grey pixels.
void GreyTo24(int32_t Width, int32_t Height, const uint8_t* Pixels, size_t Stride, TPxBitmap& Copy) {
    Copy.Allocate(Width, Height, px24RGB);
    for (int32_t y = 0; y < Height; ++y) {
        const uint8_t* from = Pixels + size_t(y) * Stride;
        auto* to = static_cast<uint8_t*>(Copy.GetScanLine(y));
        for (int32_t x = 0; x < Width; ++x) {
            to[3 * x] = from[x];
            to[3 * x + 1] = from[x];
            to[3 * x + 2] = from[x];
        }
    }
}

} // namespace

bool EncodePng(TPxImageIO& Io, AnsiString& Bytes) {
    Io.GetParams()->PNG_Compression = 6;
    TStringStream out;
    try {
        Io.SaveToStream(&out, ioPNG);
    } catch (const Exception&) {
        return false;
    }
    if (Io.GetAborting()) return false;
    Bytes = out.GetDataString();
    return true;
}

bool EncodeGreyPng(int32_t Width, int32_t Height, const uint8_t* Pixels, size_t Stride, AnsiString& Bytes) {
    if (Width <= 0 || Height <= 0) return false;
    TPxBitmap copy;
    GreyTo24(Width, Height, Pixels, Stride, copy);
    TPxImageIO io(nullptr);
    io.SetAttachedPxBitmap(&copy);
    return EncodePng(io, Bytes);
}

bool SaveGreyPng(const AnsiString& Name, int32_t Width, int32_t Height, const uint8_t* Pixels,
                 size_t Stride) {
    if (Width <= 0 || Height <= 0) return false;
    TPxBitmap copy;
    GreyTo24(Width, Height, Pixels, Stride, copy);
    TPxImageIO io(nullptr);
    io.SetAttachedPxBitmap(&copy);
    io.GetParams()->PNG_Compression = 6;
    try {
        io.SaveToFile(Name);
    } catch (const Exception&) {
        return false;
    }
    return !io.GetAborting();
}

bool LoadPngBlue(const AnsiString& Name, int32_t& Width, int32_t& Height, std::vector<uint8_t>& Pixels) {
    TPxBitmap bitmap;
    TPxImageIO io(nullptr);
    io.SetAttachedPxBitmap(&bitmap);
    try {
        io.LoadFromFilePNG(Name);
    } catch (const Exception&) {
        return false;
    }
    if (io.GetAborting() || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return false;
    if (bitmap.GetPixelFormat() != px24RGB) bitmap.SetPixelFormat(px24RGB);
    Width = bitmap.GetWidth();
    Height = bitmap.GetHeight();
    Pixels.resize(size_t(Width) * size_t(Height));
    for (int32_t y = 0; y < Height; ++y) {
        const auto* row = static_cast<const uint8_t*>(bitmap.GetScanLine(y));
        for (int32_t x = 0; x < Width; ++x)
            Pixels[size_t(y) * size_t(Width) + size_t(x)] = row[3 * x];
    }
    return true;
}

} // namespace Rxfaxhost

// ---- Main-window side ----

void TRxFaxHost::FilePicture(const AnsiString& Name) {
    FReceiver.AddNewFileItem(Name, Rxstore::fkPng);
}

bool TRxFaxHost::SavePicture(const AnsiString& Name, bool Replace) {
    Rxstore::TStoreFailure failure;
    AnsiString bytes;
    if (!EncodePicture(bytes)) {
        failure.Where = Rxstore::ShownPath(Name);
        failure.Reason = "the picture could not be coded as PNG";
    } else if (Rxstore::WriteStoreFile(Name, bytes, Replace, failure)) {
        FReceiver.StoreSucceeded();
        return true;
    }
    FReceiver.StoreFailed("Image save error!", "File Error", failure);
    return false;
}

AnsiString TRxFaxHost::NewPictureName() {
    SYSTEMTIME named;
    if (Rxstore::FreeStoreTime(FReceiver.MessageTime, {{"", "PNG"}}, named))
        return Rxstore::MessagePath(named, "", "PNG");
    Rxstore::TStoreFailure failure;
    failure.Where = Rxstore::ShownPath(Rxstore::MessagesFolder);
    failure.Reason = "no free name for the picture of " + Rxstore::MessageStem(FReceiver.MessageTime);
    FReceiver.StoreFailed("Image save error!", "File Error", failure);
    return AnsiString();
}

void TRxFaxHost::SaveCardRates() {
    const TRxChain& c = FReceiver.GetChain();
    TMemIniFile ini(Rxsettings::SettingsFileName);
    const char* m = Rxsettings::MainSection;
    ini.WriteInteger(m, "NomSamplingFreqK", c.NomSamplingFreqK);
    ini.WriteFloat(m, "SamplingFreq", c.SamplingFreq);
    switch (c.NomSamplingFreqK) {
    case 48:
        ini.WriteFloat(m, "SamplingFreq48", c.SamplingFreq48);
        break;
    case 44:
        ini.WriteFloat(m, "SamplingFreq44", c.SamplingFreq44);
        break;
    case 22:
        ini.WriteFloat(m, "SamplingFreq22", c.SamplingFreq22);
        break;
    default:
        ini.WriteFloat(m, "SamplingFreq11", c.SamplingFreq11);
        break;
    }
    ini.UpdateFile();
}

// ---- In memory ----

void TRxFaxMemoryHost::SetPictureSize(int32_t Width, int32_t Height) {
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    if (Width == FWidth) {
        // Rows are contiguous: growing or cutting keeps every common row where it is.
        FPixels.resize(size_t(Width) * size_t(Height), 255);
    } else {
        std::vector<uint8_t> p(size_t(Width) * size_t(Height), 255);
        const int32_t w = std::min(Width, FWidth), h = std::min(Height, FHeight);
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(p.data() + size_t(y) * size_t(Width), FPixels.data() + size_t(y) * size_t(FWidth),
                        size_t(w));
        FPixels.swap(p);
    }
    FWidth = Width;
    FHeight = Height;
}

bool TRxFaxMemoryHost::SavePicture(const AnsiString& Name, bool Replace) {
    if (!TRxFaxHost::SavePicture(Name, Replace)) return false;
    Saved.push_back(Name);
    return true;
}

bool TRxFaxMemoryHost::EncodePicture(AnsiString& Bytes) {
    return Rxfaxhost::EncodeGreyPng(FWidth, FHeight, FPixels.data(), size_t(FWidth), Bytes);
}

bool TRxFaxMemoryHost::LoadPicture(const AnsiString& Name, int32_t& Width, int32_t& Height,
                                   std::vector<uint8_t>& Pixels) {
    return Rxfaxhost::LoadPngBlue(Name, Width, Height, Pixels);
}

void TRxFaxMemoryHost::SetFaxStatus(int32_t Panel, const AnsiString& Text) {
    if (Panel < 0 || Panel >= int32_t(Status.size())) return;
    Status[size_t(Panel)] = Text;
    if (Panel == TFaxDecoder::StatePanel) StatusLog.push_back(Text);
}

AnsiString TRxFaxMemoryHost::GetFaxStatus(int32_t Panel) {
    return Panel >= 0 && Panel < int32_t(Status.size()) ? Status[size_t(Panel)] : AnsiString();
}

AnsiString TRxFaxMemoryHost::GetIocText() {
    return IocIndex == 0 ? "288" : "576";
}

AnsiString TRxFaxMemoryHost::GetLpmText() {
    return LpmIndex >= 0 && LpmIndex < TFaxDecoder::RateCount
               ? Sysutils::IntToStr(TFaxDecoder::Rates[LpmIndex])
               : AnsiString();
}

TFaxHost::TAnswer TRxFaxMemoryHost::AskYesNoCancel(const AnsiString& Text, const AnsiString&) {
    Questions.push_back(Text);
    return Answer;
}
