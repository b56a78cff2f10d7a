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
// The packet count tells a repeat from a new packet, and a jump in it a loss, only within one
// transmission; a station's next bulletin may start with any count. A pause between two bulletins can
// be as short as a fade, so the length of a gap cannot tell them apart; what the gap predicts can. A
// station sends its packets at a steady period, each the same number of times (its copies), and keeps
// counting and keeping its period while the signal fades; a new transmission starts at a moment of
// its own. So the decoder keeps the grid of the transmission it follows (the position of its first
// and last packet and the slots, packet periods, between them, which give the period), the slots in
// which the last count may have begun and was heard, and how many copies the station sends (learnt
// where two counts in a row were each heard from their first copy to the next count's first).
//
// One slot after the last packet the count alone decides, as ever: a repeat, the next packet, or a
// jump marked by one packet's worth of "_". After empty slots (a fade, or a pause) a packet continues
// the transmission when it lies on the grid, within about half a bit, and carries a count that the
// slots since the last count was first heard can have brought: the last count again only with the
// same data (a copy), the next without a mark, one further on after one packet's worth of "_" (also
// when the copies are not known yet and the slots could have brought the count round to this one
// again). Any other packet begins a new transmission and is put out without "_"; so is one after
// more than MaxGapSlots empty slots, which no fade is taken to last. A new bulletin therefore keeps
// its first packet whatever its count, unless it starts where the grid and the count of the last
// one both say the station went on (then a run of "_" stands before it, outside its message).
//
// A station keys its packets back to back, so that its period is the packet's length unless it leaves
// idle between them. While the period measured agrees with the packet's length to within what the
// slots it spans can tell, the grid is held to that length (within GridSlack and a clock error of
// about 0.025 %): a grid measured over few slots, such as the two copies of a transmission of one
// packet, would otherwise take a pause of a few seconds that happens to end within a bit or two of it
// for a fade.
//
// A packet that begins a transmission is not put out at once. Random bytes pass the 16-bit CRC about once
// in 30000 reads, and the header search reads many (noise, and the other speed's signal, whose packet
// period is the same: a false packet read from it may come again from the next copy of the packet it was
// read from), so a packet that continues nothing waits until another packet on its grid shows that a
// station sends there: a packet with another count, one slot on with any count or after empty slots with
// one they can bring; or its copy in the next slot, when both passed the CRC alone and the decoder of the
// other speed follows no transmission meanwhile (a transmission of one packet, a station message or a
// short bulletin, has nothing else to show; a copy that only memory ARQ gave shows nothing, as memory ARQ
// gives the copy before it again from the noise after it). Other copies of the waiting packet only give
// its grid its period. Then it is put out and the transmission it begins is followed, the confirming
// packet in it. Up to CandidateCount packets wait at a time, and the header search goes on through a
// waiting packet, so that a false one hides no true one. A waiting packet that has been heard again is
// asked before the transmission followed: on that transmission's grid it means that the station began
// again there with a count of its own. The last packet put out, given again by memory ARQ off the grid,
// waits for nothing (memory ARQ gives it again from the noise after a transmission, the copy it last came
// in being the strongest match); read whole, it waits as any packet does, so that a station message sent
// again from the same count comes out again. A transmission of which only one copy of one packet is heard
// has nothing to confirm it and is not put out.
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
    // The packet grid: how far (in ring values, about half a bit) a packet may lie from where the grid
    // puts it, once the period is known over many slots (the positions of a packet's header jitter by
    // a value or two); the most copies of a packet a station is taken to send; the empty slots after
    // which a packet no longer continues a transmission; the packets that may wait at a time.
    static constexpr int32_t GridSlack = SubSamples / 2 + 1;
    static constexpr int32_t MaxCopies = 8;
    static constexpr int32_t MaxGapSlots = 16;
    static constexpr int32_t CandidateCount = 4;
    static constexpr int32_t DataBytesMax = MaxPacketBytes - 4;

    // The transmission followed. Positions count ring values from SetBaud; slots count packet
    // periods from its first packet (slot 0). CountSeen is the slot in which the last count was first
    // heard and HeardTo the last (not counting copies that memory ARQ made: when a copy is lost in a
    // fade, the sum with the copy before it gives that one again, which is no sign that the count
    // lasted another slot); CountFrom is the earliest slot in which the count may have been sent first
    // (the slot after the last one heard with another count; CountSeen - MaxCopies + 1 when none was).
    struct TTransmission {
        bool Followed = false;
        int64_t FirstPosition = 0;
        int64_t LastPosition = 0;
        int64_t LastSlot = 0;
        int64_t CountSeen = 0;
        int64_t HeardTo = 0;
        int64_t CountFrom = 0;
    };
    // A packet that passed the CRC but continues no transmission, waiting for confirmation: the
    // transmission it would begin (with the copies of it heard since; Grid.Followed false: none),
    // its count and data.
    struct TCandidate {
        TTransmission Grid;
        int32_t Counter = 0;
        uint8_t Data[DataBytesMax] = {};
        // The last copy heard passed the CRC alone, without memory ARQ.
        bool Direct = false;
    };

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
    // Packet count (0..3) of the last packet of the transmission followed, and its data (the last
    // packet put out); -1 when none.
    int32_t LastCounter = -1;
    uint8_t LastData[DataBytesMax] = {};
    // The transmission followed, the copies its station sends of each packet (0 while not known) and
    // the packets that wait for confirmation (the next to replace at NextCandidate).
    TTransmission Transmission;
    int32_t Copies = 0;
    // The copies the last count heard whole showed (0 none).
    int32_t CopiesSeen = 0;
    TCandidate Candidates[CandidateCount];
    int32_t NextCandidate = 0;
    // Ring values stored since SetBaud.
    int64_t Pushed = 0;
    // The decoder of the other speed, fed the same samples (ProcessBlockPair links the two); none when
    // this one runs alone.
    const TPactorFecDecoder* OtherSpeed = nullptr;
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
    // Where a packet read at position At with count Counter and data Data stands against transmission
    // t, whose last count is LastCount with data LastSent: the slots since t's last packet and the
    // count's advance over them (0: a copy of the last packet), or Slots 0 when it does not continue
    // t. A packet one slot on continues t whatever its count.
    struct TFit {
        int64_t Slots = 0;
        int64_t Advance = 0;
        // Packets were or may have been lost on the way: a run of "_" goes before this one.
        bool Mark = false;
    };
    TFit Fit(const TTransmission& t, int32_t LastCount, const uint8_t* LastSent, int64_t At, int32_t Counter,
             const uint8_t* Data) const;
    // Takes the packet in Packet, at position At and Fit.Slots slots on, into the transmission followed;
    // Direct when it passed the CRC without memory ARQ.
    void Follow(int64_t At, int32_t Counter, const TFit& Fit, bool Direct);
    // Whether the decoder of the other speed follows a transmission of which it has read a packet
    // within about the last two packet periods (which last as long at both speeds).
    bool OtherSpeedFollows() const;
    // Whether the packet in Packet, at position At, is a copy of a waiting packet (its grid then
    // takes it, and the copy of the next slot may confirm it) or confirms one (whose transmission is
    // then followed, this packet in it); only the waiting packets heard more than once when
    // HeardAgain.
    bool Confirm(bool HeardAgain, int64_t At, int32_t Counter, bool Direct);
    // Follows the transmission that the waiting packet c begins, and puts c out.
    void Begin(const TCandidate& c);
    // Puts the data bytes of a packet out, after one packet's worth of "_" when Mark, and keeps them
    // with its count as the last packet.
    void Output(int32_t Counter, const uint8_t* Data, bool Mark);
    // The position (ring values since SetBaud) of ring index p, which lies within the ring's length
    // behind the newest value.
    int64_t PositionOf(int32_t p) const { return Pushed - ((RingIndex - p) & (RingSize - 1)); }
    // The packet's length in ring values.
    int32_t PacketValues() const { return ByteLength * (LastByte() + 1); }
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
