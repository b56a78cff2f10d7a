// Every component class registered by any library of Kelvor: the declared default of each published
// property is what a new object holds (a value equal to the declared default is not written, so a new
// object reading the stream back keeps its own value), and a property set to another value comes back
// from the component stream. Properties of owned sub-objects (Font.Color, Constraints.MinWidth) are
// checked as well; references to other components, events, and objects that stream themselves
// (collections, string lists, pictures) are not values of the component and are left to their own tests.
// And every published value of a control (and of what controls show: menus, actions, a form's picture,
// the image dialogs), set to another value while a window paints, is reported naming its setter and the
// class ("SetCursor of TClTree"), inherited setters included: one form and one paint per class.
#include "tests/support/componentclasses.h"
#include "tests/support/controltest.h"

#include "platform/gui/forms.h"
#include "platform/gui/paintcheck.h"
#include "platform/rtl/classregistry.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/typinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace published_defaults_test {

namespace {

bool IsOrdinal(TTypeKind K) {
    return K == tkInteger || K == tkChar || K == tkEnumeration || K == tkSet || K == tkWChar || K == tkInt64;
}

bool IsValueKind(TTypeKind K) {
    return IsOrdinal(K) || K == tkFloat || K == tkString || K == tkLString || K == tkWString;
}

// An owned sub-object whose published properties are the component's own values (a font, a pen, size
// constraints): not a component (a reference), and not an object that writes itself (a collection, a
// string list, a picture: they publish nothing and declare their data to the filer).
TPersistent* ValueObject(TObject* Object) {
    auto* p = dynamic_cast<TPersistent*>(Object);
    if (p == nullptr || dynamic_cast<TComponent*>(Object) != nullptr || dynamic_cast<TCollection*>(Object))
        return nullptr;
    return TypInfo::GetPropList(p).empty() ? nullptr : p;
}

// A published value of a component: the chain of properties from the component through its owned
// sub-objects to the value ("Font.Color" is Font, then Color).
struct TValuePath {
    std::vector<const TPropInfo*> Chain;

