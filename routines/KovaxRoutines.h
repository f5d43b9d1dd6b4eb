// The plug-in's exported routines, the only entry points of the library: the host's
// property, ideal-gas and flash routines, the registration of its component list, the
// link's start and stop, and the installation check. Host calling convention: every
// argument by address, no result. Loaders take each routine's type from here (decltype),
// so that a signature is written once.
#pragma once

#include <cstdint>

#include "common/KovaxCall.h"

// One property (value, derivative or both by mode 1, 2, 3) of one composition; the results
// of IDs 3 to 6 are in host units (1000 times the engine's). status: 0 success, else the
// calculation's failure status.
KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_TAVBRE(const char* name, const int32_t* propertyId,
                                                            const int32_t* phase, const int32_t* flag,
                                                            const int32_t* list, const int32_t* n,
                                                            const double* temperature, const double* pressure,
                                                            const double* x, const double* x2, const int32_t* mode,
                                                            double* value, double* derivative, int32_t* status);

// Up to six requests (37, 39, 38, twice over) at 100000 Pa in phase 0, each made when its
// mode is above 0. status: 0 when every request made succeeded; 1 when the link is not
// ready; otherwise the status of the last request that failed.
KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_BREIDL(
    const char* name, const double* temperature, const double* x, const double* x2, const int32_t* n,
    const int32_t* list, const void* unused, const int32_t* mode1, const int32_t* mode2, const int32_t* mode3,
    const int32_t* mode4, const int32_t* mode5, const int32_t* mode6, double* value1, double* value2, double* value3,
    double* derivative1, double* derivative2, double* derivative3, double* value4, double* value5, double* value6,
    double* derivative4, double* derivative5, double* derivative6, int32_t* status);

// stream: the host's stream vector of n + 9 values (written back when updateStream is 1).
// nameBlockId: the pool block whose first two words hold the property package name; 0
// means nothing to do. kValueArray receives the two K-value arrays at the positions the
// flash work area names. spec1, spec2: the flash code's two values; a pressure of 0 or
// less is replaced by the stream work area's pressure. Arguments 2-4, 7-12 and 15 are
// accepted and never read.
KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL
KOVAX_BREFLSH(double* stream, const void* unused2, const void* unused3, const void* unused4, const int32_t* nameBlockId,
              const int32_t* flashCode, const void* unused7, const void* unused8, const void* unused9,
              const void* unused10, const void* unused11, const void* unused12, const int32_t* updateStream,
              double* kValueArray, const void* unused15, int32_t* status, const double* spec1, const double* spec2);

// ready = 1 when the engine link serves the host's current component list, else 0. The
// CAS table is built once per host context in the host's pool.
KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_GETCAS(int32_t* ready);

// Starts the link for a component list of nComp 16-character CAS entries, keeps it when
// the list is unchanged, rebuilds the component map when it has changed. status: 0, 2 not
// installed, 3 start failed.
KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_INITIALIZE(const int32_t* nComp, const char* casTable,
                                                                int32_t* status);

// Takes the link down and stops COM.
KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_TERMINATE();

// flag = 1 when the engine is installed, else 0.
KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_CHKBREINST(int32_t* flag);
