// Calling conventions and export marks shared by the plug-in, the simulated host and the engine.
#pragma once

// The host's convention: stdcall on 32-bit Windows (the callee removes its arguments).
#if defined(_WIN32) && !defined(_WIN64)
#define KOVAX_STDCALL __stdcall
#else
#define KOVAX_STDCALL
#endif

// On Windows a .def file names the exports exactly; natively the libraries are built with
// hidden visibility and each exported routine is marked.
#if defined(_WIN32)
#define KOVAX_EXPORT
#else
#define KOVAX_EXPORT __attribute__((visibility("default")))
#endif

#define KOVAX_EXTERN_C extern "C"
