// Diagnostic lines through the toolkit's logging categories.
#include "platform/gui/debuglog.h"

#include <QLoggingCategory>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Debuglog {

namespace {

// A category lives as long as the program once it has been named (the toolkit keeps a registry of
// the categories in use and applies logging rules to them).
QLoggingCategory& CategoryOf(const char* Name) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<QLoggingCategory>> categories;
    std::lock_guard<std::mutex> g(lock);
    auto& c = categories[Name];
    if (!c) {
        // The map keeps the name's storage for the category, which does not copy it.
        auto it = categories.find(Name);
        c = std::make_unique<QLoggingCategory>(it->first.c_str(), QtInfoMsg);
    }
    return *c;
}

} // namespace

bool Enabled(const char* Category) {
    return CategoryOf(Category).isDebugEnabled();
}

void Line(const char* Category, const AnsiString& Text) {
    QLoggingCategory& c = CategoryOf(Category);
    if (c.isDebugEnabled()) qCDebug(c, "%s", Text.c_str());
}

} // namespace Debuglog
