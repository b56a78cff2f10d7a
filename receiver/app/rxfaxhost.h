// The fax decoder's hosts: the main-window side of TFaxHost through the receiver state (message
// time, folders, boxes, the message tree, the card-rate keys), and a complete host that keeps the
// picture and the fax window's controls in memory, for the tools and the tests that run without a
// window. The fax window writes and reads its PNG files through the image library's I/O component;
// the host in memory writes the same 24-bit PNG through libpng, so that the tools and the tests
// need no window library. Window thread only.
#pragma once

#include "receiver/app/rxreceiver.h"
#include "receiver/decoders/faxdecoder.h"

#include <array>
#include <vector>

namespace Rxfaxhost {

// A picture of 8-bit grey pixels (Stride bytes from row to row) as a 24-bit PNG at compression
// level 6: into Bytes (EncodeGreyPng) or the file Name (SaveGreyPng); false when it could not be
// coded or written.
bool EncodeGreyPng(int32_t Width, int32_t Height, const uint8_t* Pixels, size_t Stride, AnsiString& Bytes);
bool SaveGreyPng(const AnsiString& Name, int32_t Width, int32_t Height, const uint8_t* Pixels, size_t Stride);
// Reads a PNG file as 24 bits per pixel: its size and the blue byte of each pixel; false when it
// could not be read or the picture is empty.
bool LoadPngBlue(const AnsiString& Name, int32_t& Width, int32_t& Height, std::vector<uint8_t>& Pixels);

} // namespace Rxfaxhost

// The main window's side of the fax host, through the receiver state.
class TRxFaxHost : public TFaxHost {
public:
    explicit TRxFaxHost(TRxReceiver& Receiver) : FReceiver(Receiver) {}

    SYSTEMTIME& GetMessageTime() override { return FReceiver.MessageTime; }
    void StampMessageTime() override { FReceiver.StampMessageTime(); }
    int32_t GetFaxShift() override { return FReceiver.FaxShift; }
    void MakeFolder(const AnsiString& Name) override { FReceiver.MakeFolder(Name); }
    void ShowError(const AnsiString& Text, const AnsiString& Caption) override {
        FReceiver.ShowError(Text, Caption);
    }
    // A new picture is filed as file kind 2 (PNG).
    void FilePicture(const AnsiString& Name) override;
    // The picture (EncodePicture) written into the message store; a failure goes to the receiver's
    // StoreFailed ("Image save error!" with the file and the reason), a success to StoreSucceeded.
    bool SavePicture(const AnsiString& Name, bool Replace) override;
    // The store's naming rule from MessageTime (the receiver's StoreFailed when no name is free).
    AnsiString NewPictureName() override;
    // "NomSamplingFreqK", "SamplingFreq" and the class's own rate key in the section "RTTY".
    void SaveCardRates() override;

protected:
    // The picture as PNG bytes (a 24-bit copy at compression level 6) through the image I/O
    // component; false when the component failed.
    virtual bool EncodePicture(AnsiString& Bytes) = 0;

    TRxReceiver& FReceiver;
};

// A fax host without a window: the picture in memory, the controls as values, the question boxes
// answered by Answer. Errors go to the receiver's view (the tools print them).
class TRxFaxMemoryHost : public TRxFaxHost {
public:
    explicit TRxFaxMemoryHost(TRxReceiver& Receiver) : TRxFaxHost(Receiver) {}

    void SetPictureSize(int32_t Width, int32_t Height) override;
    int32_t GetPictureWidth() override { return FWidth; }
    int32_t GetPictureHeight() override { return FHeight; }
    uint8_t* PictureRow(int32_t Row) override { return FPixels.data() + size_t(Row) * size_t(FWidth); }
    void ShowPicture(int32_t ZoomDivisor) override { ShownZoom = ZoomDivisor; }
    void RefreshPicture() override { ++Refreshes; }
    bool SavePicture(const AnsiString& Name, bool Replace) override;
    bool LoadPicture(const AnsiString& Name, int32_t& Width, int32_t& Height,
                     std::vector<uint8_t>& Pixels) override;

    void SetFaxStatus(int32_t Panel, const AnsiString& Text) override;
    AnsiString GetFaxStatus(int32_t Panel) override;
    void SetIocIndex(int32_t Index) override { IocIndex = Index; }
    void SetLpmIndex(int32_t Index) override { LpmIndex = Index; }
    AnsiString GetIocText() override;
    AnsiString GetLpmText() override;
    void SetReceivingButton(bool Down) override { ReceivingDown = Down; }
    void SetSlantEnabled(bool Enabled) override { SlantEnabled = Enabled; }
    TAnswer AskYesNoCancel(const AnsiString& Text, const AnsiString& Caption) override;
    void SetMainStatus(const AnsiString& Text) override { MainStatus = Text; }

    // The whole picture, row after row.
    const std::vector<uint8_t>& GetPixels() const { return FPixels; }

    // The controls' state.
    std::array<AnsiString, 4> Status;
    int32_t IocIndex = 1;
    int32_t LpmIndex = 2;
    bool ReceivingDown = false;
    bool SlantEnabled = false;
    AnsiString MainStatus;
    int32_t ShownZoom = 1;
    int64_t Refreshes = 0;
    // The answer of the next question boxes, and the questions asked.
    TAnswer Answer = faCancel;
    std::vector<AnsiString> Questions;
    // Every state text shown, in order (the tools print them).
    std::vector<AnsiString> StatusLog;
    // Names of the pictures saved, in order.
    std::vector<AnsiString> Saved;

protected:
    bool EncodePicture(AnsiString& Bytes) override;

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    std::vector<uint8_t> FPixels;
};
