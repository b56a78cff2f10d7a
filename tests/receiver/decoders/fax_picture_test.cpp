// The operations on the received fax picture: save and filing, the failed save, reload, shift, slant
// correction and zoom.
#include "fax_support.h"

#include "platform/rtl/inifiles.h"
#include "receiver/app/rxstore.h"
#include "receiver/decoders/faxdecoder.h"

#include <cmath>
#include <cstring>

namespace fax_picture_test {

using namespace faxtest;

namespace {

constexpr const char* FirstName = "261209-112030.PNG";

} // namespace

class FaxPicture : public FaxTest {
protected:
    // Lines received lines, as a stopped reception leaves them: row y holds (y * 7 + x) % 256, and
    // the next line (white) is where the reception stands.
    void Received(int32_t Lines) {
        Host->SetPictureSize(Fax().LineWidth, 0);
        Host->SetPictureSize(Fax().LineWidth, Lines + 1);
        for (int32_t y = 0; y < Lines; ++y)
            for (int32_t x = 0; x < Fax().LineWidth; ++x)
                Host->PictureRow(y)[x] = uint8_t((y * 7 + x) % 256);
        Fax().PixelX = 0;
        Fax().LineY = Lines;
    }
    uint8_t At(int32_t x, int32_t y) { return Host->PictureRow(y)[x]; }
};

// The first save files one tree entry and marks the reception saved; a second save overwrites the
// same file and files nothing.
TEST_F(FaxPicture, FirstSaveFilesOnceLaterSavesOverwrite) {
    Received(20);
    Fax().SaveImage();
    EXPECT_EQ(Pictures(), std::vector<std::string>{FirstName});
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30/2]");
    EXPECT_EQ(Tree.SelectionChanges, 1);
    EXPECT_EQ(Host->MainStatus, "Image saved");
    EXPECT_EQ(Host->Status[TFaxDecoder::StatePanel], std::string("Image saved as ") + FirstName);
    EXPECT_EQ(Rx->MessageTime.wYear, TFaxDecoder::SavedYear);
    EXPECT_EQ(Fax().SavedName, std::string("Messages\\") + FirstName);

    Host->PictureRow(3)[5] = 1;
    Fax().SaveImage();
    EXPECT_EQ(Pictures(), std::vector<std::string>{FirstName});
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30/2]");
    Faxsignal::TPicture got;
    ASSERT_TRUE(Faxsignal::ReadPng((Folder / "Messages" / FirstName).string(), got));
    EXPECT_EQ(got.At(5, 3), 1);
    EXPECT_TRUE(View.Boxes.empty());
}

// Pictures of receptions that began in the same second (FastD decodes charts faster than the clock
// turns) never overwrite each other: each takes the next free second, as text and voice messages do,
// and each tree item leads to its own picture.
TEST_F(FaxPicture, PicturesOfOneSecondTakeTheNextFreeSeconds) {
    // A text message already holds the first second's time: pictures do not care about other kinds.
    Rx->MakeFolder("Messages");
    rxtest::WriteFile(Folder / "Messages" / "261209-112030.TXT", "text");
    for (int32_t i = 0; i < 4; ++i) {
        Received(10 + i);
        Rx->StampMessageTime();
        Fax().SaveImage();
    }
    EXPECT_EQ(Pictures(), (std::vector<std::string>{"261209-112030.PNG", "261209-112031.PNG",
                                                    "261209-112032.PNG", "261209-112033.PNG"}));
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30/2,11:20:31/2,11:20:32/2,11:20:33/2]");
    for (int32_t i = 0; i < 4; ++i) {
        Faxsignal::TPicture got;
        ASSERT_TRUE(Faxsignal::ReadPng(
            (Folder / "Messages" / ("261209-11203" + std::to_string(i) + ".PNG")).string(), got));
        EXPECT_EQ(got.Height, 11 + i);
    }
    EXPECT_TRUE(View.Boxes.empty());
    // No temporary file of the writer stays behind.
    for (const std::string& n : Messages())
        EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

