// Printing the working bitmap: placing it on a page in inches, drawing it on any canvas through the
// pixel store's scaled rendering, the scaled picture of a printed page, and the print dialogs' opener.
#include "imaging/io/pximageio.h"

#include "platform/gui/gdi.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/system.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Converts inches to device pixels the way every printing member does (toward zero).
int32_t DevicePixels(int32_t Dpi, double Inches) {
    return int32_t(System::Trunc(double(Dpi) * Inches));
}

// A picture's place and size on a page, in inches.
struct TPrintPlace {
    double X = 0, Y = 0, Width = 0, Height = 0;
};

AnsiString APrintOf(const TPrintPlace& P) {
    return "A print of " + Sysutils::FloatToStr(P.Width) + " x " + Sysutils::FloatToStr(P.Height) +
           " inches at " + Sysutils::FloatToStr(P.X) + ", " + Sysutils::FloatToStr(P.Y) + " inches";
}

// A page printed on: its resolution and its size, in inches for what the user is told and in the device's
// dots for the test of what falls on it.
struct TPrintPage {
    int32_t DpiX = 0, DpiY = 0;
    double Width = 0, Height = 0; // inches
    int64_t DotsX = 0, DotsY = 0;

    // The page a canvas draws on, at the resolution given: the bitmap a memory canvas draws into (a
    // printer's page is one), else the device's whole area.
    static TPrintPage OfCanvas(TCanvas* Canvas, int32_t DpiX, int32_t DpiY) {
        const HDC dc = Canvas->GetHandle();
        int64_t dotsX = Windows::GetDeviceCaps(dc, HORZRES), dotsY = Windows::GetDeviceCaps(dc, VERTRES);
        BITMAP bm{};
        if (Windows::GetObjectType(reinterpret_cast<HGDIOBJ>(dc)) == OBJ_MEMDC &&
            Windows::GetObject(Windows::GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm) != 0) {
            dotsX = bm.bmWidth;
            dotsY = bm.bmHeight;
        }
        return TPrintPage{DpiX, DpiY, double(dotsX) / DpiX, double(dotsY) / DpiY, dotsX, dotsY};
    }
};

// A print that would leave the page blank as if it had printed is refused with the reason, and the
// caller's print job with it: a place or size the device's coordinates cannot hold (1e300 inches, a
// number that is none), a size that covers no dot of the device (none, negative, or below a dot), and a
// picture wholly off the page. Every printing member checks here before it draws.
void RefuseBlankPrint(const TPrintPage& Page, const TPrintPlace& P) {
    const auto holds = [](int32_t Dpi, double Inches) {
        const double pixels = double(Dpi) * Inches;
        return std::isfinite(pixels) && std::fabs(pixels) <= double(std::numeric_limits<int32_t>::max() / 2);
    };
    if (!holds(Page.DpiX, P.X) || !holds(Page.DpiY, P.Y) || !holds(Page.DpiX, P.Width) ||
        !holds(Page.DpiY, P.Height))
        throw EInvalidOperation(APrintOf(P) + " is beyond what a printer's page can place");
    const int64_t width = DevicePixels(Page.DpiX, P.Width), height = DevicePixels(Page.DpiY, P.Height);
    if (width < 1 || height < 1)
        throw EInvalidOperation(APrintOf(P) + " covers no dot of the page at " +
                                Sysutils::IntToStr(Page.DpiX) + " x " + Sysutils::IntToStr(Page.DpiY) +
                                " dots per inch");
    const int64_t left = DevicePixels(Page.DpiX, P.X), top = DevicePixels(Page.DpiY, P.Y);
    if (left >= Page.DotsX || top >= Page.DotsY || left + width <= 0 || top + height <= 0)
        throw EInvalidOperation(APrintOf(P) + " lies off a page of " + Sysutils::FloatToStr(Page.Width) +
                                " x " + Sysutils::FloatToStr(Page.Height) + " inches");
}

// Draws the picture at a place RefuseBlankPrint let through.
void RenderPrint(TPxBitmap* Picture, bool Filtered, TCanvas* Canvas, const TPrintPage& Page,
                 const TPrintPlace& P, double Gamma) {
    const int32_t x = DevicePixels(Page.DpiX, P.X), y = DevicePixels(Page.DpiY, P.Y);
    const int32_t width = DevicePixels(Page.DpiX, P.Width), height = DevicePixels(Page.DpiY, P.Height);
    const TResampleFilter filter = Filtered && width < Picture->GetWidth() ? rfFastLinear : rfNone;
    Picture->RenderToCanvas(Canvas, x, y, width, height, filter, Gamma);
}

} // namespace

