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

int32_t GMemoCount = 0;

constexpr int32_t NoKeepX = INT32_MIN;

// The word separators of a new memo: TAB, LF, CR, blank and $ % & , . / : ; < = >.
TpmCharSet DefaultDelimiters() {
    TpmCharSet s;
    for (uint8_t c : {9, 10, 13, 32, 36, 37, 38, 44, 46, 47, 58, 59, 60, 61, 62})
        s.Include(c);
    return s;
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

const TClassInfo& TStyleMemo::ClassTypeInfo() {
    using TypInfo::Property;
    static const TClassInfo info(
        "TStyleMemo", &TCustomControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(TStyleMemo, Alignment).SetDefault(taLeftJustify),
         KELVOR_PROPERTY(TStyleMemo, BorderStyle).SetDefault(bsSingle),
         KELVOR_PROPERTY(TStyleMemo, HideSelection).SetDefault(1),
         KELVOR_PROPERTY(TStyleMemo, Lines),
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
         KELVOR_PROPERTY(TStyleMemo, EnableHotKeys).SetDefault(1),
         KELVOR_PROPERTY(TStyleMemo, EndOfTextMark),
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
         KELVOR_PROPERTY(TStyleMemo, ReadOnly).SetDefault(0),
         KELVOR_PROPERTY(TStyleMemo, RightLinePen),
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
         KELVOR_PROPERTY(TStyleMemo, SpecUnderline),
         KELVOR_PROPERTY(TStyleMemo, StaticFormat).SetDefault(0),
         KELVOR_PROPERTY(TStyleMemo, TabStops).SetDefault(8),
         Property("UndoMaxSpace", &TStyleMemo::GetUndoMaxSpace, &TStyleMemo::setUndoMaxSpace)
             .SetDefault(4194304),
         Property("UndoMaxLevel", &TStyleMemo::GetUndoMaxLevel, &TStyleMemo::setUndoMaxLevel)
             .SetDefault(65536),
         KELVOR_PROPERTY(TStyleMemo, UpperCaseType).SetDefault(pmuAscii),
         Property("UpdateMode", &TStyleMemo::GetUpdateMode, &TStyleMemo::setUpdateMode)
             .SetDefault(umBackground),
         KELVOR_PROPERTY(TStyleMemo, Version).SetStored(false),
         KELVOR_PROPERTY(TStyleMemo, WordWrapChars)},
        TypInfo::ComponentFactory<TStyleMemo>());
    return info;
}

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
    FBackgroundBmp = std::make_unique<TPicture>();
    FBackgroundBmp->SetOnChange([this](TObject* Sender) { BackgroundChange(Sender); });
    auto nav = [this]() { return new TStyleNavigator(static_cast<TStyleMemoModel*>(this)); };
    FTopNav = nav();
    FSelStartNav = nav();
    FSelEndNav = nav();
    FCaretNav = FSelStartNav;
    FFreeCaretNav = nav();
    for (TStyleNavigator*& w : FWorkNavs)
        w = nav();
    FMouseNav = nav();
    for (auto& n : FScanNavs) {
        n = std::make_unique<TStyleNavigator>();
        n->SetMemo(this);
    }
    FKeywords = std::make_unique<TKeywordList>();
    FStartStopKeys = std::make_unique<TStartStopKeyList>();
    auto pen = [this](TColor Color) {
        auto p = std::make_unique<TPen>();
        p->SetColor(Color);
        p->SetOnChange([this](TObject* Sender) { ETPenChange(Sender); });
        return p;
    };
    FEndOfTextMark = pen(255);
    FRightLinePen = pen(clGray);
    FRightLinePen->SetStyle(psDot);
    FSpecUnderline = pen(255);
    FParaStrings = std::make_unique<TStyleParaStrings>(this);
    FLines = std::make_unique<TStyleLinesStrings>(this);
    FLinesList = std::make_unique<TLinesList>();
    FAltFont = std::make_unique<TFont>();
    FAltFont->SetOnChange([this](TObject*) { AltFontChanged(); });
    FDelimiters = DefaultDelimiters();
    if (GMemoCount++ == 0) RegisterCursors();

    SetCursor(crIBeam);
    TControlStyle style{csCaptureMouse, csClickEvents, csDoubleClicks, csReplicatable};
    if (!Controls::NewStyleControls) style.Include(csFramed);
    SetControlStyle(style);
    SetBounds(GetLeft(), GetTop(), 100, 60);
    SetParentColor(false);
    SetColor(clWindow);
    SetParentFont(false);
    GetFont()->SetName("Arial");
    SetTabStop(true);
}

