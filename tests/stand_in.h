// Stand-ins for library entry points in the GL tests: a test defines a
// function that the program's calls reach first, which records the call and
// passes it on to the library's own entry point (realFunction).
//
// Linux: a function with the library's name, defined in the test program,
// comes before the shared library's; the library's own is the next one
// (dlsym(RTLD_NEXT)).
//
// Windows: SDL's header declares its functions without dllimport, so a
// function with SDL's name, linked into the test program, takes the place
// of the import library's jump as well. GL's header declares its functions
// dllimport: the program calls them through the pointer __imp_<name>, which
// the import library defines. GL_STAND_IN_IMPORT defines that pointer in the
// test program instead, aimed at the stand-in, so that the import library's
// is never linked. The library's own entry point comes from the DLL itself.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// The library's own entry point of that name; library is the Windows DLL
// that exports it ("SDL.dll", "opengl32.dll"), unused on Linux.
template <typename Function>
Function realFunction([[maybe_unused]] const char* library, const char* name)
{
#ifdef _WIN32
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(LoadLibraryA(library), name)));
#else
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
#endif
}

// void GL_STAND_IN(glClear)(GLbitfield mask) { ... } GL_STAND_IN_IMPORT(glClear)
#ifdef _WIN32
#define GL_STAND_IN(name) APIENTRY name##StandIn
#define GL_STAND_IN_IMPORT(name)                                                                                       \
    extern "C" {                                                                                                       \
    decltype(&name##StandIn) __imp_##name = name##StandIn;                                                             \
    }
#else
#define GL_STAND_IN(name) name
#define GL_STAND_IN_IMPORT(name)
#endif
