// The component classes of every library of Kelvor, as the class registry knows them: what the tests
// that go through every registered component (its published defaults, its image-list links) run over.
#pragma once

#include "platform/rtl/classes.h"
#include "platform/rtl/classregistry.h"
#include "platform/rtl/typinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Componentclasses {

// The registered classes that can be made by name and are components (classes registered only as
// ancestors or as sub-objects are reached through the components that own them).
inline std::vector<const TClassInfo*> ComponentClasses() {
    std::vector<const TClassInfo*> v;
    for (const TClassInfo* c : Classes::RegisteredClasses())
        if (c->CanCreate() && c->InheritsFrom(&TComponent::ClassTypeInfo())) v.push_back(c);
    return v;
}

// A test case of a class is named after the class.
inline std::string ClassLabel(const ::testing::TestParamInfo<const TClassInfo*>& Info) {
    return Info.param->ClassName();
}

} // namespace Componentclasses
