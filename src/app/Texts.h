#pragma once

#include "app/MainView.h"
#include "hostdb/BindingStore.h"
#include "hostdb/ClientLibrary.h"
#include "hostdb/HostDbError.h"
#include "registrar/Detection.h"
#include "registrar/DriverLibrary.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Every text the program can show, in one place (the controls' own captions
// stand in the window's layout table, ui/Layout.h). These are the system's exact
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
// Заменить pressed with ККМ № empty: nothing to bind.
inline constexpr std::string_view kNoSerialToBind =
    "Не указан № ККМ: впишите заводской номер новой ККМ в поле «ККМ №».";

// The registrar panel's text for a detection's outcome.
inline std::string registrarStatus(DetectionOutcome outcome, int code = 0)
{
    switch (outcome) {
    case DetectionOutcome::Connected:
        return std::string(kConnected);
    case DetectionOutcome::LibraryNotFound:
        return std::string("Библиотека ") + kDriverLibraryName + " не найдена!";
    case DetectionOutcome::NoOpenDll:
        return "Не удалось выполнить OpenDLL!";
    case DetectionOutcome::NoAnswer:
        break;
    case DetectionOutcome::NoGetSerialNum:
        return "Не удалось получить № ККМ! (GetSerialNum)";
    case DetectionOutcome::GetSerialNumError:
        return "Не удалось получить № ККМ! (GetSerialNum)" + std::to_string(code);
    case DetectionOutcome::NoSerialNumber:
        return "Не удалось получить № ККМ! (GetFldStr)";
    }
    return "Не удалось подключится к ККМ!";
}

// The registrar panel's hint after a detection: the ports tried, each with
// its outcome in words and, where the registrar did not answer, the driver's
// own code (its meaning is the driver maker's).
inline std::string portsTried(const std::vector<std::string>& ports,
                              const std::vector<int>& answers)
{
    if (answers.empty())
        return ports.empty() ? "Порты не опрошены: список портов пуст" : "Порты не опрошены";
    std::string text = "Опрошены порты:";
    for (std::size_t i = 0; i < answers.size() && i < ports.size(); ++i) {
        text += (i == 0 ? " " : ", ") + ports[i] + " — ";
        text += answers[i] == 0 ? std::string("ККМ ответила")
                                : "нет ответа (код " + std::to_string(answers[i]) + ")";
    }
    return text;
}

// A lookup whose call did not return within its bound and the grace after
// it (a client that cannot cut a call): the call is left to itself.
inline constexpr std::string_view kLookupGivenUp =
    "Сервер БД не ответил вовремя: подключение оставлено";

// The database panel's hint after a failed lookup: why, in a short sentence,
// and the database's own message after it. `counterNumber` is whether the
// counter number was read (without it no lookup can succeed).
inline std::string lookupFailure(BindingStore::FailureKind kind, const std::string& message,
                                 bool counterNumber)
{
    using Kind = BindingStore::FailureKind;
    std::string reason;
    switch (kind) {
    case Kind::LeftBehind:
        // The call did not return even after the give-up: the client
        // could not cut it. Its own words say nothing more.
        return std::string(kLookupGivenUp);
    case Kind::Login:
        reason = "Сервер БД не принял пользователя или пароль (DbUser, DbPassword)";
        break;
    case Kind::Unreachable:
        reason = "Сервер БД не отвечает или недоступен";
        break;
    case Kind::NoDatabaseFile:
        reason = "Файл БД не удалось открыть";
        break;
    case Kind::NoHostTables:
        reason = "В БД нет таблиц Koravel";
        break;
    case Kind::None:
    case Kind::Other:
        reason = counterNumber ? "Не удалось прочитать привязку окна из БД"
                               : "Нет № окна: привязка окна не прочитана";
        break;
    }
    return message.empty() ? reason : reason + ": " + message;
}

// The database panel's hint after a failed replacement.
inline std::string replacementFailure(const std::string& message)
{
    return "Замена не записана: " + message;
}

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

// A replacement whose commit was sent and not answered (the connection
// lost): the server may have written it or not.
inline std::string replacementCommitUnknown(const std::string& message)
{
    return "Связь с сервером БД прервалась, когда замена ККМ уже была отправлена на запись. "
           "Записана ли она, неизвестно: проверьте Тек. № ККМ\n" +
           message;
}

// The settings file that is not used, and why; the defaults are taken.
inline std::string settingsOpenToOthers(const std::string& path, const std::string& fixCommand)
{
    return "Файл настроек " + path +
           " доступен другим пользователям и не используется: приняты настройки по "
           "умолчанию. Закройте к нему доступ командой:\n" +
           fixCommand;
}
// With a command that lets the account running Vendral read the file (on
// Windows), on a line of its own.
inline std::string settingsUnreadable(const std::string& path, const std::string& reason,
                                      const std::string& readCommand = {})
{
    return "Файл настроек " + path + " не удалось прочитать (" + reason +
           ") и он не используется: приняты настройки по умолчанию" +
           (readCommand.empty() ? std::string()
                                : ". Откройте его для чтения учётной записи, от имени которой "
                                  "запускается Vendral, командой "
                                  "администратора:\n" +
                                      readCommand);
}

