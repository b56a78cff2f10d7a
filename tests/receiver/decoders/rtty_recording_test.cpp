// The off-air recording of the German weather service's RTTY broadcast: 50 Bd, 450 Hz shift, lower
// tone mark, 8000 samples per second, with a data size in its header far beyond the file's end.
#include "tests/receiver/decoders/rtty_support.h"
#include "tests/support/recordings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace rtty_recording_test {

using namespace Rttytest;
using namespace Signalgen;

namespace {

const std::string RecordingDir = Testsupport::Recording("rtty/");
const std::string RecordingFile = RecordingDir + "dwd_rtty_50bd_450hz_8k.wav";

// Line ends as one "\n" each: the broadcast sends carriage returns and line feeds in pairs or more.
std::string Lines(const std::string& text) {
    std::string out;
    bool lineEnd = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!lineEnd) out += '\n';
            lineEnd = true;
        } else {
            out += c;
            lineEnd = false;
        }
    }
    return out;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The decoded text of the recording with the receiver tuned to CentreHz.
std::string DecodeRecording(double CentreHz, int32_t* FileCode = nullptr) {
    TRttyCase c;
    c.Baud = 50;
    c.ShiftHz = 450;
    c.CentreHz = CentreHz;
    TRttyRig rig(c);
    int32_t code = RunFile(*rig.Chain, RecordingFile);
    if (FileCode) *FileCode = code;
    return BaudotToText(rig.Host.BaudotCodes);
}

TEST(RttyRecording, DecodesTheWeatherServiceBroadcast) {
    KELVOR_NEED_RECORDING(RecordingFile);
    // The tones measure about 1750 and 2205 Hz: tuned to their centre.
    int32_t code = -1;
    const std::string raw = DecodeRecording(1977.5, &code);
    const std::string text = Lines(raw);
    ASSERT_EQ(code, 0);
    std::printf("decoded:\n%s\n", text.c_str());

    std::ifstream in(RecordingDir + "dwd_rtty.expected.txt", std::ios::binary);
    ASSERT_TRUE(in) << "missing the expected text beside the recording";
    std::stringstream expected;
    expected << in.rdbuf();

    // The recording starts and ends inside a line: every whole line between the first and the last
    // line end is one of the broadcast's three, and each of them appears at least twice.
    std::vector<std::string> lines = Split(text);
    ASSERT_GE(lines.size(), 6u);
    const std::vector<std::string> known = {"CQ CQ CQ DE DDK2 DDH7 DDK9",
                                            "FREQUENCIES   4583 KHZ   7646 KHZ   10100.8 KHZ"};
    int32_t cq = 0, frequencies = 0, ry = 0;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == known[0]) {
            ++cq;
        } else if (line == known[1]) {
            ++frequencies;
        } else {
            // The RY test line, of any length.
            EXPECT_TRUE(line.size() >= 6 && line.find_first_not_of("RY") == std::string::npos &&
                        line.find("RR") == std::string::npos && line.find("YY") == std::string::npos)
                << "line " << i << ": \"" << line << "\"";
            ++ry;
        }
    }
    EXPECT_GE(cq, 2);
    EXPECT_GE(frequencies, 2);
    EXPECT_GE(ry, 1);
    // In fact the whole recording decodes to the expected text, byte for byte (carriage return,
    // carriage return, line feed at each line end).
    EXPECT_EQ(raw, expected.str());
}

TEST(RttyRecording, DecodesWithTheNominalTuningToo) {
    KELVOR_NEED_RECORDING(RecordingFile);
    // 1775/2225 Hz as the broadcast is listed: about 20 Hz above the measured tones.
    const std::string text = Lines(DecodeRecording(2000.0));
    EXPECT_NE(text.find("CQ CQ CQ DE DDK2 DDH7 DDK9\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FREQUENCIES   4583 KHZ   7646 KHZ   10100.8 KHZ\n"), std::string::npos) << text;
}

} // namespace
} // namespace rtty_recording_test
