// The tree on a real desktop: an X server with a window manager (with_desktop.sh starts both), driven
// with synthetic X input (xdotool) as a user drives it. What only a window system shows: the keys go to
// the window that has the focus (the tree's view), not to the header under the mouse; a drag of the
// tree's items reaches the tree of another program; and another program's drag that leaves the tree
// scrolls it no more. Every wait is bounded.
//
// The same program, started with --drop-tree FILE, is the other program: a tree that takes OLE drops. It
// writes the screen centre of its row "B" to FILE once it is on the screen, FILE.ready once the drag has
// moved over it twice, and FILE.drop with the row and the text a drop delivered. Started with
// --drag-source FILE, it is a program that drags a text (see ClTreeDragFromAnotherProgram).
#include "controls/foundation/cldragdrop.h"
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_view.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "platform/rtl/codepages.h"
#include "tests/platform/gui/desktop/desktop_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using DesktopProcess::RunCommand;
using DesktopProcess::WaitFor;

std::vector<std::string> MoveTo(TPoint P) {
    return {"xdotool", "mousemove", std::to_string(P.X), std::to_string(P.Y)};
}

// A tree with three columns of 100 pixels whose sections the user may drag, its view focused.
class ClTreeDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetCaption("Tree desktop test");
        Form->SetBounds(100, 100, 420, 260);
        Tree = new TClTree(Form);
        Tree->SetParent(Form);
        Tree->SetBounds(10, 10, 380, 200);
        for (const char16_t* caption : {u"Zero", u"One", u"Two"}) {
            TClHeaderSection* section = Tree->GetHeaderSections()->AddSection();
            section->SetText(caption);
            section->SetWidth(100);
        }
        Tree->SetShowColumns(true);
        Tree->SetDraggableSections(true);
        Tree->GetItems()->AddChild(nullptr, u"item");
        ASSERT_TRUE(DesktopProcess::ShowActive(Form));
        Tree->SetFocus();
        ASSERT_TRUE(WaitFor([&] { return Tree->GetView()->Focused(); }));
    }
    void TearDown() override {
        RunCommand({"xdotool", "mouseup", "1"});
        delete Form;
        GuiTest::PumpUntilIdle();
    }
    // A point on a section's face on the screen, Dx pixels right of its middle.
    TPoint SectionOnScreen(int Position, int Dx = 0) {
        return Tree->GetHeader()->ClientToScreen(
            TPoint{Position * 100 + 50 + Dx, Tree->GetHeader()->GetHeight() / 2});
    }
    bool Dragging() const { return Tree->GetHeader()->GetMouseState().DragSection != nullptr; }

    TForm* Form = nullptr;
    TClTree* Tree = nullptr;
};

TEST_F(ClTreeDesktop, EscapeCancelsASectionDragWhileTheViewHasTheFocus) {
    const AnsiString order = Tree->GetHeaderSections()->GetSectionsOrder();
    std::vector<std::string> press = MoveTo(SectionOnScreen(0));
    press.insert(press.end(), {"mousedown", "1"});
    RunCommand(press);
    // Two moves: the drag starts on the first one that goes 5 pixels or more from the press.
    RunCommand(MoveTo(SectionOnScreen(0, 20)));
    RunCommand(MoveTo(SectionOnScreen(1)));
    ASSERT_TRUE(WaitFor([&] { return Dragging(); })) << "the section drag started";
    EXPECT_TRUE(Tree->GetView()->Focused()) << "the press left the focus on the view";

    RunCommand({"xdotool", "key", "Escape"});
    EXPECT_TRUE(WaitFor([&] { return !Dragging(); })) << "Escape ended the drag";
    // Released over the last section: a drag still running would drop the section there.
    RunCommand(MoveTo(SectionOnScreen(2)));
    RunCommand({"xdotool", "mouseup", "1"});
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Tree->GetHeaderSections()->GetSectionsOrder(), order);
    EXPECT_TRUE(Tree->GetView()->Focused());
}

void WriteFile(const std::string& File, const std::string& Text) {
    std::ofstream(File + ".tmp") << Text;
    std::rename((File + ".tmp").c_str(), File.c_str());
}

std::string ReadFile(const std::string& File) {
    std::ifstream f(File);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& File) {
    return access(File.c_str(), F_OK) == 0;
}

