// The host database as the real window shows it: start-up steps 9 and 10,
// the refresh button, and Replace from start to the end of the program.

#include "HostDatabaseSupport.h"
#include "TestSupport.h"

#include "ui/Unit1.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Drives the real TForm1 against test databases and checks both what the user sees and what the
// database then holds. A test writes the workstation's ini files through prepare, puts a
// BoxRecorder in place, builds the form and runs FormCreate, then reads the controls by object
// name. Clicks on BitBtn1 and SpeedButton3 carry on from there, and db.snapshot() tells whether
// rows changed. The order matters: the files must be written before FormCreate needs them, and the
// recorder must exist before a box can come up.
class TestHostDatabaseWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainRoadEndsWithTheSuccessMessage();
    void failedReplacementIsShownAndChangesNothing();
    void refreshAfterTheDatabaseCameBack();
    void aliasMissing();
    void aliasStoreUnreadable();

private:
    // A workstation of counter 12 whose alias points at `dbPath`.
    void prepare(TempWorkstation& ws, const std::string& dbPath);
    std::string newDatabasePath();

    // The lookup matches both type and object name, and qFatal ends the run on a miss, so callers
    // use the result without a null check.
    template <typename T> static T* control(TForm1& form, const char* name)
    {
        T* found = form.findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    static QColor colour(QLabel* panel) { return panel->palette().color(QPalette::WindowText); }

    QTemporaryDir dir;
    // Raised before use: the first database is window-1.fdb, the next window-2.fdb, so tests
    // sharing dir do not meet each other's files.
    int databases = 0;
};

void TestHostDatabaseWindow::initTestCase()
{
    QVERIFY(dir.isValid());
    usePrivateFirebirdDirectories(dir);
}

std::string TestHostDatabaseWindow::newDatabasePath()
{
    return dir.filePath(QStringLiteral("window-%1.fdb").arg(++databases)).toStdString();
}

void TestHostDatabaseWindow::prepare(TempWorkstation& ws, const std::string& dbPath)
{
    ws.write(QStringLiteral("koravel.ini"), "[Setup]\r\nWindowId=12\r\n");
    ws.write(QStringLiteral("aliases.ini"),
             QByteArray("[KoravelDB]\nSERVER NAME=") + dbPath.c_str() + "\nUSER NAME=SYSDBA\n");
    // The password is in neither ini file; it goes straight into the settings, so prepare has to
    // run before the form connects.
    ws.workstation.settings.dbPassword = "masterkey";
}

void TestHostDatabaseWindow::mainRoadEndsWithTheSuccessMessage()
{
    TestDatabase db(newDatabasePath());
    // The two blanks after OLD-1 matter: Edit4 must show the number without them, while the stored
    // row must keep them.
    db.run("insert into REGISTRATOR values (1, 'old', 'OLD-1  ')");
    db.run("insert into window values (12, '12', 1, 0)");
    TempWorkstation ws;
    prepare(ws, db.location());
    BoxRecorder boxes;

    TForm1 form(ws.workstation);
    QVERIFY(form.FormCreate());
    form.show();
    auto* status = control<QLabel>(form, "StaticText1");
    QCOMPARE(status->text(), QStringLiteral("Подключено"));
    QCOMPARE(colour(status), TForm1::Green);
    QCOMPARE(control<QLineEdit>(form, "Edit3")->text(), QString::fromStdString(db.location()));
    QCOMPARE(control<QLineEdit>(form, "Edit1")->text(), QStringLiteral("12"));
    QCOMPARE(control<QLineEdit>(form, "Edit4")->text(), QStringLiteral("OLD-1"));
    auto* replace = control<QAbstractButton>(form, "BitBtn1");
    QVERIFY(replace->isEnabled());

    // No registrar detected: the serial number is typed.
    control<QLineEdit>(form, "Edit2")->setText(QStringLiteral("NEW-7"));
    // Drops whatever start-up raised, so the comparison below sees the click's boxes alone.
    boxes.boxes.clear();
    QTest::mouseClick(replace, Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("ККМ успешно заменен!")});
    QVERIFY(!form.isVisible());
    QCOMPARE(form.state()->kkmSerial, std::string("NEW-7"));
    // The window row's third value goes from 1 to 2, the id of the new REGISTRATOR row; the old
    // row stays, trailing blanks included.
    QCOMPARE(db.snapshot(), (QStringList{"window 12 12 2 0", "REGISTRATOR 1 old [OLD-1  ]",
                                         "REGISTRATOR 2 Прим07к новый [NEW-7]"}));
}

