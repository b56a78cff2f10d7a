// The view base: defaults, resolution, background and the bitmap-change callbacks.
#include "imaging/core/pxview.h"

#include "platform/gui/graphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(PxView, Defaults) {
    TPxView v(nullptr);
    EXPECT_EQ(v.GetBackground(), clBtnFace);
    EXPECT_EQ(v.GetDpiX(), 0);
    EXPECT_EQ(v.GetDpiY(), 0);
    EXPECT_EQ(v.GetFBitmap(), nullptr);
    EXPECT_EQ(v.GetPxBitmap(), nullptr);
    ASSERT_NE(TPxView::ClassTypeInfo().FindProp("Background"), nullptr);
}

TEST(PxView, ResolutionIgnoresZero) {
    TPxView v(nullptr);
    v.SetDPI(0, 150);
    EXPECT_EQ(v.GetDpiX(), 0);
    EXPECT_EQ(v.GetDpiY(), 150);
    v.SetDPI(96, 0);
    EXPECT_EQ(v.GetDpiX(), 96);
    EXPECT_EQ(v.GetDpiY(), 150);
    v.SetBackGround(0x123456);
    EXPECT_EQ(v.GetBackground(), 0x123456);
}

TEST(PxView, CallbacksInRegistrationOrderAndOnDestruction) {
    std::vector<std::string> calls;
    auto v = std::make_unique<TPxView>(nullptr);
    TPxView* self = v.get();
    auto record = [&](const char* Name) {
        return [&, Name, self](TObject* Sender, bool Destroying) {
            EXPECT_EQ(Sender, self);
            calls.push_back(std::string(Name) + (Destroying ? " going" : " changed"));
        };
    };
    PIEBitmapChangeEvent a = v->RegisterBitmapChangeEvent(record("a"));
    PIEBitmapChangeEvent b = v->RegisterBitmapChangeEvent(record("b"));
    EXPECT_NE(a, b);
    EXPECT_GE(a, 0);
    v->CallBitmapChangeEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"a changed", "b changed"}));
    calls.clear();
    v->RemoveBitmapChangeEvent(a);
    v->RemoveBitmapChangeEvent(a); // already removed: nothing
    v->RemoveBitmapChangeEvent(-1);
    v->RegisterBitmapChangeEvent(record("c"));
    v->CallBitmapChangeEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"b changed", "c changed"}));
    calls.clear();
    v.reset();
    EXPECT_EQ(calls, (std::vector<std::string>{"b going", "c going"}));
}

TEST(PxView, ACallbackMayUnregisterAnotherWhileChangesAreCalled) {
    TPxView v(nullptr);
    int bCalls = 0;
    PIEBitmapChangeEvent b = -1;
    v.RegisterBitmapChangeEvent([&](TObject*, bool) { v.RemoveBitmapChangeEvent(b); });
    b = v.RegisterBitmapChangeEvent([&](TObject*, bool) { ++bCalls; });
    v.CallBitmapChangeEvents();
    v.CallBitmapChangeEvents();
    EXPECT_EQ(bCalls, 1) << "called in the round it was removed in, not afterwards";
}

} // namespace
