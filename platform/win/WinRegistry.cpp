/*
 * Keeps two hives, current user and local machine, each as a text file that is parsed into a tree
 * of RegKey maps keyed by lowercase names. Every Reg call builds a KeyCall, which holds the single
 * store mutex for the whole call and resolves the handle to a hive and a key path. Reads first
 * Refresh the hive, which parses the file again only when its identity has changed. Writes go
 * through Hive::Save, which takes a flock on a lock file, rereads the file, applies the change to
 * that fresh tree and replaces the file through a renamed temporary. A handle holds only a hive
 * and a path, so the key is looked up again on every call.
 */
#include "WinRegistry.h"

#include "WinKernel.h"
#include "WinModule.h"
#include "WinTestHooks.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{

// This header must be the exact first line of the file; ParseFile treats any other first line as
// no registry file.
const char kHeader[] = "SXH480 registry 1";
const char kFileName[] = "sxh480-registry.txt";
const LSTATUS kKeyDeleted = 1018; // ERROR_KEY_DELETED

// Case folding covers ASCII A-Z only. Every map is keyed by the folded name, so lookups ignore
// case while the name fields keep the original spelling.
std::string Fold(const std::string& name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return folded;
}

// REG_SZ data is kept without its terminator; see StoredData.
struct RegValue
{
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// The name field keeps the spelling used when the key was first made. Enumeration and the text
// form both show that spelling.
struct RegKey
{
    std::string name;
    std::map<std::string, RegKey> subkeys; // by folded name, so enumeration is in name order
    std::map<std::string, RegValue> values;
};

typedef std::vector<std::string> KeyPath;

// Returns null as soon as one part is missing, and an empty path gives the root itself. The
// pointer refers into root, so it is no longer valid once Refresh or Save assigns a new tree to
// root.
RegKey* Find(RegKey& root, const KeyPath& path)
{
    RegKey* key = &root;
    for (const auto& part : path)
    {
        auto it = key->subkeys.find(Fold(part));
        if (it == key->subkeys.end())
            return nullptr;
        key = &it->second;
    }
    return key;
}

// Creates every missing part along the path, and created is true if any part was new. Existing
// parts keep their spelling: making "APP\x" where "app" exists keeps "app".
RegKey& Make(RegKey& root, const KeyPath& path, bool* created = nullptr)
{
    RegKey* key = &root;
    if (created)
        *created = false;
    for (const auto& part : path)
    {
        auto it = key->subkeys.find(Fold(part));
        if (it == key->subkeys.end())
        {
            it = key->subkeys.emplace(Fold(part), RegKey()).first;
            it->second.name = part;
            if (created)
                *created = true;
        }
        key = &it->second;
    }
    return *key;
}

// ---- The text form ----

void AppendQuoted(std::string& out, const std::string& text)
{
    out += '"';
    // Bytes are read as unsigned, so values of 0x80 and above pass through raw. Only control bytes
    // and DEL are escaped, for example byte 0x01 as \x01, and ParseQuoted reads back exactly these
    // escapes.
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F)
            {
                char hex[8];
                std::snprintf(hex, sizeof(hex), "\\x%02x", c);
                out += hex;
            }
            else
                out += char(c);
        }
    }
    out += '"';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at pos; pos then stands after the closing quote.
bool ParseQuoted(const std::string& line, size_t& pos, std::string& text)
{
    // Parsing fails on a missing opening quote, an unknown escape, a short \x or an unclosed
    // string. In that case pos and text are left partway.
    if (pos >= line.size() || line[pos] != '"')
        return false;
    text.clear();
    for (++pos; pos < line.size(); ++pos)
    {
        char c = line[pos];
        if (c == '"')
        {
            ++pos;
            return true;
        }
        if (c != '\\')
        {
            text += c;
            continue;
        }
        if (++pos >= line.size())
            return false;
        c = line[pos];
        switch (c)
        {
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'x':
        {
            // \x needs two hex digits after it, so a \x4 that is directly followed by the closing
            // quote fails.
            if (pos + 2 >= line.size() || HexDigit(line[pos + 1]) < 0 || HexDigit(line[pos + 2]) < 0)
                return false;
            text += char(HexDigit(line[pos + 1]) * 16 + HexDigit(line[pos + 2]));
            pos += 2;
            break;
        }
        default: return false;
        }
    }
    return false;
}

