#include "win/com_apartment.h"

#include <objbase.h>

namespace yarlo::win {

// S_FALSE (already single-threaded here) counts too: every successful call needs its
// uninitialise.
ComApartment::ComApartment()
    : m_entered(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
{
}

ComApartment::~ComApartment()
{
    if (m_entered)
        CoUninitialize();
}

} // namespace yarlo::win
