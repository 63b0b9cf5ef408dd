#include "MessageBoxes.h"

#include "app/BoxText.h"
#include "app/Texts.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace MessageBoxes {

namespace {

const QString kTitle = QStringLiteral("Vendral");

Responder& responder()
{
    static Responder current;
    return current;
}

// The look of a system message box: buttons centred, without pictures.
void lookLikeSystemBox(QMessageBox& dialog)
{
    for (QAbstractButton* button : dialog.buttons())
        button->setIcon(QIcon());
    if (auto* buttonBox = dialog.findChild<QDialogButtonBox*>())
        buttonBox->setCenterButtons(true);
}

// A message box whose lines are the ones it was given: Qt's own wrapping,
// which it turns on for a line wider than its limit, would break a path at
// its separators. The text can be selected and copied.
class UnbrokenMessageBox : public QMessageBox
{
protected:
    // The box lays itself out again on several events (its showing, a
    // layout request): each time, its lines are given back.
    bool event(QEvent* event) override
    {
        const bool handled = QMessageBox::event(event);
        if (isVisible() && !keeping) {
            keeping = true;
            keepLines();
            keeping = false;
        }
        return handled;
    }

private:
    bool keeping = false;

    void keepLines()
    {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label)
            return;
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        if (!label->wordWrap())
            return;
        label->setWordWrap(false);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        setFixedSize(layout()->totalSizeHint().expandedTo(size()));
    }
};

} // namespace

QString laidOut(const QString& text, const QFont& font)
{
    // Lines as wide as the box lets them be: half the screen, at most 500
    // pixels (the box's own limit), less its icon and margins.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    const int width = std::min(screenWidth / 2, 500) - 100;
    const QFontMetrics metrics(font);
    return QString::fromStdString(
        wrapAtBlanks(text.toStdString(), width, [&metrics](std::string_view line) {
            return metrics.horizontalAdvance(
                QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
        }));
}

namespace {

bool run(const Box& box)
{
    if (responder())
        return responder()(box);

    UnbrokenMessageBox dialog;
    dialog.setWindowTitle(box.title);
    dialog.setTextFormat(Qt::PlainText);
    dialog.setText(box.text);
    // Laid out in the font of its label, once it has one.
    const auto* label = dialog.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    dialog.setText(laidOut(box.text, label ? label->font() : dialog.font()));
    switch (box.kind) {
    case Kind::Message:
    case Kind::Error:
    case Kind::Warning: {
        dialog.setIcon(box.kind == Kind::Error     ? QMessageBox::Critical
                       : box.kind == Kind::Warning ? QMessageBox::Warning
                                                   : QMessageBox::NoIcon);
        QPushButton* ok = dialog.addButton(QMessageBox::Ok);
        // The modal message's button reads "OK" whatever the language.
        if (box.kind == Kind::Message)
            ok->setText(QStringLiteral("OK"));
        // The warning box stands above every other window until answered.
        if (box.kind == Kind::Warning) {
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        }
        dialog.setDefaultButton(ok);
        dialog.setEscapeButton(ok);
        lookLikeSystemBox(dialog);
        dialog.exec();
        return true;
    }
    case Kind::Question: {
        dialog.setIcon(QMessageBox::NoIcon);
        dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        dialog.setDefaultButton(QMessageBox::Yes);
        lookLikeSystemBox(dialog);
        return dialog.exec() == QMessageBox::Yes;
    }
    }
    return false;
}

} // namespace

void setResponder(Responder r)
{
    responder() = std::move(r);
}

QString errorText(const QString& message)
{
    return QString::fromStdString(Texts::errorBoxText(message.toStdString()));
}

void ShowMessage(const QString& text)
{
    run({Kind::Message, kTitle, text});
}

void ShowError(const QString& message)
{
    run({Kind::Error, kTitle, errorText(message)});
}

bool AskQuestion(const QString& text, const QString& caption)
{
    return run({Kind::Question, caption, text});
}

void ShowWarning(const QString& text, const QString& caption)
{
    run({Kind::Warning, caption, text});
}

} // namespace MessageBoxes