// Accepts two-digit pairs separated by single commas with no blanks, so "01,ff" gives 01 FF. Empty
// text gives no bytes and succeeds, while "0" and "01 ff" fail.
bool ParseHexBytes(const std::string& text, std::vector<BYTE>& bytes)
{
    bytes.clear();
    size_t pos = 0;
    while (pos < text.size())
    {
        if (pos + 1 >= text.size() || HexDigit(text[pos]) < 0 || HexDigit(text[pos + 1]) < 0)
            return false;
        bytes.push_back(BYTE(HexDigit(text[pos]) * 16 + HexDigit(text[pos + 1])));
        pos += 2;
        if (pos < text.size())
        {
            if (text[pos] != ',')
                return false;
            ++pos;
        }
    }
    return true;
}

bool ParseValueLine(const std::string& line, RegValue& value)
{
    size_t pos = 0;
    // "@=" stands for the unnamed value. Setting pos to 1 makes rest begin after the '='.
    if (line.compare(0, 2, "@=") == 0)
    {
        value.name.clear();
        pos = 1;
    }
    else if (!ParseQuoted(line, pos, value.name) || pos >= line.size() || line[pos] != '=')
        return false;
    const std::string rest = line.substr(pos + 1);
    // The prefix chooses the form: dword needs exactly eight hex digits, sz needs a quoted text
    // that ends the line, hex gives REG_BINARY bytes, and hex(N) gives bytes with type N written
    // in hex.
    if (rest.compare(0, 6, "dword:") == 0)
    {
        const std::string digits = rest.substr(6);
        if (digits.size() != 8)
            return false;
        DWORD number = 0;
        for (char c : digits)
        {
            if (HexDigit(c) < 0)
                return false;
            number = number * 16 + DWORD(HexDigit(c));
        }
        value.type = REG_DWORD;
        value.data.resize(4);
        // For example, "dword:0000002a" gives 42, stored as four bytes in host order by memcpy.
        std::memcpy(value.data.data(), &number, 4);
        return true;
    }
    if (rest.compare(0, 3, "sz:") == 0)
    {
        size_t at = 3;
        std::string text;
        if (!ParseQuoted(rest, at, text) || at != rest.size())
            return false;
        value.type = REG_SZ;
        value.data.assign(text.begin(), text.end());
        return true;
    }
    if (rest.compare(0, 4, "hex:") == 0)
    {
        value.type = REG_BINARY;
        return ParseHexBytes(rest.substr(4), value.data);
    }
    if (rest.compare(0, 4, "hex(") == 0)
    {
        // At least one hex digit is needed between "(" and "):", so "hex():01" fails.
        // "hex(7):61,00" gives type 7 and the bytes 61 00.
        const size_t close = rest.find("):");
        if (close == std::string::npos || close == 4)
            return false;
        DWORD type = 0;
        for (size_t i = 4; i < close; ++i)
        {
            if (HexDigit(rest[i]) < 0)
                return false;
            type = type * 16 + DWORD(HexDigit(rest[i]));
        }
        value.type = type;
        return ParseHexBytes(rest.substr(close + 2), value.data);
    }
    return false;
}

// Writes the form that ParseValueLine reads. An empty name is written as '@', so the name "" and
// the unnamed value are the same entry. A REG_DWORD whose data is not exactly four bytes falls
// through to the hex(type) form, so it still reads back unchanged.
void AppendValue(std::string& out, const RegValue& value)
{
    if (value.name.empty())
        out += '@';
    else
        AppendQuoted(out, value.name);
    out += '=';
    char buffer[16];
    if (value.type == REG_DWORD && value.data.size() == 4)
    {
        DWORD number;
        std::memcpy(&number, value.data.data(), 4);
        std::snprintf(buffer, sizeof(buffer), "dword:%08x", number);
        out += buffer;
    }
    else if (value.type == REG_SZ)
    {
        out += "sz:";
        AppendQuoted(out, std::string(value.data.begin(), value.data.end()));
    }
    else
    {
        if (value.type == REG_BINARY)
            out += "hex:";
        else
        {
            std::snprintf(buffer, sizeof(buffer), "hex(%x):", value.type);
            out += buffer;
        }
        for (size_t i = 0; i < value.data.size(); ++i)
        {
            // A comma goes before every byte except the first, which is the form ParseHexBytes
            // expects.
            std::snprintf(buffer, sizeof(buffer), i ? ",%02x" : "%02x", value.data[i]);
            out += buffer;
        }
    }
    out += '\n';
}

