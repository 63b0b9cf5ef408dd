/*
 * Checks how the program finds the desktop folder, writes a launcher file and offers to do so from
 * its window. The tests work in temporary folders, and those that depend on the user's home first
 * redirect HOME and the XDG variables, so the code under test finds the test's files there. A
 * written launcher is read back by a small parser of its own: readDesktopEntry undoes the string
 * escapes, then execArguments undoes the Exec quoting, and startsProgram judges the result. That
 * order matters, because Exec text is escaped twice. Two tests go further and hand the launcher to
 * installed desktop tools, and are skipped where those are absent.
 */
#include "TestSupport.h"

#include "RecordingView.h"
#include "ui/Unit1.h"
#include "workstation/DesktopShortcut.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>

namespace {

// Sets environment variables for as long as it lives.
class EnvironmentOverride
{
public:
    // May be called several times for one name. The value saved is the one from before the first
    // call, so the destructor goes back to the state before this object existed.
    void set(const char* name, const QByteArray& value)
    {
        // Without this check a second call would save the first override as if it were the
        // original value. The nullopt marks a variable that did not exist, which differs from one
        // set to an empty string.
        if (!saved.contains(name))
            saved.insert(name, qEnvironmentVariableIsSet(name)
                                   ? std::optional<QByteArray>(qgetenv(name))
                                   : std::nullopt);
        qputenv(name, value);
    }
    ~EnvironmentOverride()
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            // A variable that was absent is removed again rather than left as an empty string,
            // since code that asks whether it is set would see a difference.
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    QMap<QByteArray, std::optional<QByteArray>> saved;
};

// A home folder of its own, with the configuration and data folders in it.
struct TempHome
{
    TempHome()
    {
        // Created here so that writeUserDirs can open its file. The data folder is merely named
        // below and not created.
        QDir(dir.path()).mkpath(QStringLiteral(".config"));
        environment.set("HOME", QFile::encodeName(dir.path()));
        environment.set("XDG_CONFIG_HOME",
                        QFile::encodeName(dir.filePath(QStringLiteral(".config"))));
        environment.set("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Has to run before desktopFolder is asked. The file is closed, and so flushed, when the
    // function returns.
    void writeUserDirs(const QByteArray& content) const
    {
        QFile f(path(QStringLiteral(".config/user-dirs.dirs")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The order of these two members matters: the folder exists before the constructor body puts
    // its path into the environment, and on destruction the variables are restored before the
    // folder is deleted.
    QTemporaryDir dir;
    EnvironmentOverride environment;
};

// A value of the string type, by the Desktop Entry rules; nullopt for an
// escape the rules do not know.
std::optional<QString> unescapeString(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\')) {
            out += value[i];
            continue;
        }
        // Steps onto the character after the backslash, so the loop does not see it again. A value
        // that ends in a single backslash has nothing to escape and is refused. For example, a\sb
        // gives "a b".
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The keys of the [Desktop Entry] group, their values unescaped.
QMap<QString, QString> readDesktopEntry(const QString& path)
{
    QMap<QString, QString> keys;
    QFile f(path);
    // An unreadable file gives an empty map. The callers then compare empty strings with what they
    // expect, and fail there.
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    bool inEntry = false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header switches reading off, so keys of later groups cannot stand in
            // for missing ones.
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        // The first equals sign parts key and value, so further ones stay in the value.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inEntry || equals < 0)
            continue;
        // Trimming comes before unescaping: raw blanks around the value are dropped, while a blank
        // written as \s at either end survives.
        const std::optional<QString> value = unescapeString(line.mid(equals + 1).trimmed());
        // The marker makes a bad escape show up in the failed comparison instead of passing for an
        // empty value. Of two lines with the same key the later one holds.
        keys.insert(line.left(equals).trimmed(), value ? *value : QStringLiteral("<bad escape>"));
    }
    return keys;
}

// The arguments of an Exec value (already unescaped as a string), by the
// Desktop Entry rules: blanks part arguments, double quotes group them, and
// inside quotes a backslash takes the next of " ` $ \ literally; %% is a
// percent sign. Empty on anything the rules forbid.
QStringList execArguments(const QString& exec)
{
    // These characters may not stand outside quotes. The blank and the double quote are in the
    // list too, but the branches before the lookup have already dealt with them.
    const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList arguments;
    QString current;
    bool inArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == QLatin1Char(' ')) {
            // Several blanks in a row add no empty arguments, because inArgument is false after
            // the first. A pair of quotes with nothing between them does count as an argument,
            // since the opening quote sets the flag.
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            inArgument = true;
            // Runs to the closing quote, which the outer loop then steps over. Quoted and plain
            // text that touch form one argument: a"b c"d gives "ab cd".
            for (++i; i < exec.size() && exec[i] != QLatin1Char('"'); ++i) {
                if (exec[i] == QLatin1Char('\\')) {
                    // Moves on to the escaped character, which the line after the branches then
                    // appends without its backslash.
                    if (++i == exec.size() || !QStringLiteral("\"`$\\").contains(exec[i]))
                        return {};
                } else if (exec[i] == QLatin1Char('`') || exec[i] == QLatin1Char('$')) {
                    return {}; // must have been escaped
                }
                current += exec[i];
            }
            if (i == exec.size())
                return {}; // no closing quote
        } else if (reserved.contains(c)) {
            return {}; // must have been quoted
        } else {
            inArgument = true;
            current += c;
        }
    }
    if (inArgument)
        arguments << current;
    // Percent signs are resolved after the splitting, so the rule covers quoted text as well.
    // 100%% %%f inside quotes ends as 100% %f, while a single %f makes the whole result empty.
    for (QString& argument : arguments) {
        QString plain;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] == QLatin1Char('%')) {
                if (++i == argument.size() || argument[i] != QLatin1Char('%'))
                    return {}; // a field code
            }
            plain += argument[i];
        }
        argument = plain;
    }
    return arguments;
}

