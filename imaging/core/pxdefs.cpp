// Run-time descriptions of the shared image library types that components publish.
#include "imaging/core/pxdefs.h"

#include "platform/rtl/typinfo.h"

KELVOR_ENUM_TYPEINFO(TMsgLanguage, "msSystem", "msEnglish", "msItalian", "msGerman", "msSpanish", "msFrench",
                     "msPortuguese", "msGreek", "msRussian", "msDutch", "msSwedish", "msPolish", "msUser")
KELVOR_ENUM_TYPEINFO(TResampleFilter, "rfNone", "rfTriangle", "rfHermite", "rfBell", "rfBSpline",
                     "rfLanczos3", "rfMitchell", "rfNearest", "rfLinear", "rfFastLinear", "rfBilinear",
                     "rfBicubic")
