// Kelvor runtime: the one way the program replaces a file that must never be left half-written.
//
// The bytes go to a new temporary file beside the target, named "." + the target's name + "." + a
// unique part + ".tmp". Commit flushes it to the disk, checks its close, gives it the old file's
// permissions and owner, renames it over the target in one step and flushes the folder, so after a
// crash the name holds the old file or the new one, never a mix or a name on missing data. A target
// that is read-only (its owner may not write it) or a folder is refused before anything is written.
//
// A live writer holds a lock on its temporary file until the rename is done; a temporary file that
// nobody holds was left by a writer that died, and RemoveStaleTemporaries removes it. Errors name the
// target file (never the temporary one) and the reason.
#pragma once

#include "platform/rtl/classes.h"

#include <memory>

class TSafeFileWriter {
public:
    // Raises EFCreateError 'Cannot create file "FileName". reason' when the target is read-only, is a
    // folder or no file can be made in its folder. A symbolic link is followed: the file it points to
    // is replaced and the link stays.
    explicit TSafeFileWriter(const AnsiString& FileName);
    ~TSafeFileWriter();
    TSafeFileWriter(const TSafeFileWriter&) = delete;
    TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

    // The temporary file. A write that the disk refuses raises EWriteError
    // 'Cannot write file "FileName". reason'.
    TStream* Stream() const;
    const AnsiString& TempName() const { return FTempName; }
    // Flushes, closes and renames the temporary file over the target; raises EWriteError (the target
    // is then as it was) when any step fails.
    void Commit();
    // Closes and removes the temporary file; the target stays as it was.
    void Discard();

private:
    [[noreturn]] void Fail(int Error);
    AnsiString FFileName; // as the caller named it, for messages
    AnsiString FTarget;   // the native path that is replaced
    AnsiString FTempName;
    int FHandle = -1; // written through
    int FLock = -1;   // a second open file holding the lock, so that the write handle can be closed first
    std::unique_ptr<TStream> FStream;
};

namespace Safefile {

// Replaces FileName by Size bytes of Data through a TSafeFileWriter (raising what it raises).
void ReplaceFile(const AnsiString& FileName, const void* Data, size_t Size);

// The same without raising: 0, or the errno value of the step that failed (EACCES for a read-only
// target); the target is then unchanged.
int TryReplaceFile(const AnsiString& FileName, const void* Data, size_t Size);

// True when the folder entry Name is a temporary file of a writer of the file named Base (no folder).
bool IsTemporaryOf(const AnsiString& Name, const AnsiString& Base);

// Removes the temporary files of FileName that writers left behind when they died (a kill or a crash
// during a save); those of writers that are still at work stay.
void RemoveStaleTemporaries(const AnsiString& FileName);

// The file a write of FileName replaces: a symbolic link is followed, so that the link itself stays.
AnsiString WriteTarget(const AnsiString& FileName);

// The folder of Path ("." for a bare name, "/" at the root).
AnsiString FolderOf(const AnsiString& Path);

} // namespace Safefile
