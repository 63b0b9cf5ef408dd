#pragma once

#include <QString>

#include <functional>

class QFont;

// The utility's message boxes. Every box of the program goes through these
// functions, so that a test can answer them in advance.
namespace MessageBoxes {

enum class Kind
{
    Message,  // the modal message: title "Vendral", no icon, one OK
    Error,    // the error box: error icon, title "Vendral", the full-stop rule
    Question, // Yes / No with the caller's caption, Yes the default, no icon
    Warning,  // a warning box with the caller's caption, one OK
};

struct Box
{
    Kind kind;
    QString title;
    QString text; // as shown, the full stop of the error box included
};

// Answers a box instead of showing it: returns true for OK or Yes.
using Responder = std::function<bool(const Box&)>;

// Installs a responder for the boxes that follow (an empty one shows them
// again). Meant for tests.
void setResponder(Responder responder);

// The modal message.
void ShowMessage(const QString& text);

// The error box for an error's message.
void ShowError(const QString& message);

// The question box; true when the user answered Yes.
bool AskQuestion(const QString& text, const QString& caption);

// A warning box with one OK.
void ShowWarning(const QString& text, const QString& caption);

// A box's text as the box shows it in `font`: broken at blanks into lines
// that fit the box, never inside a word (app/BoxText.h).
QString laidOut(const QString& text, const QFont& font);

// The error box's text: the full-stop rule of Texts::errorBoxText.
QString errorText(const QString& message);

} // namespace MessageBoxes
