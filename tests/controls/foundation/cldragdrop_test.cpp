// Drag and drop with other programs: key states, effects and outcomes, what a dropped data object holds
// (content kind, text, files, blocks read within their size), the drag source's data object, the start
// of a drag, and drop targets fed by the window system's drags (client and screen points, a re-created
// window).
#include "controls/foundation/cldragdrop.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "platform/rtl/codepages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace cldragdrop_test {

namespace {

// A data object offering formats in global memory with the bytes given; a format mapped to nothing is
// offered but refused.
class TFakeData : public TInterfacedObject<IDataObject> {
public:
    // A refused format has no entry in FBlocks, so GetData fails for it while EnumFormatEtc still
    // lists it. That is how a test gets a source that announces data and then does not hand it
    // over.
    explicit TFakeData(std::map<uint16_t, std::string> Blocks, std::vector<uint16_t> Refused = {})
        : FBlocks(std::move(Blocks)), FRefused(std::move(Refused)) {}
    HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) override {
        // The medium is cleared before the checks, so a refused request leaves it empty rather
        // than holding whatever handle the caller had in it.
        Medium = STGMEDIUM{};
        auto it = FBlocks.find(Format.cfFormat);
        if (it == FBlocks.end() || (Format.tymed & TYMED_HGLOBAL) == 0) return DV_E_FORMATETC;
        // The block gets exactly the bytes of the string, with no NUL added, so a test decides
        // itself whether a text is terminated. Each call allocates a new block, which passes to
        // the caller with the medium.
        Medium.hGlobal = Windows::GlobalAlloc(GMEM_MOVEABLE, it->second.size());
        std::memcpy(Windows::GlobalLock(Medium.hGlobal), it->second.data(), it->second.size());
        Windows::GlobalUnlock(Medium.hGlobal);
        Medium.tymed = TYMED_HGLOBAL;
        return S_OK;
    }
    HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) override { return E_NOTIMPL; }
    // With QueryGetData unimplemented, the code under test can learn what is on offer only by
    // enumerating the formats or by asking for the data.
    HRESULT QueryGetData(const FORMATETC&) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC*& Enum) override {
        std::vector<FORMATETC> v;
        auto add = [&](uint16_t F) {
            FORMATETC f;
            f.cfFormat = F;
            f.tymed = TYMED_HGLOBAL;
            v.push_back(f);
        };
        // The map yields its formats in ascending number, not in the order a test wrote them:
        // {CF_BITMAP, CF_TEXT, CF_HDROP} is enumerated as 1, 2, 15. A test of precedence therefore
        // cannot rest on the order of its list.
        for (auto& [f, b] : FBlocks)
            add(f);
        for (uint16_t f : FRefused)
            add(f);
        // The new enumerator carries one reference, which passes to the caller.
        Enum = new TEnumFormatEtc(v);
        return S_OK;
    }

private:
    std::map<uint16_t, std::string> FBlocks;
    std::vector<uint16_t> FRefused;
};

// Adopt takes over the reference the new object starts with, so the fake goes when its last holder
// lets go. Tests pass Fake(...).Get() and the temporary pointer dies at the end of that statement,
// so a TOleDragObject that is used later has to hold a reference of its own.
TComPtr<IDataObject> Fake(std::map<uint16_t, std::string> Blocks, std::vector<uint16_t> Refused = {}) {
    return TComPtr<IDataObject>::Adopt(new TFakeData(std::move(Blocks), std::move(Refused)));
}

// Built from the iterator range, so zero bytes inside a block are kept. As a string the block can
// be cut, patched and compared directly.
std::string Bytes(const std::vector<uint8_t>& V) {
    return std::string(V.begin(), V.end());
}

// Text and a file name that no ANSI code page of the framework holds: "Привет" and "Отчёт.txt".
const std::u16string Privet = u"\u041f\u0440\u0438\u0432\u0435\u0442";
// The Cyrillic letters with an ASCII extension give a file URI that has both escaped and plain
// characters.
const std::u16string Report = u"\u041e\u0442\u0447\u0451\u0442.txt";

// Rows with one flag pin that flag alone; the row with three shows that flags add up without
// disturbing each other, and 0 gives the empty set.
TEST(ClDragDropMapping, KeyStatesGiveShiftStatesBothWays) {
    const struct {
        DWORD Keys;
        TShiftState Shift;
    } table[] = {
        {MK_OLE_LBUTTON, {ssLeft}},
        {MK_OLE_RBUTTON, {ssRight}},
        {MK_OLE_MBUTTON, {ssMiddle}},
        {MK_OLE_CONTROL, {ssCtrl}},
        {MK_OLE_SHIFT, {ssShift}},
        {MK_OLE_ALT, {ssAlt}},
        {MK_OLE_LBUTTON | MK_OLE_CONTROL | MK_OLE_SHIFT, {ssLeft, ssCtrl, ssShift}},
        {0, {}},
    };
    for (const auto& row : table)
        EXPECT_EQ(Cldragdrop::KeysToShiftState(row.Keys), row.Shift) << "key state " << row.Keys;

    // The window system's buttons and modifiers as a drag reports them.
    const struct {
        uint32_t Buttons, Modifiers;
        DWORD Keys;
    } system[] = {
        {GuiTest::LeftButton, 0, MK_OLE_LBUTTON},
        {GuiTest::RightButton, 0, MK_OLE_RBUTTON},
        {GuiTest::MiddleButton, 0, MK_OLE_MBUTTON},
        {0, GuiTest::ShiftModifier, MK_OLE_SHIFT},
        {0, GuiTest::ControlModifier, MK_OLE_CONTROL},
        {0, GuiTest::AltModifier, MK_OLE_ALT},
        {GuiTest::LeftButton, GuiTest::ControlModifier | GuiTest::KeypadModifier,
         MK_OLE_LBUTTON | MK_OLE_CONTROL},
    };
    // The last row also carries the keypad modifier, which has no key state of its own and must
    // drop out: left button with control and keypad gives just MK_OLE_LBUTTON | MK_OLE_CONTROL.
    for (const auto& row : system)
        EXPECT_EQ(Windows::OleKeyStateOf(row.Buttons, row.Modifiers), row.Keys)
            << "buttons " << row.Buttons << " modifiers " << row.Modifiers;
}

