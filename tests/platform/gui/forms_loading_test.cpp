// Forms built the way a form resource loads them: the csLoading bracket, published properties set by
// name, Loaded once, and forms with their controls through the binary component format.
#include "win_testutil.h"

#include "platform/rtl/typinfo.h"

#include <memory>

namespace forms_loading_test {

using namespace WinTest;

namespace {

// A control that publishes a few properties and a binary "Data" property, and records what it saw in
// Loaded.
class TLoadProbe : public TCustomControl {
    KELVOR_PUBLISHED(TLoadProbe)

public:
    explicit TLoadProbe(TComponent* AOwner) : TCustomControl(AOwner) {
        // The tests put one probe inside another, so a probe has to accept child controls.
        FControlStyle.Include(csAcceptsControls);
        SetBounds(0, 0, 40, 20);
    }
    AnsiString ClassName() const override { return "TLoadProbe"; }
    const AnsiString& GetLabel() const { return FLabel; }
    void SetLabel(const AnsiString& V) { FLabel = V; }
    int GetLevel() const { return FLevel; }
    void SetLevel(int V) { FLevel = V; }

    // Not in the published list of ClassTypeInfo: it reaches the stream through DefineProperties,
    // and the tests set it directly.
    std::vector<uint8_t> Data;
    int LoadedCount = 0;
    std::string SeenInLoaded;
    bool LoadingWhileSet = false;

protected:
    void Loaded() override {
        TCustomControl::Loaded();
        ++LoadedCount;
        // A snapshot of label, level, left, number of data bytes and parent's name, such as
        // "Shift/3/12/2/Panel1". A property set too late would show its old value here, even if it
        // were right by the end of the test.
        SeenInLoaded = FLabel + "/" + std::to_string(FLevel) + "/" + std::to_string(GetLeft()) + "/" +
                       std::to_string(Data.size()) + "/" +
                       (GetParent() != nullptr ? GetParent()->Name() : "");
    }
    void DefineProperties(TFiler* Filer) override {
        TCustomControl::DefineProperties(Filer);
        // The last argument tells whether there is anything to store, so a probe without bytes,
        // like Panel1 in the round trip, writes no Data.
        Filer->DefineBinaryProperty(
            "Data",
            [this](TStream* S) {
                // The size of the whole stream is taken as the length, so S must hold this
                // property's bytes and nothing else. Old contents are replaced, and an empty
                // stream leaves Data empty without a read.
                Data.resize(static_cast<size_t>(S->GetSize()));
                if (!Data.empty()) S->ReadBuffer(Data.data(), static_cast<int64_t>(Data.size()));
            },
            [this](TStream* S) { S->WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())); },
            !Data.empty());
    }

private:
    AnsiString FLabel;
    int FLevel = 0;
};

const TClassInfo& TLoadProbe::ClassTypeInfo() {
    // Built once, on the first call. It links to the parent's table, so inherited properties such
    // as Left and TabStop can be found by name too, and its factory lets a reader create a probe
    // from the class name. The default of 0 for Level has to agree with the initial value of
    // FLevel.
    static const TClassInfo info(
        "TLoadProbe", &TCustomControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(TLoadProbe, Label), KELVOR_PROPERTY(TLoadProbe, Level).SetDefault(0)},
        TypInfo::ComponentFactory<TLoadProbe>());
    return info;
}

// Adds no published properties of its own; it notes how often Loaded ran and what the form looked
// like then.
class TLoadForm : public TForm {
public:
    using TForm::TForm;
    AnsiString ClassName() const override { return "TLoadForm"; }
    int LoadedCount = 0;
    std::string SeenInLoaded;
    std::vector<std::string>* Order = nullptr;

protected:
    void Loaded() override {
        TForm::Loaded();
        ++LoadedCount;
        // The enumerations are read back by name, so the snapshot has the same spelling as the
        // values the test sets. A missing KeyPreview or active control leaves its part empty.
        SeenInLoaded = GetCaption() + "/" + std::to_string(GetWidth()) + "/" +
                       TypInfo::GetEnumProp(this, "BorderStyle") + "/" +
                       TypInfo::GetEnumProp(this, "Position") + "/" + (GetKeyPreview() ? "KeyPreview" : "") +
                       "/" + std::to_string(GetFont()->GetHeight()) + "/" +
                       (GetActiveControl() != nullptr ? GetActiveControl()->Name() : "");
    }
};

