// One request to the guest unit's control socket (its simulator knobs), for the guest's programs.
#pragma once

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

// True when the unit answered "ok"; a unit that does not answer within 10 s is a failed request.
inline bool GuestControlRequest(const std::string& socketPath, const std::string& request)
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
    }
    if (s >= 0)
        ::close(s);
    return ok;
}
