// Kelvor GUI layer: PNG input and output for the golden images of GUI tests (through Qt's image I/O).
#include "platform/gui/goldenimage.h"

#include <QImage>
#include <QString>

using namespace Windows;

namespace Goldenimage {

// The image must hold Width * Height pixels, as they are read without a bounds check; a width or
// height of zero or less fails before any file is written.
bool SavePng(const std::string& Path, const TImageData& Image) {
    if (Image.Width <= 0 || Image.Height <= 0) return false;
    QImage img(Image.Width, Image.Height, QImage::Format_RGB32);
    for (int y = 0; y < Image.Height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < Image.Width; ++x)
            row[x] = 0xFF000000u | Image.At(x, y);
    }
    return img.save(QString::fromStdString(Path), "PNG");
}

// When the file can't be loaded, Image keeps its former contents.
bool LoadPng(const std::string& Path, TImageData& Image) {
    QImage img;
    if (!img.load(QString::fromStdString(Path), "PNG")) return false;
    // Whatever depth the PNG has, its rows become 32-bit words here, which the cast below relies
    // on.
    img = img.convertToFormat(QImage::Format_RGB32);
    Image.Width = img.width();
    Image.Height = img.height();
    Image.Pixels.resize(size_t(Image.Width) * size_t(Image.Height));
    for (int y = 0; y < Image.Height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < Image.Width; ++x)
            Image.Pixels[size_t(y) * size_t(Image.Width) + size_t(x)] = row[x] & 0xFFFFFF;
    }
    return true;
}

// Negative sides count as zero: a rectangle 10 wide and -3 high gives Width 10, Height 0 and no
// pixels.
TImageData FromDC(HDC DC, const TRect& Rect) {
    TImageData d;
    d.Width = std::max(0, Rect.Width());
    d.Height = std::max(0, Rect.Height());
    if (d.Width == 0 || d.Height == 0) return d;
    // Copied into a 32-bit top-down DIB, then read.
    BITMAPINFO bi;
    bi.bmiHeader.biWidth = d.Width;
    bi.bmiHeader.biHeight = -d.Height;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, d.Width, d.Height, DC, Rect.Left, Rect.Top, SRCCOPY);
    auto* p = static_cast<const uint32_t*>(bits);
    // Rows of 32-bit pixels have no padding, so a 3 by 2 image is six consecutive words.
    d.Pixels.assign(p, p + size_t(d.Width) * size_t(d.Height));
    // The top byte is cleared, as LoadPng does, so that comparing two images compares colours
    // only.
    for (uint32_t& v : d.Pixels)
        v &= 0xFFFFFF;
    // The bitmap is deselected before it is deleted, and its bits are already copied by then.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
    return d;
}

TImageData FromBitmap(TBitmap* Bitmap) {
    if (Bitmap == nullptr || Bitmap->GetEmpty()) return TImageData();
    // Monochrome bitmaps read as black and white (the copy's DC has the default colours).
    return FromDC(Bitmap->GetCanvas()->GetHandle(),
                  Types::Rect(0, 0, Bitmap->GetWidth(), Bitmap->GetHeight()));
}

} // namespace Goldenimage
