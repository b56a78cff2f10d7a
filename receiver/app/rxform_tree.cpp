// The message tree TreeView1: the control with its pictures of the file kinds, its compare event,
// and deleting stored files, days and raw logs. Filing files and days is the receiver's
// (rxreceiver_tree.cpp); showing and opening them is the viewer's (rxform_viewer.cpp).
#include "receiver/app/rxform.h"

#include "controls/tree/cltree.h"
#include "platform/gui/imglist.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/codepages.h"
#include "receiver/app/rxform_links.h"

#include <array>
#include <vector>

using namespace Sysutils;
using namespace Rxstore;

namespace {

AnsiString Ansi(const WideString& S) {
    return Codepages::WideToAnsi(S);
}

// The kind pictures, 16 x 16 pixels: '.' is transparent, the other letters are colours.
using TGlyph = std::array<const char*, 16>;

// A page of text: kind 1; without its lines (grey) a blank page: kind 0 (any other file, never
// listed).
constexpr TGlyph TextGlyph = {"..kkkkkkkkk.....", "..kwwwwwwwkk....", "..kwwwwwwwkwk...", "..kwgggggwkkkk..",
                              "..kwwwwwwwwwwk..", "..kwggggggggwk..", "..kwwwwwwwwwwk..", "..kwggggggggwk..",
                              "..kwwwwwwwwwwk..", "..kwggggggggwk..", "..kwwwwwwwwwwk..", "..kwgggggwwwwk..",
                              "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kkkkkkkkkkkk..", "................"};
// A picture (a landscape in a frame): kinds 2 to 6.
constexpr TGlyph PictureGlyph = {
    "................", "kkkkkkkkkkkkkkkk", "kbbbbbbbbbbbbbbk", "kbbbbbbbbbyybbbk",
    "kbbbbbbbbyyyybbk", "kbbbbbbbbyyyybbk", "kbbbbbbbbbyybbbk", "kbbbbGbbbbbbbbbk",
    "kbbbGGGbbbbbbbbk", "kbbGGGGGbbbGbbbk", "kbGGGGGGGbGGGbbk", "kGGGGGGGGGGGGGbk",
    "kGGGGGGGGGGGGGGk", "kGGGGGGGGGGGGGGk", "kkkkkkkkkkkkkkkk", "................"};
// A loudspeaker with sound waves: kind 7.
constexpr TGlyph SoundGlyph = {
    "................", "......kk........", ".....kgk....k...", "....kggk.....k..",
    "...kgggk..k...k.", "kkkggggk...k..k.", "kwwggggk...k...k", "kwwggggk...k...k",
    "kwwggggk...k...k", "kwwggggk...k...k", "kkkggggk...k..k.", "...kgggk..k...k.",
    "....kggk.....k..", ".....kgk....k...", "......kk........", "................"};

TColor GlyphColour(char C) {
    switch (C) {
    case 'k':
        return TColor(0x404040);
    case 'w':
        return clWhite;
    case 'g':
        return TColor(0x909090);
    case 'b':
        return TColor(0xF0C080); // sky (blue, as COLORREF is BGR)
    case 'y':
        return TColor(0x00D0F0); // sun
    case 'G':
        return TColor(0x30A040); // hills
    default:
        return clFuchsia; // transparent
    }
}

const TGlyph& KindGlyph(int32_t Kind) {
    if (Kind >= fkPng && Kind <= fkJpg) return PictureGlyph;
    if (Kind == fkWav) return SoundGlyph;
    return TextGlyph;
}

} // namespace

// ---- Building ----

void TRxForm::BuildTree() {
    ImageList1 = new TImageList(this);
    ImageList1->SetName("ImageList1");
    ImageList1->SetSize(16, 16);
    TBitmap picture;
    picture.SetSize(16, 16);
    for (int32_t kind = 0; kind < FileKindCount; ++kind) {
        const TGlyph& glyph = KindGlyph(kind);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const char c = glyph[size_t(y)][x];
                picture.GetCanvas()->SetPixel(x, y, GlyphColour(kind == fkOther && c == 'g' ? 'w' : c));
            }
        ImageList1->AddMasked(&picture, clFuchsia);
    }

    TreeView1 = new TClTree(this);
    TreeView1->SetName("TreeView1");
    TreeView1->SetParent(Panel2);
    TreeView1->SetBounds(0, 0, 170, 200);
    TreeView1->SetAlign(alLeft);
    TreeView1->SetShowHeader(false);
    TreeView1->SetImages(ImageList1);
    TreeView1->SetShowLeafButton(false);
    TreeView1->SetSortType(stCustom);
    TreeView1->SetOnCompareItems([this](TObject* s, TClTreeItem* a, TClTreeItem* b, int32_t& r) {
        TreeView1CompareItems(s, a, b, r);
    });
    TreeView1->SetOnAfterSelectionChange([this](TObject* s) { TreeView1AfterSelectionChange(s); });
    TreeView1->SetOnDblClick([this](TObject* s) { TreeView1DblClick(s); });
}