TEST(FormLoading, FormBuiltInALoadingBracketIsLoadedOnceWithEveryPropertySet) {
    auto form = std::make_unique<TLoadForm>(nullptr);
    // Opens the bracket that the matching EndLoading closes; until then no Loaded may run, for the
    // form or for the components it comes to own.
    form->BeginLoading();
    EXPECT_TRUE(form->ComponentState().Contains(csLoading));
    form->SetName("SetupForm");
    TypInfo::SetPropValue(form.get(), "Caption", "Setup");
    TypInfo::SetPropValue(form.get(), "Width", "400");
    TypInfo::SetPropValue(form.get(), "BorderStyle", "bsDialog");
    TypInfo::SetPropValue(form.get(), "Position", "poScreenCenter");
    TypInfo::SetPropValue(form.get(), "KeyPreview", "True");
    // Font is an object with properties of its own, so it is fetched first and Height is then set
    // on it.
    TypInfo::SetPropValue(TypInfo::GetObjectProp(form.get(), "Font"), "Height", "-14");
    // Owned by the form, which is what makes it join the form's loading.
    auto* panel = new TLoadProbe(form.get());
    panel->SetName("Panel1");
    panel->SetParent(form.get());
    auto* probe = new TLoadProbe(form.get());
    probe->SetName("Probe1");
    EXPECT_TRUE(probe->ComponentState().Contains(csLoading)) << "components made during loading join it";
    probe->SetParent(panel);
    TypInfo::SetPropValue(probe, "Label", "Shift");
    TypInfo::SetPropValue(probe, "Level", "3");
    TypInfo::SetPropValue(probe, "Left", "12");
    probe->Data = {7, 7};
    TypInfo::SetPropValue(probe, "TabStop", "True");
    // Set while the form is still loading and not shown; the reference must survive until Loaded,
    // where the snapshot names Probe1.
    TypInfo::SetObjectProp(form.get(), "ActiveControl", probe);
    // Counts cannot be negative, so a sum of 0 means that none of the three was loaded yet.
    EXPECT_EQ(form->LoadedCount + probe->LoadedCount + panel->LoadedCount, 0);
    probe->BeginLoading(); // a nested bracket of a joined component does not load it early
    probe->EndLoading();
    EXPECT_EQ(probe->LoadedCount, 0);
    // Closes the outer bracket: the form and both probes are loaded now, once each.
    form->EndLoading();

    EXPECT_EQ(form->LoadedCount, 1);
    EXPECT_EQ(panel->LoadedCount, 1);
    EXPECT_EQ(probe->LoadedCount, 1);
    EXPECT_EQ(form->SeenInLoaded, "Setup/400/bsDialog/poScreenCenter/KeyPreview/-14/Probe1");
    // The 2 is the number of bytes in Data, and Panel1 shows that the parent was already set.
    EXPECT_EQ(probe->SeenInLoaded, "Shift/3/12/2/Panel1");
    for (TComponent* c : {static_cast<TComponent*>(form.get()), static_cast<TComponent*>(panel),
                          static_cast<TComponent*>(probe)}) {
        EXPECT_FALSE(c->ComponentState().Contains(csLoading)) << c->Name();
        EXPECT_FALSE(c->ComponentState().Contains(csReading)) << c->Name();
    }
    form->EndLoading(); // unbalanced: nothing
    EXPECT_EQ(form->LoadedCount, 1);
    // A component made after loading is not loading.
    auto* late = new TLoadProbe(form.get());
    EXPECT_FALSE(late->ComponentState().Contains(csLoading));
}

