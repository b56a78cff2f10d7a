// The SAME decoder end to end: alerts keyed as 520.83 Bd AFSK with the 1050 Hz tone and a voice
// segment, through the receive chain's block step, with the reports, the characters and the voice
// files it leaves in the message store.
#include "receiver/decoders/samedecoder.h"
#include "tests/receiver/decoders/same_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace same_decoder_test {

using namespace Sametest;

namespace {

// The name SaveMessage gives the voice of the last stamped message.
std::string VoiceName(const TSameHost& Host) {
    char name[64];
    std::snprintf(name, sizeof(name), "Messages\\%02d%02d%02d-%02d%02d%02d.WAV", Host.MessageTime.wYear % 100,
                  Host.MessageTime.wMonth, Host.MessageTime.wDay, Host.MessageTime.wHour,
                  Host.MessageTime.wMinute, Host.MessageTime.wSecond);
    return name;
}

// The name of a temporary voice file ("Messages\\NAME.WAV") without folder and extension.
std::string Stem(const std::string& TempName) {
    return TempName.substr(9, TempName.size() - 13);
}

// Where in Sent the recording starts: it holds whole blocks of the sent audio.
long FindRecording(const std::vector<int16_t>& Sent, const std::vector<int16_t>& Voice) {
    if (Voice.empty() || Voice.size() % TRxChain::BlockSize) return -1;
    for (size_t at = 0; at + Voice.size() <= Sent.size(); at += TRxChain::BlockSize)
        if (std::equal(Voice.begin(), Voice.end(), Sent.begin() + long(at))) return long(at);
    return -1;
}

void ExpectHeaderLines(const std::vector<std::string>& Lines, size_t From, size_t Count,
                       const std::string& Text) {
    for (size_t i = From; i < From + Count; ++i) {
        ASSERT_LT(i, Lines.size());
        EXPECT_EQ(Lines[i], Text) << "line " << i;
    }
}

// One burst of Text between half a second and a second of silence.
void RunLoneBurst(TSameRig& Rig, const std::string& Text) {
    TTransmission t;
    t.Silence(0.5);
    t.Burst(Text);
    t.Silence(1);
    Rig.Run(t.ToSamples());
}

} // namespace

// A whole alert: three headers, the tone, the voice, three end-of-message bursts. One message of
// the three header lines and "NNNN"; the voice, recorded through the temporary file, lands under the
// message's time stamp and holds exactly the sent audio from the first header to the end.
TEST(SameDecoder, WholeAlertWithVoice) {
    TSameRig rig;
    rig.Chain->Use1050Hz = 1;
    TTransmission t;
    t.Silence(0.5);
    t.ThreeBursts(Header);
    t.Tone(1050, 8);
    t.Silence(0.3);
    const size_t voiceBegin = t.Size();
    t.Voice(6, 5);
    const size_t voiceEnd = t.Size();
    t.Silence(0.3);
    t.ThreeBursts("NNNN");
    const std::vector<int16_t> sent = t.ToSamples();
    rig.Run(sent);

    ASSERT_EQ(rig.Host.Messages.size(), 1u) << rig.Host.Text;
    std::vector<std::string> lines = Lines(rig.Host.Messages[0]);
    ASSERT_EQ(lines.size(), 4u) << rig.Host.Messages[0];
    ExpectHeaderLines(lines, 0, 3, Header);
    EXPECT_EQ(lines[3], "NNNN");
    EXPECT_EQ(Count(rig.Host.Text, std::string("\r\n") + Header), 3) << rig.Host.Text;
    EXPECT_EQ(Count(rig.Host.Text, "\r\nNNNN"), 3);
    EXPECT_EQ(rig.Host.Stamps, 1);
    EXPECT_EQ(rig.Host.ManualAtSave, std::vector<int32_t>{0});
    EXPECT_TRUE(rig.Host.Errors.empty());
    ASSERT_FALSE(rig.Host.States.empty());
    EXPECT_TRUE(rig.Host.States.front());
    EXPECT_FALSE(rig.Host.States.back());
    EXPECT_EQ(rig.Chain->SameDecoder.MessageOpen, 0);

    // The stamp was taken as the first header ended, about 1.4 s in.
    EXPECT_EQ(rig.Host.MessageTime.wSecond, 1);
    ASSERT_EQ(rig.Host.Voices, std::vector<std::string>{VoiceName(rig.Host)});
    EXPECT_EQ(MessageFiles(), std::vector<std::string>{"260314-120001.WAV"});
    std::vector<int16_t> voice = ReadVoice(VoiceName(rig.Host));
    long at = FindRecording(sent, voice);
    ASSERT_GE(at, 0) << voice.size();
    EXPECT_LE(size_t(at), voiceBegin);
    EXPECT_GE(size_t(at) + voice.size(), voiceEnd);
    // From the block after the first header to the block of the first end-of-message burst.
    EXPECT_LT(size_t(at), size_t(0.5 * 11025) + 3 * TRxChain::BlockSize + 2 * 11025);
    EXPECT_LT(size_t(at) + voice.size(), sent.size() - 2 * 11025);
}

