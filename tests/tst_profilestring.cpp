#include "workstation/CodePage.h"
#include "workstation/ProfileString.h"

#include <QTest>

class TestProfileString : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
};

void TestProfileString::find_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("plain") << QByteArray("[Setup]\nWindowId=12\n") << true << QByteArray("12");
    QTest::newRow("any case") << QByteArray("[sETUP]\r\nwindowid=7\r\n") << true << QByteArray("7");
    QTest::newRow("blanks") << QByteArray("[ Setup ]\n  WindowId  =   12  \t\n") << true
                            << QByteArray("12");
    QTest::newRow("first key wins")
        << QByteArray("[Setup]\nWindowId=1\nWindowId=2\n") << true << QByteArray("1");
    QTest::newRow("other section")
        << QByteArray("[Other]\nWindowId=1\n[Setup]\nX=2\n") << false << QByteArray();
    QTest::newRow("no section") << QByteArray("WindowId=1\n") << false << QByteArray();
    QTest::newRow("empty value") << QByteArray("[Setup]\nWindowId=\n") << true << QByteArray();
    QTest::newRow("quoted") << QByteArray("[Setup]\nWindowId=\" 12 \"\n") << true
                            << QByteArray(" 12 ");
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
    QCOMPARE(result.has_value(), found);
    if (found)
        QCOMPARE(QByteArray::fromStdString(*result), value);
}

QTEST_GUILESS_MAIN(TestProfileString)
#include "tst_profilestring.moc"