TEST(FormLoading, ComponentDestroyedDuringLoadingIsNotLoaded) {
    auto form = std::make_unique<TLoadForm>(nullptr);
    form->BeginLoading();
    auto* gone = new TLoadProbe(form.get());
    auto* kept = new TLoadProbe(form.get());
    // The form must drop the destroyed probe from what it is going to load, or EndLoading would
    // call Loaded on freed memory.
    delete gone;
    form->EndLoading();
    EXPECT_EQ(kept->LoadedCount, 1);
    EXPECT_EQ(form->LoadedCount, 1);
}

TEST(FormLoading, FormWithControlsRoundTripsThroughTheComponentFormat) {
    // The reader creates the controls from the class names in the stream, so the class must be
    // registered before ReadComponent.
    Classes::RegisterClass(TLoadProbe::ClassTypeInfo());
    TMemoryStream stream;
    {
        // The block destroys the first form before the stream is read, so the second form's values
        // can come from nothing but the stream.
        TForm form(nullptr);
        form.SetName("RxForm");
        form.SetCaption("Kelvor");
        form.SetBounds(10, 20, 300, 200);
        form.SetBorderStyle(bsSingle);
        form.GetFont()->SetName("Courier New");
        auto* panel = new TLoadProbe(&form);
        panel->SetName("Panel1");
        panel->SetParent(&form);
        panel->SetBounds(5, 6, 100, 50);
        // Giving a control its own colour turns ParentColor off; reading must end in the same
        // state, which is checked below along with the colour.
        panel->SetColor(clRed);
        auto* probe = new TLoadProbe(&form);
        probe->SetName("Probe1");
        probe->SetParent(panel);
        probe->SetLabel("Data");
        probe->SetLevel(-4);
        probe->SetHint("Tip|Long tip");
        probe->SetShowHint(true);
        probe->SetAnchors({akLeft, akTop, akRight});
        // Long enough that the length does not fit in one byte.
        probe->Data.assign(1000, 0xAB);
        form.SetActiveControl(probe);
        stream.WriteComponent(&form);
    }
    // Writing left the position at the end; reading starts at the beginning.
    stream.SetPosition(0);
    // The reader fills this existing form as the root, while the controls inside it are created
    // anew.
    TForm form(nullptr);
    stream.ReadComponent(&form);
    EXPECT_EQ(form.Name(), "RxForm");
    EXPECT_EQ(form.GetCaption(), "Kelvor");
    // Bounds are stored as position and size, so the rectangle ends at 10 + 300 and 20 + 200.
    EXPECT_EQ(form.GetBoundsRect(), (TRect{10, 20, 310, 220}));
    EXPECT_EQ(form.GetBorderStyle(), bsSingle);
    EXPECT_EQ(form.GetFont()->GetName(), "Courier New");
    auto* panel = dynamic_cast<TLoadProbe*>(form.FindComponent("Panel1"));
    auto* probe = dynamic_cast<TLoadProbe*>(form.FindComponent("Probe1"));
    // The lines below use both pointers, so a missing control ends the test here.
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(panel->GetParent(), &form);
    EXPECT_EQ(probe->GetParent(), panel);
    EXPECT_EQ(panel->GetBoundsRect(), (TRect{5, 6, 105, 56}));
    EXPECT_EQ(panel->GetColor(), clRed);
    EXPECT_FALSE(panel->GetParentColor());
    EXPECT_EQ(probe->GetLabel(), "Data");
    EXPECT_EQ(probe->GetLevel(), -4);
    EXPECT_EQ(probe->GetHint(), "Tip|Long tip");
    EXPECT_TRUE(probe->GetShowHint());
    EXPECT_EQ(probe->GetAnchors(), (TAnchors{akLeft, akTop, akRight}));
    EXPECT_EQ(probe->Data, std::vector<uint8_t>(1000, 0xAB));
    EXPECT_EQ(probe->LoadedCount, 1);
    // The reference must lead to the newly read probe, although the original it was written from
    // no longer exists.
    EXPECT_EQ(form.GetActiveControl(), probe);
    GuiTest::PumpUntilIdle();
}

} // namespace
} // namespace forms_loading_test