// A damaged burst does not split the message: one wrong letter of "ZCZC" still opens it, a damaged
// character shows as "_", and a burst whose preamble is lost is simply missing.
TEST(SameDecoder, DamagedBursts) {
    TSameRig rig;
    std::string wrongLetter = Header;
    wrongLetter[2] = 'X';
    std::string badChar = Header;
    badChar[20] = char(0xC1);
    TTransmission t;
    t.Silence(0.5);
    t.Burst(wrongLetter);
    t.Silence(1);
    t.Burst(badChar);
    t.Silence(1);
    // Only two preamble bytes: never four in a row, so this copy is not read.
    t.Burst(Header, 2);
    t.Silence(1);
    t.Burst(Header);
    t.Silence(1);
    t.ThreeBursts("NNNN");
    rig.Run(t.ToSamples());
    ASSERT_EQ(rig.Host.Messages.size(), 1u) << rig.Host.Text;
    std::vector<std::string> lines = Lines(rig.Host.Messages[0]);
    ASSERT_EQ(lines.size(), 4u) << rig.Host.Messages[0];
    ExpectHeaderLines(lines, 0, 1, wrongLetter);
    std::string shown = Header;
    shown[20] = '_';
    ExpectHeaderLines(lines, 1, 1, shown);
    ExpectHeaderLines(lines, 2, 1, Header);
    EXPECT_EQ(lines[3], "NNNN");
    EXPECT_EQ(rig.Host.Voices.size(), 1u);
    EXPECT_FALSE(AnyTemporaryFile());
}

// A header more than 10 s after the last event saves the open message and starts a new one, with
// its own voice file.
TEST(SameDecoder, HeaderAfterTenSecondsStartsANewMessage) {
    TSameRig rig;
    TTransmission t;
    t.Silence(0.5);
    t.ThreeBursts(Header);
    t.Voice(12, 9);
    t.ThreeBursts(Header);
    t.ThreeBursts("NNNN");
    rig.Run(t.ToSamples());
    ASSERT_EQ(rig.Host.Messages.size(), 2u) << rig.Host.Text;
    std::vector<std::string> first = Lines(rig.Host.Messages[0]);
    ASSERT_EQ(first.size(), 4u) << rig.Host.Messages[0];
    ExpectHeaderLines(first, 0, 3, Header);
    EXPECT_EQ(first[3], "");
    std::vector<std::string> second = Lines(rig.Host.Messages[1]);
    ASSERT_EQ(second.size(), 4u) << rig.Host.Messages[1];
    ExpectHeaderLines(second, 0, 3, Header);
    EXPECT_EQ(second[3], "NNNN");
    EXPECT_EQ(rig.Host.Stamps, 2);
    ASSERT_EQ(rig.Host.Voices.size(), 2u);
    EXPECT_NE(rig.Host.Voices[0], "");
    EXPECT_NE(rig.Host.Voices[1], "");
    EXPECT_NE(rig.Host.Voices[0], rig.Host.Voices[1]);
    EXPECT_EQ(MessageFiles().size(), 2u);
    EXPECT_FALSE(AnyTemporaryFile());
}

