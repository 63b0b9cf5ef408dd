// The settings file vendral.ini beside the executable, the rule for one that
// others may read or write, and one that cannot be read.

#include "TestSupport.h"

#include "RecordingView.h"
#include "app/LoadWorkstation.h"
#include "workstation/Files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kPassword = "Geheim-4711";

QByteArray fullSettings()
{
    return "[Settings]\n"
           "DbUser = KASSIR\n"
           "DbPassword = " +
           kPassword +
           "\n"
           "KkmPassword=0030\n"
           "AliasFile=/srv/koravel/aliases.ini\n"
           "SerialPorts = ttyS0 , ttyUSB0,, \n";
}

// Everything Qt was told to print while it lives.
class PrintedMessages
{
public:
    PrintedMessages() { previous = qInstallMessageHandler(&PrintedMessages::note); }
    ~PrintedMessages() { qInstallMessageHandler(previous); }
    static QStringList& all()
    {
        static QStringList messages;
        return messages;
    }

private:
    static void note(QtMsgType, const QMessageLogContext&, const QString& text) { all() << text; }
    QtMessageHandler previous;
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void othersMayAccess_data();
    void othersMayAccess();
    void unreadableFile();
    void accessFixCommandWorksInAShell_data();
    void accessFixCommandWorksInAShell();
};

void TestSettings::read_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("dbUser");
    QTest::addColumn<QString>("dbPassword");
    QTest::addColumn<QString>("kkmPassword");
    QTest::addColumn<QString>("aliasFile");
    QTest::addColumn<bool>("portsGiven");
    QTest::addColumn<QStringList>("ports");

    QTest::newRow("no file") << QByteArray() << "SYSDBA"
                             << ""
                             << ""
                             << "/etc/koravel/aliases.ini" << false << QStringList();
    QTest::newRow("every key") << fullSettings() << "KASSIR" << QString::fromLatin1(kPassword)
                               << "0030"
                               << "/srv/koravel/aliases.ini" << true
                               << QStringList{"ttyS0", "ttyUSB0"};
    QTest::newRow("empty port list") << QByteArray("[settings]\nserialports=\n") << "SYSDBA"
                                     << ""
                                     << ""
                                     << "/etc/koravel/aliases.ini" << true << QStringList();
    // Saved as ANSI on a Russian Windows: not UTF-8, read as Windows-1251.
    QTest::newRow("Windows-1251") << QByteArray("[Settings]\nDbUser=\xCA\xC0\xD1\xD1\xC0\n"
                                                "AliasFile=/srv/\xC4\xE0\xED\xED\xFB\xE5.ini\n")
                                  << QStringLiteral("КАССА") << ""
                                  << "" << QStringLiteral("/srv/Данные.ini") << false
                                  << QStringList();
    // Saved as Notepad's "Unicode": UTF-16LE with its byte-order mark, each
    // value whole, a character outside Windows-1251 included.
    {
        const QString text = QStringLiteral("[Settings]\r\nDbUser=Кассир\r\n"
                                            "DbPassword=Kas/sa 2024 ё€ĳ\r\nKkmPassword=0030\r\n");
        QByteArray utf16("\xFF\xFE", 2);
        for (const QChar c : text)
            utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
        QTest::newRow("UTF-16LE") << utf16 << QStringLiteral("Кассир")
                                  << QStringLiteral("Kas/sa 2024 ё€ĳ") << "0030"
                                  << "/etc/koravel/aliases.ini" << false << QStringList();
    }
    QTest::newRow("other section") << QByteArray("[Other]\nDbUser=X\n") << "SYSDBA"
                                   << ""
                                   << ""
                                   << "/etc/koravel/aliases.ini" << false << QStringList();
}

void TestSettings::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, dbUser);
    QFETCH(QString, dbPassword);
    QFETCH(QString, kkmPassword);
    QFETCH(QString, aliasFile);
    QFETCH(bool, portsGiven);
    QFETCH(QStringList, ports);

    TempWorkstation ws;
    if (!content.isEmpty()) {
        ws.write(QStringLiteral("vendral.ini"), content);
        QVERIFY(::chmod(ws.path(QStringLiteral("vendral.ini")).toLocal8Bit(), 0600) == 0);
    }
    const Workstation w = LoadWorkstation(ws.workstation.exePath);
    QCOMPARE(w.settingsProblem, std::string());
    QCOMPARE(w.exeDir, ws.workstation.exeDir);
    const Settings& s = w.settings;
    QCOMPARE(QString::fromStdString(s.dbUser), dbUser);
    QCOMPARE(QString::fromStdString(s.dbPassword), dbPassword);
    QCOMPARE(QString::fromStdString(s.kkmPassword), kkmPassword);
    QCOMPARE(QString::fromStdString(s.aliasFile), aliasFile);
    QCOMPARE(s.serialPorts.has_value(), portsGiven);
    if (portsGiven) {
        QStringList got;
        for (const auto& port : *s.serialPorts)
            got << QString::fromStdString(port);
        QCOMPARE(got, ports);
    }
}

void TestSettings::othersMayAccess_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("others read") << 0644;
    QTest::newRow("others write") << 0602;
    QTest::newRow("others read and write") << 0666;
}

