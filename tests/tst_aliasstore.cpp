// The alias store: aliases found in any letter case, parameters in stored
// order, the 12-character rule, and the error of a store that cannot be read.

#include "app/BackgroundStep.h"
#include "hostdb/AliasStore.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>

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
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "absent.ini"
                             << "No such file or directory";
    QTest::newRow("a directory") << "."
                                 << "Is a directory";
}

void TestAliasStore::unreadableStore()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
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
