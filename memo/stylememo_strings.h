// Kelvor styled-text memo: the memo's text as string lists (its Lines and its paragraphs) and text files.
#pragma once

#include "platform/rtl/classes.h"

class TStyleMemo;

// The memo's text as string lists (TStrings): TStyleParaStrings has one item per paragraph,
// TStyleLinesStrings (the memo's Lines) one per display line. Every change goes through the memo's own
// selection and replacement, so undo, notification and formatting behave as for typed text. The base
// class holds what does not depend on the items: the whole text, the form property "Strings", and text
// files in the ANSI code page or in UTF-16.
class TStyleMemoStrings : public TStrings {
public:
    explicit TStyleMemoStrings(TStyleMemo* Memo) : FMemo(Memo) {}
    AnsiString ClassName() const override { return "TStyleMemoStrings"; }
    TStyleMemo* GetMemo() const { return FMemo; }

    // From another memo's strings or any string list, through the memo's stream loading.
    void Assign(TPersistent* Source) override;
    // The whole text, breaks as CR LF, style codes included.
    AnsiString GetTextStr() const override;
    void SetTextStr(const AnsiString& Value) override;
    void Clear() override;
    // The memo's loading: the break style of the text is found, NUL bytes end it (see NullReplacement).
    void LoadFromStream(TStream* Stream) override;
    // Writes the whole text as GetTextStr gives it.
    void SaveToStream(TStream* Stream) override;

    int AddW(const WideString& S);
    virtual void GetItemsW(int Index, WideString& S) = 0;
    virtual void SetItemsW(int Index, const WideString& S) = 0;
    virtual void InsertW(int Index, const WideString& S) = 0;

    // UTF-16 text from the stream's position to its end, little-endian, without a byte-order mark; an
    // odd last byte belongs to no character and is dropped. Characters the ANSI code page lacks, and
    // halves of surrogate pairs, load as '?'.
    void LoadFromStreamW(TStream* Stream);
    // The whole text as little-endian UTF-16 units, without a byte-order mark.
    void SaveToStreamW(TStream* Stream);
    void LoadFromFileW(const AnsiString& FileName);
    void SaveToFileW(const AnsiString& FileName);
    // A file of 3 bytes or more that starts with FF FE loads as little-endian UTF-16, with FE FF as
    // big-endian UTF-16; any other file loads as ANSI text.
    void LoadFromFileAuto(const AnsiString& FileName);
    // Writes FF FE and the text in little-endian UTF-16.
    void SaveToFileWithSig(const AnsiString& FileName);

protected:
    void DefineProperties(TFiler* Filer) override;
    void SetUpdateState(bool Updating) override;
    // Loads UTF-16 units (BigEndian: high byte first) read from the stream's position to its end.
    void LoadUnits(TStream* Stream, bool BigEndian);
    // What LoadFromFileAuto does with the file's stream: UTF-16 by its mark, else ANSI text.
    void LoadAuto(TStream* Stream);
    void ReadData(TReader* Reader);
    void WriteData(TWriter* Writer);

    TStyleMemo* FMemo;
};

// The memo's paragraphs as items; a text that ends in a line break has no empty last item.
class TStyleParaStrings : public TStyleMemoStrings {
public:
    using TStyleMemoStrings::TStyleMemoStrings;
    AnsiString ClassName() const override { return "TStyleParaStrings"; }
    AnsiString Get(int Index) const override;
    int GetCount() const override;
    void Put(int Index, const AnsiString& S) override;
    int Add(const AnsiString& S) override;
    void Delete(int Index) override;
    void Insert(int Index, const AnsiString& S) override;
    void GetItemsW(int Index, WideString& S) override;
    void SetItemsW(int Index, const WideString& S) override;
    void InsertW(int Index, const WideString& S) override;
};

// The memo's display lines as items (the memo's Lines); each change ends by bringing the caret into
// view. A text whose last display line is empty has no empty last item.
class TStyleLinesStrings : public TStyleMemoStrings {
public:
    using TStyleMemoStrings::TStyleMemoStrings;
    AnsiString ClassName() const override { return "TStyleLinesStrings"; }
    AnsiString Get(int Index) const override;
    int GetCount() const override;
    void Put(int Index, const AnsiString& S) override;
    int Add(const AnsiString& S) override;
    void Delete(int Index) override;
    void Insert(int Index, const AnsiString& S) override;
    void GetItemsW(int Index, WideString& S) override;
    void SetItemsW(int Index, const WideString& S) override;
    void InsertW(int Index, const WideString& S) override;

private:
    // Selects display line Index, with the paragraph break after it when WithBreak and the line ends its
    // paragraph.
    void SelectLine(int Index, bool WithBreak);
};