// A tree whose items drag to other programs (DragType dtOLE) beside the other program's tree. The drag's
// data and drop source are a drag-and-drop control's (one text); its questions while the drag runs tick
// the input script, so that nothing waits a fixed time.
class ClTreeDragBetweenPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* suffix : {"", ".ready", ".drop"})
            std::remove((File + suffix).c_str());
        Other = DesktopProcess::Spawn({DesktopProcess::SelfPath, "--drop-tree", File});
        ASSERT_TRUE(WaitFor(
            [&] {
                std::ifstream f(File);
                return static_cast<bool>(f >> TX >> TY);
            },
            10000))
            << "the other program is on the screen";
        Form = new TForm(nullptr);
        Form->SetCaption("Tree drag source");
        Form->SetBounds(40, 150, 300, 200);
        Tree = new TClTree(Form);
        Tree->SetParent(Form);
        Tree->SetBounds(10, 10, 260, 150);
        Tree->SetDragAllowed(true);
        Tree->SetDragType(dtOLE);
        Tree->GetItems()->AddChild(nullptr, u"first");
        Tree->GetItems()->AddChild(nullptr, u"second");
        Data = new TClDragDrop(Form);
        Data->SetVisible(false);
        Data->SetParent(Form);
        Data->SetDragTypes(TDragTypes{dtCopy});
        Data->SetContentType(CF_TEXT);
        Data->SetContentLength(int32_t(Text.size() + 1));
        std::memcpy(Data->GetContentData(), Text.c_str(), Text.size() + 1);
        Tree->SetOnOleDragStart(
            [this](TObject*, IDataObject*& DataObj, IDropSource*& Source, TDragTypes& Effects) {
                TComPtr<IClDropSource> source = Data->MakeDropSource();
                // The tree takes over one reference of each.
                source->AddRef();
                source->AddRef();
                DataObj = source.Get();
                Source = source.Get();
                Effects = TDragTypes{dtCopy};
            });
        Tree->SetOnOleDragFinish([this](TObject*, TDragType Effect, HRESULT Result) {
            Finished.push_back(std::to_string(Effect) + " " + std::to_string(Result));
        });
        Form->Show();
        TRect frame;
        ASSERT_TRUE(WaitFor([&] { return GuiTest::DesktopFrame(Form->GetHandle(), frame); }));
    }
    void TearDown() override {
        RunCommand({"xdotool", "mouseup", "1"});
        DesktopProcess::Stop(Other);
        GuiTest::PumpUntilIdle();
        delete Form;
        GuiTest::PumpUntilIdle();
        for (const char* suffix : {"", ".ready", ".drop"})
            std::remove((File + suffix).c_str());
    }
    const std::string File = "/tmp/kelvor-droptree-" + std::to_string(getpid());
    const std::string Text = "ZCZC NAVTEX";
    pid_t Other = -1;
    int TX = 0, TY = 0;
    TForm* Form = nullptr;
    TClTree* Tree = nullptr;
    TClDragDrop* Data = nullptr;
    std::vector<std::string> Finished;
};

