// The words an image library dialog shows in each language, read as the dialog draws them, against the
// built-in word table as written.
//
// A dialog is opened once with the application's own row (msUser) holding a marker for every word
// ("{12}"), which gives each of its texts as a template: which words it is made of and what the dialog
// adds around them. Opened again in a language, each text must read as the template with the words of
// that language put in.
#pragma once

#include "imaging/core/pxutils.h"
#include "imaging/core/pxwords.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/controls.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/codepages.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Dialogwords {

// Texts by "control name.what": each in UTF-8 as drawn.
using TShown = std::map<std::string, std::string>;

// Bytes as a control draws them: in the code page of its font's character set.
inline std::string Read(const AnsiString& Bytes, TFont* Font) {
    return Codepages::AnsiToUtf8(Bytes, Gdi::CharsetCodePage(Font->GetCharset()));
}

// The caption, hint and list items of Owner (when it is a control) and of every control it owns. A tab's
// caption is drawn by its page control, in that control's font; a hint by the hint window, in the
// character set of the control it describes.
inline TShown ShownTexts(TComponent* Owner) {
    TShown shown;
    auto add = [&](TControl* C, const std::string& Name) {
        TFont* font = C->GetFont();
        if (auto* sheet = dynamic_cast<TTabSheet*>(C); sheet != nullptr && sheet->GetPageControl() != nullptr)
            font = sheet->GetPageControl()->GetFont();
        shown[Name + ".Caption"] = Read(C->GetCaption(), font);
        shown[Name + ".Hint"] = Read(C->GetHint(), C->GetFont());
        TStrings* items = nullptr;
        if (auto* list = dynamic_cast<TCustomListBox*>(C)) items = list->GetItems();
        if (auto* combo = dynamic_cast<TCustomComboBox*>(C)) items = combo->GetItems();
        for (int i = 0; items != nullptr && i < items->GetCount(); ++i)
            shown[Name + ".Items[" + std::to_string(i) + "]"] = Read(items->Get(i), C->GetFont());
    };
    // Every control the owner owns, or one of them, or that lies inside one of them, once each, named
    // by its name or else by its place in this walk (the same in every opening).
    std::set<TControl*> seen;
    int unnamed = 0;
    std::function<void(TComponent*)> walk = [&](TComponent* Component) {
        auto* c = dynamic_cast<TControl*>(Component);
        if (c != nullptr && !seen.insert(c).second) return;
        if (c != nullptr)
            add(c, c == Owner           ? "(dialog)"
                   : !c->Name().empty() ? c->Name()
                                        : c->ClassName() + "#" + std::to_string(unnamed++));
        for (int i = 0; i < Component->ComponentCount(); ++i)
            walk(Component->Components(i));
        if (auto* w = dynamic_cast<TWinControl*>(Component))
            for (int i = 0; i < w->GetControlCount(); ++i)
                walk(w->GetControls(i));
    };
    walk(Owner);
    return shown;
}

// Template with each marker replaced by its word of Language as the table has it written (the English
// word where the language has none).
inline std::string Expected(const std::string& Template, TMsgLanguage Language) {
    std::string out;
    for (size_t i = 0; i < Template.size(); ++i) {
        const size_t close = Template[i] == '{' ? Template.find('}', i) : std::string::npos;
        if (close == std::string::npos) {
            out += Template[i];
            continue;
        }
        const auto word = TMsgLanguageWords(std::stoi(Template.substr(i + 1, close - i - 1)));
        const char* text = Pxwords::PxBuiltInWord(Language, word);
        out += text != nullptr ? text : Pxwords::PxBuiltInWord(msEnglish, word);
        i = close;
    }
    return out;
}

// Opens a dialog in each built-in language (or in those of Only) through Open, which answers its texts
// as drawn, and checks every text against the word table; Words is how many of the dialog's texts hold a
// word at least.
inline void ExpectEveryLanguageAsWritten(const std::function<TShown(TMsgLanguage)>& Open, size_t Words,
                                         std::vector<TMsgLanguage> Only = {}) {
    if (Only.empty())
        for (int language = msEnglish; language <= msPolish; ++language)
            Only.push_back(TMsgLanguage(language));
    for (int w = 0; w < Pxdefs::PxMsgWordCount; ++w)
        Pxutils::PxSetTranslationWord(msUser, TMsgLanguageWords(w), "{" + std::to_string(w) + "}");
    const TShown templates = Open(msUser);
    for (int w = 0; w < Pxdefs::PxMsgWordCount; ++w)
        Pxutils::PxSetTranslationWord(msUser, TMsgLanguageWords(w), "");
    size_t withWords = 0;
    for (const auto& [where, text] : templates)
        withWords += text.find('{') != std::string::npos;
    EXPECT_GE(withWords, Words) << "texts that hold a word";
    for (const TMsgLanguage language : Only) {
        const TShown shown = Open(language);
        for (const auto& [where, text] : templates) {
            const auto it = shown.find(where);
            ASSERT_NE(it, shown.end()) << where;
            EXPECT_EQ(it->second, Expected(text, language)) << where << " in language " << int(language);
        }
    }
}

} // namespace Dialogwords
