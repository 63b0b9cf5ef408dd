// The alias store: aliases found in any letter case, parameters in stored
// order, the 12-character rule, and the error of a store that cannot be read.

#include "app/BackgroundStep.h"
#include "hostdb/AliasStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

class TestAliasStore : public QObject
{
    Q_OBJECT

private slots:
    void parameters_data();
    void parameters();
    void databasePath_data();
    void databasePath();
    void unreadableStore_data();
    void unreadableStore();
};

void TestAliasStore::parameters_data()
{
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("plain") << QByteArray(
                                  "[KoravelDB]\nSERVER NAME=db:/data/k.fdb\nUSER NAME=SYSDBA\n")
                           << true << QStringList{"SERVER NAME=db:/data/k.fdb", "USER NAME=SYSDBA"};
    QTest::newRow("name in any case, blanks, comments, CRLF, BOM")
        << QByteArray(
               "\xEF\xBB\xBF; hosts\r\n[Other]\r\nSERVER NAME=x\r\n\r\n[ koraveldb ]\r\n"
               "# a comment\r\n  SERVER NAME  =  /data/k.fdb \r\n\r\n;x\r\nOPEN MODE = READ\r\n")
        << true << QStringList{"SERVER NAME=/data/k.fdb", "OPEN MODE=READ"};
    QTest::newRow("first section of the name")
        << QByteArray("[KORAVELDB]\nA=1\n[KoravelDB]\nB=2\n") << true << QStringList{"A=1"};
    QTest::newRow("empty alias") << QByteArray("[KoravelDB]\n[Next]\nA=1\n") << true
                                 << QStringList{};
    QTest::newRow("absent") << QByteArray("[KoravelDB2]\nA=1\n") << false << QStringList{};
    QTest::newRow("empty store") << QByteArray() << false << QStringList{};
    // The largest store read: 1 MiB, the alias at its end.
    QByteArray largest = "[KoravelDB]\nSERVER NAME=/k.fdb\n";
    largest.prepend(QByteArray(int(kAliasStoreLimit) - largest.size() - 1, ';') + '\n');
    QTest::newRow("1 MiB") << largest << true << QStringList{"SERVER NAME=/k.fdb"};
    // A NUL inside a line is the line's: the location is refused below.
    QTest::newRow("NUL in the location")
        << QByteArray("[KoravelDB]\nSERVER NAME=/k.fdb\0/other.fdb\n", 42) << true
        << QStringList{QString::fromLatin1("SERVER NAME=/k.fdb\0/other.fdb", 29)};
}

void TestAliasStore::parameters()
{
    QFETCH(QByteArray, store);
    QFETCH(bool, found);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("aliases.ini")).toStdString();
    std::ofstream(path, std::ios::binary) << store.toStdString();
    const auto result = aliasParameters(path, "KoravelDB");
    QCOMPARE(result.has_value(), found);
    if (!result)
        return;
    QStringList lines;
    for (const std::string& line : *result)
        lines << QString::fromStdString(line);
    QCOMPARE(lines, expected);
}

void TestAliasStore::databasePath_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QString>("dbPath");

    QTest::newRow("server and file")
        << QStringList{"SERVER NAME=srv:/data/k.fdb", "USER NAME=X"} << "srv:/data/k.fdb";
    QTest::newRow("port") << QStringList{"SERVER NAME=127.0.0.1/3051:/d/k.fdb"}
                          << "127.0.0.1/3051:/d/k.fdb";
    QTest::newRow("12 characters") << QStringList{"SERVER NAME="} << "";
    QTest::newRow("shorter") << QStringList{"PATH=/k.fdb"} << "";
    QTest::newRow("other first key, cut all the same")
        << QStringList{"DATABASE NAME=/k.fdb"} << "E=/k.fdb";
    QTest::newRow("characters, not bytes")
        << QStringList{"ПУТЬ К БАЗЕ=/базы/k.fdb"} << "/базы/k.fdb";
    QTest::newRow("no parameters") << QStringList{} << "";
    // The database's client would open /k.fdb while the window shows more.
    QTest::newRow("NUL in the location")
        << QStringList{QString::fromLatin1("SERVER NAME=/k.fdb\0/other.fdb", 29)} << "";
}

void TestAliasStore::databasePath()
{
    QFETCH(QStringList, parameters);
    std::vector<std::string> lines;
    for (const QString& p : parameters)
        lines.push_back(p.toStdString());
    QTEST(QString::fromStdString(databasePathFromAlias(lines)), "dbPath");
}

void TestAliasStore::unreadableStore_data()
{
    // A name in the test's folder, or an absolute path; what to make there.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("make");
    QTest::addColumn<QString>("reason");
    // The system's words, in the workstation's language.
    QTest::newRow("missing") << "absent.ini"
                             << "" << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("a directory") << "."
                                 << "" << QString::fromLocal8Bit(std::strerror(EISDIR));
    // Neither waited on nor read without end.
    QTest::newRow("a FIFO without a writer") << "aliases.ini"
                                             << "fifo"
                                             << "not a regular file";
    QTest::newRow("a device") << "/dev/zero"
                              << ""
                              << "not a regular file";
    QTest::newRow("3 GiB") << "aliases.ini"
                           << "3 GiB"
                           << "larger than 1 MiB";
    QTest::newRow("1 MiB and a byte") << "aliases.ini"
                                      << "1 MiB and a byte"
                                      << "larger than 1 MiB";
}

void TestAliasStore::unreadableStore()
{
    QFETCH(QString, name);
    QFETCH(QString, make);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = name.startsWith('/') ? name : dir.filePath(name);
    if (make == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (!make.isEmpty()) {
        // Sparse: no disk is used, yet reading it would take the 3 GiB.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("[KoravelDB]\nSERVER NAME=/k.fdb\n") > 0);
        QVERIFY(file.resize(make == "3 GiB" ? qint64(3) << 30 : qint64(kAliasStoreLimit) + 1));
    }
    try {
        aliasParameters(path.toStdString(), "KoravelDB");
        QFAIL("an unreadable store gave an answer");
    } catch (const AliasStoreError&) {
        // As the error box words it.
        QCOMPARE(QString::fromStdString(errorMessage(std::current_exception())),
                 "An error occurred while attempting to open the database alias store " + path +
                     " (" + reason + ")");
    }
}

QTEST_GUILESS_MAIN(TestAliasStore)
#include "tst_aliasstore.moc"
