#include "SimStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace
{
const char kHeader[] = "SXH480SIM 1";

// Names must be printable ASCII without spaces, because a space ends the name field on a line;
// Serialize skips any other name rather than write a line Parse would reject.
bool ValidName(const std::string& name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (c <= ' ' || c > '~')
            return false;
    return true;
}

// Both cases are read back, though Serialize writes upper case.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Loops over partial writes; a write that returns 0 or an error ends the loop with false.
bool WriteAll(int fd, const std::string& s)
{
    size_t done = 0;
    while (done < s.size())
    {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}
} // namespace

DWORD SimStore::GetInt(const std::string& name, DWORD def) const
{
    auto it = m_ints.find(name);
    return it == m_ints.end() ? def : it->second;
}

void SimStore::SetInt(const std::string& name, DWORD value)
{
    // Writing the value already held leaves m_dirty alone.
    auto it = m_ints.find(name);
    if (it != m_ints.end() && it->second == value)
        return;
    m_ints[name] = value;
    m_dirty = true;
}

const std::vector<BYTE>* SimStore::FindBlob(const std::string& name) const
{
    auto it = m_blobs.find(name);
    return it == m_blobs.end() ? nullptr : &it->second;
}

std::vector<BYTE>& SimStore::EditBlob(const std::string& name, size_t size)
{
    // The store is marked changed even if nothing is then written, because the caller gets a
    // writable reference. size applies only to a new block; an existing block keeps its length.
    m_dirty = true;
    auto it = m_blobs.find(name);
    if (it == m_blobs.end())
        it = m_blobs.emplace(name, std::vector<BYTE>(size, 0)).first;
    return it->second;
}

void SimStore::Clear()
{
    m_ints.clear();
    m_blobs.clear();
    m_dirty = true;
}

std::string SimStore::Serialize() const
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [name, value] : m_ints)
        if (ValidName(name))
            out += "i " + name + " " + std::to_string(value) + "\n";
    for (const auto& [name, bytes] : m_blobs)
    {
        if (!ValidName(name))
            continue;
        out += "b " + name + " ";
        // Reserves two hex digits per byte plus the newline.
        out.reserve(out.size() + bytes.size() * 2 + 1);
        for (BYTE b : bytes)
        {
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        out += "\n";
    }
    out += "end\n";
    return out;
}

bool SimStore::Parse(const std::string& text, int* badLine, std::string* why)
{
    int number = 0;
    auto fail = [&](const char* reason)
    {
        if (badLine)
            *badLine = number;
        if (why)
            *why = reason;
        return false;
    };
    std::map<std::string, DWORD> ints;
    std::map<std::string, std::vector<BYTE>> blobs;
    std::istringstream in(text);
    std::string line;
    number = 1;
    if (!std::getline(in, line) || line != kHeader)
        return fail("not a state file of this version (an unknown first line)");
    bool ended = false;
    while (std::getline(in, line))
    {
        number++;
        // Even an empty line after "end" fails.
        if (ended)
            return fail("a line after the end line");
        if (line == "end")
        {
            ended = true;
            continue;
        }
        // The shortest valid form is kind, space, one name character, space: "b x " is an empty
        // block, while "i x " fails as not a number.
        if (line.size() < 4 || line[1] != ' ')
            return fail("a line that does not parse");
        size_t sp = line.find(' ', 2);
        if (sp == std::string::npos)
            return fail("a line that does not parse");
        std::string name = line.substr(2, sp - 2);
        std::string value = line.substr(sp + 1);
        if (!ValidName(name))
            return fail("a line that does not parse (not a valid name)");
        if (line[0] == 'i')
        {
            // At most ten digits keeps stoull from overflowing; "4294967296" then fails the range
            // check below.
            if (value.empty() || value.size() > 10 ||
                value.find_first_not_of("0123456789") != std::string::npos)
                return fail("a line that does not parse (not a number)");
            unsigned long long v = std::stoull(value);
            if (v > 0xFFFFFFFFull)
                return fail("a line that does not parse (a number above 4294967295)");
            ints[name] = DWORD(v);
        }
        else if (line[0] == 'b')
        {
            if (value.size() % 2)
                return fail("a line that does not parse (an odd count of hex digits)");
            std::vector<BYTE> bytes(value.size() / 2);
            for (size_t i = 0; i < bytes.size(); ++i)
            {
                int hi = HexValue(value[2 * i]), lo = HexValue(value[2 * i + 1]);
                if (hi < 0 || lo < 0)
                    return fail("a line that does not parse (not hex digits)");
                bytes[i] = BYTE(hi << 4 | lo);
            }
            blobs[name] = std::move(bytes);
        }
        else
            return fail("a line that does not parse (an unknown kind)");
    }
    if (!ended)
    {
        // The line where the end line should have been: the file is cut short.
        number++;
        return fail("no end line (the file is cut short)");
    }
    m_ints = std::move(ints);
    m_blobs = std::move(blobs);
    // The maps now match the text, so nothing is unsaved.
    m_dirty = false;
    return true;
}

bool SimStore::Load(const std::string& path, std::string* damage)
{
    m_ints.clear();
    m_blobs.clear();
    m_dirty = false;
    if (damage)
        damage->clear();
    auto fail = [&](const std::string& text)
    {
        if (damage)
            *damage = path + text;
        return false;
    };
    // Not blocking: a pipe put in the file's place must not hold the unit's start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? false : fail(std::string(": cannot be opened: ") + std::strerror(errno));
    struct stat st = {};
    // Refusing directories, devices and pipes keeps the read loop below to ordinary files.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return fail(": cannot be read: not a regular file");
    }
    std::string text;
    // st_size is only a sizing hint for the buffer; the loop reads until end of file.
    text.reserve(size_t(st.st_size));
    char buffer[65536];
    int error = 0;
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        // An interrupted read is retried, and a read of 0 bytes means end of file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    if (error)
        return fail(std::string(": cannot be read: ") + std::strerror(error));
    int line = 0;
    std::string why;
    if (!Parse(text, &line, &why))
        return fail(":" + std::to_string(line) + ": " + why);
    return true;
}

bool SimStore::Save(const std::string& path) const
{
    // The process id keeps two processes that save the same path from sharing one temporary file.
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Both fsync and close must succeed, so the rename only publishes contents that fsync has
    // flushed.
    bool ok = WriteAll(fd, Serialize()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // rename replaces the old file in one step on the same file system, so a reader sees either
    // the old text or the new one.
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(tmp.c_str());
    return false;
}

std::string SimStore::NotOfferedText(const std::string& damage)
{
    return "The simulated unit is not offered: its state file cannot be read whole and is left as it is: " +
           damage;
}