TEST(ClDragDropMapping, DragTypesEffectsAndTheWindowSystemsActions) {
    EXPECT_EQ(Cldragdrop::DropEffectOf(dtCopy), DROPEFFECT_COPY);
    EXPECT_EQ(Cldragdrop::DropEffectOf(dtMove), DROPEFFECT_MOVE);
    EXPECT_EQ(Cldragdrop::DropEffectOf(dtLink), DROPEFFECT_LINK);
    EXPECT_EQ(Cldragdrop::DropEffectOf(dtNone), DROPEFFECT_NONE);
    // Copy, move and link are the window system's actions 1, 2 and 4; its move done by the target
    // (0x8002) is a move.
    const struct {
        DWORD Effects;
        uint32_t Actions;
    } table[] = {{DROPEFFECT_NONE, 0},
                 {DROPEFFECT_COPY, 1},
                 {DROPEFFECT_MOVE, 2},
                 {DROPEFFECT_LINK, 4},
                 {DROPEFFECT_COPY | DROPEFFECT_LINK, 5}};
    // Each row is checked in both directions, so the two functions must be inverses for these
    // values, combinations included: copy and link go out as 1 + 4 = 5, and 5 comes back as both
    // effects.
    for (const auto& row : table) {
        EXPECT_EQ(Windows::DropActionsOfEffects(row.Effects), row.Actions);
        EXPECT_EQ(Windows::DropEffectOfAction(row.Actions), row.Effects);
    }
    // This value works one way only. A move goes out as 2, so 0x8002 cannot stand in the table,
    // whose rows must survive the round trip.
    EXPECT_EQ(Windows::DropEffectOfAction(0x8002), DROPEFFECT_MOVE);
}

// The result code is judged first, and the effect counts only for a drop. An effect outside the
// allowed ones turns the drop into a cancel, and when copy and move are both reported and allowed,
// copy is the outcome.
TEST(ClDragDropMapping, TheOutcomeOfADrag) {
    const DWORD copyLink = DROPEFFECT_COPY | DROPEFFECT_LINK;
    const struct {
        HRESULT Result;
        DWORD Effect, Allowed;
        TDragResult Outcome;
    } table[] = {
        {DRAGDROP_S_DROP, DROPEFFECT_COPY, copyLink, drDropCopy},
        {DRAGDROP_S_DROP, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY | DROPEFFECT_MOVE, drDropCopy},
        {DRAGDROP_S_DROP, DROPEFFECT_MOVE, DROPEFFECT_MOVE, drDropMove},
        {DRAGDROP_S_DROP, DROPEFFECT_LINK, copyLink, drDropLink},
        {DRAGDROP_S_DROP, DROPEFFECT_MOVE, copyLink, drCancel}, // an effect the source did not allow
        {DRAGDROP_S_DROP, DROPEFFECT_NONE, copyLink, drCancel}, // dropped where nobody took it
        {DRAGDROP_S_CANCEL, DROPEFFECT_NONE, copyLink, drCancel},
        {E_OUTOFMEMORY, DROPEFFECT_NONE, copyLink, drOutMemory},
        {E_UNEXPECTED, DROPEFFECT_NONE, copyLink, drUnknown},
    };
    for (const auto& row : table)
        EXPECT_EQ(Cldragdrop::DragResultOf(row.Result, row.Effect, row.Allowed), row.Outcome)
            << "result " << row.Result << " effect " << row.Effect;
}

// The kind follows a fixed precedence, not the order of enumeration. The fake lists CF_BITMAP (2)
// before CF_METAFILEPICT (3), yet that pair is a metafile; CF_TEXT (1) comes before CF_HDROP (15),
// yet that pair is a file list. A bitmap in turn wins over text and files.
TEST(ClDragDropObject, TheContentKindFollowsTheFormatsOffered) {
    const struct {
        std::vector<uint16_t> Formats;
        TDragContent Content;
    } table[] = {
        {{CF_TEXT, CF_HDROP}, edcFileList},
        {{CF_METAFILEPICT, CF_BITMAP}, edcMetafile},
        {{CF_ENHMETAFILE}, edcMetafile},
        {{CF_BITMAP, CF_TEXT, CF_HDROP}, edcBitmap},
        {{CF_TEXT}, edcText},
        {{0xC123}, edcOther},
        {{}, edcOther},
    };
    for (const auto& row : table) {
        std::map<uint16_t, std::string> blocks;
        for (uint16_t f : row.Formats)
            blocks[f] = "x";
        TOleDragObject obj(Fake(blocks).Get(), MK_OLE_LBUTTON);
        EXPECT_EQ(obj.GetDragContent(), row.Content)
            << "first format " << (row.Formats.empty() ? 0 : row.Formats[0]);
        // The formats that lose the choice of the content kind must still be reported as present.
        for (uint16_t f : row.Formats)
            EXPECT_TRUE(obj.HasDataFormat(f));
    }
    // Without a data object the answers are empty ones and nothing raises. A format that is
    // offered but then refused is a different case, tested below for the file list.
    TOleDragObject none(nullptr, 0);
    EXPECT_FALSE(none.HasDataFormat(CF_TEXT));
    EXPECT_EQ(none.GetString(), "");
    EXPECT_EQ(none.GetFileList(), nullptr);
}

TEST(ClDragDropObject, DroppedBlocksAreReadWithinTheirSize) {
    // Text that another program left without its NUL ends with its block; a NUL ends it sooner.
    EXPECT_EQ(TOleDragObject(Fake({{CF_TEXT, "abc"}}).Get(), 0).GetString(), "abc");
    // The explicit length of 5 keeps the bytes behind the NUL in the block; without it the string
    // would end at "ab" and the test would prove nothing.
    EXPECT_EQ(TOleDragObject(Fake({{CF_TEXT, std::string("ab\0cd", 5)}}).Get(), 0).GetString(), "ab");

    // The data has a zero in its middle and no terminator, so the size handed back is the only way
    // to tell where it ends.
    TOleDragObject obj(Fake({{0xC200, std::string("\x01\x00\x02", 3)}}).Get(), 0);
    size_t size = 0;
    void* copy = obj.GetFormatData(0xC200, &size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(copy), size), std::string("\x01\x00\x02", 3));
    // The copy is the caller's and is freed with std::free, so GetFormatData has to allocate it
    // with malloc.
    std::free(copy);
    EXPECT_EQ(obj.GetFormatData(CF_TEXT), nullptr) << "a format not offered";

    // The names go in as UTF-16 and come out of the list as UTF-8: U+00E9 becomes the two bytes C3
    // A9. GetString differs here, as it gives ANSI text with one byte for the same letter.
    TOleDragObject files(
        Fake({{CF_HDROP, Bytes(Windows::MakeDropFiles({u"/tmp/a b.txt", u"/tmp/c\u00e9"}))}}).Get(), 0);
    TStringList* list = files.GetFileList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->Get(0), "/tmp/a b.txt");
    EXPECT_EQ(list->Get(1), "/tmp/c\xC3\xA9") << "the name the file system takes";

    // CF_HDROP is listed by the enumerator but has no block, so reading it fails after the format
    // was announced. This must raise rather than return null, which would look like a drop without
    // files.
    TOleDragObject refusing(Fake({}, {CF_HDROP}).Get(), 0);
    try {
        refusing.GetFileList();
        ADD_FAILURE() << "a refused file list raises";
    } catch (Exception& E) {
        EXPECT_EQ(E.Message(), "IDataObject.GetData failed");
    }
}

