// Kelvor styled-text memo: the control's construction and destruction, its properties, and access to
// its text and selection.
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"

#include "platform/gui/menus.h"

#include <algorithm>
#include <cstring>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// Number of living memos: the constructor raises it and the destructor lowers it. A constructor
// that finds it at zero registers the cursors, so that happens again when a memo is made after the
// last one has gone.
int32_t GMemoCount = 0;

// The word separators of a new memo: TAB, LF, CR, blank and $ % & , . / : ; < = >.
TpmCharSet DefaultDelimiters() {
    TpmCharSet s;
    for (uint8_t c : {9, 10, 13, 32, 36, 37, 38, 44, 46, 47, 58, 59, 60, 61, 62})
        s.Include(c);
    return s;
}

// The memo's pens publish the colour and style the memo gives them as their defaults, so that a pen
// left as made is not written and one set to the framework's black solid pen is.
class TMemoPen : public TPen {
public:
    // Info is kept by reference and must outlive the pen. RedPenInfo and LinePenInfo meet this by
    // handing out function-local statics.
    explicit TMemoPen(const TClassInfo& Info) : FInfo(Info) {}
    // Returning the memo's own table in place of TPen's is what makes the changed defaults count
    // for this pen.
    const TClassInfo* ClassInfo() const override { return &FInfo; }

private:
    const TClassInfo& FInfo;
};

// The end-of-text mark and the wavy underline: red.
const TClassInfo& RedPenInfo() {
    // Built on the first call and shared by the pens of later memos. The default has to equal the
    // colour the constructor passes to its pen helper, 255 in both places, or a pen left as made
    // would no longer match its default.
    static const TClassInfo info("TStyleMemoRedPen", Classes::FindClass("TPen"),
                                 {KELVOR_PROPERTY(TPen, Color).SetDefault(255)});
    return info;
}

// The right line: grey and dotted.
const TClassInfo& LinePenInfo() {
    // Both defaults have partners in the constructor, clGray through the pen helper and psDot
    // through SetStyle. Change them together.
    static const TClassInfo info(
        "TStyleMemoLinePen", Classes::FindClass("TPen"),
        {KELVOR_PROPERTY(TPen, Color).SetDefault(clGray), KELVOR_PROPERTY(TPen, Style).SetDefault(psDot)});
    return info;
}

} // namespace

KELVOR_ENUM_TYPEINFO(TStyleMemoOption, "pmoKeepColumnPos", "pmoPutExtraSpaces", "pmoWrapCaret",
                     "pmoInsertKeyActive", "pmoWideOverwriteCaret", "pmoLargeWordSelect", "pmoAutoScrollBars",
                     "pmoNoDragnDrop", "pmoAutoIndent", "pmoBackIndent", "pmoWindowsSelColors",
                     "pmoFullLineSelect", "pmoDiscardTrailingSpaces", "pmoNoFineScroll", "pmoNoLineSelection",
                     "pmoNoDefaultPopup", "pmoBlockSelection", "pmoAutoLineBreak", "pmoPlainClipboard",
                     "pmoPersistentBlocks", "pmoNoOverwriteBlocks", "pmoSmartTabs", "pmoKeepParBackgnd")
KELVOR_ENUM_TYPEINFO(TpmUpdateMode, "umImmediate", "umOnNeed", "umBackground")
KELVOR_ENUM_TYPEINFO(TpmUpperCase, "pmuAscii", "pmuAnsi", "pmuUserDefined")
KELVOR_ENUM_TYPEINFO(TStyleLineBreak, "pbCRLF", "pbLFCR", "pbCR", "pbLF")
KELVOR_ENUM_TYPEINFO(TpmNonPrintChar, "pmNPSpace", "pmNPTab", "pmNPReturn")

int32_t Stylememo::MemoCount() {
    return GMemoCount;
}