TStyleMemo::~TStyleMemo() {
    // A memo freed by a handler of one of its own messages: the window procedure must not touch it after.
    if (FMessageDepth > 0) Stylememo::NoteDestroyedInMessage(this);
    setCollpsHandler(nullptr);
    SetHighlighter(nullptr);
    // The window goes while the memo is whole (its focus and caret handling still runs).
    DestroyHandle();
    StopFormatThread();
    FParagraphs->CleanUp();
    FParagraphs->AddEmpty();
    FUpperCache = TUpperCache{};
    ClearUndo();
    --GMemoCount;
    FSelLength = 0;
}

void TStyleMemo::Loaded() {
    TCustomControl::Loaded();
    ClearUndo();
    if (KeywordsActive())
        ReApplyKeywords();
    else
        Reformat();
}

void TStyleMemo::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent != nullptr && AComponent == FCollapseHandler) {
        FCollapseIntf = nullptr;
        FCollapseHandler = nullptr;
    }
    if (Operation == opRemove && AComponent != nullptr && AComponent == FInternalPopup)
        FInternalPopup = nullptr;
    if (Operation == opRemove && AComponent != nullptr && AComponent == FHighlighter) SetHighlighter(nullptr);
    TCustomControl::Notification(AComponent, Operation);
}

void TStyleMemo::BackgroundChange(TObject*) {
    Invalidate();
}

