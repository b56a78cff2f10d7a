// The fax window with the main window, headless: its layout, a fax received from a WAV file into its
// picture, the message store and the viewer and back by "Edit image", the manual start, stop and
// save, the picture clicks, the failed save and a picture saved again.
#include "imaging/views/pximageview.h"
#include "platform/gui/comctrls.h"
#include "receiver/app/fax_form.h"
#include "receiver/decoders/faxdecoder.h"
#include "rxform_fixture.h"
#include "tests/receiver/decoders/faxsignal.h"
#include "tests/receiver/decoders/signalgen.h"

#include <csignal>
#include <cstring>

namespace fax_form_test {

using namespace rxwin;

namespace {

class FaxFormTest : public RxFormTest {
protected:
    void TearDown() override {
        RxFormTest::TearDown();
        delete Fax;
        Fax = nullptr;
        Windows::SetClockOverride(std::nullopt);
    }
    // Sets the wall clock (UTC, local time one hour east) at 09 Dec 26 10:20 and Second seconds.
    static void ClockAt(WORD Second) {
        SYSTEMTIME t;
        t.wYear = 2026;
        t.wMonth = 12;
        t.wDay = 9;
        t.wHour = 10;
        t.wMinute = 20;
        t.wSecond = Second;
        Windows::SetClockOverride(Windows::TClockOverride{t, 60});
    }
    // The main window and the fax window, attached and started in fax mode.
    void StartFax() {
        Create();
        Fax = new TFaxForm(nullptr);
        Fax->AfterConstruction();
        Fax->Attach(Form);
        GuiTest::ShowAndPaint(Form);
        ASSERT_TRUE(WaitFor([this] { return Form->GetStartupDone(); }, 5000));
        Form->SetMode(rmFax, 1);
        GuiTest::PumpUntilIdle();
    }
    TFaxDecoder& Decoder() { return Form->GetChain().FaxDecoder; }
    AnsiString FaxPanel(int32_t Index) { return Fax->FaxStatusBar->GetPanels()->GetItem(Index)->GetText(); }
    TBitmap* Picture() { return Fax->Image1->GetPicture()->GetBitmap(); }
    std::vector<std::string> Pictures() {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e :
             std::filesystem::directory_iterator(std::filesystem::current_path() / "Messages", ec))
            if (e.is_regular_file() && e.path().extension() == ".PNG")
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A broadcast of the chart as a WAV file in the root folder.
    std::string FaxWav(int32_t Lines) {
        Faxsignal::TFaxTransmission tx;
        tx.PhasingSeconds = 8;
        const auto s = Faxsignal::Transmit(tx, Faxsignal::TestChart(1810, Lines));
        const std::string path = (Root / "fax.wav").string();
        WriteWav(path, s, 1, 11025);
        return path;
    }