// With "IgnoreSameEom" set "NNNN" is an ordinary burst; the message then ends by the time-out,
// which waits "SameTimeout" minutes after the last header.
TEST(SameDecoder, IgnoredEndOfMessageAndTimeOut) {
    TSameRig rig;
    rig.Chain->IgnoreSameEom = 1;
    rig.Chain->SameTimeout = 2;
    TTransmission t;
    t.Silence(0.5);
    t.ThreeBursts(Header);
    t.ThreeBursts("NNNN");
    rig.Run(t.ToSamples());
    EXPECT_TRUE(rig.Host.Messages.empty());
    EXPECT_EQ(rig.Chain->SameDecoder.MessageOpen, 1);
    EXPECT_EQ(rig.Chain->SameDecoder.Recording, 1);

    // Not yet: a little less than two minutes since the last header.
    rig.Skip(110000);
    rig.Run(std::vector<int16_t>(2 * 11025, 0));
    EXPECT_TRUE(rig.Host.Messages.empty());
    rig.Skip(10000);
    rig.Run(std::vector<int16_t>(2 * 11025, 0));
    ASSERT_EQ(rig.Host.Messages.size(), 1u);
    std::vector<std::string> lines = Lines(rig.Host.Messages[0]);
    ASSERT_EQ(lines.size(), 8u) << rig.Host.Messages[0];
    ExpectHeaderLines(lines, 0, 3, Header);
    ExpectHeaderLines(lines, 3, 3, "NNNN");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "*** Stopped by time-out ***");
    EXPECT_EQ(rig.Host.Voices.size(), 1u);
    EXPECT_NE(rig.Host.Voices[0], "");
    EXPECT_FALSE(AnyTemporaryFile());
}

// The 1050 Hz test: three blocks in a row of a tone that dominates 1000..1100 Hz, with everything
// outside 900..1200 Hz below a third of it, open a message; only with "Use1050Hz".
TEST(SameDecoder, AttentionToneOpensAMessage) {
    struct {
        const char* Name;
        double Hz;
        double OtherHz;
        int32_t Use;
        bool Opens;
    } cases[] = {
        {"1050 Hz", 1050, 0, 1, true},
        {"1050 Hz, test off", 1050, 0, 0, false},
        {"950 Hz", 950, 0, 1, false},
        {"1150 Hz", 1150, 0, 1, false},
        {"1050 Hz with 500 Hz beside", 1050, 500, 1, false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.Name);
        TSameRig rig;
        rig.Chain->Use1050Hz = c.Use;
        TTransmission t;
        t.Silence(0.5);
        t.Tone(c.Hz, 3, 16000);
        if (c.OtherHz > 0) {
            TTransmission o;
            o.Silence(0.5);
            o.Tone(c.OtherHz, 3, 16000);
            for (size_t i = 0; i < t.Samples.size(); ++i)
                t.Samples[i] += o.Samples[i];
        }
        t.Voice(2, 3);
        t.ThreeBursts("NNNN");
        rig.Run(t.ToSamples());
        if (!c.Opens) {
            EXPECT_TRUE(rig.Host.Messages.empty());
            EXPECT_EQ(rig.Chain->SameDecoder.MessageOpen, 0);
            EXPECT_TRUE(MessageFiles().empty());
            continue;
        }
        ASSERT_EQ(rig.Host.Messages.size(), 1u);
        EXPECT_EQ(rig.Host.Messages[0], "*** Started by 1050 Hz tone ***\r\nNNNN\r\n");
        EXPECT_EQ(rig.Host.ManualAtSave, std::vector<int32_t>{0});
        EXPECT_EQ(rig.Host.Voices.size(), 1u);
        EXPECT_NE(rig.Host.Voices[0], "");
    }
}