void TStyleMemo::ETPenChange(TObject*) {
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// Text

void TStyleMemo::SetLines(TStrings* Value) {
    FLines->Assign(Value);
}

int32_t TStyleMemo::GetTextBuf(char* Buffer, int32_t BufSize) {
    if (Buffer == nullptr || BufSize <= 0) return 0;
    TStyleNavigator* w = FWorkNavs[0];
    w->SetPos(0);
    return w->GetTextBuf(Buffer, std::min(getCharCount(), BufSize - 1));
}

void TStyleMemo::SetTextBuf(const char* Buffer) {
    SelectAll();
    SetSelTextBuf(Buffer);
    setSelStart(0);
    if (FUpdateCount == 0) setTopOrigin(0);
}

void TStyleMemo::Clear() {
    SetTextBuf("");
}

AnsiString TStyleMemo::GetTextContent() {
    return GetTextPart(0, getCharCount());
}

void TStyleMemo::setTextContent(const AnsiString& Value) {
    SetTextBuf(Value.c_str());
}

AnsiString TStyleMemo::GetTextPart(int32_t StartPos, int32_t EndPos) {
    StartPos = std::max(StartPos, 0);
    EndPos = std::min(EndPos, getCharCount());
    if (StartPos >= EndPos) return AnsiString();
    AnsiString s(static_cast<size_t>(EndPos - StartPos) + 1, '\0');
    TStyleNavigator* w = FWorkNavs[0];
    w->SetPos(StartPos);
    s.resize(static_cast<size_t>(w->GetTextBuf(s.data(), EndPos - StartPos)));
    return s;
}

std::unique_ptr<char[]> TStyleMemo::GetTextPartBuf(int32_t StartPos, int32_t EndPos) {
    StartPos = std::max(StartPos, 0);
    EndPos = std::min(EndPos, getCharCount());
    if (EndPos < StartPos) return nullptr;
    auto buf = std::make_unique<char[]>(static_cast<size_t>(EndPos - StartPos) + 1);
    TStyleNavigator* w = FWorkNavs[0];
    w->SetPos(StartPos);
    w->GetTextBuf(buf.get(), EndPos - StartPos);
    return buf;
}

char TStyleMemo::getChar(int32_t Pos) {
    TStyleNavigator* w = FWorkNavs[0];
    w->SetPos(Pos);
    return w->GetText();
}

AnsiString TStyleMemo::getCurrentWord() {
    return FCaretNav->GetWord(FDelimiters);
}

TStyleNavigator* TStyleMemo::NavOnLine(int32_t Line) {
    TStyleNavigator* w = FWorkNavs[1];
    TParagraphsList* s = FParagraphs.get();
    w->SetLineNb(Line);
    if (!OneLinePerPar()) {
        // Lines are known only where paragraphs are formatted: format up to the one that holds Line.
        while (s->UnformattedFirst <= s->UnformattedLast && w->GetParNb() >= s->UnformattedFirst) {
            const int32_t front = s->UnformattedFirst;
            FormatNow(front, w->GetParNb(), true, false);
            w->SetLineNb(Line);
            if (s->UnformattedFirst <= front) break;
        }
    }
    return w;
}

bool TStyleMemo::LineExists(int32_t Line) {
    if (Line < 0) return false;
    if (OneLinePerPar()) return Line < GetParCount();
    NavOnLine(Line);
    return Line < FParagraphs->VisibleLines;
}

AnsiString TStyleMemo::getLineString(int32_t Line) {
    if (!LineExists(Line)) return AnsiString();
    TStyleNavigator* w = NavOnLine(Line);
    return OneLinePerPar() ? getParString(w->GetParNb()) : w->GetLine();
}

std::unique_ptr<char[]> TStyleMemo::getLinesBuf(int32_t Line) {
    if (!LineExists(Line)) return nullptr;
    AnsiString s = getLineString(Line);
    auto buf = std::make_unique<char[]>(s.size() + 1);
    std::memcpy(buf.get(), s.c_str(), s.size() + 1);
    return buf;
}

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

void TStyleMemo::setParsBuf(int32_t Par, const char* Buffer) {
    if (Par < 0) throw ERangeError("List index out of bounds");
    const int32_t p0 = getSelPar();
    if (Par == p0 && Par < GetParCount()) setSelStart(getParsOffset(Par));
    int32_t s = getSelStart();
    const int32_t l = FSelLength;
    int32_t oldLen = Par < GetParCount() ? GetParLength(FParagraphs->getParPointers(Par)) : 0;
    {
        TUpdateBracket bracket(this);
        while (Par >= GetParCount()) {
            setSelStart(getCharCount());
            setSelText("\r\n");
        }
        const ParInfo* p = FParagraphs->getParPointers(Par);
        setSelStart(p->StartPos);
        setSelLength(GetParLength(p));
        SetSelTextBuf(Buffer);
    }
    if (Par < p0) s += GetParLength(FParagraphs->getParPointers(Par)) - oldLen;
    setSelStart(s);
    if (Par != p0) setSelLength(l);
}

const char* TStyleMemo::getParBuffers(int32_t Par) {
    return FParagraphs->getParPointers(Par)->ParText;
}

int32_t TStyleMemo::getParsOffset(int32_t Par) {
    return FParagraphs->getParPointers(Par)->StartPos;
}

int32_t TStyleMemo::GetParFromOffset(int32_t Pos) {
    TStyleNavigator* w = FWorkNavs[0];
    w->SetPos(Pos);
    return w->GetParNb();
}

TColor TStyleMemo::getParBackgnd(int32_t Par) {
    return pmsGetParBackgnd(FParagraphs->getParPointers(Par));
}

TColor TStyleMemo::getParForegnd(int32_t Par) {
    return pmsGetParForegnd(FParagraphs->getParPointers(Par));
}

void TStyleMemo::setParBackgnd(int32_t Par, TColor Color) {
    ParInfo* p = FParagraphs->getParPointers(Par);
    pmsSetParBackgnd(p, Color);
    if (HasWindow())
        InvalidateLines(p->FirstLine, p->FirstLine + Stylememo::GetVisibleLineCount(p) - 1, false);
}

void TStyleMemo::setParForegnd(int32_t Par, TColor Color) {
    ParInfo* p = FParagraphs->getParPointers(Par);
    pmsSetParForegnd(p, Color);
    if (HasWindow())
        InvalidateLines(p->FirstLine, p->FirstLine + Stylememo::GetVisibleLineCount(p) - 1, false);
}

bool TStyleMemo::getParWrapable(int32_t Par) {
    return !HasState(FParagraphs->getParPointers(Par), pmpNoWrap);
}

void TStyleMemo::setParWrapable(int32_t Par, bool Value) {
    ParInfo* p = FParagraphs->getParPointers(Par);
    if (HasState(p, pmpNoWrap) != Value) return;
    if (Value)
        ExcludeState(p, pmpNoWrap);
    else
        IncludeState(p, pmpNoWrap);
    if (!FWordWrap) return;
    ExcludeState(p, pmpFormatted);
    FParagraphs->ExtendMods(Par, 0, Par);
    if (FUpdateCount == 0) EndModifications();
}

// ---------------------------------------------------------------------------------------------------
// Selection and caret

int32_t TStyleMemo::CaretPos() {
    return FSelLength < 0 ? FSelEndNav->GetPos() : FSelStartNav->GetPos();
}

int32_t TStyleMemo::LineOf(TStyleNavigator* Nav) {
    return OneLinePerPar() ? Nav->GetParNb() : Nav->getVisibleLineNumber();
}

int32_t TStyleMemo::getSelStart() {
    return FCaretNav->GetPos();
}

void TStyleMemo::setSelStart(int32_t Value) {
    setSelLength(0);
    FPadSpaces.clear();
    FKeepX = NoKeepX;
    Value = std::clamp(Value, 0, getCharCount());
    FSelStartNav->SetPos(Value);
    FSelEndNav->Assign(FSelStartNav);
    FCaretNav = FSelStartNav;
    FSelMoved = true;
    if (HasWindow()) UpdateCaret();
}

void TStyleMemo::setSelLength(int32_t Value) {
    FColumnBlock = false;
    if (Value == FSelLength) return;
    FSelMoved = true;
    const int32_t c = CaretPos();
    Value = std::clamp(Value, -c, getCharCount() - c);
    // The lines to repaint: the old far end (both ends when the free caret is elsewhere) and the new.
    const bool free = FCaretNav != FSelStartNav && FCaretNav != FSelEndNav;
    int32_t lo;
    int32_t hi;
    if (free) {
        lo = LineOf(FSelStartNav);
        hi = LineOf(FSelEndNav);
    } else {
        lo = hi = LineOf(FSelLength < 0 ? FSelStartNav : FSelEndNav);
    }
    FSelLength = Value;
    if (Value <= 0) {
        FSelEndNav->SetPos(c);
        FSelStartNav->SetPos(c + Value);
        FCaretNav = FSelEndNav;
    } else {
        FSelStartNav->SetPos(c);
        FSelEndNav->SetPos(c + Value);
        FCaretNav = FSelStartNav;
    }
    const int32_t far = LineOf(Value <= 0 ? FSelStartNav : FSelEndNav);
    lo = std::min(lo, far);
    hi = std::max(hi, far);
    if (free) {
        lo = std::min(lo, LineOf(FCaretNav));
        hi = std::max(hi, LineOf(FCaretNav));
    }
    if (!FPaintSuppressed && HasWindow()) InvalidateLines(lo, hi, false);
}

AnsiString TStyleMemo::getSelText() {
    if (FSelLength == 0) return AnsiString();
    if (FColumnBlock) return SelectedBlockText();
    return GetTextPart(FSelStartNav->GetPos(), FSelStartNav->GetPos() + std::abs(FSelLength));
}

void TStyleMemo::setSelText(const AnsiString& Value) {
    if (!FPadSpaces.empty() && FOptions.Contains(pmoPutExtraSpaces) && (!FColumnBlock || FSelLength == 0)) {
        const AnsiString v = FPadSpaces + Value;
        SetSelTextBuf(v.c_str());
        return;
    }
    SetSelTextBuf(Value.c_str());
}

int32_t TStyleMemo::GetSelTextBuf(char* Buffer, int32_t BufSize) {
    if (Buffer == nullptr || BufSize <= 0) return 0;
    TStyleNavigator* w = FWorkNavs[0];
    w->SetPos(FSelStartNav->GetPos());
    return w->GetTextBuf(Buffer, std::min(std::abs(FSelLength), BufSize - 1));
}

void TStyleMemo::ClearSelection() {
    setSelText(AnsiString());
}

void TStyleMemo::SelectAll() {
    setSelStart(getCharCount());
    setSelLength(-getCharCount());
}

int32_t TStyleMemo::getSelLine() {
    return LineOf(FCaretNav);
}

void TStyleMemo::setSelLine(int32_t Line) {
    HandleNeeded();
    setSelStart(NavOnLine(std::max(Line, 0))->GetPos());
}

int32_t TStyleMemo::getSelCol() {
    return FCaretNav->GetColNb() + static_cast<int32_t>(FPadSpaces.size());
}

void TStyleMemo::setSelCol(int32_t Col) {
    setSelLength(0);
    FPadSpaces.clear();
    TLinesList* lines = FSelStartNav->GetNavLines();
    const LineInfo l = lines->GetItem(FSelStartNav->GetParLine());
    const int32_t n = l.Stop - l.Start;
    FSelStartNav->SetColNb(std::max(Col, 0));
    FSelEndNav->Assign(FSelStartNav);
    FCaretNav = FSelStartNav;
    if (FOptions.Contains(pmoKeepColumnPos) && !FWordWrap && Col > n)
        FPadSpaces.assign(static_cast<size_t>(Col - n), ' ');
    UpdateCaret();
}

int32_t TStyleMemo::getSelPar() {
    return FCaretNav->GetParNb();
}

void TStyleMemo::setSelPar(int32_t Par) {
    Par = std::clamp(Par, 0, GetParCount() - 1);
    setSelStart(FParagraphs->getParPointers(Par)->StartPos);
}

int32_t TStyleMemo::GetSelContext() {
    return FCaretNav->GetContext();
}

uint8_t TStyleMemo::getCurrentStyle() {
    ParseStartStopNow(FCaretNav->GetParNb());
    const DynInfoRec* run = FCaretNav->GetpDynInfo();
    return AttrToExtFontStyles(FCaretNav->GetStyle(), run->Attr);
}

TRect TStyleMemo::GetColumnBlockXY() {
    if (!FColumnBlock) return TRect{0, 0, 0, 0};
    return TRect{std::min(FBlockCol1, FBlockCol2), LineOf(FSelStartNav), std::max(FBlockCol1, FBlockCol2),
                 LineOf(FSelEndNav)};
}

void TStyleMemo::MoveCp(int32_t Pos) {
    FFreeCaretNav->SetPos(Pos);
    FCaretNav = FFreeCaretNav;
    UpdateCaret();
}

// ---------------------------------------------------------------------------------------------------
// Updates

void TStyleMemo::BeginUpdate() {
    // Each outermost bracket is a group of its own for undo.
    if (FUpdateCount++ == 0) FBracketSerial = FBracketSerial == INT32_MAX ? 1 : FBracketSerial + 1;
}

void TStyleMemo::EndUpdate() {
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount > 0) return;
    EndModifications();
    FlushDeferredPaint();
}

