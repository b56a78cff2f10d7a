// Kelvor runtime: exceptions, text and number conversion, dates and times, files and folders.
#pragma once

#include "platform/rtl/system.h"

#include <exception>

// Base of every exception the framework's code raises. Message is the text shown to the user.
class Exception : public TObject, public std::exception {
public:
    explicit Exception(AnsiString Msg) : FMessage(std::move(Msg)) {}
    AnsiString ClassName() const override { return "Exception"; }
    const AnsiString& Message() const { return FMessage; }
    void SetMessage(const AnsiString& Value) { FMessage = Value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    AnsiString FMessage;
    int FHelpContext = 0;
};

namespace Sysutils {

// Paths as the program writes them (".\KELVOR.INI", "Messages\x.TXT") use a backslash as separator; the file
// system here uses "/". Every file function of the runtime passes names through this mapping, so both
// separators work; the case of the name is kept as given.
inline AnsiString NativePath(const AnsiString& Path) {
    AnsiString r = Path;
    for (char& c : r)
        if (c == '\\') c = '/';
    return r;
}

} // namespace Sysutils

// Declares an exception class Name derived from Base with the base's constructors.
#define KELVOR_DECLARE_EXCEPTION(Name, Base)                                                               \
    class Name : public Base {                                                                             \
    public:                                                                                                \
        using Base::Base;                                                                                  \
        AnsiString ClassName() const override { return #Name; }                                           \
    }

KELVOR_DECLARE_EXCEPTION(EAbort, Exception);
KELVOR_DECLARE_EXCEPTION(EConvertError, Exception);
KELVOR_DECLARE_EXCEPTION(EOutOfMemory, Exception);
KELVOR_DECLARE_EXCEPTION(EInOutError, Exception);
KELVOR_DECLARE_EXCEPTION(EExternal, Exception);
KELVOR_DECLARE_EXCEPTION(EIntError, EExternal);
KELVOR_DECLARE_EXCEPTION(EDivByZero, EIntError);
KELVOR_DECLARE_EXCEPTION(ERangeError, EIntError);
KELVOR_DECLARE_EXCEPTION(EIntOverflow, EIntError);
KELVOR_DECLARE_EXCEPTION(EMathError, EExternal);
KELVOR_DECLARE_EXCEPTION(EInvalidOp, EMathError);
KELVOR_DECLARE_EXCEPTION(EZeroDivide, EMathError);
KELVOR_DECLARE_EXCEPTION(EOverflow, EMathError);
KELVOR_DECLARE_EXCEPTION(EUnderflow, EMathError);
KELVOR_DECLARE_EXCEPTION(EInvalidPointer, Exception);
KELVOR_DECLARE_EXCEPTION(EInvalidCast, Exception);
KELVOR_DECLARE_EXCEPTION(EAccessViolation, EExternal);
KELVOR_DECLARE_EXCEPTION(EPrivilege, EExternal);
KELVOR_DECLARE_EXCEPTION(EAssertionFailed, Exception);
KELVOR_DECLARE_EXCEPTION(EVariantError, Exception);
KELVOR_DECLARE_EXCEPTION(ENotSupportedException, Exception);

// An operating-system failure with its error code.
class EOSError : public Exception {
public:
    explicit EOSError(AnsiString Msg, uint32_t Code = 0) : Exception(std::move(Msg)), ErrorCode(Code) {}
    AnsiString ClassName() const override { return "EOSError"; }
    uint32_t ErrorCode;
};