// The published properties with their defaults. A default here sets nothing in the memo; it states
// the value that need not be written. It must therefore agree with what a new memo holds, or a
// property left as made would read back differently.
const TClassInfo& TStyleMemo::ClassTypeInfo() {
    using TypInfo::Property;
    // Properties named through Property are tied to an explicit getter and setter, some of which
    // have names unlike the property, such as setHBColor for HighlightBackgnd. The default of
    // Options is turned into bits because a set is compared here as an integer.
    static const TClassInfo info(
        "TStyleMemo", &TCustomControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(TStyleMemo, Alignment).SetDefault(taLeftJustify),
         KELVOR_PROPERTY(TStyleMemo, BorderStyle).SetDefault(bsSingle),
         KELVOR_PROPERTY(TStyleMemo, HideSelection).SetDefault(1), KELVOR_PROPERTY(TStyleMemo, Lines),
         KELVOR_PROPERTY(TStyleMemo, ScrollBars).SetDefault(ssVertical),
         KELVOR_PROPERTY(TStyleMemo, WantTabs).SetDefault(1),
         KELVOR_PROPERTY(TStyleMemo, WordWrap).SetDefault(1),
         Property("AltFont", &TStyleMemo::GetAltFont, &TStyleMemo::setAltFont),
         KELVOR_PROPERTY(TStyleMemo, ApplyKeyWords).SetDefault(1),
         KELVOR_PROPERTY(TStyleMemo, ApplyStartStopKeys).SetDefault(1),
         Property("Keywords", &TStyleMemo::GetKeywords, &TStyleMemo::SetKeywords),
         Property("StartStopKeys", &TStyleMemo::GetStartStopKeys, &TStyleMemo::SetStartStopKeys),
         Property("Highlighter", &TStyleMemo::GetHighlighter, &TStyleMemo::SetHighlighter),
         KELVOR_PROPERTY(TStyleMemo, BackgroundBmp),
         Property("CaretWidth", &TStyleMemo::GetCaretWidthProp, &TStyleMemo::SetCaretWidth).SetDefault(1),
         Property("CollapseHandler", &TStyleMemo::GetCollapseHandler, &TStyleMemo::setCollpsHandler),
         KELVOR_PROPERTY(TStyleMemo, ColumnWrap).SetDefault(0),
         KELVOR_PROPERTY(TStyleMemo, DisplayOnly).SetDefault(0),
         KELVOR_PROPERTY(TStyleMemo, EnableHotKeys).SetDefault(1), KELVOR_PROPERTY(TStyleMemo, EndOfTextMark),
         Property("HighlightBackgnd", &TStyleMemo::GetHighlightBackgnd, &TStyleMemo::setHBColor)
             .SetDefault(clWindow),
         Property("HighlightColor", &TStyleMemo::GetHighlightColor, &TStyleMemo::setHTColor).SetDefault(255),
         KELVOR_PROPERTY(TStyleMemo, Justified).SetDefault(0),
         KELVOR_PROPERTY(TStyleMemo, LeftMargin).SetDefault(8),
         KELVOR_PROPERTY(TStyleMemo, LineBreak).SetDefault(pbCRLF),
         Property("LineHeight", &TStyleMemo::GetLineHeightProp, &TStyleMemo::setLineHeight).SetDefault(0),
         KELVOR_PROPERTY(TStyleMemo, MouseWheelFactor).SetDefault(-1),
         KELVOR_PROPERTY(TStyleMemo, NullReplacement).SetDefault(0),
         KELVOR_PROPERTY(TStyleMemo, Options)
             .SetDefault(
                 static_cast<int32_t>(TStyleMemoOptions{pmoPutExtraSpaces, pmoWrapCaret, pmoInsertKeyActive,
                                                        pmoWideOverwriteCaret, pmoAutoScrollBars}
                                          .ToBits())),
         KELVOR_PROPERTY(TStyleMemo, Overwrite).SetDefault(0),
         KELVOR_PROPERTY(TStyleMemo, PassOverCodes).SetDefault(1),
         KELVOR_PROPERTY(TStyleMemo, ProgressInterval).SetDefault(300),
         KELVOR_PROPERTY(TStyleMemo, ReadOnly).SetDefault(0), KELVOR_PROPERTY(TStyleMemo, RightLinePen),
         KELVOR_PROPERTY(TStyleMemo, RightLinePos).SetDefault(0),
         KELVOR_PROPERTY(TStyleMemo, RightMargin).SetDefault(8),
         KELVOR_PROPERTY(TStyleMemo, ScrollTime).SetDefault(300),
         Property("SelBackColor", &TStyleMemo::GetSelBackColor, &TStyleMemo::setSelBackColor)
             .SetDefault(clHighlight),
         Property("SelTextColor", &TStyleMemo::GetSelTextColor, &TStyleMemo::setSelTextColor)
             .SetDefault(clHighlightText),
         KELVOR_PROPERTY(TStyleMemo, Separators),
         KELVOR_PROPERTY(TStyleMemo, ShowEndParSelected).SetDefault(1),
         KELVOR_PROPERTY(TStyleMemo, ShowNonPrintChars).SetDefault(0),
         KELVOR_PROPERTY(TStyleMemo, SpecUnderline), KELVOR_PROPERTY(TStyleMemo, StaticFormat).SetDefault(0),
         KELVOR_PROPERTY(TStyleMemo, TabStops).SetDefault(8),
         Property("UndoMaxSpace", &TStyleMemo::GetUndoMaxSpace, &TStyleMemo::setUndoMaxSpace)
             .SetDefault(4194304),
         Property("UndoMaxLevel", &TStyleMemo::GetUndoMaxLevel, &TStyleMemo::setUndoMaxLevel)
             .SetDefault(65536),
         KELVOR_PROPERTY(TStyleMemo, UpperCaseType).SetDefault(pmuAscii),
         Property("UpdateMode", &TStyleMemo::GetUpdateMode, &TStyleMemo::setUpdateMode)
             .SetDefault(umBackground),
         KELVOR_PROPERTY(TStyleMemo, Version).SetStored(false), KELVOR_PROPERTY(TStyleMemo, WordWrapChars),
         // The control's own defaults of inherited properties (the constructor sets them), so that a
         // memo streamed with the framework's values reads them back.
         KELVOR_PROPERTY(TStyleMemo, ParentColor).SetDefault(0),
         KELVOR_PROPERTY(TStyleMemo, ParentFont).SetDefault(0),
         KELVOR_PROPERTY(TStyleMemo, Cursor).SetDefault(crIBeam),
         KELVOR_PROPERTY(TStyleMemo, TabStop).SetDefault(1)},
        TypInfo::ComponentFactory<TStyleMemo>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool StyleMemoRegistered =
    (Classes::RegisterClass(TStyleMemo::ClassTypeInfo()), true);

// Maps window and control messages to the memo's handlers. The table of TCustomControl is chained
// in, so messages without an entry here are still looked up there.
const TMessageTable& TStyleMemo::ClassMessages() {
    static const TMessageTable t(
        &TCustomControl::ClassMessages(),
        {KELVOR_ON(PM_UPDATEBKG, TStyleMemo::PMUpdateBkg), KELVOR_ON(WM_CUT, TStyleMemo::WMCut),
         KELVOR_ON(WM_COPY, TStyleMemo::WMCopy), KELVOR_ON(WM_PASTE, TStyleMemo::WMPaste),
         KELVOR_ON(WM_UNDO, TStyleMemo::WMUndo), KELVOR_ON(WM_SETFOCUS, TStyleMemo::WMSetFocus),
         KELVOR_ON(WM_KILLFOCUS, TStyleMemo::WMKillFocus), KELVOR_ON(WM_VSCROLL, TStyleMemo::WMVSCROLL),
         KELVOR_ON(WM_HSCROLL, TStyleMemo::WMHSCROLL), KELVOR_ON(WM_TIMER, TStyleMemo::WMTimer),
         KELVOR_ON(CM_FONTCHANGED, TStyleMemo::CMFontChanged), KELVOR_ON(WM_PAINT, TStyleMemo::WMPaint),
         KELVOR_ON(WM_ERASEBKGND, TStyleMemo::WMEraseBkgnd),
         KELVOR_ON(WM_GETDLGCODE, TStyleMemo::WMGetDlgCode), KELVOR_ON(WM_SETCURSOR, TStyleMemo::WMSetCursor),
         KELVOR_ON(CM_CTL3DCHANGED, TStyleMemo::CMCtl3Dchanged)});
    return t;
}

// ---------------------------------------------------------------------------------------------------
// Construction and destruction

TStyleMemo::TStyleMemo(TComponent* AOwner) : TCustomControl(AOwner) {
    // The picture exists before its handler is attached and is later changed by Assign, so the
    // handler stays in force for the memo's whole life.
    FObjects.BackgroundBmp = std::make_unique<TPicture>();
    FObjects.BackgroundBmp->SetOnChange([this](TObject* Sender) { BackgroundChange(Sender); });
    // Makes a new navigator bound to this memo at each call. The navigators are handed over as raw
    // pointers.
    auto nav = [this]() { return new TStyleNavigator(static_cast<TStyleMemoModel*>(this)); };
    FParts.Set(KELVOR_PART(State.Nav.Top), nav(), "TStyleMemo", pcNone);
    FParts.Set(KELVOR_PART(State.Nav.SelStart), nav(), "TStyleMemo", pcNone);
    FParts.Set(KELVOR_PART(State.Nav.SelEnd), nav(), "TStyleMemo", pcNone);
    // The caret is not a navigator of its own but a second pointer to one of the others. It starts
    // on SelStart; setSelLength may turn it to SelEnd and MoveCp to FreeCaret. Moving through it
    // therefore moves that navigator too.
    FParts.Set(KELVOR_PART(State.Nav.Caret), FParts.State().Nav.SelStart, "TStyleMemo", pcNone);
    FParts.Set(KELVOR_PART(State.Nav.FreeCaret), nav(), "TStyleMemo", pcNone);
    // Scratch navigators for lookups. In this unit Work[0] serves reads by text position and
    // Work[1] serves NavOnLine, so a line lookup is not upset by a text read.
    FParts.Mutate("TStyleMemo", pcNone, [&](auto& p) {
        for (TStyleNavigator*& w : p.State.Nav.Work)
            w = nav();
    });
    FParts.Set(KELVOR_PART(State.Nav.Mouse), nav(), "TStyleMemo", pcNone);
    // These navigators are made unbound and get their memo by SetMemo, and unlike those above they
    // are owned by FScan through unique_ptr.
    for (auto& n : FScan.Navs) {
        n = std::make_unique<TStyleNavigator>();
        n->SetMemo(this);
    }
    FObjects.Keywords = std::make_unique<TKeywordList>();
    FObjects.StartStopKeys = std::make_unique<TStartStopKeyList>();
    // Makes a pen that reports its changes to ETPenChange. The colour is set before the handler is
    // attached, so making a pen does not count as a change.
    auto pen = [this](const TClassInfo& Info, TColor Color) {
        std::unique_ptr<TPen> p = std::make_unique<TMemoPen>(Info);
        p->SetColor(Color);
        p->SetOnChange([this](TObject* Sender) { ETPenChange(Sender); });
        return p;
    };
    FObjects.EndOfTextMark = pen(RedPenInfo(), 255);
    FObjects.RightLinePen = pen(LinePenInfo(), clGray);
    // The handler is already attached here, so this arrives in ETPenChange. It must follow the
    // assignment to RightLinePen, by which ETPenChange recognises the sender.
    FObjects.RightLinePen->SetStyle(psDot);
    FObjects.SpecUnderline = pen(RedPenInfo(), 255);
    FObjects.ParaStrings = std::make_unique<TStyleParaStrings>(this);
    FObjects.Lines = std::make_unique<TStyleLinesStrings>(this);
    FObjects.LinesList = std::make_unique<TLinesList>();
    FObjects.AltFont = std::make_unique<TFont>();
    // A changed alternative font can alter text widths, so it leads to AltFontChanged and not to a
    // mere repaint as the pens do.
    FObjects.AltFont->SetOnChange([this](TObject*) { AltFontChanged(); });
    // Written straight into the options, without setDelimiters, since there are no prepared keys
    // to reset yet. The default set already holds 10 and 13, which setDelimiters would add.
    FParts.Set(KELVOR_PART(Options.Settings.Delimiters), DefaultDelimiters(), "TStyleMemo", pcNone);
    // The post-increment compares the count from before this memo, so the test holds for the first
    // living memo and fails for a second one.
    if (GMemoCount++ == 0) RegisterCursors();

    // The cursor, ParentColor, ParentFont and TabStop values set from here on are repeated as
    // defaults in ClassTypeInfo. A change on one side needs the same change on the other.
    SetCursor(crIBeam);
    TControlStyle style{csCaptureMouse, csClickEvents, csDoubleClicks, csReplicatable};
    if (!Controls::NewStyleControls) style.Include(csFramed);
    SetControlStyle(style);
    // The position is kept as inherited and the size becomes 100 by 60.
    SetBounds(GetLeft(), GetTop(), 100, 60);
    SetParentColor(false);
    SetColor(clWindow);
    SetParentFont(false);
    GetFont()->SetName("Arial");
    SetTabStop(true);
}

// Takes the memo apart in a fixed order: first the ties to the collapse handler and highlighter,
// which know this memo, then the window, then the formatting, and last the text, cache and undo
// data that the earlier steps may still use.
TStyleMemo::~TStyleMemo() {
    // A memo freed by a handler of one of its own messages: the window procedure must not touch it after.
    if (FDispatch.Depth > 0) Stylememo::NoteDestroyedInMessage(this);
    // Passing null makes the setter detach the memo from the handler and withdraw the free
    // notification, so the handler is not left attached to a memo that is gone.
    setCollpsHandler(nullptr);
    // In design mode this setter applies the keywords again when there was a highlighter, which
    // needs the text intact. It must stay ahead of the paragraph cleanup.
    SetHighlighter(nullptr);
    // The window goes while the memo is whole (its focus and caret handling still runs).
    DestroyHandle();
    // Formatting is stopped before the paragraphs are released, since it works on them.
    StopFormatThread();
    FParagraphs->CleanUp();
    // Leaves one empty paragraph in the list, so that a lookup of paragraph 0 during the remaining
    // teardown still finds a record.
    FParagraphs->AddEmpty();
    FParts.LayingOutPart().UpperCache = TUpperCache{};
    ClearUndo();
    --GMemoCount;
    // Set directly and not through setSelLength, which would move navigators and ask for
    // repainting.
    FParts.Set(KELVOR_PART(State.Sel.Length), 0, "~TStyleMemo", pcNone);
}

// Finishes what the setters put off while the form was being read: SetWordWrapChars skips its
// reformat during reading, and SetHighlighter does not apply keywords during loading.
void TStyleMemo::Loaded() {
    TCustomControl::Loaded();
    // Text that came from the form is the starting state, so filling it in must not be left as a
    // step the user can undo.
    ClearUndo();
    // One of the two passes is enough: with keywords active the text is analysed again, otherwise
    // it is just laid out anew.
    if (KeywordsActive())
        ReApplyKeywords();
    else
        Reformat();
}

// Drops the memo's pointers to components that are being removed. The setters ask for these calls
// with FreeNotification. The three tests are separate, so a component is checked against each
// role.
void TStyleMemo::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent != nullptr && AComponent == FObjects.CollapseHandler) {
        // The fields are cleared directly. The setter would call AttachMemo on the handler, whose
        // own part may already be destroyed when this notice arrives.
        FObjects.CollapseIntf = nullptr;
        FObjects.CollapseHandler = nullptr;
    }
    if (Operation == opRemove && AComponent != nullptr && AComponent == FObjects.InternalPopup)
        FObjects.InternalPopup = nullptr;
    // Here the setter does the work, so the memo is also taken off the highlighter's list and, in
    // design mode outside loading, the keywords are applied again without it.
    if (Operation == opRemove && AComponent != nullptr && AComponent == FObjects.Highlighter)
        SetHighlighter(nullptr);
    TCustomControl::Notification(AComponent, Operation);
}