// ---------------------------------------------------------------------------------------------------
// Properties

void TStyleMemo::SetAlignment(TAlignment Value) {
    if (Value == FAlignment) return;
    const TAlignment old = FAlignment;
    FDisplayLeft = 0;
    auto wraps = [](TAlignment A) { return A == taRightJustify || A == taCenter; };
    FAlignment = Value;
    if (FWordWrap || (!wraps(old) && !wraps(Value))) {
        if (HasWindow()) {
            UpdateCaret();
            Invalidate();
        }
    } else {
        Reformat();
    }
}

void TStyleMemo::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TStyleMemo::SetHideSelection(bool Value) {
    if (Value == FHideSelection) return;
    FHideSelection = Value;
    if (HasWindow() && !FFocused && FSelLength != 0)
        InvalidateLines(LineOf(FSelStartNav), LineOf(FSelEndNav), false);
}

TScrollStyle TStyleMemo::GetScrollBars() const {
    if (FShowVScroll) return FShowHScroll ? ssBoth : ssVertical;
    return FShowHScroll ? ssHorizontal : ssNone;
}

void TStyleMemo::SetScrollBars(TScrollStyle Value) {
    const bool v = Value == ssVertical || Value == ssBoth;
    const bool h = Value == ssHorizontal || Value == ssBoth;
    if (v == FShowVScroll && h == FShowHScroll) return;
    const bool vChanged = v != FShowVScroll;
    FShowVScroll = v;
    FShowHScroll = h;
    if (HandleAllocated()) RecreateWnd();
    if (vChanged && FWordWrap) Reformat();
}

