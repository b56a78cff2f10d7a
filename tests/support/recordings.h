// Off-air recordings used by the decoder tests. They live outside the project (the folder named by
// KELVOR_RECORDINGS_DIR, configurable at configure time) and are read from there, never copied.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace Testsupport {

// The full path of a recording, given relative to the recordings folder ("rtty/x.wav").
inline std::string Recording(const std::string& Relative) {
    return std::string(KELVOR_RECORDINGS_DIR) + "/" + Relative;
}

inline bool RecordingsPresent() { return std::filesystem::is_directory(KELVOR_RECORDINGS_DIR); }

} // namespace Testsupport

// Skips the test when the whole recordings folder is absent (a checkout without it); when the folder
// is there, a missing file is a failure, so a renamed recording cannot silently turn a test off.
#define KELVOR_NEED_RECORDING(Path)                                                                    \
    do {                                                                                               \
        if (!::Testsupport::RecordingsPresent())                                                       \
            GTEST_SKIP() << "recordings folder not found: " << KELVOR_RECORDINGS_DIR;                  \
        ASSERT_TRUE(std::filesystem::exists(Path)) << "recording not found: " << (Path);               \
    } while (0)