// A save the image library cannot write is reported and changes nothing: no tree entry, the
// reception not marked saved; the next save that succeeds files it as a first save.
TEST_F(FaxPicture, FailedSaveIsReportedAndFilesNothing) {
    Received(20);
    // A folder where the picture file should go: the save cannot put its file there.
    std::filesystem::create_directories(Folder / "Messages" / FirstName);
    Fax().SaveImage();
    EXPECT_EQ(View.Boxes,
              std::vector<std::string>{"File Error: Image save error!\n" +
                                       (Folder / "Messages" / FirstName).string() + ": File exists"});
    EXPECT_EQ(Tree.Dump(), "");
    EXPECT_NE(Rx->MessageTime.wYear, TFaxDecoder::SavedYear);
    EXPECT_TRUE(Fax().SavedName.empty());
    EXPECT_TRUE(Host->MainStatus.empty());
    EXPECT_TRUE(Host->Saved.empty());

    std::filesystem::remove(Folder / "Messages" / FirstName);
    Fax().SaveImage();
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30/2]");
    EXPECT_EQ(Rx->MessageTime.wYear, TFaxDecoder::SavedYear);
    EXPECT_EQ(View.Boxes.size(), 1u);
}

// A stored picture comes back for editing; a later save overwrites it. A file that is no PNG is
// reported, and the decoder stays reset and stopped with a new message time.
TEST_F(FaxPicture, ReloadTakesTheStoredPicture) {
    Received(30);
    Fax().SaveImage();
    const std::vector<uint8_t> saved = Host->GetPixels();
    Fax().Reset();
    Fax().ReloadImage(std::string("Messages\\") + FirstName);
    EXPECT_EQ(Host->GetPixels(), saved);
    EXPECT_EQ(Fax().LineWidth, 1810);
    EXPECT_EQ(Fax().PixelX, 1809);
    EXPECT_EQ(Fax().LineY, 30);
    EXPECT_EQ(Host->MainStatus, "Image is reloaded");
    EXPECT_EQ(Host->Status[TFaxDecoder::StatePanel], std::string("Image ") + FirstName + " is reloaded");
    EXPECT_TRUE(Host->SlantEnabled);
    EXPECT_EQ(Fax().FaxState, TFaxDecoder::fsIdle);
    rxtest::SetClock(rxtest::Time(2026, 12, 9, 12, 0, 0));
    Fax().SaveImage();
    EXPECT_EQ(Pictures(), std::vector<std::string>{FirstName});

    rxtest::WriteFile(Folder / "Messages" / "261209-120000.PNG", "not a picture");
    Fax().ReloadImage("Messages\\261209-120000.PNG");
    EXPECT_EQ(View.Boxes, std::vector<std::string>{"Error: Loading image error!"});
    EXPECT_EQ(Rx->MessageTime.wHour, 13);
    EXPECT_EQ(Host->GetPictureHeight(), 1);
}

// The clicked column becomes column 0 of every line; a click at 0 moves the picture down a line.
// Clicks outside the picture change nothing.
TEST_F(FaxPicture, ShiftMakesTheClickedColumnTheLineStart) {
    Received(10);
    Fax().ZoomDivisor = 2;
    Fax().ShiftImage(50); // picture column 100
    EXPECT_EQ(Host->GetPictureHeight(), 11);
    EXPECT_EQ(Fax().LineY, 10);
    EXPECT_EQ(Fax().PixelX, 1710);
    EXPECT_EQ(At(0, 0), 255);
    EXPECT_EQ(At(1709, 0), 255);
    // Row 0 column 100 is now row 1 column 0.
    for (int32_t y = 0; y < 9; ++y) {
        EXPECT_EQ(At(0, y + 1), uint8_t((y * 7 + 100) % 256));
        EXPECT_EQ(At(1710, y), uint8_t((y * 7) % 256));
    }

    Received(10);
    Fax().ZoomDivisor = 1;
    Fax().ShiftImage(0);
    EXPECT_EQ(Host->GetPictureHeight(), 12);
    EXPECT_EQ(At(7, 0), 255);
    EXPECT_EQ(At(7, 1), 7);
    EXPECT_EQ(At(7, 10), uint8_t((9 * 7 + 7) % 256));

    Received(10);
    const std::vector<uint8_t> before = Host->GetPixels();
    for (int32_t x : {-1, 1810, 5000}) {
        Fax().ShiftImage(x);
        EXPECT_EQ(Host->GetPixels(), before) << x;
    }
    Fax().ZoomDivisor = 4;
    Fax().ShiftImage(453); // column 1812
    EXPECT_EQ(Host->GetPixels(), before);
}

