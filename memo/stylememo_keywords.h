// Kelvor styled-text memo: the rules that style text as it is typed. A keyword list styles every
// occurrence of its words; a start/stop key list styles everything from a start key to its stop key
// (comments, strings, tags); a highlighter component may add rules of its own. Both lists are kept by
// every memo (its Keywords and StartStopKeys) and stored with it; the runs they make are the memo's style
// runs (DynInfoRec), which painting and the mouse read. The highlighter base class is in stylememo.h.
#pragma once

#include "memo/stylememo_model.h"
#include "platform/gui/graphics.h"
#include "platform/gui/winmsgs.h"

#include <vector>

class TStyleMemo;
class TStringList;
enum TpmUpperCase : uint8_t;

enum TWordOption : uint8_t { woMatchCase, woWholeWordsOnly, woFirstParWord, woFirstNonBlank, woStartPar };
using TWordOptions = Set<TWordOption>;

// Options of a start/stop key: ssoParStop ends the run also at the end of its paragraph; the other two
// are kept and stored for a highlighter.
enum TssOption : uint8_t { ssoParStop, ssoDelStop, ssoCollapsible };
using TssOptions = Set<TssOption>;

// The settings of one keyword or key: options, font style, context number (0: the rule styles nothing),
// run cursor and colours (clNone: not set).
struct TKeywordInfo {
    TWordOptions Options;
    TFontStyles Style;
    int32_t Context = 0;
    TCursor Cursor = 0;
    TColor Backgnd = clNone;
    TColor Foregnd = clNone;
};

// One keyword: its settings, its text, its comparison form (upper-cased unless woMatchCase) and three
// integers kept for the application.
struct TKeyInfoLen {
    TKeywordInfo Info;
    AnsiString Keyword;
    AnsiString Compare;
    int32_t Len = 0;
    int32_t Reserved[3] = {0, 0, 0};
};

// Flags of both lists, summarising their entries.
constexpr uint8_t kfAllMatchCase = 0x01;
constexpr uint8_t kfFirstParWord = 0x04;
constexpr uint8_t kfFirstNonBlank = 0x08;

// The keyword list. As a string list, item i is keyword i's text. Changes outside an update bracket, and
// the end of a bracket, recompute the comparison forms, the longest length and the flags.
class TKeywordList : public TStrings {
public:
    TKeywordList() = default;
    AnsiString ClassName() const override { return "TKeywordList"; }

    // From another keyword list: all its entries; from any other string list: its strings as keywords.
    void Assign(TPersistent* Source) override;
    AnsiString Get(int Index) const override;
    int GetCount() const override { return static_cast<int>(FList.size()); }
    void Put(int Index, const AnsiString& S) override { setKeywords(Index, S); }
    void Clear() override;
    void Delete(int Index) override;
    // A keyword with no options and style, context 0, cursor 0 and no colours.
    void Insert(int Index, const AnsiString& S) override;

    // Appends a keyword (reserved integers 0); returns its index.
    int AddKeyWord(const AnsiString& Keyword, TWordOptions Options, TFontStyles Style, int32_t Context,
                   TCursor Cursor, TColor Backgnd, TColor Foregnd);
    AnsiString getKeywords(int Index) const { return Get(Index); }
    void setKeywords(int Index, const AnsiString& Value);
    TKeywordInfo getKeyInfo(int Index) const;
    // Replaces the settings and clears the reserved integers.
    void setKeyInfo(int Index, const TKeywordInfo& Info);
    const std::vector<TKeyInfoLen>& getKeyList() const { return FList; }
    void setUpperCaseType(TpmUpperCase Value);
    uint8_t GetFlags() const { return FFlags; }
    int32_t GetMaxLength() const { return FMaxLength; }

    // One line per keyword: the keyword, "=", then options, style, context, cursor, background, text
    // colour and the first two reserved integers, each followed by ",".
    virtual void SaveToIniStrings(TStrings* Strings);
    // Replaces the list by the lines of Strings (nil: empty). A line without "=" is skipped; so is a
    // malformed one (no keyword, fewer than six numbers, a number that is not an integer or does not fit
    // its field): the lines around it are kept.
    virtual void LoadFromIniStrings(TStrings* Strings);

protected:
    // The form property "Strings": per keyword its text and its settings.
    void DefineProperties(TFiler* Filer) override;
    void SetUpdateState(bool Updating) override;

private:
    void CheckIndex(int Index) const;
    void Changed();
    void Recompute();
    void ReadKeys(TReader* Reader);
    void WriteKeys(TWriter* Writer);