// Unicode text (format 13) is text too, and GetWideString prefers it to the ANSI text (format 1), which
// cannot hold every character; without it the ANSI text is widened.
TEST(ClDragDropObject, UnicodeTextIsPreferredToAnsiText) {
    const std::string privet = Codepages::WideToUtf16LE(Privet); // its UTF-16 bytes
    const struct {
        std::map<uint16_t, std::string> Blocks;
        TDragContent Content;
        std::u16string Wide;
        AnsiString Ansi;
    } table[] = {
        {{{CF_UNICODETEXT, privet + std::string("\0\0x\0", 4)}}, edcText, Privet, ""},
        {{{CF_TEXT, "??????"}, {CF_UNICODETEXT, privet}}, edcText, Privet, "??????"},
        {{{CF_TEXT, "caf\xE9"}}, edcText, u"caf\u00e9", "caf\xE9"},
        {{{CF_UNICODETEXT, privet + "x"}}, edcText, Privet, ""},
        {{}, edcOther, u"", ""},
    };
    // The first row ends its text at a NUL unit with another character behind it, and the fourth
    // has an odd byte at the end: 13 bytes hold six whole units and the last byte is ignored.
    // GetString does not fall back to the Unicode text, so it stays empty where no ANSI text is
    // offered.
    for (const auto& row : table) {
        TOleDragObject obj(Fake(row.Blocks).Get(), 0);
        EXPECT_EQ(obj.GetDragContent(), row.Content);
        EXPECT_EQ(obj.GetWideString(), row.Wide);
        EXPECT_EQ(obj.GetString(), row.Ansi);
    }
}

TEST(ClDragDropObject, FileListBlocksFromOtherProgramsAreCheckedAgainstTheirSize) {
    // The parser gets the length of the string as the block's size, so cutting the string cuts the
    // block.
    auto parse = [](const std::string& B) { return Windows::ParseDropFiles(B.data(), B.size()); };
    // This block is 34 bytes long: a header of 20, then "/a", NUL, "/b", NUL and a closing NUL as
    // seven two-byte units. The cuts and offsets below are measured against these numbers.
    std::string wide = Bytes(Windows::MakeDropFiles({u"/a", u"/b"}));
    // The fuzz corpus holds what the writer makes.
    std::ifstream seed(KELVOR_SOURCE_DIR "/tests/data/fuzz/cldragdrop_dropdata_fuzz/two_files.bin",
                       std::ios::binary);
    // The stored file must match the writer byte for byte, so a change of the block's layout needs
    // a new seed file. A file that cannot be opened reads as empty and fails here as well.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>()),
              Bytes(Windows::MakeDropFiles({u"/tmp/a b.txt", u"/home/user/caf\u00e9.png"})));
    EXPECT_EQ(parse(wide), (std::vector<std::u16string>{u"/a", u"/b"}));
    EXPECT_TRUE(parse(wide.substr(0, 19)).empty()) << "a header cut short";
    // Cutting 5 of the 34 bytes leaves 9 behind the header: 6 for "/a" and its NUL, 2 for the
    // slash and half of the "b". The second name has no terminator within the block and is not
    // returned in part.
    EXPECT_EQ(parse(wide.substr(0, wide.size() - 5)), (std::vector<std::u16string>{u"/a"}))
        << "a name cut off by the end of the block is dropped";
    std::string badOffset = wide;
    // The first byte is the low byte of the offset at which the names start. 0xFF makes that 255,
    // far behind the end of the 34 bytes, and the parser must return nothing instead of reading
    // there.
    badOffset[0] = static_cast<char>(0xFF);
    EXPECT_TRUE(parse(badOffset).empty());
    badOffset[0] = 4; // inside the header
    EXPECT_TRUE(parse(badOffset).empty());
    // ANSI names (the wide flag clear) are Windows-1252 text.
    std::string ansi(20, '\0');
    // The names start right after the 20-byte header. The rest of the header stays zero, which
    // leaves the wide flag clear.
    ansi[0] = 20;
    // The length of 8 is given because the literal has NULs inside: three bytes and a NUL, two
    // bytes and a NUL, then the NUL that closes the list.
    ansi += std::string("/x\xE9\0/y\0\0", 8);
    EXPECT_EQ(parse(ansi), (std::vector<std::u16string>{u"/x\u00e9", u"/y"}));
}

TEST(ClDragDropObject, TheFormatEnumeratorCopiesSkipsAndClones) {
    std::vector<FORMATETC> three(3);
    for (size_t i = 0; i < 3; ++i)
        three[i].cfFormat = static_cast<uint16_t>(i + 1);
    auto e = TComPtr<IEnumFORMATETC>::Adopt(new TEnumFormatEtc(three));
    FORMATETC out[4];
    ULONG got = 0;
    // The formats are numbered 1 to 3. This call takes 1 and 2, so the original and the clone made
    // below both stand before 3.
    EXPECT_EQ(e->Next(2, out, &got), S_OK);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(out[1].cfFormat, 2);
    IEnumFORMATETC* c = nullptr;
    ASSERT_EQ(e->Clone(c), S_OK);
    auto clone = TComPtr<IEnumFORMATETC>::Adopt(c);
    EXPECT_EQ(e->Next(2, out, &got), S_FALSE) << "only one was left";
    EXPECT_EQ(got, 1u);
    // The clone still delivers 3 although the original has moved on to its end, so each keeps its
    // own position. The count may be left out when a single element is asked for.
    EXPECT_EQ(clone->Next(1, out, nullptr), S_OK) << "the clone stands where the original stood";
    EXPECT_EQ(out[0].cfFormat, 3);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(2), S_OK);
    // After Reset and the first Skip one format is left, so skipping two more falls short. The
    // enumerator then stands at its end, and the following Next delivers nothing.
    EXPECT_EQ(e->Skip(2), S_FALSE);
    EXPECT_EQ(e->Next(1, out, &got), S_FALSE);
    EXPECT_EQ(got, 0u);
}