    TFaxForm* Fax = nullptr;
};

} // namespace

// The window as the program makes it: caption, size, buttons, boxes and status panels.
TEST_F(FaxFormTest, LayoutAndStart) {
    StartFax();
    EXPECT_EQ(Fax->GetCaption(), "FAX");
    EXPECT_EQ(Fax->GetClientWidth(), 630);
    EXPECT_EQ(Fax->GetClientHeight(), 370);
    EXPECT_EQ(Fax->FaxPanel->GetHeight(), 25);
    EXPECT_TRUE(Fax->AutoButton->GetDown());
    EXPECT_FALSE(Fax->SlantButton->GetEnabled());
    EXPECT_EQ(Fax->RotateButton->GetGroupIndex(), Fax->SlantButton->GetGroupIndex());
    EXPECT_EQ(Fax->LpmBox->GetText(), "120");
    EXPECT_EQ(Fax->IocBox->GetText(), "576");
    EXPECT_EQ(Fax->LpmBox->GetItems()->GetCount(), 6);
    EXPECT_EQ(FaxPanel(0), "M 1:1");
    EXPECT_EQ(FaxPanel(1), "LPM: 120");
    EXPECT_EQ(FaxPanel(2), "IOC: 576");
    EXPECT_EQ(FaxPanel(3), "Auto start and auto stop are enabled");
    EXPECT_TRUE(Fax->GetVisible());
    // The decoder started: a white picture of 1810 x 1000, 8 bits, grey palette.
    EXPECT_EQ(Decoder().Started, 1);
    EXPECT_EQ(Picture()->GetWidth(), 1810);
    EXPECT_EQ(Picture()->GetHeight(), 1000);
    EXPECT_EQ(Picture()->GetPixelFormat(), pf8bit);
    EXPECT_EQ(Fax->Image1->GetWidth(), 1810);
    // Closing hides it, not minimised; the main window stays as it is, and choosing fax mode again
    // brings the window back.
    bool canClose = true;
    Fax->FormCloseQuery(Fax, canClose);
    EXPECT_FALSE(canClose);
    EXPECT_FALSE(Fax->GetVisible());
    EXPECT_EQ(Fax->GetWindowState(), wsNormal);
    EXPECT_TRUE(Form->GetVisible());
    EXPECT_EQ(Form->GetWindowState(), wsNormal);
    Form->SetMode(rmFax, 1);
    EXPECT_TRUE(Fax->GetVisible());
    // Other modes hide it; fax mode brings it back, not minimised (as the user may have left it).
    Fax->SetWindowState(wsMinimized);
    Form->SetMode(rmRtty, 1);
    EXPECT_FALSE(Fax->GetVisible());
    Form->SetMode(rmFax, 1);
    EXPECT_TRUE(Fax->GetVisible());
    EXPECT_EQ(Fax->GetWindowState(), wsNormal);
}

// Without a place in the settings the fax window opens under the main window's tool panel, spectrum
// and scale: it covers none of the buttons (FastD among them) nor the tuning.
TEST_F(FaxFormTest, TheFaxWindowOpensClearOfTheToolPanelAndTheSpectrum) {
    StartFax();
    ASSERT_TRUE(Fax->GetVisible());
    const TRect fax = Fax->GetBoundsRect();
    for (TControl* c : std::initializer_list<TControl*>{Form->ToolPanel, Form->FastDecodingButton,
                                                        Form->FFTBox, Form->ScalePanel}) {
        const TPoint p = c->ClientToScreen(TPoint{0, 0});
        const TRect r = Types::Bounds(p.X, p.Y, c->GetWidth(), c->GetHeight());
        TRect both;
        EXPECT_FALSE(Types::IntersectRect(both, fax, r)) << c->Name();
    }
    // Right under the scale, at the main window's left.
    const TPoint under = Form->ScalePanel->ClientToScreen(TPoint{0, Form->ScalePanel->GetHeight()});
    EXPECT_EQ(fax.Left, under.X);
    EXPECT_EQ(fax.Top, under.Y);
}

// The whole road of a fax: Decode From File with a broadcast; the picture arrives in the window, is
// saved as a PNG and filed in the tree; chosen there, the viewer shows it; "Edit image" takes it back
// into the fax window with automatic start and stop off.
TEST_F(FaxFormTest, AFaxFromAWavFileReachesTheViewerAndComesBackForEditing) {
    StartFax();
    const std::string wav = FaxWav(40);
    Form->GetChain().FastDecoding = 1;
    Form->DecodeFile(wav);
    EXPECT_EQ(FaxPanel(1), "LPM: 120");
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    const std::vector<std::string> files = Pictures();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(FaxPanel(3), "Image saved as " + files[0]);
    // "Image saved" stays in panel 9: filing the picture leaves the viewer as it was.
    EXPECT_EQ(Panel(9), "Image saved");
    EXPECT_TRUE(Fax->SlantButton->GetEnabled());
    EXPECT_FALSE(Fax->ReStartButton->GetDown());
    EXPECT_GE(Picture()->GetHeight(), 40);
    EXPECT_LE(Picture()->GetHeight(), 46);
    // The black bar of the chart in the window's picture, from column 181 on.
    const auto* row = static_cast<const uint8_t*>(Picture()->ScanLine(20));
    EXPECT_GT(row[170], 200);
    EXPECT_LT(row[195], 50);
    Faxsignal::TPicture saved;
    ASSERT_TRUE(
        Faxsignal::ReadPng((std::filesystem::current_path() / "Messages" / files[0]).string(), saved));
    EXPECT_EQ(saved.Width, 1810);
    EXPECT_EQ(saved.Height, Picture()->GetHeight());
    EXPECT_EQ(saved.At(195, 20), row[195]);

    // Chosen in the tree, it shows in the viewer at 1:1 from its top-left corner.
    TRxTreeNode item = FileItem(files[0]);
    ASSERT_TRUE(item);
    EXPECT_EQ(Tree().GetImageIndex(item), Rxstore::fkPng);
    Select(item);
    EXPECT_TRUE(Form->PxImageView1->GetVisible());
    EXPECT_FALSE(Form->MessageMemo->GetVisible());
    EXPECT_EQ(Panel(9), files[0] + "   M1:1");
    EXPECT_EQ(Form->PxImageView1->GetBitmapWidth(), 1810);
    EXPECT_EQ(Form->PxImageView1->GetBitmapHeight(), saved.Height);
    GuiTest::PumpUntilIdle();
    const GuiTest::TPixels shown = GuiTest::ReadWindow(Form->PxImageView1->GetHandle(), true);
    ASSERT_GT(shown.Width, 200);
    ASSERT_GT(shown.Height, 30);
    EXPECT_EQ(shown.At(170, 20), 0xFFFFFFu);
    EXPECT_EQ(shown.At(195, 20), 0x010101u * row[195]);

    // "Edit image" from another mode, with the window's picture gone: fax mode, automatic start and
    // stop off, the stored picture back in the window.
    Form->SetMode(rmRtty, 1);
    Decoder().Reset();
    Form->TreePopupMenuPopup(Form->TreePopupMenu);
    ASSERT_TRUE(Form->OpeninRXwindow1->GetEnabled());
    Form->OpeninRXwindow1Click(Form->OpeninRXwindow1);
    EXPECT_EQ(Form->GetChain().CurrentMode, rmFax);
    EXPECT_TRUE(Fax->GetVisible());
    EXPECT_EQ(Decoder().AutoEnabled, 0);
    EXPECT_FALSE(Fax->AutoButton->GetDown());
    EXPECT_EQ(Decoder().FaxState, TFaxDecoder::fsIdle);
    EXPECT_EQ(FaxPanel(3), "Image " + files[0] + " is reloaded");
    EXPECT_EQ(Panel(9), "Image is reloaded");
    EXPECT_EQ(Picture()->GetWidth(), 1810);
    EXPECT_EQ(Picture()->GetHeight(), saved.Height);
    for (int x : {170, 195, 600, 1500})
        EXPECT_EQ(static_cast<const uint8_t*>(Picture()->ScanLine(20))[x], saved.At(x, 20)) << x;
    EXPECT_TRUE(Fax->SlantButton->GetEnabled());
    // Auto back on by its button.
    Fax->AutoButtonClick(Fax);
    EXPECT_EQ(Decoder().AutoEnabled, 1);
    EXPECT_EQ(FaxPanel(3), "Auto start and auto stop are enabled");
}

// Start with IOC 288 and 60 lpm chosen: phasing with a 905-pixel line; Stop; Save files a new
// picture, a second Save asks to overwrite, and No saves a second file.
TEST_F(FaxFormTest, ManualStartStopAndSave) {
    StartFax();
    Fax->IocBox->SetItemIndex(0);
    Fax->LpmBox->SetItemIndex(0);
    Fax->ReStartButtonClick(Fax);
    EXPECT_EQ(Decoder().FaxState, TFaxDecoder::fsPhasing);
    EXPECT_EQ(Decoder().LineWidth, 905);
    EXPECT_EQ(Decoder().Lpm, 60);
    EXPECT_TRUE(Fax->ReStartButton->GetDown());
    EXPECT_FALSE(Fax->SlantButton->GetEnabled());
    EXPECT_EQ(FaxPanel(3), "Started manually ...");
    Decoder().LineY = 9;
    Fax->StopButtonClick(Fax);
    EXPECT_EQ(FaxPanel(3), "Stopped manually - image was not saved");
    EXPECT_TRUE(Fax->SlantButton->GetEnabled());
    EXPECT_EQ(Picture()->GetHeight(), 10);
    EXPECT_TRUE(Pictures().empty());

    ClockAt(30);
    Fax->SaveButtonClick(Fax);
    EXPECT_EQ(Pictures().size(), 1u);
    EXPECT_TRUE(Boxes.empty());
    BoxAnswer = IDCANCEL;
    Fax->SaveButtonClick(Fax);
    EXPECT_EQ(Boxes, std::vector<std::string>{"File exists: Overwrite existing file?"});
    EXPECT_EQ(Pictures().size(), 1u);
    // No: a new name (the clock has moved on) and a new entry.
    ClockAt(31);
    BoxAnswer = IDNO;
    Fax->SaveButtonClick(Fax);
    ASSERT_EQ(Pictures().size(), 2u);
    // Each has its tree entry.
    EXPECT_TRUE(FileItem(Pictures()[0]));
    EXPECT_TRUE(FileItem(Pictures()[1]));
}

// Clicks on the picture: nothing without rotate or slant; rotate shifts once and goes up; a slant
// pick at 1:4 hands the points times 4 to the correction (its question, cancelled here).
TEST_F(FaxFormTest, PictureClicks) {
    StartFax();
    Decoder().LineY = 20;
    Decoder().StopReceive();
    const auto pixels = [this] {
        std::vector<uint8_t> v;
        for (int y = 0; y < Picture()->GetHeight(); ++y) {
            const auto* r = static_cast<const uint8_t*>(Picture()->ScanLine(y));
            v.insert(v.end(), r, r + Picture()->GetWidth());
        }
        return v;
    };
    static_cast<uint8_t*>(Picture()->ScanLine(3))[300] = 0;
    const auto before = pixels();
    Fax->Image1MouseDown(Fax->Image1, mbLeft, TShiftState{}, 100, 2);
    EXPECT_EQ(pixels(), before);

    Fax->RotateButton->SetDown(true);
    Fax->RotateButtonClick(Fax);
    EXPECT_EQ(Fax->Image1->GetCursor(), crHSplit);
    Fax->Image1MouseDown(Fax->Image1, mbLeft, TShiftState{}, 100, 2);
    EXPECT_FALSE(Fax->RotateButton->GetDown());
    EXPECT_EQ(Fax->Image1->GetCursor(), crDefault);
    // Column 300 of row 3 is now column 200 of row 4.
    EXPECT_EQ(static_cast<const uint8_t*>(Picture()->ScanLine(4))[200], 0);

    for (int i = 0; i < 3; ++i)
        Fax->MminusBtnClick(Fax);
    EXPECT_EQ(FaxPanel(0), "M 1:4");
    EXPECT_EQ(Fax->Image1->GetWidth(), 1810 / 4);
    Fax->SlantButton->SetEnabled(true);
    Fax->SlantButton->SetDown(true);
    Fax->SlantButtonClick(Fax);
    EXPECT_EQ(Fax->PickState, 1);
    Fax->Image1MouseDown(Fax->Image1, mbLeft, TShiftState{}, 10, 1);
    EXPECT_EQ(Fax->PickState, 2);
    Fax->Image1MouseMove(Fax->Image1, TShiftState{}, 12, 4);
    BoxAnswer = IDCANCEL;
    Fax->Image1MouseDown(Fax->Image1, mbLeft, TShiftState{}, 10, 5);
    EXPECT_EQ(Fax->PickX1, 40);
    EXPECT_EQ(Fax->PickY1, 4);
    EXPECT_EQ(Fax->PickX2, 40);
    EXPECT_EQ(Fax->PickY2, 20);
    EXPECT_FALSE(Fax->SlantButton->GetDown());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].rfind("Slant correction: New sampling frequency is 11025.000000 \r\nSave it?", 0), 0u)
        << Boxes[0];
    // The rubber band was drawn twice (erased): the picture is as the shift left it.
    EXPECT_EQ(static_cast<const uint8_t*>(Picture()->ScanLine(4))[200], 0);
    EXPECT_EQ(static_cast<const uint8_t*>(Picture()->ScanLine(10))[40], 255);
}

