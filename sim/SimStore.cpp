#include "SimStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
const char kHeader[] = "SXH480SIM 1";

bool ValidName(const std::string& name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (c <= ' ' || c > '~')
            return false;
    return true;
}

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

bool SimStore::Parse(const std::string& text)
{
    std::map<std::string, DWORD> ints;
    std::map<std::string, std::vector<BYTE>> blobs;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return false;
    bool ended = false;
    while (std::getline(in, line))
    {
        if (ended)
            return false;
        if (line == "end")
        {
            ended = true;
            continue;
        }
        if (line.size() < 4 || line[1] != ' ')
            return false;
        size_t sp = line.find(' ', 2);
        if (sp == std::string::npos)
            return false;
        std::string name = line.substr(2, sp - 2);
        std::string value = line.substr(sp + 1);
        if (!ValidName(name))
            return false;
        if (line[0] == 'i')
        {
            if (value.empty() || value.size() > 10 ||
                value.find_first_not_of("0123456789") != std::string::npos)
                return false;
            unsigned long long v = std::stoull(value);
            if (v > 0xFFFFFFFFull)
                return false;
            ints[name] = DWORD(v);
        }
        else if (line[0] == 'b')
        {
            if (value.size() % 2)
                return false;
            std::vector<BYTE> bytes(value.size() / 2);
            for (size_t i = 0; i < bytes.size(); ++i)
            {
                int hi = HexValue(value[2 * i]), lo = HexValue(value[2 * i + 1]);
                if (hi < 0 || lo < 0)
                    return false;
                bytes[i] = BYTE(hi << 4 | lo);
            }
            blobs[name] = std::move(bytes);
        }
        else
            return false;
    }
    if (!ended)
        return false;
    m_ints = std::move(ints);
    m_blobs = std::move(blobs);
    m_dirty = false;
    return true;
}

bool SimStore::Load(const std::string& path)
{
    m_ints.clear();
    m_blobs.clear();
    m_dirty = false;
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    return Parse(ss.str());
}

bool SimStore::Save(const std::string& path) const
{
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, Serialize()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(tmp.c_str());
    return false;
}
