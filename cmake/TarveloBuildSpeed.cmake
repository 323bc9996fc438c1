# What keeps a clean build and an edit-and-test round quick.

# Precompiled headers pay off with Clang, which reads only what a file uses.
# GCC maps its whole (150 MB) header image into every compile: with eight
# compiles at once that made the build slower, not faster.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(tarvelo_pch_default ON)
else()
  set(tarvelo_pch_default OFF)
endif()
option(TARVELO_PCH "Precompile the Qt headers once for every room and test" ${tarvelo_pch_default})
if(TARVELO_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Keeps the precompiled headers cacheable.
  add_compile_options(-Xclang -fno-pch-timestamp)
endif()

# A compiler cache, when installed, makes rebuilds after a clean or a branch
# switch cheap, also across checkouts (paths count from the checkout).
find_program(TARVELO_CCACHE ccache)
if(TARVELO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
    "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_DEPEND=true
    ${TARVELO_CCACHE})
endif()

# Debug information goes to .dwo files beside the objects: the linker never
# copies it, so linking the program and each test stays quick.
add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)

# LLVM's linker, when installed, links the tests in a fraction of the time.
find_program(TARVELO_LLD ld.lld)
if(TARVELO_LLD)
  add_link_options(-fuse-ld=lld)
endif()