// A form with a panel and a drag-and-drop control, shown.
class ClDragDropTest : public ::testing::Test {
protected:
    // The form is shown and the loop run before a test begins, so the controls have their windows
    // and settled positions when a test converts points or posts messages.
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(50, 40, 320, 220);
        Panel = new TPanel(Form.get());
        Panel->SetBounds(20, 30, 100, 80);
        Panel->SetParent(Form.get());
        Control = new TClDragDrop(Form.get());
        Control->SetBounds(150, 30, 100, 50);
        Control->SetParent(Form.get());
        Form->Show();
        GuiTest::PumpUntilIdle();
    }
    // Deleting the form deletes the components it owns. Tests therefore create their targets and
    // controls with the form as owner and do not delete them, unless the deletion is what they
    // test.
    void TearDown() override { Form.reset(); }
    HWND Top() const { return Form->GetHandle(); }
    // A client point of a control in the form's window coordinates (where the window system's drag
    // events arrive).
    TPoint At(TWinControl* C, int X, int Y) {
        // Both the point and the window's corner are taken in screen coordinates, so their
        // difference does not depend on where the window manager or the platform put the form.
        TPoint screen = C->ClientToScreen(TPoint{X, Y});
        TRect w;
        Windows::GetWindowRect(Top(), w);
        return TPoint{screen.X - w.Left, screen.Y - w.Top};
    }
    std::unique_ptr<TForm> Form;
    TPanel* Panel = nullptr;
    TClDragDrop* Control = nullptr;
    std::vector<std::string> Log;
};

