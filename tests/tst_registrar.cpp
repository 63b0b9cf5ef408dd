/*
 * Runs the window's logic against a simulated fiscal registrar and checks how it finds the driver
 * library, tries the serial ports and reads the serial number. A Counter holds one temporary
 * workstation: the test installs a simulator build there, writes its settings, then calls start(),
 * which performs the first detection. The results are read from the recording view, the logic's
 * state and the simulator's call log. Other tests place a second, working driver in the current
 * directory and check that it is not used.
 */
#include "RecordingView.h"
#include "TestSupport.h"

#include "hostdb/ClientLibrary.h"

#include <QDir>
#include <QTest>

#include <cstdlib>
#include <dlfcn.h>
#include <memory>

namespace {

// Goes into the workstation's settings and into the expected OpenDLL lines, so a match also shows
// that its Cyrillic letters reached the driver intact.
const QString kPassword = QStringLiteral("Зн1ж");
const QString kNotFound = QStringLiteral("Библиотека libazimuth.so не найдена!");
const QString kNoAnswer = QStringLiteral("Не удалось подключится к ККМ!");

// Builds the log line expected for one attempt to open a port. A result of 0 means the registrar
// answered there, and 1 that it did not.
QString openCall(const QString& port, int result)
{
    // The two-argument arg() fills %1 and %2 in one pass, leaving %3 for the result.
    return QStringLiteral("OpenDLL(\"\", \"%1\", \"%2\", 0) = %3").arg(kPassword, port).arg(result);
}

// Makes `dir` the current directory for as long as it lives.
class CurrentDirectory
{
public:
    explicit CurrentDirectory(const QString& dir) : previous(QDir::currentPath())
    {
        QDir::setCurrent(dir);
    }
    // Runs also when a failed QCOMPARE returns early, so the next test starts in the original
    // directory.
    ~CurrentDirectory() { QDir::setCurrent(previous); }

private:
    QString previous;
};

// A workstation directory with the window's logic on it, and the registrar
// simulator beside the executable when asked for.
class Counter
{
public:
    // The ports and password must be in the settings before start(), since detection already
    // happens during start-up.
    explicit Counter(const QStringList& ports)
    {
        std::vector<std::string> names;
        for (const QString& port : ports)
            names.push_back(port.toStdString());
        temp.workstation.settings.serialPorts = names;
        temp.workstation.settings.kkmPassword = kPassword.toStdString();
    }

    // Copies a built simulator into the directory as the driver library.
    void installDriver(const QString& built = QStringLiteral(SIMULATOR_LIBRARY))
    {
        // Whichever build is given, the copy gets the name the logic looks for. QFile::copy does
        // not overwrite, so this works once per Counter.
        QVERIFY(QFile::copy(built, temp.path("libazimuth.so")));
    }

    // The simulator's settings; every call it gets is logged.
    void configureSimulator(const QByteArray& settings)
    {
        // The section header and the line breaks around the settings are added here, so callers
        // pass just the lines between them. Removing the old log makes calls() show only what
        // happens after this point.
        temp.write("azimuth-sim.ini", "[Registrar]\n" + settings + "\nLog=calls.log\n");
        QFile::remove(temp.path("calls.log"));
    }

    bool driverLoaded() const
    {
        // RTLD_NOLOAD returns a handle only if the library is already in the process and does not
        // load it. A successful call still adds a reference, so it is closed again; otherwise the
        // check itself would keep the driver loaded.
        void* handle =
            ::dlopen(temp.path("libazimuth.so").toUtf8().constData(), RTLD_NOLOAD | RTLD_NOW);
        if (handle)
            ::dlclose(handle);
        return handle != nullptr;
    }