// The picture affects painting and not the layout, so a repaint is enough and no line is measured
// again.
void TStyleMemo::BackgroundChange(TObject*) {
    Invalidate();
}

// Finds out which pen changed by comparing addresses; a sender that is neither of the two tested
// pens is taken for the end-of-text mark. A fourth pen with this handler would need a test of its
// own.
void TStyleMemo::ETPenChange(TObject* Sender) {
    // Marked here, where every change of a pen arrives, under the setter of that pen.
    const char* what = Sender == FObjects.RightLinePen.get()    ? "SetRightLinePen"
                       : Sender == FObjects.SpecUnderline.get() ? "SetSpecUnderline"
                                                                : "SetEndOfTextMark";
    // The repaint is requested here, which is why the three pen setters pass pcNone and merely
    // call Assign.
    FParts.Changed(what, pcPaint);
}

// ---------------------------------------------------------------------------------------------------
// Text

void TStyleMemo::SetLines(TStrings* Value) {
    // The contents are copied into the memo's own Lines object. Value stays with the caller, and
    // the object that is bound to this memo is not replaced.
    FObjects.Lines->Assign(Value);
}

// Copies the text from its start and returns the count the navigator reports. One place of the
// buffer is held back for the closing zero: with 10 characters of text and a BufSize of 4, at most
// 3 are asked for.
int32_t TStyleMemo::GetTextBuf(char* Buffer, int32_t BufSize) {
    if (Buffer == nullptr || BufSize <= 0) return 0;
    TStyleNavigator* w = FParts.State().Nav.Work[0];
    w->SetPos(0);
    return w->GetTextBuf(Buffer, std::min(getCharCount(), BufSize - 1));
}

// Replaces the whole text as an edit: everything is selected, the selection is overwritten and the
// caret goes to the start. Buffer takes the same path as text put in over a selection.
void TStyleMemo::SetTextBuf(const char* Buffer) {
    SelectAll();
    SetSelTextBuf(Buffer);
    setSelStart(0);
    // Inside an update bracket the view is left where it is.
    if (FUpdateCount == 0) setTopOrigin(0);
}

void TStyleMemo::Clear() {
    SetTextBuf("");
}

AnsiString TStyleMemo::GetTextContent() {
    return GetTextPart(0, getCharCount());
}

// The value is passed as a C string, so text after an embedded zero character is not taken over.
void TStyleMemo::setTextContent(const AnsiString& Value) {
    SetTextBuf(Value.c_str());
}

// Returns the characters from StartPos up to but not including EndPos. Both ends are first brought
// into the text, and an empty or reversed range gives an empty string.
AnsiString TStyleMemo::GetTextPart(int32_t StartPos, int32_t EndPos) {
    StartPos = std::max(StartPos, 0);
    EndPos = std::min(EndPos, getCharCount());
    if (StartPos >= EndPos) return AnsiString();
    // One character more than needed is reserved for the closing zero of GetTextBuf, and the
    // resize then cuts to the count delivered. For 3 to 8 the string starts with 6 places, 5
    // characters are requested, and 5 remain if all are delivered.
    AnsiString s(static_cast<size_t>(EndPos - StartPos) + 1, '\0');
    TStyleNavigator* w = FParts.State().Nav.Work[0];
    w->SetPos(StartPos);
    s.resize(static_cast<size_t>(w->GetTextBuf(s.data(), EndPos - StartPos)));
    return s;
}

