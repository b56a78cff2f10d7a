// The fax decoder's operations on the received picture: clearing and growing it, saving it as PNG and
// filing it, reloading a stored picture, shifting the line start, slant correction and zoom.
#include "receiver/decoders/faxdecoder.h"

#include "receiver/decoders/rxcontext.h"
#include "receiver/dsp/uniresample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The folder of the stored pictures, and the length of "Messages\".
constexpr const char* MessagesFolder = "Messages";
constexpr size_t FolderPrefix = 9;
// A slant correction may shrink or stretch the picture at most by these ratios (a hand-drawn line
// along a real edge asks for a few per cent).
constexpr double SmallestRatio = 0.5;
constexpr double LargestRatio = 2.0;

AnsiString WithoutFolder(const AnsiString& Name) {
    return Name.size() > FolderPrefix ? Name.substr(FolderPrefix) : Name;
}

} // namespace

// ---- The picture ----

void TFaxDecoder::ClearPicture(int32_t Width, int32_t Height) {
    // Cut to one line, that line whitened, then grown: the host makes the new lines white, so a
    // long picture is filled once.
    Host->SetPictureSize(Width, 1);
    if (Host->GetPictureHeight() > 0) std::memset(Host->PictureRow(0), 255, size_t(Host->GetPictureWidth()));
    Host->SetPictureSize(Width, Height);
    Host->ShowPicture(ZoomDivisor);
}

void TFaxDecoder::SetPictureHeight(int32_t Height) {
    Host->SetPictureSize(Host->GetPictureWidth(), std::max(Height, 1));
    Host->ShowPicture(ZoomDivisor);
}

void TFaxDecoder::SaveImage() {
    if (!Host) return;
    Host->MakeFolder(MessagesFolder);
    SYSTEMTIME& time = Host->GetMessageTime();
    // A second save of the same reception overwrites its file; a first one never overwrites any.
    const bool again = time.wYear == SavedYear && !SavedName.empty();
    const AnsiString name = again ? SavedName : Host->NewPictureName();
    // Nothing was written (the host said why): no tree entry, and the reception stays unsaved.
    if (name.empty() || !Host->SavePicture(name, again)) return;
    Host->SetMainStatus("Image saved");
    Host->SetFaxStatus(StatePanel, "Image saved as " + WithoutFolder(name));
    if (again) return;
    Host->FilePicture(WithoutFolder(name));
    SavedName = name;
    time.wYear = SavedYear;
}

void TFaxDecoder::SaveOnClose() {
    if (!Host || FaxState < fsPhasing) return;
    // LineY is the line being written: the lines before it are whole.
    const bool chart = FaxState == fsReceiving && LineY + 1 >= MinSavedLines;
    StopReceive();
    Host->SetFaxStatus(StatePanel, "FAX receiving stopped - program closed");
    if (chart) SaveImage();
    Host->SetSlantEnabled(true);
}

void TFaxDecoder::ReloadImage(const AnsiString& Name) {
    if (!Host) return;
    ReadIocLpm();
    Reset();
    StopReceive();
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    if (!Host->LoadPicture(Name, width, height, pixels) || width <= 0 || height <= 0 ||
        pixels.size() < size_t(width) * size_t(height)) {
        Host->ShowError("Loading image error!", "Error");
        Host->StampMessageTime();
        return;
    }
    Host->SetPictureSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(Host->PictureRow(y), pixels.data() + size_t(y) * size_t(width), size_t(width));
    LineWidth = width;
    PixelX = width - 1;
    LineY = height - 1;
    Host->ShowPicture(ZoomDivisor);
    Host->SetMainStatus("Image is reloaded");
    Host->SetFaxStatus(StatePanel, "Image " + WithoutFolder(Name) + " is reloaded");
    SavedName = Name;
    Host->GetMessageTime().wYear = SavedYear;
    Host->SetSlantEnabled(true);
}