    std::vector<TKeyInfoLen> FList;
    uint8_t FFlags = kfAllMatchCase;
    bool FUpdating = false;
    TpmUpperCase FUpperCase{};
    int32_t FMaxLength = 0;
};

// One start/stop key as the list keeps it (a record of the list's block array; the list owns its four
// texts): settings, the comparison forms of the start and the stop key, their lengths, the keys as added,
// three integers kept for the application, the first earlier key with the same options and the same
// start (-1: none), the key options, and which ends must stand next to a separator (or a paragraph end):
// with woWholeWordsOnly, an end whose character is not a separator itself.
struct StartStopInfo {
    TWordOptions Options;
    TFontStyles Style;
    int32_t Context;
    TCursor Cursor;
    TColor Backgnd;
    TColor Foregnd;
    char* StartCompare;
    char* StopCompare;
    uint16_t StartLen;
    uint16_t StopLen;
    char* StartKey;
    char* StopKey;
    int32_t Reserved[3];
    int16_t SameStart;
    TssOptions KeyOptions;
    bool StartLastSep;
    bool StartFirstSep;
    bool StopLastSep;
    bool StopFirstSep;
};

class TStartStopKeyList : public TDynArray2 {
public:
    TStartStopKeyList();
    ~TStartStopKeyList() override;
    AnsiString ClassName() const override { return "TStartStopKeyList"; }

    // From another start/stop key list: all its keys.
    void Assign(TPersistent* Source) override;
    // Appends a key; an empty stop key is never found (the run goes on to the end of the text, or of its
    // paragraph with ParStop). Returns the new index.
    int AddStartStopKey(const AnsiString& Start, const AnsiString& Stop, TWordOptions Options,
                        TFontStyles Style, int32_t Context, TCursor Cursor, TColor Backgnd, TColor Foregnd,
                        bool ParStop);
    void Clear();
    // Key Index (raises ERangeError "List index out of bounds" outside the list).
    const StartStopInfo& GetKey(int32_t Index) const {
        return *static_cast<const StartStopInfo*>(GetPointer(Index));
    }
    void setUpperCaseType(TpmUpperCase Value);
    uint8_t GetFlags() const { return FFlags; }
    uint16_t GetMaxStartLen() const { return FMaxStartLen; }
    uint16_t GetMaxStopLen() const { return FMaxStopLen; }
    // Computes which key ends must stand next to a separator of Separators (once; Unprepare makes the
    // next use compute them again).
    void Prepare(const TpmCharSet& Separators);
    void Unprepare() { FPrepared = false; }
    bool GetPrepared() const { return FPrepared; }

    // One line per key: start key, "|", stop key, "=", then options, style, context, cursor, background,
    // text colour, the key options and the first two reserved integers, each followed by ",".
    virtual void SaveToIniStrings(TStrings* Strings);
    // Replaces the list by the lines of Strings (nil: empty): the key part splits at its first "|" (none:
    // all of it is the start key), seven numbers follow; bit 0 of the seventh is the paragraph stop. A
    // line without "=" and a malformed line (no start key, fewer than seven numbers, one that is not an
    // integer or does not fit its field) are skipped.
    virtual void LoadFromIniStrings(TStrings* Strings);

protected:
    // The form property "Keys".
    void DefineProperties(TFiler* Filer) override;

private:
    StartStopInfo& Key(int32_t Index) { return *static_cast<StartStopInfo*>(GetPointer(Index)); }
    void FreeTexts(StartStopInfo& Info);
    void MakeCompare(StartStopInfo& Info);
    void Recount();
    void ReadKeys(TReader* Reader);
    void WriteKeys(TWriter* Writer);

    TpmUpperCase FUpperCase{};
    uint8_t FFlags = kfAllMatchCase;
    uint16_t FMaxStartLen = 0;
    uint16_t FMaxStopLen = 0;
    bool FPrepared = false;
};
