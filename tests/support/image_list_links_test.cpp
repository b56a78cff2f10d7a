// Every component class registered by any library of Kelvor that shows an image list (a published
// property that takes one): when the list is freed while linked, the component lets go of it (the
// property reads null), is drawn and freed afterwards without reaching the freed list, and never calls
// back into a list that is half destroyed (the sanitizer build reports any such access). The list goes
// in the two ways a program frees one: with the component's owner for its own, and on its own.
#include "tests/support/componentclasses.h"
#include "tests/support/controltest.h"

#include "platform/gui/forms.h"
#include "platform/gui/imglist.h"
#include "platform/rtl/classregistry.h"
#include "platform/rtl/typinfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace image_list_links_test {

namespace {

// The published properties of Object that take an image list: those that hold List once given it.
std::vector<const TPropInfo*> ImageListProperties(TComponent* Object, TCustomImageList* List) {
    std::vector<const TPropInfo*> v;
    for (const TPropInfo* p : TypInfo::GetPropList(Object)) {
        if (p->Kind() != tkClass || !p->SetObj) continue;
        try {
            TypInfo::SetObjectProp(Object, p, List);
        } catch (const Exception&) {
            continue; // another kind of object
        }
        if (TypInfo::GetObjectProp(Object, p) == List) {
            v.push_back(p);
            TypInfo::SetObjectProp(Object, p, nullptr);
        }
    }
    return v;
}

class ImageListLinksTest : public ::testing::TestWithParam<const TClassInfo*> {
protected:
    // A new object of the class on a shown form (a form, and a component a form holds only inside
    // another one, such as a menu item, stands alone); null for classes that cannot be made so.
    TComponent* Make(TForm* Form) {
        auto* c = dynamic_cast<TComponent*>(GetParam()->Create(nullptr));
        if (c == nullptr) return nullptr;
        const bool alone = dynamic_cast<TCustomForm*>(c) != nullptr ||
                           (c->HasParent() && dynamic_cast<TControl*>(c) == nullptr);
        if (alone) return c;
        delete c;
        c = dynamic_cast<TComponent*>(GetParam()->Create(Form));
        if (auto* control = dynamic_cast<TControl*>(c)) control->SetParent(Form);
        return c;
    }
};

TEST_P(ImageListLinksTest, AFreedImageListIsLetGo) {
    std::vector<const TPropInfo*> properties;
    {
        std::unique_ptr<TForm> form = ControlTest::NewBorderlessForm(Types::Bounds(40, 40, 300, 200));
        TComponent* subject = Make(form.get());
        std::unique_ptr<TComponent> alone(subject != nullptr && subject->Owner() == nullptr ? subject
                                                                                            : nullptr);
        TImageList probe(nullptr, 16, 16);
        if (subject != nullptr) properties = ImageListProperties(subject, &probe);
    }
    if (properties.empty()) GTEST_SKIP() << "shows no image list";

    for (const TPropInfo* p : properties) {
        for (bool withOwner : {true, false}) {
            SCOPED_TRACE(p->Name + (withOwner ? " (the list freed by the form's code)" : " (a list alone)"));
            std::unique_ptr<TForm> form = ControlTest::NewBorderlessForm(Types::Bounds(40, 40, 300, 200));
            TComponent* subject = Make(form.get());
            std::unique_ptr<TComponent> alone(subject->Owner() == nullptr ? subject : nullptr);
            auto* list = new TImageList(withOwner ? form.get() : nullptr, 16, 16);
            TBitmap strip;
            strip.SetSize(32, 16);
            list->AddMasked(&strip, clFuchsia);
            TypInfo::SetObjectProp(subject, p, list);
            form->Show();
            GuiTest::PumpUntilIdle();
            delete list;
            EXPECT_EQ(TypInfo::GetObjectProp(subject, p), nullptr);
            // Drawn without the list, then freed.
            form->Invalidate();
            GuiTest::PumpUntilIdle();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Registered, ImageListLinksTest,
                         ::testing::ValuesIn(Componentclasses::ComponentClasses()),
                         Componentclasses::ClassLabel);

} // namespace
} // namespace image_list_links_test
