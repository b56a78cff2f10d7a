// NWR-SAME public-alert decoder with the recording of the voice message.
//
// Headers are AFSK at 520.83 Bd (1562.5 Hz for 0, 2083.3 Hz for 1), bytes sent least significant bit
// first, each burst introduced by a preamble of 0xAB bytes. The decoder samples the tone difference
// seven times per bit, keeps the bit timing on the clearest of five neighbouring phases over the last
// ten bits, synchronises on four preamble bytes and collects the characters of each burst, which go
// to the host's PutChar. A small message state machine opens a message on a "ZCZC" header, on the
// 1050 Hz attention tone or by hand, collects the header texts, and closes it on "NNNN", by hand or
// after a time-out without headers; the host's SaveMessage stores the report. While a message is
// open the audio is recorded into a temporary WAV file in "Messages", which SaveMessage moves to the
// message's name through FinishRecording.
//
// The receive chain owns one instance (SameDecoder) and, in SAME mode, hands it each block for the
// recording, runs the tone test once per block and feeds it every sample. Window thread only.
#pragma once

#include "receiver/decoders/fskdecoder.h"

#include <cstdint>
#include <functional>
#include <memory>

class TPcmFileWriter;
class TRxContext;

// The events of the SAME message state machine.
enum TSameEvent : uint8_t { seBurst = 0, seManual = 1, seTimeoutCheck = 2, seTone = 3 };

// A millisecond tick count (GetTickCount by default).
using TTickSource = std::function<uint32_t()>;

class TSameDecoder : public TFskDecoder<TSameDecoder, 7, 256> {
public:
    // Characters a burst may hold; a longer burst ends.
    static constexpr int32_t BurstSize = 304;
    static constexpr int32_t MaxBurstChars = 300;
    // "_" characters after which a burst ends.
    static constexpr int32_t MaxBadChars = 4;
    // Four preamble bytes 0xAB as they arrive, first bit least significant.
    static constexpr uint32_t PreamblePattern = 0xABABABABu;
    // A header or tone this long after the last event starts a new message.
    static constexpr uint32_t NewMessageGap = 10000;
    // The longest report kept: an open message that keeps receiving bursts stops growing here.
    static constexpr size_t MaxReportLength = 65536;
    // The fixed tones: 1562.5 Hz and 2083.3 Hz in tone units.
    static constexpr int32_t LowToneUnits = 4644;
    static constexpr int32_t HighToneUnits = 6192;
    // Blocks in a row with the 1050 Hz tone that open a message, and the count's ceiling.
    static constexpr int32_t ToneBlocks = 3;
    static constexpr int32_t MaxToneCount = 1000;

    // The decoder reads the sine table, the spectrum, the squelch and SAME settings and the host of
    // Chain, and writes its oscillogram ring (one value per SubSamples samples). It starts stopped:
    // Process does nothing until Start. Only Start sets the tones.
    // Recorder writes the voice recordings.
    TSameDecoder(TRxContext& Chain, std::unique_ptr<TPcmFileWriter> Recorder);
    // A recording in progress is closed and its temporary file deleted.
    ~TSameDecoder();

    // Computes the tone-test bins, resets and runs on the fixed tones. Called at start-up and on
    // every switch to SAME mode.
    void Start();
    // Returns to waiting for a preamble with no message open; a recording in progress is dropped
    // and its temporary file deleted.
    void Reset();
    // The 1050 Hz test on the chain's smoothed spectrum, once per block when "Use1050Hz" is set.
    void CheckTone();
    // Writes a block to the recording, if one is open.
    void RecordBlock(const int16_t* samples, int32_t count);
    // The message state machine.
    void HandleEvent(TSameEvent event);
    // The program closes: an alert still open is saved with what was received of it, its voice
    // included, and marked with IncompleteText, rather than thrown away.
    void SaveOnClose();
    static constexpr const char* IncompleteText = "\r\n*** Incomplete: the program was closed ***\r\n";
    // Opens a new temporary voice file ("Messages\~TMP<date><time>.WAV").
    void StartRecording();
    // The prefix of the temporary voice files, and the report file kept beside each while its alert is
    // open: the same name with ".TXT". It holds the time the message was stamped, local and UTC, each
    // "YYMMDD-hhmmss" on a line of its own, then the report so far; should the program end without
    // closing the alert (killed, a crash, a power cut), the next start stores the recording and this
    // text as an incomplete alert.
    static constexpr const char* VoiceTempPrefix = "~TMP";
    static AnsiString ReportFileOf(const AnsiString& VoiceTemp);
    // Closes the recording and moves it to name, which it never replaces. False when nothing was
    // recorded or the move failed; a failed move is reported under "File Error" and the recording
    // stays in its temporary file.
    bool FinishRecording(const AnsiString& name);

