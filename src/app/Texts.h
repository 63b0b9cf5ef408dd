#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Every text the window can show, in one place. These are the system's exact
// texts, as technicians and the host software's documentation know them: the
// odd spellings ("подключится", "псевданим", "oblom") and the trailing blank
// of "Не удалось сменить ККМ " are kept on purpose.
namespace Texts {

inline constexpr std::string_view kHostProgramRunning =
    "Для замены ККМ необходимо закрыть программу Koravel";
inline constexpr std::string_view kOblom = "oblom";
inline constexpr std::string_view kShortcutQuestion = "Создать ярлык на рабочем столе?";
inline constexpr std::string_view kShortcutCaption = "Ярлык";

inline constexpr std::string_view kNoWindowNumber = "Не удалось получить № окна.";

inline constexpr std::string_view kAliasMissingMessage = "Не найден псевданим BD KoravelDB.";
inline constexpr std::string_view kAliasMissing = "Псевдоним koraveldb не найден.";
inline constexpr std::string_view kConnected = "Подключено";
inline constexpr std::string_view kNotConnected = "Нет подключения";
inline constexpr std::string_view kReplaceFailed = "Не удалось сменить ККМ ";
inline constexpr std::string_view kReplaced = "ККМ успешно заменен!";

// The registrar panel's outcome texts come with the detection
// (registrar/Detection).

// While a slow step runs: which port the detection tries, of how many, and
// that the database is being reached.
inline std::string searchingPort(const std::string& port, std::size_t number, std::size_t count)
{
    return "Поиск ККМ: " + port + " (" + std::to_string(number) + " из " + std::to_string(count) +
           ")…";
}
inline constexpr std::string_view kConnecting = "Подключение к БД…";

// A replacement the database server did not finish within its bound: it was
// cancelled, and whether it was written cannot be known from here.
inline constexpr std::string_view kReplacementOutcomeUnknown =
    "Сервер БД не ответил вовремя, и замена ККМ прервана. Записана ли она, неизвестно: "
    "проверьте Тек. № ККМ";

// A step whose thread could not be started, with the system's reason.
inline std::string threadNotStarted(const std::string& reason)
{
    return "Не удалось запустить операцию в фоне (" + reason + ")";
}

// The error box's text for an error's message: a full stop is appended to a
// non-empty message whose last character's code is greater than that of the
// full stop, so none comes after ".", "!", ",", ")" or a blank. In UTF-8 the
// last byte of a character beyond ASCII is always greater than '.'.
inline std::string errorBoxText(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

} // namespace Texts
