// The JPEG codec's bindings to libjpeg, shared by the codec and the lossless transforms: the error
// manager that turns the library's errors into the caller's abort flag, the source and destination
// managers over TStream, the progress monitor that bounds a progressive file's scans, and the size
// check made before a picture's memory is taken.
//
// libjpeg reports an error by calling the error manager's exit routine, which must not return: ours
// jumps back to the setjmp of the guarded call (Guarded) that made the library call. A guarded body
// therefore holds no object with a destructor across a library call; exceptions of the streams are
// caught by the managers, kept in their Error fields and dealt with once the library has been left.
#pragma once

#include "imaging/io/pxjpeg.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <exception>

#include <jerror.h>
#include <jpeglib.h>

namespace Pxjpeg::Lib {

// Stream I/O goes through buffers of this size.
constexpr size_t IOBufferSize = 65536;

// The library's error manager first (the library sees only that part), then ours.
struct TErrorMgr {
    jpeg_error_mgr Pub;
    // Warnings (level -1 messages) and the code of the last one.
    int32_t Warnings = 0;
    int32_t LastWarning = 0;
    // The caller's abort flag; null switches the flag-setting off.
    std::atomic<bool>* Abort = nullptr;
    // A reason of our own for the next exit (a limit met), instead of the library's message.
    const char* OwnReason = nullptr;
    // The last exit was the caller's request to stop, not an error.
    bool Stopped = false;
    // The text of the error that ended the last guarded call.
    char Text[JMSG_LENGTH_MAX + 16] = {};
    std::jmp_buf Jump;
};

// Sets up E as the library's error manager that sets Abort on an error and jumps back to the guarded
// call; one manager may serve a decompression and a compression structure together.
void InitErrorMgr(TErrorMgr& E, std::atomic<bool>* Abort);

// Ends the library call under way with Reason as the error's text (a limit of ours met).
[[noreturn]] void Fail(j_common_ptr Info, const char* Reason);

// Runs Body inside the library's error frame; false when the library raised an error.
template <typename TArg> bool Guarded(TErrorMgr& E, void (*Body)(TArg*), TArg* Arg) {
    if (setjmp(E.Jump) != 0) return false;
    Body(Arg);
    return true;
}

// Calls the stream; an exception is kept for the caller and counts as nothing moved.
template <typename TMove> int32_t StreamCall(std::exception_ptr& Error, TMove&& Move) noexcept {
    try {
        return std::max(0, Move());
    } catch (...) {
        if (!Error) Error = std::current_exception();
        return 0;
    }
}

// The source manager: the library reads the stream from its position through Buffer (IOBufferSize
// bytes, the caller's).
struct TSource {
    jpeg_source_mgr Pub;
    TStream* Stream = nullptr;
    // The stream has no more data; the library was handed an end-of-image marker in its place.
    bool AtEnd = false;
    // The library warned of missing data after the end was met while it decoded the picture: the file
    // ends inside the picture (not only before its end marker).
    bool EndInPicture = false;
    bool InPicture = false;
    std::exception_ptr Error;
    JOCTET* Buffer = nullptr;
};

// Points the library at a stream; a source already set keeps its record and buffer and is emptied.
void SetSource(j_decompress_ptr Info, TSource& S, TStream* Stream);

// The destination manager: the library writes to the stream through Buffer (IOBufferSize bytes, the
// caller's); a stream that takes fewer bytes than handed sets ShortWrite and the abort flag.
struct TDestination {
    jpeg_destination_mgr Pub;
    TStream* Stream = nullptr;
    std::atomic<bool>* Abort = nullptr;
    bool ShortWrite = false;
    std::exception_ptr Error;
    JOCTET* Buffer = nullptr;
};

void SetDestination(j_compress_ptr Info, TDestination& D);

// Ends the library's work when a progressive file has more scans than any encoder writes (MaxScans),
// or when the caller asked to stop (Stop set).
struct TMonitor {
    jpeg_progress_mgr Pub;
    std::atomic<bool>* Stop = nullptr;
};

void OnProgressMonitor(j_common_ptr Info);

// The pixels a file of this many bytes may hold (see MaxPixelsPerByte); a stream that cannot tell its
// size is left to the absolute limit.
bool SizeAcceptable(uint64_t Pixels, int64_t StreamBytes);

} // namespace Pxjpeg::Lib
