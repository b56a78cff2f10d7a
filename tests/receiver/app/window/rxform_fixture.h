// A main window in a fresh working folder of its own, with its own registry, data folder and
// answers to message boxes and file dialogs, created and started as the program does.
#pragma once

#include "controls/tree/cltree.h"
#include "controls/tree/cltree_view.h"
#include "platform/audio/mmsystem.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/testsupport.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/testclock.h"
#include "receiver/app/rxform.h"
#include "receiver/app/rxstore.h"
#include "receiver/audio/wavwrite.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace rxwin {

inline std::string ReadFile(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

// A 16-bit PCM WAV file of interleaved samples.
inline void WriteWav(const std::filesystem::path& Path, const std::vector<int16_t>& Samples,
                     uint16_t Channels, uint32_t Rate) {
    const auto header = Wavwrite::PcmHeader(Channels, 16, Rate, uint32_t(Samples.size() * 2));
    std::ofstream out(Path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    out.write(reinterpret_cast<const char*>(Samples.data()), std::streamsize(Samples.size() * 2));
}

// Pumps the message loop until Done answers true or Ms milliseconds pass (a failure); the answer of
// Done. For what the sound thread and the devices do in their own time.
inline bool WaitFor(const std::function<bool()>& Done, int Ms) {
    return GuiTest::PumpUntil(Done, uint32_t(Ms));
}

class RxFormTest : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        FOldFolder = fs::current_path();
        static int counter = 0;
        Root = fs::temp_directory_path() /
               ("kelvor-rxform-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(Root);
        Folder = Root / "cwd";
        fs::create_directories(Folder);
        fs::current_path(Folder);
        Registry::SetHiveFolder((Root / "registry").string());
        const char* data = std::getenv("XDG_DATA_HOME");
        FOldData = data ? data : "";
        FHadData = data != nullptr;
        ::setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);

        FOldBoxHook = Windows::MessageBoxHook;
        FOldDialogHook = Dialogs::DialogHook;
        Windows::MessageBoxHook = [this](const Windows::TMessageBoxRequest& Request) {
            Boxes.push_back(Request.Caption + ": " + Request.Text);
            return BoxAnswer ? BoxAnswer : Request.DefaultAnswer;
        };
        // The sound card is a file of silence, played again and again: every start finds the same
        // device, whatever the machine has.
        WriteWav(Root / "silence.wav", std::vector<int16_t>(11025), 1, 11025);
        Mmsystem::SetWaveInFile({(Root / "silence.wav").string(), true, 1.0});
        Dialogs::DialogHook = [this](TCommonDialog* Dialog) {
            auto* open = dynamic_cast<TOpenDialog*>(Dialog);
            if (!open || DialogFile.empty()) return false;
            DialogTitles.push_back(open->GetTitle());
            DialogExtensions.push_back(open->GetDefaultExt());
            open->SetFileName(DialogFile);
            return true;
        };
    }

    void TearDown() override {
        if (Form) {
            bool canClose = true;
            Form->FormCloseQuery(Form, canClose);
            delete Form;
            Form = nullptr;
        }
        GuiTest::PumpUntilIdle();
        Mmsystem::SetWaveInFile({});
        Windows::MessageBoxHook = FOldBoxHook;
        Dialogs::DialogHook = FOldDialogHook;
        Registry::SetHiveFolder("");
        if (FHadData)
            ::setenv("XDG_DATA_HOME", FOldData.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        std::filesystem::current_path(FOldFolder);
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }

    // The window as the program makes it (FormCreate), not yet shown.
    TRxForm* Create(const std::string& Arguments = "") {
        Form = new TRxForm(nullptr);
        Form->SetCommandLineArguments(Arguments);
        Form->AfterConstruction();
        return Form;
    }
    // Made and shown: its first activation has run.
    TRxForm* Start(const std::string& Arguments = "") {
        Create(Arguments);
        GuiTest::ShowAndPaint(Form);
        EXPECT_TRUE(WaitFor([this] { return Form->GetStartupDone(); }, 5000));
        return Form;
    }

    // Closes the window as its close box does and destroys it.
    void CloseForm() {
        bool canClose = true;
        Form->FormCloseQuery(Form, canClose);
        EXPECT_TRUE(canClose);
        delete Form;
        Form = nullptr;
    }
    // The ways the program ends in order: the window's close box, File / Exit, a termination signal
    // (which reaches the window as WM_EXITREQUEST). Ends it that way; whether a quit request was posted
    // (Exit and the signal end the program: the request is taken off the queue again).
    enum TEndWay { ewCloseBox, ewExit, ewSignal };
    bool EndProgram(TEndWay Way) {
        MSG m;
        switch (Way) {
        case ewCloseBox: {
            bool canClose = false;
            Form->FormCloseQuery(Form, canClose);
            EXPECT_TRUE(canClose);
            break;
        }
        case ewExit:
            Form->ExitClick(Form->Exit1);
            break;
        case ewSignal:
            Windows::PostMessage(Form->GetHandle(), WM_EXITREQUEST, SIGTERM, 0);
            if (Windows::PeekMessage(m, Form->GetHandle(), WM_EXITREQUEST, WM_EXITREQUEST, PM_REMOVE))
                Windows::DispatchMessage(m);
            else
                ADD_FAILURE() << "the request did not reach the window";
            break;
        }
        return Windows::PeekMessage(m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    // The panes follow each other down the window in their order, the status bar its bottom edge.
    void ExpectPanesInOrder() {
        const TControl* order[] = {Form->ToolPanel, Form->FFTBox,    Form->ScalePanel,
                                   Form->RxMemo,    Form->Splitter2, Form->Panel2,
                                   Form->Splitter3, Form->PaintBox1, Form->StatusBar1};
        for (size_t i = 1; i < std::size(order); ++i)
            EXPECT_EQ(order[i]->GetTop(), order[i - 1]->GetTop() + order[i - 1]->GetHeight())
                << order[i]->Name();
        EXPECT_EQ(Form->StatusBar1->GetTop() + Form->StatusBar1->GetHeight(), Form->GetClientHeight());
    }

    // Alt+Key typed on the window, and what it set off handled.
    void AltKey(int Key) {
        GuiTest::QtKeyPress(Form->GetHandle(), Key, GuiTest::AltModifier);
        GuiTest::QtKeyRelease(Form->GetHandle(), Key, GuiTest::AltModifier);
        GuiTest::PumpUntilIdle();
    }
    AnsiString Panel(int32_t Index) const { return Form->StatusBar1->GetPanels()->GetItem(Index)->GetText(); }
    TRxMessageTree& Tree() { return Form->GetMessageTree(); }
    // The file item Time under the day Date (labels as the tree shows them); the Nth of equal labels.
    // Without Time, the day itself.
    TRxTreeNode Item(const std::string& Date, const std::string& Time = "", int Nth = 0) {
        TRxMessageTree& t = Tree();
        for (int32_t d = 0; d < t.GetRootCount(); ++d) {
            TRxTreeNode day = t.GetRootItem(d);
            if (Codepages::WideToAnsi(t.GetText(day)) != Date) continue;
            if (Time.empty()) return day;
            for (int32_t i = 0; i < t.GetCount(day); ++i) {
                TRxTreeNode file = t.GetItems(day, i);
                if (Codepages::WideToAnsi(t.GetText(file)) == Time && Nth-- == 0) return file;
            }
        }
        ADD_FAILURE() << "no item " << Date << " " << Time;
        return nullptr;
    }
    // The file item of the stored file Name ("YYMMDD-hhmmss.PNG", without its folder).
    TRxTreeNode FileItem(const std::string& Name) {
        TRxMessageTree& t = Tree();
        for (int32_t d = 0; d < t.GetRootCount(); ++d) {
            TRxTreeNode day = t.GetRootItem(d);
            for (int32_t i = 0; i < t.GetCount(day); ++i) {
                TRxTreeNode file = t.GetItems(day, i);
                if (Rxstore::LabelFileName(Codepages::WideToAnsi(t.GetText(day)),
                                           Codepages::WideToAnsi(t.GetText(file)),
                                           t.GetImageIndex(file)) == "Messages\\" + Name)
                    return file;
            }
        }
        ADD_FAILURE() << "no item for " << Name;
        return nullptr;
    }
    // The user selects an item: the tree focuses it and tells the viewer.
    void Select(TRxTreeNode Node) {
        Tree().SetFocused(Node);
        Form->TreeView1AfterSelectionChange(Form->TreeView1);
    }

    bool HasBox(const std::string& Text) const {
        for (const std::string& b : Boxes)
            if (b == Text) return true;
        return false;
    }

    std::filesystem::path Root;
    std::filesystem::path Folder;
    TRxForm* Form = nullptr;
    std::vector<std::string> Boxes;
    int BoxAnswer = 0;
    // The file the next file dialog chooses; empty: the dialog is cancelled.
    std::string DialogFile;
    std::vector<std::string> DialogTitles;
    // The default extension each dialog that chose a file had.
    std::vector<std::string> DialogExtensions;

private:
    std::filesystem::path FOldFolder;
    std::string FOldData;
    bool FHadData = false;
    std::function<int(const Windows::TMessageBoxRequest&)> FOldBoxHook;
    std::function<bool(TCommonDialog*)> FOldDialogHook;
};

} // namespace rxwin
