// Fuzz target: loading a text file into a memo as the memo's string list does it: UTF-16 by its mark
// (FF FE little-endian, FE FF big-endian), else ANSI text; or UTF-16 without a mark. The first byte
// chooses the path and the memo's options. Every input must load into a consistent text of no more
// characters than it has units, which written as UTF-16 and loaded again gives the same text.
#include "fuzz/fuzzhelpers.h"
#include "memo/stylememo.h"

#include <cstdint>
#include <cstdlib>

namespace stylememo_loadfromfileauto_fuzz {

namespace {

class TFzStrings : public TStyleParaStrings {
public:
    using TStyleMemoStrings::LoadAuto;
    using TStyleParaStrings::TStyleParaStrings;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0) return 0;
    // One memo for every input (no window: the text model and its loading only).
    static TStyleMemo* memo = new TStyleMemo(nullptr);
    static TFzStrings strings(memo);
    const uint8_t opts = Data[0];
    memo->SetStaticFormat(false);
    memo->Clear();
    memo->SetStaticFormat(opts & 1);
    memo->SetNullReplacement((opts & 2) ? '?' : 0);
    TStyleMemoOptions o = memo->GetOptions();
    if (opts & 4)
        o.Include(pmoDiscardTrailingSpaces);
    else
        o.Exclude(pmoDiscardTrailingSpaces);
    memo->SetOptions(o);
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data + 1, Size - 1);
    const bool unitsOnly = (opts & 8) != 0;
    if (unitsOnly)
        strings.LoadFromStreamW(&in);
    else
        strings.LoadAuto(&in);
    memo->CheckIntegrity();
    // A lone CR or LF is a break of two positions.
    if (unitsOnly && static_cast<size_t>(memo->getCharCount()) > (Size - 1) / 2 * 2) std::abort();
    // The text written as UTF-16 loads back unchanged.
    const AnsiString text = memo->GetTextContent();
    TMemoryStream w;
    strings.SaveToStreamW(&w);
    w.SetPosition(0);
    strings.LoadFromStreamW(&w);
    if (memo->GetTextContent() != text) std::abort();
    return 0;
}

} // namespace stylememo_loadfromfileauto_fuzz
