// The translation table reader on arbitrary bytes: parse, then the lookups the dialogs make.
#include <cstddef>
#include <cstdint>

#include "CLocRaw.h"
#include "CLocText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CLocRaw raw;
    raw.SetSize(static_cast<INT_PTR>(size));
    for (size_t i = 0; i < size; ++i)
        raw[static_cast<INT_PTR>(i)] = data[i];
    raw.RemoveByteOrderMark();
    CLocText text;
    text.Parse(raw);
    for (UINT lang : {0x0409u, 0x0411u, 0x0407u, 0x040Cu, 0x0804u})
    {
        (void)text.GetLanguageName(lang);
        (void)text.Translate("&Close", lang);
        (void)text.Translate("MS Sans Serif/8", lang);
    }
    return 0;
}