void TPxImageIO::PrintImagePosEx(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, double X, double Y,
                                 double Width, double Height, double Gamma) {
    ReWrap();
    if (Canvas == nullptr || FWorking == nullptr || FWorking->GetWidth() <= 0 || FWorking->GetHeight() <= 0)
        return;
    const TPrintPage page = TPrintPage::OfCanvas(Canvas, DpiX, DpiY);
    const TPrintPlace place{X, Y, Width, Height};
    RefuseBlankPrint(page, place);
    RenderPrint(FWorking, FFilteredPrint, Canvas, page, place, Gamma);
}

void TPxImageIO::PrintImagePos(TCanvas* Canvas, double X, double Y, double Width, double Height,
                               double Gamma) {
    if (Canvas == nullptr) return;
    const HDC dc = Canvas->GetHandle();
    PrintImagePosEx(Canvas, Windows::GetDeviceCaps(dc, LOGPIXELSX), Windows::GetDeviceCaps(dc, LOGPIXELSY), X,
                    Y, Width, Height, Gamma);
}

void TPxImageIO::PrintImageEx(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, double PageWidth,
                              double PageHeight, double MarginLeft, double MarginTop, double MarginRight,
                              double MarginBottom, TPxVerticalPos VerticalPos, TPxHorizontalPos HorizontalPos,
                              TPxSize Size, double SpecWidth, double SpecHeight, double Gamma) {
    ReWrap();
    // An empty image has no size to fit (the fitting factor would divide by zero): nothing to print.
    if (Canvas == nullptr || FWorking == nullptr || FWorking->GetWidth() <= 0 || FWorking->GetHeight() <= 0)
        return;
    if (DpiX <= 0 || DpiY <= 0) return;
    int32_t imageDpiX = FParams->DpiX, imageDpiY = FParams->DpiY;
    if (FAttachedPxImage != nullptr) {
        imageDpiX = FAttachedPxImage->GetDpiX();
        imageDpiY = FAttachedPxImage->GetDpiY();
    }
    if (imageDpiX <= 0) imageDpiX = Pximageio::gSystemDPIX;
    if (imageDpiY <= 0) imageDpiY = Pximageio::gSystemDPIY;
    if (imageDpiX <= 0 || imageDpiY <= 0) return;
    // A negative margin would print outside the page, margins wider than the page leave no room.
    MarginLeft = std::max(0.0, MarginLeft);
    MarginTop = std::max(0.0, MarginTop);
    MarginRight = std::max(0.0, MarginRight);
    MarginBottom = std::max(0.0, MarginBottom);
    const double availW = std::max(0.0, PageWidth - (MarginLeft + MarginRight));
    const double availH = std::max(0.0, PageHeight - (MarginTop + MarginBottom));
    const double bitmapW = FWorking->GetWidth(), bitmapH = FWorking->GetHeight();
    double w = 0, h = 0;
    switch (Size) {
    case pxsNORMAL:
        w = bitmapW / imageDpiX;
        h = bitmapH / imageDpiY;
        break;
    case pxsFITTOPAGE: {
        const double w0 = bitmapW / DpiX, h0 = bitmapH / DpiY;
        const double f = std::min(availH / h0, availW / w0);
        w = w0 * f;
        h = h0 * f;
        break;
    }
    case pxsFITTOPAGESTRETCH:
        w = availW;
        h = availH;
        break;
    case pxsSPECIFIEDSIZE:
        w = SpecWidth;
        h = SpecHeight;
        break;
    }
    double x = MarginLeft, y = MarginTop;
    if (HorizontalPos == pxhpCENTER)
        x = MarginLeft + (availW - w) / 2;
    else if (HorizontalPos == pxhpRIGHT)
        x = MarginLeft + availW - w;
    if (VerticalPos == pxvpCENTER)
        y = MarginTop + (availH - h) / 2;
    else if (VerticalPos == pxvpBOTTOM)
        y = MarginTop + availH - h;
    // Margins that leave the page no room for a fitted picture, and a picture the margins or its place
    // put wholly off the page, would print a blank page: refused with the reason, as a size is.
    if ((Size == pxsFITTOPAGE || Size == pxsFITTOPAGESTRETCH) &&
        (DevicePixels(DpiX, availW) < 1 || DevicePixels(DpiY, availH) < 1))
        throw EInvalidOperation("Margins of " + Sysutils::FloatToStr(MarginLeft) + ", " +
                                Sysutils::FloatToStr(MarginTop) + ", " + Sysutils::FloatToStr(MarginRight) +
                                ", " + Sysutils::FloatToStr(MarginBottom) +
                                " inches leave no room on a page of " + Sysutils::FloatToStr(PageWidth) +
                                " x " + Sysutils::FloatToStr(PageHeight) + " inches");
    // The page stated lays the picture out; what decides whether it prints is the page drawn on.
    const TPrintPage page = TPrintPage::OfCanvas(Canvas, DpiX, DpiY);
    const TPrintPlace place{x, y, w, h};
    RefuseBlankPrint(page, place);
    RenderPrint(FWorking, FFilteredPrint, Canvas, page, place, Gamma);
}

