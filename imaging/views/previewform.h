// The pieces both preview dialogs (the processing previews and the save parameters preview) build their
// forms from: controls placed on a parent, captioned groups and pages, the source view, the OK, Cancel
// and lock buttons, the preview font of both views, and the words of the controls they share.
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/core/pxutils.h"
#include "imaging/views/pximage.h"
#include "platform/gui/buttons.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"

#include <initializer_list>

namespace Previewform {

// A control of the form's, owned by Owner and shown on Parent at the given bounds.
template <typename T>
T* Place(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Width, int Height) {
    auto* control = new T(Owner);
    control->SetParent(Parent);
    control->SetBounds(Left, Top, Width, Height);
    return control;
}

inline TGroupBox* Group(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Width, int Height,
                        const char* Text) {
    auto* group = Place<TGroupBox>(Parent, Owner, Left, Top, Width, Height);
    group->SetCaption(Text);
    return group;
}

// A page of Pages; Tag says which page it is where the dialog knows that when building.
inline TTabSheet* Sheet(TPageControl* Pages, TComponent* Owner, const char* Name, const char* Text,
                        int32_t Tag = 0) {
    auto* sheet = new TTabSheet(Owner);
    sheet->SetName(Name);
    sheet->SetPageControl(Pages);
    sheet->SetCaption(Text);
    sheet->SetTag(Tag);
    return sheet;
}

// The source view: the user zooms and scrolls it, and the result follows.
inline TPxImage* SourceView(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Width,
                            int Height) {
    auto* view = Place<TPxImage>(Parent, Owner, Left, Top, Width, Height);
    view->SetMouseInteract({miZoom, miScroll});
    return view;
}

inline TButton* OkButton(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Width) {
    auto* button = Place<TButton>(Parent, Owner, Left, Top, Width, 25);
    button->SetCaption("OK");
    button->SetDefault(true);
    button->SetModalResult(mrOk);
    return button;
}

inline TButton* CancelButton(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Width) {
    auto* button = Place<TButton>(Parent, Owner, Left, Top, Width, 25);
    button->SetCaption("Cancel");
    button->SetCancel(true);
    button->SetModalResult(mrCancel);
    return button;
}

// The lock button: while it is down every change is previewed at once.
inline TSpeedButton* LockButton(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Width,
                                int Height) {
    auto* button = Place<TSpeedButton>(Parent, Owner, Left, Top, Width, Height);
    button->SetCaption("Lock");
    button->SetGroupIndex(1);
    button->SetAllowAllUp(true);
    button->SetHint("Lock preview");
    button->SetShowHint(true);
    return button;
}

// The views' own I/O components draw their previews in the dialog font.
inline void SetPreviewFonts(std::initializer_list<TPxImage*> Views) {
    for (TPxImage* view : Views) {
        TFont* font = view->GetPxImageIO()->GetPreviewFont();
        font->SetName("MS Sans Serif");
        font->SetHeight(-11);
        font->SetColor(clWindowText);
        font->SetCharset(DEFAULT_CHARSET);
        font->SetStyle({});
    }
}

// The controls both dialogs have, for their words.
struct TPreviewFrame {
    TLabel* Source;
    TLabel* Result;
    TButton* Ok;
    TButton* Cancel;
    TButton* Preview;
    TSpeedButton* Lock;
};

inline void SetFrameWords(const TPreviewFrame& Frame, TMsgLanguage Language) {
    auto w = [Language](TMsgLanguageWords Word) { return Pxutils::pxmsg(Word, Language); };
    Frame.Source->SetCaption(w(PXMSG_SOURCE) + ":");
    Frame.Result->SetCaption(w(PXMSG_RESULT) + ":");
    Frame.Ok->SetCaption(w(PXMSG_OK));
    Frame.Cancel->SetCaption(w(PXMSG_CANCEL));
    Frame.Preview->SetCaption(w(PXMSG_PREVIEW));
    Frame.Lock->SetHint(w(PXMSG_LOCKPREVIEW));
}

} // namespace Previewform
