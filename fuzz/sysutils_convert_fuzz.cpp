// Fuzz target: the runtime's text conversions that read text from files (settings values, list
// columns, file names) and the format engines (format strings, float pictures, date-time formats).
// Every input must give a result or the documented EConvertError, never a crash or a hang.
#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"

#include <cstdint>
#include <cstring>

namespace sysutils_convert_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const AnsiString text(reinterpret_cast<const char*>(Data), Size);

    int32_t i32;
    int64_t i64;
    double d;
    int code;
    System::Val(text, i32, code);
    System::Val(text, i64, code);
    System::Val(text, d, code);
    Sysutils::TryStrToInt(text, i32);
    Sysutils::TextToFloat(text, d);
    TDateTime dt;
    Sysutils::TryStrToDateTime(text, dt);

    WideString w = Codepages::Utf8ToWide(text);
    std::string back = Codepages::WideToUtf8(w);
    if (Codepages::IsValidUtf8(text) && back != text) __builtin_trap();
    if (Codepages::WideToAnsi(Codepages::AnsiToWide(text, 1251), 1251) != text) __builtin_trap();

    // The input as a format: a wide field is capped so that one run stays small.
    if (Size < 64) {
        try {
            Sysutils::Format(text, {1, 2.5, "s", int64_t(-3), 'c'});
        } catch (const EConvertError&) {
        }
        Sysutils::FormatFloat(text, 1234.5678);
        Sysutils::FormatFloat(text, -0.000123);
        try {
            Sysutils::FormatDateTime(text, 38051.588298611);
        } catch (const EConvertError&) {
        }
    }
    return 0;
}

} // namespace sysutils_convert_fuzz
