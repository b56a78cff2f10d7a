// Test stand-ins for the main window's controls and a fixture that runs the receiver state in a
// fresh working folder with a frozen clock.
#pragma once

#include "platform/rtl/codepages.h"
#include "receiver/app/rxreceiver.h"
#include "tests/receiver/app/rxtreemodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace rxtest {

// The receive pane: the appended text as it stands.
class TFakePane : public TRxPane {
public:
    void AppendText(const AnsiString& P) override {
        Text += P;
        ++Appends;
    }
    void Clear() override {
        Text.clear();
        ++Clears;
    }
    int32_t GetCharCount() override { return int32_t(Text.size()); }
    AnsiString GetText() override { return Text; }

    AnsiString Text;
    int32_t Appends = 0;
    int32_t Clears = 0;
};

// The message tree: items in the order they were inserted.
class TFakeTree : public TRxTreeModel {
public:
    void AfterSelectionChange() override { ++SelectionChanges; }

    // "day[time/kind,time/kind] day[...]" in display order.
    std::string Dump() const {
        std::string s;
        for (const auto& day : Root.Children) {
            if (!s.empty()) s += ' ';
            s += Codepages::WideToAnsi(day->Text) + "[";
            for (size_t i = 0; i < day->Children.size(); ++i) {
                const TItem& f = *day->Children[i];
                s += (i ? "," : "") + Codepages::WideToAnsi(f.Text) + "/" + std::to_string(f.ImageIndex);
            }
            s += "]";
        }
        return s;
    }
    TItem* FindRoot(const std::string& Text) {
        for (auto& r : Root.Children)
            if (Codepages::WideToAnsi(r->Text) == Text) return r.get();
        return nullptr;
    }

    int32_t SelectionChanges = 0;
};

// The window's boxes, status panels and Start/Stop button.
class TFakeView : public TRxView {
public:
    void ShowMessage(const AnsiString& Text, const AnsiString& Caption) override {
        Boxes.push_back(Caption + ": " + Text);
    }
    void SetStatusText(int32_t Panel, const AnsiString& Text) override { Panels[Panel] = Text; }
    void SetStartStopButton(const AnsiString& Caption, bool Enabled) override {
        ButtonCaption = Caption;
        ButtonEnabled = Enabled;
    }

    std::vector<std::string> Boxes;
    std::map<int32_t, AnsiString> Panels;
    AnsiString ButtonCaption;
    bool ButtonEnabled = false;
};

inline SYSTEMTIME Time(int Year, int Month, int Day, int Hour, int Minute, int Second) {
    SYSTEMTIME t;
    t.wYear = WORD(Year);
    t.wMonth = WORD(Month);
    t.wDay = WORD(Day);
    t.wHour = WORD(Hour);
    t.wMinute = WORD(Minute);
    t.wSecond = WORD(Second);
    return t;
}

// Freezes the wall clock at a UTC time; local time is OffsetMinutes ahead.
inline void SetClock(const SYSTEMTIME& Utc, int32_t OffsetMinutes = 60) {
    Windows::SetClockOverride(Windows::TClockOverride{Utc, OffsetMinutes});
}

inline std::string ReadFile(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

// The names in a folder, sorted.
inline std::vector<std::string> ListFolder(const std::filesystem::path& Folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Limits the size of files this process writes, so that writes fail as on a full disk.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes) {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit r = FOld;
        r.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = SIG_DFL;
};

// A receiver in a fresh working folder, its controls, and the clock frozen at 9 Dec 2026
// 10:20:30 UTC (11:20:30 local).
class ReceiverTest : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        FOldFolder = fs::current_path();
        Folder = fs::temp_directory_path() /
                 ("kelvor-rxapp-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        fs::current_path(Folder);
        SetClock(Time(2026, 12, 9, 10, 20, 30));
        Chain = std::make_unique<TRxChain>();
        Rx = std::make_unique<TRxReceiver>(*Chain);
        Chain->SetHost(Rx.get());
        Rx->SetPane(&Pane);
        Rx->SetTree(&Tree);
        Rx->SetView(&View);
    }
    void TearDown() override {
        Rx.reset();
        Chain.reset();
        Windows::SetClockOverride(std::nullopt);
        std::filesystem::current_path(FOldFolder);
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }

    void Feed(const std::string& Text) {
        for (char c : Text)
            Rx->PutChar(uint8_t(c));
    }
    // The message files, sorted.
    std::vector<std::string> Messages() const { return ListFolder(Folder / "Messages"); }
    std::string Message(const std::string& Name) const { return ReadFile(Folder / "Messages" / Name); }

    static int& Counter() {
        static int n = 0;
        return n;
    }

    std::filesystem::path Folder;
    std::unique_ptr<TRxChain> Chain;
    std::unique_ptr<TRxReceiver> Rx;
    TFakePane Pane;
    TFakeTree Tree;
    TFakeView View;

private:
    std::filesystem::path FOldFolder;
};

} // namespace rxtest