    std::string Name() const {
        std::string n;
        for (const TPropInfo* p : Chain)
            n += (n.empty() ? "" : ".") + p->Name;
        return n;
    }
    const TPropInfo* Prop() const { return Chain.back(); }
    // The object holding the value in Root, or null when a sub-object on the way is missing.
    TPersistent* Holder(TPersistent* Root) const {
        TPersistent* o = Root;
        for (size_t i = 0; o != nullptr && i + 1 < Chain.size(); ++i)
            o = ValueObject(TypInfo::GetObjectProp(o, Chain[i]));
        return o;
    }
};

void CollectValues(TPersistent* Object, std::vector<const TPropInfo*>& Chain, std::vector<TValuePath>& Out) {
    for (const TPropInfo* p : TypInfo::GetPropList(Object)) {
        Chain.push_back(p);
        if (IsValueKind(p->Kind())) {
            Out.push_back({Chain});
        } else if (p->Kind() == tkClass && Chain.size() < 4) {
            if (TPersistent* sub = ValueObject(TypInfo::GetObjectProp(Object, p)))
                CollectValues(sub, Chain, Out);
        }
        Chain.pop_back();
    }
}

std::vector<TValuePath> ValuesOf(TPersistent* Object) {
    std::vector<const TPropInfo*> chain;
    std::vector<TValuePath> v;
    CollectValues(Object, chain, v);
    return v;
}

std::string ValueText(TPersistent* Root, const TValuePath& Path) {
    TPersistent* o = Path.Holder(Root);
    if (o == nullptr) return "(no " + Path.Name() + ")";
    return TypInfo::GetPropValue(o, Path.Prop()->Name);
}

// Every value of the component as text, by path.
std::map<std::string, std::string> Snapshot(TPersistent* Root, const std::vector<TValuePath>& Paths) {
    std::map<std::string, std::string> m;
    for (const TValuePath& p : Paths)
        m[p.Name()] = ValueText(Root, p);
    return m;
}

// Values other than Current to try for an ordinal property, nearest first, all within its type.
std::vector<int64_t> OtherOrdinals(const TTypeInfo* Type, int64_t Current) {
    std::vector<int64_t> v;
    if (Type->Kind == tkSet) {
        const TTypeInfo* e = Type->CompType;
        for (int64_t bit = e->MinValue; bit <= std::min<int64_t>(e->MaxValue, 31); ++bit)
            v.push_back(Current ^ (int64_t(1) << bit));
        return v;
    }
    if (Type->Kind == tkEnumeration) {
        const int64_t n = Type->MaxValue - Type->MinValue + 1;
        for (int64_t k = 1; k < n; ++k)
            v.push_back(Type->MinValue + (Current - Type->MinValue + k) % n);
        return v;
    }
    for (int64_t c :
         {Current + 1, Current - 1, Current + 10, int64_t(1), int64_t(0), int64_t(75), int64_t('K')})
        if (c != Current && c >= Type->MinValue && c <= Type->MaxValue &&
            std::find(v.begin(), v.end(), c) == v.end())
            v.push_back(c);
    return v;
}

// Sets the value at Path to something other than what it holds; false when no value is taken (a setter
// that refuses or ignores every one).
bool SetOtherValue(TPersistent* Root, const TValuePath& Path) {
    TPersistent* o = Path.Holder(Root);
    if (o == nullptr) return false;
    const TPropInfo* p = Path.Prop();
    const std::string before = ValueText(Root, Path);
    std::vector<std::function<void()>> tries;
    const TTypeKind k = p->Kind();
    if (IsOrdinal(k)) {
        for (int64_t v : OtherOrdinals(p->PropType, TypInfo::GetOrdProp(o, p)))
            tries.push_back([=] { TypInfo::SetOrdProp(o, p, v); });
    } else if (k == tkFloat) {
        const long double f = TypInfo::GetFloatProp(o, p);
        for (long double v : {f + 1.5L, 1.5L, 0.25L})
            tries.push_back([=] { TypInfo::SetFloatProp(o, p, v); });
    } else if (k == tkWString) {
        for (const char16_t* v : {u"Kelvor", u"x"})
            tries.push_back([=] { TypInfo::SetWideStrProp(o, p, v); });
    } else {
        for (const char* v : {"Kelvor", "x"})
            tries.push_back([=] { TypInfo::SetStrProp(o, p, v); });
    }
    for (const auto& t : tries) {
        try {
            t();
        } catch (const Exception&) {
            continue; // a value the property refuses: try the next
        }
        if (ValueText(Root, Path) != before) return true;
    }
    return false;
}

// Values an object works out for itself instead of keeping what it was given, which a stream cannot
// carry: the width and height of a control that sizes itself (AutoSize), and these.
struct TDerivedValue {
    const char* Class;
    const char* Property;
};
const TDerivedValue DerivedValues[] = {
    // Reads back the effective button length, which follows the bar's current length.
    {"TClScrollBarStyles", "ButtonSize"},
    // A drop-down combo box's window fixes its height from the font.
    {"TComboBox", "Height"},
    {"TClAdvancedComboBox", "Height"},
    // A bar that uses the system metrics takes its thickness from the system when it is loaded.
    {"TClScrollBar", "Height"},
};

bool IsDerived(TPersistent* Root, const TValuePath& Path) {
    TPersistent* o = Path.Holder(Root);
    if (o == nullptr) return false;
    const AnsiString& name = Path.Prop()->Name;
    if (name == "Width" || name == "Height") {
        const TPropInfo* autoSize = TypInfo::GetPropInfo(o, "AutoSize");
        if (autoSize != nullptr && autoSize->Kind() == tkEnumeration && TypInfo::GetOrdProp(o, autoSize) != 0)
            return true;
    }
    // A top margin the control computes from its text area (a single line centred) while AlignBottom.
    if (name == "TopMargin") {
        const TPropInfo* alignBottom = TypInfo::GetPropInfo(o, "AlignBottom");
        if (alignBottom != nullptr && alignBottom->Kind() == tkEnumeration &&
            TypInfo::GetOrdProp(o, alignBottom) != 0)
            return true;
    }
    for (const TClassInfo* c = TypInfo::GetClassInfo(o); c != nullptr; c = c->Parent())
        for (const TDerivedValue& d : DerivedValues)
            if (c->ClassName() == d.Class && name == d.Property) return true;
    return false;
}

// Whether the value and the sub-objects on its way are written to streams now.
bool IsStored(TPersistent* Root, const TValuePath& Path) {
    TPersistent* o = Root;
    for (const TPropInfo* p : Path.Chain) {
        if (o == nullptr || !TypInfo::IsStoredProp(o, p)) return false;
        if (p != Path.Prop()) o = ValueObject(TypInfo::GetObjectProp(o, p));
    }
    return true;
}

// Whether the property can be written to a stream at all: a setter, and not stored false for good.
bool CanRoundTrip(const TPropInfo* P) {
    return P->HasSetter() && (P->Stored || P->StoredProc);
}

// An object of the class under test and what holds it: a form, and a component that a form writes only
// inside the one it stands in (a menu item in its menu), is the root of its own stream; any other
// component is on a form, as a form file holds it (a control written as a root would write the parts
// it owns as children, which a form never does).
struct TSubject {
    std::unique_ptr<TComponent> Root;
    TComponent* Object = nullptr;
};

class PublishedDefaultsTest : public ::testing::TestWithParam<const TClassInfo*> {
protected:
    void SetUp() override {
        // A component whose properties reach the registry (a settings store switched to registry mode)
        // works in a hive folder of the test's own, never in the user's.
        char pattern[] = "/tmp/kelvor-defaults-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FHiveFolder = pattern;
        Registry::SetHiveFolder(FHiveFolder);
        std::unique_ptr<TComponent> probe(Create(nullptr));
        FOwnRoot = dynamic_cast<TCustomForm*>(probe.get()) != nullptr ||
                   (probe->HasParent() && dynamic_cast<TControl*>(probe.get()) == nullptr);
    }
    void TearDown() override {
        GuiTest::PumpUntilIdle();
        Registry::SetHiveFolder("");
        std::error_code ec;
        std::filesystem::remove_all(FHiveFolder, ec);
    }

