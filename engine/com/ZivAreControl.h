/* The engine's control API for tests: plain C, exported from the zivare library.
 *
 * Operations are named by their COM method names ("GetWorkspace", "Item", "Add", "Load",
 * "AddComponents", "CalcMixture", "CalcMixture_dT", ..., "PutEnvironment", "PutComposition",
 * "GetComposition", "GetPhaseValue", "GetValue", "Solve"), plus "QueryInterface" (of the
 * application object), "Run" (what OleRun calls) and the class creations "Create:Application",
 * "Create:Stream" and "Create:Flash". Classes are named "Application", "Workspace",
 * "ComponentDatabase", "Component", "Environments", "Environment", "PropertyPackage",
 * "ComponentList", "PhysProp", "Stream", "Flash" and "ClassFactory".
 *
 * Functions taking a name answer -1 for a name they do not know, else 0 (or the count).
 * Injections apply until ZivAreControl_Reset. Thread-safe only as far as atomics go. */
#pragma once

#include <stdint.h>

#include "common/KovaxCall.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Operation fails with hr: on its onCall-th call from now (1 = the next), or on every call
 * when onCall is 0. The failing call sets an error description naming the injection.
 * hr must be a failure code; a success code (S_OK, S_FALSE) is refused with -1. */
KOVAX_EXPORT int32_t ZivAreControl_FailOperation(const char* operation, int32_t hr, int32_t onCall);
/* Operation throws std::bad_alloc inside its body (the COM boundary answers E_OUTOFMEMORY). */
KOVAX_EXPORT int32_t ZivAreControl_ThrowBadAlloc(const char* operation, int32_t onCall);
/* Item fails with hr for this CAS number (as the integer Item takes); up to 16 numbers. */
KOVAX_EXPORT int32_t ZivAreControl_FailItem(int32_t casNumber, int32_t hr);
/* Array answers of the operation ("GetComposition", "CalcComponent", "CalcComponent_dT",
 * "GetComponents") hold only the first `elements` values. */
KOVAX_EXPORT int32_t ZivAreControl_ShortAnswer(const char* operation, int32_t elements);
/* Number answers of the operation (Calc*, "GetValue", "GetPhaseValue", and the elements of
 * "CalcComponent"/"GetComposition") come back as NaN (kind 0) or +infinity (kind 1). */
KOVAX_EXPORT int32_t ZivAreControl_NonFiniteAnswer(const char* operation, int32_t kind);
/* Calls of the operation since the last reset (failed calls included). */
KOVAX_EXPORT int32_t ZivAreControl_CallCount(const char* operation);
/* Live objects of one class; a null or empty name counts all classes, class factories included. */
KOVAX_EXPORT int32_t ZivAreControl_LiveObjects(const char* className);
/* Live objects of every class but the class factories: what a client of the engine can
 * leave alive, 0 once it has released everything. */
KOVAX_EXPORT int32_t ZivAreControl_LiveEngineObjects(void);
/* IClassFactory::LockServer locks currently held. */
KOVAX_EXPORT int32_t ZivAreControl_ServerLocks(void);
/* Clears every injection and call count; live-object counts are facts and stay. */
KOVAX_EXPORT void ZivAreControl_Reset(void);

#if !defined(_WIN32)
/* What an installer and the server's start do natively: registers the class factories of
 * Application, Stream and Flash with CoRegisterClassObject and creates the installation key
 * "SOFTWARE\Brennmoor Reaction Engines, Inc.\ZivAre" under HKEY_LOCAL_MACHINE. S_OK, or
 * S_FALSE when already registered. On Windows regsvr32 does this through DllRegisterServer. */
KOVAX_EXPORT int32_t ZivAreRegisterServer(void);
/* Revokes the class factories and deletes the installation key. */
KOVAX_EXPORT int32_t ZivAreUnregisterServer(void);
#endif

#ifdef __cplusplus
}
#endif