// ---- Order ----

void TRxForm::TreeView1CompareItems(TObject*, TClTreeItem* Item1, TClTreeItem* Item2, int32_t& Result) {
    const AnsiString a = Ansi(Item1->GetText()), b = Ansi(Item2->GetText());
    auto part = [](const AnsiString& S, size_t From, size_t Count) {
        return From < S.size() ? S.substr(From, Count) : AnsiString();
    };
    auto sign = [](int V) { return V < 0 ? -1 : (V > 0 ? 1 : 0); };
    if (Item1->GetLevel() != 0) {
        Result = sign(CompareStr(a, b));
        return;
    }
    Result = sign(CompareStr(part(a, 7, 2), part(b, 7, 2)));
    if (Result == 0) Result = LabelMonth(a) - LabelMonth(b);
    if (Result == 0) Result = sign(CompareStr(part(a, 0, 2), part(b, 0, 2)));
}

// ---- Deleting ----

void TRxForm::ShowBox(const AnsiString& Text, const AnsiString& Caption) {
    FViewLink->ShowMessage(Text, Caption);
}

bool TRxForm::AskOk(const AnsiString& Text, const AnsiString& Caption) {
    return Windows::MessageBox(HandleAllocated() ? GetHandle() : nullptr, Text.c_str(), Caption.c_str(),
                               MB_OKCANCEL) == IDOK;
}

void TRxForm::Delete1Click(TObject*) {
    DeleteItem();
}

void TRxForm::DeleteItem() {
    TClTreeItem* focused = TreeView1->GetFocused();
    if (!focused) return;
    TClTreeItem* day = focused->GetParent();
    if (!day) {
        DeleteDay(focused);
        return;
    }
    DeleteMessage(focused, Ansi(day->GetText()), 0, focused->GetImageIndex(), Ansi(focused->GetText()));
    // An emptied old day: its raw log may go with it; today's date item stays.
    const AnsiString date = Ansi(day->GetText());
    if (day->GetCount() == 0 && date != FReceiver->TodayLogLabel)
        AskDeleteRawLog(day, Format("Delete raw log for %s also?", date));
}

bool TRxForm::DeleteMessage(TClTreeItem* Node, const AnsiString& DateLabel, int32_t NoConfirm, int32_t Kind,
                            const AnsiString& TimeLabel) {
    if (!NoConfirm && !AskOk(Format("Do you really want to delete message received on %s at %s ?", DateLabel,
                                    TimeLabel.substr(0, 8)),
                             "Delete message?"))
        return false;
    // A file that is already gone takes only its item; one that stays keeps it.
    if (!DeleteStoreFile(LabelFileName(DateLabel, TimeLabel, Kind))) return false;
    Node->Delete();
    TreeView1AfterSelectionChange(nullptr);
    return true;
}

void TRxForm::DeleteDay(TClTreeItem* Node) {
    const AnsiString date = Ansi(Node->GetText());
    // The files the question speaks of: a message filed under the day while the box is open was
    // not asked about and stays. (Items are only ever added while the box is open.)
    std::vector<TClTreeItem*> asked;
    for (int32_t i = 0; i < Node->GetCount(); ++i)
        asked.push_back(Node->GetItems(i));
    if (!asked.empty() && !AskOk(Format("Do you really want to delete all messages received on %s ?", date),
                                 "Delete messages?"))
        return;
    for (TClTreeItem* child : asked) {
        // A file that stays keeps the day with the rest of its files.
        if (!DeleteMessage(child, date, 1, child->GetImageIndex(), Ansi(child->GetText()))) return;
    }
    if (Node->GetCount() == 0 && date != FReceiver->TodayLogLabel)
        AskDeleteRawLog(Node, Format("Delete raw log for %s ?", date));
}

void TRxForm::AskDeleteRawLog(TClTreeItem* Day, const AnsiString& Question) {
    const AnsiString date = Ansi(Day->GetText());
    if (!AskOk(Question, "Delete raw log?") || !DeleteRawLog(date)) return;
    Day->Delete();
    TreeView1AfterSelectionChange(nullptr);
}

bool TRxForm::DeleteRawLog(const AnsiString& DateLabel) {
    return DeleteStoreFile(LabelRawLogPath(DateLabel));
}

bool TRxForm::DeleteStoreFile(const AnsiString& Path) {
    const AnsiString name = FindStoreFile(Path);
    if (FileExists(name) && !DeleteFile(name)) {
        ShowBox("File Delete Error!\r\n" + name, "File Error");
        return false;
    }
    return true;
}
