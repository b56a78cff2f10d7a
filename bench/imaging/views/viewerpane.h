// A shown borderless form holding one image view of the given client size, for the view benchmarks.
#pragma once

#include "imaging/views/pximageview.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

namespace PxViewBench {

// The form is made on the first call's headless application and lives as long as the program; the
// view is its only control, at the top-left corner.
inline TPxImageView* NewViewerPane(const char* Program, int32_t Width, int32_t Height) {
    GuiTest::StartHeadlessOnce(Program);
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, Width + 20, Height + 20);
    auto* view = new TPxImageView(form);
    view->SetParent(form);
    view->SetBounds(0, 0, Width, Height);
    GuiTest::ShowAndPaint(form);
    return view;
}

} // namespace PxViewBench
