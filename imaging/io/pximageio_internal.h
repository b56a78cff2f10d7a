// Shared helpers of the image I/O unit's sources.
#pragma once

#include "imaging/io/pximageio.h"

#include <memory>

namespace Pximageio {

// Writes a file that must never be left half-written: the bytes go to a new temporary file in the
// target's folder, which Commit renames over the target (replacing it in one step). Without Commit,
// or when it fails, the temporary file is removed and the target is left as it was.
class TSafeFileWriter {
public:
    // Raises EFCreateError 'Cannot create file "FileName". reason' when no file can be made there.
    explicit TSafeFileWriter(const AnsiString& FileName);
    ~TSafeFileWriter();
    TSafeFileWriter(const TSafeFileWriter&) = delete;
    TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

    TStream* Stream() const { return FStream.get(); }
    const AnsiString& TempName() const { return FTempName; }
    // Closes the file and renames it over the target; raises EFCreateError when that fails.
    void Commit();
    // Closes and removes the temporary file.
    void Discard();

private:
    AnsiString FFileName;
    AnsiString FTempName;
    std::unique_ptr<TFileStream> FStream;
};

// The lower-cased extension of a name with its dot ("" when none).
AnsiString LowerExt(const AnsiString& FileName);

// The identifier of a stream header: the bytes up to the first NUL within the first N bytes of Buf.
AnsiString HeaderIdent(const uint8_t* Buf, size_t N);

} // namespace Pximageio