// Like GetTextPart, but the caller owns a zero-terminated buffer. An empty range is told apart
// from a reversed one: 5 to 5 gives a buffer holding just the zero, whereas 20 to 30 in a text of
// 10 characters becomes 20 to 10 and gives null.
std::unique_ptr<char[]> TStyleMemo::GetTextPartBuf(int32_t StartPos, int32_t EndPos) {
    StartPos = std::max(StartPos, 0);
    EndPos = std::min(EndPos, getCharCount());
    if (EndPos < StartPos) return nullptr;
    auto buf = std::make_unique<char[]>(static_cast<size_t>(EndPos - StartPos) + 1);
    TStyleNavigator* w = FParts.State().Nav.Work[0];
    w->SetPos(StartPos);
    w->GetTextBuf(buf.get(), EndPos - StartPos);
    return buf;
}

// Moves Work[0], so a position that a caller had set in that navigator is lost.
char TStyleMemo::getChar(int32_t Pos) {
    TStyleNavigator* w = FParts.State().Nav.Work[0];
    w->SetPos(Pos);
    return w->GetText();
}

// Word limits follow the separators in force at the moment of the call, so the same caret position
// can give another word after setDelimiters.
AnsiString TStyleMemo::getCurrentWord() {
    return FParts.State().Nav.Caret->GetWord(FParts.Options().Settings.Delimiters);
}

// Returns the shared navigator Work[1] set to the start of a visible line. The next call moves the
// same navigator, so take what is needed from it before then. The layout has to come first,
// because line numbers depend on how the text before the line was broken.
TStyleNavigator* TStyleMemo::NavOnLine(int32_t Line) {
    EnsureLayout(TLayoutRange::Line(Line));
    TStyleNavigator* w = FParts.State().Nav.Work[1];
    w->SetLineNb(Line);
    return w;
}

// Where lines and paragraphs coincide the paragraph count answers without any layout. Otherwise
// NavOnLine is called for its side effect: it lays out as far as this line, so that VisibleLines
// can be compared with it.
bool TStyleMemo::LineExists(int32_t Line) {
    if (Line < 0) return false;
    if (OneLinePerPar()) return Line < GetParCount();
    NavOnLine(Line);
    return Line < FParagraphs->VisibleLines;
}

// A missing line and an empty line both give an empty string; callers that must tell them apart
// can use LineExists or getLinesBuf.
AnsiString TStyleMemo::getLineString(int32_t Line) {
    if (!LineExists(Line)) return AnsiString();
    TStyleNavigator* w = NavOnLine(Line);
    return OneLinePerPar() ? getParString(w->GetParNb()) : w->GetLine();
}

// Null means that the line does not exist, while an existing empty line gives a buffer with just
// the closing zero. The extra byte in the copy is that zero.
std::unique_ptr<char[]> TStyleMemo::getLinesBuf(int32_t Line) {
    if (!LineExists(Line)) return nullptr;
    AnsiString s = getLineString(Line);
    auto buf = std::make_unique<char[]>(s.size() + 1);
    std::memcpy(buf.get(), s.c_str(), s.size() + 1);
    return buf;
}

// The text is taken by the paragraph's recorded length and not by searching for a zero.
AnsiString TStyleMemo::getParString(int32_t Par) {
    const ParInfo* p = FParagraphs->getParPointers(Par);
    const int32_t len = GetParLength(p);
    return len > 0 ? AnsiString(p->ParText, static_cast<size_t>(len)) : AnsiString();
}

void TStyleMemo::setParString(int32_t Par, const AnsiString& Value) {
    setParsBuf(Par, Value.c_str());
}

std::unique_ptr<char[]> TStyleMemo::getParsBuf(int32_t Par) {
    AnsiString s = getParString(Par);
    auto buf = std::make_unique<char[]>(s.size() + 1);
    std::memcpy(buf.get(), s.c_str(), s.size() + 1);
    return buf;
}

// Replaces one paragraph by selecting it and writing over the selection, then puts the user's
// caret and selection back. A number past the end is reached by adding empty paragraphs.
void TStyleMemo::setParsBuf(int32_t Par, const char* Buffer) {
    if (Par < 0) throw ERangeError("List index out of bounds");
    const int32_t p0 = getSelPar();
    // When the caret stands in the paragraph to be replaced it goes to that paragraph's start,
    // since its old place may no longer exist. This must come before s and l are read: setSelStart
    // drops the selection, so l is then 0.
    if (Par == p0 && Par < GetParCount()) setSelStart(getParsOffset(Par));
    int32_t s = getSelStart();
    const int32_t l = FParts.State().Sel.Length;
    // A paragraph still to be added counts as length 0.
    int32_t oldLen = Par < GetParCount() ? GetParLength(FParagraphs->getParPointers(Par)) : 0;
    {
        // The bracket joins the added line breaks and the replacement into one update, so
        // modifications are not processed after each step.
        TUpdateBracket bracket(this);
        // With 2 paragraphs and Par 4 the loop runs three times, until the count is 5 and index 4
        // exists.
        while (Par >= GetParCount()) {
            setSelStart(getCharCount());
            setSelText("\r\n");
        }
        // Looked up after the loop, because the appended breaks change the paragraph list.
        const ParInfo* p = FParagraphs->getParPointers(Par);
        setSelStart(p->StartPos);
        setSelLength(GetParLength(p));
        SetSelTextBuf(Buffer);
    }
    // An earlier paragraph shifts the caret by its change in length. With the caret at 50 in a
    // later paragraph, replacing 10 characters by 13 puts it back at 53.
    if (Par < p0) s += GetParLength(FParagraphs->getParPointers(Par)) - oldLen;
    setSelStart(s);
    // The saved length keeps its sign, so the caret returns to the same end of the selection. When
    // the caret was in the replaced paragraph no selection is restored.
    if (Par != p0) setSelLength(l);
}

// Hands out the paragraph's own text pointer and not a copy, unlike getParsBuf. It must not be
// freed by the caller, nor kept across a change to the text.
const char* TStyleMemo::getParBuffers(int32_t Par) {
    return FParagraphs->getParPointers(Par)->ParText;
}

int32_t TStyleMemo::getParsOffset(int32_t Par) {
    return FParagraphs->getParPointers(Par)->StartPos;
}

int32_t TStyleMemo::GetParFromOffset(int32_t Pos) {
    TStyleNavigator* w = FParts.State().Nav.Work[0];
    w->SetPos(Pos);
    return w->GetParNb();
}

TColor TStyleMemo::getParBackgnd(int32_t Par) {
    return pmsGetParBackgnd(FParagraphs->getParPointers(Par));
}

TColor TStyleMemo::getParForegnd(int32_t Par) {
    return pmsGetParForegnd(FParagraphs->getParPointers(Par));
}

// The colour is stored with the paragraph and does not influence line breaks, so repainting its
// visible lines is enough.
void TStyleMemo::setParBackgnd(int32_t Par, TColor Color) {
    FParts.Mutate("setParBackgnd", pcNone, [&] {
        ParInfo* p = FParagraphs->getParPointers(Par);
        pmsSetParBackgnd(p, Color);
        if (HasWindow())
            InvalidateLines(p->FirstLine, p->FirstLine + Stylememo::GetVisibleLineCount(p) - 1, false);
    });
}

void TStyleMemo::setParForegnd(int32_t Par, TColor Color) {
    FParts.Mutate("setParForegnd", pcNone, [&] {
        ParInfo* p = FParagraphs->getParPointers(Par);
        pmsSetParForegnd(p, Color);
        if (HasWindow())
            InvalidateLines(p->FirstLine, p->FirstLine + Stylememo::GetVisibleLineCount(p) - 1, false);
    });
}

// The stored flag has the opposite sense: a paragraph without pmpNoWrap may be wrapped.
bool TStyleMemo::getParWrapable(int32_t Par) {
    return !HasState(FParagraphs->getParPointers(Par), pmpNoWrap);
}

