#pragma once

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

// A harmless program copied under the given file name and left running until
// the end of the test. `firstArgument` is what the process gets as its
// argv[0]; its full path when empty.
class NamedProcess
{
public:
    NamedProcess(const QTemporaryDir& dir, const QString& fileName, const QString& firstArgument)
    {
        const QString program = dir.filePath(fileName);
        if (!QFile::copy(QStringLiteral("/bin/sleep"), program) ||
            !QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner))
            return;
        std::string path = program.toStdString();
        std::string argument0 = firstArgument.isEmpty() ? path : firstArgument.toStdString();
        std::string seconds = "60";
        char* argv[] = {argument0.data(), seconds.data(), nullptr};
        if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
            pid = -1;
            return;
        }
        // posix_spawn may return while the kernel is still replacing the child
        // by the program: its names in /proc are the program's once its
        // command line reads back.
        const QString commandLine = QStringLiteral("/proc/%1/cmdline").arg(pid);
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo(commandLine).exists() &&
                [&] {
                    QFile f(commandLine);
                    return f.open(QIODevice::ReadOnly) && !f.readAll().isEmpty();
                }(),
            5000);
    }
    ~NamedProcess()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    NamedProcess(const NamedProcess&) = delete;
    NamedProcess& operator=(const NamedProcess&) = delete;

    bool running() const { return pid > 0; }

private:
    pid_t pid = -1;
};