// The launcher's Exec names `exe` as the program it starts.
bool startsProgram(const QStringList& arguments, const QString& exe)
{
    // The program may be named directly or through env. The comparison is with whole lists, so an
    // extra argument fails, and so does the empty list that execArguments returns for a forbidden
    // value.
    if (arguments == QStringList{exe})
        return true;
    return arguments == QStringList{QStringLiteral("/usr/bin/env"), exe};
}

} // namespace

class TestDesktopShortcut : public QObject
{
    Q_OBJECT

private slots:
    void desktopFolderFromUserDirs_data();
    void desktopFolderFromUserDirs();

    void launcherForAwkwardPaths_data();
    void launcherForAwkwardPaths();
    void launcherIsValid_data();
    void launcherIsValid();
    void launcherStartsInItsDirectory_data();
    void launcherStartsInItsDirectory();
    void launcherNeverReplacesAFile();

    void captionShowsVersion();
    void offerFromTheWindow_data();
    void offerFromTheWindow();

private:
    // Stands outside the slots section, so Qt Test does not run it as a test. The data functions
    // of three tests call it to share one set of names.
    void awkwardPaths();
};

void TestDesktopShortcut::desktopFolderFromUserDirs_data()
{
    QTest::addColumn<QByteArray>("userDirs"); // empty: no file
    QTest::addColumn<QString>("expected");    // "~" stands for the home folder

    QTest::newRow("no file") << QByteArray() << "~/Desktop";
    QTest::newRow("as written by its tools")
        << QByteArray("# This file is written by xdg-user-dirs-update\n"
                      "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n"
                      "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n")
        << QStringLiteral("~/Рабочий стол");
    QTest::newRow("absolute") << QByteArray("XDG_DESKTOP_DIR=\"/srv/desk\"\n") << "/srv/desk";
    QTest::newRow("home itself") << QByteArray("XDG_DESKTOP_DIR=\"$HOME\"\n") << "~";
    // In the file the value reads $HOME/a \"b\" \\c $d. The escaped quotes and the doubled
    // backslash lose one backslash each, and $d stays as it is because $HOME at the start is what
    // gets replaced.
    QTest::newRow("escaped characters")
        << QByteArray("XDG_DESKTOP_DIR=\"$HOME/a \\\"b\\\" \\\\c $d\"\n") << "~/a \"b\" \\c $d";
    QTest::newRow("blanks around") << QByteArray("  XDG_DESKTOP_DIR = \"$HOME/D\"\n") << "~/D";
    QTest::newRow("last line holds")
        << QByteArray("XDG_DESKTOP_DIR=\"$HOME/one\"\nXDG_DESKTOP_DIR=\"$HOME/two\"\n") << "~/two";
    QTest::newRow("relative ignored") << QByteArray("XDG_DESKTOP_DIR=\"Desk\"\n") << "~/Desktop";
    // A plain prefix comparison would take this for $HOME followed by PATH/D.
    QTest::newRow("other variable ignored")
        << QByteArray("XDG_DESKTOP_DIR=\"$HOMEPATH/D\"\n") << "~/Desktop";
    QTest::newRow("unquoted ignored") << QByteArray("XDG_DESKTOP_DIR=$HOME/D\n") << "~/Desktop";
    QTest::newRow("unterminated ignored")
        << QByteArray("XDG_DESKTOP_DIR=\"$HOME/D\n") << "~/Desktop";
    QTest::newRow("commented out") << QByteArray("#XDG_DESKTOP_DIR=\"$HOME/D\"\n") << "~/Desktop";
    // Here it is the variable's name that goes on after the expected one, so the name must match
    // up to its end.
    QTest::newRow("longer name") << QByteArray("XDG_DESKTOP_DIRS=\"$HOME/D\"\n") << "~/Desktop";
}