TEST_F(ClDragDropTest, TheSourceRefusesAForeignFormatAndServesAStreamOnlyRequest) {
    Control->SetContentType(CF_TEXT);
    // The length must be set before the data is written, as the five bytes go straight into the
    // buffer that GetContentData returns.
    Control->SetContentLength(5);
    std::memcpy(Control->GetContentData(), "hello", 5);
    TComPtr<IClDropSource> source = Control->MakeDropSource();
    auto request = [](uint16_t F, DWORD Media, DWORD Aspect = DVASPECT_CONTENT) {
        FORMATETC f;
        f.cfFormat = F;
        f.tymed = Media;
        f.dwAspect = Aspect;
        return f;
    };
    const struct {
        FORMATETC Format;
        HRESULT Query, Get;
    } refused[] = {
        {request(CF_BITMAP, TYMED_HGLOBAL), DV_E_FORMATETC, DV_E_FORMATETC},
        {request(CF_TEXT, TYMED_HGLOBAL, DVASPECT_ICON), DV_E_DVASPECT, DV_E_DVASPECT},
        {request(CF_TEXT, TYMED_GDI), DV_E_TYMED, DV_E_TYMED},
        // Without global memory among the media the answer is the medium's, whatever else is wrong.
        {request(CF_BITMAP, TYMED_ISTREAM), DV_E_FORMATETC, DV_E_TYMED},
    };
    // The first three rows each spoil one thing in an otherwise good request. The last spoils both
    // format and medium and shows the different order of checks: QueryGetData complains of the
    // format, GetData of the medium.
    for (const auto& row : refused) {
        STGMEDIUM m;
        EXPECT_EQ(source->QueryGetData(row.Format), row.Query) << "format " << row.Format.cfFormat;
        EXPECT_EQ(source->GetData(row.Format, m), row.Get) << "format " << row.Format.cfFormat;
        // A refused request must leave an empty medium, so that a caller who releases it
        // regardless frees nothing.
        EXPECT_EQ(m.tymed, TYMED_NULL);
    }

    STGMEDIUM m;
    ASSERT_EQ(source->GetData(request(CF_TEXT, TYMED_ISTREAM), m), S_OK);
    ASSERT_EQ(m.tymed, TYMED_ISTREAM);
    uint64_t pos = 0;
    // Moving by 0 from the current place only asks for the position. A reader has to seek to the
    // start first, as the test does next; a read from here would deliver nothing.
    EXPECT_EQ(m.pstm->Seek(0, STREAM_SEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos, 5u) << "the stream stands after the data";
    char text[8] = {};
    ULONG got = 0;
    m.pstm->Seek(0, STREAM_SEEK_SET, nullptr);
    // The buffer is larger than the data, so the count shows that the stream holds exactly the
    // five bytes.
    m.pstm->Read(text, sizeof text, &got);
    EXPECT_EQ(std::string(text, got), "hello");
    Windows::ReleaseStgMedium(m);

    // As soon as global memory is among the media asked for it is chosen, also when a stream would
    // do. The size must be exactly 5, with no terminator or padding added.
    for (DWORD media : {DWORD(TYMED_HGLOBAL), DWORD(TYMED_HGLOBAL | TYMED_ISTREAM)}) {
        ASSERT_EQ(source->GetData(request(CF_TEXT, media), m), S_OK);
        ASSERT_EQ(m.tymed, TYMED_HGLOBAL);
        ASSERT_EQ(Windows::GlobalSize(m.hGlobal), 5u);
        EXPECT_EQ(std::memcmp(Windows::GlobalLock(m.hGlobal), "hello", 5), 0);
        Windows::GlobalUnlock(m.hGlobal);
        // Filling a medium of another type than the one asked for is refused.
        EXPECT_EQ(source->GetDataHere(request(CF_TEXT, TYMED_ISTREAM), m), DV_E_TYMED);
        Windows::ReleaseStgMedium(m);
    }

    IEnumFORMATETC* e = nullptr;
    ASSERT_EQ(source->EnumFormatEtc(DATADIR_GET, e), S_OK);
    // The reference is taken over at once, because the later calls use the same variable e for
    // their output.
    auto hold = TComPtr<IEnumFORMATETC>::Adopt(e);
    FORMATETC f[2];
    ULONG n = 0;
    // Two are asked for to show that there is just one. It names global memory alone, although a
    // request for a stream is served as well.
    e->Next(2, f, &n);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(f[0].cfFormat, CF_TEXT);
    EXPECT_EQ(f[0].tymed, TYMED_HGLOBAL);
    EXPECT_EQ(f[0].lindex, -1);
    EXPECT_EQ(source->EnumFormatEtc(DATADIR_SET, e), E_NOTIMPL);
    EXPECT_EQ(source->EnumFormatEtc(3, e), E_INVALIDARG);
    FORMATETC canonical;
    // Any pointer that is not null will do here; it makes visible that the refused call resets the
    // field.
    canonical.ptd = &canonical;
    EXPECT_EQ(source->GetCanonicalFormatEtc(f[0], canonical), E_NOTIMPL);
    EXPECT_EQ(canonical.ptd, nullptr);
    EXPECT_EQ(source->SetData(f[0], m, false), E_NOTIMPL);
    DWORD connection = 0;
    EXPECT_EQ(source->DAdvise(f[0], 0, nullptr, connection), OLE_E_ADVISENOTSUPPORTED);
    // The variable starts with a live interface so that the reset to null can be seen. No
    // reference was added for it, so none is lost when it is overwritten.
    IUnknown* advise = static_cast<IDataObject*>(source.Get());
    EXPECT_EQ(source->EnumDAdvise(advise), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(advise, nullptr);
}

TEST_F(ClDragDropTest, ADragStartsWithTheOwnersDataAndEmptyDragTypesCancelAtOnce) {
    Control->SetIsDropSource(true);
    int starts = 0;
    // The handler hands over a malloc block and does not free it: from here on the block is the
    // control's content.
    Control->SetOnOleStartDrag([&](TObject*, void*& Data, int32_t& Type, int32_t& Size) {
        ++starts;
        Data = std::malloc(3);
        std::memcpy(Data, "abc", 3);
        Type = CF_TEXT;
        Size = 3;
    });
    std::vector<TDragType> asked;
    bool goOn = false;
    Control->SetOnOleSourceDrag([&](TObject*, TDragType Type, TShiftState, bool& Continue) {
        asked.push_back(Type);
        Continue = goOn;
    });
    std::vector<TDragResult> results;
    Control->SetOnSourceDrop([&](TObject*, TDragResult R) { results.push_back(R); });
    auto drag = [&] {
        // A move message with the left button flag is enough to start a drag; no press is sent
        // first. The drag runs inside the pump, so its outcome is already recorded when the lambda
        // returns.
        GuiTest::PostMouse(Control->GetHandle(), WM_MOUSEMOVE, 10, 10, MK_LBUTTON);
        GuiTest::PumpUntilIdle();
    };

    // Even with no type allowed the start handler runs and its data becomes the control's content.
    // The drag then ends at once, and the owner hears drCancel without having been asked.
    Control->SetDragTypes(TDragTypes{});
    drag();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(Control->GetContentType(), int32_t(CF_TEXT));
    EXPECT_EQ(Control->GetContentLength(), 3);
    EXPECT_TRUE(asked.empty()) << "no drag type: the drag stops without asking the owner";
    EXPECT_EQ(results, (std::vector<TDragResult>{drCancel}));

    // The owner's stop, and a move without the button, which starts nothing.
    Control->SetDragTypes(TDragTypes{dtMove, dtLink});
    drag();
    // Of the two allowed types the owner is asked about dtMove, and just once, since goOn is false
    // and the first answer ends the drag. The results pile up over the whole test, so the second
    // entry is this drag's.
    EXPECT_EQ(asked, (std::vector<TDragType>{dtMove}));
    EXPECT_EQ(results, (std::vector<TDragResult>{drCancel, drCancel}));
    GuiTest::PostMouse(Control->GetHandle(), WM_MOUSEMOVE, 12, 10, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(starts, 2);

    // An owner that supplies no data starts no drag.
    Control->SetOnOleStartDrag([](TObject*, void*&, int32_t&, int32_t&) {});
    drag();
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(Control->GetContentData(), nullptr);
    EXPECT_EQ(Windows::GetCapture(), nullptr) << "the drag's capture ends with it";
}

TEST_F(ClDragDropTest, ATargetGetsClientPointsTheDataAndTheEffectItChose) {
    auto* drop = new TClDropTarget(Form.get());
    drop->SetTarget(Panel);
    // Changed between the calls below, so that the enter is answered with nothing and the move
    // with an effect. This shows that the answer is taken anew for each event.
    TDragType onMove = dtNone;
    drop->SetOnTargetDrag([&](TObject* Sender, TDragState State, TOleDragObject* Source, TShiftState Shift,
                              int X, int Y, TDragType& Type) {
        EXPECT_EQ(Sender, drop);
        // The state is logged as its number: 0 for enter, 1 for leave, 2 for move. The object is
        // noted only when it is missing, so the plain leave entry further down also proves that a
        // leave still gets one.
        Log.push_back(std::to_string(State) + " " + std::to_string(X) + "," + std::to_string(Y) +
                      (Shift.Contains(ssCtrl) ? " ctrl" : "") + (Source != nullptr ? "" : " no-object"));
        if (State == dsDragEnter) {
            EXPECT_TRUE(drop->HasDataFormat(CF_HDROP));
        }
        if (State == dsDragMove) Type = onMove;
    });
    std::vector<std::string> dropped;
    drop->SetOnTargetDrop([&](TObject*, TOleDragObject* Source, TShiftState, int X, int Y, TDragType& Type) {
        dropped.push_back(std::to_string(X) + "," + std::to_string(Y));
        EXPECT_EQ(Source->GetDragContent(), edcFileList);
        // The drag carries text next to its files. The files decide the content kind, but the text
        // stays readable, as ANSI with one byte for the accented letter.
        dropped.push_back(Source->GetString());
        TStringList* files = Source->GetFileList();
        for (int i = 0; files != nullptr && i < files->GetCount(); ++i)
            dropped.push_back(files->Get(i));
        Type = dtCopy;
    });

    GuiTest::TQtDrag drag;
    drag.SetText(u"caf\u00e9");
    drag.SetFiles({"/tmp/a b.txt", "/tmp/c"});
    drag.Modifiers = GuiTest::ControlModifier;
    // The drag is fed with points of the form's window, while the handler must see the panel's own
    // client points: 5,6 on entering, 6,6 after the move and 7,7 at the drop.
    TPoint p = At(Panel, 5, 6);
    EXPECT_EQ(drag.Enter(Top(), p.X, p.Y), 0u) << "a handler that leaves dtNone takes no drop";
    onMove = dtMove;
    EXPECT_EQ(drag.Move(Top(), p.X + 1, p.Y), 2u) << "dtMove: the move effect";
    // The drop answers 1, the copy its own handler chose, not the 2 of the move before it. The
    // drop does not pass through the drag handler either, so the log has two entries.
    EXPECT_EQ(drag.Drop(Top(), p.X + 2, p.Y + 1), 1u);
    EXPECT_EQ(Log, (std::vector<std::string>{"0 5,6 ctrl", "2 6,6 ctrl"}));
    EXPECT_EQ(dropped, (std::vector<std::string>{"7,7", "caf\xE9", "/tmp/a b.txt", "/tmp/c"}));
    EXPECT_FALSE(drop->HasDataFormat(CF_HDROP)) << "the names go with the drag";

    // Leaving: no point, no shift, and a drag over no registered window is refused.
    Log.clear();
    drag.Enter(Top(), p.X, p.Y);
    // This point is 205,106 for the panel, which is 100 by 80, and lies on the bare form below the
    // other control. The panel's target gets its leave, with -1,-1 and without the control key
    // that is still held. The Leave that follows adds no second one.
    drag.Move(Top(), p.X + 200, p.Y + 100);
    drag.Leave(Top());
    EXPECT_EQ(Log, (std::vector<std::string>{"0 5,6 ctrl", "1 -1,-1"}));
}

// A drag from a desktop program offers its text as text/plain;charset=utf-8 and its files as
// text/uri-list: the text arrives whole as Unicode text, and every dropped name opens the file, whatever
// its characters.
TEST_F(ClDragDropTest, UnicodeTextAndFileNamesFromOtherProgramsArriveWhole) {
    // The process id keeps the folders of tests running at the same time apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cldragdrop_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string name = Codepages::WideToUtf8(Report);
    const std::string path = (folder / name).string();
    std::ofstream(path) << "report";
    std::string uri = "file://";
    // The loop variable is unsigned because std::isalnum is undefined for negative values, which
    // bytes of UTF-8 text would be as plain char. A byte such as 0xD0 fails the test and is
    // written by its two halves as %D0.
    for (unsigned char c : path) {
        static const char hex[] = "0123456789ABCDEF";
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-')
            uri += static_cast<char>(c);
        else
            uri += std::string("%") + hex[c >> 4] + hex[c & 15];
    }

    auto* drop = new TClDropTarget(Form.get());
    drop->SetTarget(Panel);
    std::string unicode, opened;
    drop->SetOnTargetDrop([&](TObject*, TOleDragObject* Source, TShiftState, int, int, TDragType& Type) {
        EXPECT_EQ(Source->GetDragContent(), edcFileList);
        EXPECT_TRUE(Source->HasDataFormat(CF_UNICODETEXT)) << "Unicode text is offered";
        size_t size = 0;
        // The block is the handler's own copy and has to be freed here. Its size counts the
        // closing NUL unit, so six letters give 14 bytes, which the check after the drop expects.
        if (void* block = Source->GetFormatData(CF_UNICODETEXT, &size)) {
            unicode.assign(static_cast<char*>(block), size);
            std::free(block);
        }
        if (TStringList* files = Source->GetFileList(); files != nullptr && files->GetCount() == 1) {
            // The file is opened inside the handler, while the list of names is still there.
            // Reading its contents proves more than comparing names: an altered character would
            // leave no such file to open.
            TFileStream file(files->Get(0), fmOpenRead);
            opened.resize(static_cast<size_t>(file.GetSize()));
            file.ReadBuffer(opened.data(), static_cast<int32_t>(opened.size()));
        }
        Type = dtCopy;
    });
    GuiTest::TQtDrag drag;
    drag.SetData("text/plain;charset=utf-8", Codepages::WideToUtf8(Privet));
    drag.SetData("text/uri-list", uri + "\r\n");
    const TPoint p = At(Panel, 5, 6);
    drag.Enter(Top(), p.X, p.Y);
    EXPECT_EQ(drag.Drop(Top(), p.X, p.Y), 1u);
    EXPECT_EQ(unicode, Codepages::WideToUtf16LE(Privet) + std::string(2, '\0'));
    EXPECT_EQ(opened, "report") << "the dropped name opens the file";
    std::filesystem::remove_all(folder);
}

// The other way: a drag from this program offers other programs Unicode text as the desktop's
// text/plain;charset=utf-8 (preferred to ANSI text, which becomes UTF-8 too) and files as text/uri-list.
TEST_F(ClDragDropTest, DragsToOtherProgramsOfferUnicodeTextAndFileUris) {
    // Looking up a type that was not offered adds an empty string to the map, so a missing type
    // shows as a failed comparison.
    auto mimeOf = [](const std::map<uint16_t, std::string>& Blocks) {
        std::map<std::string, std::string> m;
        for (const auto& [type, bytes] : GuiTest::DragMimeOf(Fake(Blocks).Get()))
            m[type] = bytes;
        return m;
    };
    // Here the closing NUL unit belongs to the block. It must not reach the other program: the
    // texts expected below end with their last letter.
    const std::string unicode = Codepages::WideToUtf16LE(Privet) + std::string(2, '\0');
    for (const auto& blocks :
         {std::map<uint16_t, std::string>{{CF_UNICODETEXT, unicode}},
          std::map<uint16_t, std::string>{{CF_TEXT, "??????"}, {CF_UNICODETEXT, unicode}}}) {
        auto m = mimeOf(blocks);
        EXPECT_EQ(m["text/plain;charset=utf-8"], Codepages::WideToUtf8(Privet));
        EXPECT_EQ(m["text/plain"], Codepages::WideToUtf8(Privet));
    }
    // The length of 5 includes the closing NUL, which again must not be passed on. The single byte
    // E9 becomes C3 A9 in UTF-8.
    EXPECT_EQ(mimeOf({{CF_TEXT, std::string("caf\xE9\0", 5)}})["text/plain;charset=utf-8"], "caf\xC3\xA9");
    auto files = mimeOf({{CF_HDROP, Bytes(Windows::MakeDropFiles({u"/tmp/" + Report}))}});
    EXPECT_EQ(files["text/uri-list"], "file:///tmp/%D0%9E%D1%82%D1%87%D1%91%D1%82.txt\r\n");

    // The drag-and-drop control's own data object, with Unicode text as its one format.
    Control->SetContentType(CF_UNICODETEXT);
    // The length counts bytes, not characters, and includes the closing NUL: 14 for the six
    // letters. It comes before the copy into the content buffer, which must be that large.
    Control->SetContentLength(static_cast<int32_t>(unicode.size()));
    std::memcpy(Control->GetContentData(), unicode.data(), unicode.size());
    TComPtr<IClDropSource> source = Control->MakeDropSource();
    std::map<std::string, std::string> m;
    for (const auto& [type, bytes] : GuiTest::DragMimeOf(source.Get()))
        m[type] = bytes;
    EXPECT_EQ(m["text/plain;charset=utf-8"], Codepages::WideToUtf8(Privet));
}

TEST_F(ClDragDropTest, ADroppedPictureGivesACopyTheHandlerOwns) {
    auto* drop = new TClDropTarget(Form.get());
    drop->SetTarget(Panel);
    std::vector<std::string> got;
    drop->SetOnTargetDrop([&](TObject*, TOleDragObject* Source, TShiftState, int, int, TDragType& Type) {
        EXPECT_EQ(Source->GetDragContent(), edcBitmap);
        // Twice: each call gives a copy of its own and leaves the dropped data as it was.
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<TBitmap> b(Source->GetBitmap());
            // A failed ASSERT leaves only this handler, not the test. The list then has too few
            // entries, and the comparison at the end fails too.
            ASSERT_NE(b, nullptr);
            // The pixel at 2,1 is the last one of the 3 by 2 picture, so a copy that lost a row or
            // a column would not pass.
            got.push_back(std::to_string(b->GetWidth()) + "x" + std::to_string(b->GetHeight()) + " " +
                          std::to_string(b->GetCanvas()->GetPixel(2, 1)));
        }
        Type = dtCopy;
    });

    GuiTest::TQtDrag drag;
    drag.SetImage(3, 2, 0x00FF00); // green reads the same as RGB and as a colour value
    TPoint p = At(Panel, 5, 6);
    drag.Enter(Top(), p.X, p.Y);
    EXPECT_EQ(drag.Drop(Top(), p.X, p.Y), 1u);
    EXPECT_EQ(got, (std::vector<std::string>(2, "3x2 " + std::to_string(0x00FF00))));
}

TEST_F(ClDragDropTest, ARecreatedTargetWindowStaysRegistered) {
    auto* drop = new TClDropTarget(Form.get());
    drop->SetTarget(Panel);
    EXPECT_EQ(Windows::RegisteredDropTarget(Panel->GetHandle()), drop);
    try {
        // A window takes one registration at a time. A second one raises even for the same target
        // and does not replace the first.
        Cldragdrop::Register(Panel->GetHandle(), drop);
        ADD_FAILURE() << "a second registration raises";
    } catch (Exception& E) {
        EXPECT_EQ(E.Message(), "RegisterDragDrop failed, already registered");
    }
    Control->SetIsDropTarget(true);
    int drops = 0;
    drop->SetOnTargetDrop([&](TObject*, TOleDragObject*, TShiftState, int, int, TDragType& T) {
        ++drops;
        T = dtCopy;
    });
    std::vector<std::string> points;
    Control->SetOnTargetDrop([&](TObject*, TOleDragObject* Source, TShiftState, int X, int Y, TDragType& T) {
        points.push_back(std::to_string(X) + "," + std::to_string(Y) + " " + Source->GetString());
        // A link answers 4 where the component's handler answers 1, so the effects below also tell
        // which of the two targets took the drop.
        T = dtLink;
    });

    // A re-created window has a new handle, while the registration belongs to the handle. Both
    // targets must therefore register again, and the checks below ask for the handle anew instead
    // of keeping the old one.
    Panel->RecreateWnd();
    Control->RecreateWnd();
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Windows::RegisteredDropTarget(Panel->GetHandle()), drop);
    EXPECT_NE(Windows::RegisteredDropTarget(Control->GetHandle()), nullptr);

    GuiTest::TQtDrag drag;
    drag.SetText(u"x");
    TPoint p = At(Panel, 10, 10);
    drag.Enter(Top(), p.X, p.Y);
    EXPECT_EQ(drag.Drop(Top(), p.X, p.Y), 1u);
    EXPECT_EQ(drops, 1);
    // The control's own events get screen points.
    TPoint q = At(Control, 3, 4);
    TPoint screen = Control->ClientToScreen(TPoint{3, 4});
    drag.Enter(Top(), q.X, q.Y);
    EXPECT_EQ(drag.Drop(Top(), q.X, q.Y), 4u);
    EXPECT_EQ(points,
              (std::vector<std::string>{std::to_string(screen.X) + "," + std::to_string(screen.Y) + " x"}));

    drop->SetTarget(nullptr);
    Control->SetIsDropTarget(false);
    EXPECT_EQ(Windows::RegisteredDropTarget(Panel->GetHandle()), nullptr);
    EXPECT_EQ(Windows::RegisteredDropTarget(Control->GetHandle()), nullptr);
    drag.Enter(Top(), p.X, p.Y);
    EXPECT_EQ(drag.Drop(Top(), p.X, p.Y), 0u) << "revoked: no drop";
}

// A component whose memory, once deleted, is filled with a pattern and kept until the test ends: a use
// after the delete crashes (the pattern is no object) instead of passing on memory that still looks alive.
// GCC takes the class's own allocation functions for a mismatch with the global ones.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Deleting through a base pointer still ends in the operator delete below, since the virtual
// destructor selects that of the real class. Only the object's own memory is poisoned and kept;
// what its fields allocated separately is freed as usual by the destructor.
template <typename T> class TPoisoned : public T {
public:
    using T::T;
    static void* operator new(size_t Size) { return std::malloc(Size); }
    static void operator delete(void* P) {
        // This runs after the destructor, so it overwrites nothing that is still needed. The size
        // is that of the wrapped class and covers the whole object.
        std::memset(P, 0xA5, sizeof(TPoisoned));
        Graves().push_back(P);
    }
    // May run only when nothing can touch the deleted objects any more, so the tests call it last.
    // Before that a late access would meet the pattern, after it memory that may be in use again.
    static void Bury() {
        for (void* p : Graves())
            std::free(p);
        Graves().clear();
    }

private:
    static std::vector<void*>& Graves() {
        // Each instantiation of the template has its own list, so a test that poisons two classes
        // has to call Bury for both.
        static std::vector<void*> v;
        return v;
    }
};

TEST_F(ClDragDropTest, ATargetDeletedByItsOwnHandlerEndsTheDragCleanly) {
    // The moment the handler deletes its target (setting a copy first); the effects the drag's enter,
    // move and drop (or a leave and a new enter and drop) get: what the handler left, then nothing.
    enum TMoment { atEnter, atMove, atLeave, atDrop };
    // For example, atEnter on the component gives 1, 0, 0: the handler's copy is still answered,
    // then the target is gone for move and drop. The atLeave rows have four values because a
    // second enter follows the leave. Controls answer with link, 4, which keeps their rows apart
    // from the component's.
    const struct {
        TMoment At;
        bool Control; // a TClDragDrop that is a drop target, else a TClDropTarget on the panel
        std::vector<uint32_t> Effects;
    } cases[] = {
        {atEnter, false, {1, 0, 0}},   {atMove, false, {1, 1, 0}}, {atLeave, false, {1, 1, 0, 0}},
        {atDrop, false, {1, 1, 1}},    {atEnter, true, {4, 0, 0}}, {atMove, true, {4, 4, 0}},
        {atLeave, true, {4, 4, 0, 0}}, {atDrop, true, {4, 4, 4}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.At) + (row.Control ? " control" : " component"));
        TComponent* victim = nullptr;
        TWinControl* over = Panel;
        bool gone = false;
        int late = 0; // handler calls after the delete
        // This function object lives in the test, not in the victim, so it can go on and set gone
        // after the delete has destroyed the handlers the victim held.
        auto handle = [&, row](TMoment Now, TDragType& Type) {
            if (gone) ++late;
            // The effect is set before the delete, so that the test can see it reach the window
            // system although its target no longer exists.
            Type = row.Control ? dtLink : dtCopy;
            if (Now == row.At && !gone) {
                delete victim;
                gone = true;
            }
        };
        auto drag = [&](TObject*, TDragState State, TOleDragObject*, TShiftState, int, int, TDragType& Type) {
            handle(State == dsDragEnter ? atEnter : State == dsDragMove ? atMove : atLeave, Type);
        };
        auto drop = [&](TObject*, TOleDragObject*, TShiftState, int, int, TDragType& Type) {
            handle(atDrop, Type);
        };
        if (row.Control) {
            auto* c = new TPoisoned<TClDragDrop>(Form.get());
            // This place is below the fixture's own control, which ends at 80, so the drag cannot
            // hit the wrong one.
            c->SetBounds(150, 120, 100, 50);
            c->SetParent(Form.get());
            c->SetIsDropTarget(true);
            c->SetOnTargetDrag(drag);
            c->SetOnTargetDrop(drop);
            victim = over = c;
        } else {
            auto* t = new TPoisoned<TClDropTarget>(Form.get());
            t->SetTarget(Panel);
            t->SetOnTargetDrag(drag);
            t->SetOnTargetDrop(drop);
            victim = t;
        }
        GuiTest::PumpUntilIdle();

        GuiTest::TQtDrag qt;
        qt.SetText(u"x");
        // The point is worked out once, before the drag: in the control rows the window it is
        // taken from is deleted on the way.
        const TPoint p = At(over, 5, 6);
        // The braces guarantee evaluation from left to right, so the enter comes before the move.
        // As arguments of an ordinary call their order would be open.
        std::vector<uint32_t> effects{qt.Enter(Top(), p.X, p.Y), qt.Move(Top(), p.X + 1, p.Y)};
        if (row.At == atLeave) {
            qt.Leave(Top());
            // A new enter at the same place must find no target there, which shows that the
            // deletion also ended the registration.
            effects.push_back(qt.Enter(Top(), p.X, p.Y));
        }
        effects.push_back(qt.Drop(Top(), p.X, p.Y));
        EXPECT_TRUE(gone);
        // Counts calls that reach the handlers after the delete. The events still sent afterwards
        // must pass the deleted target by.
        EXPECT_EQ(late, 0);
        EXPECT_EQ(effects, row.Effects);
        // In the component rows this shows that the deleted target took its registration with it,
        // so that the next row can register the panel again.
        EXPECT_EQ(Windows::RegisteredDropTarget(Panel->GetHandle()), nullptr);
    }
    TPoisoned<TClDropTarget>::Bury();
    TPoisoned<TClDragDrop>::Bury();
}

