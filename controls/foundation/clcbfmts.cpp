// Clipboard format numbers and names.
#include "controls/foundation/clcbfmts.h"

#include "platform/gui/winuser.h"
#include "platform/rtl/sysutils.h"

namespace {

// The format's number is its position here plus 1. The order must stay the same as in SearchText,
// or names and numbers no longer convert back and forth.
constexpr const char* StandardNames[] = {
    "TEXT",    "BITMAP",  "METAFILEPICT", "SYLK", "DIF",         "TIFF",        "OEMTEXT", "DIB",
    "PALETTE", "PENDATA", "RIFF",         "WAVE", "UNICODETEXT", "ENHMETAFILE", "HDROP",   "LOCALE"};
// The standard names between colons, searched as one text.
constexpr const char* SearchText =
    ":TEXT:BITMAP:METAFILEPICT:SYLK:DIF:TIFF:OEMTEXT:DIB:PALETTE:PENDATA:RIFF:WAVE:UNICODETEXT:ENHMETAFILE:"
    "HDROP:LOCALE:";
constexpr int MaxNameLength = 128;

} // namespace

namespace Clcbfmts {

bool HasFormat(HWND Wnd, int32_t Format) {
    if (!Windows::OpenClipboard(Wnd)) return false;
    bool found = false;
    for (UINT f = Windows::EnumClipboardFormats(0); f != 0; f = Windows::EnumClipboardFormats(f))
        if (f == UINT(Format)) {
            found = true;
            // Leaves the loop rather than the function, so that the clipboard is closed on this
            // path too.
            break;
        }
    Windows::CloseClipboard();
    return found;
}

AnsiString GetFormatName(int32_t Format) {
    if (Format >= 1 && Format <= 16) return StandardNames[Format - 1];
    // One byte more than the longest name, for the closing NUL.
    char buffer[MaxNameLength + 1] = {};
    int n = Windows::GetClipboardFormatName(UINT(Format), buffer, MaxNameLength);
    return n > 0 ? AnsiString(buffer, size_t(n)) : AnsiString();
}

int32_t GetFormatIndex(const AnsiString& Name) {
    AnsiString upper = Sysutils::UpperCase(Name);
    // A colon in the name would let a text such as "TEXT:BITMAP" match across two neighbouring
    // entries, so such names go to the system instead.
    if (!upper.empty() && upper.find(':') == AnsiString::npos) {
        AnsiString search = SearchText;
        // The colons on both sides force a whole-name match: "TEXT" is not found inside "OEMTEXT".
        size_t at = search.find(":" + upper + ":");
        if (at != AnsiString::npos) {
            // The number of colons before the match is the format's number.
            int32_t n = 0;
            // The colon at the match itself is counted: ":BITMAP:" is found at position 5, with
            // colons at 0 and 5, which gives 2.
            for (size_t i = 0; i <= at; ++i)
                if (search[i] == ':') ++n;
            return n;
        }
    }
    return int32_t(Windows::RegisterClipboardFormat(upper.c_str()));
}

} // namespace Clcbfmts