void TestHostDatabaseWindow::failedReplacementIsShownAndChangesNothing()
{
    TestDatabase db(newDatabasePath());
    db.run("insert into window values (12, '12', null, 0)");
    db.run("create exception WINDOW_LOCKED 'window locked'");
    // The trigger makes the server refuse an update of the window row. It fires on updates only,
    // so an insert into REGISTRATOR would still go through and would show in the snapshot if it
    // were not undone.
    db.run("create trigger WINDOW_LOCKED for window before update as "
           "begin exception WINDOW_LOCKED; end");
    const QStringList before = db.snapshot();
    TempWorkstation ws;
    prepare(ws, db.location());
    BoxRecorder boxes;

    TForm1 form(ws.workstation);
    QVERIFY(form.FormCreate());
    form.show();
    control<QLineEdit>(form, "Edit2")->setText(QStringLiteral("NEW-7"));
    boxes.boxes.clear();
    auto* replace = control<QAbstractButton>(form, "BitBtn1");
    QTest::mouseClick(replace, Qt::LeftButton);

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].kind, MessageBoxes::Kind::Error);
    QVERIFY2(boxes.boxes[0].text.contains(QStringLiteral("window locked")),
             qPrintable(boxes.boxes[0].text));
    auto* status = control<QLabel>(form, "StaticText1");
    QCOMPARE(status->text(), QStringLiteral("Не удалось сменить ККМ "));
    QCOMPARE(colour(status), TForm1::Red);
    QVERIFY(form.isVisible());
    QVERIFY(replace->isEnabled());
    QCOMPARE(db.snapshot(), before);

    form.close(); // the program ends: still nothing of it
    QCOMPARE(db.snapshot(), before);
}

void TestHostDatabaseWindow::refreshAfterTheDatabaseCameBack()
{
    // Only a path so far: no database has been created there, so FormCreate has nothing to connect
    // to.
    const std::string path = newDatabasePath();
    TempWorkstation ws;
    prepare(ws, path);
    BoxRecorder boxes;

    TForm1 form(ws.workstation);
    QVERIFY(form.FormCreate());
    auto* status = control<QLabel>(form, "StaticText1");
    QCOMPARE(status->text(), QStringLiteral("Нет подключения"));
    QCOMPARE(colour(status), TForm1::Red);
    QCOMPARE(control<QLineEdit>(form, "Edit3")->text(), QString::fromStdString(path));
    auto* replace = control<QAbstractButton>(form, "BitBtn1");
    QVERIFY(!replace->isEnabled());

    // Created at the path the alias already names, so the refresh finds it with the ini files
    // unchanged.
    TestDatabase db(path);
    db.run("insert into REGISTRATOR values (1, 'old', 'OLD-1')");
    db.run("insert into window values (12, '12', 1, 0)");
    QTest::mouseClick(control<QAbstractButton>(form, "SpeedButton3"), Qt::LeftButton);
    QCOMPARE(status->text(), QStringLiteral("Подключено"));
    QCOMPARE(colour(status), TForm1::Green);
    QCOMPARE(control<QLineEdit>(form, "Edit4")->text(), QStringLiteral("OLD-1"));
    QVERIFY(!replace->isEnabled()); // a refresh never enables Replace again
    // The recorder was not cleared in this test, so this covers the failed start too: a missing
    // connection is told by the panel, not by a box.
    QVERIFY(boxes.boxes.isEmpty());
}

void TestHostDatabaseWindow::aliasMissing()
{
    TempWorkstation ws;
    prepare(ws, "/nowhere.fdb");
    // Replaces the alias file prepare wrote with one that has another section, so the store is
    // readable but lacks KoravelDB.
    ws.write(QStringLiteral("aliases.ini"), "[OtherDB]\nSERVER NAME=/nowhere.fdb\n");
    BoxRecorder boxes;

    TForm1 form(ws.workstation);
    QVERIFY(form.FormCreate());
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Не найден псевданим BD KoravelDB.")});
    QCOMPARE(boxes.boxes[0].kind, MessageBoxes::Kind::Message);
    auto* status = control<QLabel>(form, "StaticText1");
    QCOMPARE(status->text(), QStringLiteral("Псевдоним koraveldb не найден."));
    QCOMPARE(colour(status), TForm1::Red);
    QVERIFY(control<QLineEdit>(form, "Edit3")->text().isEmpty());
    QVERIFY(!control<QAbstractButton>(form, "BitBtn1")->isEnabled());
}

void TestHostDatabaseWindow::aliasStoreUnreadable()
{
    TempWorkstation ws;
    prepare(ws, "/nowhere.fdb");
    // Points the settings at a file that does not exist, so the aliases.ini written by prepare
    // plays no part.
    ws.workstation.settings.aliasFile = ws.path(QStringLiteral("absent.ini")).toStdString();
    BoxRecorder boxes;

    TForm1 form(ws.workstation);
    QVERIFY(form.FormCreate());
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].kind, MessageBoxes::Kind::Error);
    QCOMPARE(boxes.boxes[0].text,
             "An error occurred while attempting to open the database alias store " +
                 ws.path(QStringLiteral("absent.ini")) +
                 " (No such file or directory)"); // no full stop after ")"
    QVERIFY(control<QLabel>(form, "StaticText1")->text().isEmpty());
    QVERIFY(control<QLineEdit>(form, "Edit3")->text().isEmpty());

    // The refresh button raises it likewise, into the error box.
    QTest::mouseClick(control<QAbstractButton>(form, "SpeedButton3"), Qt::LeftButton);
    QCOMPARE(boxes.boxes.size(), 2);
    QVERIFY(control<QLabel>(form, "StaticText1")->text().isEmpty());
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(TestHostDatabaseWindow)
#include "tst_hostdb_window.moc"