void AppendKey(std::string& out, const RegKey& key, const std::string& path, bool isRoot)
{
    // The root gets a "[]" header only when it holds values, and SplitPath turns that header back
    // into the root. Every other key gets a header even when it is empty, so empty keys survive a
    // save.
    if (!isRoot || !key.values.empty())
    {
        out += '[' + path + "]\n";
        for (const auto& entry : key.values)
            AppendValue(out, entry.second);
    }
    for (const auto& entry : key.subkeys)
        AppendKey(out, entry.second, isRoot ? entry.second.name : path + '\\' + entry.second.name, false);
}

std::string Serialize(const RegKey& root)
{
    std::string out = std::string(kHeader) + "\n";
    AppendKey(out, root, std::string(), true);
    return out;
}

KeyPath SplitPath(const std::string& text)
{
    KeyPath path;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t cut = text.find('\\', start);
        if (cut == std::string::npos)
            cut = text.size();
        if (cut > start)
            path.push_back(text.substr(start, cut - start));
        start = cut + 1;
    }
    return path;
}

enum class ParseResult
{
    Ok,
    // Missing comes only from ENOENT. Refresh and Save then go on with the empty tree, so a
    // missing file acts like an empty hive.
    Missing,
    Corrupt,   // read whole, but no registry file
    Unreadable // could not be opened or read: says nothing of what the file holds
};

// Lines that cannot be read are skipped; a file without the header is no registry file at all.
ParseResult ParseFile(const std::string& file, RegKey& root)
{
    // root is reset first, so on every return it is either empty or filled from this file alone.
    root = RegKey();
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return errno == ENOENT ? ParseResult::Missing : ParseResult::Unreadable;
    std::string data;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), in)) > 0)
        data.append(chunk, n);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed)
        return ParseResult::Unreadable;
    // An empty file counts as an empty registry, not as a file without the header.
    if (data.empty())
        return ParseResult::Ok;
    size_t pos = 0;
    bool first = true;
    RegKey* current = nullptr;
    while (pos < data.size())
    {
        size_t end = data.find('\n', pos);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The header is compared after the '\r' has been removed, so CRLF files pass.
        if (first)
        {
            first = false;
            if (line != kHeader)
                return ParseResult::Corrupt;
            continue;
        }
        // Serialize never writes ';' lines, so comment lines vanish on the next save.
        if (line.empty() || line[0] == ';' || line.find('\0') != std::string::npos)
            continue;
        // A header makes the key it names or reuses it if it exists. Value lines before the first
        // header have no key and are dropped.
        if (line[0] == '[' && line.back() == ']')
        {
            current = &Make(root, SplitPath(line.substr(1, line.size() - 2)));
            continue;
        }
        RegValue value;
        // A value line that does not parse is skipped. A later line with the same folded name
        // replaces an earlier one.
        if (current && ParseValueLine(line, value))
            current->values[Fold(value.name)] = std::move(value);
    }
    return ParseResult::Ok;
}

void KeepAside(const std::string& file)
{
    std::string aside = file + ".bad";
    struct stat st;
    for (int i = 1; i < 1000 && lstat(aside.c_str(), &st) == 0; ++i)
        aside = file + ".bad." + std::to_string(i);
    if (rename(file.c_str(), aside.c_str()) == 0)
        std::fprintf(stderr, "registry file %s could not be read; kept as %s, starting a fresh one\n", file.c_str(),
                     aside.c_str());
    else
        std::fprintf(stderr, "registry file %s could not be read and not be kept aside\n", file.c_str());
}

