// The HTML renderer's data model, its renderer object and the parser that turns a text into items.
#include "controls/foundation/htmlrender.h"

#include "controls/foundation/clstack.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <utility>
#include <vector>

using Codepages::AnsiToWide;
using Codepages::WideToAnsi;
using Htmlrender::AsBreak;

namespace {

bool HasContent(const TClHTMLItem* Item) {
    return Item->ItemType != hitChar || !Item->Text.empty();
}

char16_t LowerAscii(char16_t C) {
    return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C;
}

WideString LowerAscii(WideString S) {
    for (char16_t& c : S)
        c = LowerAscii(c);
    return S;
}

// One pair of enclosing quotes off an attribute value: a leading " or ' goes, and the last character
// too when it is the same quote.
WideString Unquote(const WideString& Value) {
    if (Value.empty() || (Value[0] != u'"' && Value[0] != u'\'')) return Value;
    WideString v = Value.substr(1);
    if (!v.empty() && v.back() == Value[0]) v.pop_back();
    return v;
}

// The framework's integer reading of a text (decimal, or hexadecimal after "$"); false when it does not
// read. Characters outside the ANSI range never read.
bool ReadInt(const WideString& Text, int32_t& Value) {
    int32_t v = 0;
    if (!Sysutils::TryStrToInt(WideToAnsi(Text), v)) return false;
    Value = v;
    return true;
}

// "#RRGGBB" (one to eight hexadecimal digits) as a framework colour; false when it does not read.
bool ReadHexColor(const WideString& Digits, TColor& Color) {
    if (Digits.empty() || Digits.size() > 8) return false;
    uint32_t n = 0;
    for (char16_t c : Digits) {
        uint32_t d;
        if (c >= u'0' && c <= u'9')
            d = uint32_t(c - u'0');
        else if (c >= u'a' && c <= u'f')
            d = uint32_t(c - u'a' + 10);
        else if (c >= u'A' && c <= u'F')
            d = uint32_t(c - u'A' + 10);
        else
            return false;
        n = n * 16 + d;
    }
    Color = TColor(((n & 0xFF) << 16) | (n & 0xFF00) | ((n >> 16) & 0xFF));
    return true;
}

struct TEntity {
    const char16_t* Name;
    char16_t Char;
};
constexpr TEntity Entities[] = {{u"nbsp", u' '},      {u"amp", u'&'},       {u"quot", u'"'},
                                {u"gt", u'>'},        {u"lt", u'<'},        {u"euro", u'\u20AC'},
                                {u"sect", u'\u00A7'}, {u"reg", u'\u00AE'},  {u"copy", u'\u00A9'},
                                {u"para", u'\u00B6'}, {u"trade", u'\u2122'}};

bool IsEntityNameChar(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'#';
}

// A number a text asks for, brought into the range its field can hold.
int32_t Clamp(int64_t Value, int32_t Low, int32_t High) {
    return int32_t(std::clamp<int64_t>(Value, Low, High));
}

int32_t ClampIndent(int64_t Indent) {
    return Clamp(Indent, -Htmlrender::MaxIndent, Htmlrender::MaxIndent);
}

// The attributes of one tag: name (lower case) and raw value, in the order written.
class TAttributes {
public:
    void Add(WideString Name, WideString Value) { FList.emplace_back(std::move(Name), std::move(Value)); }
    bool Empty() const { return FList.empty(); }
    // The first value of Name without its quotes; false when the tag has no such attribute.
    bool Find(const char16_t* Name, WideString& Value) const {
        for (const auto& a : FList)
            if (a.first == Name) {
                Value = Unquote(a.second);
                return true;
            }
        return false;
    }
    WideString Value(const char16_t* Name) const {
        WideString v;
        Find(Name, v);
        return v;
    }

private:
    std::vector<std::pair<WideString, WideString>> FList;
};

// One run of the parser over one text into one data.
class THTMLParser {
public:
    THTMLParser(TClHTMLRender* Render, TClHTMLData* Data, const WideString& Text, int32_t MaxWidth,
                bool AutoWrap)
        : FRender(Render), FData(Data), FText(Text), FMaxWidth(MaxWidth), FAutoWrap(AutoWrap) {
        size_t nul = FText.find(u'\0');
        FLength = nul == WideString::npos ? FText.size() : nul;
    }
    ~THTMLParser() {
        while (!FStack.Empty())
            delete static_cast<TFontSettings*>(FStack.Pop());
    }
    THTMLParser(const THTMLParser&) = delete;
    THTMLParser& operator=(const THTMLParser&) = delete;