void TStyleMemo::SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    Reformat();
    if (HasWindow()) RefreshDisplay();
}

void TStyleMemo::setAltFont(TFont* Value) {
    // The font's change event reformats.
    FAltFont->Assign(Value);
}

void TStyleMemo::AltFontChanged() {
    ForgetFontKey();
    if (FWordWrap) Reformat();
    if (HasWindow()) RefreshDisplay();
}

void TStyleMemo::SetApplyKeyWords(bool Value) {
    if (Value == FApplyKeyWords) return;
    FApplyKeyWords = Value;
    if (ComponentState().Contains(csDesigning)) ReApplyKeywords();
}

void TStyleMemo::SetApplyStartStopKeys(bool Value) {
    if (Value == FApplyStartStopKeys) return;
    FApplyStartStopKeys = Value;
    if (ComponentState().Contains(csDesigning)) ReApplyKeywords();
}

void TStyleMemo::SetHighlighter(TStyleHighlighter* Value) {
    if (Value == FHighlighter) return;
    if (FHighlighter != nullptr) {
        auto& memos = FHighlighter->FMemos;
        memos.erase(std::remove(memos.begin(), memos.end(), this), memos.end());
        FHighlighter->RemoveFreeNotification(this);
    }
    FHighlighter = Value;
    if (Value != nullptr) {
        Value->FMemos.push_back(this);
        Value->FreeNotification(this);
    }
    if (ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading)) ReApplyKeywords();
}

