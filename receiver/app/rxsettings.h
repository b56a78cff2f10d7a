// The settings file ".\KELVOR.INI": its value parsers and the records of the window geometry and
// the two pane fonts that it keeps. The loader and the writer themselves are
// TRxReceiver::LoadSettings and TRxReceiver::SaveSettings.
//
// Sections: "RTTY" (the receiver's main settings, also read at start-up for "OnTop", "Mode" and the
// sampling rates), "Layout", "RxFont", "MessageFont" and "Filters".
#pragma once

#include "platform/rtl/system.h"

namespace Rxsettings {

inline constexpr const char* SettingsFileName = ".\\KELVOR.INI";

// Section names.
inline constexpr const char* MainSection = "RTTY";
inline constexpr const char* LayoutSection = "Layout";
inline constexpr const char* RxFontSection = "RxFont";
inline constexpr const char* MessageFontSection = "MessageFont";
inline constexpr const char* FiltersSection = "Filters";

// Reads an integer as the C format "%d" does: optional white space, an optional sign, decimal digits;
// anything after the digits is ignored ("12abc" is 12). False when the text does not begin with a
// number in that form (the empty text included). Values beyond 32 bits saturate.
bool ParseInt(const AnsiString& Text, int32_t& Value);
// The sampling-rate parser: empty text gives 0; otherwise every ',' counts as '.', and the text is
// read as the C format "%lf" does (white space, sign, digits with an optional point, an optional
// exponent; anything after the number ignored). Text that does not begin with a number gives 0.
double ParseFloat(const AnsiString& Text);

// floor(Hz x 2048 / 11025 + 0.5) and floor(Hz x 32768 / 11025 + 0.5): a shift in FFT bins and in
// tone units (170 Hz: 32 and 505).
int32_t ShiftToBins(double Hz);
int32_t ShiftToUnits(double Hz);
// The squelch level of a threshold (1..99): 2 x exp(-0.08058017727639 x (100 - threshold)).
double SquelchLevelOf(int32_t Threshold);

} // namespace Rxsettings

// A pane font with the pane's background, as the sections "RxFont" and "MessageFont" keep them.
struct TRxFontSettings {
    AnsiString Name = "MS Sans Serif";
    // The font's character set (low 8 bits; 204 Cyrillic).
    int32_t Charset = 204;
    // Framework colour values: the window-text colour and the window background colour.
    int32_t Color = -2147483640;
    int32_t Height = -13;
    // Low 8 bits: 0 default, 1 variable, 2 fixed.
    int32_t Pitch = 0;
    // Points; applied after Height, so it decides the size.
    int32_t Size = 10;
    // 1 bold, 2 italic, 4 underline, 8 strike-out.
    int32_t Style = 1;
    int32_t BackColor = -2147483643;
};

// The window geometry of the section "Layout"; -1 leaves a value as the form created it.
struct TRxLayout {
    // The main window.
    int32_t Left = -1;
    int32_t Top = -1;
    int32_t Height = -1;
    int32_t Width = -1;
    // The spectrum pane FFTBox, the receive pane RxMemo, the message pane Panel2 (tree and viewer)
    // and the oscillogram PaintBox1 (applied only together with MHeight).
    int32_t SpectrumHeight = -1;
    int32_t RxHeight = -1;
    int32_t MHeight = -1;
    int32_t DHeight = -1;
    // The fax window.
    int32_t FaxLeft = -1;
    int32_t FaxTop = -1;
    int32_t FaxHeight = -1;
    int32_t FaxWidth = -1;
};
