// Kelvor GUI layer: the framework's Clipbrd unit: the Clipboard object over the clipboard functions.
#pragma once

#include "platform/gui/graphics.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/classes.h"

KELVOR_DECLARE_EXCEPTION(EClipboardException, Exception);

// The program's view of the clipboard. Open/Close nest (the clipboard is opened for the object's own
// hidden window on the first Open and closed on the last Close); the setters empty the clipboard and
// put their format unless they run inside an Open/Close bracket that already emptied it, so that
// several formats can be put together. A clipboard that another window holds open raises
// EClipboardException "Cannot open clipboard".
class TClipboard : public TPersistent {
public:
    TClipboard();
    ~TClipboard() override;
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;
    AnsiString ClassName() const override { return "TClipboard"; }

    void Open();
    void Close();
    // Empties the clipboard.
    void Clear();
    bool HasFormat(UINT Format);
    int GetFormatCount();
    // The formats in the order the clipboard lists them.
    UINT GetFormats(int Index);

    // CF_TEXT: the text up to its first NUL (empty when the clipboard has no text).
    AnsiString GetAsText();
    void SetAsText(const AnsiString& Value);
    // Text in the ANSI code page CodePage (the system's, or 1251): read from the Unicode form and
    // converted ('?' for a character the code page lacks), up to its first NUL; put as CF_TEXT with the
    // locale that names the code page (CF_LOCALE), so that every reader gets the same letters.
    AnsiString GetAsText(uint32_t CodePage);
    void SetAsText(const AnsiString& Value, uint32_t CodePage);
    // At most BufSize - 1 characters and a NUL; returns the characters copied.
    int GetTextBuf(char* Buffer, int BufSize);
    void SetTextBuf(const char* Buffer);
    // The clipboard's handle of a format (valid until the clipboard changes), or null; SetAsHandle hands
    // a global memory block (a bitmap for CF_BITMAP) over to the clipboard.
    HANDLE GetAsHandle(UINT Format);
    void SetAsHandle(UINT Format, HANDLE Value);
    // Puts a copy of Count bytes as Format.
    void SetBuffer(UINT Format, const void* Buffer, size_t Count);

    // From a TBitmap (CF_DIB, from which the clipboard makes CF_BITMAP) or a TPicture holding one;
    // other sources raise the framework's assignment error.
    void Assign(TPersistent* Source) override;

protected:
    // Into a TBitmap (or TPicture): the clipboard's CF_DIB picture; raises EInvalidGraphic "Unsupported
    // clipboard format" when there is none.
    void AssignTo(TPersistent* Dest) override;

private:
    void Adding();
    HWND FWindow = nullptr;
    int FOpenRefCount = 0;
    bool FEmptied = false;
};

namespace Clipbrd {

// The program's clipboard object, made on first use.
TClipboard* Clipboard();
// Replaces it (null: a new one is made on next use); returns the old one, which the caller then owns.
// The object set is the program's from then on (it is not freed at exit).
TClipboard* SetClipboard(TClipboard* NewClipboard);

} // namespace Clipbrd
