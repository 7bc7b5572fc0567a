// The kernel's TCMU command ring, served in C: its header is the kernel's C header.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C"
{
#endif

    struct GuestBuffer
    {
        unsigned char* base;
        size_t length;
    };

    struct GuestAnswer
    {
        unsigned char status;    // SCSI status byte
        unsigned char sense[96]; // with CHECK CONDITION
        size_t readLength;       // data in: the bytes that carry data (the rest is a residual)
    };

    // One command: its block and data buffers (the same for either direction). Answers 0 with the
    // answer filled in.
    typedef int (*GuestHandler)(void* context, const unsigned char* cdb, const struct GuestBuffer* buffers,
                                unsigned count, struct GuestAnswer* answer);

    // Serves the ring of /dev/uioN until it fails; answers 1 then.
    int GuestServeRing(const char* uio, GuestHandler handler, void* context);

#ifdef __cplusplus
}
#endif
