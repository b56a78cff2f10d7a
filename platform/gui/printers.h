// Kelvor GUI layer: the framework's Printers unit (the printer object and Printer()) and the printer setup
// dialog, over Qt's print support.
//
// The printer's canvas draws on a raster of the whole page at the printer's resolution (24-bit colour,
// white when a page starts); GetDeviceCaps of its handle answers the page size in device pixels
// (HORZRES, VERTRES; the whole page is printable) and the resolution (LOGPIXELSX, LOGPIXELSY), also
// outside a print job, so that a program can lay a page out before printing it. NewPage and EndDoc
// send the finished raster to the printer. With an output file name the job is written as a PDF file
// (to a temporary name beside it, renamed when the job ends, so that no half-written file is left);
// without one it goes to the system's default printer.
//
// Every failure of the print system (no printer, a file that cannot be made, a page that cannot be
// sent) raises EPrinter; the job is then abandoned.
//
// Threads: window thread only.
#pragma once

#include "platform/gui/graphics.h"
#include "platform/rtl/classes.h"

#include <memory>

KELVOR_DECLARE_EXCEPTION(EPrinter, Exception);

// What GetDeviceCaps(TECHNOLOGY) answers for the printer's canvas.
constexpr int DT_RASPRINTER = 2;

struct TPrinterJob;

class TPrinter : public TObject {
public:
    TPrinter();
    ~TPrinter() override;
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;
    AnsiString ClassName() const override { return "TPrinter"; }

    // Starts a print job with a white first page. Raises EPrinter when a job is running or the printer
    // cannot be opened.
    void BeginDoc();
    // Sends the last page and ends the job. Raises EPrinter when no job runs or the output failed.
    void EndDoc();
    // Sends the page and starts a white one.
    void NewPage();
    // Abandons the job; nothing is printed and no file is left.
    void Abort();
    bool GetPrinting() const;
    bool GetAborted() const { return FAborted; }
    int32_t GetPageNumber() const { return FPageNumber; }

    // The page's canvas (valid also outside a job).
    TCanvas* GetCanvas();
    HDC GetHandle();
    // The page in device pixels.
    int32_t GetPageWidth() const { return FPageWidth; }
    int32_t GetPageHeight() const { return FPageHeight; }

    const AnsiString& GetTitle() const { return FTitle; }
    void SetTitle(const AnsiString& Value) { FTitle = Value; }

    // Kelvor's own settings (what the setup dialog or a program chooses). They raise EPrinter while a
    // job runs. Resolution: dots per inch (1 .. 2400); page size in inches (above 0, at most 100).
    int32_t GetResolution() const { return FResolution; }
    void SetResolution(int32_t Dpi);
    double GetPageWidthInches() const { return FPageWidthInches; }
    double GetPageHeightInches() const { return FPageHeightInches; }
    void SetPageSizeInches(double Width, double Height);
    // Empty: the system's default printer; otherwise the PDF file the jobs are written to.
    const AnsiString& GetOutputFileName() const { return FOutputFileName; }
    void SetOutputFileName(const AnsiString& Value);

    // Runs the system's page setup dialog for the page size; true when the user accepted it.
    bool ExecuteSetupDialog();

private:
    void CheckIdle() const;
    // Makes the page raster for the current size and resolution (white).
    void MakePage();
    void ClearPage();
    void SendPage();
    void EndJob();

    AnsiString FTitle;
    AnsiString FOutputFileName;
    int32_t FResolution = 300;
    double FPageWidthInches = 8.5;
    double FPageHeightInches = 11.0;
    int32_t FPageWidth = 0;
    int32_t FPageHeight = 0;
    int32_t FPageNumber = 0;
    bool FAborted = false;
    HDC FDC = nullptr;
    HBITMAP FPage = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
    uint8_t* FBits = nullptr;
    std::unique_ptr<TCanvas> FCanvas;
    std::unique_ptr<TPrinterJob> FJob;
};

namespace Printers {

// The program's printer, made on first use.
TPrinter* Printer();
// Replaces the program's printer (tests); returns the one it had (which the caller now owns), or null.
TPrinter* SetPrinter(TPrinter* NewPrinter);

} // namespace Printers

// The framework's printer setup dialog: the system's page setup dialog for the program's printer.
class TPrinterSetupDialog : public TComponent {
public:
    explicit TPrinterSetupDialog(TComponent* AOwner) : TComponent(AOwner) {}
    AnsiString ClassName() const override { return "TPrinterSetupDialog"; }
    bool Execute();
};