    // The tick source of the message timing and the temporary names; null uses GetTickCount.
    void SetTickSource(TTickSource Value) { FTickSource = std::move(Value); }

private:
    std::unique_ptr<TPcmFileWriter> FRecorder;

public:
    // The voice recorder.
    TPcmFileWriter& Recorder;
    // Ring values since the last bit decision (a bit every SubSamples).
    int32_t BitPhase = 0;
    // Blocks in a row with the 1050 Hz tone (at most MaxToneCount).
    int32_t ToneCount = 0;
    // The voice recording in progress and whether Recorder is open.
    AnsiString TempName;
    int32_t Recording = 0;
    // 0 waiting for a preamble, 2 reading the characters of a burst.
    int32_t SyncState = 0;
    // Bits since the last character (while waiting, a free-running bit counter).
    int32_t BitCount = 0;
    // Characters in Burst, and those replaced by "_".
    int32_t CharCount = 0;
    int32_t BadCount = 0;
    // The "_" characters at the end of Burst, after its last good one: not shown yet, and dropped
    // when the burst ends there (the silence or noise after a burst reads as such characters).
    int32_t PendingBad = 0;
    // The last 32 bits, newest in the top bit.
    uint32_t ShiftReg = 0;
    // FFT bins of 900, 1000, 1100 and 1200 Hz for the tone test.
    int32_t Bin900 = 167;
    int32_t Bin1000 = 186;
    int32_t Bin1100 = 204;
    int32_t Bin1200 = 223;
    // 1 while a message is open.
    int32_t MessageOpen = 0;
    // Tick of the last message event.
    uint32_t LastEventTick = 0;
    // The text of the open message.
    AnsiString Report;
    // The characters of the current burst.
    char Burst[BurstSize] = {};

private:
    friend TFskDecoder;

    // Soft: the upper-tone amplitude minus the lower-tone amplitude; a tone whose outputs are all
    // but zero counts as silent.
    void TakeOutput(const double* o);
    // The rest of Process after the front end: oscillogram, sub-sampling and ring.
    void Step();
    void Push(float value);
    void BitStep(float x);
    // Drops the "_" characters after the burst's last good one; then the burst is judged and, unless
    // a new one begins, reading stops.
    void DropTrailingBad();
    void EndBurst();
    bool ToneTest() const;
    // The common steps of opening and closing a message.
    void OpenMessage(const AnsiString& text);
    void CloseMessage();
    // Closes the recorder and deletes the temporary file.
    void DropRecording();
    // Writes the report file of the recording when the report changed since it was last written; and
    // removes it once the recording is finished or dropped.
    void KeepReport();
    void DropReportFile();
    void AppendReport(const AnsiString& text);
    bool IsEndOfMessage() const;
    // Whether the first four characters of the burst read "NNNN" with at most one of them wrong: the
    // end-of-message line, which holds nothing more.
    bool IsEndOfMessageBurst() const;
    bool IsStartOfMessage() const;
    // Whether the character just stored (a "-") closes the header that the burst holds: the "-"
    // after the sender's identification, the last field.
    bool HeaderComplete() const;
    uint32_t Tick() const;

    TRxContext& Chain;
    TTickSource FTickSource;
    // The two time stamps of the report file ("YYMMDD-hhmmss\r\n" local, then UTC) and the report as
    // the file holds it.
    AnsiString FReportStamps;
    AnsiString FKeptReport;
    bool FReportKept = false;
};

extern template class TFskDecoder<TSameDecoder, 7, 256>;
