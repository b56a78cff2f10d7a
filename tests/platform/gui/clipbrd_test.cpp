// The clipboard: registered formats, text in both forms, bitmaps, opening rules and the Clipboard object.
#include "win_testutil.h"

#include "platform/gui/clipbrd.h"
#include "platform/rtl/winbase.h"

#include <cstring>

namespace clipbrd_test {

using namespace WinTest;

namespace {

// Copies the data into a new global memory block and returns its handle unlocked, ready for
// SetClipboardData, which by the Windows API's rules takes the block over when it succeeds.
HANDLE Block(const void* Data, size_t Size) {
    HANDLE h = Windows::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Size);
    // A moveable block's handle is not an address; GlobalLock gives the pointer, valid until the
    // unlock.
    std::memcpy(Windows::GlobalLock(h), Data, Size);
    Windows::GlobalUnlock(h);
    return h;
}

// Copies the whole block by its size and does not stop at a NUL, so expected values must include
// the terminator. Call it while the clipboard is still open, since the handle belongs to the
// clipboard.
std::vector<uint8_t> BytesOf(HANDLE H) {
    size_t n = Windows::GlobalSize(H);
    const auto* p = static_cast<const uint8_t*>(Windows::GlobalLock(H));
    std::vector<uint8_t> r(p, p + n);
    Windows::GlobalUnlock(H);
    return r;
}

// Opens and closes the clipboard itself, so call it when no window has it open.
std::vector<UINT> Formats() {
    std::vector<UINT> r;
    EXPECT_TRUE(Windows::OpenClipboard(nullptr));
    // Passing 0 asks for the first format, passing a format asks for the one after it, and a
    // result of 0 ends the list.
    for (UINT f = Windows::EnumClipboardFormats(0); f != 0; f = Windows::EnumClipboardFormats(f))
        r.push_back(f);
    Windows::CloseClipboard();
    return r;
}

TEST(Clipboard, ARegisteredFormatRoundTrips) {
    UINT block = Windows::RegisterClipboardFormat("Borland IDE Block Type");
    // Registered formats get numbers from 0xC000 up, apart from the standard ones such as CF_TEXT.
    EXPECT_GE(block, 0xC000u);
    EXPECT_EQ(Windows::RegisterClipboardFormat("borland ide block type"), block)
        << "names ignore letter case";
    UINT other = Windows::RegisterClipboardFormat("Kelvor Test Format");
    EXPECT_NE(other, block);
    char name[64];
    EXPECT_EQ(Windows::GetClipboardFormatName(block, name, sizeof name), 22);
    EXPECT_STREQ(name, "Borland IDE Block Type");
    // A buffer of 8 holds 7 characters and the NUL, so the name is cut and the count returned
    // leaves out the NUL.
    EXPECT_EQ(Windows::GetClipboardFormatName(block, name, 8), 7);
    EXPECT_STREQ(name, "Borland");
    EXPECT_EQ(Windows::GetClipboardFormatName(CF_TEXT, name, sizeof name), 0)
        << "standard formats have no name";

    const char text[] = "col1\r\ncol2";
    const uint8_t two = 2;
    ASSERT_TRUE(Windows::OpenClipboard(nullptr));
    // Drops what an earlier test left, or the exact list of formats checked below would not hold.
    ASSERT_TRUE(Windows::EmptyClipboard());
    EXPECT_NE(Windows::SetClipboardData(CF_TEXT, Block(text, sizeof text)), nullptr);
    EXPECT_NE(Windows::SetClipboardData(block, Block(&two, 1)), nullptr);
    EXPECT_TRUE(Windows::CloseClipboard());

    EXPECT_TRUE(Windows::IsClipboardFormatAvailable(block));
    // Registering a name does not put any data on the clipboard.
    EXPECT_FALSE(Windows::IsClipboardFormatAvailable(other));
    ASSERT_TRUE(Windows::OpenClipboard(nullptr));
    HANDLE h = Windows::GetClipboardData(block);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(BytesOf(h), std::vector<uint8_t>{2});
    EXPECT_EQ(Windows::GetClipboardData(other), nullptr);
    Windows::CloseClipboard();
    // The formats in the order they were put, then the ones made from them.
    EXPECT_EQ(Formats(), (std::vector<UINT>{CF_TEXT, block, CF_UNICODETEXT, CF_OEMTEXT}));
    // Two formats were put and two were made from the text; the count includes both kinds.
    EXPECT_EQ(Windows::CountClipboardFormats(), 4);
}

TEST(Clipboard, TextIsOfferedInBothForms) {
    Clipbrd::Clipboard()->SetAsText("Caf\xE9 1\xB0");
    ASSERT_TRUE(Windows::OpenClipboard(nullptr));
    HANDLE w = Windows::GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(w, nullptr);
    std::vector<uint8_t> wide = BytesOf(w);
    // UTF-16 with the low byte first: seven characters and the NUL make 16 bytes.
    std::vector<uint8_t> expected = {'C', 0, 'a', 0, 'f', 0, 0xE9, 0, ' ', 0, '1', 0, 0xB0, 0, 0, 0};
    EXPECT_EQ(wide, expected);
    Windows::CloseClipboard();

    // Put as UTF-16, read as ANSI (characters without an ANSI form become "?").
    const char16_t utf16[] = u"\u20ac5 \u0416";
    ASSERT_TRUE(Windows::OpenClipboard(nullptr));
    // Without this the text set above could still be offered as CF_TEXT beside the new Unicode
    // text.
    Windows::EmptyClipboard();
    Windows::SetClipboardData(CF_UNICODETEXT, Block(utf16, sizeof utf16));
    Windows::CloseClipboard();
    // The euro sign is 0x80 in the ANSI code page, and the Cyrillic letter has no place there. The
    // literal is split because "\x805" would be read as one longer hex escape.
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(), "\x80"
                                                 "5 ?");
    EXPECT_TRUE(Clipbrd::Clipboard()->HasFormat(CF_TEXT));
    char buf[3];
    // Three bytes hold two characters and the NUL, so the text is cut after "5" and the result is
    // 2.
    EXPECT_EQ(Clipbrd::Clipboard()->GetTextBuf(buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "\x80"
                      "5");
}

TEST(Clipboard, OpeningRulesAndOwnership) {
    TForm a(nullptr), b(nullptr);
    HWND wa = a.GetHandle(), wb = b.GetHandle();
    ASSERT_TRUE(Windows::OpenClipboard(wa));
    EXPECT_TRUE(Windows::OpenClipboard(wa)) << "the same window may open it again";
    EXPECT_FALSE(Windows::OpenClipboard(wb)) << "another window cannot while it is open";
    EXPECT_EQ(Windows::GetOpenClipboardWindow(), wa);
    // SetAsText has to open the clipboard for itself, which fails while the first form's window
    // holds it.
    EXPECT_THROW(Clipbrd::Clipboard()->SetAsText("x"), EClipboardException);
    Windows::EmptyClipboard();
    // Emptying makes the window that opened the clipboard its owner; opening alone does not.
    EXPECT_EQ(Windows::GetClipboardOwner(), wa);
    EXPECT_TRUE(Windows::CloseClipboard());
    // Openings are not counted: the window opened it twice, yet the first close ended both.
    EXPECT_FALSE(Windows::CloseClipboard());
    EXPECT_EQ(Windows::SetClipboardData(CF_TEXT, Block("x", 2)), nullptr) << "closed: nothing is set";
    EXPECT_FALSE(Windows::EmptyClipboard());
    // The number is compared for change alone, as one SetAsText may raise it by more than one.
    DWORD seq = Windows::GetClipboardSequenceNumber();
    Clipbrd::Clipboard()->SetAsText("y");
    EXPECT_NE(Windows::GetClipboardSequenceNumber(), seq);
    Clipbrd::Clipboard()->Clear();
    EXPECT_EQ(Windows::CountClipboardFormats(), 0);
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(), "");
}

