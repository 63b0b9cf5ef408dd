#include "Detection.h"

#include "registrar/DriverLibrary.h"
#include "workstation/CodePage.h"

#include <array>
#include <cstring>

namespace {

// The field of GetFldStr that holds the registrar's serial number.
constexpr int kSerialNumberField = 5;

// The caller's buffer for GetFldStr; the text in it is at most one byte
// shorter, so that it always ends within the buffer.
constexpr std::size_t kFieldBufferSize = 111;
constexpr std::size_t kFieldTextLimit = kFieldBufferSize - 1;

Detection failed(Detection detection, std::string status)
{
    detection.connected = false;
    detection.serial.clear();
    detection.status = std::move(status);
    return detection;
}

} // namespace

Detection DetectRegistrar(const std::vector<std::string>& ports, const std::string& exeDir,
                          const std::string& password, const PortAttempt& trying)
{
    Detection detection;
    const DriverLibrary driver(exeDir, kDriverLibraryName);
    if (!driver.isLoaded())
        return failed(detection, std::string("Библиотека ") + kDriverLibraryName + " не найдена!");

    const OpenDllCall openDll = driver.openDll();
    if (!openDll)
        return failed(detection, "Не удалось выполнить OpenDLL!");

    const std::string passwordText = utf8ToCp1251(password);
    int answer = -1;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (trying)
            trying(i);
        const std::string portText = utf8ToCp1251(driverPortName(ports[i]));
        answer = openDll("", passwordText.c_str(), portText.c_str(), 0);
        if (answer == 0) {
            detection.portIndex = static_cast<int>(i);
            break;
        }
    }
    if (answer != 0)
        return failed(detection, "Не удалось подключится к ККМ!");

    const GetSerialNumCall getSerialNum = driver.getSerialNum();
    if (!getSerialNum)
        return failed(detection, "Не удалось получить № ККМ! (GetSerialNum)");
    const int error = getSerialNum();
    if (error != 0)
        return failed(detection,
                      "Не удалось получить № ККМ! (GetSerialNum)" + std::to_string(error));

    // The serial number is read from this buffer whatever pointer the library
    // returns: only a null one counts, as a failure. The buffer is ours and
    // goes with this scope; a pointer the library returns is never released.
    std::array<char, kFieldBufferSize> field{};
    const GetFldStrCall getFldStr = driver.getFldStr();
    if (!getFldStr || !getFldStr(kSerialNumberField, field.data()))
        return failed(detection, "Не удалось получить № ККМ! (GetFldStr)");

    detection.serial =
        cp1251ToUtf8(std::string_view(field.data(), ::strnlen(field.data(), kFieldTextLimit)));
    detection.connected = true;
    detection.status = "Подключено";
    return detection;
}