    QStringList calls() const
    {
        QFile log(temp.path("calls.log"));
        // No log file means the driver received no call, which several rows expect, so it gives an
        // empty list and not an error.
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Runs the start-up sequence.
    void start()
    {
        run = std::make_unique<LogicUnderTest>(temp.workstation);
        QVERIFY(run->start());
    }

    void clickRedetect() { run->click(&WindowLogic::SpeedButton4Click); }

    // Valid only after start(), because run is null until then; the helpers below that read or
    // change the view share this condition. The reference is not const even from a const Counter,
    // which lets them modify the view.
    RecordingView& view() const { return run->view; }
    QString serial() const
    {
        return QString::fromStdString(view().editText(MainView::Edit::Edit2));
    }
    void typeSerial(const QString& text)
    {
        view().edits[MainView::Edit::Edit2] = text.toStdString();
    }
    QString status() const
    {
        return QString::fromStdString(view().panels[MainView::Panel::StaticText2].text);
    }
    MainView::Colour statusColour() const
    {
        return view().panels[MainView::Panel::StaticText2].colour;
    }
    QStringList portNames() const
    {
        QStringList names;
        for (const std::string& port : view().ports)
            names << QString::fromStdString(port);
        return names;
    }
    // Empty when nothing is selected, which the view marks with a negative index. An index past
    // the end of the list makes at() throw.
    QString selectedPort() const
    {
        const int i = view().selectedPort;
        return i < 0 ? QString() : QString::fromStdString(view().ports.at(std::size_t(i)));
    }
    // The user picks another port in the list.
    void selectPort(int index) { view().selectedPort = index; }

    // Declared before run, so the logic is destroyed first and the workstation it was started with
    // outlives it.
    TempWorkstation temp;
    std::unique_ptr<LogicUnderTest> run;
};

} // namespace

class TestRegistrar : public QObject
{
    Q_OBJECT

private slots:
    void detection_data();
    void detection();
    void redetectionStartsOverFromTheFirstPort();
    void libraryBesideExecutableNotInCurrentDirectory();
    void systemSearchSkipsCurrentDirectory();
};

void TestRegistrar::detection_data()
{
    // Path of the simulator build to install; an empty one installs no driver.
    QTest::addColumn<QString>("library");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("selected");
    // The complete log in order, so one attempt too many or too few fails the row.
    QTest::addColumn<QStringList>("calls");

    const QString simulator = QStringLiteral(SIMULATOR_LIBRARY);
    const QStringList three = {"ttyS0", "ttyS1", "ttyUSB0"};
    // The registrar is on the third port: two refusals, then an answer.
    const QStringList allTried = {openCall("ttyS0", 1), openCall("ttyS1", 1),
                                  openCall("ttyUSB0", 0)};
    const QStringList noneAnswered = {openCall("ttyS0", 1), openCall("ttyS1", 1),
                                      openCall("ttyUSB0", 1)};
    const QString getSerialNumFailed = QStringLiteral("Не удалось получить № ККМ! (GetSerialNum)");
    const QString getFldStrFailed = QStringLiteral("Не удалось получить № ККМ! (GetFldStr)");

    // Once a port answers, GetSerialNum is called first and GetFldStr then fetches the text as
    // field 5.
    QTest::newRow("third port answers")
        << simulator << QByteArray("Port=ttyUSB0\nSerial=00105533") << three << "Подключено"
        << "00105533"
        << "ttyUSB0"
        << allTried + QStringList{"GetSerialNum() = 0", "GetFldStr(5, buffer) = buffer"};
    QTest::newRow("Cyrillic serial number")
        << simulator << QByteArray("Port=ttyUSB0\nSerial=ЗН-001ёЁ") << three << "Подключено"
        << "ЗН-001ёЁ"
        << "ttyUSB0"
        << allTried + QStringList{"GetSerialNum() = 0", "GetFldStr(5, buffer) = buffer"};
    // 120 letters are cut to 110. The limit counts characters, not UTF-8 bytes: each of these
    // letters takes two bytes, so 110 bytes would leave 55.
    QTest::newRow("serial number filling the whole buffer")
        << simulator << "Port=ttyUSB0\nSerial=" + QString(120, QChar(u'Я')).toUtf8() << three
        << "Подключено" << QString(110, QChar(u'Я')) << "ttyUSB0"
        << allTried + QStringList{"GetSerialNum() = 0", "GetFldStr(5, buffer) = buffer"};
    // The returned pointer need not be the buffer passed in, so the serial number has to come from
    // the returned text.
    QTest::newRow("GetFldStr returns a text of its own")
        << simulator << QByteArray("Port=ttyUSB0\nSerial=77\nGetFldStrReturns=own") << three
        << "Подключено"
        << "77"
        << "ttyUSB0" << allTried + QStringList{"GetSerialNum() = 0", "GetFldStr(5, buffer) = own"};
    // The limit of 110 holds for the driver's own text too: 150 digits come back and 110 are kept.
    QTest::newRow("GetFldStr returns a long text of its own")
        << simulator << "Port=ttyUSB0\nGetFldStrReturns=own\nSerial=" + QByteArray(150, '7')
        << three << "Подключено" << QString(110, QLatin1Char('7')) << "ttyUSB0"
        << allTried + QStringList{"GetSerialNum() = 0", "GetFldStr(5, buffer) = own"};
    // No serial number to bind: the call failed.
    QTest::newRow("GetFldStr returns an empty text of its own")
        << simulator << QByteArray("Port=ttyUSB0\nSerial=\nGetFldStrReturns=own") << three
        << getFldStrFailed << ""
        << "ttyUSB0" << allTried + QStringList{"GetSerialNum() = 0", "GetFldStr(5, buffer) = own"};
    // Blanks alone count as no serial number, with the same status as a failed call.
    QTest::newRow("GetFldStr fills the buffer with blanks")
        << simulator << QByteArray("Port=ttyUSB0\nSerial=\"   \"") << three << getFldStrFailed << ""
        << "ttyUSB0"
        << allTried + QStringList{"GetSerialNum() = 0", "GetFldStr(5, buffer) = buffer"};
    // A control character inside: nothing ККМ № would show, yet the database
    // would store it.
    QTest::newRow("serial number with a tab inside")
        << simulator << QByteArray("Port=ttyUSB0\nSerial=0010\t7777") << three << getFldStrFailed
        << ""
        << "ttyUSB0"
        << allTried + QStringList{"GetSerialNum() = 0", "GetFldStr(5, buffer) = buffer"};
    QTest::newRow("serial number with an escape and a DEL inside")
        << simulator
        << QByteArray("Port=ttyUSB0\nSerial=\"  0010\x1b\x7f"
                      "7777  \"")
        << three << getFldStrFailed << ""
        << "ttyUSB0"
        << allTried + QStringList{"GetSerialNum() = 0", "GetFldStr(5, buffer) = buffer"};
    // The call is in the log, but a null result leaves nothing to read and is reported as a
    // GetFldStr failure.
    QTest::newRow("GetFldStr returns null")
        << simulator << QByteArray("Port=ttyUSB0\nSerial=77\nGetFldStrReturns=null") << three
        << getFldStrFailed << ""
        << "ttyUSB0" << allTried + QStringList{"GetSerialNum() = 0", "GetFldStr(5, buffer) = null"};
    // The registrar sits on a port outside the list. After three refusals the selection is on the
    // first port, not the last one tried.
    QTest::newRow("no port answers")
        << simulator << QByteArray("Port=ttyS7") << three << kNoAnswer << ""
        << "ttyS0" << noneAnswered;
    // With nothing to try, the driver gets no call and no port is selected, yet the status is the
    // same as when no port answers.
    QTest::newRow("no ports") << simulator << QByteArray("Port=ttyS0") << QStringList() << kNoAnswer
                              << ""
                              << "" << QStringList();
    // The error code is appended to the status and GetFldStr is not called. The port that answered
    // stays selected.
    QTest::newRow("GetSerialNum error 7")
        << simulator << QByteArray("Port=ttyUSB0\nGetSerialNumResult=7") << three
        << getSerialNumFailed + "7"
        << ""
        << "ttyUSB0" << allTried + QStringList{"GetSerialNum() = 7"};
    // The code keeps its sign in the status. The first port answers here, so the other two are not
    // tried.
    QTest::newRow("GetSerialNum negative error")
        << simulator << QByteArray("Port=ttyS0\nGetSerialNumResult=-12") << three
        << getSerialNumFailed + "-12"
        << ""
        << "ttyS0" << QStringList{openCall("ttyS0", 0), "GetSerialNum() = -12"};
    // The library is there but lacks the function, which has a status of its own, different from a
    // missing library.
    QTest::newRow("no OpenDLL") << QStringLiteral(SIMULATOR_WITHOUT_OPENDLL)
                                << QByteArray("Port=ttyS0") << three
                                << "Не удалось выполнить OpenDLL!"
                                << ""
                                << "ttyS0" << QStringList();
    // The function is absent, so there is no error code and the status ends without a number,
    // unlike the GetSerialNum error rows.
    QTest::newRow("no GetSerialNum")
        << QStringLiteral(SIMULATOR_WITHOUT_GETSERIALNUM) << QByteArray("Port=ttyS1") << three
        << getSerialNumFailed << ""
        << "ttyS1" << QStringList{openCall("ttyS0", 1), openCall("ttyS1", 0)};
    QTest::newRow("no GetFldStr") << QStringLiteral(SIMULATOR_WITHOUT_GETFLDSTR)
                                  << QByteArray("Port=ttyS1\nSerial=5") << three << getFldStrFailed
                                  << ""
                                  << "ttyS1"
                                  << QStringList{openCall("ttyS0", 1), openCall("ttyS1", 0),
                                                 "GetSerialNum() = 0"};
    // The port list is still filled and its first entry selected, though no driver could be tried.
    QTest::newRow("no library") << QString() << QByteArray("Port=ttyS0") << three << kNotFound << ""
                                << "ttyS0" << QStringList();
}

// Each detection at start-up, then again from the re-detect button.
void TestRegistrar::detection()
{
    QFETCH(QString, library);
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, ports);
    QFETCH(QString, status);
    QFETCH(QString, serial);
    QFETCH(QString, selected);
    QFETCH(QStringList, calls);

