#include "NamedProcess.h"
#include "TestSupport.h"

#include "workstation/HostProgramGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestHostProgramGuard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void runningProcess_data();
    void runningProcess();
    void processTree();
    void unreadableProcessList();

private:
    // A real host program on this machine would make every "not found" a lie.
    bool hostAlreadyRunning();
};

bool TestHostProgramGuard::hostAlreadyRunning()
{
    return findProcess("KORAVEL.EXE") != ProcessSearch::NotFound;
}

void TestHostProgramGuard::init()
{
    if (hostAlreadyRunning())
        QSKIP("a process named like the host program runs on this machine");
}

void TestHostProgramGuard::runningProcess_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("firstArgument");
    QTest::addColumn<QByteArray>("search");
    QTest::addColumn<bool>("found");

    const QByteArray host = "KORAVEL.EXE";
    QTest::newRow("lower case") << "koravel.exe" << QString() << host << true;
    QTest::newRow("mixed case") << "KorAvel.EXE" << QString() << host << true;
    QTest::newRow("characters before") << "xkoravel.exe" << QString() << host << true;
    QTest::newRow("characters after") << "koravel.exe.old" << QString() << host << true;
    QTest::newRow("name cut short") << "koravel.ex" << QString() << host << false;
    QTest::newRow("other program") << "koravel-tools" << QString() << host << false;
    // A Windows program under Wine: its first argument is its Windows path,
    // while the process itself is some loader.
    QTest::newRow("windows path in first argument")
        << "wine-loader" << QStringLiteral("C:\\Program Files\\Koravel\\KORAVEL.EXE") << host
        << true;
    QTest::newRow("unix path in first argument")
        << "loader" << QStringLiteral("/opt/koravel/bin/koravel.exe") << host << true;
    // The kernel's name of the process counts as well as its first argument.
    QTest::newRow("kernel name only")
        << "koravel.exe" << QStringLiteral("something-else") << host << true;
    QTest::newRow("directory only in first argument")
        << "loader" << QStringLiteral("/opt/koravel.exe/loader") << host << false;
    QTest::newRow("cyrillic name")
        << QStringLiteral("касса.exe") << QString() << QStringLiteral("КАССА.EXE").toUtf8() << true;
}

void TestHostProgramGuard::runningProcess()
{
    QFETCH(QString, fileName);
    QFETCH(QString, firstArgument);
    QFETCH(QByteArray, search);
    QFETCH(bool, found);

    QCOMPARE(findProcess(search.toStdString()), ProcessSearch::NotFound);
    QTemporaryDir dir;
    NamedProcess process(dir, fileName, firstArgument);
    QVERIFY(process.running());
    QCOMPARE(findProcess(search.toStdString()),
             found ? ProcessSearch::Found : ProcessSearch::NotFound);
}

// A process tree laid out by hand: entries that cannot be read are passed
// over, and only process-id entries are processes.
void TestHostProgramGuard::processTree()
{
    QTemporaryDir root;
    QDir tree(root.path());
    QVERIFY(tree.mkpath(QStringLiteral("1")));    // ended meanwhile: no entries
    QVERIFY(tree.mkpath(QStringLiteral("self"))); // not a process id
    writeFile(root.filePath(QStringLiteral("self/comm")), "koravel.exe\n");
    const std::string search = "KORAVEL.EXE";
    QCOMPARE(findProcess(search, root.path().toStdString()), ProcessSearch::NotFound);

    QVERIFY(tree.mkpath(QStringLiteral("2")));
    writeFile(root.filePath(QStringLiteral("2/comm")), "wine64-preload\n"); // no cmdline
    writeFile(root.filePath(QStringLiteral("2/cmdline")),
              QByteArray("Z:\\opt\\KorAvel.exe\0-x\0", 22));
    QCOMPARE(findProcess(search, root.path().toStdString()), ProcessSearch::Found);
}

void TestHostProgramGuard::unreadableProcessList()
{
    QTemporaryDir root;
    const std::string missing = root.filePath(QStringLiteral("proc")).toStdString();
    QCOMPARE(findProcess("KORAVEL.EXE", missing), ProcessSearch::SnapshotFailed);
}

QTEST_MAIN(TestHostProgramGuard)
#include "tst_hostprogramguard.moc"