// The database layer's failures, as the error box words them: the client
// library's as its maker's own programs do, the alias engine's with its
// code.
inline std::string hostDbError(const HostDbError& error)
{
    switch (error.kind) {
    case HostDbError::Kind::ClientLibraryMissing:
        if (kClientMaker == ClientMaker::InterBase)
            return "InterBase library " + error.subject +
                   " not found in the path. Please install InterBase to use this functionality";
        return "Firebird client library " + error.subject +
               " not found in the path. Please install the Firebird client to use this "
               "functionality";
    case HostDbError::Kind::AliasStoreUnreadable:
        return "An error occurred while attempting to open the database alias store " +
               error.subject + " (" + error.reason + ")";
    case HostDbError::Kind::AliasStoreOpenToOthers:
        return "Файл псевдонимов базы данных " + error.subject +
               " доступен другим пользователям и не используется. Закройте к нему доступ "
               "командой:\n" +
               error.reason;
    case HostDbError::Kind::EngineNotStarted:
        return "An error occurred while attempting to initialize the Borland Database Engine "
               "(error " +
               error.subject + ")";
    case HostDbError::Kind::EngineConfigurationUnreadable:
        return "An error occurred while reading the Borland Database Engine configuration "
               "(error " +
               error.subject + ")";
    }
    return error.what();
}

// The error box's text for the database layer's failures met in the window:
// where the message is only the alias service's English, a Russian line
// above it says what it means here.
inline std::string hostDbErrorBox(const HostDbError& error)
{
    if (error.kind == HostDbError::Kind::AliasStoreUnreadable)
        return "Файл псевдонимов БД не удалось открыть, и путь к БД Koravel не найден:\n" +
               hostDbError(error);
    return hostDbError(error);
}

// The error box's text after a failed replacement: what became of it, in
// Russian, above the database's own message.
inline std::string replacementNotWrittenBox(const std::string& message)
{
    return "Замена ККМ не записана, в БД ничего не изменено. Сообщение БД:\n" + message;
}

// The start-up's own failures, before there is a window or while making it.
inline constexpr std::string_view kNoProgramFolder = "Не удалось определить каталог программы";
inline constexpr std::string_view kWindowNotCreated = "Не удалось создать окно программы";

// A step whose thread could not be started, with the system's reason.
inline std::string threadNotStarted(const std::string& reason)
{
    return "Не удалось запустить операцию в фоне (" + reason + ")";
}

// The error box's text for an error's message: a full stop is appended to a
// non-empty message whose last character's code is greater than that of the
// full stop, so none comes after ".", "!", ",", ")" or a blank. In UTF-8 the
// last byte of a character beyond ASCII is always greater than '.'. A
// message that ends with a command on a line of its own (the line before it
// ends with a colon) gets none either: a command is copied from the box as it
// stands, and nothing may come after it.
inline std::string errorBoxText(std::string message)
{
    const std::size_t lastBreak = message.rfind('\n');
    if (lastBreak != std::string::npos) {
        std::size_t end = lastBreak;
        while (end > 0 && (message[end - 1] == ' ' || message[end - 1] == '\r'))
            --end;
        if (end > 0 && message[end - 1] == ':')
            return message;
    }
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

// Every text a status panel can show, each with its panel: for the check
// that each fits. The progress texts stand with their longest forms here
// (a port's name as long as the systems give, the count in two digits).
struct PanelText
{
    MainView::Panel panel;
    std::string text;
};
inline std::vector<PanelText> allPanelTexts()
{
    using Panel = MainView::Panel;
    std::vector<PanelText> texts;
    for (std::string_view text :
         {kAliasMissing, kConnected, kNotConnected, kReplaceFailed, kConnecting})
        texts.push_back({Panel::StaticText1, std::string(text)});
    for (DetectionOutcome outcome :
         {DetectionOutcome::Connected, DetectionOutcome::LibraryNotFound,
          DetectionOutcome::NoOpenDll, DetectionOutcome::NoAnswer, DetectionOutcome::NoGetSerialNum,
          DetectionOutcome::NoSerialNumber})
        texts.push_back({Panel::StaticText2, registrarStatus(outcome)});
    texts.push_back(
        {Panel::StaticText2, registrarStatus(DetectionOutcome::GetSerialNumError, -2147483647)});
    texts.push_back({Panel::StaticText2, searchingPort("ttyUSB10", 99, 99)});
    texts.push_back({Panel::StaticText2, searchingPort("COM256", 99, 99)});
    texts.push_back({Panel::StaticText3, std::string(kNoWindowNumber)});
    return texts;
}

} // namespace Texts