// A second tone more than 10 s after the last event saves the open message and starts a new one.
TEST(SameDecoder, SecondToneAfterTenSeconds) {
    TSameRig rig;
    rig.Chain->Use1050Hz = 1;
    TTransmission t;
    t.Silence(0.5);
    t.Tone(1050, 2);
    t.Voice(12, 4);
    t.Tone(1050, 2);
    t.Voice(2, 6);
    t.ThreeBursts("NNNN");
    rig.Run(t.ToSamples());
    ASSERT_EQ(rig.Host.Messages.size(), 2u);
    EXPECT_EQ(rig.Host.Messages[0],
              "*** Started by 1050 Hz tone ***\r\n\r\n*** 1050 Hz tone detected ***\r\n");
    EXPECT_EQ(rig.Host.Messages[1], "*** Started by 1050 Hz tone ***\r\nNNNN\r\n");
    ASSERT_EQ(rig.Host.Voices.size(), 2u);
    EXPECT_NE(rig.Host.Voices[0], rig.Host.Voices[1]);
    EXPECT_FALSE(AnyTemporaryFile());
}

// Start/Stop in SAME mode goes to the decoder: a manual message around whatever arrives, saved
// with ManualMessage set.
TEST(SameDecoder, ManualStartAndStop) {
    TSameRig rig;
    TTransmission t;
    t.Silence(0.5);
    t.ThreeBursts(Header);
    t.Silence(1);
    const std::vector<int16_t> s = t.ToSamples();
    // Start with the first block, Stop with the last.
    rig.Run(s, [&](size_t at) {
        if (at == 0 || at + TRxChain::BlockSize >= s.size()) rig.Chain->StartStopRequest = 1;
    });
    ASSERT_EQ(rig.Host.Messages.size(), 1u);
    std::vector<std::string> lines = Lines(rig.Host.Messages[0]);
    ASSERT_EQ(lines.size(), 6u) << rig.Host.Messages[0];
    EXPECT_EQ(lines[0], "*** Started manually ***");
    ExpectHeaderLines(lines, 1, 3, Header);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "*** Stopped manually ***");
    EXPECT_EQ(rig.Host.ManualAtSave, std::vector<int32_t>{1});
    EXPECT_EQ(rig.Host.ManualMessage, 0);
    EXPECT_EQ(rig.Chain->StartStopRequest, 0);
    EXPECT_EQ(rig.Host.Voices, std::vector<std::string>{"Messages\\260314-120000.WAV"});
}

