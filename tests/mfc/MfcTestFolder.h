// A scratch folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

class MfcTestFolder
{
public:
    MfcTestFolder()
    {
        // mkdtemp replaces the six X's in place and creates the folder. This needs the writable
        // buffer that data() gives.
        std::string tmpl = (std::filesystem::temp_directory_path() / "sxh-mfc-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp");
        m_path = tmpl;
    }
    ~MfcTestFolder()
    {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(m_path, ec);
    }
    MfcTestFolder(const MfcTestFolder&) = delete;
    MfcTestFolder& operator=(const MfcTestFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Joins with a plain slash, so name may itself hold a relative path.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    static void Write(const std::string& path, const std::string& bytes)
    {
        // The temporary stream is flushed and closed at the end of the statement.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string m_path;
};
