/* The C interface of the core library (libvesk-core.so, vesk-core.dll). */
#ifndef VESK_CORE_H
#define VESK_CORE_H

#include <stdbool.h>
#include <stdint.h>

#if defined(_WIN32)
#define VESK_CORE_EXPORT __declspec(dllexport)
#else
#define VESK_CORE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the core's gRPC server on `listenAddress` ("host:port"). Every ncore.Core call must then
 * carry the metadata "authorization: Bearer <token>". Returns "" once listening, otherwise an
 * error text; either way the text is released with freeString. `mode`, `reserved` and the
 * folders other than `dataDir` (where box.log is written) are accepted and not used; `debug`
 * also writes the core's DEBUG lines to box.log. */
VESK_CORE_EXPORT char* setup(const char* supportDir, const char* dataDir, const char* tempDir,
                             int mode, const char* listenAddress, const char* token,
                             int64_t reserved, bool debug);

/* The egress adapter as a JSON text (released with freeString), or a null pointer. */
VESK_CORE_EXPORT char* veskEgressRouting(void);

/* Releases a text returned by this library; a null pointer is ignored. */
VESK_CORE_EXPORT void freeString(char* text);

typedef char* (*VeskCoreSetup)(const char*, const char*, const char*, int, const char*, const char*,
                               int64_t, bool);
typedef char* (*VeskCoreEgressRouting)(void);
typedef void (*VeskCoreFreeString)(char*);

#ifdef __cplusplus
}
#endif

#endif