// Parents are created first through recursion. An existing path that is not a folder fails, and
// EEXIST covers a folder created by another process in the meantime.
bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return true;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const size_t cut = folder.find_last_of('/');
    if (cut != std::string::npos && cut > 0 && !MakeFolders(folder.substr(0, cut)))
        return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Matching identities are taken to mean the content has not changed. A save by rename changes the
// inode, and an edit in place usually changes the size or mtime. Two absent files compare equal.
struct FileIdentity
{
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;

    static FileIdentity Of(const std::string& file)
    {
        FileIdentity id;
        struct stat st;
        if (stat(file.c_str(), &st) == 0)
        {
            id.present = true;
            id.dev = st.st_dev;
            id.ino = st.st_ino;
            id.size = st.st_size;
            id.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        }
        return id;
    }

    bool operator==(const FileIdentity& o) const
    {
        return present == o.present && dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs;
    }
};

// An exclusive flock on "<file>.lock" for one save (the file itself is replaced by each save).
class SaveLock
{
public:
    explicit SaveLock(const std::string& file)
    {
        // O_NOFOLLOW refuses a symbolic link at the lock path. The flock is retried only when
        // interrupted by a signal.
        m_fd = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0)
        {
            while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR)
            {
            }
        }
    }
    ~SaveLock()
    {
        if (m_fd >= 0)
            close(m_fd); // drops the lock
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};

struct Hive
{
    std::string file;
    bool loaded = false;
    FileIdentity identity;
    RegKey root;

    // Follows changes of other processes. A file that cannot be read now (no descriptors left, an
    // I/O error) fails the call and keeps what was loaded; only a file read whole that is no
    // registry file is kept aside.
    LSTATUS Refresh()
    {
        const FileIdentity now = FileIdentity::Of(file);
        // If the file looks the same as when it was last read or saved, the cached tree is used
        // without parsing.
        if (loaded && now == identity)
            return ERROR_SUCCESS;
        RegKey fresh;
        ParseResult result = ParseFile(file, fresh);
        // A Corrupt result is read again under the save lock, so the file is kept aside only if it
        // is still no registry file while no save is in progress. Without the lock the file stays
        // where it is and the hive reads as empty.
        if (result == ParseResult::Corrupt)
        {
            SaveLock lock(file);
            result = ParseFile(file, fresh);
            if (result == ParseResult::Corrupt)
            {
                if (lock.Held())
                    KeepAside(file);
                fresh = RegKey();
                result = ParseResult::Ok;
            }
        }
        // Root, identity and loaded are left as they were, so a later call tries again.
        if (result == ParseResult::Unreadable)
            return ERROR_CANTREAD;
        root = std::move(fresh);
        identity = FileIdentity::Of(file);
        loaded = true;
        return ERROR_SUCCESS;
    }

