/*
 * Parses the two kinds of kernel text without touching the system: an H:C:T:L name into four
 * numbers, and a raw uevent message into its action, its path and two of its fields.
 */
#include "SgParse.h"

#include <charconv>

namespace
{
bool ParseNumber(std::string_view text, int& out)
{
    // At most nine digits and a leading digit are required, so the value always fits an int and no
    // sign or space is accepted.
    if (text.empty() || text.size() > 9 || text[0] < '0' || text[0] > '9')
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}
} // namespace

bool SgParseHctl(std::string_view text, SgHctl& out)
{
    int parts[4];
    for (int i = 0; i < 4; ++i)
    {
        // The first three parts end at a colon and the last at the end of the text, so "2:0:1"
        // fails on its third part and "2:0:1:0:5" fails because "0:5" is not a number.
        size_t colon = i < 3 ? text.find(':') : text.size();
        if (colon == std::string_view::npos || !ParseNumber(text.substr(0, colon), parts[i]))
            return false;
        text.remove_prefix(i < 3 ? colon + 1 : colon);
    }
    out = SgHctl{parts[0], parts[1], parts[2], parts[3]};
    return true;
}

bool SgParseUevent(const char* data, size_t size, SgUevent& out)
{
    std::string_view message(data, size);
    size_t first = message.find('\0');
    std::string_view header = message.substr(0, first);
    size_t at = header.find('@');
    // The header needs text both before and after '@', so "add@" and "@/x" are rejected.
    if (at == std::string_view::npos || at == 0 || at + 1 >= header.size())
        return false;
    out = SgUevent();
    out.action = std::string(header.substr(0, at));
    out.devpath = std::string(header.substr(at + 1));
    while (first != std::string_view::npos && first + 1 < message.size())
    {
        message.remove_prefix(first + 1);
        first = message.find('\0');
        std::string_view field = message.substr(0, first);
        size_t eq = field.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = field.substr(0, eq), value = field.substr(eq + 1);
        // The header names the action and the path; the fields add what it does not say.
        if (key == "SUBSYSTEM")
            out.subsystem = std::string(value);
        else if (key == "DEVNAME")
            out.devname = std::string(value);
    }
    return true;
}