void TestDesktopShortcut::desktopFolderFromUserDirs()
{
    QFETCH(QByteArray, userDirs);
    QFETCH(QString, expected);
    TempHome home;
    if (!userDirs.isEmpty())
        home.writeUserDirs(userDirs);
    // The temporary home is known only at run time, hence the placeholder in the rows. Each tilde
    // is replaced, so an expected name cannot contain one of its own.
    expected.replace(QLatin1Char('~'), home.dir.path());
    QCOMPARE(QString::fromStdString(desktopFolder()), expected);
}

// The names become directory names, and in two of the tests part of the program's name too, so a
// row must not contain a slash.
void TestDesktopShortcut::awkwardPaths()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "Vendral";
    QTest::newRow("blanks") << "Касса 1";
    QTest::newRow("double quotes") << "a \"b\"";
    QTest::newRow("single quote") << "it's";
    // The name ends in a backslash, which puts it directly before the slash of the path.
    QTest::newRow("backslashes") << "C:\\Kassa\\";
    QTest::newRow("dollar") << "$HOME";
    QTest::newRow("percent and a field code") << "100% %f";
    QTest::newRow("backtick") << "`id`";
    QTest::newRow("shell characters") << "a;b&c|d<e>f(g)h*?#~";
    QTest::newRow("leading blank") << " lead";
    QTest::newRow("tab") << "a\tb";
    QTest::newRow("line break") << "a\nb";
    // The \\t here is a backslash followed by the letter t, not a tab. Escaping that misses one of
    // the two levels would turn it into one.
    QTest::newRow("all at once") << " q\"u'o\\t$e`%%";
}

void TestDesktopShortcut::launcherForAwkwardPaths_data()
{
    awkwardPaths();
}

// The launcher read back by the Desktop Entry rules names the program and its
// directory exactly.
void TestDesktopShortcut::launcherForAwkwardPaths()
{
    QFETCH(QString, name);
    QTemporaryDir root;
    // The directory is not created: writing a launcher must succeed without the program being
    // there.
    const QString dir = root.filePath(name);
    const QString exe = dir + QStringLiteral("/") + name + QStringLiteral("-vendral");
    const QString launcher = root.filePath(QStringLiteral("Vendral.desktop"));

    // The arguments are the launcher file, the program, its directory and the icon name, as the
    // checks on the entry below show.
    QVERIFY(writeLauncher(launcher.toStdString(), exe.toStdString(), (dir + "/").toStdString(),
                          "vendral"));

    const QMap<QString, QString> entry = readDesktopEntry(launcher);
    QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Vendral"));
    QCOMPARE(entry.value(QStringLiteral("Path")), dir + QStringLiteral("/"));
    QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("vendral"));
    // Two levels are undone here. For a name like a\b the quoted Exec argument holds two
    // backslashes and the file four; readDesktopEntry brings four down to two, execArguments two
    // down to one.
    const QStringList arguments = execArguments(entry.value(QStringLiteral("Exec")));
    QVERIFY2(startsProgram(arguments, exe), qPrintable(arguments.join(QStringLiteral(" | "))));

    struct stat st
    {};
    QCOMPARE(::stat(QFile::encodeName(launcher).constData(), &st), 0);
    // The mask keeps the set-user-ID, set-group-ID and sticky bits in the comparison, so the mode
    // must be exactly 0755.
    QCOMPARE(st.st_mode & 07777, 0755u);
    // Nothing but the launcher is left in its folder.
    QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Vendral.desktop")});
}