void TStyleMemo::setParWrapable(int32_t Par, bool Value) {
    FParts.Mutate("setParWrapable", pcNone, [&] {
        ParInfo* p = FParagraphs->getParPointers(Par);
        // The flag is the negation of Value, so being unequal means the paragraph is already as
        // wanted. With Value true and pmpNoWrap clear, false differs from true and the method
        // returns.
        if (HasState(p, pmpNoWrap) != Value) return;
        if (Value)
            ExcludeState(p, pmpNoWrap);
        else
            IncludeState(p, pmpNoWrap);
        // Without word wrap the flag has no effect on the present layout. It is kept for the
        // Reformat that SetWordWrap makes.
        if (!FFormat.WordWrap) return;
        // Clearing pmpFormatted marks the layout as stale, and ExtendMods enters the paragraph
        // among the modifications to process. Inside an update bracket that processing is left to
        // the outermost EndUpdate.
        ExcludeState(p, pmpFormatted);
        FParagraphs->ExtendMods(Par, 0, Par);
        if (FUpdateCount == 0) EndModifications();
    });
}

// ---------------------------------------------------------------------------------------------------
// Selection and caret

int32_t TStyleMemo::CaretPos() {
    // Gives the fixed end of the selection, told by the sign of Length: the upper end when
    // negative, otherwise the lower. Nav.Caret is not asked, since after MoveCp it may stand away
    // from the selection.
    return FParts.State().Sel.Length < 0 ? FParts.State().Nav.SelEnd->GetPos()
                                         : FParts.State().Nav.SelStart->GetPos();
}

// With one line per paragraph the paragraph number already is the line number, which saves the
// lookup of the visible line.
int32_t TStyleMemo::LineOf(TStyleNavigator* Nav) {
    return OneLinePerPar() ? Nav->GetParNb() : Nav->getVisibleLineNumber();
}

// This is the caret's position and not always the lower end. For a selection from 5 to 10 with a
// negative length it gives 10, and after MoveCp it gives the free caret's place.
int32_t TStyleMemo::getSelStart() {
    return FParts.State().Nav.Caret->GetPos();
}

// Collapses the selection to one place and ends the free caret, because Caret points to SelStart
// again.
void TStyleMemo::setSelStart(int32_t Value) {
    FParts.Mutate("setSelStart", pcNone, [&](auto& parts) {
        // Dropping the old selection comes first, while its ends are still known, so that its
        // lines are repainted.
        setSelLength(0);
        // Blanks remembered for a column past the line end belong to the old place, as does the
        // kept horizontal position. Left in force, they would be applied at the new one.
        parts.State.Sel.PadSpaces.clear();
        parts.State.Sel.KeepX = NoKeepX;
        Value = std::clamp(Value, 0, getCharCount());
        parts.State.Nav.SelStart->SetPos(Value);
        parts.State.Nav.SelEnd->Assign(parts.State.Nav.SelStart);
        parts.State.Nav.Caret = parts.State.Nav.SelStart;
        parts.State.Sel.Moved = true;
        if (HasWindow()) UpdateCaret();
    });
}

// Stretches the selection from its fixed end, the sign giving the direction. From position 10 a
// Value of 5 selects 10 to 15 with the caret on SelStart, and -5 selects 5 to 10 with the caret on
// SelEnd.
void TStyleMemo::setSelLength(int32_t Value) {
    FParts.Mutate("setSelLength", pcNone, [&](auto& parts) {
        // Cleared ahead of the early return, so asking for the present length still turns a column
        // block into an ordinary selection.
        parts.State.Sel.ColumnBlock = false;
        if (Value == parts.State.Sel.Length) return;
        parts.State.Sel.Moved = true;
        // Read before Length and the navigators change, because CaretPos depends on the old sign.
        const int32_t c = CaretPos();
        // Keeps the far end inside the text: at position 10 of 12 characters a Value of 5 becomes
        // 2, and -15 becomes -10.
        Value = std::clamp(Value, -c, getCharCount() - c);
        // The lines to repaint: the old far end (both ends when the free caret is elsewhere) and the new.
        const bool free = parts.State.Nav.Caret != parts.State.Nav.SelStart &&
                          parts.State.Nav.Caret != parts.State.Nav.SelEnd;
        int32_t lo;
        int32_t hi;
        if (free) {
            lo = LineOf(parts.State.Nav.SelStart);
            hi = LineOf(parts.State.Nav.SelEnd);
        } else {
            lo = hi = LineOf(parts.State.Sel.Length < 0 ? parts.State.Nav.SelStart : parts.State.Nav.SelEnd);
        }
        parts.State.Sel.Length = Value;
        // Zero falls into this branch too: both ends meet at c and the caret is SelEnd.
        // setSelStart afterwards turns it back to SelStart.
        if (Value <= 0) {
            parts.State.Nav.SelEnd->SetPos(c);
            parts.State.Nav.SelStart->SetPos(c + Value);
            parts.State.Nav.Caret = parts.State.Nav.SelEnd;
        } else {
            parts.State.Nav.SelStart->SetPos(c);
            parts.State.Nav.SelEnd->SetPos(c + Value);
            parts.State.Nav.Caret = parts.State.Nav.SelStart;
        }
        const int32_t far = LineOf(Value <= 0 ? parts.State.Nav.SelStart : parts.State.Nav.SelEnd);
        lo = std::min(lo, far);
        hi = std::max(hi, far);
        // A free caret has just been replaced by an end of the selection, so the line of that end
        // is included as well.
        if (free) {
            lo = std::min(lo, LineOf(parts.State.Nav.Caret));
            hi = std::max(hi, LineOf(parts.State.Nav.Caret));
        }
        if (!parts.State.View.PaintSuppressed && HasWindow()) InvalidateLines(lo, hi, false);
    });
}

// A column block is gathered by its own method, since its text is not one run of characters.
// Otherwise the length is taken without its sign, because SelStart is the lower end in both
// directions.
AnsiString TStyleMemo::getSelText() {
    if (FParts.State().Sel.Length == 0) return AnsiString();
    if (FParts.State().Sel.ColumnBlock) return SelectedBlockText();
    return GetTextPart(FParts.State().Nav.SelStart->GetPos(),
                       FParts.State().Nav.SelStart->GetPos() + std::abs(FParts.State().Sel.Length));
}

// When the caret stands past the line end, the missing blanks are written in front of the text.
// With four blanks pending, inserting x sends four blanks and x. A column block that has a length
// is exempt from this.
void TStyleMemo::setSelText(const AnsiString& Value) {
    if (!FParts.State().Sel.PadSpaces.empty() &&
        FParts.Options().Settings.Options.Contains(pmoPutExtraSpaces) &&
        (!FParts.State().Sel.ColumnBlock || FParts.State().Sel.Length == 0)) {
        const AnsiString v = FParts.State().Sel.PadSpaces + Value;
        SetSelTextBuf(v.c_str());
        return;
    }
    SetSelTextBuf(Value.c_str());
}

// Reads one run of characters from the lower end, cut to BufSize less one for the closing zero.
// Work[0] is used so that SelStart itself stays in place.
int32_t TStyleMemo::GetSelTextBuf(char* Buffer, int32_t BufSize) {
    if (Buffer == nullptr || BufSize <= 0) return 0;
    TStyleNavigator* w = FParts.State().Nav.Work[0];
    w->SetPos(FParts.State().Nav.SelStart->GetPos());
    return w->GetTextBuf(Buffer, std::min(std::abs(FParts.State().Sel.Length), BufSize - 1));
}

void TStyleMemo::ClearSelection() {
    setSelText(AnsiString());
}

// Selects backwards from the end, so the caret stays at the end of the text. With 20 characters
// the ends are 0 and 20 and the length is -20.
void TStyleMemo::SelectAll() {
    setSelStart(getCharCount());
    setSelLength(-getCharCount());
}

int32_t TStyleMemo::getSelLine() {
    return LineOf(FParts.State().Nav.Caret);
}

void TStyleMemo::setSelLine(int32_t Line) {
    HandleNeeded();
    setSelStart(NavOnLine(std::max(Line, 0))->GetPos());
}

// Pending blanks count as columns: a caret at the end of a line of 6 characters with four blanks
// pending is in column 10.
int32_t TStyleMemo::getSelCol() {
    return FParts.State().Nav.Caret->GetColNb() + static_cast<int32_t>(FParts.State().Sel.PadSpaces.size());
}