// A voice file of the given name exists already: the move fails, which is reported under "File
// Error"; the existing file stays as it was and the recording is kept in its temporary file.
TEST(SameDecoder, VoiceFileThatCannotBeMovedIsKept) {
    TSameRig rig;
    std::filesystem::create_directory("Messages");
    {
        std::ofstream f("Messages/260314-120000.WAV");
        f << "earlier";
    }
    rig.Run(std::vector<int16_t>(4 * TRxChain::BlockSize, 0), [&](size_t at) {
        if (at == 0 || at == 3 * TRxChain::BlockSize) rig.Chain->StartStopRequest = 1;
    });
    ASSERT_EQ(rig.Host.Messages.size(), 1u);
    EXPECT_EQ(rig.Host.Voices, std::vector<std::string>{""});
    EXPECT_EQ(rig.Host.Errors, std::vector<std::string>{"File Error: Wave file rename error!"});
    EXPECT_EQ(MessageFiles(), (std::vector<std::string>{"260314-120000.WAV", "~TMP26031412000000.WAV"}));
    EXPECT_EQ(ReadVoice("Messages\\~TMP26031412000000.WAV").size(), 3u * TRxChain::BlockSize);
    std::ifstream f("Messages/260314-120000.WAV");
    std::string content((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "earlier");
}

// A recording in progress leaves no temporary file when the decoder restarts (a switch to SAME
// mode) or is destroyed, or when the host saves a message without moving its voice.
TEST(SameDecoder, NoTemporaryFileIsLeftBehind) {
    {
        TSameRig rig;
        rig.Chain->StartStopRequest = 1;
        rig.Run(std::vector<int16_t>(3 * TRxChain::BlockSize, 0));
        // Opened at 12:00:00 UTC on 14 March 2026 with the tick count at 0: the date 260314, then
        // 12 x 1000000 + 0 x 10000 + 0 x 100 + 0.
        EXPECT_EQ(rig.Chain->SameDecoder.TempName, "Messages\\~TMP26031412000000.WAV");
        // The recording, and its report kept beside it.
        EXPECT_EQ(MessageFiles(),
                  (std::vector<std::string>{"~TMP26031412000000.TXT", "~TMP26031412000000.WAV"}));
        rig.Chain->SameDecoder.Start();
        EXPECT_FALSE(AnyTemporaryFile());
        EXPECT_EQ(rig.Chain->SameDecoder.Recording, 0);
        EXPECT_EQ(rig.Chain->SameDecoder.MessageOpen, 0);
    }
    {
        TSameRig rig;
        rig.Chain->StartStopRequest = 1;
        rig.Run(std::vector<int16_t>(3 * TRxChain::BlockSize, 0));
        EXPECT_TRUE(AnyTemporaryFile());
        rig.Chain.reset();
        EXPECT_TRUE(MessageFiles().empty());
    }
    {
        // A host that never calls FinishRecording: each new recording drops the one before.
        TSameRig rig;
        rig.Host.Chain = nullptr;
        rig.Chain->Use1050Hz = 1;
        TTransmission t;
        t.Silence(0.5);
        t.Tone(1050, 2);
        t.Voice(12, 4);
        t.Tone(1050, 2);
        rig.Run(t.ToSamples());
        EXPECT_EQ(rig.Host.Messages.size(), 1u);
        // Only the recording in progress, with its kept report.
        const std::string stem = Stem(rig.Chain->SameDecoder.TempName);
        EXPECT_EQ(MessageFiles(), (std::vector<std::string>{stem + ".TXT", stem + ".WAV"}));
    }
}

// While an alert is open its report is kept beside its recording, rewritten as each header comes: the
// time the message was stamped (local, then UTC) and the report so far, which a start after a crash
// stores with the recording. The kept report goes with the recording when the alert closes or the
// decoder restarts; an alert whose recording could not be opened keeps none.
TEST(SameDecoder, TheReportIsKeptBesideTheRecordingWhileTheAlertIsOpen) {
    // The kept report of the recording in progress.
    const auto kept = [](TSameRig& Rig) {
        const AnsiString name = TSameDecoder::ReportFileOf(Rig.Chain->SameDecoder.TempName);
        std::ifstream f(Sysutils::NativePath(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    const std::string stamps = "260314-120001\r\n260314-120001\r\n";
    const std::string line = std::string(Header) + "\r\n";
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart);
        TSameRig rig;
        TTransmission t;
        t.Silence(0.5);
        t.Burst(Header);
        t.Silence(0.5);
        std::vector<std::string> afterEach;
        rig.Run(t.ToSamples());
        afterEach.push_back(kept(rig));
        t.Samples.clear();
        t.Burst(Header);
        t.Silence(0.5);
        rig.Run(t.ToSamples());
        afterEach.push_back(kept(rig));
        EXPECT_EQ(afterEach, (std::vector<std::string>{stamps + line, stamps + line + line}));
        const std::string stem = Stem(rig.Chain->SameDecoder.TempName);
        EXPECT_EQ(MessageFiles(), (std::vector<std::string>{stem + ".TXT", stem + ".WAV"}));
        if (restart) {
            rig.Chain->SameDecoder.Start();
            EXPECT_TRUE(MessageFiles().empty());
            continue;
        }
        t.Samples.clear();
        t.ThreeBursts("NNNN");
        rig.Run(t.ToSamples());
        ASSERT_EQ(rig.Host.Messages.size(), 1u);
        EXPECT_EQ(MessageFiles(), std::vector<std::string>{"260314-120001.WAV"});
    }
    // No recording, no kept report.
    TSameRig rig;
    {
        std::ofstream f("Messages");
        f << "not a folder";
    }
    TTransmission t;
    t.Silence(0.5);
    t.Burst(Header);
    t.Silence(0.5);
    rig.Run(t.ToSamples());
    EXPECT_EQ(rig.Chain->SameDecoder.MessageOpen, 1);
    EXPECT_EQ(rig.Chain->SameDecoder.Recording, 0);
    EXPECT_TRUE(kept(rig).empty());
}

// The message store cannot hold the recording ("Messages" is a plain file): the box "Wave File Open
// Error!" under "File Error"; the message is still received.
TEST(SameDecoder, VoiceFileCannotBeOpened) {
    TSameRig rig;
    {
        std::ofstream f("Messages");
        f << "not a folder";
    }
    TTransmission t;
    t.Silence(0.5);
    t.ThreeBursts(Header);
    t.ThreeBursts("NNNN");
    rig.Run(t.ToSamples());
    EXPECT_EQ(rig.Host.Errors, std::vector<std::string>{"File Error: Wave File Open Error!"});
    ASSERT_EQ(rig.Host.Messages.size(), 1u);
    EXPECT_EQ(rig.Host.Voices, std::vector<std::string>{""});
}

// Characters go to PutChar, each burst after CR LF; noise characters become "_" and more than four
// end the burst. Those that the silence after a burst makes, after its last good character, are
// dropped; those inside it stay.
TEST(SameDecoder, CharactersOfABurst) {
    const struct {
        std::string Sent, Shown;
    } cases[] = {{"ABC", "\r\nABC"},
                 {"A\xC1"
                  "C",
                  "\r\nA_C"},
                 {"\x01"
                  "BC",
                  "\r\n_BC"},
                 {"\xC1\xC2", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        TSameRig rig;
        RunLoneBurst(rig, c.Sent);
        EXPECT_EQ(rig.Host.Text, c.Shown);
        EXPECT_TRUE(rig.Host.Messages.empty());
        // The burst ended, without opening a message, on the silence after it; its characters stay
        // counted until the next preamble, as those of any burst too short to judge.
        EXPECT_EQ(rig.Chain->SameDecoder.CharCount, int32_t(c.Sent.size()) - (c.Shown.empty() ? 2 : 0));
        EXPECT_EQ(rig.Chain->SameDecoder.SyncState, 0);
    }
}

// The header tests judge the characters received: a fragment "ZCZ" followed by silence opens no
// message, while "ZCZC" does and "ZC" + a damaged character + "C" does too.
TEST(SameDecoder, TheSilenceAfterAFragmentOpensNothing) {
    const struct {
        std::string Sent;
        bool Opens;
    } cases[] = {{"ZCZ", false},
                 {"CZC", false},
                 {"ZCZC", true},
                 {"ZC\xC1"
                  "C",
                  true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sent);
        TSameRig rig;
        RunLoneBurst(rig, c.Sent);
        EXPECT_EQ(rig.Chain->SameDecoder.MessageOpen, c.Opens ? 1 : 0);
        EXPECT_EQ(rig.Host.Stamps, c.Opens ? 1 : 0);
    }
}

// A header line ends at the "-" after the sender's identification: what the burst holds after it
// (the noise the receiver reads once the transmitter stops, or bytes sent after the header) is
// neither shown nor stored, and it never opens or closes a message. A damaged "+" or "-" in front
// of the time of issue still ends the header there.
TEST(SameDecoder, HeaderEndsAfterTheSender) {
    std::string noPlus = Header, noDash = Header;
    noPlus[noPlus.find('+')] = char(0xC1);
    noDash[noDash.find('-', noDash.find('+'))] = char(0xC1);
    auto shown = [](std::string h) {
        for (char& c : h)
            if (uint8_t(c) >= 0x80) c = '_';
        return h;
    };
    const struct {
        std::string Sent;
        std::string After; // bytes keyed straight after the header, in the same burst
        double SnrDb;      // noise over the whole transmission; 0 for none
    } cases[] = {
        {Header,
         "V\xC1"
         "F\x01{+\xC2!",
         0},
        {Header, "NNNN-ZCZC-WXR", 0},
        {Header, "", 9},
        {Header, "", 14},
        {noPlus, "QX+-1234-", 0},
        {noDash, "AB-CD-", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.After + " SNR " + std::to_string(c.SnrDb));
        TSameRig rig;
        TTransmission t;
        t.Silence(0.5);
        for (int32_t i = 0; i < 3; ++i) {
            t.Burst(c.Sent + c.After);
            t.Silence(1.0);
        }
        t.ThreeBursts("NNNN");
        if (c.SnrDb > 0) t.AddNoise(c.SnrDb, 4100 + uint32_t(c.SnrDb));
        rig.Run(t.ToSamples());
        ASSERT_EQ(rig.Host.Messages.size(), 1u) << rig.Host.Text;
        const std::vector<std::string> lines = Lines(rig.Host.Messages[0]);
        ASSERT_EQ(lines.size(), 4u) << rig.Host.Messages[0];
        ExpectHeaderLines(lines, 0, 3, shown(c.Sent));
        EXPECT_EQ(lines[3], "NNNN");
        EXPECT_EQ(Count(rig.Host.Text, "\r\n" + shown(c.Sent) + "\r\n"), 3) << rig.Host.Text;
    }
}

// The end-of-message line is "NNNN" and nothing more: the noise read after the transmitter stops,
// good characters among it, is neither shown (nor logged) nor stored. One damaged N still ends there.
TEST(SameDecoder, EndOfMessageLineEndsAtNnnn) {
    const struct {
        std::string Sent, Shown;
    } cases[] = {{"NNNN\xC1\xC2"
                  "2<\xC3:",
                  "NNNN"},
                 {"NNNN-NNNN", "NNNN"},
                 {"NN\xC1N  \x01X", "NN_N"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        TSameRig rig;
        TTransmission t;
        t.Silence(0.5);
        t.ThreeBursts(Header);
        t.ThreeBursts(c.Sent);
        rig.Run(t.ToSamples());
        EXPECT_EQ(Count(rig.Host.Text, "\r\n" + c.Shown + "\r\n"), 2) << rig.Host.Text;
        EXPECT_EQ(rig.Host.Text.substr(rig.Host.Text.size() - c.Shown.size() - 2), "\r\n" + c.Shown)
            << rig.Host.Text;
        ASSERT_EQ(rig.Host.Messages.size(), 1u) << rig.Host.Text;
        const std::vector<std::string> lines = Lines(rig.Host.Messages[0]);
        ASSERT_EQ(lines.size(), 4u) << rig.Host.Messages[0];
        EXPECT_EQ(lines[3], c.Shown);
    }
}

// The program closes while an alert is being received: what was received of it is stored, its voice
// too, and marked as incomplete; with no alert open nothing is stored.
TEST(SameDecoder, AnAlertOpenAtCloseIsSavedAsIncomplete) {
    TSameRig rig;
    rig.Chain->SameDecoder.SaveOnClose();
    EXPECT_TRUE(rig.Host.Messages.empty());
    TTransmission t;
    t.Silence(0.5);
    t.ThreeBursts(Header);
    t.Voice(2.0, 77);
    rig.Run(t.ToSamples());
    ASSERT_TRUE(rig.Host.Messages.empty());
    rig.Chain->SameDecoder.SaveOnClose();
    ASSERT_EQ(rig.Host.Messages.size(), 1u);
    const std::string& m = rig.Host.Messages[0];
    ExpectHeaderLines(Lines(m), 0, 3, Header);
    EXPECT_EQ(m.substr(m.size() - std::strlen(TSameDecoder::IncompleteText)), TSameDecoder::IncompleteText);
    ASSERT_EQ(rig.Host.Voices.size(), 1u);
    ASSERT_FALSE(rig.Host.Voices[0].empty());
    EXPECT_GT(ReadVoice(rig.Host.Voices[0]).size(), 11025u) << "the voice received so far is kept";
    EXPECT_FALSE(AnyTemporaryFile());
    EXPECT_EQ(rig.Chain->SameDecoder.MessageOpen, 0);
}

// The decoder writes one oscillogram value every 7 samples.
TEST(SameDecoder, OscillogramEvery7Samples) {
    TSameRig rig;
    rig.Chain->OscIndex = 0;
    rig.Run(std::vector<int16_t>(3 * TRxChain::BlockSize, 1000));
    EXPECT_EQ(rig.Chain->OscIndex, (3 * TRxChain::BlockSize / 7) & (TRxChain::OscSize - 1));
    EXPECT_EQ(rig.Chain->OscChanged, 1);
}

// Start returns the decoder to the state of a fresh one: the same input gives the same output.
TEST(SameDecoder, StartGivesTheSameOutputAsAFreshDecoder) {
    TTransmission t;
    t.Silence(0.5);
    t.ThreeBursts(Header);
    t.ThreeBursts("NNNN");
    const std::vector<int16_t> s = t.ToSamples();
    std::string freshText;
    std::vector<AnsiString> freshMessages;
    {
        TSameRig fresh;
        fresh.Run(s);
        freshText = fresh.Host.Text;
        freshMessages = fresh.Host.Messages;
    }
    TSameRig used;
    TTransmission other;
    other.Silence(0.2);
    other.Burst(Header);
    used.Run(other.ToSamples());
    used.Chain->SameDecoder.Start();
    used.Host.Clear();
    used.Run(s);
    EXPECT_EQ(used.Host.Text, freshText);
    EXPECT_EQ(used.Host.Messages, freshMessages);
}

// Hours of input without an alert (noise, a steady carrier between the tones, clipped noise, a
// steady 1050 Hz tone) do not crash or grow: at most the tone opens one message, which the
// time-out closes, and nothing temporary stays on disk.
TEST(SameDecoder, LongInputWithoutAlerts) {
    const uint32_t seed = 99;
    std::printf("SAME long run, seed %u\n", seed);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 3000);
    TSameRig rig;
    rig.Chain->Use1050Hz = 1;
    std::vector<int16_t> block(TRxChain::BlockSize);
    const int32_t blocks = int32_t(600 * 11025 / TRxChain::BlockSize);
    for (int32_t kind = 0; kind < 4; ++kind) {
        std::vector<int16_t> s(size_t(blocks) * TRxChain::BlockSize);
        for (size_t i = 0; i < s.size(); ++i) {
            double tt = double(i) / 11025.0;
            double v = kind == 1   ? 20000 * std::sin(2 * M_PI * 1822.9 * tt)
                       : kind == 3 ? 20000 * std::sin(2 * M_PI * 1050 * tt)
                                   : noise(rng);
            if (kind == 2) v *= 20;
            s[i] = int16_t(std::max(-32768.0, std::min(32767.0, v)));
        }
        rig.Run(s);
    }
    EXPECT_LE(rig.Host.Messages.size(), 1u);
    EXPECT_EQ(rig.Chain->SameDecoder.MessageOpen, 0);
    EXPECT_LE(rig.Chain->SameDecoder.Report.size(), TSameDecoder::MaxReportLength + 100);
    EXPECT_LE(rig.Chain->SameDecoder.CharCount, TSameDecoder::MaxBurstChars + 1);
    EXPECT_FALSE(AnyTemporaryFile());
    EXPECT_TRUE(rig.Host.Errors.empty());
}

} // namespace same_decoder_test