void TPxImageIO::PrintImage(TCanvas* Canvas, double MarginLeft, double MarginTop, double MarginRight,
                            double MarginBottom, TPxVerticalPos VerticalPos, TPxHorizontalPos HorizontalPos,
                            TPxSize Size, double SpecWidth, double SpecHeight, double Gamma) {
    if (Canvas == nullptr) Canvas = Printers::Printer()->GetCanvas();
    const HDC dc = Canvas->GetHandle();
    const int32_t dpiX = Windows::GetDeviceCaps(dc, LOGPIXELSX),
                  dpiY = Windows::GetDeviceCaps(dc, LOGPIXELSY);
    if (dpiX <= 0 || dpiY <= 0) return;
    const double pageW = double(Windows::GetDeviceCaps(dc, HORZRES)) / dpiX;
    const double pageH = double(Windows::GetDeviceCaps(dc, VERTRES)) / dpiY;
    PrintImageEx(Canvas, dpiX, dpiY, pageW, pageH, MarginLeft, MarginTop, MarginRight, MarginBottom,
                 VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight, Gamma);
}

void TPxImageIO::PreviewPrintImage(TBitmap* Bitmap, int32_t MaxBitmapWidth, int32_t MaxBitmapHeight,
                                   TPrinter* Printer, double MarginLeft, double MarginTop, double MarginRight,
                                   double MarginBottom, TPxVerticalPos VerticalPos,
                                   TPxHorizontalPos HorizontalPos, TPxSize Size, double SpecWidth,
                                   double SpecHeight, double Gamma) {
    if (Bitmap == nullptr) return;
    if (Printer == nullptr) Printer = Printers::Printer();
    const int32_t pageW = Printer->GetPageWidth(), pageH = Printer->GetPageHeight();
    const HDC printerDC = Printer->GetHandle();
    const int32_t printerDpiX = Windows::GetDeviceCaps(printerDC, LOGPIXELSX);
    const int32_t printerDpiY = Windows::GetDeviceCaps(printerDC, LOGPIXELSY);
    // The scale as a percentage of the page, as the page's hundredth fits the room 5 pixels short of
    // the maximum.
    double scale = 0;
    if (pageW > 0 && pageH > 0)
        scale =
            std::min((MaxBitmapWidth - 5) / (pageW / 100.0), (MaxBitmapHeight - 5) / (pageH / 100.0)) / 100;
    const int32_t bw = std::max<int32_t>(1, int32_t(System::Trunc(std::max(0.0, pageW * scale))));
    const int32_t bh = std::max<int32_t>(1, int32_t(System::Trunc(std::max(0.0, pageH * scale))));
    const int32_t dx = int32_t(System::Trunc(std::max(0.0, printerDpiX * scale)));
    const int32_t dy = int32_t(System::Trunc(std::max(0.0, printerDpiY * scale)));
    Bitmap->SetSize(1, 1);
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(bw, bh);
    TCanvas* canvas = Bitmap->GetCanvas();
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(TRect{0, 0, bw, bh});
    // A preview too small for one pixel per inch has no room for the picture.
    if (dx <= 0 || dy <= 0) return;
    // A size the print refuses shows as a page without the picture: the preview follows the fields as
    // they are typed, and the print says why.
    try {
        PrintImageEx(canvas, dx, dy, double(bw) / dx, double(bh) / dy, MarginLeft, MarginTop, MarginRight,
                     MarginBottom, VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight, Gamma);
    } catch (const EInvalidOperation&) {
    }
    canvas->GetBrush()->SetStyle(bsClear);
    TPen* pen = canvas->GetPen();
    pen->SetColor(clBlack);
    pen->SetMode(pmNot);
    pen->SetStyle(psDash);
    pen->SetWidth(1);
    canvas->Rectangle(DevicePixels(dx, std::max(0.0, MarginLeft)), DevicePixels(dy, std::max(0.0, MarginTop)),
                      int32_t(System::Trunc(bw - std::max(0.0, MarginRight) * dx)),
                      int32_t(System::Trunc(bh - std::max(0.0, MarginBottom) * dy)));
    pen->SetMode(pmCopy);
    pen->SetStyle(psSolid);
}

bool TPxImageIO::DoPrintPreviewDialog(TPxDialogType DialogType, const AnsiString& Title) {
    if (DialogType != pxdtDialog && DialogType != pxdtMaxi) return false;
    if (!Pximageio::PxIOPrintDialog) return false;
    return Pximageio::PxIOPrintDialog(this, DialogType, Title);
}