// Moves the caret within its present line. A column past the end is remembered as blanks without
// touching the text; setSelText writes them when something is inserted.
void TStyleMemo::setSelCol(int32_t Col) {
    FParts.Mutate("setSelCol", pcNone, [&](auto& parts) {
        setSelLength(0);
        parts.State.Sel.PadSpaces.clear();
        TLinesList* lines = parts.State.Nav.SelStart->GetNavLines();
        const LineInfo l = lines->GetItem(parts.State.Nav.SelStart->GetParLine());
        // Length of the caret's line, taken before the navigator moves. A line of 6 characters and
        // a Col of 10 give 4 pending blanks below.
        const int32_t n = l.Stop - l.Start;
        parts.State.Nav.SelStart->SetColNb(std::max(Col, 0));
        parts.State.Nav.SelEnd->Assign(parts.State.Nav.SelStart);
        parts.State.Nav.Caret = parts.State.Nav.SelStart;
        // Columns past the end are kept just without word wrap and with the option on; otherwise
        // no blanks are left pending.
        if (parts.Options.Settings.Options.Contains(pmoKeepColumnPos) && !FFormat.WordWrap && Col > n)
            parts.State.Sel.PadSpaces.assign(static_cast<size_t>(Col - n), ' ');
        UpdateCaret();
    });
}

int32_t TStyleMemo::getSelPar() {
    return FParts.State().Nav.Caret->GetParNb();
}

void TStyleMemo::setSelPar(int32_t Par) {
    // The clamp needs at least one paragraph, or its upper bound would lie below its lower one.
    Par = std::clamp(Par, 0, GetParCount() - 1);
    setSelStart(FParagraphs->getParPointers(Par)->StartPos);
}

int32_t TStyleMemo::GetSelContext() {
    return FParts.State().Nav.Caret->GetContext();
}

uint8_t TStyleMemo::getCurrentStyle() {
    // The paragraph must be parsed before the run at the caret is fetched, since that run is a
    // result of parsing. The navigator's style and the run's attributes are then merged into one
    // value.
    const int32_t par = FParts.State().Nav.Caret->GetParNb();
    EnsureLayout(TLayoutRange::Parse(par, par));
    const DynInfoRec* run = FParts.State().Nav.Caret->GetpDynInfo();
    return AttrToExtFontStyles(FParts.State().Nav.Caret->GetStyle(), run->Attr);
}

// The result is in columns and lines, not pixels. The two columns are sorted because a block can
// be drawn towards either side, and without a column block the rectangle is zero.
TRect TStyleMemo::GetColumnBlockXY() {
    if (!FParts.State().Sel.ColumnBlock) return TRect{0, 0, 0, 0};
    return TRect{std::min(FParts.State().Sel.BlockCol1, FParts.State().Sel.BlockCol2),
                 LineOf(FParts.State().Nav.SelStart),
                 std::max(FParts.State().Sel.BlockCol1, FParts.State().Sel.BlockCol2),
                 LineOf(FParts.State().Nav.SelEnd)};
}

// Moves the caret alone and leaves the selection as it is. From here on Caret points to FreeCaret,
// the case setSelLength treats apart, until setSelStart, setSelLength or setSelCol ties it to the
// selection again.
void TStyleMemo::MoveCp(int32_t Pos) {
    FParts.Mutate("MoveCp", pcNone, [&](auto& parts) {
        parts.State.Nav.FreeCaret->SetPos(Pos);
        parts.State.Nav.Caret = parts.State.Nav.FreeCaret;
        UpdateCaret();
    });
}

// ---------------------------------------------------------------------------------------------------
// Updates

void TStyleMemo::BeginUpdate() {
    // Brackets nest by FUpdateCount, and just the step from 0 to 1 starts a new undo group. After
    // INT32_MAX the serial goes on with 1, so it does not overflow or come back to 0.
    FParts.Mutate("BeginUpdate", pcNone, [&](auto& parts) {
        // Each outermost bracket is a group of its own for undo.
        if (FUpdateCount++ == 0)
            parts.State.Undo.BracketSerial =
                parts.State.Undo.BracketSerial == INT32_MAX ? 1 : parts.State.Undo.BracketSerial + 1;
    });
}

// Must be paired with BeginUpdate; a surplus call is ignored. The inner calls merely count down.
// The outermost one processes the modifications first and paints afterwards, so that painting
// meets the finished layout.
void TStyleMemo::EndUpdate() {
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount > 0) return;
    EndModifications();
    FlushDeferredPaint();
}

// ---------------------------------------------------------------------------------------------------
// Properties

void TStyleMemo::SetAlignment(TAlignment Value) {
    // The old value is saved before SetBeside overwrites it, since the choice below depends on
    // both.
    const TAlignment old = FFormat.Alignment;
    if (!SetBeside(FFormat.Alignment, Value, "SetAlignment")) return;
    FViewport.DisplayLeft = 0;
    auto wraps = [](TAlignment A) { return A == taRightJustify || A == taCenter; };
    // Right and centred text without word wrap is laid out differently, so changing to or from it
    // needs a reformat. With word wrap, or between two other alignments, the layout stays and a
    // repaint is enough.
    if (FFormat.WordWrap || (!wraps(old) && !wraps(Value))) {
        if (HasWindow()) {
            UpdateCaret();
            Invalidate();
        }
    } else {
        Reformat();
    }
}

// The border belongs to the styles a window is created with, so a change makes the window anew.
void TStyleMemo::SetBorderStyle(TBorderStyle Value) {
    if (FParts.Set(KELVOR_PART(Options.Look.BorderStyle), Value, "SetBorderStyle", pcNone)) RecreateWnd();
}

void TStyleMemo::SetHideSelection(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.Look.HideSelection), Value, "SetHideSelection", pcNone)) return;
    // The setting shows itself just in a memo without focus that has a selection, so nothing needs
    // repainting otherwise.
    if (HasWindow() && !FParts.State().Caret.Focused && FParts.State().Sel.Length != 0)
        InvalidateLines(LineOf(FParts.State().Nav.SelStart), LineOf(FParts.State().Nav.SelEnd), false);
}

TScrollStyle TStyleMemo::GetScrollBars() const {
    if (FParts.State().View.ShowVScroll) return FParts.State().View.ShowHScroll ? ssBoth : ssVertical;
    return FParts.State().View.ShowHScroll ? ssHorizontal : ssNone;
}

void TStyleMemo::SetScrollBars(TScrollStyle Value) {
    const bool v = Value == ssVertical || Value == ssBoth;
    const bool h = Value == ssHorizontal || Value == ssBoth;
    // Leaving here when both bars already stand as wanted avoids making the window anew for
    // nothing.
    if (v == FParts.State().View.ShowVScroll && h == FParts.State().View.ShowHScroll) return;
    const bool vChanged = FParts.Set(KELVOR_PART(State.View.ShowVScroll), v, "SetScrollBars", pcNone);
    FParts.Set(KELVOR_PART(State.View.ShowHScroll), h, "SetScrollBars", pcNone);
    if (HandleAllocated()) RecreateWnd();
    // A vertical bar takes width from the text and so moves the line breaks of wrapped text. A
    // horizontal bar takes height, which does not affect them.
    if (vChanged && FFormat.WordWrap) Reformat();
}

void TStyleMemo::SetWordWrap(bool Value) {
    if (!SetBeside(FFormat.WordWrap, Value, "SetWordWrap")) return;
    Reformat();
    if (HasWindow()) RefreshView();
}

void TStyleMemo::setAltFont(TFont* Value) {
    FParts.Mutate("setAltFont", pcNone, [&] {
        // The font's change event reformats.
        FObjects.AltFont->Assign(Value);
    });
}

