// What the receive chain and the decoders need of the window that hosts them.
//
// The main window implements this; tests and the rxdecode tool stand in for it. Decoded text goes
// out through PutBaudot, PutNavtexChar, PutChar and PutString, finished messages through
// SaveMessage; the block step posts its messages to the window handle given here.
#pragma once

#include "platform/rtl/messages.h"
#include "platform/rtl/sysutils.h"

// Posted by the sound thread for each queued input buffer (and by the end of decoding from a file
// for each buffer waiting): the window drains the queue.
constexpr UINT WM_BLOCKREADY = WM_APP + 0x1F5;
// Posted by the block step when a new spectrum is ready to draw.
constexpr UINT WM_SPECTRUMREADY = WM_APP + 0x198;

class TRxHost {
public:
    virtual ~TRxHost() = default;

    // A 5-bit Baudot code (RTTY).
    virtual void PutBaudot(int32_t Code) = 0;
    // A character index of the CCIR 476 alphabet (NAVTEX); 32 to 34 print nothing.
    virtual void PutNavtexChar(int32_t Index) = 0;
    // One decoded character; 0 does nothing.
    virtual void PutChar(uint8_t Ch) = 0;
    // Each byte of a NUL-terminated text through PutChar.
    virtual void PutString(const char* Text) = 0;
    // Stores one finished message; the text is extended in place by its footers.
    virtual void SaveMessage(AnsiString& Text) = 0;

    // The message framer, called by the block step with (0, 1) for a pending Start/Stop request
    // outside SAME mode.
    virtual void FrameMessage(uint8_t Ch, int32_t Manual) = 0;
    // The wave capture could not be written: the host reports "Wave capture file write error!"
    // and closes the capture.
    virtual void CaptureWriteFailed() = 0;
    // The window that receives WM_SPECTRUMREADY and WM_BLOCKREADY; null posts nothing.
    virtual HWND MainWindow() const = 0;

    // ---- Message state shared with the decoders that frame their own messages (DSC, SAME) ----
    // These have defaults so that a host without a message store (tests, tools) needs none of them.

    // Takes MessageTime as a message opens: the current time, UTC when UseUTC is on.
    virtual void StampMessageTime() {}
    // ManualMessage: 1 while a message started or stopped by hand is collected or saved
    // (SaveMessage then applies none of its filters).
    virtual void SetManualMessage(int32_t Value) { (void)Value; }
    // The message display. Open: status panel 8 "Message ...", panel 9 " ", the Start/Stop button
    // reads "Stop". Closed: panel 8 " ", the button reads "Start". The button is enabled in both.
    virtual void ShowMessageState(bool Open) { (void)Open; }
    // A message box with an OK button, e.g. "Wave file write error!" under "File Error".
    virtual void ShowError(const AnsiString& Text, const AnsiString& Caption) {
        (void)Text;
        (void)Caption;
    }
    // MakeFolder: makes sure a folder of the working folder exists ("Messages"); the window
    // reports "Can not create directory!" when it cannot. The default only creates it.
    virtual void MakeFolder(const AnsiString& Name) {
        if (!Sysutils::DirectoryExists(Name)) Sysutils::CreateDir(Name);
    }

    // ---- Automatic frequency control ----

    // Whether the A&FC button is down, and the local and global deviations in Hz that its two
    // up-downs show (5..3000). The block step asks once per block. A host without these controls
    // (tests, tools) keeps automatic frequency control off.
    virtual bool AfcButtonDown() const { return false; }
    virtual int32_t AfcLocalDeviation() const { return 50; }
    virtual int32_t AfcGlobalDeviation() const { return 300; }
};