TEST_F(ClDragDropTest, ASourceDeletedByItsOwnHandlerEndsTheDrag) {
    // Whether the handler asks to go on after deleting its control: the drag ends either way.
    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn ? "go on" : "stop");
        auto* source = new TPoisoned<TClDragDrop>(Form.get());
        source->SetBounds(150, 120, 100, 50);
        source->SetParent(Form.get());
        source->SetIsDropSource(true);
        GuiTest::PumpUntilIdle();
        source->SetOnOleStartDrag([](TObject*, void*& Data, int32_t& Type, int32_t& Size) {
            Data = std::malloc(3);
            std::memcpy(Data, "abc", 3);
            Type = CF_TEXT;
            Size = 3;
        });
        int asked = 0;
        // The handler deletes the control in the middle of the drag that the control itself runs.
        // What follows must not touch the control, nor ask again, even when Continue comes back
        // true.
        source->SetOnOleSourceDrag([&](TObject*, TDragType, TShiftState, bool& Continue) {
            ++asked;
            delete source;
            Continue = goOn;
        });
        int results = 0;
        source->SetOnSourceDrop([&](TObject*, TDragResult) { ++results; });

        GuiTest::PostMouse(source->GetHandle(), WM_MOUSEMOVE, 10, 10, MK_LBUTTON);
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(results, 0) << "the control that would hear the outcome is gone";
        EXPECT_EQ(Windows::GetCapture(), nullptr);
        // The deleted control has also left its owner's list. If it were still there, the form
        // would delete it a second time when the test ends.
        EXPECT_EQ(Form->ComponentCount(), 2) << "the panel and the fixture's control";
    }
    TPoisoned<TClDragDrop>::Bury();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace
} // namespace cldragdrop_test