void TStyleMemo::AltFontChanged() {
    FParts.Mutate("setAltFont", pcNone, [&] {
        // The remembered font key is dropped before the reformat, which would otherwise go by the
        // measures of the former font.
        ForgetFontKey();
        if (FFormat.WordWrap) Reformat();
        if (HasWindow()) RefreshView();
    });
}

void TStyleMemo::SetApplyKeyWords(bool Value) {
    // Applied at once in design mode alone. In a running program the text already present is not
    // analysed again by this setter.
    if (FParts.Set(KELVOR_PART(Options.Settings.ApplyKeyWords), Value, "SetApplyKeyWords", pcNone) &&
        ComponentState().Contains(csDesigning))
        ReApplyKeywords();
}

void TStyleMemo::SetApplyStartStopKeys(bool Value) {
    if (FParts.Set(KELVOR_PART(Options.Settings.ApplyStartStopKeys), Value, "SetApplyStartStopKeys",
                   pcNone) &&
        ComponentState().Contains(csDesigning))
        ReApplyKeywords();
}

void TStyleMemo::SetHighlighter(TStyleHighlighter* Value) {
    if (Value == FObjects.Highlighter) return;
    FParts.Mutate("SetHighlighter", pcNone, [&] {
        // The old highlighter is released before the pointer changes, both from its list of memos
        // and from the free notification. The new one gets both ties, by which Notification learns
        // of its end.
        if (FObjects.Highlighter != nullptr) {
            FObjects.Highlighter->RemoveMemo(this);
            FObjects.Highlighter->RemoveFreeNotification(this);
        }
        FObjects.Highlighter = Value;
        if (Value != nullptr) {
            Value->AddMemo(this);
            Value->FreeNotification(this);
        }
        // During loading this is left to Loaded, when the text and the other properties are
        // complete.
        if (ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading))
            ReApplyKeywords();
    });
}

void TStyleMemo::SetBackgroundBmp(TPicture* Value) {
    FParts.Mutate("SetBackgroundBmp", pcNone, [&] { FObjects.BackgroundBmp->Assign(Value); });
}

void TStyleMemo::SetCaretWidth(int32_t Value) {
    // Also the same width again makes the caret anew.
    FParts.Mutate("SetCaretWidth", pcNone, [&](auto& parts) {
        // Zero asks for the automatic width and a positive value fixes it. A negative value turns
        // the automatic width off and keeps the last fixed one.
        FParts.Set(KELVOR_PART(State.Caret.AutoWidth), Value == 0, "SetCaretWidth", pcNone);
        if (Value > 0) FParts.Set(KELVOR_PART(State.Caret.WidthValue), Value, "SetCaretWidth", pcNone);
        if (parts.State.Caret.Focused && !parts.Options.Settings.DisplayOnly && HasWindow()) {
            // Windows cannot resize a caret, so it is destroyed and created again. A new caret is
            // hidden, hence ShowCaret after it has been placed. The lower bounds of 1 matter
            // because CreateCaret takes zero as a request for the system's border size.
            Windows::DestroyCaret();
            Windows::CreateCaret(GetHandle(), nullptr, std::max(1, GetCaretWidth()),
                                 std::max(1, FMetrics.LineHeight - 1));
            PlaceCaret();
            Windows::ShowCaret(GetHandle());
        }
    });
}

void TStyleMemo::setCollpsHandler(TpmsCollapseHandler* Value) {
    if (Value == FObjects.CollapseHandler) return;
    FParts.Mutate("setCollpsHandler", pcNone, [&] {
        // The old handler is told to let go while its interface pointer is still held; after that
        // the pointers may change.
        if (FObjects.CollapseIntf != nullptr) {
            FObjects.CollapseIntf->AttachMemo(this, false);
            FObjects.CollapseIntf = nullptr;
        }
        if (FObjects.CollapseHandler != nullptr) FObjects.CollapseHandler->RemoveFreeNotification(this);
        FObjects.CollapseHandler = Value;
        if (Value == nullptr) return;
        // A handler without this interface is still kept and watched for its removal, but
        // CollapseIntf stays null and AttachMemo is not called.
        if (auto* intf = dynamic_cast<IpmCollapseHandler*>(Value)) {
            FObjects.CollapseIntf = intf;
            intf->AttachMemo(this, true);
        }
        Value->FreeNotification(this);
    });
}

void TStyleMemo::SetColumnWrap(int32_t Value) {
    if (!SetBeside(FFormat.ColumnWrap, Value, "SetColumnWrap")) return;
    // The wrap column matters while word wrap is on. Otherwise the value is merely stored for
    // later.
    if (FFormat.WordWrap) {
        Reformat();
        RefreshView();
    }
}

void TStyleMemo::SetDisplayOnly(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.Settings.DisplayOnly), Value, "SetDisplayOnly", pcNone)) return;
    // A caret exists just while the memo has the focus, so without it there is nothing to destroy
    // or create.
    if (!FParts.State().Caret.Focused || !HasWindow()) return;
    if (Value) {
        Windows::DestroyCaret();
    } else {
        Windows::CreateCaret(GetHandle(), nullptr, std::max(1, GetCaretWidth()), FMetrics.LineHeight);
        PlaceCaret();
        Windows::ShowCaret(GetHandle());
    }
}

void TStyleMemo::SetEndOfTextMark(TPen* Value) {
    FParts.Mutate("SetEndOfTextMark", pcNone, [&] { FObjects.EndOfTextMark->Assign(Value); });
}

void TStyleMemo::setHBColor(TColor Value) {
    // A repaint is requested if there is a window; before that the first painting uses the new
    // colour anyway.
    FParts.Set(KELVOR_PART(Options.Look.HighlightBackgnd), Value, "setHBColor",
               HandleAllocated() ? pcPaint : pcNone);
}

// Moves a navigator through the callback. Those that make up the memo's view, selection, caret and
// mouse place are state, so their move is run as a recorded mutation. The others, such as the
// scratch ones, are moved without it.
void TStyleMemo::MoveNavigator(TStyleNavigator* Nav, const char* What, TStyleNavMove Move) {
    const TStyleMemoNavs& n = FParts.State().Nav;
    if (Nav == n.Top || Nav == n.SelStart || Nav == n.SelEnd || Nav == n.Caret || Nav == n.FreeCaret ||
        Nav == n.Mouse)
        FParts.MutateAs(Nav, What, pcNone, [&] { Move(); });
    else
        Move();
}

void TStyleMemo::setHTColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.HighlightColor), Value, "setHTColor",
               HandleAllocated() ? pcPaint : pcNone);
}

void TStyleMemo::SetJustified(bool Value) {
    if (!SetBeside(FFormat.Justified, Value, "SetJustified")) return;
    // Justifying spreads the text within its lines and leaves the breaks alone. The view goes back
    // to the left edge and is repainted without a reformat.
    FViewport.DisplayLeft = 0;
    if (HasWindow()) {
        UpdateCaret();
        Invalidate();
    }
}

void TStyleMemo::SetLeftMargin(int32_t Value) {
    if (!SetBeside(FFormat.LeftMargin, Value, "SetLeftMargin")) return;
    // The margin changes the width left for the text, which shifts line breaks if lines are
    // wrapped. Without wrapping a refreshed view is enough.
    if (FFormat.WordWrap) Reformat();
    if (HasWindow()) RefreshView();
}

void TStyleMemo::SetRightMargin(int32_t Value) {
    if (!SetBeside(FFormat.RightMargin, Value, "SetRightMargin")) return;
    if (FFormat.WordWrap) Reformat();
    if (HasWindow()) RefreshView();
}

void TStyleMemo::SetTabStops(int32_t Value) {
    if (!SetBeside(FFormat.TabStops, Value, "SetTabStops")) return;
    // Tab stops change the width of tabs and so the place where wrapped lines break.
    if (FFormat.WordWrap) Reformat();
    if (HasWindow()) RefreshView();
}

