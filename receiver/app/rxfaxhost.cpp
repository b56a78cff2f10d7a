// The fax decoder's hosts without the fax window.
#include "receiver/app/rxfaxhost.h"

#include "platform/rtl/inifiles.h"
#include "receiver/app/rxsettings.h"
#include "receiver/app/rxstore.h"
#include "receiver/decoders/faxdecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

namespace Rxfaxhost {

namespace {

// libpng reports errors through a long jump; every call that can fail is made inside Guarded.
struct TPngBytes {
    // The encoder sets Out alone and the loader sets In and InSize alone, so each callback finds
    // just its own half filled.
    AnsiString* Out = nullptr;
    const uint8_t* In = nullptr;
    size_t InSize = 0;
    // InPos never passes InSize, which keeps the unsigned subtraction in ReadBytes from wrapping
    // round.
    size_t InPos = 0;
};

void WriteBytes(png_structp Png, png_bytep Data, png_size_t Length) {
    static_cast<TPngBytes*>(png_get_io_ptr(Png))->Out->append(reinterpret_cast<const char*>(Data), Length);
}

// The output is a string in memory, so there is nothing to flush.
void FlushBytes(png_structp) {}

void ReadBytes(png_structp Png, png_bytep Data, png_size_t Length) {
    auto* from = static_cast<TPngBytes*>(png_get_io_ptr(Png));
    // Comparing with what is left, rather than adding Length to InPos, cannot overflow. png_error
    // does not return: it jumps back to the setjmp in ReadRgb, so the copy below is never reached
    // with too few bytes.
    if (Length > from->InSize - from->InPos) png_error(Png, "truncated PNG");
    std::memcpy(Data, from->In + from->InPos, Length);
    from->InPos += Length;
}

// Warnings are dropped without a trace; only errors make a picture fail.
void QuietWarning(png_structp, png_const_charp) {}

// Writes a grey picture as a 24-bit one, each row widened into Row (3 x Width bytes) as it is
// written; false when libpng failed.
bool WriteRgb(png_structp Png, png_infop Info, int32_t Width, int32_t Height, const uint8_t* Pixels,
              size_t Stride, uint8_t* Row) {
    // A libpng error in a later call comes back here with a nonzero value and ends the function.
    // Row belongs to EncodeGreyPng, so a jump out of the row loop abandons no buffer.
    if (setjmp(png_jmpbuf(Png))) return false;
    // As the image library writes PNG by default: no row filter, compression level 6.
    png_set_filter(Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(Png, 6);
    png_set_IHDR(Png, Info, png_uint_32(Width), png_uint_32(Height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    for (int32_t y = 0; y < Height; ++y) {
        // Stride may be larger than Width when rows are padded. The offset is worked out in
        // size_t, since a long chart's row number times its stride could exceed 32 bits.
        const uint8_t* from = Pixels + size_t(y) * Stride;
        for (int32_t x = 0; x < Width; ++x)
            Row[3 * x] = Row[3 * x + 1] = Row[3 * x + 2] = from[x];
        png_write_row(Png, Row);
    }
    png_write_end(Png, Info);
    return true;
}

// Reads any PNG as 8-bit RGB rows; false when libpng failed.
bool ReadRgb(png_structp Png, png_infop Info, int32_t& Width, int32_t& Height, std::vector<uint8_t>& Rgb) {
    if (setjmp(png_jmpbuf(Png))) return false;
    png_read_info(Png, Info);
    // The transformations bring every PNG kind to three 8-bit channels: palettes and low-depth
    // greys are expanded, 16-bit samples cut to 8, alpha dropped and grey copied to red, green and
    // blue. They must be set before png_read_update_info.
    png_set_expand(Png);
    png_set_strip_16(Png);
    png_set_strip_alpha(Png);
    png_set_gray_to_rgb(Png);
    png_set_interlace_handling(Png);
    // From here Info describes the transformed rows, so the row size checked below is that of the
    // RGB output and not of the file's own format.
    png_read_update_info(Png, Info);
    const png_uint_32 w = png_get_image_width(Png, Info), h = png_get_image_height(Png, Info);
    // A side of 1048576 pixels still passes and 1048577 is refused, which keeps both casts to
    // int32_t in range. The row size must be exactly three bytes per pixel because the row
    // pointers below are spaced that way.
    if (w == 0 || h == 0 || w > 1u << 20 || h > 1u << 20 || png_get_rowbytes(Png, Info) != size_t(w) * 3)
        return false;
    Rgb.assign(size_t(w) * size_t(h) * 3, 0);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = Rgb.data() + size_t(y) * size_t(w) * 3;
    png_read_image(Png, rows.data());
    png_read_end(Png, nullptr);
    Width = int32_t(w);
    Height = int32_t(h);
    return true;
}

} // namespace

// Bytes is replaced only on success; after a failure it still holds what the caller had in it.
bool EncodeGreyPng(int32_t Width, int32_t Height, const uint8_t* Pixels, size_t Stride, AnsiString& Bytes) {
    if (Width <= 0 || Height <= 0) return false;
    // A 24-bit copy, as the fax window stores its pictures, made a row at a time: a whole copy of a
    // long chart is megabytes of fresh memory for nothing.
    std::vector<uint8_t> row(size_t(Width) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, QuietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    AnsiString out;
    TPngBytes io;
    io.Out = &out;
    bool ok = false;
    if (info) {
        png_set_write_fn(png, &io, WriteBytes, FlushBytes);
        ok = WriteRgb(png, info, Width, Height, Pixels, Stride, row.data());
    }
    // Reached after success and failure alike, as WriteRgb turns libpng's jump into a return
    // value; a null info is passed on as no info at all.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (ok) Bytes = std::move(out);
    return ok;
}

bool SaveGreyPng(const AnsiString& Name, int32_t Width, int32_t Height, const uint8_t* Pixels,
                 size_t Stride) {
    AnsiString bytes;
    // The picture is coded before the file is opened, so a coding failure leaves an existing file
    // of that name as it was.
    if (!EncodeGreyPng(Width, Height, Pixels, Stride, bytes)) return false;
    std::FILE* f = std::fopen(Sysutils::NativePath(Name).c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered data may fail to reach the disk only then.
    return std::fclose(f) == 0 && written;
}

// The file is read whole, decoded from memory and reduced to one byte per pixel. Width, Height and
// Pixels are assigned only once decoding has succeeded.
bool LoadPngBlue(const AnsiString& Name, int32_t& Width, int32_t& Height, std::vector<uint8_t>& Pixels) {
    std::FILE* f = std::fopen(Sysutils::NativePath(Name).c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    // This only peeks at the signature: InPos still starts at 0, so libpng reads the same eight
    // bytes again itself.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, QuietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    TPngBytes io;
    io.In = bytes.data();
    io.InSize = bytes.size();
    std::vector<uint8_t> rgb;
    int32_t w = 0, h = 0;
    bool ok = false;
    if (info) {
        png_set_read_fn(png, &io, ReadBytes);
        ok = ReadRgb(png, info, w, h, rgb);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) return false;
    Width = w;
    Height = h;
    Pixels.resize(size_t(w) * size_t(h));
    // Blue is the third byte of each triple: pixel 2 takes rgb[8]. In a grey picture all three are
    // equal, so nothing is lost; a coloured one keeps its blue channel only.
    for (size_t i = 0; i < Pixels.size(); ++i)
        Pixels[i] = rgb[3 * i + 2];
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
    // Coding comes before any store access, so a picture that cannot be coded never touches the
    // stored file. Both kinds of failure fill the same record and meet at StoreFailed.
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
    // The path is built from named, the time FreeStoreTime hands back, and not directly from
    // MessageTime.
    if (Rxstore::FreeStoreTime(FReceiver.MessageTime, {{"", "PNG"}}, named))
        return Rxstore::MessagePath(named, "", "PNG");
    Rxstore::TStoreFailure failure;
    failure.Where = Rxstore::ShownPath(Rxstore::MessagesFolder);
    failure.Reason = "no free name for the picture of " + Rxstore::MessageStem(FReceiver.MessageTime);
    FReceiver.StoreFailed("Image save error!", "File Error", failure);
    // An empty name tells the caller that there is none to save under; the failure has already
    // been reported.
    return AnsiString();
}

void TRxFaxHost::SaveCardRates() {
    const TRxChain& c = FReceiver.GetChain();
    TMemIniFile ini(Rxsettings::SettingsFileName);
    const char* m = Rxsettings::MainSection;
    ini.WriteInteger(m, "NomSamplingFreqK", c.NomSamplingFreqK);
    ini.WriteFloat(m, "SamplingFreq", c.SamplingFreq);
    // Just the current class's own key is written, so the rates kept for the other classes stay in
    // the file. A class other than 48, 44 or 22 is stored as 11.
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
    // TMemIniFile holds the changes in memory; without this call none of them would reach the
    // settings file.
    ini.UpdateFile();
}

// ---- In memory ----

void TRxFaxMemoryHost::SetPictureSize(int32_t Width, int32_t Height) {
    // Negative sizes count as 0, as they would become huge when cast to size_t.
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    if (Width == FWidth) {
        // Rows are contiguous: growing or cutting keeps every common row where it is.
        FPixels.resize(size_t(Width) * size_t(Height), 255);
    } else {
        // A new width moves every row: going from 3 to 5 pixels wide, row 1 starts at offset 5
        // instead of 3. The common part is copied row by row, and added columns and rows stay 255
        // (white).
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
    // Saved lists a name only after the store has taken the file; a failed save leaves no entry.
    if (!TRxFaxHost::SavePicture(Name, Replace)) return false;
    Saved.push_back(Name);
    return true;
}

bool TRxFaxMemoryHost::EncodePicture(AnsiString& Bytes) {
    // Rows are packed without padding, so the stride equals the width. An empty picture makes this
    // return false, which SavePicture reports as a coding failure.
    return Rxfaxhost::EncodeGreyPng(FWidth, FHeight, FPixels.data(), size_t(FWidth), Bytes);
}

bool TRxFaxMemoryHost::LoadPicture(const AnsiString& Name, int32_t& Width, int32_t& Height,
                                   std::vector<uint8_t>& Pixels) {
    // The pixels go to the caller's buffer; the host's own picture and size are left unchanged.
    return Rxfaxhost::LoadPngBlue(Name, Width, Height, Pixels);
}

void TRxFaxMemoryHost::SetFaxStatus(int32_t Panel, const AnsiString& Text) {
    // A panel number outside 0 to 3 is ignored here and reads as empty text in GetFaxStatus.
    if (Panel < 0 || Panel >= int32_t(Status.size())) return;
    Status[size_t(Panel)] = Text;
    if (Panel == TFaxDecoder::StatePanel) StatusLog.push_back(Text);
}

AnsiString TRxFaxMemoryHost::GetFaxStatus(int32_t Panel) {
    return Panel >= 0 && Panel < int32_t(Status.size()) ? Status[size_t(Panel)] : AnsiString();
}

AnsiString TRxFaxMemoryHost::GetIocText() {
    // Any index but 0 gives 576, even -1 for no choice, whereas GetLpmText answers an index
    // outside the rate table with an empty text.
    return IocIndex == 0 ? "288" : "576";
}

AnsiString TRxFaxMemoryHost::GetLpmText() {
    return LpmIndex >= 0 && LpmIndex < TFaxDecoder::RateCount
               ? Sysutils::IntToStr(TFaxDecoder::Rates[LpmIndex])
               : AnsiString();
}

TFaxHost::TAnswer TRxFaxMemoryHost::AskYesNoCancel(const AnsiString& Text, const AnsiString&) {
    // The question is recorded and answered at once. Answer is not used up: it serves each later
    // question until it is set anew.
    Questions.push_back(Text);
    return Answer;
}
