// PACTOR FEC decoder: unconnected (FEC) PACTOR packets at 100 or 200 Bd.
//
// A packet is a header byte (0x55 or 0xAA), the data bytes (8 at 100 Bd, 20 at 200 Bd), a status
// byte whose two low bits count packets, and the CRC-16 of data and status, low byte first: 12
// bytes at 100 Bd and 24 at 200 Bd, each sent least significant bit first. Every packet is sent
// more than once, each repeat in the opposite polarity. The FSK front end gives the amplitude of
// each tone; their difference is sampled 11 times per bit into a ring of soft values. The decoder
// looks for a header over several neighbouring positions, reads the packet at the clearest one
// with per-byte timing correction, and checks the CRC, accepting a packet that arrived inverted.
// When the CRC fails it finds the packet's earlier transmission by correlation and tries again on
// the sum of both (memory ARQ). The data bytes of each new packet go to the host's PutChar; a gap
// in the packet count shows as one packet's worth of "_". Polarity is settled by the CRC, so the
// Normal/Reverse switch does not apply.
//
// The first packets of a signal that comes up off the tuning arrive while the automatic frequency
// control is still pulling the tones onto it. So that they are not lost, the decoder keeps the last
// three seconds of samples: when the tones move far before any packet has been read from them, it
// reads them again with the new tones into the ring, and searches for headers again where the
// search had already passed.
//
// The packet count tells a repeat from a new packet only within one transmission. A station's next
// bulletin may start with the count its last one ended on, so the count is forgotten when the
// transmission ends: when the squelch closes, when the tones have shown no signal for half a second
// (the difference of the two tones' amplitudes stays a small share of their sum, as in noise or
// silence), or when no header has been found for two and a half seconds (a carrier or idle keying,
// where a packet comes about every second). A fade that leaves the signal standing keeps the count, and a
// gap in it shows as ever. The first packet after the end is output without "_"; should it be the
// last packet output sent again (a fade deep enough to end the transmission swallowed the copies
// between), it is still known for a repeat by its data.
//
// The receive chain owns two instances (Pactor100Decoder, Pactor200Decoder) and feeds both every
// sample in PACTOR mode; only the 200 Bd one writes the oscillogram. Window thread only; fixed
// arrays, no allocation after construction.
#pragma once

#include "receiver/decoders/fskdecoder.h"

#include <cstdint>

class TRxContext;

class TPactorFecDecoder : public TFskDecoder<TPactorFecDecoder, 11, 8192> {
public:
    // Values per byte.
    static constexpr int32_t ByteLength = 8 * SubSamples;
    // The longest packet (200 Bd), in bytes.
    static constexpr int32_t MaxPacketBytes = 24;
    // Memory ARQ: values correlated (twelve bytes at both speeds), and the start positions of the
    // earlier transmission tried.
    static constexpr int32_t ArqLength = 12 * ByteLength;
    static constexpr int32_t ArqPositions = 55;
    // The start tuning: 2100 Hz and 2300 Hz in tone units.
    static constexpr int32_t StartLowTone = 6242;
    static constexpr int32_t StartHighTone = 6836;

    // The decoder reads the sine table and the host of Chain, and writes its oscillogram ring (at
    // 200 Bd only, one value per 61 samples). It starts stopped: Process does nothing until Start.
    explicit TPactorFecDecoder(TRxContext& Chain);

    // Samples kept for reading them again, and the spacing of the points from which that reading
    // may start (a whole number of the front end's output periods at either speed, so that the
    // new reading meets its outputs where the first did).
    static constexpr int32_t HistorySize = 32768;
    static constexpr int32_t CheckpointSpacing = 1536;
    // The end of a transmission: the samples for which the tones show no signal, or no header is
    // found. A signal is there while the difference of the tones' amplitudes keeps, on average over
    // about a fifth of a second, PresenceThreshold of their sum: noise alone keeps about 0.3 (at
    // most about 0.42 over minutes of it), an FSK signal 0.6 to 0.8, one that still decodes under
    // noise of its own power 0.5 or more. Below SilenceFloor (the sum of the amplitudes of a tone a
    // few steps of the input high) the tones hold nothing.
    static constexpr int32_t SignalGoneSamples = 11025 / 2;
    static constexpr int32_t HeaderGoneSamples = 5 * 11025 / 2;
    static constexpr double PresenceThreshold = 0.5;
    static constexpr double PresenceWeight = 1.0 / 2205.0;
    static constexpr double SilenceFloor = 1e5;

