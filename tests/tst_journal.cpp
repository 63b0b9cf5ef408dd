// The journal: where its file is, what a line holds, the file moved aside
// at its limit, and a journal that cannot be written said once and left be.

#include "app/Journal.h"
#include "workstation/JournalFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include <map>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets an environment variable for as long as it lives (unset: null).
class EnvironmentValue
{
public:
    EnvironmentValue(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name))
            saved = old, hadValue = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvironmentValue()
    {
        if (hadValue)
            ::setenv(name, saved.c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    const char* name;
    std::string saved;
    bool hadValue = false;
};

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void folder_data();
    void folder();
    void line();
    void movedAsideAtItsLimit();
    void unwritableIsSaidOnce();
    void twoWritersAcrossItsLimit();
    void neverWrittenThroughALink();
};

void TestJournal::folder_data()
{
    QTest::addColumn<QByteArray>("stateHome"); // "-": unset
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("folder");
    QTest::newRow("XDG_STATE_HOME")
        << QByteArray("/srv/state") << QByteArray("/home/tech") << "/srv/state/vendral";
    QTest::newRow("the default") << QByteArray("-") << QByteArray("/home/tech")
                                 << "/home/tech/.local/state/vendral";
    QTest::newRow("empty XDG_STATE_HOME")
        << QByteArray("") << QByteArray("/home/tech") << "/home/tech/.local/state/vendral";
    // A relative value is ignored, as the XDG rules say.
    QTest::newRow("relative XDG_STATE_HOME")
        << QByteArray("state") << QByteArray("/home/tech") << "/home/tech/.local/state/vendral";
}

void TestJournal::folder()
{
    QFETCH(QByteArray, stateHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, folder);
    const EnvironmentValue state("XDG_STATE_HOME",
                                 stateHome == "-" ? nullptr : stateHome.constData());
    const EnvironmentValue homeValue("HOME", home.constData());
    QCOMPARE(QString::fromStdString(journalFolder()), folder);
}

// A line: the local time with its offset, the account and the workstation,
// the version, the counter, the event; line breaks in an event kept out.
void TestJournal::line()
{
    QTemporaryDir dir;
    const std::string folder = dir.filePath(QStringLiteral("state/vendral")).toStdString();
    Journal journal(folder, "1.0.0.1");
    journal.record("запуск");
    journal.setCounter("12");
    journal.record("ошибка: первая строка\nвторая\r\nтретья");

    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const QString source = QString::fromStdString(journalAccount()) + "@" +
                           QString::fromUtf8(host) + " | Vendral 1.0.0.1";
    const QStringList lines =
        QString::fromUtf8(readFile(QString::fromStdString(folder) + "/journal.log")).split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[2], QString());
    const QRegularExpression time(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d\\d:\\d\\d \\| "));
    for (const QString& line : lines.mid(0, 2))
        QVERIFY2(time.match(line).hasMatch(), qPrintable(line));
    QCOMPARE(lines[0].mid(29), source + " | окно ? | запуск");
    QCOMPARE(lines[1].mid(29), source + " | окно 12 | ошибка: первая строка / вторая / третья");
}

// At its limit the journal is moved to journal.log.1, replacing the one
// there, and a new one begun; it never grows past the limit.
void TestJournal::movedAsideAtItsLimit()
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const QString log = dir.filePath(QStringLiteral("journal.log"));
    QFile old(dir.filePath(QStringLiteral("journal.log.1")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("older\n");
    old.close();
    std::string reason;
    const std::string line(99, 'x');
    std::uintmax_t lines = 0;
    while (QFileInfo(log).size() + 100 <= qint64(kJournalLimit)) {
        QVERIFY(appendJournalLine(folder, line, reason));
        ++lines;
    }
    QCOMPARE(QFileInfo(log).size(), qint64(lines * 100));
    QVERIFY(appendJournalLine(folder, line, reason));
    QCOMPARE(readFile(log), QByteArray::fromStdString(line + "\n"));
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("journal.log.1"))).size(), qint64(lines * 100));
}

// A journal that cannot be written: said once on standard error, and the
// caller goes on.
void TestJournal::unwritableIsSaidOnce()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString errors = dir.filePath(QStringLiteral("stderr"));
    std::fflush(stderr);
    const int saved = ::dup(2);
    FILE* capture = std::fopen(errors.toLocal8Bit().constData(), "w");
    QVERIFY(capture);
    ::dup2(::fileno(capture), 2);
    {
        Journal journal(dir.filePath(QStringLiteral("file/vendral")).toStdString(), "1.0.0.1");
        journal.record("one");
        journal.record("two");
    }
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(capture);
    const QList<QByteArray> said = readFile(errors).split('\n');
    QCOMPARE(said.size(), 2);
    QVERIFY2(said[0].startsWith("vendral: the journal cannot be written ("), said[0].constData());
}

// Two programs writing one journal at once, across several moves aside:
// neither fails or stops writing, no line of either is missing between two
// of its lines that the journal keeps, and the history moved aside is a
// whole journal.
void TestJournal::twoWritersAcrossItsLimit()
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    constexpr std::uintmax_t kLimit = 64 * 1024; // crossed about ten times
    constexpr int kLines = 3000;                 // about 600 kB from the two together
    std::vector<pid_t> writers;
    int start[2];
    QVERIFY(::pipe(start) == 0);
    for (const char* name : {"A", "B"}) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            char go = 0;
            if (::read(start[0], &go, 1) != 1)
                std::_Exit(2);
            std::string reason;
            for (int i = 0; i < kLines; ++i) {
                std::string line = std::string(name) + " " + std::to_string(i) + " ";
                line.resize(99, 'x');
                if (!appendJournalLine(folder, line, kLimit, reason)) {
                    std::fprintf(stderr, "%s\n", reason.c_str());
                    std::_Exit(1);
                }
            }
            std::_Exit(0);
        }
        writers.push_back(child);
    }
    QCOMPARE(::write(start[1], "go", 2), ssize_t(2)); // both at once
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t writer : writers) {
        int status = 0;
        QCOMPARE(::waitpid(writer, &status, 0), writer);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const QByteArray older = readFile(dir.filePath(QStringLiteral("journal.log.1")));
    QVERIFY2(older.size() > qint64(kLimit) - 100, qPrintable(QString::number(older.size())));
    // Each writer's lines, in the order kept: one after the other, the last
    // written at the end.
    std::map<QByteArray, int> next;
    QByteArray last;
    for (const QByteArray& line :
         (older + readFile(dir.filePath(QStringLiteral("journal.log")))).split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> f = line.split(' ');
        QCOMPARE(line.size(), 99);
        const int number = f[1].toInt();
        if (next.count(f[0]))
            QCOMPARE(number, next[f[0]]);
        next[f[0]] = number + 1;
        last = f[0];
    }
    QVERIFY(!last.isEmpty());
    QCOMPARE(next[last], kLines);
}

// A journal.log that is a link is not written through: what it points to
// stays as it was.
void TestJournal::neverWrittenThroughALink()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    QFile other(target);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("kept\n");
    other.close();
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("journal.log"))));
    std::string reason;
    QVERIFY(!appendJournalLine(dir.path().toStdString(), "line", reason));
    QVERIFY2(!reason.empty(), reason.c_str());
    QCOMPARE(readFile(target), QByteArray("kept\n"));
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