    TComponent* Create(TComponent* Owner) {
        auto* c = dynamic_cast<TComponent*>(GetParam()->Create(Owner));
        if (c == nullptr) throw Exception("not a component");
        return c;
    }

    // A new object of the class. Placed, a control is on its form as a form would hold it (controls
    // keep some properties in their windows, which need a parent).
    TSubject Make(bool Placed) {
        TSubject s;
        if (FOwnRoot) {
            s.Root.reset(Create(nullptr));
            s.Object = s.Root.get();
            return s;
        }
        std::unique_ptr<TForm> form = ControlTest::NewBorderlessForm(Types::Bounds(40, 40, 400, 300));
        form->SetName("Host");
        s.Object = Create(form.get());
        s.Object->SetName("Subject");
        if (auto* control = dynamic_cast<TControl*>(s.Object); Placed && control != nullptr)
            control->SetParent(form.get());
        s.Root = std::move(form);
        return s;
    }

    // Lets the object's window settle (sizes a control derives from its window and its parent).
    static void Settle(TSubject& S) {
        if (auto* w = dynamic_cast<TWinControl*>(S.Root.get())) w->HandleNeeded();
        GuiTest::PumpUntilIdle();
    }

    // The object of the class read back from a stream written by Make's root.
    TSubject ReadBack(TStream& Stream) {
        TSubject s;
        s.Root = FOwnRoot ? std::move(Make(false).Root) : std::make_unique<TForm>(nullptr);
        Stream.SetPosition(0);
        Stream.ReadComponent(s.Root.get());
        s.Object = FOwnRoot ? s.Root.get() : s.Root->FindComponent("Subject");
        if (s.Object == nullptr) throw Exception("the object was not read back");
        Settle(s);
        return s;
    }