// A row dragged with the left button onto the other program's tree: the other tree reports the drop on
// the row under the pointer with the text, and the drag ends in a copy.
TEST_F(ClTreeDragBetweenPrograms, AnItemDraggedOntoAnotherProgramsTreeIsCopied) {
    const TPoint row = Tree->GetView()->ClientToScreen(TPoint{30, 8});
    // The moves over the other tree, and the release once it has answered them; each step starts when
    // the one before has ended, ticked by the drag source's questions.
    std::vector<std::vector<std::string>> steps = {MoveTo({TX - 40, TY}), MoveTo({TX - 10, TY}),
                                                   MoveTo({TX, TY}), MoveTo({TX + 3, TY + 1})};
    size_t next = 0;
    pid_t running = -1;
    int waited = 0;
    Data->SetOnOleSourceDrag([&](TObject*, TDragType, TShiftState, bool&) {
        if (running > 0 && !DesktopProcess::Finished(running)) return;
        running = -1;
        if (next < steps.size()) {
            running = DesktopProcess::Spawn(steps[next++]);
        } else if (next == steps.size() && (Exists(File + ".ready") || ++waited > 300)) {
            ++next;
            running = DesktopProcess::Spawn({"xdotool", "mouseup", "1"});
        }
    });
    std::vector<std::string> press = MoveTo(row);
    press.insert(press.end(), {"mousedown", "1"});
    RunCommand(press);
    ASSERT_TRUE(WaitFor([] { return (Windows::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }));
    // The drag starts with the first move of 5 pixels or more; the drag loop runs inside that move.
    pid_t start = DesktopProcess::Spawn(MoveTo({row.X + 8, row.Y + 2}));
    EXPECT_TRUE(WaitFor([&] { return !Finished.empty(); }, 20000)) << "the drag ended";
    WaitFor([&] { return DesktopProcess::Finished(start) && DesktopProcess::Finished(running); });
    EXPECT_EQ(Finished,
              (std::vector<std::string>{std::to_string(dtCopy) + " " + std::to_string(DRAGDROP_S_DROP)}));
    ASSERT_TRUE(WaitFor([&] { return Exists(File + ".drop"); }));
    EXPECT_EQ(ReadFile(File + ".drop"), "B " + Text);
}

// A tree of many rows that takes the drags of other programs, scrolled to the middle, and the other
// program (started with --drag-source FILE): a drag-and-drop control that drags one text. The other
// program writes the screen centre of its control to FILE once it is on the screen, and FILE.done when
// its drag has ended.
class ClTreeDragFromAnotherProgram : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* suffix : {"", ".done"})
            std::remove((File + suffix).c_str());
        Other = DesktopProcess::Spawn({DesktopProcess::SelfPath, "--drag-source", File});
        ASSERT_TRUE(WaitFor(
            [&] {
                std::ifstream f(File);
                return static_cast<bool>(f >> SX >> SY);
            },
            10000))
            << "the other program is on the screen";
        Form = new TForm(nullptr);
        Form->SetCaption("Tree drop target");
        Form->SetBounds(40, 250, 300, 220);
        Tree = new TClTree(Form);
        Tree->SetParent(Form);
        Tree->SetBounds(10, 10, 260, 170);
        Tree->SetDragAllowed(true);
        Tree->SetDragType(dtOLE);
        TClTreeItems* items = Tree->GetItems();
        for (int i = 0; i < 100; ++i)
            items->AddChild(nullptr, Codepages::AnsiToWide("message " + std::to_string(i)));
        Tree->SetOnOleTargetDrag(
            [this](TObject*, TDragState State, TOleDragObject*, TShiftState, int, int, TDragType& Type) {
                States.push_back(State);
                Type = dtCopy;
            });
        Tree->SetOnOleTargetDrop([this](TObject*, TOleDragObject*, TShiftState, int, int, TDragType& Type) {
            Dropped = true;
            Type = dtCopy;
        });
        Form->Show();
        TRect frame;
        ASSERT_TRUE(WaitFor([&] { return GuiTest::DesktopFrame(Form->GetHandle(), frame); }));
        Tree->SetTopItem(items->GetItem(50));
        GuiTest::PumpUntilIdle();
    }
    void TearDown() override {
        RunCommand({"xdotool", "mouseup", "1"});
        DesktopProcess::Stop(Other);
        GuiTest::PumpUntilIdle();
        delete Form;
        GuiTest::PumpUntilIdle();
        for (const char* suffix : {"", ".done"})
            std::remove((File + suffix).c_str());
    }
    int Count(TDragState State) const { return int(std::count(States.begin(), States.end(), State)); }
    bool ScrollTimerRuns() const {
        TTimer* timer = Tree->GetView()->GetScrollTimer();
        return timer && timer->GetEnabled();
    }

    const std::string File = "/tmp/kelvor-dragsource-" + std::to_string(getpid());
    pid_t Other = -1;
    int SX = 0, SY = 0;
    TForm* Form = nullptr;
    TClTree* Tree = nullptr;
    std::vector<TDragState> States;
    bool Dropped = false;
};