void TStyleMemo::setLineHeight(int32_t Value) {
    Value = std::min(Value, 65535);
    // Also the same height again measures the font anew.
    FParts.Changed("setLineHeight", pcNone);
    // Zero or less selects the automatic height. FixedLineHeight then keeps its last value, as
    // just a positive Value overwrites it.
    FParts.Set(KELVOR_PART(Options.Look.AutoLineHeight), Value <= 0, "setLineHeight", pcNone);
    if (Value > 0) FParts.Set(KELVOR_PART(Options.Look.FixedLineHeight), Value, "setLineHeight", pcNone);
    // Without a window the height is simply taken; with one the measures follow, and the view keeps its
    // top line at the new height.
    if (!HasWindow()) {
        if (!FParts.Options().Look.AutoLineHeight) FMetrics.LineHeight = Value;
        return;
    }
    EnsureLayout(TLayoutRange::Metrics());
}

void TStyleMemo::SetOptions(TStyleMemoOptions Value) {
    const TStyleMemoOptions old = FParts.Options().Settings.Options;
    if (!FParts.Set(KELVOR_PART(Options.Settings.Options), Value, "SetOptions", pcNone)) return;
    // Acts when the option is turned on and not when it is turned off, because blanks already
    // dropped cannot be brought back.
    if (Value.Contains(pmoDiscardTrailingSpaces) && !old.Contains(pmoDiscardTrailingSpaces)) {
        // Reloading the text drops the trailing blanks of every paragraph.
        const bool modified = Modified;
        TMemoryStream ms;
        SaveToStream(&ms);
        // Writing leaves the stream at its end, so it is rewound before the text is read back.
        ms.SetPosition(0);
        LoadFromStream(&ms);
        Modified = modified;
        return;
    }
    if (!HasWindow()) return;
    // The options that differ, whichever way: from A and B to B and C the result is A and C.
    const TStyleMemoOptions changed = (old - Value) + (Value - old);
    if (changed.Contains(pmoAutoScrollBars)) {
        if (ComponentState().Contains(csDesigning)) ReApplyKeywords();
    } else if (changed.Contains(pmoKeepParBackgnd)) {
        Invalidate();
    } else if ((changed.Contains(pmoWindowsSelColors) || changed.Contains(pmoFullLineSelect)) &&
               FParts.State().Sel.Length != 0) {
        InvalidateLines(LineOf(FParts.State().Nav.SelStart), LineOf(FParts.State().Nav.SelEnd), false);
    }
}

void TStyleMemo::SetOverwrite(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.Settings.Overwrite), Value, "SetOverwrite", pcNone)) return;
    // The caret can look different in overwrite mode, so it is renewed, provided the memo has the
    // focus and shows one.
    if (FParts.State().Caret.Focused && !FParts.Options().Settings.DisplayOnly && HasWindow())
        UpdateCaret(true);
}

void TStyleMemo::SetRightLinePen(TPen* Value) {
    FParts.Mutate("SetRightLinePen", pcNone, [&] { FObjects.RightLinePen->Assign(Value); });
}

void TStyleMemo::SetRightLinePos(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.Look.RightLinePos), Value, "SetRightLinePos", pcPaint);
}

void TStyleMemo::setSelBackColor(TColor Value) {
    if (!FParts.Set(KELVOR_PART(Options.Look.SelBackColor), Value, "setSelBackColor", pcNone)) return;
    // Selection colours concern selected text alone, so repainting stops at the lines between the
    // two ends.
    if (HasWindow() && FParts.State().Sel.Length != 0)
        InvalidateLines(LineOf(FParts.State().Nav.SelStart), LineOf(FParts.State().Nav.SelEnd), false);
}

void TStyleMemo::setSelTextColor(TColor Value) {
    if (!FParts.Set(KELVOR_PART(Options.Look.SelTextColor), Value, "setSelTextColor", pcNone)) return;
    if (HasWindow() && FParts.State().Sel.Length != 0)
        InvalidateLines(LineOf(FParts.State().Nav.SelStart), LineOf(FParts.State().Nav.SelEnd), false);
}

AnsiString TStyleMemo::GetSeparators() const {
    AnsiString s;
    // The string comes out in ascending character code, with each separator once, whatever order
    // SetSeparators was given. The counter is an int because an 8-bit one could not reach 256 and
    // the loop would not end.
    for (int c = 0; c < 256; ++c)
        if (FParts.Options().Settings.Delimiters.Contains(static_cast<uint8_t>(c)))
            s.push_back(static_cast<char>(c));
    return s;
}

void TStyleMemo::SetSeparators(const AnsiString& Value) {
    TpmCharSet s;
    // The cast matters where char is signed: a character above 127 would otherwise be negative and
    // not a valid set member.
    for (char c : Value)
        s.Include(static_cast<uint8_t>(c));
    // The same separators again prepare the keys anew, as setDelimiters does.
    FParts.Mutate("SetSeparators", pcNone, [&] { setDelimiters(s); });
}

void TStyleMemo::setDelimiters(const TpmCharSet& Value) {
    // A line break always separates words.
    TpmCharSet delimiters = Value;
    delimiters.Include(10);
    delimiters.Include(13);
    // Also the same separators again prepare the keys anew.
    FParts.Mutate("setDelimiters", pcNone, [&] {
        // The result of Set is deliberately not tested, so Unprepare runs for an unchanged set as
        // well.
        FParts.Set(KELVOR_PART(Options.Settings.Delimiters), delimiters, "setDelimiters", pcNone);
        FObjects.StartStopKeys->Unprepare();
        if (ComponentState().Contains(csDesigning)) ReApplyKeywords();
    });
}

void TStyleMemo::SetShowNonPrintChars(TpmNonPrintChars Value) {
    FParts.Set(KELVOR_PART(Options.Look.ShowNonPrintChars), Value, "SetShowNonPrintChars",
               HandleAllocated() ? pcPaint : pcNone);
}

void TStyleMemo::SetSpecUnderline(TPen* Value) {
    FParts.Mutate("SetSpecUnderline", pcNone, [&] { FObjects.SpecUnderline->Assign(Value); });
}

void TStyleMemo::SetStaticFormat(bool Value) {
    if (Value == GetStaticFormat()) return;
    FParts.Mutate("SetStaticFormat", pcNone, [&](auto& parts) {
        // Without text there is nothing to read again, so the flag alone is switched.
        if (getCharCount() == 0) {
            // The qualified name reaches the base class. Without it this method would call itself.
            TStyleMemoModel::SetStaticFormat(Value);
            return;
        }
        // The text is read again so that the style codes take effect (or stop to): start styles and lines
        // follow. It is written as it stands (no style-code pairs dropped: they become visible characters
        // when the codes stop acting).
        TMemoryStream ms;
        FParagraphs->SaveToStream(&ms, false, false,
                                  static_cast<TpmsLineBreak>(parts.Options.Settings.LineBreak));
        ms.SetPosition(0);
        // The switch has to stand between saving and loading: the text is written under the old
        // setting and interpreted under the new one when it is read.
        TStyleMemoModel::SetStaticFormat(Value);
        LoadFromStream(&ms);
    });
}

void TStyleMemo::SetUpperCaseType(TpmUpperCase Value) {
    if (!FParts.Set(KELVOR_PART(Options.Settings.UpperCaseType), Value, "SetUpperCaseType", pcNone)) return;
    // Cached conversions were made by the old rule. They are dropped, and both key lists are told
    // the new rule, so that text and keys are compared in the same form.
    FParts.LayingOutPart().UpperCache = TUpperCache{};
    FObjects.Keywords->setUpperCaseType(Value);
    FObjects.StartStopKeys->setUpperCaseType(Value);
    if (ComponentState().Contains(csDesigning)) ReApplyKeywords();
}

void TStyleMemo::SetWordWrapChars(const AnsiString& Value) {
    if (!SetBeside(FFormat.WordWrapChars, Value, "SetWordWrapChars")) return;
    // While a form is being read the reformat is left out, since Loaded lays out the whole text
    // once at the end.
    if (FFormat.WordWrap && !ComponentState().Contains(csReading)) Reformat();
}
