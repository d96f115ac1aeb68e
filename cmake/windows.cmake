# The 64-bit Windows build (mingw-w64), included by the top CMakeLists.txt.

# A console program, so that standard output and the exit status reach the
# command line that started it: SDL's pkg-config file asks for a windowed
# one (-mwindows), which has neither.
get_target_property(sdl_link_options PkgConfig::SDL INTERFACE_LINK_OPTIONS)
if(sdl_link_options)
  list(REMOVE_ITEM sdl_link_options -mwindows)
  set_target_properties(PkgConfig::SDL PROPERTIES INTERFACE_LINK_OPTIONS "${sdl_link_options}")
endif()
add_link_options(-mconsole)

# The C++ and GCC runtimes and winpthreads go into the program, so that it
# needs no DLL but SDL.dll and Windows' own; SDL itself is linked through its
# import library (SDL is LGPL and ships as SDL.dll beside the program). No
# time stamp in the program's header: every build of a commit gives the
# same bytes.
add_link_options(-static -Wl,--no-insert-timestamp)

# SDL's header renames main to SDL_main on Windows; SDL's own main, in
# libSDLmain, calls it. libmingw32 comes first, so that the start-up code
# finds that main.
find_library(LORENZ_SDLMAIN_LIBRARY SDLmain REQUIRED)
find_library(LORENZ_MINGW32_LIBRARY mingw32 REQUIRED)

# GCC on mingw-w64 cannot align the stack beyond 16 bytes (Windows' own
# guarantee), yet stores 32- and 64-byte AVX values it spills with aligned
# moves, which fault when the slot is not aligned. The assembler writes every
# such move as an unaligned one, which is as fast on aligned data and never
# faults; the field's bits are the same.
add_compile_options(-Wa,-muse-unaligned-vector-move)
