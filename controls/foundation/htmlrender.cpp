// The HTML renderer's data objects and the renderer's frame: own and current data, the image callback.
#include "controls/foundation/htmlrender.h"

TClHTMLData::TClHTMLData() = default;

TClHTMLData::~TClHTMLData() {
    ClearArray();
}

void TClHTMLData::ClearArray() {
    FLineCount = 0;
    TextWidth = 0;
    TextHeight = 0;
}

TClHTMLRender::TClHTMLRender() : FOwnData(std::make_unique<TClHTMLData>()) {
    FOwnData->Render = this;
    FCurrentData = FOwnData.get();
}

TClHTMLRender::~TClHTMLRender() = default;

TClHTMLData* TClHTMLRender::CreateData() {
    auto* data = new TClHTMLData();
    data->Render = this;
    return data;
}

void TClHTMLRender::DestroyData(TClHTMLData* Data) {
    if (!Data) return;
    if (Data == FCurrentData) FCurrentData = nullptr;
    if (Data == FOwnData.get()) {
        FOwnData.reset();
        return;
    }
    delete Data;
}

void TClHTMLRender::SetData(TClHTMLData* Data) {
    FCurrentData = Data ? Data : FOwnData.get();
    if (FCurrentData) FCurrentData->Render = this;
}

void TClHTMLRender::PrepareText(const TClFString& Text, int32_t MaxWidth, bool AutoWrap) {
    PrepareToData(Text, MaxWidth, AutoWrap, FCurrentData);
}

void TClHTMLRender::PrepareToData(const TClFString& /*Text*/, int32_t /*MaxWidth*/, bool /*AutoWrap*/,
                                  TClHTMLData* Data) {
    // Every parse starts from cleared data; without the parser nothing is added to it.
    if (Data) Data->ClearArray();
}

TSize TClHTMLRender::GetTextSize() const {
    if (!FCurrentData) return {};
    return TSize{FCurrentData->TextWidth, FCurrentData->TextHeight};
}

void TClHTMLRender::TriggerImageNeededEvent(const TClFString& Src, TBitmap*& Image) {
    Image = nullptr;
    if (FOnImageNeeded) FOnImageNeeded(this, Src, Image);
}
