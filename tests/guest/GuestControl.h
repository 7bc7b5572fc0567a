// One request to the guest unit's control socket (its simulator knobs), for the guest's programs.
#pragma once

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// The byte that the unit's "pattern" puts at a flash address.
inline unsigned char GuestPatternByte(uint32_t address)
{
    return (unsigned char)((address * 2654435761u) >> 24);
}

// FNV-1a over bytes: how the unit's "memhash" and a read of the same memory are compared; a hash
// given goes on over more bytes.
constexpr uint64_t kGuestHashStart = 0xcbf29ce484222325ull;
inline uint64_t GuestHash(const unsigned char* bytes, size_t n, uint64_t h = kGuestHashStart)
{
    for (size_t i = 0; i < n; ++i)
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h;
}

// True when the unit answered "ok" (what follows it in *rest, when given); a unit that does not
// answer within 10 s is a failed request.
inline bool GuestControlRequest(const std::string& socketPath, const std::string& request,
                                std::string* rest = nullptr)
{
    int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    bool ok = false;
    if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(s, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size()))
    {
        timeval limit{10, 0};
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char reply[64] = {};
        ok = ::recv(s, reply, sizeof reply - 1, 0) > 0 && std::strncmp(reply, "ok", 2) == 0;
        if (ok && rest)
            *rest = std::string(reply + 2, std::strcspn(reply + 2, "\n"));
    }
    if (s >= 0)
        ::close(s);
    return ok;
}
