#include "registrar/SerialPorts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A tty class directory laid out as the kernel lays it out: each entry a link
// to its device's tty directory, with a `device` link where hardware backs it
// and a `type` file for the 8250-style UARTs.
class FakeTtyClass
{
public:
    FakeTtyClass() { QDir(root.path()).mkpath("class/tty"); }

    QString classDir() const { return root.filePath("class/tty"); }

    // A tty; `type` null means the entry has no type file.
    void add(const QString& name, bool hasDevice, const char* type = nullptr)
    {
        const QString ttyDir = root.filePath("devices/" + name + "/tty/" + name);
        QDir().mkpath(ttyDir);
        if (hasDevice) {
            QDir().mkpath(root.filePath("devices/" + name + "/hw"));
            QVERIFY(QFile::link("../../hw", ttyDir + "/device"));
        }
        if (type) {
            QFile f(ttyDir + "/type");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(type);
        }
        QVERIFY(QFile::link(ttyDir, classDir() + "/" + name));
    }

    QTemporaryDir root;
};

class TestSerialPorts : public QObject
{
    Q_OBJECT

private slots:
    void listsHardwarePortsInNaturalOrder();
    void missingDirectoryGivesNoPorts();
    void naturalOrder_data();
    void naturalOrder();
};

void TestSerialPorts::listsHardwarePortsInNaturalOrder()
{
    FakeTtyClass tty;
    tty.add("ttyS10", true, "4\n");
    tty.add("ttyS2", true, "4\n");
    tty.add("ttyS0", true, "4\n");
    tty.add("ttyS1", true, "0\n"); // placeholder: no UART at that address
    tty.add("ttyS3", true);        // no type to read: kept
    tty.add("ttyUSB0", true);      // USB adapters have no type file
    tty.add("ttyACM1", true);
    tty.add("ttyUSB10", true, "0\n"); // only ttyS placeholders are left out
    tty.add("tty0", false);           // virtual console
    tty.add("console", false);
    tty.add("ptmx", false);
    tty.add("ttyS4", false, "4\n"); // no device behind it

    const std::vector<std::string> expected = {"ttyACM1", "ttyS0",   "ttyS2",   "ttyS3",
                                               "ttyS10",  "ttyUSB0", "ttyUSB10"};
    QCOMPARE(listSerialPorts(tty.classDir().toStdString()), expected);
}

void TestSerialPorts::missingDirectoryGivesNoPorts()
{
    QTemporaryDir dir;
    QVERIFY(listSerialPorts(dir.filePath("none").toStdString()).empty());
}

void TestSerialPorts::naturalOrder_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("less");

    QTest::newRow("2 before 10") << "ttyS2"
                                 << "ttyS10" << true;
    QTest::newRow("10 after 2") << "ttyS10"
                                << "ttyS2" << false;
    QTest::newRow("equal") << "ttyS1"
                           << "ttyS1" << false;
    QTest::newRow("letters first") << "ttyACM0"
                                   << "ttyS0" << true;
    QTest::newRow("prefix shorter") << "ttyS"
                                    << "ttyS0" << true;
    QTest::newRow("same value, fewer zeros first") << "ttyS1"
                                                   << "ttyS01" << true;
    QTest::newRow("leading zeros by value") << "ttyS010"
                                            << "ttyS9" << false;
    QTest::newRow("long numbers") << "ttyS99999999999999999998"
                                  << "ttyS99999999999999999999" << true;
    QTest::newRow("second number") << "ttyXRUSB1.2"
                                   << "ttyXRUSB1.10" << true;
}

void TestSerialPorts::naturalOrder()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, less);
    QCOMPARE(naturalLess(left.toStdString(), right.toStdString()), less);
}

QTEST_GUILESS_MAIN(TestSerialPorts)
#include "tst_serialports.moc"