// A shift while receiving: the reception goes on at the new place in the grown picture.
TEST_F(FaxPicture, ReceptionGoesOnAfterAShift) {
    Fax().StartReceive();
    Fax().FaxState = TFaxDecoder::fsReceiving;
    Fax().AutoEnabled = 0;
    Fax().LineY = 999;
    Fax().PixelX = 1000;
    Host->PictureRow(999)[999] = 0;
    Fax().ShiftImage(1000);
    // 810 on: the next line, which the picture grows by 50 lines for; still receiving, not cut.
    EXPECT_EQ(Fax().LineY, 1000);
    EXPECT_EQ(Fax().PixelX, 0);
    EXPECT_EQ(Host->GetPictureHeight(), 1050);
    EXPECT_EQ(At(1809, 999), 0);
    // The next pixels land at the new place (a black carrier).
    std::vector<int16_t> s(200);
    for (size_t n = 0; n < s.size(); ++n)
        s[n] = int16_t(std::lround(8000 * std::sin(2 * M_PI * 1500.0 * double(n) / 11025.0)));
    Fax().ProcessBlock(s.data(), int32_t(s.size()));
    EXPECT_EQ(Fax().LineY, 1000);
    EXPECT_GT(Fax().PixelX, 50);
    EXPECT_EQ(At(40, 1000), 0);
}

