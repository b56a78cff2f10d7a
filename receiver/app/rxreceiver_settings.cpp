// The settings file: the loader and the writer of the sections "RTTY", "Layout", "RxFont",
// "MessageFont" and "Filters".
#include "receiver/app/rxreceiver.h"

#include "platform/rtl/inifiles.h"
#include "receiver/decoders/faxdecoder.h"

#include <cmath>
#include <cstring>

using namespace Sysutils;
using namespace Rxsettings;

namespace {

// Integer keys: the value parsed as "%d", or the default when it does not parse.
class TSettingsReader {
public:
    explicit TSettingsReader(const TIniFile& Ini) : FIni(Ini) {}
    // Int passes the default as text, so a missing key and a written value take the same path
    // through ReadString and ParseInt. The second parse serves a key that is there but holds no
    // number: "AfcDeviation=abc" gives 10. No range is checked here, so a setting with limits must
    // be checked by the caller.
    int32_t Int(const char* Section, const char* Key, const char* Default) const {
        int32_t v = 0;
        if (ParseInt(FIni.ReadString(Section, Key, Default), v)) return v;
        ParseInt(Default, v);
        return v;
    }
    AnsiString Text(const char* Section, const char* Key, const AnsiString& Default) const {
        return FIni.ReadString(Section, Key, Default);
    }

private:
    // Held by reference: the file object must outlive the reader, so LoadSettings declares it
    // first.
    const TIniFile& FIni;
};

// An integer key of a record kept in the settings file, with its default.
template <class TRecord> struct TIntKey {
    const char* Key;
    // Kept as text because TSettingsReader::Int hands it to ReadString as the value of a missing
    // key.
    const char* Default;
    int32_t TRecord::*Field;
};

// The integer keys of a pane font's section, in the order they are written (after "Name").
const TIntKey<TRxFontSettings> FontKeys[] = {
    {"Charset", "204", &TRxFontSettings::Charset},
    {"Color", "-2147483640", &TRxFontSettings::Color},
    {"Height", "-13", &TRxFontSettings::Height},
    {"Pitch", "0", &TRxFontSettings::Pitch},
    {"Size", "10", &TRxFontSettings::Size},
    {"Style", "1", &TRxFontSettings::Style},
    {"BackColor", "-2147483643", &TRxFontSettings::BackColor},
};

// The section "Layout" in the order it is written: the window geometry, then the colours of the
// spectrum and the oscillogram.
const TIntKey<TRxLayout> LayoutKeys[] = {
    {"Left", "-1", &TRxLayout::Left},
    {"Top", "-1", &TRxLayout::Top},
    {"Height", "-1", &TRxLayout::Height},
    {"Width", "-1", &TRxLayout::Width},
    {"SpectrumHeight", "-1", &TRxLayout::SpectrumHeight},
    {"RxHeight", "-1", &TRxLayout::RxHeight},
    {"MHeight", "-1", &TRxLayout::MHeight},
    {"DHeight", "-1", &TRxLayout::DHeight},
    {"FaxLeft", "-1", &TRxLayout::FaxLeft},
    {"FaxTop", "-1", &TRxLayout::FaxTop},
    {"FaxHeight", "-1", &TRxLayout::FaxHeight},
    {"FaxWidth", "-1", &TRxLayout::FaxWidth},
};
// These are fields of the receiver itself, not of its Layout record, yet they share the section
// "Layout" with LayoutKeys. A key name may therefore stand in one of the two tables only.
const TIntKey<TRxReceiver> ColourKeys[] = {
    {"FFTBackground", "16777215", &TRxReceiver::FFTBackground},
    {"FastFftColor", "16711680", &TRxReceiver::FastFftColor},
    {"SlowFftColor", "32768", &TRxReceiver::SlowFftColor},
    {"FreqsFftColor", "255", &TRxReceiver::FreqsFftColor},
    {"OscBackground", "16777215", &TRxReceiver::OscBackground},
    {"OscColor", "32768", &TRxReceiver::OscColor},
    {"OscMarkColor", "255", &TRxReceiver::OscMarkColor},
};

// The table's length is deduced from the array and each field is reached through its member
// pointer, so a new row in a table is at once both loaded and saved.
template <class TRecord, size_t N>
void ReadKeys(const TSettingsReader& r, const char* Section, const TIntKey<TRecord> (&Keys)[N],
              TRecord& Record) {
    for (const TIntKey<TRecord>& k : Keys)
        Record.*k.Field = r.Int(Section, k.Key, k.Default);
}

// Takes the same tables as ReadKeys, which keeps the key names of the writer and the loader in
// step.
template <class TRecord, size_t N>
void WriteKeys(TIniFile& Ini, const char* Section, const TIntKey<TRecord> (&Keys)[N], const TRecord& Record) {
    for (const TIntKey<TRecord>& k : Keys)
        Ini.WriteInteger(Section, k.Key, Record.*k.Field);
}

// The name is read apart from the table because FontKeys can describe only int32_t fields.
void ReadFont(const TSettingsReader& r, const char* Section, TRxFontSettings& Font) {
    Font.Name = r.Text(Section, "Name", "MS Sans Serif");
    ReadKeys(r, Section, FontKeys, Font);
}

void WriteFont(TIniFile& Ini, const char* Section, const TRxFontSettings& Font) {
    // Quoted, so that leading and trailing blanks survive.
    Ini.WriteString(Section, "Name", "\"" + Font.Name + "\"");
    WriteKeys(Ini, Section, FontKeys, Font);
}

// The position of a name is the index into DscFilterFlags, for loading and saving alike.
// Reordering the names would give the saved flags to other formats.
const char* const DscFilterKeys[TRxReceiver::DscFilterCount] = {
    "DscFilter102", "DscFilter112", "DscFilter114",    "DscFilter116",
    "DscFilter120", "DscFilter123", "DscFilterAnother"};

// A mode value as read: the byte of a mode number, or a value that names no mode.
TRxMode ModeOf(int32_t Value) {
    // The range is tested before the cast, so a number too large for a byte cannot wrap round to a
    // real mode: 256 and -1 both become 255.
    return TRxMode(Value >= 0 && Value <= 255 ? Value : 255);
}

} // namespace