    // The driver and its settings have to be in place before start(), which runs the first
    // detection.
    Counter counter(ports);
    if (!library.isEmpty())
        counter.installDriver(library);
    counter.configureSimulator(settings);
    counter.start();

    const bool connected = status == "Подключено";
    for (const char* when : {"at start-up", "re-detected"}) {
        // Converted to QByteArray to compare the text; two const char pointers would be compared
        // by address.
        if (QByteArray(when) == "re-detected") {
            QFile::remove(counter.temp.path("calls.log"));
            // Moves the selection away from where most rows expect it. The size becomes an int
            // before the subtraction, so an empty list gives -1, meaning no selection.
            counter.selectPort(int(counter.view().ports.size()) - 1);
            // Must be gone after the click: replaced by the registrar's number, or cleared when
            // detection fails.
            counter.typeSerial("typed");
            counter.clickRedetect();
        }
        // Both passes fail on the same source lines, so this output tells which one it was.
        qInfo() << when;
        QCOMPARE(counter.status(), status);
        QCOMPARE(counter.statusColour(),
                 connected ? MainView::Colour::Green : MainView::Colour::Red);
        QCOMPARE(counter.serial(), serial);
        // The logic's state has to agree with the edit field, since the two are stored separately.
        QCOMPARE(QString::fromStdString(counter.run->logic.state()->kkmSerial), serial);
        QCOMPARE(counter.portNames(), ports);
        QCOMPARE(counter.selectedPort(), selected);
        QCOMPARE(counter.calls(), calls);
        // Holds for failed and successful detections alike: the driver is released as soon as the
        // detection ends.
        QVERIFY2(!counter.driverLoaded(), "the driver library stays loaded");
    }
}