    void Run();

private:
    TClHTMLItem* Last() const { return static_cast<TClHTMLItem*>(FData->Items->Last()); }
    TClHTMLBreakItem* LastBreak() const;
    void Append(TClHTMLItem* Item) { FData->Items->Add(Item); }
    // Puts a finished pending run into the data when it has content, else frees it.
    void Retire(std::unique_ptr<TClHTMLItem> Item);
    // A new pending run assigned from Cur; Cur is appended (when it has content) or freed.
    std::unique_ptr<TClHTMLItem> Flush();
    void AppendChar(char16_t C);
    void AppendSpace();
    void Wrap();
    void ParseEntity();
    void ParseTag();
    void ReadAttributes(TAttributes& Attributes);
    void DoTag(const WideString& Name, const TAttributes& Attributes);
    void DoFont(const TAttributes& Attributes);
    void DoEndFont();
    void DoList(bool Close, bool Item);
    void DoImage(const TAttributes& Attributes);
    void DoRule(const TAttributes& Attributes);
    void TakeSettings(TClHTMLItem* Item) const;
    TColor ReadColor(const WideString& Value, TColor Default, TColor Current) const;

    TClHTMLRender* FRender;
    TClHTMLData* FData;
    const WideString& FText;
    size_t FLength = 0;
    size_t FPos = 0;
    int32_t FMaxWidth;
    bool FAutoWrap;
    std::unique_ptr<TClHTMLItem> FCur;
    TFontSettings FSettings;
    TClStack FStack;
    // For each open "font" tag: whether it gave colours (and so raised the colour count).
    std::vector<bool> FColoured;
    int32_t FListDepth = 0;
};

TClHTMLBreakItem* THTMLParser::LastBreak() const {
    for (int32_t i = FData->Items->GetCount() - 1; i >= 0; --i)
        if (TClHTMLBreakItem* b = AsBreak(FData->Item(i))) return b;
    return nullptr;
}

void THTMLParser::Retire(std::unique_ptr<TClHTMLItem> Item) {
    if (Item && HasContent(Item.get())) Append(Item.release());
}

std::unique_ptr<TClHTMLItem> THTMLParser::Flush() {
    auto n = std::make_unique<TClHTMLItem>(FData);
    n->Assign(FCur.get());
    Retire(std::move(FCur));
    return n;
}

void THTMLParser::TakeSettings(TClHTMLItem* Item) const {
    Item->FontName = AnsiToWide(FSettings.FontName);
    Item->FontHeight = FSettings.Height;
    Item->FontColor = FSettings.Color;
    Item->FontBgColor = FSettings.BackgroundColor;
}

void THTMLParser::Run() {
    TClHTMLItem base(FData);
    base.FontStyle = FData->DefaultStyle;
    FSettings =
        TFontSettings{FData->DefaultFont, FData->DefaultHeight, FData->DefaultColor, FData->DefaultBgColor};
    TakeSettings(&base);
    FCur = std::make_unique<TClHTMLItem>(FData);
    FCur->Assign(&base);

    while (FPos < FLength) {
        char16_t c = FText[FPos++];
        switch (c) {
        case u'<':
            ParseTag();
            break;
        case u'\r':
            if (FPos < FLength && FText[FPos] == u'\n') ++FPos;
            break;
        case u'&':
            ParseEntity();
            break;
        case u' ':
            AppendSpace();
            break;
        default:
            AppendChar(c);
        }
    }

    Retire(std::move(FCur));
    TClList* items = FData->Items.get();
    if (items->GetCount() > 0 && FData->Item(0)->ItemType != hitPara) {
        auto para = std::make_unique<TClHTMLBreakItem>(FData);
        para->ItemType = hitPara;
        items->Insert(0, para.release());
    }
}

void THTMLParser::AppendChar(char16_t C) {
    FCur->Text += C;
    FCur->TextChanged();
    if (FAutoWrap) Wrap();
}

void THTMLParser::AppendSpace() {
    if (FCur->Text.empty() || FCur->Text.back() != u' ') AppendChar(u' ');
}

// Breaks the line when the pending run has made it wider than the maximum: at the run's last space,
// or before the whole run, or (for a run that is alone on its line) before its last character.
void THTMLParser::Wrap() {
    int64_t lineWidth = 0;
    TClHTMLBreakItem* lineStart = nullptr;
    for (int32_t i = FData->Items->GetCount() - 1; i >= 0; --i) {
        TClHTMLItem* item = FData->Item(i);
        if ((lineStart = AsBreak(item)) != nullptr) break;
        lineWidth += item->GetWidth();
    }
    if (lineStart != nullptr) lineWidth += lineStart->Indent;
    if (!(FMaxWidth < FCur->GetWidth() + lineWidth)) return;

    WideString& text = FCur->Text;
    size_t space = text.rfind(u' ');
    size_t keep = space == WideString::npos ? 0 : space + 1;
    // A run that starts its line (the text's first line has no break item yet) gives up only the
    // character just added, so that a word wider than the maximum breaks between characters.
    TClHTMLItem* last = Last();
    if (keep == 0 && (last == nullptr || AsBreak(last) != nullptr)) keep = text.size() - 1;
    WideString moved = text.substr(keep);
    text.resize(keep);
    FCur->TextChanged();

    bool emptied = text.empty();
    TClHTMLItem* old = FCur.release();
    Append(old);
    auto soft = std::make_unique<TClHTMLBreakItem>(FData);
    soft->ItemType = hitSoftBreak;
    soft->Assign(old);
    soft->AssignBreakProps(lineStart);
    auto next = std::make_unique<TClHTMLItem>(FData);
    next->Assign(soft.get());
    next->Text = std::move(moved);
    Append(soft.release());
    FCur = std::move(next);
    if (emptied) {
        FData->Items->Remove(old);
        delete old;
    }
}

// After "&": an entity is a name of letters, digits and "#" closed by ";". Anything else leaves the "&"
// as a character of the text.
void THTMLParser::ParseEntity() {
    size_t end = FPos;
    while (end < FLength && IsEntityNameChar(FText[end]))
        ++end;
    if (end >= FLength || FText[end] != u';') {
        AppendChar(u'&');
        return;
    }
    WideString name = FText.substr(FPos, end - FPos);
    FPos = end + 1;
    if (!name.empty() && name[0] == u'#') {
        int32_t code = 0;
        if (!ReadInt(name.substr(1), code) || code == 32)
            AppendSpace();
        else
            AppendChar(char16_t(code));
        return;
    }
    name = LowerAscii(name);
    for (const TEntity& e : Entities)
        if (name == e.Name) {
            AppendChar(e.Char);
            return;
        }
}

void THTMLParser::ParseTag() {
    WideString name;
    for (;;) {
        if (FPos >= FLength) return; // the text ends inside the name: no tag
        char16_t c = FText[FPos];
        if (c == u' ' || c == u'>') break;
        name += c;
        ++FPos;
        if (name == u"!--") {
            size_t close = FText.find(u"-->", FPos);
            FPos = close == WideString::npos || close >= FLength ? FLength : close + 3;
            return;
        }
    }
    TAttributes attributes;
    if (FText[FPos++] == u' ') ReadAttributes(attributes);
    DoTag(LowerAscii(name), attributes);
}

// Up to the closing ">": words split at spaces; quotes keep spaces and ">" inside a word, where runs of
// spaces count as one. Words of the form name=value are the attributes.
void THTMLParser::ReadAttributes(TAttributes& Attributes) {
    std::vector<WideString> words;
    WideString word;
    char16_t quote = 0;
    while (FPos < FLength) {
        char16_t c = FText[FPos++];
        if (quote != 0) {
            if (c == quote) quote = 0;
            if (c == u' ' && !word.empty() && word.back() == u' ') continue;
            word += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            word += c;
        } else if (c == u' ' || c == u'>') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            if (c == u'>') break;
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    for (WideString& w : words) {
        size_t eq = w.find(u'=');
        if (eq == WideString::npos) continue;
        Attributes.Add(LowerAscii(w.substr(0, eq)), w.substr(eq + 1));
    }
}

void THTMLParser::DoTag(const WideString& Name, const TAttributes& Attributes) {
    bool closing = !Name.empty() && Name[0] == u'/';
    WideString bare = closing ? Name.substr(1) : Name;

    static const struct {
        const char16_t* Name;
        TFontStyle Style;
    } styles[] = {{u"b", fsBold}, {u"i", fsItalic}, {u"u", fsUnderline}, {u"strikeout", fsStrikeOut}};
    for (const auto& s : styles)
        if (bare == s.Name) {
            auto n = Flush();
            if (closing)
                n->FontStyle.Exclude(s.Style);
            else
                n->FontStyle.Include(s.Style);
            FCur = std::move(n);
            return;
        }
    if (bare == u"sub" || bare == u"sup") {
        auto n = Flush();
        if (bare == u"sub")
            n->SetIsSub(!closing);
        else
            n->SetIsSuper(!closing);
        FCur = std::move(n);
    } else if (Name == u"a") {
        if (Attributes.Empty()) return;
        auto n = Flush();
        n->SetIsLink(true);
        n->LinkRef = Attributes.Value(u"href");
        FCur = std::move(n);
    } else if (Name == u"/a") {
        auto n = Flush();
        n->LinkRef.clear();
        n->SetIsLink(false);
        FCur = std::move(n);
    } else if (Name == u"font") {
        DoFont(Attributes);
    } else if (Name == u"/font") {
        DoEndFont();
    } else if (Name == u"br") {
        auto n = Flush();
        auto b = std::make_unique<TClHTMLBreakItem>(FData);
        b->ItemType = hitBreak;
        b->Assign(n.get());
        TClHTMLBreakItem* last = LastBreak();
        b->SetAlign(last != nullptr ? last->GetAlign() : 0);
        Append(b.release());
        FCur = std::move(n);
    } else if (Name == u"p") {
        auto n = Flush();
        auto b = std::make_unique<TClHTMLBreakItem>(FData);
        b->ItemType = hitPara;
        b->Assign(n.get());
        b->SetAlign(0);
        WideString v;
        if (Attributes.Find(u"align", v)) {
            v = LowerAscii(v);
            b->SetAlign(v == u"center" ? 1 : v == u"right" ? 2 : 0);
        }
        if (Attributes.Find(u"indent", v) && !v.empty()) {
            int32_t indent = 0;
            if (!ReadInt(v, indent)) indent = 0;
            b->Indent = ClampIndent(indent);
        }
        n->Assign(b.get());
        Append(b.release());
        FCur = std::move(n);
    } else if (Name == u"ul" || Name == u"/ul" || Name == u"li") {
        DoList(Name == u"/ul", Name == u"li");
    } else if (Name == u"img") {
        DoImage(Attributes);
    } else if (Name == u"hr") {
        DoRule(Attributes);
    }
}

TColor THTMLParser::ReadColor(const WideString& Value, TColor Default, TColor Current) const {
    if (Value[0] == u'#') {
        TColor c;
        return ReadHexColor(Value.substr(1), c) ? c : Default;
    }
    AnsiString name = WideToAnsi(Value);
    if (!(name.size() >= 2 && (name[0] == 'c' || name[0] == 'C') && (name[1] == 'l' || name[1] == 'L')))
        name = "cl" + name;
    TColor c;
    return Graphics::IdentToColor(name, c) ? c : Current;
}

void THTMLParser::DoFont(const TAttributes& Attributes) {
    auto n = Flush();
    FStack.Push(new TFontSettings(FSettings));
    FColoured.push_back(false);
    FSettings = TFontSettings{WideToAnsi(n->FontName), n->FontHeight, n->FontColor, n->FontBgColor};

    WideString v;
    if (Attributes.Find(u"face", v) && !v.empty()) FSettings.FontName = WideToAnsi(v);
    if (Attributes.Find(u"name", v) && !v.empty()) FSettings.FontName = WideToAnsi(v);
    if (Attributes.Find(u"size", v) && !v.empty()) {
        int32_t size = 0;
        int64_t height = FData->DefaultHeight;
        if (v[0] == u'+' || v[0] == u'-') {
            if (ReadInt(v.substr(1), size)) {
                // Points at the screen's resolution, rounded half away from zero.
                int64_t p = int64_t(size) * Htmlrender::ScreenLogPixelsY();
                int64_t step = p < 0 ? -((36 - p) / 72) : (p + 36) / 72;
                height = int64_t(FData->DefaultHeight) + (v[0] == u'+' ? -step : step);
            }
        } else if (ReadInt(v, size)) {
            height = size;
        }
        FSettings.Height = Clamp(height, -Htmlrender::MaxFontHeight, Htmlrender::MaxFontHeight);
    }
    bool coloured = false;
    if (Attributes.Find(u"color", v) && !v.empty()) {
        FSettings.Color = ReadColor(v, FData->DefaultColor, FSettings.Color);
        coloured = true;
    }
    if (Attributes.Find(u"bgcolor", v) && !v.empty()) {
        FSettings.BackgroundColor = ReadColor(v, FData->DefaultBgColor, FSettings.BackgroundColor);
        coloured = true;
    }
    if (coloured) {
        ++n->ColorCount;
        FColoured.back() = true;
    }
    TakeSettings(n.get());
    FCur = std::move(n);
}

void THTMLParser::DoEndFont() {
    auto n = Flush();
    if (!FStack.Empty()) {
        // The count drops for the tag that raised it (also when its colours equal the enclosing ones).
        std::unique_ptr<TFontSettings> top(static_cast<TFontSettings*>(FStack.Pop()));
        if (FColoured.back()) --n->ColorCount;
        FColoured.pop_back();
        FSettings = *top;
    }
    TakeSettings(n.get());
    FCur = std::move(n);
}

// "ul" opens a nesting level (one widest character of indent), "/ul" closes it with a line break, "li"
// starts a list item line. A run typed right after "ul" is kept as a run of its own. A "/ul" that closes
// no open list is ignored, so that stray closers neither break lines nor pull the text out to the left.
void THTMLParser::DoList(bool Close, bool Item) {
    if (Close && FListDepth == 0) return;
    auto maxCharWidth = [](TClHTMLItem* I) {
        THTMLItemType kind = I->ItemType;
        I->ItemType = hitUL;
        int32_t w = I->GetWidth();
        I->ItemType = kind;
        return w;
    };
    if (!Close && !Item) {
        auto n = Flush();
        ++FListDepth;
        n->Indent = ClampIndent(int64_t(n->Indent) + maxCharWidth(n.get()));
        n->ItemType = hitUL;
        auto run = std::make_unique<TClHTMLItem>(FData);
        run->Assign(n.get());
        Append(n.release());
        FCur = std::move(run);
        return;
    }
    auto n = Flush();
    if (Close) {
        --FListDepth;
        n->Indent = ClampIndent(int64_t(n->Indent) - maxCharWidth(n.get()));
    }
    TClHTMLItem* last = Last();
    if (last != nullptr && last->ItemType == hitBreak) {
        FData->Items->Delete(FData->Items->GetCount() - 1);
        delete last;
    }
    auto b = std::make_unique<TClHTMLBreakItem>(FData);
    b->ItemType = Item ? hitLI : hitBreak;
    b->Assign(n.get());
    if (Item) {
        b->ListLevel = FListDepth;
        b->ListNumber = -1;
    }
    Append(b.release());
    FCur = std::move(n);
}

void THTMLParser::DoImage(const TAttributes& Attributes) {
    WideString src;
    if (Attributes.Empty() || !Attributes.Find(u"src", src) || src.empty()) return;
    auto n = Flush();
    n->ItemType = hitBitmap;
    n->Text = src;
    TBitmap* image = nullptr;
    FRender->TriggerImageNeededEvent(src, image);
    n->Picture = image;
    auto size = [&](const char16_t* Name, int32_t Default) {
        WideString v;
        int32_t value = Default;
        if (Attributes.Find(Name, v) && !ReadInt(v, value)) value = Default;
        return uint16_t(Clamp(value, 0, Htmlrender::MaxImageSize));
    };
    n->TokenWidth = size(u"width", image != nullptr ? image->GetWidth() : 0);
    n->TokenHeight = size(u"height", image != nullptr ? image->GetHeight() : 0);
    auto run = std::make_unique<TClHTMLItem>(FData);
    run->Assign(n.get());
    Append(n.release());
    FCur = std::move(run);
}

void THTMLParser::DoRule(const TAttributes& Attributes) {
    std::unique_ptr<TClHTMLItem> cur = std::move(FCur);
    auto lineBreak = [&] {
        auto b = std::make_unique<TClHTMLBreakItem>(FData);
        b->ItemType = hitBreak;
        b->Assign(cur.get());
        return b;
    };
    auto rule = std::make_unique<TClHTMLItem>(FData);
    rule->ItemType = hitHR;
    rule->Assign(cur.get());
    WideString v;
    int32_t width = 0;
    if (Attributes.Find(u"width", v) && !ReadInt(v, width)) width = 0;
    rule->TokenWidth = uint16_t(Clamp(width, 0, Htmlrender::MaxImageSize));
    auto run = std::make_unique<TClHTMLItem>(FData);
    run->Assign(rule.get());

    auto first = lineBreak();
    auto second = lineBreak();
    Retire(std::move(cur));
    Append(first.release());
    Append(rule.release());
    Append(second.release());
    FCur = std::move(run);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Items.

void TClHTMLItem::Assign(TClHTMLItem* Source) {
    if (Source == nullptr) return;
    FontStyle = Source->FontStyle;
    FontHeight = Source->FontHeight;
    FontBgColor = Source->FontBgColor;
    FontColor = Source->FontColor;
    LinkRef = Source->LinkRef;
    FontName = Source->FontName;
    Indent = Source->Indent;
    ColorCount = Source->ColorCount;
    Flags = Source->Flags;
}

void TClHTMLBreakItem::Assign(TClHTMLItem* Source) {
    TClHTMLItem::Assign(Source);
    if (auto* b = dynamic_cast<TClHTMLBreakItem*>(Source)) {
        ListLevel = b->ListLevel;
        ListNumber = b->ListNumber;
        AlignDescent = b->AlignDescent & ~3u;
    }
}

void TClHTMLBreakItem::AssignBreakProps(TClHTMLBreakItem* Source) {
    if (Source == nullptr) return;
    ListLevel = Source->ListLevel;
    ListNumber = Source->ListNumber;
    AlignDescent = Source->AlignDescent;
}

// ---------------------------------------------------------------------------------------------------
// Data.

TClHTMLData::TClHTMLData() : Items(std::make_unique<TClList>()) {}

TClHTMLData::~TClHTMLData() {
    ClearArray();
}

void TClHTMLData::ClearArray() {
    for (int32_t i = Items->GetCount() - 1; i >= 0; --i)
        delete Item(i);
    Items->Clear();
    SelectedItem = nullptr;
}

void TClHTMLData::SetDefaultFont(TFont* Font) {
    DefaultStyle = Font->GetStyle();
    DefaultFont = Font->GetName();
    DefaultHeight = Font->GetHeight();
    Charset = static_cast<uint8_t>(Font->GetCharset());
}

int32_t TClHTMLData::LineCount() const {
    int32_t n = 0;
    for (int32_t i = 0; i < Items->GetCount(); ++i)
        if (AsBreak(Item(i)) != nullptr) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------------
// Renderer: data and parsing (the measuring, layout and painting are in htmlrender_paint.cpp).

TClHTMLData* TClHTMLRender::CreateData() {
    auto* data = new TClHTMLData();
    data->Render = this;
    return data;
}

void TClHTMLRender::DestroyData(TClHTMLData* Data) {
    // The renderer's own data lives as long as the renderer.
    if (Data == nullptr || Data == FOwnData.get()) return;
    if (Data == FCurrentData) FCurrentData = nullptr;
    delete Data;
}

void TClHTMLRender::SetData(TClHTMLData* Data) {
    FCurrentData = Data != nullptr ? Data : FOwnData.get();
    FCurrentData->Render = this;
}

void TClHTMLRender::PrepareText(const WideString& Text, int32_t MaxWidth, bool AutoWrap) {
    PrepareToData(Text, MaxWidth, AutoWrap, FCurrentData);
}

void TClHTMLRender::PrepareToData(const WideString& Text, int32_t MaxWidth, bool AutoWrap,
                                  TClHTMLData* Data) {
    if (Data == nullptr) return;
    TClHTMLData* saved = FCurrentData;
    FCurrentData = Data;
    Data->Render = this;
    Data->ClearArray();
    try {
        THTMLParser parser(this, Data, Text, MaxWidth, AutoWrap);
        parser.Run();
        CalcTokenSizes(Data);
    } catch (...) {
        // Nothing half-built stays, and whatever was current before stays current.
        Data->ClearArray();
        Data->TextWidth = 0;
        Data->TextHeight = 0;
        FCurrentData = saved;
        throw Exception(Htmlrender::SInvalidHTML);
    }
    FCurrentData = saved;
}

WideString TClHTMLRender::AsText() {
    WideString s;
    if (FCurrentData == nullptr) return s;
    for (int32_t i = 0; i < FCurrentData->Items->GetCount(); ++i) {
        TClHTMLItem* item = FCurrentData->Item(i);
        switch (item->ItemType) {
        case hitChar:
            s += item->Text;
            break;
        case hitBreak:
            s += u"\r\n";
            break;
        case hitPara:
            s += u"\r\n\r\n";
            break;
        case hitLI:
            s += u"- ";
            break;
        default:
            break;
        }
    }
    return s;
}

void TClHTMLRender::TriggerImageNeededEvent(const TClFString& Src, TBitmap*& Image) {
    Image = nullptr;
    if (FOnImageNeeded) FOnImageNeeded(this, Src, Image);
}