void TStyleMemo::SetBackgroundBmp(TPicture* Value) {
    FBackgroundBmp->Assign(Value);
}

void TStyleMemo::SetCaretWidth(int32_t Value) {
    FAutoCaretWidth = Value == 0;
    if (Value > 0) FCaretWidthValue = Value;
    if (FFocused && !FDisplayOnly && HasWindow()) {
        Windows::DestroyCaret();
        Windows::CreateCaret(GetHandle(), nullptr, std::max(1, GetCaretWidth()),
                             std::max(1, FLineHeight - 1));
        PlaceCaret();
        Windows::ShowCaret(GetHandle());
    }
}

void TStyleMemo::setCollpsHandler(TpmsCollapseHandler* Value) {
    if (Value == FCollapseHandler) return;
    if (FCollapseIntf != nullptr) {
        FCollapseIntf->AttachMemo(this, false);
        FCollapseIntf = nullptr;
    }
    if (FCollapseHandler != nullptr) FCollapseHandler->RemoveFreeNotification(this);
    FCollapseHandler = Value;
    if (Value == nullptr) return;
    if (auto* intf = dynamic_cast<IpmCollapseHandler*>(Value)) {
        FCollapseIntf = intf;
        intf->AttachMemo(this, true);
    }
    Value->FreeNotification(this);
}

