// Independent readers of image files for the tests: libtiff's tools and ImageMagick, run as programs.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace imgtest
{
// The installed program, found in the system folders before PATH; empty when there is none.
inline std::string FindTool(const std::string& name)
{
    for (const char* dir : {"/usr/bin/", "/bin/"})
        if (access((dir + name).c_str(), X_OK) == 0)
            return dir + name;
    std::string out;
    if (FILE* p = popen(("command -v " + name + " 2>/dev/null").c_str(), "r"))
    {
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

#define IMGTEST_REQUIRE_TOOL(var, name)                                                                      \
    const std::string var = imgtest::FindTool(name);                                                         \
    if (var.empty())                                                                                         \
    GTEST_SKIP() << name << " is not installed"

struct RunResult
{
    int status = -1;
    std::string out; // standard output and standard error together
};

inline RunResult RunTool(const std::string& command)
{
    RunResult r;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r"))
    {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            r.out.append(buf, n);
        r.status = pclose(p);
    }
    return r;
}

inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// identify's answer for a format text such as "%w %h %z".
inline std::string Identify(const std::string& identify, const std::string& path, const std::string& format)
{
    RunResult r = RunTool(identify + " -format " + Quote(format) + " " + Quote(path));
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

// Every pixel as ImageMagick reads it, at the given sample depth: (x, y) -> channel values.
inline std::map<std::pair<int, int>, std::vector<int>> ReadPixels(const std::string& convert,
                                                                  const std::string& path, int depth)
{
    std::map<std::pair<int, int>, std::vector<int>> px;
    RunResult r = RunTool(convert + " " + Quote(path) + " -depth " + std::to_string(depth) + " txt:-");
    EXPECT_EQ(r.status, 0) << r.out;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line))
    {
        int x, y;
        char open;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ls(line);
        char comma, colon;
        if (!(ls >> x >> comma >> y >> colon >> open) || open != '(')
            continue;
        std::vector<int> v;
        int value;
        while (ls >> value)
        {
            v.push_back(value);
            char sep;
            if (!(ls >> sep) || sep != ',')
                break;
        }
        px[{x, y}] = v;
    }
    return px;
}

typedef std::map<std::pair<int, int>, std::vector<int>> PixelMap;

// The channels of pixel (x, y); empty when the reader gave none.
inline std::vector<int> At(const PixelMap& px, int x, int y)
{
    auto it = px.find({x, y});
    return it == px.end() ? std::vector<int>() : it->second;
}

// A private folder for one test, removed with everything in it.
class CTempFolder
{
public:
    CTempFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "sxhimg-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            m_path = buf.data();
    }
    ~CTempFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::vector<unsigned char> data;
    if (FILE* f = fopen(path.c_str(), "rb"))
    {
        unsigned char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            data.insert(data.end(), buf, buf + n);
        fclose(f);
    }
    return data;
}

inline unsigned Le(const std::vector<unsigned char>& d, size_t off, int n)
{
    unsigned v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | d.at(off + i);
    return v;
}
} // namespace imgtest
