// The ALSA side of the wave-in functions. ALSA's "null" device (listed through the test hook) takes
// the whole ALSA path on any machine; the real sound devices are tried only where there are some.
#include "platform/audio/mmsystem.h"

#include "tests/platform/audio/wavein_testutil.h"

#include <gtest/gtest.h>

namespace mmsystem_alsa_test {

namespace {

using namespace Wavetest;

// Records Count buffers of Bytes from device Id, then resets and closes; the device's result of
// waveInOpen when it does not open.
MMRESULT RecordSome(UINT Id, const WAVEFORMATEX& Format, size_t Count, uint32_t Bytes,
                    std::vector<TNote>& Notes) {
    TCallbackThread cb;
    HWAVEIN w = nullptr;
    MMRESULT r = waveInOpen(&w, Id, &Format, cb.Id(), 0, CALLBACK_THREAD);
    if (r != MMSYSERR_NOERROR) return r;
    TBuffers buffers(Count + 1, Bytes);
    buffers.PrepareAndAdd(w);
    EXPECT_EQ(waveInStart(w), MMSYSERR_NOERROR);
    EXPECT_TRUE(cb.WaitFor(MM_WIM_DATA, Count, 5000));
    EXPECT_EQ(waveInStop(w), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInReset(w), MMSYSERR_NOERROR);
    EXPECT_TRUE(cb.WaitFor(MM_WIM_DATA, Count + 1));
    buffers.Unprepare(w);
    EXPECT_EQ(waveInClose(w), MMSYSERR_NOERROR);
    EXPECT_TRUE(cb.WaitFor(MM_WIM_CLOSE, 1));
    Notes = cb.Notes();
    return MMSYSERR_NOERROR;
}

TEST(WaveInAlsa, NullDeviceRecordsThroughTheAlsaPath) {
    Mmsystem::SetWaveInFile({});
    Mmsystem::SetExtraAlsaDevices({"null"});
    const UINT count = waveInGetNumDevs();
    ASSERT_GE(count, 1u);
    const UINT id = count - 1; // the extra names come last
    WAVEINCAPSA caps;
    ASSERT_EQ(waveInGetDevCapsA(id, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "ALSA null");
    std::vector<TNote> notes;
    MMRESULT r = RecordSome(id, Pcm16(11025, 2), 3, 8192, notes);
    if (r == MMSYSERR_NODRIVER) GTEST_SKIP() << "ALSA has no null device here";
    ASSERT_EQ(r, MMSYSERR_NOERROR);
    ASSERT_GE(notes.size(), 6u);
    EXPECT_EQ(notes.front().Msg, MM_WIM_OPEN);
    EXPECT_EQ(notes.back().Msg, MM_WIM_CLOSE);
    for (size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(notes[i].Msg, MM_WIM_DATA);
        EXPECT_EQ(notes[i].Bytes, 8192u);
    }
    EXPECT_EQ(waveInGetDevCapsA(count, &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);
}

TEST(WaveInAlsa, DeviceLossOnTheAlsaPathIsReportedOnce) {
    Mmsystem::SetWaveInFile({});
    Mmsystem::SetExtraAlsaDevices({"null"});
    const UINT id = waveInGetNumDevs() - 1;
    TCallbackThread cb;
    HWAVEIN w = nullptr;
    const WAVEFORMATEX format = Pcm16(48000, 1);
    MMRESULT r = waveInOpen(&w, id, &format, cb.Id(), 0, CALLBACK_THREAD);
    if (r == MMSYSERR_NODRIVER) GTEST_SKIP() << "ALSA has no null device here";
    ASSERT_EQ(r, MMSYSERR_NOERROR);
    TBuffers buffers(2, 1 << 20); // large: the null device stays within the first
    buffers.PrepareAndAdd(w);
    ASSERT_EQ(waveInStart(w), MMSYSERR_NOERROR);
    ASSERT_EQ(Mmsystem::SimulateDeviceLoss(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_DEVICELOST, 1));
    EXPECT_EQ(cb.Count(MM_WIM_DATA), 2u);
    EXPECT_EQ(Mmsystem::DeviceError(w), MMSYSERR_NODRIVER);
    EXPECT_EQ(waveInClose(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_CLOSE, 1));
    EXPECT_EQ(cb.Count(MM_WIM_DEVICELOST), 1u);
}

// The machine's own sound input, where it has one (never in CI).
TEST(WaveInAlsa, DefaultInputRecordsWhereThereIsOne) {
    Mmsystem::SetWaveInFile({});
    Mmsystem::SetExtraAlsaDevices({});
    if (waveInGetNumDevs() == 0) GTEST_SKIP() << "no sound input device on this machine";
    WAVEINCAPSA caps;
    ASSERT_EQ(waveInGetDevCapsA(WAVE_MAPPER, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    std::vector<TNote> notes;
    // 11025 Hz mono, which few cards record natively: the plug layer converts.
    MMRESULT r = RecordSome(WAVE_MAPPER, Pcm16(11025, 1), 2, 4096, notes);
    if (r == MMSYSERR_ALLOCATED) GTEST_SKIP() << caps.szPname << " is busy";
    ASSERT_EQ(r, MMSYSERR_NOERROR) << caps.szPname;
    EXPECT_EQ(notes[1].Bytes, 4096u);
}

} // namespace
} // namespace mmsystem_alsa_test
