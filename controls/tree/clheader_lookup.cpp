// The header's lookup editor: a combo box over a section whose lookup sign was pressed. It offers the
// section's history, reports every change of its text (the program may replace the text) and its end:
// Enter accepts the text and puts it first in the history; Escape, a press on the header or the focus
// leaving close it without accepting. Each opening ends exactly once: every closing road clears the
// shown flag before anything can fire a second end.
#include "controls/tree/clheader.h"

#include "controls/standard/clcombos.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"

namespace {

bool NoShiftKeys(TShiftState Shift) {
    return !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
}

} // namespace

void TClHeaderSection::ShowLookup() {
    if (FOwner) FOwner->ShowLookup(this);
}

void TCustomClHeader::ShowLookup(TClHeaderSection* Section) {
    if (!Section) return;
    TClComboBox* editor = FParts.State().Lookup.Editor;
    if (editor) {
        // The handlers still point at the previous section: clearing its text reports there.
        editor->SetText(WideString());
    } else {
        editor = new TClComboBox(nullptr);
        // The header hears when the editor goes with its parent, and frees it otherwise.
        editor->FreeNotification(this);
        FParts.Set(KELVOR_PART(State.Lookup.Editor), editor, "ShowLookup", pcNone);
        editor->SetFlat(FParts.Options().Look.Flat);
        editor->SetActiveBorderType(fbtSunkenOuter);
        editor->SetVisible(false);
        editor->SetStyle(csDropDown);
        // Every change of the text is reported, the program's own as well as the user's.
        editor->SetNotifyUserChangeOnly(false);
    }
    editor->SetParent(GetParent());
    editor->SetOnExit([this](TObject* Sender) { EditExit(Sender); });
    editor->SetOnKeyDown(
        [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { EditKeyDown(Sender, Key, Shift); });
    editor->SetOnChange([this](TObject* Sender) { EditChange(Sender); });
    editor->SetOnKeyUp(
        [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { EditKeyUp(Sender, Key, Shift); });
    // A handler of the clearing may have deleted the section.
    if (FSections->IndexOfSection(Section) < 0) return;

    TClWideStrings* items = editor->GetItems();
    items->Clear();
    TStringList* history = Section->GetLookupHistory();
    for (int32_t i = 0; i < history->GetCount(); ++i)
        items->Add(Codepages::AnsiToWide(history->Get(i)));
    FParts.Set(KELVOR_PART(State.Lookup.Section), Section, "ShowLookup", pcNone);

    TRect r = GetSectionRect(Section->GetIndex());
    Types::OffsetRect(r, GetLeft(), GetTop());
    if (Section != FParts.State().Scroll.LockedSection)
        Types::OffsetRect(r, -FParts.State().Scroll.LeftPos, 0);
    editor->SetBoundsRect(r);
    // The editor's font is the header's, two pixels smaller.
    editor->GetFont()->Assign(GetFont());
    int32_t height = GetFont()->GetHeight();
    editor->GetFont()->SetHeight(height < 0 ? height + 2 : height - 2);
    editor->SetHeight(std::max(editor->GetHeight(), r.Height() - 2));

    FParts.Set(KELVOR_PART(State.Lookup.Shown), true, "ShowLookup", pcNone);
    editor->SetVisible(true);
    FParts.Set(KELVOR_PART(State.Lookup.FocusBefore), Windows::GetFocus(), "ShowLookup", pcNone);
    if (editor->CanFocus()) editor->SetFocus();
}

void TCustomClHeader::EditChange(TObject*) {
    if (FParts.State().Lookup.ChangeGuard || !FParts.State().Lookup.Editor) return;
    WideString wide = FParts.State().Lookup.Editor->GetText();
    AnsiString text = Codepages::WideToAnsi(wide);
    AnsiString asked = text;
    DoSectionLookupEvent(FParts.State().Lookup.Section, text);
    if (text == asked || !FParts.State().Lookup.Editor) return;
    // The program's text replaces the typed one without a second report.
    const auto guard = FParts.Hold(KELVOR_PART(State.Lookup.ChangeGuard), true, "EditChange");
    FParts.State().Lookup.Editor->SetText(Codepages::AnsiToWide(text));
}

void TCustomClHeader::EditKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
    if (!NoShiftKeys(Shift)) return;
    if (Key == VK_RETURN) {
        Key = 0;
        FinishLookup(true);
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        FinishLookup(false);
    }
}

void TCustomClHeader::EditKeyUp(TObject*, uint16_t& Key, TShiftState Shift) {
    if (NoShiftKeys(Shift) && (Key == VK_RETURN || Key == VK_ESCAPE)) Key = 0;
}

void TCustomClHeader::EditExit(TObject*) {
    if (FParts.State().Lookup.Shown) FinishLookup(false);
}

void TCustomClHeader::CloseLookup() {
    if (FParts.State().Lookup.Shown) FinishLookup(false);
}

void TCustomClHeader::FinishLookup(bool Accepted) {
    if (!FParts.State().Lookup.Shown || !FParts.State().Lookup.Editor) return;
    FParts.Set(KELVOR_PART(State.Lookup.Shown), false, "FinishLookup", pcNone);
    TClHeaderSection* section = FParts.State().Lookup.Section;
    AnsiString text = Codepages::WideToAnsi(FParts.State().Lookup.Editor->GetText());
    if (!Accepted) FParts.State().Lookup.Editor->SetVisible(false);
    DoSectionLookupDoneEvent(section, text, Accepted);
    // A handler may have deleted the section.
    if (Accepted && section && FSections->IndexOfSection(section) >= 0) {
        TStringList* history = section->GetLookupHistory();
        for (int32_t i = 0; i < history->GetCount(); ++i)
            if (Sysutils::AnsiSameText(history->Get(i), text)) {
                history->Delete(i);
                break;
            }
        history->Insert(0, text);
    }
    if (FParts.State().Lookup.Editor) FParts.State().Lookup.Editor->SetVisible(false);
    // The window that had the focus may be gone: then the focus stays where it is.
    if (HWND before = FParts.State().Lookup.FocusBefore; before && Windows::IsWindow(before))
        Windows::SetFocus(before);
    FParts.Set(KELVOR_PART(State.Lookup.FocusBefore), nullptr, "FinishLookup", pcNone);
}

void TCustomClHeader::FreeLookupEditor() {
    TClComboBox* editor = FParts.State().Lookup.Editor;
    FParts.Set(KELVOR_PART(State.Lookup), TClHeaderLookupState{}, "FreeLookupEditor", pcNone);
    if (editor) {
        editor->RemoveFreeNotification(this);
        delete editor;
    }
}

void TCustomClHeader::DoSectionLookupEvent(TClHeaderSection* Section, AnsiString& Text) {
    FParts.Fire(FParts.Events().OnHeaderLookup, "OnHeaderLookup", this, Section, Text);
}

void TCustomClHeader::DoSectionLookupDoneEvent(TClHeaderSection* Section, const AnsiString& Text,
                                               bool Accepted) {
    FParts.Fire(FParts.Events().OnHeaderLookupDone, "OnHeaderLookupDone", this, Section, Text, Accepted);
}