    bool FOwnRoot = false;
    std::string FHiveFolder;
};

TEST_P(PublishedDefaultsTest, DeclaredDefaultsAreTheNewObjectsValues) {
    // As constructed, without a parent (a parent gives some properties values of its own: a tab order, its
    // colour); a value kept in the control's window is read from one placed on its form.
    TSubject loose = Make(false);
    TSubject placed = Make(true);
    for (const TValuePath& path : ValuesOf(loose.Object)) {
        const TPropInfo* p = path.Prop();
        if (!IsOrdinal(p->Kind()) || p->Default == NoDefault || (!p->Stored && !p->StoredProc)) continue;
        TComponent* obj = loose.Object;
        int64_t value = 0;
        try {
            value = TypInfo::GetOrdProp(path.Holder(obj), p);
        } catch (const Exception&) {
            obj = placed.Object;
            value = TypInfo::GetOrdProp(path.Holder(obj), p);
        }
        EXPECT_EQ(value, p->Default) << path.Name() << ": a new object holds " << ValueText(obj, path)
                                     << ", but the declared default (which is not written) is " << p->Default;
    }
}

TEST_P(PublishedDefaultsTest, EveryValueComesBackFromTheStream) {
    const std::vector<TValuePath> paths = ValuesOf(Make(true).Object);
    for (const TValuePath& path : paths) {
        if (!CanRoundTrip(path.Prop())) continue;
        try {
            TMemoryStream stream;
            std::map<std::string, std::string> written;
            {
                TSubject a = Make(true);
                Settle(a);
                // A value its stored function keeps out of streams once set is one the stream does not
                // carry (a copy of another property, a colour in force only with an option).
                if (IsDerived(a.Object, path)) continue;
                if (!SetOtherValue(a.Object, path) || !IsStored(a.Object, path)) continue;
                Settle(a);
                written = Snapshot(a.Object, paths);
                stream.WriteComponent(a.Root.get());
            }
            TSubject b = ReadBack(stream);
            const std::map<std::string, std::string> read = Snapshot(b.Object, paths);
            for (const TValuePath& other : paths) {
                if (IsDerived(b.Object, other)) continue;
                EXPECT_EQ(read.at(other.Name()), written.at(other.Name()))
                    << other.Name() << " did not come back (" << path.Name() << " set)";
            }
        } catch (const Exception& e) {
            ADD_FAILURE() << path.Name() << " set: " << e.ClassName() << ": " << e.Message();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Registered, PublishedDefaultsTest,
                         ::testing::ValuesIn(Componentclasses::ComponentClasses()),
                         Componentclasses::ClassLabel);

// A published property whose setter has a name of its own: the setter a report names.
struct TSetterName {
    const char* Class;
    const char* Property;
    const char* Setter;
};
const TSetterName SetterNames[] = {
    {"TClTree", "DoInplaceEdit", "SetCanEdit"},        {"TStyleMemo", "AltFont", "setAltFont"},
    {"TStyleMemo", "HighlightBackgnd", "setHBColor"},  {"TStyleMemo", "HighlightColor", "setHTColor"},
    {"TStyleMemo", "LineHeight", "setLineHeight"},     {"TStyleMemo", "SelBackColor", "setSelBackColor"},
    {"TStyleMemo", "SelTextColor", "setSelTextColor"}, {"TStyleMemo", "UndoMaxSpace", "setUndoMaxSpace"},
    {"TStyleMemo", "UndoMaxLevel", "setUndoMaxLevel"}, {"TStyleMemo", "UpdateMode", "setUpdateMode"},
    {"TPxView", "Background", "SetBackGround"},
};

// The name of the setter of property Prop of an object of class Class.
std::string SetterOf(const TClassInfo* Class, const TPropInfo* Prop) {
    for (const TClassInfo* c = Class; c != nullptr; c = c->Parent())
        for (const TSetterName& n : SetterNames)
            if (c->ClassName() == n.Class && Prop->Name == n.Property) return n.Setter;
    return "Set" + Prop->Name;
}

// Sub-objects a control publishes that another component owns and reads: the view shows nothing of them.
struct TForeignValue {
    const char* Class;
    const char* Property;
};
const TForeignValue ForeignValues[] = {
    // The font of the image I/O and processing components' preview dialogs.
    {"TPxImage", "PreviewFont"},
};

bool IsForeign(const TClassInfo* Class, const TValuePath& Path) {
    for (const TClassInfo* c = Class; c != nullptr; c = c->Parent())
        for (const TForeignValue& f : ForeignValues)
            if (c->ClassName() == f.Class && Path.Chain.front()->Name == f.Property) return true;
    return false;
}

// Whether a report names the setter of the value at Path of Root: "SetColor of TClTree"; for a value of
// an owned sub-object its own setter, of whichever class makes the change ("SetButtonSize of
// TClScrollBar" for a bar's styles), or the component's setter of the sub-object ("SetFont of TClTree").
::testing::AssertionResult NamesSetter(const std::vector<std::string>& Reports, TPersistent* Root,
                                       const TValuePath& Path) {
    const TClassInfo* root = TypInfo::GetClassInfo(Root);
    std::vector<std::string> names{SetterOf(root, Path.Chain.front()) + " of " + Root->ClassName()};
    if (Path.Chain.size() > 1) names.push_back("Set" + Path.Prop()->Name + " of T");
    for (const std::string& name : names)
        if (ControlTest::Reported(Reports, name)) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "no report names " << names.back();
    for (const std::string& r : Reports)
        failure << "\n  " << r;
    return failure;
}

// Whether objects of the class are held to it: controls, and what controls show (menus, actions, a
// form's picture) or keep beside them as parts (the image dialogs). The other components draw nothing
// and change nothing a paint reads (settings stores, sound schemes, hooks, the image I/O and processing
// components).
bool HeldToNamedSetters(const TClassInfo* Class) {
    for (const TClassInfo* c = Class; c != nullptr; c = c->Parent())
        for (const char* base :
             {"TControl", "TMenu", "TMenuItem", "TBasicAction", "TPxCommonDialog", "TClImageForm"})
            if (c->ClassName() == base) return true;
    return false;
}

// The classes held to it, and forms (a form is no registered class: the program makes its own).
std::vector<const TClassInfo*> HeldClasses() {
    std::vector<const TClassInfo*> v;
    for (const TClassInfo* c : Componentclasses::ComponentClasses())
        if (HeldToNamedSetters(c)) v.push_back(c);
    v.push_back(&TForm::ClassTypeInfo());
    return v;
}

class PublishedSettersTest : public PublishedDefaultsTest {
protected:
    static void SetUpTestSuite() {
        PainterForm = ControlTest::NewBorderlessForm(Types::Bounds(500, 40, 60, 60)).release();
        Painter = new ControlTest::TChangeInPaint(PainterForm);
        Painter->SetParent(PainterForm);
        Painter->SetBounds(0, 0, 40, 40);
        GuiTest::ShowAndPaint(PainterForm);
    }
    static void TearDownTestSuite() {
        delete PainterForm;
        PainterForm = nullptr;
        Painter = nullptr;
        GuiTest::PumpUntilIdle();
    }
    static inline TForm* PainterForm = nullptr;
    static inline ControlTest::TChangeInPaint* Painter = nullptr;
};

TEST_P(PublishedSettersTest, EverySetterInAPaintIsReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    TSubject s = Make(true);
    Settle(s);
    const std::vector<TValuePath> paths = ValuesOf(s.Object);
    int set = 0;
    ControlTest::ReportsOfChangeInPaint(Painter, [&] {
        for (const TValuePath& path : paths) {
            if (!path.Prop()->HasSetter()) continue;
            // A component's name and tag are the runtime layer's: nothing draws them.
            if (TComponent::ClassTypeInfo().FindProp(path.Chain.front()->Name) == path.Chain.front())
                continue;
            if (path.Holder(s.Object) == nullptr || IsForeign(GetParam(), path)) continue;
            bool changed = false;
            const std::vector<std::string> reports = ControlTest::ReportsDuring([&] {
                try {
                    changed = SetOtherValue(s.Object, path);
                } catch (const Exception& e) {
                    ADD_FAILURE() << path.Name() << ": " << e.Message();
                }
            });
            if (!changed) continue;
            ++set;
            EXPECT_TRUE(NamesSetter(reports, s.Object, path)) << path.Name();
        }
    });
    EXPECT_GT(set, 0) << "no published value of the class was set in the paint";
}

INSTANTIATE_TEST_SUITE_P(Registered, PublishedSettersTest, ::testing::ValuesIn(HeldClasses()),
                         Componentclasses::ClassLabel);

TEST(PublishedDefaults, EveryLibrarysComponentsAreRegistered) {
    // The check above reaches a class through the registry; the libraries' components are there.
    for (const char* name : {"TEdit", "TStyleMemo", "TClTree", "TClScrollBox", "TPxImageView",
                             "TPxImageMView", "TOpenPxImageDialog", "TSavePxImageDialog"})
        EXPECT_NE(Classes::GetClass(name), nullptr) << name;
}

} // namespace
} // namespace published_defaults_test
