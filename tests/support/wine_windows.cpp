// Wine's ntdll exports its version; Windows' has no such entry.
#include "support/wine.h"

#include <windows.h>

bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