void TestDesktopShortcut::launcherIsValid_data()
{
    awkwardPaths();
}

void TestDesktopShortcut::launcherIsValid()
{
    QFETCH(QString, name);
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed (package desktop-file-utils)");

    QTemporaryDir root;
    const QString dir = root.filePath(name);
    const QString launcher = root.filePath(QStringLiteral("Vendral.desktop"));
    QVERIFY(writeLauncher(launcher.toStdString(), (dir + "/vendral").toStdString(),
                          (dir + "/").toStdString(), "vendral"));

    QProcess validate;
    validate.start(validator, {launcher});
    QVERIFY(validate.waitForFinished());
    const QString report = QString::fromUtf8(validate.readAll());
    // Both conditions are needed: a report that contains the word "error" fails the test even when
    // the exit code is 0.
    QVERIFY2(validate.exitCode() == 0 && !report.contains(QStringLiteral("error")),
             qPrintable(report));
}

void TestDesktopShortcut::launcherStartsInItsDirectory_data()
{
    awkwardPaths();
}

// A desktop's own launcher code starts the program from the launcher, in the
// program's directory.
void TestDesktopShortcut::launcherStartsInItsDirectory()
{
    QFETCH(QString, name);
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    QProcess probe;
    // Asks gio whether it knows the launch command, since having gio installed does not prove
    // that. With an empty path the condition below stops at its first part and does not wait for
    // the probe.
    probe.start(gio, {QStringLiteral("help"), QStringLiteral("launch")});
    if (gio.isEmpty() || !probe.waitForFinished() || probe.exitCode() != 0)
        QSKIP("gio launch is not available (package libglib2.0-bin)");

    QTemporaryDir root;
    const QString dir = root.filePath(name);
    // Unlike in the tests above, the directory must exist, because the program is really started
    // in it.
    QVERIFY(QDir().mkpath(dir));
    const QString exe = dir + QStringLiteral("/") + name + QStringLiteral("-vendral");
    const QString report = root.filePath(QStringLiteral("started-in"));
    {
        // The block closes the file before the launch, so the script's text is on disk and no
        // writer holds it open when it is executed.
        QFile script(exe);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\npwd > \"$VENDRAL_TEST_REPORT\"\n");
    }
    // Read permission is needed besides execute, because the shell named in the first line has to
    // read the script.
    QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner));
    const QString launcher = root.filePath(QStringLiteral("Vendral.desktop"));
    QVERIFY(writeLauncher(launcher.toStdString(), exe.toStdString(), (dir + "/").toStdString(),
                          "vendral"));

    QProcess launch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The report's path travels through the environment, inherited from gio by the script, and so
    // does not disturb the launcher's Exec line.
    environment.insert(QStringLiteral("VENDRAL_TEST_REPORT"), report);
    launch.setProcessEnvironment(environment);
    launch.start(gio, {QStringLiteral("launch"), launcher});
    QVERIFY(launch.waitForFinished());
    QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());

    // The command may end before the started program has done its work, so the test waits up to
    // ten seconds. It looks at the size because the shell creates the empty file before pwd writes
    // to it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(report).size() > 0, 10000);
    QFile started(report);
    QVERIFY(started.open(QIODevice::ReadOnly));
    // The launcher's Path ends in a slash, but pwd reports the directory without it and adds one
    // line break.
    QCOMPARE(QString::fromUtf8(started.readAll()), dir + QStringLiteral("\n"));
}

void TestDesktopShortcut::launcherNeverReplacesAFile()
{
    QTemporaryDir root;
    const QString launcher = root.filePath(QStringLiteral("Vendral.desktop"));
    {
        QFile existing(launcher);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("the user's own");
    }
    QVERIFY(!writeLauncher(launcher.toStdString(), "/opt/vendral/vendral", "/opt/vendral/", ""));
    QFile existing(launcher);
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("the user's own"));
    // Hidden files count as well, so a leftover temporary file would be noticed.
    QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A folder that is not there: nothing, silently.
    const std::string elsewhere =
        root.filePath(QStringLiteral("gone/Vendral.desktop")).toStdString();
    QVERIFY(!writeLauncher(elsewhere, "/opt/vendral/vendral", "/opt/vendral/", ""));
    // A path that is no text cannot be written into a launcher.
    QVERIFY(!writeLauncher(root.filePath(QStringLiteral("V.desktop")).toStdString(),
                           "/opt/\xff/vendral", "/opt/\xff/", ""));
    // Still the one file from the start: neither refusal left a V.desktop or a partial file
    // behind.
    QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestDesktopShortcut::captionShowsVersion()
{
    TempHome home;
    TempWorkstation ws;
    TForm1 form;
    WindowLogic logic(form, ws.workstation, firebirdStore);
    logic.ShowVersionInCaption();
    // The version is spelled out, so this text has to change together with the version the caption
    // shows.
    QCOMPARE(form.windowTitle(), QStringLiteral("Vendral 1.0.0.1"));
}