// Closing the program while a chart comes in saves what has come, as the stop tone would: by the
// window's close box, by File / Exit and by a termination signal. Nothing being received, nothing is
// saved; nor is a chart that has not come through its phasing or holds fewer lines than a picture needs
// (a reception that had only begun).
TEST_F(FaxFormTest, ClosingSavesAChartBeingReceived) {
    const struct {
        TEndWay Way;
        int32_t State;
        int32_t LineY;
        int32_t Saved; // lines of the picture saved; 0: none
    } cases[] = {
        {ewCloseBox, TFaxDecoder::fsReceiving, 40, 41},
        {ewExit, TFaxDecoder::fsReceiving, 40, 41},
        {ewSignal, TFaxDecoder::fsReceiving, 40, 41},
        {ewCloseBox, TFaxDecoder::fsReceiving, TFaxDecoder::MinSavedLines - 1, TFaxDecoder::MinSavedLines},
        {ewExit, TFaxDecoder::fsReceiving, TFaxDecoder::MinSavedLines - 2, 0},
        {ewSignal, TFaxDecoder::fsReceiving, 0, 0},
        {ewCloseBox, TFaxDecoder::fsPhasing, 0, 0},
        {ewExit, TFaxDecoder::fsAligning, 0, 0},
        {ewCloseBox, TFaxDecoder::fsIdle, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Way << " " << c.State << " " << c.LineY);
        if (Form) {
            delete Form;
            Form = nullptr;
            delete Fax;
            Fax = nullptr;
        }
        StartFax();
        std::filesystem::remove_all(std::filesystem::current_path() / "Messages");
        Form->GetReceiver().StampMessageTime();
        if (c.State != TFaxDecoder::fsIdle) Decoder().StartReceive();
        Decoder().FaxState = c.State;
        Decoder().LineY = c.LineY;
        EXPECT_EQ(EndProgram(c.Way), c.Way != ewCloseBox);
        EXPECT_EQ(Form->GetChain().Closing, 1);
        EXPECT_EQ(Decoder().FaxState, TFaxDecoder::fsIdle);
        EXPECT_TRUE(Boxes.empty());
        if (c.Saved == 0) {
            EXPECT_TRUE(Pictures().empty());
            continue;
        }
        ASSERT_EQ(Pictures().size(), 1u);
        Faxsignal::TPicture got;
        ASSERT_TRUE(
            Faxsignal::ReadPng((std::filesystem::current_path() / "Messages" / Pictures()[0]).string(), got));
        EXPECT_EQ(got.Height, c.Saved);
        EXPECT_EQ(FaxPanel(3), "Image saved as " + Pictures()[0]);
        EXPECT_TRUE(FileItem(Pictures()[0]));
    }
}

