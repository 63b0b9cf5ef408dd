#include "SerialPorts.h"

#include "workstation/Handles_windows.h"
#include "workstation/WideText_windows.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <type_traits>

namespace {

using RegistryKey = UniqueRegistryKey;

// The serial-port map the system's serial drivers fill in at start-up: one
// value a port, the value's name the driver's device, its data the port's
// name (COM1).
constexpr const wchar_t* kSerialCommKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

// A string value's data by its index; nullopt when the value is no string.
std::optional<std::wstring> stringValue(HKEY key, DWORD index, DWORD longestName, DWORD longestData)
{
    std::wstring name(longestName + 1, L'\0');
    DWORD nameLength = static_cast<DWORD>(name.size());
    // Room for the data and two terminators, in case it was stored without.
    std::wstring data(longestData / sizeof(wchar_t) + 2, L'\0');
    DWORD dataSize = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    DWORD type = 0;
    if (::RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type,
                        reinterpret_cast<BYTE*>(data.data()), &dataSize) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    data.resize(dataSize / sizeof(wchar_t));
    while (!data.empty() && data.back() == L'\0')
        data.pop_back();
    return data;
}

} // namespace

// The ports are the string values of the serial-port map, in the order the
// registry lists them; a map that is missing or cannot be opened gives none.
// The map is only read. `ttyClassDir` belongs to the Linux listing.
std::vector<std::string> listSerialPorts(const std::string& /*ttyClassDir*/)
{
    std::vector<std::string> ports;
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return ports;
    const RegistryKey key(opened);

    DWORD values = 0, longestName = 0, longestData = 0;
    if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                           &longestName, &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return ports;
    for (DWORD index = 0; index < values; ++index) {
        if (const auto port = stringValue(key.get(), index, longestName, longestData))
            ports.push_back(toUtf8(*port));
    }
    return ports;
}