// A picture sent with a clock 0.11 % slow slants by 2 pixels a line; the line drawn down its edge
// corrects the card rate (Yes saves it) and straightens the picture.
TEST_F(FaxPicture, SlantCorrectionStraightensAKnownSlant) {
    const int32_t w = 1810, lines = 200;
    Host->SetPictureSize(w, lines);
    for (int32_t y = 0; y < lines; ++y) {
        std::memset(Host->PictureRow(y), 255, w);
        // The edge moves 2 columns right per line: the stream period is w + 2.
        const int64_t at = int64_t(y) * (w + 2) + 500;
        Host->PictureRow(int32_t(at / w))[at % w] = 0;
    }
    Chain->NomSamplingFreqK = 48;
    Chain->SamplingFreq = 48000.0;
    Chain->CardInputRate = 12000.0;
    Host->Answer = TFaxHost::faYes;
    Fax().CorrectSlant(500, 0, 500 + 2 * 190, 190);
    ASSERT_EQ(Host->Questions.size(), 1u);
    const double t = (380.0 / (380.0 + double(w) * 190) + 1.0) * 11025.0;
    const double R = 12000.0 * t / 11025.0;
    char expected[96];
    std::snprintf(expected, sizeof expected, "New sampling frequency is %.6lf \r\nSave it?", 4 * R);
    EXPECT_EQ(Host->Questions[0], expected);
    EXPECT_DOUBLE_EQ(Chain->CardInputRate, R);
    EXPECT_DOUBLE_EQ(Chain->SamplingFreq, 4 * R);
    EXPECT_DOUBLE_EQ(Chain->SamplingFreq48, 4 * R);
    EXPECT_DOUBLE_EQ(Chain->InputResampler.GetInRate(), R);
    TIniFile ini(".\\KELVOR.INI");
    EXPECT_EQ(ini.ReadString("RTTY", "NomSamplingFreqK", ""), "48");
    EXPECT_NEAR(ini.ReadFloat("RTTY", "SamplingFreq48", 0), 4 * R, 1e-6);
    EXPECT_EQ(ini.ReadString("RTTY", "SamplingFreq11", "<none>"), "<none>");
    // Straight: the black pixel of every line in the same column (within one).
    int32_t lo = w, hi = -1;
    for (int32_t y = 5; y < Host->GetPictureHeight() - 5; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (Host->PictureRow(y)[x] == 0) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    EXPECT_LE(hi - lo, 1);
    EXPECT_EQ(Fax().PixelX, w - 1);
    EXPECT_EQ(Fax().LineY, Host->GetPictureHeight() - 1);
}

// Cancel changes nothing; No corrects without saving; an exactly vertical line re-applies the rate
// and leaves the picture; a line on one row or upwards is refused without a question.
TEST_F(FaxPicture, SlantAnswersAndRefusedLines) {
    Received(50);
    const std::vector<uint8_t> before = Host->GetPixels();
    Host->Answer = TFaxHost::faCancel;
    Fax().CorrectSlant(10, 0, 30, 40);
    EXPECT_EQ(Host->Questions.size(), 1u);
    EXPECT_EQ(Chain->CardInputRate, 11025.0);
    EXPECT_EQ(Host->GetPixels(), before);

    Host->Answer = TFaxHost::faNo;
    Fax().CorrectSlant(10, 0, 10, 40);
    EXPECT_EQ(Host->Questions.size(), 2u);
    EXPECT_EQ(Chain->CardInputRate, 11025.0);
    EXPECT_EQ(Host->GetPixels(), before);
    EXPECT_FALSE(std::filesystem::exists("KELVOR.INI"));

    for (auto line : {std::array<int32_t, 4>{10, 5, 300, 5}, std::array<int32_t, 4>{10, 5, 10, 5},
                      std::array<int32_t, 4>{10, 40, 12, 3}, std::array<int32_t, 4>{1500, 0, 0, 1}}) {
        Fax().CorrectSlant(line[0], line[1], line[2], line[3]);
        EXPECT_EQ(Host->Questions.size(), 2u);
        EXPECT_EQ(Host->Status[TFaxDecoder::StatePanel],
                  "Slant line refused: draw it downwards along an edge");
        EXPECT_EQ(Chain->CardInputRate, 11025.0);
        EXPECT_EQ(Host->GetPixels(), before);
    }
}

// M- and M+ step the display divisor between 1:1 and 1:16 and always rewrite the panel.
TEST_F(FaxPicture, ZoomStepsStopAt1And16) {
    for (int i = 0; i < 20; ++i)
        Fax().ZoomOut();
    EXPECT_EQ(Fax().ZoomDivisor, 16);
    EXPECT_EQ(Host->ShownZoom, 16);
    EXPECT_EQ(Host->Status[TFaxDecoder::ZoomPanel], "M 1:16");
    for (int i = 0; i < 20; ++i)
        Fax().ZoomIn();
    EXPECT_EQ(Fax().ZoomDivisor, 1);
    Host->Status[TFaxDecoder::ZoomPanel] = "";
    Fax().ZoomIn();
    EXPECT_EQ(Host->Status[TFaxDecoder::ZoomPanel], "M 1:1");
}

// Reset gives the same decoding as a fresh decoder (the tuning held still).
TEST_F(FaxPicture, ResetDecodesAsFresh) {
    Rx->AfcOn = 0;
    Faxsignal::TFaxTransmission tx;
    tx.PhasingSeconds = 8;
    const Faxsignal::TPicture sent = Faxsignal::TestChart(1810, 12);
    const std::vector<int16_t> s = Faxsignal::Transmit(tx, sent);
    Run(s);
    const std::vector<uint8_t> first = Host->GetPixels();
    rxtest::SetClock(rxtest::Time(2026, 12, 9, 12, 0, 0));
    Fax().Reset();
    Run(s);
    EXPECT_EQ(Host->GetPixels(), first);
    EXPECT_EQ(Host->Saved.size(), 2u);
}

} // namespace fax_picture_test
