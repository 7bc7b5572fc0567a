// A private folder for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class ScratchFolder
{
public:
    // mkdtemp replaces the six X's inside the string's own buffer, so pattern becomes the created
    // path; on failure the test is marked failed and m_path keeps the unmodified pattern.
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sxhwin-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    // Owner permissions are added to the folder and to every entry before removal, so removal
    // still works after a test took rights away; every error is ignored.
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
        for (auto& entry : std::filesystem::recursive_directory_iterator(m_path, ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Joins with a plain '/' and returns a std::string, ready for c_str(), setenv and the
    // filesystem calls.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    static void Write(const std::string& path, const std::string& data)
    {
        // Binary mode and truncation keep the written bytes exactly, including zeros and \r\n.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << data;
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_path;
};
