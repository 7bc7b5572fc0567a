// The SCSI generic provider's readers of kernel text: uevent messages and H:C:T:L names.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "SgParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    SgUevent event;
    if (SgParseUevent(text, size, event) && event.action.empty())
        __builtin_trap(); // a parsed message always names its action
    SgHctl hctl;
    if (SgParseHctl(std::string_view(text, size), hctl) && (hctl.host < 0 || hctl.lun < 0))
        __builtin_trap();
    return 0;
}
