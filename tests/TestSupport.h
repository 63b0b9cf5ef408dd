#pragma once

// What the tests share: a temporary workstation directory and a recorder that
// answers the message boxes in advance.

#include "app/Workstation.h"
#include "ui/MessageBoxes.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <utility>

// A workstation directory of its own, removed after the test: the place of
// the executable, koravel.ini, vendral.ini and, by default, the alias store.
class TempWorkstation
{
public:
    TempWorkstation()
    {
        workstation.exeDir = dir.path().toStdString() + "/";
        workstation.exePath = workstation.exeDir + "vendral";
        workstation.settings.aliasFile = path("aliases.ini").toStdString();
        workstation.settings.serialPorts = std::vector<std::string>{};
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes a file into the directory, bytes as given.
    void write(const QString& name, const QByteArray& content) const
    {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path(name)));
        f.write(content);
    }

    QTemporaryDir dir;
    Workstation workstation;
};

// Answers every box with `answer` and keeps what was shown, for as long as it
// lives.
class BoxRecorder
{
public:
    explicit BoxRecorder(bool answer = true)
    {
        MessageBoxes::setResponder([this, answer](const MessageBoxes::Box& box) {
            boxes.append(box);
            return answer;
        });
    }
    ~BoxRecorder() { MessageBoxes::setResponder({}); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    QStringList texts() const
    {
        QStringList all;
        for (const auto& box : boxes)
            all << box.text;
        return all;
    }

    QList<MessageBoxes::Box> boxes;
};
