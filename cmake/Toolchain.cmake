# How the compilers and the linker are run: ccache shared by every checkout on the machine, and the
# fastest linker at hand. Included by the top-level CMakeLists before any target is made.

# ccache, set up so that every checkout (a worktree, CI's fresh clone in another folder) finds the
# objects another one compiled: paths under the checkout are hashed relative to the build folder
# (base dir), the build folder's own path is not hashed (no directory hashing), and a precompiled
# header's users are cached as well (they need the pch sloppiness). The settings travel with the
# command, so they hold whatever ~/.config/ccache says and however the build is started. The cache
# itself stays where ccache keeps it (CCACHE_DIR, else ~/.cache/ccache).
find_program(CCACHE_PROGRAM ccache)
if(KELVOR_CCACHE AND CCACHE_PROGRAM)
    set(launcher env
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
        CCACHE_NOHASHDIR=true
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

# lld links the test programs, with the libraries' debug information, several times faster than the
# default linker.
include(CheckLinkerFlag)
find_program(KELVOR_LLD ld.lld)
if(KELVOR_LLD)
    check_linker_flag(CXX -fuse-ld=lld KELVOR_HAS_LLD)
    if(KELVOR_HAS_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()