// Each key falls back on its own default or on the value already held, so an incomplete file still
// gives a full set of settings. The order matters at the start: the mode and the two shifts must
// be read before the shift in use is chosen, and that shift before the tuning is worked out from
// it.
void TRxReceiver::LoadSettings() {
    TIniFile ini(SettingsFileName);
    TSettingsReader r(ini);
    TRxChain& c = FChain;
    const char* m = MainSection;

    AfcOn = r.Int(m, "AfcOn", "1") != 0 ? 1 : 0;
    AfcDeviation = r.Int(m, "AfcDeviation", "10");
    AFC_Limit = r.Int(m, "AFC_Limit", "300");
    c.IsSquelch = r.Int(m, "IsSquelch", "0");
    SquelchThreshold = r.Int(m, "SquelchThreshold", "50");
    // Only the threshold is stored in the file; the level is derived from it again at every load.
    c.SquelchLevel = SquelchLevelOf(SquelchThreshold);
    c.CurrentMode = ModeOf(r.Int(m, "Mode", "0"));
    c.RttyBaud = r.Int(m, "RttyBaud", "50");
    RttyShift = r.Int(m, "RttyShift", "450");
    FaxShift = r.Int(m, "FaxShift", "800");
    c.SameTimeout = r.Int(m, "SameTimeout", "5");

    // The shift in use at start-up follows the mode just read.
    const int32_t hz = c.CurrentMode == rmRtty ? RttyShift : c.CurrentMode == rmFax ? FaxShift : 170;
    // The same shift in two scales: bins for LowBin and HighBin, units for LowTone and HighTone.
    // Both must come from one hz value, or the bins and the tones would drift apart.
    c.ShiftBins = ShiftToBins(hz);
    c.ShiftUnits = ShiftToUnits(hz);

    c.ReverseTones = r.Int(m, "ReverseTones", "0");
    // Only the lowest bit counts here, so 2 reads as off and 3 as on, whereas AfcOn above takes
    // any value but 0 as on.
    Baudot.UnshiftOnSpace = r.Int(m, "UnshiftOnSpace", "0") & 1;

    // The start-up tuning about the saved centre bin, kept inside the displayed spectrum.
    int32_t centre = r.Int(m, "CentreBin", "316");
    // Integer halves: a shift of 27 bins gives h = 13, so LowBin and HighBin lie 26 apart.
    const int32_t h = c.ShiftBins / 2, u = c.ShiftUnits / 2;
    // The limits apply to the centre, not to each bin, so the distance between the bins is kept
    // when the pair is pushed inwards. The upper limit comes last and wins if both apply.
    if (centre < h + TRxChain::FirstBin) centre = h + TRxChain::FirstBin;
    if (centre > TRxChain::LastBin - h) centre = TRxChain::LastBin - h;
    c.LowBin = centre - h;
    c.HighBin = centre + h;
    // Tones count in sixteenths of a bin: the default centre bin 316 becomes 5056, with one tone u
    // below it and the other u above.
    c.LowTone = 16 * centre - u;
    c.HighTone = 16 * centre + u;
    // The references start on the tuning itself. SaveSettings takes the centre from them while AFC
    // is on, so saving straight after loading writes the same centre bin back.
    c.AfcRefLow = c.LowBin;
    c.AfcRefHigh = c.HighBin;

    // The centre memories of the modes are in tone units, sixteen to a bin, as SaveSettings stores
    // them. They do not set the start-up tuning, which comes from "CentreBin" above.
    FreqRtty = r.Int(m, "FreqRtty", "5053");
    FreqNavtex = r.Int(m, "FreqNavtex", "5053");
    FreqPactor = r.Int(m, "FreqPactor", "5053");
    FreqGmdssHf = r.Int(m, "FreqGmdssHf", "5053");
    FreqFax = r.Int(m, "FreqFax", "5647");
    c.DoFastSync = r.Int(m, "DoFastSync", "1");
    IgnoreSYNOP = r.Int(m, "IgnoreSYNOP", "0");
    c.IgnoreSameEom = r.Int(m, "IgnoreSameEom", "0");
    c.Use1050Hz = r.Int(m, "Use1050Hz", "0");

    const int32_t start = r.Int(m, "AutoStartSensit", "-1");
    const int32_t restart = r.Int(m, "AutoReStartSensit", "-1");
    const int32_t stop = r.Int(m, "AutoStopSensit", "-1");
    const int32_t lines = r.Int(m, "MaxFaxLength", "-1");
    // SaveSettings writes what the decoder's getters return, so the decoder is the only holder of
    // these values after this point.
    c.FaxDecoder.SetSensitivities(start, restart, stop);
    c.FaxDecoder.SetMaxLines(lines);

    UseUTC = r.Int(m, "UseUTC", "0");
    TimeStamp = r.Int(m, "TimeStamp", "0");
    TimeStampInTxt = r.Int(m, "TimeStampInTxt", "0");
    AddComment = r.Int(m, "AddComment", "0");
    // There is no fixed default for this text: without the key, the one already held stays.
    if (ini.ValueExists(m, "CommentText")) CommentText = r.Text(m, "CommentText", CommentText);
    ClearRxDaily = r.Int(m, "ClearRxDaily", "1");
    const int32_t card = r.Int(m, "SoundCardNumber", "-1");
    if (card >= 0) SoundCardNumber = card;
    // A channel outside 0 to 2 is dropped rather than clamped: a 5 in the file leaves the present
    // channel in use. The card number above likewise ignores negative values.
    const int32_t channel = r.Int(m, "SoundCardChannel", "0");
    if (channel >= 0 && channel <= 2) c.SoundCardChannel = channel;
    // The default 0 lies outside the accepted 1 to 3 on purpose of the test below: a missing key
    // leaves the character set as it was.
    const int32_t charset = r.Int(m, "Charset", "0");
    if (charset >= 1 && charset <= 3) Baudot.CharacterSet = charset;
    Baudot.ExtendedBaudot = r.Int(m, "ExtendedBaudot", "0") & 1;
    OscShow = r.Int(m, "OscShow", "1");
    LogarithmicSpectrum = r.Int(m, "LogarithmicSpectrum", "1");
    LogarithmicOscillogram = r.Int(m, "LogarithmicOscillogram", "1");

    // The viewer's zoom in thousandths of a percent, between 6.25 % and 100 %; read unsigned, so a
    // negative value counts as very large.
    const uint32_t scale = uint32_t(r.Int(m, "PreviewScale", "100000"));
    // 50000 gives 50 %, 95000 snaps to 100 %, 6299 to 6.25 %, and -1, read as 4294967295, to 100
    // %.
    const double zoom = scale > 90000 ? 100.0 : scale < 6300 ? 6.25 : scale / 1000.0;
    // The viewer holds the zoom once it exists; until then FZoom does. SaveSettings picks its
    // source by the same test.
    if (FImageView)
        FImageView->SetZoom(zoom);
    else if (zoom > 0 && zoom != FZoom)
        FZoom = zoom;

    ReadKeys(r, LayoutSection, LayoutKeys, Layout);
    ReadKeys(r, LayoutSection, ColourKeys, *this);

    ReadFont(r, RxFontSection, RxFont);
    ReadFont(r, MessageFontSection, MessageFont);

    const char* f = FiltersSection;
    UseRttyFilter = r.Int(f, "UseRttyFilter", "0");
    UseNavtexFilter = r.Int(f, "UseNavtexFilter", "0");
    // Only the upper end is capped, which keeps the loop below inside the array. A negative count
    // runs no loop and IdFilterPass treats it as 0. With a count of 0 and a filter switched on, no
    // identifier passes.
    IdFiltersCount = std::min(r.Int(f, "IdFiltersCount", "0"), MaxIdFilters);
    // Cleared first, so that a slot whose new pattern has the wrong length ends up empty instead
    // of keeping the pattern of an earlier load.
    std::memset(IdFilters, 0, sizeof IdFilters);
    for (int32_t i = 0; i < IdFiltersCount; ++i) {
        // A pattern that is not exactly four characters leaves its slot empty; it still counts.
        AnsiString p = r.Text(f, Format("IdFilter%02d", i).c_str(), "????");
        if (p.size() == 4) std::memcpy(IdFilters[i], p.c_str(), 5);
    }
    UseDscFilter = r.Int(f, "UseDscFilter", "0");
    for (int32_t i = 0; i < DscFilterCount; ++i)
        c.DscFilterFlags[i] = uint8_t(r.Int(f, DscFilterKeys[i], "0"));
}