    // Reads the file again under the lock, applies the change and replaces the file; the old file stays
    // when anything fails.
    LSTATUS Save(const std::function<LSTATUS(RegKey&)>& change)
    {
        // Parent folders are created first. A name without '/' needs none.
        const size_t cut = file.find_last_of('/');
        if (cut != std::string::npos && !MakeFolders(file.substr(0, cut)))
            return ERROR_ACCESS_DENIED;
        SaveLock lock(file);
        if (!lock.Held())
            return errno == EACCES || errno == EROFS || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
        RegKey fresh;
        // The change is applied to the file as it reads now under the lock, not to the cached
        // root, so changes saved by other processes are kept.
        const ParseResult read = ParseFile(file, fresh);
        if (read == ParseResult::Unreadable)
            return ERROR_CANTREAD;
        if (read == ParseResult::Corrupt)
        {
            KeepAside(file);
            fresh = RegKey();
        }
        const LSTATUS status = change(fresh);
        // When the change returns an error, both the file and the cached root stay as they were.
        if (status != ERROR_SUCCESS)
            return status;
        const std::string data = Serialize(fresh);
        const std::string temp = file + ".tmp";
        // All writers share one temporary name, and the lock makes them take turns.
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return errno == EACCES || errno == EROFS || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
        bool ok = true;
        size_t done = 0;
        // Short writes continue from where they stopped, and EINTR is retried. A return of zero or
        // any other error ends the loop with a failure.
        while (ok && done < data.size())
        {
            const ssize_t n = write(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                done += size_t(n);
        }
        // fsync runs before the rename, so the new content is on disk before it replaces the old
        // file.
        ok = ok && fsync(fd) == 0;
        // close is evaluated before ok, so the descriptor is closed even when an earlier step
        // failed.
        ok = close(fd) == 0 && ok;
        if (!ok || rename(temp.c_str(), file.c_str()) != 0)
        {
            unlink(temp.c_str());
            return ERROR_CANTWRITE;
        }
        // The saved tree becomes the cache, so the next read in this process finds a matching
        // identity and skips parsing.
        root = std::move(fresh);
        identity = FileIdentity::Of(file);
        loaded = true;
        return ERROR_SUCCESS;
    }
};

std::string HomeFolder()
{
    // HOME is used only when it is absolute; otherwise the passwd entry is used. If neither gives
    // a folder, the config folder becomes "/.config".
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// The folder that value names when it is an absolute path, else the fallback.
std::string FolderOr(const char* value, const std::string& fallback)
{
    // Relative values fall back to the default. Trailing slashes are removed but a lone "/" is
    // kept: "/tmp/x//" gives "/tmp/x".
    std::string folder = (value && value[0] == '/') ? std::string(value) : fallback;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

struct Store
{
    // One mutex guards both hives and the handle resolution.
    std::mutex lock;
    bool configured = false;
    Hive currentUser;
    Hive localMachine;

    void Configure()
    {
        // The environment and the test hook are read once, at the first call after start or after
        // a reset.
        if (configured)
            return;
        currentUser = Hive();
        localMachine = Hive();
        currentUser.file =
            FolderOr(std::getenv("XDG_CONFIG_HOME"), HomeFolder() + "/.config") + "/" + kFileName;
        localMachine.file = FolderOr(SxhTestHookValue("SXH_SYSTEM_REGISTRY_DIR"), "/etc") + "/" + kFileName;
        configured = true;
    }
};

Store& TheStore()
{
    // The store is allocated once and never deleted, so it outlives static destruction.
    static auto* store = new Store;
    return *store;
}

// A handle records the hive, the path and the access requested when it was opened. No key pointer
// is kept, so a key deleted elsewhere shows up on the next call.
class KeyObject : public sxh::KernelObject
{
public:
    Hive* hive;
    KeyPath path;
    REGSAM access;

    KeyObject(Hive* h, KeyPath p, REGSAM a) : hive(h), path(std::move(p)), access(a) {}
};

// Under the store lock: the hive, path and access of a key handle.
bool Resolve(HKEY hKey, Hive*& hive, KeyPath& path, REGSAM& access)
{
    Store& store = TheStore();
    store.Configure();
    // Only these two predefined roots map to hive roots, with full access. Every other value goes
    // through the handle table.
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE)
    {
        hive = hKey == HKEY_CURRENT_USER ? &store.currentUser : &store.localMachine;
        path.clear();
        access = KEY_ALL_ACCESS;
        return true;
    }
    auto key = sxh::LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(hKey));
    if (!key)
        return false;
    hive = key->hive;
    path = key->path;
    access = key->access;
    return true;
}

// One registry call's hold on the store: the lock for the whole call, and the key a handle (and
// a sub-key under it) names, once the handle resolves and grants the access the call needs.
class KeyCall
{
public:
    // A need of 0 skips the access check. Otherwise the call passes if any bit of need is granted.
    // The lock is held for the object's lifetime, and that includes any Save.
    KeyCall(HKEY hKey, REGSAM need, const KeyPath& sub = {}) : m_guard(TheStore().lock)
    {
        REGSAM access = 0;
        if (!Resolve(hKey, hive, path, access))
            status = ERROR_INVALID_HANDLE;
        else if (need && !(access & need))
            status = ERROR_ACCESS_DENIED;
        else
            path.insert(path.end(), sub.begin(), sub.end());
    }

    // The key as the hive's file holds it now; null with the reason in status, `missing` when the
    // file lacks the key.
    RegKey* Key(LSTATUS missing)
    {
        // A resolve or access failure already set in status, or a failed Refresh, stops here with
        // that status.
        if (status != ERROR_SUCCESS || (status = hive->Refresh()) != ERROR_SUCCESS)
            return nullptr;
        RegKey* key = Find(hive->root, path);
        if (!key)
            status = missing;
        return key;
    }