void TestRegistrar::redetectionStartsOverFromTheFirstPort()
{
    Counter counter({"ttyS0", "ttyS1", "ttyS2"});
    counter.installDriver();
    counter.configureSimulator("Port=ttyS2\nSerial=111");
    counter.start();
    QCOMPARE(counter.selectedPort(), "ttyS2");
    QCOMPARE(counter.serial(), "111");

    // The registrar moved to the second port; the list is rebuilt, whatever
    // the user did to it, and tried from the first port again.
    counter.view().ports.push_back("ttyS9");
    // Index 3 is the ttyS9 just added, an entry that the rebuilt list no longer has.
    counter.selectPort(3);
    counter.configureSimulator("Port=ttyS1\nSerial=222");
    counter.clickRedetect();
    QCOMPARE(counter.portNames(), QStringList({"ttyS0", "ttyS1", "ttyS2"}));
    QCOMPARE(counter.selectedPort(), "ttyS1");
    QCOMPARE(counter.serial(), "222");
    // The attempts stop at ttyS1; ttyS2, where the registrar answered before, is not opened again.
    QCOMPARE(counter.calls(), QStringList({openCall("ttyS0", 1), openCall("ttyS1", 0),
                                           "GetSerialNum() = 0", "GetFldStr(5, buffer) = buffer"}));

    // Unplugged: the serial number goes, and the user can type one.
    counter.configureSimulator("Serial=333");
    counter.clickRedetect();
    QCOMPARE(counter.status(), kNoAnswer);
    QCOMPARE(counter.statusColour(), MainView::Colour::Red);
    QCOMPARE(counter.serial(), QString());
    QVERIFY(counter.run->logic.state()->kkmSerial.empty());
    QCOMPARE(counter.calls(),
             QStringList({openCall("ttyS0", 1), openCall("ttyS1", 1), openCall("ttyS2", 1)}));
}