// A settings file that others may read or write is not used, is reported once,
// and its password appears nowhere: not in the box, the window or the output.
void TestSettings::othersMayAccess()
{
    QFETCH(int, mode);
    TempWorkstation ws;
    const QString file = ws.path(QStringLiteral("vendral.ini"));
    ws.write(QStringLiteral("vendral.ini"), fullSettings());
    QVERIFY(::chmod(file.toLocal8Bit(), mode_t(mode)) == 0);

    PrintedMessages printed;
    Workstation w = LoadWorkstation(ws.workstation.exePath);

    // All defaults.
    QCOMPARE(w.settings.dbUser, std::string("SYSDBA"));
    QCOMPARE(w.settings.dbPassword, std::string());
    QCOMPARE(w.settings.kkmPassword, std::string());
    QCOMPARE(w.settings.aliasFile, std::string("/etc/koravel/aliases.ini"));
    QVERIFY(!w.settings.serialPorts);

    // Reported once, before anything else, in the error box.
    w.settings.serialPorts = std::vector<std::string>{}; // leave the machine's ports alone
    LogicUnderTest run(w);
    const std::vector<std::string> boxes = run.view.boxes();
    QCOMPARE(boxes.size(), std::size_t(1));
    const QString box = QString::fromStdString(boxes.front());
    QVERIFY(box.startsWith(QStringLiteral("error: ")));
    QVERIFY(box.contains(file));
    QVERIFY(box.contains(QStringLiteral("chmod o-rwx ") + file));

    QVERIFY(run.start());
    QStringList seen = PrintedMessages::all();
    for (const std::string& call : run.view.log)
        seen << QString::fromStdString(call);
    for (const QString& text : seen)
        QVERIFY2(!text.contains(QString::fromLatin1(kPassword)), qPrintable(text));
}

// A settings file that exists but cannot be read: all defaults, and one error
// box that names the file and the system's reason. Root may read every file,
// so there the case runs again, alone, in a process of the user nobody.
void TestSettings::unreadableFile()
{
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("running as root, who may read every file, and without setpriv to run the "
                  "case as another user");
        // The build folder may lie where nobody cannot enter (under /root):
        // nobody runs a copy of this program from a folder of its own.
        QTemporaryDir copyDir;
        QVERIFY(copyDir.isValid());
        const QString copy = copyDir.filePath(QStringLiteral("tst_settings"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QVERIFY(::chmod(copyDir.path().toLocal8Bit(), 0755) == 0);
        QVERIFY(::chmod(copy.toLocal8Bit(), 0755) == 0);
        QProcess asNobody;
        asNobody.setProcessChannelMode(QProcess::MergedChannels);
        asNobody.start(setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", copy,
                                 "unreadableFile"});
        QVERIFY(asNobody.waitForFinished(60000));
        const QString output = QString::fromUtf8(asNobody.readAll());
        if (asNobody.exitCode() == 126 || asNobody.exitCode() == 127)
            QSKIP(qPrintable("running as root, who may read every file, and the user nobody "
                             "cannot run this test program: " +
                             output));
        QVERIFY2(asNobody.exitStatus() == QProcess::NormalExit && asNobody.exitCode() == 0,
                 qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("PASS   : TestSettings::unreadableFile()")),
                 qPrintable(output));
        return;
    }

    TempWorkstation ws;
    const QString file = ws.path(QStringLiteral("vendral.ini"));
    ws.write(QStringLiteral("vendral.ini"), fullSettings());
    QVERIFY(::chmod(file.toLocal8Bit(), 0200) == 0); // the owner may write it, no one read it

    const Workstation w = LoadWorkstation(ws.workstation.exePath);
    const QString reason = QString::fromLocal8Bit(std::strerror(EACCES));
    QCOMPARE(QString::fromStdString(w.settingsProblem),
             QStringLiteral("Файл настроек ") + file + QStringLiteral(" не удалось прочитать (") +
                 reason + QStringLiteral(") и он не используется: приняты настройки по умолчанию"));
    QCOMPARE(w.settings.dbUser, std::string("SYSDBA"));
    QCOMPARE(w.settings.dbPassword, std::string());
    QCOMPARE(w.settings.kkmPassword, std::string());
    QCOMPARE(w.settings.aliasFile, std::string("/etc/koravel/aliases.ini"));
    QVERIFY(!w.settings.serialPorts);
}

void TestSettings::accessFixCommandWorksInAShell_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "koravel";
    QTest::newRow("blank") << "Koravel Kassa";
    QTest::newRow("quote and dollar") << "it's $HOME";
    QTest::newRow("Cyrillic and semicolon") << "Касса;1";
}

// The fix the settings box names, run as the technician would paste it.
void TestSettings::accessFixCommandWorksInAShell()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(folder));
    const QString file = dir.filePath(folder + "/vendral.ini");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(::chmod(QFile::encodeName(file), 0666) == 0);

    const std::string command = accessFixCommand(QFile::encodeName(file).toStdString());
    QCOMPARE(QProcess::execute(QStringLiteral("sh"),
                               {QStringLiteral("-c"), QString::fromStdString(command)}),
             0);
    struct stat st
    {};
    QVERIFY(::stat(QFile::encodeName(file), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0660));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