namespace {

// The picture as one stream of pixels in row order, and back.
std::vector<uint8_t> ReadStream(TFaxHost& Host) {
    const int32_t w = Host.GetPictureWidth(), h = Host.GetPictureHeight();
    std::vector<uint8_t> s(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(s.data() + size_t(y) * size_t(w), Host.PictureRow(y), size_t(w));
    return s;
}

void WriteStream(TFaxHost& Host, const std::vector<uint8_t>& s) {
    const int32_t w = Host.GetPictureWidth(), h = Host.GetPictureHeight();
    for (int32_t y = 0; y < h && size_t(y + 1) * size_t(w) <= s.size(); ++y)
        std::memcpy(Host.PictureRow(y), s.data() + size_t(y) * size_t(w), size_t(w));
}

} // namespace

void TFaxDecoder::ShiftImage(int32_t X) {
    if (!Host || (PixelX == 0 && LineY == 0)) return;
    const int32_t w = Host->GetPictureWidth();
    if (w != LineWidth || w <= 0) return;
    // A click outside the picture shifts nothing.
    const int64_t column = int64_t(X) * ZoomDivisor;
    if (X < 0 || column >= w) return;
    const int64_t L = w - column;
    // The last received pixel in the stream (the last of the line before when PixelX is 0).
    const int64_t total = int64_t(w) * Host->GetPictureHeight();
    const int64_t last = std::min(int64_t(LineY) * w + PixelX - 1, total - 1);
    PixelX += int32_t(L);
    if (PixelX >= w) {
        PixelX -= w;
        ++LineY;
    }
    if (LineY >= Host->GetPictureHeight()) Host->SetPictureSize(w, LineY + ShiftGrowLines);
    std::vector<uint8_t> s = ReadStream(*Host);
    if (last >= 0) std::memmove(s.data() + L, s.data(), size_t(last + 1));
    std::memset(s.data(), 255, size_t(L));
    WriteStream(*Host, s);
    if (FaxState == fsIdle) Host->SetPictureSize(w, LineY + 1);
    Host->ShowPicture(ZoomDivisor);
}

void TFaxDecoder::CorrectSlant(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    if (!Host) return;
    const int32_t w = Host->GetPictureWidth();
    const int64_t dx = int64_t(X2) - X1;
    const int64_t L = dx + int64_t(w) * (int64_t(Y2) - Y1);
    // The rate the picture should have been sampled at, from a line drawn downwards along an edge
    // that should be vertical. A line on one picture line or upwards would double the rate or make it
    // negative: it is refused, as is a correction beyond the ratios a real edge can ask for.
    const double t = Y2 > Y1 && L > 0 ? (double(dx) / double(L) + 1.0) * 11025.0 : 0.0;
    const double ratio = 11025.0 / t;
    const double R = Chain.CardInputRate * t / 11025.0;
    if (!(t > 0) || !(ratio >= SmallestRatio && ratio <= LargestRatio) || !(R >= TUniResample::MinRate)) {
        Host->SetFaxStatus(StatePanel, "Slant line refused: draw it downwards along an edge");
        return;
    }
    const int32_t k = Chain.NomSamplingFreqK / 11;
    char text[96];
    std::snprintf(text, sizeof text, "New sampling frequency is %.6lf \r\nSave it?", k * R);
    const TFaxHost::TAnswer answer = Host->AskYesNoCancel(text, "Slant correction");
    if (answer == TFaxHost::faCancel) return;
    Chain.CardInputRate = R;
    Chain.SamplingFreq = k * R;
    Chain.InitInputResampler(R);

    if (t != 11025.0 && w > 0) {
        std::vector<uint8_t> s = ReadStream(*Host);
        const int64_t n = int64_t(s.size());
        int64_t lines;
        if (ratio < 1.0) {
            // Shrink: every pixel adds the ratio; a pixel is kept each time the sum reaches 1.
            double acc = 0.0;
            int64_t out = 0;
            for (int64_t i = 0; i < n; ++i) {
                acc += ratio;
                if (acc >= 1.0) {
                    acc -= 1.0;
                    s[size_t(out++)] = s[size_t(i)];
                }
            }
            lines = std::max<int64_t>((out + w - 1) / w, 1);
            std::fill(s.begin() + out, s.begin() + std::min(n, lines * w), uint8_t(255));
        } else {
            // Stretch: backwards from the last pixels; the input steps back each time the sum of
            // 1 / ratio per output pixel reaches 1.
            const int64_t out = int64_t(std::floor(double(n / w) * w * ratio + 0.5));
            lines = std::max<int64_t>((out + w - 1) / w, 1);
            s.resize(size_t(lines * w), 255);
            double acc = 0.0;
            int64_t in = n - 1;
            for (int64_t o = out - 1; o >= 0 && in >= 0; --o) {
                s[size_t(o)] = s[size_t(in)];
                acc += 1.0 / ratio;
                if (acc >= 1.0) {
                    acc -= 1.0;
                    if (in > 0) --in;
                }
            }
        }
        Host->SetPictureSize(w, int32_t(lines));
        WriteStream(*Host, s);
        PixelX = w - 1;
        LineY = int32_t(lines) - 1;
        Host->ShowPicture(ZoomDivisor);
    }
    if (answer == TFaxHost::faYes) {
        Chain.KeepClassRate();
        Host->SaveCardRates();
    }
}

void TFaxDecoder::ShowZoom() {
    Host->ShowPicture(ZoomDivisor);
    Host->SetFaxStatus(ZoomPanel, "M 1:" + Sysutils::IntToStr(ZoomDivisor));
}

void TFaxDecoder::ZoomOut() {
    if (!Host) return;
    if (ZoomDivisor < MaxZoomDivisor) ++ZoomDivisor;
    ShowZoom();
}

void TFaxDecoder::ZoomIn() {
    if (!Host) return;
    if (ZoomDivisor > 1) --ZoomDivisor;
    ShowZoom();
}