void TestRegistrar::libraryBesideExecutableNotInCurrentDirectory()
{
    // A registrar answering on every port, in the current directory only.
    Counter elsewhere({"ttyS0"});
    elsewhere.installDriver();
    elsewhere.configureSimulator("Port=ttyS0\nSerial=FROM-CWD");
    // Declared after elsewhere and so destroyed before it: the process leaves the directory before
    // its owner goes.
    const CurrentDirectory cwd(elsewhere.temp.dir.path());

    Counter withoutDriver({"ttyS0"});
    withoutDriver.start();
    QCOMPARE(withoutDriver.status(), kNotFound);
    // The status alone would not show whether the other driver had been called; its empty log
    // does.
    QVERIFY(elsewhere.calls().isEmpty());

    Counter withDriver({"ttyS0"});
    withDriver.installDriver();
    // The two serial numbers differ, so the value shown tells which copy of the driver answered.
    withDriver.configureSimulator("Port=ttyS0\nSerial=BESIDE");
    withDriver.start();
    QCOMPARE(withDriver.status(), "Подключено");
    QCOMPARE(withDriver.serial(), "BESIDE");
    QVERIFY(elsewhere.calls().isEmpty());
}

// Run by the test registrations that start this program with a library path
// holding empty and "." elements, with and without the simulator's build
// directory after them.
void TestRegistrar::systemSearchSkipsCurrentDirectory()
{
    const QString libraryPath = qEnvironmentVariable("LD_LIBRARY_PATH");
    // split() keeps empty parts, so ":/lib" gives an empty element and "/lib". The dynamic loader
    // takes an empty element as the current directory.
    const QStringList elements = libraryPath.split(':');
    // The isEmpty() test is needed because splitting an empty string also yields one empty
    // element, which would let the test run without such a path.
    if (libraryPath.isEmpty() || !elements.contains(QString()))
        QSKIP("needs a library path with an empty element (tst_registrar_careless_library_path)");
    // Decides the expected status: with the build directory on the path a driver is found there,
    // without it none is.
    const bool simulatorOnPath = elements.contains(QFileInfo(SIMULATOR_LIBRARY).absolutePath());

    Counter elsewhere({"ttyS0"});
    elsewhere.installDriver();
    elsewhere.configureSimulator("Port=ttyS0\nSerial=FROM-CWD");
    const CurrentDirectory cwd(elsewhere.temp.dir.path());

    Counter withoutDriver({"ttyS0"});
    withoutDriver.start();
    // The simulator in the build directory has no settings: no port answers.
    QCOMPARE(withoutDriver.status(), simulatorOnPath ? kNoAnswer : kNotFound);
    QVERIFY(elsewhere.calls().isEmpty());

    // The database client library is looked up the same way: a file of its
    // name in the current directory is never loaded.
    QVERIFY(QFile::copy(QStringLiteral(SIMULATOR_LIBRARY),
                        elsewhere.temp.path(QString::fromLatin1(kClientLibraryName))));
    // OpenDLL is a function of the simulator, so finding it here would mean that the renamed copy
    // in the current directory had been loaded.
    const ClientLibrary client(kClientLibraryName);
    QVERIFY(!client.entryPoint("OpenDLL"));
}

QTEST_MAIN(TestRegistrar)
#include "tst_registrar.moc"
