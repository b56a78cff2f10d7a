// The edit's line store.
#include "controls/standard/cledits.h"

WideString TClParagraph::Get(int32_t Index) const {
    return TClWideStringList::Get(Index);
}
void TClParagraph::Put(int32_t Index, const WideString& S) {
    TClWideStringList::Put(Index, S);
}
WideString TClParagraph::GetTextStr() const {
    return {};
}
int32_t TClParagraph::TextLength() const {
    return 0;
}
TClParagraphList::~TClParagraphList() {
    Clear();
}
void* TClParagraphList::Get(int32_t Index) const {
    return TClList::Get(Index);
}
void TClParagraphList::Put(int32_t Index, void* Item) {
    TClList::Put(Index, Item);
}
void TClParagraphList::Delete(int32_t Index) {
    TClList::Delete(Index);
}
void TClParagraphList::Clear() {
    TClList::Clear();
}
TClEditStrings::TClEditStrings()
    : FRTLBreaks(std::make_unique<TStringList>()), FParagraphs(std::make_unique<TClParagraphList>()) {}
TClEditStrings::~TClEditStrings() = default;
WideString TClEditStrings::Get(int32_t) const {
    return {};
}
int32_t TClEditStrings::GetCount() const {
    return 0;
}
TObject* TClEditStrings::GetObject(int32_t) const {
    return nullptr;
}
WideString TClEditStrings::GetTextStr() const {
    return {};
}
void TClEditStrings::Put(int32_t, const WideString&) {}
void TClEditStrings::PutObject(int32_t, TObject*) {}
void TClEditStrings::SetTextStr(const WideString&) {}
int32_t TClEditStrings::Add(const WideString&) {
    return 0;
}
void TClEditStrings::AddStrings(TClWideStrings*) {}
void TClEditStrings::Clear() {}
void TClEditStrings::Delete(int32_t) {}
void TClEditStrings::Exchange(int32_t, int32_t) {}
void TClEditStrings::Insert(int32_t, const WideString&) {}
bool TClEditStrings::Find(const WideString&, int32_t& Index) const {
    Index = 0;
    return false;
}
void TClEditStrings::Sort() {}
void TClEditStrings::CustomSort(const TClWideStringListSortCompare&) {}
int32_t TClEditStrings::GetParaCount() const {
    return 0;
}
WideString TClEditStrings::GetParaString(int32_t) const {
    return {};
}
void TClEditStrings::SetParaString(int32_t, const WideString&) {}
TClLineLocation TClEditStrings::IndexToParagraph(int32_t) const {
    return {};
}
TClTextPosition TClEditStrings::CaretToParagraph(int32_t, int32_t) const {
    return {};
}
TPoint TClEditStrings::CaretFromParagraph(int32_t, int32_t) const {
    return {};
}
void TClEditStrings::ReformatParagraph(int32_t) {}
void TClEditStrings::Reformat() {}
void TClEditStrings::ReCount(int32_t) {}
TPoint TClEditStrings::InsertText(TPoint Pos, const WideString&) {
    return Pos;
}
WideString TClEditStrings::GetReText() const {
    return {};
}
TClParagraph* TClEditStrings::InsertParagraph(int32_t, const WideString&) {
    return nullptr;
}
void TClEditStrings::RemoveParagraph(int32_t) {}
void TClEditStrings::CheckInvariants() const {}
TClEditStrings::TCut TClEditStrings::CutString(const WideString&, int32_t) const {
    return {};
}
void TClEditStrings::Changed() {
    TClWideStringList::Changed();
}
void TClEditStrings::Changing() {
    TClWideStringList::Changing();
}