TEST(Clipboard, TextInACodePageGoesWithItsLocale) {
    // Windows-1251 text: its CF_LOCALE names Russian, and its Unicode form has the Cyrillic letters.
    Clipbrd::Clipboard()->SetAsText("\xCF\xF0\xE8", 1251);
    EXPECT_EQ(Formats(), (std::vector<UINT>{CF_TEXT, CF_LOCALE, CF_UNICODETEXT, CF_OEMTEXT}));
    ASSERT_TRUE(Windows::OpenClipboard(nullptr));
    // The locale is a 32-bit value with the low byte first, so 19 04 00 00 is 0x0419, Russian.
    EXPECT_EQ(BytesOf(Windows::GetClipboardData(CF_LOCALE)), (std::vector<uint8_t>{0x19, 0x04, 0, 0}));
    // Byte 0xCF becomes U+041F, 0xF0 becomes U+0440 and 0xE8 becomes U+0438, followed by a
    // two-byte NUL.
    EXPECT_EQ(BytesOf(Windows::GetClipboardData(CF_UNICODETEXT)),
              (std::vector<uint8_t>{0x1F, 0x04, 0x40, 0x04, 0x38, 0x04, 0, 0}));
    Windows::CloseClipboard();
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(1251), "\xCF\xF0\xE8");
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(1252), "???") << "letters the code page lacks";
    // Unicode text from elsewhere, read in either code page; the text ends at its NUL.
    const uint8_t wide[] = {0xE9, 0, 0x10, 0x04, 0, 0, 'x', 0};
    ASSERT_TRUE(Windows::OpenClipboard(nullptr));
    Windows::EmptyClipboard();
    Windows::SetClipboardData(CF_UNICODETEXT, Block(wide, sizeof wide));
    Windows::CloseClipboard();
    // The text is U+00E9, U+0410, then the NUL that cuts off the "x". Code page 1252 has the first
    // letter, 1251 the second as 0xC0, so each reading loses the other one.
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(1252), "\xE9?");
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(1251), "?\xC0");
    EXPECT_EQ(Windows::CodePageOfLocale(0x0422), 1251u) << "Ukrainian";
    EXPECT_EQ(Windows::CodePageOfLocale(0x0407), 1252u) << "German";
    Clipbrd::Clipboard()->Clear();
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(1251), "");
}