    // Runs the decoder at 100 Bd on the start tuning.
    void Start();
    // The two tone positions in tone units, lower first. A move of more than an eighth of the shift
    // while no packet has been read from the kept samples reads them again with the new tones.
    void SetTones(int32_t low, int32_t high);
    // As the base's entries, keeping each sample.
    void Process(int16_t sample);
    void ProcessBlock(const int16_t* samples, int32_t count);
    // 100 or 200 (any other value is taken as 100): the packet size, the front end's filters; clears
    // the ring and forgets the last packet count.
    void SetBaud(int32_t baud);
    // Two decoders (100 and 200 Bd) over one block as the block step feeds them, sample by sample
    // with first before second: the same as first.Process(s); second.Process(s) for each sample s in
    // order, so that their characters reach the host in the same order.
    static void ProcessBlockPair(TPactorFecDecoder& first, TPactorFecDecoder& second, const int16_t* samples,
                                 int32_t count);

    // L: the index of the packet's last byte (11 at 100 Bd, 23 at 200 Bd).
    int32_t LastByte() const { return Baud == 200 ? 23 : 11; }

    // 100 or 200.
    int32_t Baud = 100;
    // Ring values left before the header search resumes.
    int32_t SkipCount = 0;
    // Packet count (0..3) of the last packet output; -1 when none, or once its transmission ended.
    int32_t LastCounter = -1;
    // The count and data of the last packet output (the count -1 when none), kept when the
    // transmission ends.
    int32_t OutputCounter = -1;
    uint8_t OutputData[MaxPacketBytes - 4] = {};
    // The tones' difference as a share of their sum in the latest outputs, its average, and the
    // samples since a signal was last there and since a header was last found (both at most their
    // limits).
    double Discrimination = 0.0;
    double Presence = 0.0;
    int32_t GoneSamples = 0;
    int32_t SinceHeader = 0;
    // Memory ARQ: the bit sums (eight per byte) of the earlier and the current transmission.
    float EarlierSums[200] = {};
    float CurrentSums[200] = {};
    // The packet under test: header, data, status, the two CRC bytes.
    uint8_t Packet[MaxPacketBytes] = {};

private:
    friend TFskDecoder;
    enum TPolarity : int32_t { poFailed, poNormal, poInverted };

    // Soft: the upper-tone amplitude minus the lower-tone amplitude.
    void TakeOutput(const double* o);
    // The rest of Process after the front end: oscillogram, sub-sampling and ring (a closed squelch
    // fills the ring with 0, in which no header matches).
    void Step();
    // Stores one soft value and searches for a header unless the search pauses.
    void Push(float value);
    // The header search at ring position a (a packet and a byte behind the newest value), unless
    // the search pauses.
    void Search(int32_t a);
    // Keeps a sample before it is processed; every CheckpointSpacing samples, with the state the
    // sub-sampling has before it.
    void Keep(int16_t sample);
    // Reads the kept samples again with the present tones into the ring and searches the positions
    // they rewrote that the search had passed.
    void ReadAgain();
    // The byte of single values at ring position p (first bit least significant), and the sum of
    // their absolute values.
    int32_t HeaderByte(int32_t p, double& quality) const;
    // Reads one byte expected at x: the clearest of the five positions around x, each bit by the
    // sum of three values; writes the eight bit sums when sums is given. Returns the byte and the
    // position where the next byte is expected.
    uint8_t ReadByte(int32_t x, int32_t& next, float* sums) const;
    // Reads, checks and outputs the packet whose header starts at ring position p.
    void ReadPacket(int32_t p);
    // Combines the packet at p with its earlier transmission; the polarity the CRC then shows.
    TPolarity MemoryArq(int32_t p);
    // The polarity that the CRC of Packet shows.
    TPolarity CheckCrc() const;
    void Put(uint8_t ch);

    TRxContext& Chain;
    // The state of the sub-sampling before kept sample Sample.
    struct TCheckpoint {
        int64_t Sample = -1;
        double SubPhase = 0.0;
        int32_t RingIndex = 0;
    };
    static constexpr int32_t CheckpointCount = HistorySize / CheckpointSpacing + 2;
    int16_t History[HistorySize] = {};
    TCheckpoint Checkpoints[CheckpointCount];
    // Samples kept since SetBaud; that count when the last packet was read (far back when none).
    int64_t Kept = 0;
    int64_t NextCheckpoint = 0;
    int64_t LastPacketSample = -HistorySize;
    // The tones that the ring's newest values were read with, at the last reading or larger move.
    int32_t ReadLow = 0;
    int32_t ReadHigh = 0;
    // The front end that reads the samples again.
    TFskDetector Again;
    // Memory ARQ's working copies of the current transmission and of the stretch of ring where its
    // earlier one may start, unwrapped for the correlation.
    double ArqCurrent[ArqLength];
    double ArqEarlier[ArqLength + ArqPositions - 1];
};

extern template class TFskDecoder<TPactorFecDecoder, 11, 8192>;