// A save the image library cannot write: the box, no file, not marked saved.
TEST_F(FaxFormTest, FailedSaveIsReported) {
    StartFax();
    Decoder().LineY = 5;
    Decoder().StopReceive();
    Form->GetReceiver().StampMessageTime();
    const SYSTEMTIME t = Form->GetReceiver().MessageTime;
    char name[64];
    std::snprintf(name, sizeof name, "%02d%02d%02d-%02d%02d%02d.PNG", t.wYear % 100, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    std::filesystem::create_directories(std::filesystem::current_path() / "Messages" / name);
    Fax->SaveButtonClick(Fax);
    EXPECT_EQ(Boxes, std::vector<std::string>{"File Error: Image save error!\n" +
                                              (std::filesystem::current_path() / "Messages" / name).string() +
                                              ": File exists"});
    EXPECT_NE(Form->GetReceiver().MessageTime.wYear, TFaxDecoder::SavedYear);
    EXPECT_TRUE(Pictures().empty());
    EXPECT_NE(Panel(9), "Image saved");
}

// The picture shown in the viewer, changed in the fax window and saved over its file: the viewer
// loads it anew (the shown item is no longer taken as loaded), zoom buttons and name back.
TEST_F(FaxFormTest, APictureSavedAgainShowsAnewInTheViewer) {
    StartFax();
    Decoder().LineY = 30;
    Decoder().StopReceive();
    const auto paint = [this](int Left, uint8_t Grey) {
        for (int y = 5; y < 15; ++y)
            std::memset(static_cast<uint8_t*>(Picture()->ScanLine(y)) + Left, Grey, 40);
    };
    paint(60, 0);
    Fax->SaveButtonClick(Fax);
    ASSERT_EQ(Pictures().size(), 1u);
    const std::string name = Pictures()[0];
    Select(FileItem(name));
    const auto shownAt = [this](int X, int Y) {
        GuiTest::PumpUntilIdle();
        return GuiTest::ReadWindow(Form->PxImageView1->GetHandle(), true).At(X, Y);
    };
    EXPECT_EQ(shownAt(80, 10), 0x000000u);
    EXPECT_EQ(shownAt(220, 10), 0xFFFFFFu);

    paint(200, 0);
    BoxAnswer = IDYES;
    Fax->SaveButtonClick(Fax);
    EXPECT_EQ(Boxes, std::vector<std::string>{"File exists: Overwrite existing file?"});
    EXPECT_EQ(Pictures(), std::vector<std::string>{name});
    EXPECT_EQ(Form->ShownKind, Rxstore::fkPng);
    EXPECT_TRUE(Form->MminusBtn1->GetEnabled());
    EXPECT_EQ(Panel(9), name + "   M1:1");
    EXPECT_EQ(shownAt(220, 10), 0x000000u);
}

} // namespace fax_form_test