    LSTATUS status = ERROR_SUCCESS;
    Hive* hive = nullptr;
    KeyPath path;

private:
    std::lock_guard<std::mutex> m_guard;
};

bool ValidSubKey(const char* subKey)
{
    // Control bytes and DEL are refused. Backslashes are allowed and split the text into parts.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(subKey); *p; ++p)
        if (*p < 0x20 || *p == 0x7F)
            return false;
    return true;
}

HKEY NewKeyHandle(Hive* hive, KeyPath path, REGSAM access)
{
    return reinterpret_cast<HKEY>(sxh::InsertHandle(std::make_shared<KeyObject>(hive, std::move(path), access)));
}

std::vector<BYTE> StoredData(DWORD type, const BYTE* data, DWORD size)
{
    // A null pointer or a size of 0 stores no bytes.
    if (!data || size == 0)
        return {};
    if (type == REG_SZ)
    {
        // Kept without its terminator; given back with one.
        DWORD length = 0;
        // REG_SZ data is cut at the first NUL within size: "ab\0" with size 3 stores "ab". Without
        // a NUL, all size bytes are kept.
        while (length < size && data[length])
            ++length;
        return std::vector<BYTE>(data, data + length);
    }
    return std::vector<BYTE>(data, data + size);
}

} // namespace

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/, DWORD /*dwOptions*/,
                        REGSAM samDesired, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, PHKEY phkResult,
                        LPDWORD lpdwDisposition)
{
    if (!phkResult || (lpSubKey && !ValidSubKey(lpSubKey)))
        return ERROR_INVALID_PARAMETER;
    KeyCall call(hKey, 0, SplitPath(lpSubKey ? lpSubKey : ""));
    // Passing ERROR_SUCCESS as the missing status means a missing key is not an error. call.status
    // then reports only handle or read failures.
    const bool exists = call.Key(ERROR_SUCCESS) != nullptr;
    if (call.status != ERROR_SUCCESS)
        return call.status;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    if (!exists)
    {
        // Save checks again in the freshly read tree, so the disposition says whether this call
        // created the key, even if another process created it meanwhile.
        const LSTATUS status = call.hive->Save([&](RegKey& root) {
            bool created;
            Make(root, call.path, &created);
            disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
            return LSTATUS(ERROR_SUCCESS);
        });
        if (status != ERROR_SUCCESS)
            return status;
    }
    *phkResult = NewKeyHandle(call.hive, call.path, samDesired);
    if (lpdwDisposition)
        *lpdwDisposition = disposition;
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    KeyCall call(hKey, 0, SplitPath(lpSubKey ? lpSubKey : ""));
    // Opening needs an existing key; a missing one gives ERROR_FILE_NOT_FOUND.
    if (!call.Key(ERROR_FILE_NOT_FOUND))
        return call.status;
    *phkResult = NewKeyHandle(call.hive, call.path, samDesired);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD /*lpReserved*/, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData)
{
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    KeyCall call(hKey, KEY_QUERY_VALUE);
    RegKey* key = call.Key(kKeyDeleted);
    if (!key)
        return call.status;
    auto it = key->values.find(Fold(lpValueName ? lpValueName : ""));
    if (it == key->values.end())
        return ERROR_FILE_NOT_FOUND;
    const RegValue& value = it->second;
    const bool terminated = value.type == REG_SZ;
    // A REG_SZ value reports one extra byte for its terminator: stored "ab" reports 3.
    const DWORD size = DWORD(value.data.size() + (terminated ? 1 : 0));
    if (lpType)
        *lpType = value.type;
    if (!lpcbData)
        return ERROR_SUCCESS;
    // With no buffer the call only reports the size.
    if (!lpData)
    {
        *lpcbData = size;
        return ERROR_SUCCESS;
    }
    // If the buffer is too small, the needed size is reported and nothing is copied.
    if (*lpcbData < size)
    {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (!value.data.empty())
        std::memcpy(lpData, value.data.data(), value.data.size());
    if (terminated)
        lpData[value.data.size()] = 0;
    *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType, const BYTE* lpData,
                       DWORD cbData)
{
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    KeyCall call(hKey, KEY_SET_VALUE);
    // There is no Refresh here, because Save reads the file itself. A key deleted in the meantime
    // gives ERROR_KEY_DELETED.
    if (call.status != ERROR_SUCCESS)
        return call.status;
    RegValue value;
    value.name = lpValueName ? lpValueName : "";
    value.type = dwType;
    value.data = StoredData(dwType, lpData, cbData);
    return call.hive->Save([&](RegKey& root) {
        RegKey* key = Find(root, call.path);
        if (!key)
            return kKeyDeleted;
        key->values[Fold(value.name)] = value;
        return LSTATUS(ERROR_SUCCESS);
    });
}

LSTATUS RegCloseKey(HKEY hKey)
{
    // Predefined roots are never closed. Any other handle must refer to a key object.
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT || hKey == HKEY_USERS)
        return ERROR_SUCCESS;
    if (!sxh::LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(hKey)))
        return ERROR_INVALID_HANDLE;
    sxh::RemoveHandle(reinterpret_cast<HANDLE>(hKey));
    return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD /*lpReserved*/,
                      LPSTR lpClass, LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime)
{
    if (!lpName || !lpcchName)
        return ERROR_INVALID_PARAMETER;
    KeyCall call(hKey, KEY_ENUMERATE_SUB_KEYS);
    RegKey* key = call.Key(kKeyDeleted);
    if (!key)
        return call.status;
    // The index counts in folded-name order. Each call reads the file again, so indices shift if
    // keys change between calls.
    if (dwIndex >= key->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    auto it = key->subkeys.begin();
    std::advance(it, dwIndex);
    const std::string& name = it->second.name;
    // The size given counts the terminator. On success it is set to the length without the
    // terminator, and on ERROR_MORE_DATA it is left unchanged.
    if (*lpcchName < name.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(lpName, name.c_str(), name.size() + 1);
    *lpcchName = DWORD(name.size());
    // Keys have no class, so an empty one is returned, and the last write time is always zero.
    if (lpClass && lpcchClass && *lpcchClass > 0)
    {
        lpClass[0] = '\0';
        *lpcchClass = 0;
    }
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey)
{
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    KeyPath sub = SplitPath(lpSubKey);
    // An empty path, such as "" or only backslashes, is refused, so the key the handle itself
    // names is never deleted here.
    if (sub.empty())
        return ERROR_INVALID_PARAMETER;
    const std::string leaf = sub.back();
    sub.pop_back();
    KeyCall call(hKey, 0, sub);
    if (call.status != ERROR_SUCCESS)
        return call.status;
    return call.hive->Save([&](RegKey& root) {
        RegKey* parent = Find(root, call.path);
        if (!parent)
            return LSTATUS(ERROR_FILE_NOT_FOUND);
        auto it = parent->subkeys.find(Fold(leaf));
        if (it == parent->subkeys.end())
            return LSTATUS(ERROR_FILE_NOT_FOUND);
        // A key with sub-keys is refused; the values of the deleted key go with it.
        if (!it->second.subkeys.empty())
            return LSTATUS(ERROR_ACCESS_DENIED);
        parent->subkeys.erase(it);
        return LSTATUS(ERROR_SUCCESS);
    });
}

LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    KeyCall call(hKey, KEY_SET_VALUE);
    if (call.status != ERROR_SUCCESS)
        return call.status;
    // A null or empty name removes the unnamed value.
    const std::string name = Fold(lpValueName ? lpValueName : "");
    return call.hive->Save([&](RegKey& root) {
        RegKey* key = Find(root, call.path);
        if (!key)
            return kKeyDeleted;
        return key->values.erase(name) ? LSTATUS(ERROR_SUCCESS) : LSTATUS(ERROR_FILE_NOT_FOUND);
    });
}

void SxhRegistryResetForTest()
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    // Clearing configured makes the next call read the environment and the test hook again and
    // rebuild both hives.
    store.configured = false;
    store.currentUser = Hive();
    store.localMachine = Hive();
}
