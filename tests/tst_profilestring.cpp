/*
 * Checks how a counter's number is looked up in INI text and then read from a file on disk. A
 * _data slot fills a table, and Qt Test runs the slot of the same name once per row, handing it
 * the columns through QFETCH. The first table feeds text straight to findProfileString. The second
 * puts a file into a temporary directory, calls ReadWindowNumber and compares both the returned
 * flag and the string left in the caller's variable.
 */
#include "TestSupport.h"

#include "workstation/CodePage.h"
#include "workstation/ProfileString.h"
#include "workstation/WindowNumber.h"

#include <QDir>
#include <QTest>

class TestProfileString : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
    void windowNumber_data();
    void windowNumber();
};

void TestProfileString::find_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("found");
    // Compared only in rows where found is true.
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("plain") << QByteArray("[Setup]\nWindowId=12\n") << true << QByteArray("12");
    QTest::newRow("any case") << QByteArray("[sETUP]\r\nwindowid=7\r\n") << true << QByteArray("7");
    QTest::newRow("blanks") << QByteArray("[ Setup ]\n  WindowId  =   12  \t\n") << true
                            << QByteArray("12");
    QTest::newRow("first key wins")
        << QByteArray("[Setup]\nWindowId=1\nWindowId=2\n") << true << QByteArray("1");
    // The search reaches [Setup] and finds no WindowId there; the one under [Other] must not be
    // taken instead.
    QTest::newRow("other section")
        << QByteArray("[Other]\nWindowId=1\n[Setup]\nX=2\n") << false << QByteArray();
    QTest::newRow("no section") << QByteArray("WindowId=1\n") << false << QByteArray();
    // A key with nothing after the equals sign is found and empty, which is a different answer
    // from not found.
    QTest::newRow("empty value") << QByteArray("[Setup]\nWindowId=\n") << true << QByteArray();
    // The quotes are dropped but the blanks inside them stay, unlike the unquoted blanks around 12
    // in the "blanks" row.
    QTest::newRow("quoted") << QByteArray("[Setup]\nWindowId=\" 12 \"\n") << true
                            << QByteArray(" 12 ");
    // 3000 characters go in and the first 2047 come back; an overlong value still counts as found.
    QTest::newRow("long value cut")
        << (QByteArray("[Setup]\nWindowId=") + QByteArray(3000, 'x') + "\n") << true
        << QByteArray(2047, 'x');
}

void TestProfileString::find()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, found);
    QFETCH(QByteArray, value);
    const auto result = findProfileString(text.toStdString(), "Setup", "WindowId");
    // Checked first because QCOMPARE leaves the function on a mismatch, so *result below is
    // reached only when it holds a value.
    QCOMPARE(result.has_value(), found);
    if (found)
        QCOMPARE(QByteArray::fromStdString(*result), value);
}

void TestProfileString::windowNumber_data()
{
    QTest::addColumn<QString>("where"); // "exe", "cwd" or "none"
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    // The value ReadWindowNumber returns. The string in windowId can change even when this is
    // false.
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("windowId");

    const QByteArray twelve = "[Setup]\r\nWindowId=12\r\n";
    QTest::newRow("beside the executable") << "exe"
                                           << "koravel.ini" << twelve << true << "12";
    QTest::newRow("only in the current directory")
        << "cwd"
        << "koravel.ini" << twelve << false << "unchanged";
    QTest::newRow("no file") << "none"
                             << "koravel.ini" << twelve << false << "unchanged";
    // Section and key match in any letter case, but the file name does not; the row relies on a
    // case-sensitive file system.
    QTest::newRow("name in other letter case") << "exe"
                                               << "Koravel.INI" << twelve << false << "unchanged";
    // Not a counter number, but read and decoded, so the window can show it.
    QTest::newRow("Windows-1251 text")
        << "exe"
        << "koravel.ini" << QByteArray("[setup]\r\nwindowid = \xB9 7 \xEE\xEA\xED\xEE\r\n") << false
        << "№ 7 окно";
    // Saved as "Unicode" in Notepad: UTF-16LE with its byte-order mark.
    const auto utf16 = [](const QString& text) {
        // size() counts 16-bit units, hence two bytes for each. They are copied in the machine's
        // own byte order, which agrees with the FF FE mark on a little-endian machine.
        return QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    QTest::newRow("UTF-16LE") << "exe"
                              << "koravel.ini"
                              << utf16(QStringLiteral("[Setup]\r\nWindowId=12\r\n")) << true
                              << "12";
    QTest::newRow("UTF-16LE text")
        << "exe"
        << "koravel.ini" << utf16(QStringLiteral("[Setup]\r\nWindowId=№ 7 окно\r\n")) << false
        << "№ 7 окно";
    // The file was read, so the number becomes an empty string instead of staying "unchanged" as
    // it does without a file.
    QTest::newRow("no key") << "exe"
                            << "koravel.ini" << QByteArray("[Setup]\r\nOther=1\r\n") << false << "";
    QTest::newRow("empty value") << "exe"
                                 << "koravel.ini" << QByteArray("[Setup]\r\nWindowId=  \r\n")
                                 << false << "";

    // Only a whole decimal number within the ID column's 32-bit range is a
    // counter number; any other value is read as it is and refused. The
    // server would turn several of them into another counter's number.
    const auto counter = [&](const char* row, const QByteArray& value, bool whole,
                             const QString& read) {
        QTest::newRow(row) << "exe"
                           << "koravel.ini" << ("[Setup]\r\nWindowId=" + value + "\r\n") << whole
                           << read;
    };
    counter("blanks around a number", " \t 12 \t", true, "12");
    // Accepted with its zeros: the caller gets "007", not "7".
    counter("leading zeros: counter 7", "007", true, "007");
    // 2147483647 is 2^31 - 1, the last number accepted; the next row is one higher and refused.
    counter("largest id", "2147483647", true, "2147483647");
    counter("past the 32-bit range", "2147483648", false, "2147483648");
    counter("far past the 64-bit range", "99999999999999999999999", false,
            "99999999999999999999999");
    counter("decimal point", "11.6", false, "11.6");
    counter("exponent", "1E1", false, "1E1");
    counter("minus sign", "-1", false, "-1");
    counter("plus sign", "+5", false, "+5");
    counter("letters after digits", "12abc", false, "12abc");
    counter("blank inside", "1 2", false, "1 2");
    // Quoting protects the blanks from trimming, so the value is no longer all digits and is
    // refused, while the unquoted 12 above passes.
    counter("quoted blanks kept", "\" 12 \"", false, " 12 ");
}

// The counter number is read from the executable's directory only, decoded
// from Windows-1251; a missing file leaves the number as it was, a value that
// is not a counter number is read but refused.
void TestProfileString::windowNumber()
{
    QFETCH(QString, where);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(bool, result);
    QFETCH(QString, windowId);

    TempWorkstation exe;
    TempWorkstation current;
    if (where == QLatin1String("exe"))
        exe.write(fileName, content);
    else if (where == QLatin1String("cwd"))
        current.write(fileName, content);
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current.dir.path()));

    // A marker no row's file contains, so an untouched variable can be told from one that was set
    // to an empty string.
    std::string number = "unchanged";
    const bool read = ReadWindowNumber(exe.workstation.exeDir, number);
    // Restored before the comparisons: a failing QCOMPARE returns at once and would leave the
    // following rows in a temporary directory.
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(read, result);
    QCOMPARE(QString::fromStdString(number), windowId);
}

// A QCoreApplication is enough, as the tests handle only strings and files. The .moc include is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestProfileString)
#include "tst_profilestring.moc"