TEST(Clipboard, SeveralFormatsInOneBracket) {
    TClipboard* c = Clipbrd::Clipboard();
    UINT fmt = Windows::RegisterClipboardFormat("Kelvor Bracket Format");
    // Holding the clipboard open across both calls makes SetBuffer add its format beside the text
    // instead of replacing it.
    c->Open();
    c->SetAsText("text");
    uint32_t value = 0x12345678;
    c->SetBuffer(fmt, &value, sizeof value);
    c->Close();
    EXPECT_EQ(c->GetAsText(), "text");
    EXPECT_TRUE(c->HasFormat(fmt));
    // Formats are numbered from 0 in the order they were put.
    EXPECT_EQ(c->GetFormats(0), CF_TEXT);
    EXPECT_EQ(c->GetFormats(1), fmt);
    EXPECT_THROW(c->GetFormats(10), EListError);
}

TEST(Clipboard, BitmapsTravelAsDib) {
    TBitmap source;
    source.SetPixelFormat(pf24bit);
    // Five pixels of 3 bytes make 15, and DIB rows are padded to 16, so a mistake in the row
    // length would shift the lower rows.
    source.SetSize(5, 3);
    source.GetCanvas()->GetBrush()->SetColor(clBlue);
    source.GetCanvas()->FillRect(TRect{0, 0, 5, 3});
    // One red pixel off the centre, in the bottom row: an image that came back upside down would
    // have it at (1, 0) and fail the check of (1, 2).
    source.GetCanvas()->SetPixel(1, 2, clRed);
    Clipbrd::Clipboard()->Assign(&source);
    EXPECT_TRUE(Windows::IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(Windows::IsClipboardFormatAvailable(CF_BITMAP));

    TBitmap back;
    back.Assign(Clipbrd::Clipboard());
    ASSERT_EQ(back.GetWidth(), 5);
    ASSERT_EQ(back.GetHeight(), 3);
    EXPECT_EQ(back.GetCanvas()->GetPixel(1, 2), clRed);
    EXPECT_EQ(back.GetCanvas()->GetPixel(4, 0), clBlue);

    // CF_BITMAP is made from the DIB.
    ASSERT_TRUE(Windows::OpenClipboard(nullptr));
    // The clipboard keeps the bitmap handle, so the test reads its size and does not delete it.
    HBITMAP h = static_cast<HBITMAP>(Windows::GetClipboardData(CF_BITMAP));
    ASSERT_NE(h, nullptr);
    BITMAP bm{};
    Windows::GetObject(h, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 5);
    EXPECT_EQ(bm.bmHeight, 3);
    Windows::CloseClipboard();

    // The new text replaces the picture, leaving no format that a bitmap could be assigned from.
    Clipbrd::Clipboard()->SetAsText("no picture");
    TBitmap none;
    EXPECT_THROW(none.Assign(Clipbrd::Clipboard()), EInvalidGraphic);
}

} // namespace
} // namespace clipbrd_test
