// The character path: every decoded character on its way to the receive pane, the raw log and the
// message framer.
#include "receiver/app/rxreceiver.h"
#include "receiver/decoders/samedecoder.h"

using namespace Sysutils;

void TRxReceiver::PutChar(uint8_t Ch) {
    if (Ch == 0) return;

    // Line ends: CR LF, LF CR and CR CR each give one "\r\n", LF LF two (an empty line).
    char p[2];
    size_t n = 0;
    int32_t emitted = 0;
    if (Ch == '\r') {
        if (!LastWasLineEnd) {
            p[0] = '\r';
            p[1] = '\n';
            n = 2;
            LastWasLineEnd = 1;
            LastWasCr = 1;
            emitted = 1;
        }
        LineLength = 0;
    } else if (Ch == '\n') {
        if (LastWasCr) {
            LastWasCr = 0;
        } else {
            p[0] = '\r';
            p[1] = '\n';
            n = 2;
            emitted = 1;
        }
        LastWasLineEnd = 1;
        LineLength = 0;
    } else {
        p[0] = char(Ch);
        n = 1;
        LastWasLineEnd = 0;
        LastWasCr = 0;
        ++LineLength;
    }

    // The pane runs its view rules even for an empty P.
    if (FPane) FPane->AppendText(AnsiString(p, n));

    if (RawLogOpen) {
        // The stamp of a line is written by the first call after the one that ended the line before.
        if (AtLineStart && TimeStamp) {
            SYSTEMTIME t;
            CurrentTime(t);
            AnsiString stamp = Format("<%02d:%02d:%02d> ", t.wHour, t.wMinute, t.wSecond);
            RawLogWrite(stamp.data(), stamp.size());
        }
        if (n) RawLogWrite(p, n);
        // Each completed line goes through to the file at once: a kill, a crash or a power cut
        // loses at most the line being received.
        if (emitted) FlushRawLog();
    }

    if (FChain.CurrentMode != rmSame) {
        if (FChain.StartStopRequest) {
            FChain.StartStopRequest = 0;
            // The pane already shows P, which the framer has not seen yet: a manual start takes the
            // line head shown before it, and P follows as the message's first characters.
            FUnframedPaneChars = int32_t(n);
            FrameMessage(0, 1);
            FUnframedPaneChars = 0;
        }
        for (size_t i = 0; i < n; ++i)
            FrameMessage(uint8_t(p[i]), 0);
    } else if (FChain.StartStopRequest) {
        // The SAME decoder frames its own messages.
        FChain.StartStopRequest = 0;
        FChain.SameDecoder.HandleEvent(seManual);
    }

    if (emitted || LineLength > DayCheckLineLength) {
        if (LineLength > DayCheckLineLength) LineLength = DayCheckLineLength - 100;
        CheckRawLogDay();
    }
    AtLineStart = emitted;
}

void TRxReceiver::PutString(const char* Text) {
    if (!Text) return;
    while (*Text)
        PutChar(uint8_t(*Text++));
}
