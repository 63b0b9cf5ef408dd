#include "MessageBoxes.h"

#include "app/Texts.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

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

bool run(const Box& box)
{
    if (responder())
        return responder()(box);

    QMessageBox dialog;
    dialog.setWindowTitle(box.title);
    dialog.setText(box.text);
    dialog.setTextFormat(Qt::PlainText);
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