void TStyleMemo::SetColumnWrap(int32_t Value) {
    if (Value == FColumnWrap) return;
    FColumnWrap = Value;
    if (FWordWrap) {
        Reformat();
        RefreshDisplay();
    }
}

void TStyleMemo::SetDisplayOnly(bool Value) {
    if (Value == FDisplayOnly) return;
    FDisplayOnly = Value;
    if (!FFocused || !HasWindow()) return;
    if (Value) {
        Windows::DestroyCaret();
    } else {
        Windows::CreateCaret(GetHandle(), nullptr, std::max(1, GetCaretWidth()), FLineHeight);
        PlaceCaret();
        Windows::ShowCaret(GetHandle());
    }
}

void TStyleMemo::SetEndOfTextMark(TPen* Value) {
    FEndOfTextMark->Assign(Value);
}

void TStyleMemo::setHBColor(TColor Value) {
    if (Value == FHighlightBackgnd) return;
    FHighlightBackgnd = Value;
    if (HandleAllocated()) Invalidate();
}

void TStyleMemo::setHTColor(TColor Value) {
    if (Value == FHighlightColor) return;
    FHighlightColor = Value;
    if (HandleAllocated()) Invalidate();
}

void TStyleMemo::SetJustified(bool Value) {
    if (Value == FJustified) return;
    FDisplayLeft = 0;
    FJustified = Value;
    if (HasWindow()) {
        UpdateCaret();
        Invalidate();
    }
}

void TStyleMemo::SetLeftMargin(int32_t Value) {
    if (Value == FLeftMargin) return;
    FLeftMargin = Value;
    if (FWordWrap) Reformat();
    if (HasWindow()) RefreshDisplay();
}

void TStyleMemo::SetRightMargin(int32_t Value) {
    if (Value == FRightMargin) return;
    FRightMargin = Value;
    if (FWordWrap) Reformat();
    if (HasWindow()) RefreshDisplay();
}

void TStyleMemo::SetTabStops(int32_t Value) {
    if (Value == FTabStops) return;
    FTabStops = Value;
    if (FWordWrap) Reformat();
    if (HasWindow()) RefreshDisplay();
}

void TStyleMemo::setLineHeight(int32_t Value) {
    Value = std::min(Value, 65535);
    if (Value <= 0) {
        FAutoLineHeight = true;
    } else {
        FAutoLineHeight = false;
        FLineHeight = Value;
    }
    if (!HasWindow()) return;
    const int32_t h0 = FLineHeight;
    UpdateFontDependantFields();
    const int32_t h1 = FLineHeight;
    if (h1 == h0) return;
    FTopOrigin = FTopOrigin % h0 + h1 * (FTopOrigin / h0);
    if (FShowVScroll) {
        setVScrollParams();
        Windows::SetScrollPos(GetHandle(), SB_VERT, FTopOrigin / FVScrollUnit, true);
    }
    Invalidate();
    UpdateCaret();
    if (FOnVScroll) FOnVScroll(this);
}

void TStyleMemo::SetOptions(TStyleMemoOptions Value) {
    if (Value == FOptions) return;
    const TStyleMemoOptions old = FOptions;
    if (Value.Contains(pmoDiscardTrailingSpaces) && !old.Contains(pmoDiscardTrailingSpaces)) {
        // Reloading the text drops the trailing blanks of every paragraph.
        FOptions = Value;
        const bool modified = Modified;
        TMemoryStream ms;
        SaveToStream(&ms);
        ms.SetPosition(0);
        LoadFromStream(&ms);
        Modified = modified;
        return;
    }
    FOptions = Value;
    if (!HasWindow()) return;
    const TStyleMemoOptions changed = (old - Value) + (Value - old);
    if (changed.Contains(pmoAutoScrollBars)) {
        if (ComponentState().Contains(csDesigning)) ReApplyKeywords();
    } else if (changed.Contains(pmoKeepParBackgnd)) {
        Invalidate();
    } else if ((changed.Contains(pmoWindowsSelColors) || changed.Contains(pmoFullLineSelect)) &&
               FSelLength != 0) {
        InvalidateLines(LineOf(FSelStartNav), LineOf(FSelEndNav), false);
    }
}