// Collects the settings from the receiver, the chain, the decoders and the viewer, and writes them
// in one go. It also changes state: the display pause ends, even when a save is already running,
// and the current mode's centre memory is updated.
void TRxReceiver::SaveSettings() {
    DisplayPause = 0;
    // A call that arrives while a save is under way returns without writing anything.
    if (SavingSettings) return;
    SavingSettings = 1;
    // Clears the flag on every way out, an exception included. It is declared after the test
    // above, so a call turned away there does not clear the flag of the save still running.
    struct TDone {
        int32_t& Flag;
        ~TDone() { Flag = 0; }
    } done{SavingSettings};

    TRxChain& c = FChain;
    // The present tuning becomes the current mode's centre memory.
    const int32_t centre = (c.LowTone + c.HighTone) / 2;
    // The remaining modes, such as SAME and VHF DSC, have no centre memory, so for them nothing is
    // stored.
    switch (c.CurrentMode) {
    case rmRtty:
        FreqRtty = centre;
        break;
    case rmNavtex:
        FreqNavtex = centre;
        break;
    case rmPactor:
        FreqPactor = centre;
        break;
    case rmFax:
        FreqFax = centre;
        break;
    case rmDscHf:
        FreqGmdssHf = centre;
        break;
    default:
        break;
    }

    // Every key goes into the file at once, at the end: a save that fails or is cut short leaves
    // the file as it was, never half of one save and half of another.
    TMemIniFile ini(SettingsFileName);
    const char* m = MainSection;
    ini.WriteInteger(m, "OnTop", AlwaysOnTop ? 1 : 0);
    ini.WriteInteger(m, "AfcOn", AfcOn ? 1 : 0);
    ini.WriteInteger(m, "AfcDeviation", AfcDeviation);
    ini.WriteInteger(m, "AFC_Limit", AFC_Limit);
    // This centre is in bins, unlike the tone units of the Freq keys below. With AFC on it comes
    // from the reference bins, otherwise from the bins in use.
    ini.WriteInteger(m, "CentreBin", AfcOn ? (c.AfcRefLow + c.AfcRefHigh) / 2 : (c.LowBin + c.HighBin) / 2);
    ini.WriteInteger(m, "FreqRtty", FreqRtty);
    ini.WriteInteger(m, "FreqNavtex", FreqNavtex);
    ini.WriteInteger(m, "FreqPactor", FreqPactor);
    ini.WriteInteger(m, "FreqGmdssHf", FreqGmdssHf);
    ini.WriteInteger(m, "FreqFax", FreqFax);
    ini.WriteInteger(m, "Charset", Baudot.CharacterSet);
    ini.WriteInteger(m, "NomSamplingFreqK", c.NomSamplingFreqK);
    ini.WriteFloat(m, "SamplingFreq", c.SamplingFreq);
    // The rate is written twice: under the common key and under one for its nominal rate, so each
    // nominal rate keeps a value of its own. Any nominal rate other than 48, 44 or 22 goes under
    // "SamplingFreq11".
    const char* rateKey = c.NomSamplingFreqK == 48   ? "SamplingFreq48"
                          : c.NomSamplingFreqK == 44 ? "SamplingFreq44"
                          : c.NomSamplingFreqK == 22 ? "SamplingFreq22"
                                                     : "SamplingFreq11";
    ini.WriteFloat(m, rateKey, c.SamplingFreq);
    ini.WriteInteger(m, "RttyBaud", c.RttyBaud);
    ini.WriteInteger(m, "RttyShift", RttyShift);
    ini.WriteInteger(m, "FaxShift", FaxShift);
    ini.WriteInteger(m, "ReverseTones", c.ReverseTones);
    ini.WriteInteger(m, "UnshiftOnSpace", Baudot.UnshiftOnSpace);
    ini.WriteInteger(m, "ExtendedBaudot", Baudot.ExtendedBaudot);
    ini.WriteInteger(m, "IsSquelch", c.IsSquelch);
    ini.WriteInteger(m, "SquelchThreshold", SquelchThreshold);
    ini.WriteInteger(m, "Mode", c.CurrentMode);
    ini.WriteInteger(m, "DoFastSync", c.DoFastSync);
    ini.WriteInteger(m, "IgnoreSYNOP", IgnoreSYNOP);
    ini.WriteInteger(m, "IgnoreSameEom", c.IgnoreSameEom);
    ini.WriteInteger(m, "Use1050Hz", c.Use1050Hz);
    ini.WriteInteger(m, "AutoStartSensit", c.FaxDecoder.GetStartSensitivity());
    ini.WriteInteger(m, "AutoReStartSensit", c.FaxDecoder.GetRestartSensitivity());
    ini.WriteInteger(m, "AutoStopSensit", c.FaxDecoder.GetStopSensitivity());
    ini.WriteInteger(m, "MaxFaxLength", c.FaxDecoder.GetMaxLines());
    ini.WriteInteger(m, "UseUTC", UseUTC);
    ini.WriteInteger(m, "TimeStamp", TimeStamp);
    ini.WriteInteger(m, "TimeStampInTxt", TimeStampInTxt);
    ini.WriteInteger(m, "AddComment", AddComment);
    ini.WriteInteger(m, "ClearRxDaily", ClearRxDaily);
    ini.WriteInteger(m, "OscShow", OscShow);
    ini.WriteInteger(m, "LogarithmicSpectrum", LogarithmicSpectrum);
    ini.WriteInteger(m, "LogarithmicOscillogram", LogarithmicOscillogram);
    const double zoom = FImageView ? FImageView->GetZoom() : FZoom;
    // Thousandths of a percent, the scale LoadSettings divides by. Rounding to the nearest keeps a
    // product that falls just short of a whole number from losing one: 33.3 % is stored as 33300.
    ini.WriteInteger(m, "PreviewScale", int32_t(std::floor(zoom * 1000 + 0.5)));
    ini.WriteInteger(m, "SameTimeout", c.SameTimeout);
    ini.WriteInteger(m, "SoundCardNumber", SoundCardNumber);
    ini.WriteInteger(m, "SoundCardChannel", c.SoundCardChannel);
    // Quoted for the same reason as the font names: blanks at either end survive.
    ini.WriteString(m, "CommentText", "\"" + CommentText + "\"");

    WriteKeys(ini, LayoutSection, LayoutKeys, Layout);
    WriteKeys(ini, LayoutSection, ColourKeys, *this);

    WriteFont(ini, RxFontSection, RxFont);
    WriteFont(ini, MessageFontSection, MessageFont);

    const char* f = FiltersSection;
    ini.WriteInteger(f, "UseRttyFilter", UseRttyFilter);
    ini.WriteInteger(f, "UseNavtexFilter", UseNavtexFilter);
    ini.WriteInteger(f, "IdFiltersCount", IdFiltersCount);
    // The limit protects the array should the count ever exceed it. An empty slot is written as an
    // empty text, so the numbering of the patterns after it does not shift.
    for (int32_t i = 0; i < std::min(IdFiltersCount, MaxIdFilters); ++i)
        ini.WriteString(f, Format("IdFilter%02d", i), IdFilters[i]);
    ini.WriteInteger(f, "UseDscFilter", UseDscFilter);
    for (int32_t i = 0; i < DscFilterCount; ++i)
        ini.WriteInteger(f, DscFilterKeys[i], c.DscFilterFlags[i]);
    // The settings reach the disk only with this call, so a new key must be written above it.
    ini.UpdateFile();
}
