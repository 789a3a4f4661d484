#pragma once
// Visibility of exported symbols. Everything not marked stays inside its library.
#define BRV_EXPORT __attribute__((visibility("default")))
#ifdef __cplusplus
#define BRV_EXTERN_C extern "C"
#else
#define BRV_EXTERN_C
#endif
// A plain C export of a library (plug-in entries, ktitools, JQENG).
#define BRV_C_API BRV_EXTERN_C BRV_EXPORT
// The same for an export whose result reports a failure the caller must look at (C callers
// get the compiler's own form of the mark).
#ifdef __cplusplus
#define BRV_C_API_NODISCARD BRV_EXTERN_C [[nodiscard]] BRV_EXPORT
#else
#define BRV_C_API_NODISCARD __attribute__((warn_unused_result)) BRV_EXPORT
#endif
#define PLAT_API BRV_EXPORT