void TestDesktopShortcut::offerFromTheWindow_data()
{
    QTest::addColumn<bool>("desktopExists");
    QTest::addColumn<bool>("launcherExists");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");

    QTest::newRow("yes") << true << false << true << true << true;
    QTest::newRow("no") << true << false << false << true << false;
    // In this row and the next the answer is yes although no question is expected. If the window
    // asked after all, the yes would lead to a write and the checks on the files would notice.
    QTest::newRow("launcher exists") << true << true << true << false << false;
    QTest::newRow("no desktop folder") << false << false << true << false << false;
}

void TestDesktopShortcut::offerFromTheWindow()
{
    QFETCH(bool, desktopExists);
    QFETCH(bool, launcherExists);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);

    TempHome home;
    home.writeUserDirs("XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n");
    const QString desktop = home.path(QStringLiteral("Рабочий стол"));
    const QString launcher = desktop + QStringLiteral("/Vendral.desktop");
    if (desktopExists)
        QVERIFY(QDir().mkpath(desktop));
    // The existing file differs from what the program would write: it is a link, not an
    // application. Its name alone must be enough to stop the offer.
    if (launcherExists) {
        QFile existing(launcher);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("[Desktop Entry]\nType=Link\nURL=file:///elsewhere\n");
    }
    const QByteArray before = launcherExists ? [&] {
        QFile f(launcher);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }() : QByteArray();

    TempWorkstation ws;
    TForm1 form;
    WindowLogic logic(form, ws.workstation, firebirdStore);
    {
        // The block ends this recorder before the second one further down takes over.
        BoxRecorder boxes(answer);
        logic.OfferDesktopShortcut();
        QCOMPARE(boxes.boxes.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(boxes.boxes.front().kind, MessageBoxes::Kind::Question);
            QCOMPARE(boxes.boxes.front().title, QStringLiteral("Ярлык"));
            QCOMPARE(boxes.boxes.front().text, QStringLiteral("Создать ярлык на рабочем столе?"));
        }
    }

    if (launcherExists) {
        QFile f(launcher);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    } else {
        QCOMPARE(QFileInfo::exists(launcher), written);
    }
    // The offer must not create a missing desktop folder.
    if (!desktopExists)
        QVERIFY(!QFileInfo::exists(desktop));

    if (written) {
        const QMap<QString, QString> entry = readDesktopEntry(launcher);
        QVERIFY(startsProgram(execArguments(entry.value(QStringLiteral("Exec"))),
                              QString::fromStdString(ws.workstation.exePath)));
        QCOMPARE(entry.value(QStringLiteral("Path")),
                 QString::fromStdString(ws.workstation.exeDir));
        // The icon the launcher names is the window's, not an empty picture.
        const QString icon =
            home.path(QStringLiteral("data/icons/hicolor/128x128/apps/") +
                      entry.value(QStringLiteral("Icon")) + QStringLiteral(".png"));
        const QImage picture(icon);
        QCOMPARE(picture.size(), QSize(128, 128));
        // Either of two points may be opaque, one at the centre and one below it, so the check
        // does not depend on the exact drawing.
        QVERIFY(picture.pixelColor(64, 64).alpha() > 0 || picture.pixelColor(64, 100).alpha() > 0);
    }

    // Asked once a start until the launcher is there.
    BoxRecorder next(false);
    // The same object is asked a second time. After a no the question comes again, one box; after
    // a yes the launcher exists and no box appears; the two rows without a question stay without
    // one.
    logic.OfferDesktopShortcut();
    QCOMPARE(next.boxes.size(), asked && !written ? 1 : 0);
}

// Supplies a main function with the application object that the form needs.
QTEST_MAIN(TestDesktopShortcut)
#include "tst_desktopshortcut.moc"