void TStyleMemo::SetOverwrite(bool Value) {
    if (Value == FOverwrite) return;
    FOverwrite = Value;
    if (FFocused && !FDisplayOnly && HasWindow()) UpdateCaret(true);
}

void TStyleMemo::SetRightLinePen(TPen* Value) {
    FRightLinePen->Assign(Value);
}

void TStyleMemo::SetRightLinePos(int32_t Value) {
    if (Value == FRightLinePos) return;
    FRightLinePos = Value;
    Invalidate();
}

void TStyleMemo::setSelBackColor(TColor Value) {
    if (Value == FSelBackColor) return;
    FSelBackColor = Value;
    if (HasWindow() && FSelLength != 0) InvalidateLines(LineOf(FSelStartNav), LineOf(FSelEndNav), false);
}

void TStyleMemo::setSelTextColor(TColor Value) {
    if (Value == FSelTextColor) return;
    FSelTextColor = Value;
    if (HasWindow() && FSelLength != 0) InvalidateLines(LineOf(FSelStartNav), LineOf(FSelEndNav), false);
}

AnsiString TStyleMemo::GetSeparators() const {
    AnsiString s;
    for (int c = 0; c < 256; ++c)
        if (FDelimiters.Contains(static_cast<uint8_t>(c))) s.push_back(static_cast<char>(c));
    return s;
}

void TStyleMemo::SetSeparators(const AnsiString& Value) {
    TpmCharSet s;
    for (char c : Value)
        s.Include(static_cast<uint8_t>(c));
    setDelimiters(s);
}

void TStyleMemo::setDelimiters(const TpmCharSet& Value) {
    FDelimiters = Value;
    // A line break always separates words.
    FDelimiters.Include(10);
    FDelimiters.Include(13);
    FStartStopKeys->Unprepare();
    if (ComponentState().Contains(csDesigning)) ReApplyKeywords();
}

void TStyleMemo::SetShowNonPrintChars(TpmNonPrintChars Value) {
    if (Value == FShowNonPrintChars) return;
    FShowNonPrintChars = Value;
    if (HandleAllocated()) Invalidate();
}

void TStyleMemo::SetSpecUnderline(TPen* Value) {
    FSpecUnderline->Assign(Value);
}

void TStyleMemo::SetStaticFormat(bool Value) {
    if (Value == GetStaticFormat()) return;
    if (getCharCount() == 0) {
        TStyleMemoModel::SetStaticFormat(Value);
        return;
    }
    // The text is read again so that the style codes take effect (or stop to): start styles and lines
    // follow. It is written as it stands (no style-code pairs dropped: they become visible characters
    // when the codes stop acting).
    TMemoryStream ms;
    FParagraphs->SaveToStream(&ms, false, false, static_cast<TpmsLineBreak>(FLineBreak));
    ms.SetPosition(0);
    TStyleMemoModel::SetStaticFormat(Value);
    LoadFromStream(&ms);
}

void TStyleMemo::SetUpperCaseType(TpmUpperCase Value) {
    if (Value == FUpperCaseType) return;
    FUpperCaseType = Value;
    FUpperCache = TUpperCache{};
    FKeywords->setUpperCaseType(Value);
    FStartStopKeys->setUpperCaseType(Value);
    if (ComponentState().Contains(csDesigning)) ReApplyKeywords();
}

void TStyleMemo::SetWordWrapChars(const AnsiString& Value) {
    if (Value == FWordWrapChars) return;
    FWordWrapChars = Value;
    if (FWordWrap && !ComponentState().Contains(csReading)) Reformat();
}
