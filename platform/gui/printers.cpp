// The printer: a page raster behind a canvas, sent page by page to a QPrinter (a PDF file or the
// system's default printer).
#include "platform/gui/printers.h"

#include "platform/gui/gdi_private.h"
#include "platform/rtl/sysutils.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Drawing goes to a 24-bit memory bitmap through the canvas, and each finished page is copied as
// one image by a QPainter that stays open on the QPrinter for the whole job. BeginDoc opens the
// job, NewPage separates pages, and EndDoc or Abort closes it. A non-null FJob is what marks
// printing: the size, resolution and output file setters refuse to run then, so raster and device
// keep matching. The bitmap and its DC outlive jobs and are rebuilt only when size or resolution
// changes.
struct TPrinterJob {
    QPrinter Device{QPrinter::HighResolution};
    // Declared after Device so that it is destroyed first: a painter must not outlive the device
    // it paints on.
    QPainter Painter;
    AnsiString TempName;
};

namespace {

constexpr int32_t MaxPrinterDpi = 2400;
constexpr double MaxPageInches = 100.0;

int32_t RowBytes(int32_t Width) {
    // Rounds up to the 4-byte row alignment of a DIB: 2550 pixels take 7650 bytes, padded to 7652.
    return (Width * 3 + 3) & ~3;
}

// Sets a QPrinter to the printer's page: the whole page, no margins, at its resolution.
void SetUpDevice(QPrinter& Device, int32_t Dpi, double WidthInches, double HeightInches) {
    Device.setResolution(Dpi);
    Device.setFullPage(true);
    // ExactMatch keeps the given dimensions instead of snapping to a standard size close to them.
    const QPageSize size(QSizeF(WidthInches, HeightInches), QPageSize::Inch, QString(),
                         QPageSize::ExactMatch);
    Device.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

} // namespace

TPrinter::TPrinter() {
    FCanvas = std::make_unique<TCanvas>();
    MakePage();
}

TPrinter::~TPrinter() {
    // A job still running is dropped as in Abort, temporary file included.
    if (FJob) {
        FJob->Painter.end();
        if (!FJob->TempName.empty()) std::remove(FJob->TempName.c_str());
    }
    FCanvas->SetHandle(nullptr);
    if (FDC != nullptr) {
        Windows::SelectObject(FDC, FOldBitmap);
        Windows::DeleteDC(FDC);
    }
    if (FPage != nullptr) Windows::DeleteObject(FPage);
}

void TPrinter::MakePage() {
    // 8.5 inches at 300 dpi give 2550 pixels; a tiny size that rounds to 0 still gets one pixel.
    const int32_t width = std::max<int32_t>(1, int32_t(std::lround(FPageWidthInches * FResolution)));
    const int32_t height = std::max<int32_t>(1, int32_t(std::lround(FPageHeightInches * FResolution)));
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    // Made before the old page is touched, so a failure here leaves the previous bitmap and canvas
    // in place.
    HBITMAP page = Windows::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (page == nullptr || bits == nullptr) throw EPrinter("Not enough memory for the printer's page");
    FCanvas->SetHandle(nullptr);
    if (FDC == nullptr) {
        FDC = Windows::CreateCompatibleDC(nullptr);
        // Only the first selection returns the DC's original bitmap, which the destructor selects
        // back before deleting the DC.
        FOldBitmap = Windows::SelectObject(FDC, page);
    } else {
        Windows::SelectObject(FDC, page);
    }
    // The old page can go only now that the DC no longer has it selected.
    if (FPage != nullptr) Windows::DeleteObject(FPage);
    FPage = page;
    FBits = static_cast<uint8_t*>(bits);
    FPageWidth = width;
    FPageHeight = height;
    if (Gdi::TDC* d = Gdi::LookupDC(FDC)) {
        d->PrinterDpiX = FResolution;
        d->PrinterDpiY = FResolution;
    }
    FCanvas->SetHandle(FDC);
    ClearPage();
}

void TPrinter::ClearPage() {
    // Widened before multiplying, since the largest page allowed exceeds 32 bits: 720000 bytes by
    // 240000 rows.
    std::memset(FBits, 0xFF, size_t(RowBytes(FPageWidth)) * size_t(FPageHeight));
}

TCanvas* TPrinter::GetCanvas() {
    return FCanvas.get();
}

HDC TPrinter::GetHandle() {
    return FDC;
}

bool TPrinter::GetPrinting() const {
    return FJob != nullptr;
}

void TPrinter::CheckIdle() const {
    if (FJob) throw EPrinter("Printing in progress");
}

void TPrinter::SetResolution(int32_t Dpi) {
    CheckIdle();
    if (Dpi < 1 || Dpi > MaxPrinterDpi) throw EPrinter("Invalid printer resolution");
    if (Dpi == FResolution) return;
    FResolution = Dpi;
    MakePage();
}

void TPrinter::SetPageSizeInches(double Width, double Height) {
    CheckIdle();
    // Written as a negated test so that NaN, which fails every comparison, is rejected too.
    if (!(Width > 0 && Height > 0 && Width <= MaxPageInches && Height <= MaxPageInches))
        throw EPrinter("Invalid page size");
    if (Width == FPageWidthInches && Height == FPageHeightInches) return;
    FPageWidthInches = Width;
    FPageHeightInches = Height;
    MakePage();
}

void TPrinter::SetOutputFileName(const AnsiString& Value) {
    CheckIdle();
    FOutputFileName = Value;
}

void TPrinter::BeginDoc() {
    CheckIdle();
    // Held locally until the painter has started, so an exception on the way leaves the printer
    // idle.
    auto job = std::make_unique<TPrinterJob>();
    QPrinter& device = job->Device;
    if (!FOutputFileName.empty()) {
        job->TempName = FOutputFileName + ".tmp";
        device.setOutputFormat(QPrinter::PdfFormat);
        device.setOutputFileName(QString::fromLocal8Bit(job->TempName.c_str()));
    } else if (!device.isValid()) {
        throw EPrinter("There is no default printer currently selected");
    }
    device.setDocName(QString::fromLocal8Bit(FTitle.c_str()));
    device.setCreator(QStringLiteral("Kelvor"));
    // Must precede Painter.begin, because QPrinter does not accept a new resolution while it is
    // being painted on.
    SetUpDevice(device, FResolution, FPageWidthInches, FPageHeightInches);
    if (!job->Painter.begin(&device)) {
        if (!job->TempName.empty()) std::remove(job->TempName.c_str());
        throw EPrinter("Cannot start the print job");
    }
    // Without this hint Qt may store page images in a PDF with lossy JPEG compression.
    job->Painter.setRenderHint(QPainter::LosslessImageRendering);
    FJob = std::move(job);
    FAborted = false;
    FPageNumber = 1;
    // Wipes whatever was drawn on the canvas before the job began.
    ClearPage();
}

void TPrinter::SendPage() {
    // The raster's rows are blue, green, red, as the DIB holds them.
    const QImage page(FBits, FPageWidth, FPageHeight, RowBytes(FPageWidth), QImage::Format_BGR888);
    FJob->Painter.drawImage(QRect(0, 0, FPageWidth, FPageHeight), page);
    if (FJob->Device.printerState() == QPrinter::Error) {
        // Destroys FJob, so callers must not touch the job once this throws.
        EndJob();
        throw EPrinter("The page could not be printed");
    }
}

void TPrinter::NewPage() {
    if (!FJob) throw EPrinter("Printer is not currently printing");
    SendPage();
    if (!FJob->Device.newPage()) {
        EndJob();
        throw EPrinter("The page could not be printed");
    }
    ++FPageNumber;
    ClearPage();
}

void TPrinter::EndJob() {
    // Ending the painter first closes the output before its file is removed.
    FJob->Painter.end();
    if (!FJob->TempName.empty()) std::remove(FJob->TempName.c_str());
    FJob.reset();
    ClearPage();
}

void TPrinter::EndDoc() {
    if (!FJob) throw EPrinter("Printer is not currently printing");
    SendPage();
    const bool ended = FJob->Painter.end();
    const bool failed = !ended || FJob->Device.printerState() == QPrinter::Error;
    // Copied because the reset below destroys the job, and the file is renamed only after the
    // device is gone.
    const AnsiString temp = FJob->TempName;
    FJob.reset();
    ClearPage();
    if (failed) {
        if (!temp.empty()) std::remove(temp.c_str());
        throw EPrinter("The print job failed");
    }
    if (!temp.empty() && std::rename(temp.c_str(), FOutputFileName.c_str()) != 0) {
        std::remove(temp.c_str());
        throw EPrinter("Cannot write " + FOutputFileName);
    }
}

void TPrinter::Abort() {
    if (!FJob) return;
    // Stays set until the next BeginDoc.
    FAborted = true;
    EndJob();
}

bool TPrinter::ExecuteSetupDialog() {
    CheckIdle();
    // The dialog edits a temporary device; only the page size is taken from it, so other choices
    // made there are dropped.
    QPrinter device(QPrinter::HighResolution);
    SetUpDevice(device, FResolution, FPageWidthInches, FPageHeightInches);
    QPageSetupDialog dialog(&device);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QSizeF size = device.pageLayout().fullRect(QPageLayout::Inch).size();
    // The full rectangle follows the orientation, so landscape Letter arrives as 11 by 8.5. Sizes
    // are capped at the limit rather than refused, and an empty one leaves the page unchanged.
    if (size.width() > 0 && size.height() > 0)
        SetPageSizeInches(std::min(size.width(), MaxPageInches), std::min(size.height(), MaxPageInches));
    return true;
}

namespace Printers {

namespace {
TPrinter* gPrinter = nullptr;
}

TPrinter* Printer() {
    if (gPrinter == nullptr) gPrinter = new TPrinter();
    return gPrinter;
}

TPrinter* SetPrinter(TPrinter* NewPrinter) {
    // Passing null makes the next Printer() call create a fresh printer.
    TPrinter* old = gPrinter;
    gPrinter = NewPrinter;
    return old;
}

} // namespace Printers

bool TPrinterSetupDialog::Execute() {
    return Printers::Printer()->ExecuteSetupDialog();
}