// The other program's drag rests in the tree's top row, where the rows begin to scroll, then leaves the
// window through its top edge: the scrolling stops there, and the release on the desktop drops nothing.
TEST_F(ClTreeDragFromAnotherProgram, ADragThatLeavesThroughTheTopScrollsNoMore) {
    TClTreeView* view = Tree->GetView();
    std::vector<std::string> press = MoveTo({SX, SY});
    press.insert(press.end(), {"mousedown", "1"});
    RunCommand(press);
    // The other program's drag starts with a move of a few pixels; then the pointer goes to the tree's
    // top row in a few moves.
    RunCommand(MoveTo({SX + 8, SY + 4}));
    const TPoint band = view->ClientToScreen(TPoint{60, 4});
    for (const TPoint& p : {TPoint{band.X + 60, band.Y + 40}, TPoint{band.X + 10, band.Y + 2}, band,
                            TPoint{band.X + 3, band.Y}})
        RunCommand(MoveTo(p));
    ASSERT_TRUE(WaitFor([&] { return Count(dsDragMove) >= 2 && ScrollTimerRuns(); }))
        << "the drag came over the top row and armed the scrolling";
    EXPECT_GT(Tree->GetTopIndex(), 0);

    // Out through the top edge, above the window.
    RunCommand(MoveTo({band.X, Form->GetTop() - 60}));
    ASSERT_TRUE(WaitFor([&] { return Count(dsDragLeave) == 1; })) << "the drag left the tree";
    EXPECT_EQ(view->GetScrollTimer(), nullptr) << "the leave stopped the scrolling";
    const int32_t top = Tree->GetTopIndex();
    RunCommand({"xdotool", "mouseup", "1"});
    EXPECT_TRUE(WaitFor([&] { return Exists(File + ".done"); })) << "the other program's drag ended";
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(Dropped);
    EXPECT_EQ(view->GetScrollTimer(), nullptr);
    EXPECT_EQ(Tree->GetTopIndex(), top);
}

// The other program of ClTreeDragFromAnotherProgram: a control dragging one text, until the test stops
// it (at most a minute).
int DragSource(const std::string& File) {
    Forms::Application->Initialize();
    auto* form = new TForm(nullptr);
    form->SetCaption("Drag source");
    form->SetBounds(560, 250, 300, 200);
    auto* source = new TClDragDrop(form);
    source->SetBounds(20, 20, 200, 120);
    source->SetParent(form);
    source->SetIsDropSource(true);
    source->SetDragTypes(TDragTypes{dtCopy});
    const std::string text = "ZCZC NAVTEX";
    source->SetOnOleStartDrag([&](TObject*, void*& Data, int32_t& Type, int32_t& Size) {
        Data = std::malloc(text.size() + 1);
        std::memcpy(Data, text.c_str(), text.size() + 1);
        Type = CF_TEXT;
        Size = static_cast<int32_t>(text.size() + 1);
    });
    source->SetOnSourceDrop([&](TObject*, TDragResult R) { WriteFile(File + ".done", std::to_string(R)); });
    form->Show();
    TRect frame;
    WaitFor([&] { return GuiTest::DesktopFrame(form->GetHandle(), frame); });
    const TPoint centre = source->ClientToScreen({100, 60});
    WriteFile(File, std::to_string(centre.X) + " " + std::to_string(centre.Y) + "\n");
    GuiTest::PumpUntil([] { return false; }, 60000);
    delete form;
    return 0;
}

// The other program: a tree taking OLE drops until the test stops it (at most a minute).
int DropTree(const std::string& File) {
    Forms::Application->Initialize();
    auto* form = new TForm(nullptr);
    form->SetCaption("Drop tree");
    form->SetBounds(500, 150, 300, 200);
    auto* tree = new TClTree(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 260, 150);
    tree->SetDragAllowed(true);
    tree->SetDragType(dtOLE);
    for (const char16_t* name : {u"A", u"B", u"C"})
        tree->GetItems()->AddChild(nullptr, name);
    int moves = 0;
    tree->SetOnOleTargetDrag(
        [&](TObject*, TDragState State, TOleDragObject*, TShiftState, int, int, TDragType& T) {
            T = dtCopy;
            if (State == dsDragMove && ++moves == 2) WriteFile(File + ".ready", "ready");
        });
    tree->SetOnOleTargetDrop([&](TObject*, TOleDragObject* Source, TShiftState, int, int Y, TDragType& T) {
        TClTreeItem* item = tree->GetItemAtY(Y);
        std::string name = item ? Codepages::WideToAnsi(item->GetText()) : "nil";
        WriteFile(File + ".drop", name + " " + Source->GetString());
        T = dtCopy;
    });
    form->Show();
    TRect frame;
    WaitFor([&] { return GuiTest::DesktopFrame(form->GetHandle(), frame); });
    // The middle of row B: the rows are the tree's line height apart.
    const int line = tree->GetLineHeight();
    const TPoint centre = tree->GetView()->ClientToScreen({40, line + line / 2});
    WriteFile(File, std::to_string(centre.X) + " " + std::to_string(centre.Y) + "\n");
    GuiTest::PumpUntil([] { return false; }, 60000);
    delete form;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--drag-source") {
        DesktopProcess::SelfPath = argv[0];
        GuiTest::StartHeadless(argc, argv);
        return DragSource(argv[2]);
    }
    return DesktopProcess::Main(argc, argv, "--drop-tree", DropTree);
}
