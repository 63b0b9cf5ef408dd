// The main window as the user meets it: its controls, the message boxes and
// the start-up sequence, on the real window.

#include "TestSupport.h"

#include "app/BoxText.h"
#include "app/Texts.h"
#include "ui/Artwork.h"
#include "ui/Layout.h"
#include "ui/MessageBoxes.h"
#include "ui/Translations.h"
#include "ui/Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

namespace {

// Checks the real TForm1 and the message boxes by building them, feeding them keys and mouse
// moves, and reading back geometry, text, colour and cursor. Expected places, texts and hint
// timings come largely from the Layout and Texts tables, the reference the form is held to. Orders
// from the program's logic are played through the MainView setters. Boxes are met in two ways:
// BoxRecorder collects what was asked for, while KeyAnswer or a polling timer handles the real
// modal box from inside its event loop, and so must be running before the blocking call.
QString qText(std::string_view text)
{
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// T defaults to QWidget, which is enough for fonts, palettes, hints and enabled state; name a
// class only where its own methods are needed. A miss ends the run, so the result is never null.
template <typename T = QWidget> T* control(const TForm1& form, const char* name)
{
    auto* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

int frameWidth(const QWidget* w)
{
    // One pixel more than the style's own frame, for one side. Callers double it: a style frame of
    // 1 gives 2 here and 4 for both sides.
    return w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w) + 1;
}

// Counts the pixels of the widget's picture on screen that are near `colour`.
int pixelsOfColour(QWidget* widget, const QColor& colour)
{
    // grab() has the widget paint itself into a pixmap, so the form need not be shown first.
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The tolerance lets in the blended edge pixels of smoothed letters. For the green (0,
            // 128, 0) it accepts a green channel of 89 to 167 with red and blue below 40; the red
            // (255, 0, 0) needs a red channel of at least 216, so no pixel counts for both.
            if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40 &&
                qAbs(c.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

// What a real message box showed before it was answered with a key.
struct SeenBox
{
    // Stays false when no box ever came up, which the test checks before the other fields.
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    bool buttonPictures = false;
    bool centredOnScreen = false;
};

// Waits for the next modal box, notes what it shows, and presses `key` on it
// as the user would. A box that the key does not close is closed after a few
// seconds, so that a fault fails the test instead of hanging it.
class KeyAnswer : public QObject
{
public:
    // Create it before the call that opens the box: that call does not return until the box is
    // closed, and the timer then fires within the box's own event loop.
    explicit KeyAnswer(int key) : key(key)
    {
        connect(&poll, &QTimer::timeout, this, [this] { look(); });
        poll.start(20);
    }

    // Filled while the box is open and read by the test after it has closed.
    SeenBox seen;

private:
    void look()
    {
        // Null until a modal widget is up, and null again after the cast if that widget is not a
        // QMessageBox; the next tick then tries again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Only the first sight of the box is recorded and answered. Later ticks find shown set and
        // go on to the time limit below.
        if (!seen.shown) {
            seen.shown = true;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            for (QAbstractButton* b : box->buttons()) {
                // The ampersand marks the keyboard shortcut and is not part of the caption the
                // user reads, so "&OK" is noted as "OK".
                seen.buttons << QString(b->text()).remove(QLatin1Char('&'));
                seen.buttonPictures = seen.buttonPictures || !b->icon().isNull();
            }
            if (box->defaultButton())
                seen.defaultButton = box->defaultButton()->text().remove(QLatin1Char('&'));
            const QPoint offset =
                box->frameGeometry().center() - box->screen()->geometry().center();
            // Centres are rounded to whole pixels, so a small offset passes: (2, -2) adds up to 4
            // and counts as centred, (3, 2) adds up to 5 and does not.
            seen.centredOnScreen = offset.manhattanLength() <= 4;
            // The key goes where a real one would, to the child that has the focus, or to the box
            // itself if none has.
            QWidget* target = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(target, Qt::Key(key));
            // The limit runs from the key press. It is started in the same call that sets shown,
            // so the check below does not read a timer that was never started.
            giveUp.start();
            return;
        }
        if (giveUp.hasExpired(3000))
            box->reject();
    }

    int key;
    QTimer poll;
    QElapsedTimer giveUp;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase. A slot ending
// in _data runs before the test of the same name and fills the rows that its QFETCH lines read.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void controls_data();
    void controls();
    void window();
    void tabOrder();
    void readOnlyEdits();
    void controlsAsTheLogicSays();
    void serialNumberTypedUpToItsMaximum();
    void edit4Hint();
    void statusTextsFit_data();
    void statusTextsFit();

    void errorFullStop_data();
    void errorFullStop();
    void boxes_data();
    void boxes();
    void boxTextBreaksAtBlanks_data();
    void boxTextBreaksAtBlanks();
    void longBoxKeepsPathsAndCommandsWhole();
    void panelHints();
    void panelHintStays();
    void locationHint();

    void panelColourOnScreen();
};

void TestMainWindow::initTestCase()
{
    // The question box's buttons in the workstation's language.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Runs before the first test, because the question rows of boxes expect the captions Да and
    // Нет.
    installTranslations(*qApp);
}

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("picture");

    // The Qt class of each control, and which are read-only or wear a picture;
    // places and texts come from the layout table, which the form must match.
    struct Kind
    {
        const char* cls;
        // Both default to false, so an entry such as {"QLabel"} is neither read-only nor pictured,
        // and a button has to spell out false before its true.
        bool readOnly = false, picture = false;
    };
    const std::map<std::string_view, Kind> kinds = {
        {"GroupBox1", {"QGroupBox"}},
        {"Label4", {"QLabel"}},
        {"Edit3", {"QLineEdit", true}},
        {"Label5", {"QLabel"}},
        {"StaticText1", {"QLabel"}},
        {"SpeedButton3", {"QToolButton", false, true}},
        {"GroupBox2", {"QGroupBox"}},
        {"Label1", {"QLabel"}},
        {"ComboBox1", {"QComboBox"}},
        {"Label2", {"QLabel"}},
        {"Edit2", {"QLineEdit"}},
        {"Label6", {"QLabel"}},
        {"StaticText2", {"QLabel"}},
        {"SpeedButton4", {"QToolButton", false, true}},
        {"GroupBox3", {"QGroupBox"}},
        {"Label3", {"QLabel"}},
        {"Edit1", {"QLineEdit", true}},
        {"Label7", {"QLabel"}},
        {"Edit4", {"QLineEdit", true}},
        {"Label8", {"QLabel"}},
        {"StaticText3", {"QLabel"}},
        {"BitBtn1", {"QPushButton", false, true}},
        {"BitBtn2", {"QPushButton", false, true}},
    };
    // The layout table also holds the window itself: 23 kinds here against 24 entries there. With
    // the lookup below, a control added to the table fails the test until it gets its kind here.
    QCOMPARE(std::size(Layout::kControls), kinds.size() + 1); // the window aside
    for (const Layout::Control& c : Layout::kControls) {
        if (c.name == Layout::window().name)
            continue;
        const auto kind = kinds.find(c.name);
        QVERIFY2(kind != kinds.end(), std::string(c.name).c_str());
        const QRect place(c.place.left, c.place.top, c.place.width, c.place.height);
        // The row's tag is the control's object name, and controls() uses the tag to find the
        // widget; renaming a row would break that lookup.
        QTest::newRow(std::string(c.name).c_str())
            << QString::fromLatin1(kind->second.cls) << qText(c.parent) << place << qText(c.text)
            << kind->second.readOnly << kind->second.picture;
    }
}

// Every control at its place with its text, and the text fits it in the
// window's font.
void TestMainWindow::controls()
{
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, readOnly);
    QFETCH(bool, picture);

    TempWorkstation ws;
    TForm1 form;
    auto* w = form.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(w);
    // The class name comes from the meta-object, so a subclass with a Q_OBJECT of its own would
    // fail here even if it behaved the same.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    // Geometry is relative to the parent, so the place compared next means something only once the
    // parent is known to be the right one.
    QCOMPARE(w->parentWidget()->objectName(), parentName);
    QCOMPARE(w->geometry(), geometry);
    QVERIFY(w->isEnabled());
    QCOMPARE(w->font().family(), Artwork::windowFont().family());
    QCOMPARE(w->font().pointSize(), 8);

    const QFontMetrics fm(w->font());
    QString shown;
    QRect room = w->contentsRect();
    if (auto* label = qobject_cast<QLabel*>(w)) {
        shown = label->text();
        // Measures the text wrapped to the label's inner width. Text that is too long grows
        // downwards, and a single word that is too wide grows sideways; either way the result
        // leaves the room and the check fails.
        const QRect needed =
            fm.boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, shown);
        QVERIFY2(room.contains(needed),
                 qPrintable(
                     QStringLiteral("text needs %1×%2").arg(needed.width()).arg(needed.height())));
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        shown = edit->text();
        QCOMPARE(edit->isReadOnly(), readOnly);
        QVERIFY(fm.height() + 2 * frameWidth(w) <= geometry.height());
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
        shown = box->title();
        // The 16 pixels are kept free beside the title, within the group's width.
        QVERIFY(fm.horizontalAdvance(shown) + 16 <= geometry.width());
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStringList items;
        // The table gives the items as one string, so they are joined with commas in their order:
        // items A and B compare as "A,B".
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        shown = items.join(QLatin1Char(','));
        QVERIFY(!combo->isEditable());
        QVERIFY(fm.height() + 2 * frameWidth(w) <= geometry.height());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        shown = button->text();
        QCOMPARE(!button->icon().isNull(), picture);
        // Picture and text side by side inside the button's frame.
        const int needed = button->iconSize().width() + (shown.isEmpty() ? 0 : 4) +
                           fm.horizontalAdvance(shown) + 2 * frameWidth(w);
        // A picture 16 wide, a text 60 wide and a frame of 2 need 16 + 4 + 60 + 4 = 84 pixels. A
        // button without text gets no gap, so the same picture alone needs 20.
        QVERIFY2(needed <= geometry.width(), qPrintable(QStringLiteral("needs %1").arg(needed)));
        // Picture and text stand beside each other, so only the taller of the two counts for the
        // height.
        QVERIFY(qMax(button->iconSize().height(), fm.height()) + 2 * frameWidth(w) <=
                geometry.height());
    }
    // Compared after the branches, since each widget class keeps its text elsewhere. A class that
    // none of them handles leaves shown empty and passes only if the table's text is empty too.
    QCOMPARE(shown, text);
}

void TestMainWindow::window()
{
    TempWorkstation ws;
    TForm1 form;
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    const Layout::Control& table = Layout::window();
    QCOMPARE(form.windowTitle(), qText(table.text));
    const QSize size(table.place.width, table.place.height);
    // Minimum and maximum are the same size, which is what keeps the user from resizing the
    // window.
    QCOMPARE(form.minimumSize(), size);
    QCOMPARE(form.maximumSize(), size);
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.font().pointSize(), 8);
    // The family is checked only where this font file is installed; on other machines the window
    // may use another font and the test still passes.
    if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf")))
        QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));

    // The status panels: sunken, left-aligned word-wrapping text, green until set.
    for (const char* name : {"StaticText1", "StaticText2", "StaticText3"}) {
        auto* panel = control<QLabel>(form, name);
        QCOMPARE(panel->frameShadow(), QFrame::Sunken);
        QVERIFY(panel->wordWrap());
        QVERIFY(panel->alignment() & Qt::AlignLeft);
        QCOMPARE(panel->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    }

    const QList<QSize> sizes = form.windowIcon().availableSizes();
    // Asks for the sizes the icon really contains, since QIcon would otherwise scale one picture
    // to serve the rest.
    for (const int side : {16, 24, 32, 48, 64, 128})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));

    // The read-only edits wear a face a shade off the window's; the typed one is white.
    const QColor face = control(form, "Edit1")->palette().color(QPalette::Base);
    QVERIFY(face != control(form, "Edit2")->palette().color(QPalette::Base));
    QVERIFY(face.lightness() > 200);
}

void TestMainWindow::tabOrder()
{
    TempWorkstation ws;
    TForm1 form;
    form.show();
    // Keyboard focus moves only within an active window, so the Tab presses have to wait for it.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    control(form, "Edit3")->setFocus();

    QStringList chain;
    // The name is noted before each Tab, so eight rounds list seven controls and then Edit3 again,
    // which proves that the chain closes. The two speed buttons are not in it.
    for (int i = 0; i < 8; ++i) {
        chain << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(chain, QStringList({"Edit3", "ComboBox1", "Edit2", "Edit1", "Edit4", "BitBtn1",
                                 "BitBtn2", "Edit3"}));
}

// The read-only edits let the user select and copy their text, not change it.
void TestMainWindow::readOnlyEdits()
{
    TempWorkstation ws;
    TForm1 form;
    for (const char* name : {"Edit1", "Edit3", "Edit4"}) {
        auto* edit = control<QLineEdit>(form, name);
        // setText is the program's way in and works on a read-only edit; the key presses that
        // follow are the user's and must leave "12" alone.
        edit->setText(QStringLiteral("12"));
        QTest::keyClicks(edit, QStringLiteral("34"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("12"));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(edit->selectedText(), QStringLiteral("12"));
    }
    auto* typed = control<QLineEdit>(form, "Edit2");
    QTest::keyClicks(typed, QStringLiteral("0012345"));
    // The leading zeros must survive: the number is text, not a value.
    QCOMPARE(typed->text(), QStringLiteral("0012345"));
}

// ККМ № takes what the user types or pastes up to its maximum length; a
// text the logic sets is shown whole.
void TestMainWindow::serialNumberTypedUpToItsMaximum()
{
    TempWorkstation ws;
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* edit2 = control<QLineEdit>(form, "Edit2");
    edit2->setFocus();
    // Set as the logic would set it. Of the ten digits typed below, the first eight stay.
    form.setEditMaxLength(MainView::Edit::Edit2, 8);

    QTest::keyClicks(edit2, QStringLiteral("0012345678"));
    QCOMPARE(edit2->text(), QStringLiteral("00123456"));

    edit2->clear();
    // A paste far over the limit is cut to eight letters. Ж takes two bytes in UTF-8, so a limit
    // counted in bytes would leave fewer.
    QGuiApplication::clipboard()->setText(QString(16400, QChar(0x0416))); // "Ж"
    QTest::keyClick(edit2, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit2->text(), QString(8, QChar(0x0416)));

    // Thirteen characters against a maximum of eight: the limit binds the user, while the logic's
    // text is not cut.
    form.setEditText(MainView::Edit::Edit2, "00107777-0001");
    QCOMPARE(edit2->text(), QStringLiteral("00107777-0001"));
    form.setEditText(MainView::Edit::Edit2, "1");
    // Puts the cursor after the "1" without selecting it, so typing appends. Seven of the nine
    // digits then fit, which shows the maximum is in force again after the longer text.
    edit2->end(false);
    QTest::keyClicks(edit2, QStringLiteral("234567890"));
    QCOMPARE(edit2->text(), QStringLiteral("12345678"));
}

// What the user may use is the logic's word alone: during a detection
// nothing but Close, and ККМ № takes no typing (its text stays selectable).
void TestMainWindow::controlsAsTheLogicSays()
{
    TempWorkstation ws;
    TForm1 form;
    auto* edit2 = control<QLineEdit>(form, "Edit2");
    edit2->setText(QStringLiteral("00107777"));
    const QStringList buttons = {"BitBtn1", "SpeedButton3", "SpeedButton4"};

    MainView::Controls detecting;
    // The fields not named here keep their defaults, which the last call of this test shows to be
    // enabled.
    detecting.BitBtn1 = detecting.SpeedButton3 = detecting.SpeedButton4 = detecting.Edit2 = false;
    form.setControlsEnabled(detecting);
    for (const QString& name : buttons)
        QVERIFY2(!control(form, qPrintable(name))->isEnabled(), qPrintable(name));
    QVERIFY(control(form, "BitBtn2")->isEnabled());
    QTest::keyClicks(edit2, QStringLiteral("99"));
    QCOMPARE(edit2->text(), QStringLiteral("00107777"));
    // Selecting still works, so Edit2 = false must refuse typing without disabling the edit
    // altogether.
    QTest::keyClick(edit2, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(edit2->selectedText(), QStringLiteral("00107777"));

    MainView::Controls idleWithoutReplace;
    idleWithoutReplace.BitBtn1 = false;
    // The call sets the whole state, not a change to it: the two speed buttons and Edit2 come back
    // although nothing here names them.
    form.setControlsEnabled(idleWithoutReplace);
    QVERIFY(!control(form, "BitBtn1")->isEnabled());
    QVERIFY(control(form, "SpeedButton3")->isEnabled());
    QVERIFY(control(form, "SpeedButton4")->isEnabled());
    edit2->clear();
    QTest::keyClicks(edit2, QStringLiteral("99"));
    QCOMPARE(edit2->text(), QStringLiteral("99"));

    form.setControlsEnabled(MainView::Controls());
    for (const QString& name : buttons)
        QVERIFY2(control(form, qPrintable(name))->isEnabled(), qPrintable(name));
}

void TestMainWindow::edit4Hint()
{
    TempWorkstation ws;
    TForm1 form;
    auto* edit = control(form, "Edit4");
    const Layout::Hint& hint = Layout::hint("Edit4");
    QCOMPARE(edit->toolTip(), qText(hint.text));
    QCOMPARE(edit->toolTipDuration(), hint.durationMs);
    // Qt has no per-widget property for the delay before a hint; it asks the style. The edit must
    // therefore be passed along to get its own delay.
    QCOMPARE(edit->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, edit), hint.delayMs);

    // The pointer resting on the edit brings the hint up.
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::mouseMove(edit, edit->rect().center());
    // The hint appears only after its delay, so this polls for up to two seconds and does not
    // check at once.
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 2000);
    QCOMPARE(QToolTip::text(), edit->toolTip());
}

void TestMainWindow::statusTextsFit_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("text");
    // Indexed by the numeric value of shown.panel, so the names must stand in the same order as
    // that enum.
    const char* const panels[] = {"StaticText1", "StaticText2", "StaticText3"};
    // Rows come from the program's own list of panel texts, so a text added there is checked here
    // with no further work. The text doubles as the row's tag.
    for (const Texts::PanelText& shown : Texts::allPanelTexts())
        QTest::newRow(shown.text.c_str())
            << QString::fromLatin1(panels[static_cast<int>(shown.panel)])
            << QString::fromStdString(shown.text);
}

// Every status text fits its panel unclipped: one line, two for the registrar.
void TestMainWindow::statusTextsFit()
{
    QFETCH(QString, panel);
    QFETCH(QString, text);
    TempWorkstation ws;
    TForm1 form;
    auto* label = form.findChild<QLabel*>(panel);
    const QRect room = label->contentsRect();
    const QRect needed = QFontMetrics(label->font())
                             .boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, text);
    // Fails if the wrapped text is too tall or a word in it too wide for the panel; the message
    // gives the size it would need.
    QVERIFY2(room.contains(needed),
             qPrintable(QStringLiteral("needs %1×%2").arg(needed.width()).arg(needed.height())));
}

void TestMainWindow::errorFullStop_data()
{
    // In these rows a full stop is added after a letter, a digit or a slash ("Code 5" becomes
    // "Code 5."), while a message that is empty or ends in a blank or punctuation stays as it is.
    // The last two rows tell a copyable command from ordinary lines.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letter") << "Нет связи"
                            << "Нет связи.";
    QTest::newRow("digit") << "Code 5"
                           << "Code 5.";
    QTest::newRow("slash") << "path/"
                           << "path/.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("exclamation") << "Stop!"
                                 << "Stop!";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("parenthesis") << "f(x)"
                                 << "f(x)";
    QTest::newRow("hyphen") << "a-"
                            << "a-";
    QTest::newRow("blank") << "end "
                           << "end ";
    // A command on a line of its own is copied as it stands.
    QTest::newRow("command after a colon")
        << "Закройте к нему доступ командой:\nchmod o-rwx /opt/koravel/vendral.ini"
        << "Закройте к нему доступ командой:\nchmod o-rwx /opt/koravel/vendral.ini";
    // The server's messages, one a line: the full stop as ever.
    QTest::newRow("database message of several lines")
        << "Dynamic SQL Error\n-Table unknown\n-WINDOW"
        << "Dynamic SQL Error\n-Table unknown\n-WINDOW.";
}

void TestMainWindow::errorFullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // Collects the box, so ShowError returns with no key pressed and the final text can be read
    // from the record.
    BoxRecorder boxes;
    MessageBoxes::ShowError(message);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].kind, MessageBoxes::Kind::Error);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Vendral"));
    QCOMPARE(boxes.boxes[0].text, shown);
}

void TestMainWindow::boxes_data()
{
    // Kind and icon travel as plain int, a type test data can hold without registration, and are
    // cast back in boxes().
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<bool>("answer");

    const int message = int(MessageBoxes::Kind::Message);
    const int error = int(MessageBoxes::Kind::Error);
    const int question = int(MessageBoxes::Kind::Question);
    QTest::newRow("message, Enter")
        << message << int(Qt::Key_Return) << "Vendral" << int(QMessageBox::NoIcon)
        << QStringList{"OK"} << "OK" << true;
    QTest::newRow("message, Esc") << message << int(Qt::Key_Escape) << "Vendral"
                                  << int(QMessageBox::NoIcon) << QStringList{"OK"} << "OK" << true;
    // The error row leaves the buttons empty, which boxes() takes as "one button, whatever its
    // caption".
    QTest::newRow("error, Enter") << error << int(Qt::Key_Return) << "Vendral"
                                  << int(QMessageBox::Critical) << QStringList() << "" << true;
    QTest::newRow("question, Enter is Yes")
        << question << int(Qt::Key_Return) << "Ярлык" << int(QMessageBox::NoIcon)
        << QStringList{"Да", "Нет"} << "Да" << true;
    // The default button is still Да here; Esc must give No regardless of it.
    QTest::newRow("question, Esc is No")
        << question << int(Qt::Key_Escape) << "Ярлык" << int(QMessageBox::NoIcon)
        << QStringList{"Да", "Нет"} << "Да" << false;
}

// The real boxes, answered by a key as the user would.
void TestMainWindow::boxes()
{
    QFETCH(int, kind);
    QFETCH(int, key);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(QString, defaultButton);
    QFETCH(bool, answer);

    // Ends with a full stop already, so ShowError adds none and the same text can be expected from
    // all three kinds.
    const QString text = QStringLiteral("Не найден псевданим BD KoravelDB.");
    // Must exist before the switch, since each of the calls there blocks until this has answered
    // the box.
    KeyAnswer user(key);
    bool answered = false;
    switch (MessageBoxes::Kind(kind)) {
    case MessageBoxes::Kind::Message:
        MessageBoxes::ShowMessage(text);
        // ShowMessage gives no answer, so coming back from it counts as true; only the question
        // can yield false.
        answered = true;
        break;
    case MessageBoxes::Kind::Error:
        MessageBoxes::ShowError(text);
        answered = true;
        break;
    case MessageBoxes::Kind::Question:
        answered = MessageBoxes::AskQuestion(text, title);
        break;
    default:
        QFAIL("no such box");
    }
    const SeenBox& seen = user.seen;
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, text);
    QCOMPARE(int(seen.icon), icon);
    if (buttons.isEmpty())
        QCOMPARE(seen.buttons.size(), 1);
    else
        QCOMPARE(seen.buttons, buttons);
    if (!defaultButton.isEmpty())
        QCOMPARE(seen.defaultButton, defaultButton);
    QVERIFY(!seen.buttonPictures);
    QVERIFY(seen.centredOnScreen);
    QCOMPARE(answered, answer);
    // The call has returned, so a modal widget still active would be a box left behind.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::boxTextBreaksAtBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width"); // in characters
    QTest::addColumn<QString>("laidOut");
    QTest::newRow("fits") << "a short text" << 20 << "a short text";
    // "one two" is 7 characters and fits into 8; with " three" it would be 13, so the blank before
    // it becomes the break.
    QTest::newRow("breaks at a blank") << "one two three" << 8 << "one two\nthree";
    // The path is 24 characters against a width of 12. It is not cut but gets a line to itself,
    // and the words after it start a new one.
    QTest::newRow("a path stays whole") << "the store /etc/koravel/aliases.ini is missing" << 12
                                        << "the store\n/etc/koravel/aliases.ini\nis missing";
    // The text's own break stays, and the second line is wrapped on its own: "three four" is 10
    // characters, one over the width of 9.
    QTest::newRow("own line breaks kept") << "one two\nthree four" << 9 << "one two\nthree\nfour";
    // A command to copy stays whole, however wide.
    QTest::newRow("a command after a colon")
        << "Закройте доступ командой:\nchmod o-rwx /opt/koravel/vendral.ini" << 30
        << "Закройте доступ командой:\nchmod o-rwx /opt/koravel/vendral.ini";
    QTest::newRow("empty") << "" << 5 << "";
}

// Lines broken at blanks only, each as wide as the width allows; a word
// wider than that whole on a line of its own.
void TestMainWindow::boxTextBreaksAtBlanks()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, laidOut);
    // wrapAtBlanks leaves measuring to its caller. This one counts characters after decoding, so a
    // Cyrillic letter counts as one although it is two bytes in UTF-8.
    const auto characters = [](std::string_view line) {
        return int(QString::fromUtf8(line.data(), qsizetype(line.size())).size());
    };
    QCOMPARE(QString::fromStdString(wrapAtBlanks(text.toStdString(), width, characters)), laidOut);
}

// A real box with a long text: broken at blanks into lines that the box
// shows as they are (never at a path's separators), the command alone on
// the last line, nothing after it, and the text selectable for copying.
void TestMainWindow::longBoxKeepsPathsAndCommandsWhole()
{
    const QString file =
        QStringLiteral("/opt/koravel/рабочее-место-кассы-номер-двенадцать/настройки/vendral.ini");
    const QString command = "chmod o-rwx " + file;
    const QString text = QString::fromStdString(
        Texts::settingsOpenToOthers(file.toStdString(), command.toStdString()));

    QString shownText;
    // Starts at the value that fails, as do selectable and the empty shownText, so a box that was
    // never seen cannot pass the checks below.
    bool wraps = true;
    bool selectable = false;
    int labelWidth = 0;
    QFont labelFont;
    QTimer poll;
    // The lambda writes to this function's locals by reference; that holds because poll is stopped
    // and destroyed before they go.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Waiting until the box is visible means its layout is done, so the label's width read
        // below is the one on screen.
        if (!box || !box->isVisible())
            return;
        // This is the object name Qt itself gives to the text label inside a QMessageBox.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label)
            return;
        shownText = label->text();
        wraps = label->wordWrap();
        selectable = label->textInteractionFlags() & Qt::TextSelectableByMouse;
        labelWidth = label->contentsRect().width();
        labelFont = label->font();
        // Comes last, after everything has been noted: it closes the box and lets ShowError
        // return.
        box->accept();
    });
    poll.start(20);
    MessageBoxes::ShowError(text);
    poll.stop();

    QVERIFY(!shownText.isEmpty());
    // With the label's own wrapping off, the line breaks in the text are the only ones shown, so
    // counting and measuring them below describes the real box.
    QVERIFY(!wraps);
    QVERIFY(selectable);
    const QStringList lines = shownText.split('\n');
    QVERIFY2(lines.size() > 2, qPrintable(shownText));
    QCOMPARE(lines.last(), command); // whole, alone, nothing after it
    // Since the label does not wrap, a line wider than it would be cut off; each is measured in
    // the label's own font.
    for (const QString& line : lines)
        QVERIFY2(QFontMetrics(labelFont).horizontalAdvance(line) <= labelWidth, qPrintable(line));
    // Only blanks became line breaks.
    QCOMPARE(QString(shownText).replace('\n', ' '), QString(text).replace('\n', ' '));
}

// The panels' hints: the reason behind a red panel, come after Edit4's rest
// and kept while the pointer rests on the panel; a red panel with a reason
// shows the help pointer, in whichever order its colour and hint come, and
// loses it with either.
void TestMainWindow::panelHints()
{
    TForm1 form;
    for (const auto& [panel, name] : {std::pair{MainView::Panel::StaticText1, "StaticText1"},
                                      std::pair{MainView::Panel::StaticText2, "StaticText2"},
                                      std::pair{MainView::Panel::StaticText3, "StaticText3"}}) {
        const Layout::Hint& timing = Layout::hint(name);
        // Makes sure the entry returned is the panel's own, so the timings compared below are not
        // those of another control.
        QCOMPARE(QLatin1String(timing.name.data(), timing.name.size()), QLatin1String(name));
        QCOMPARE(timing.delayMs, Layout::hint("Edit4").delayMs);
        QVERIFY(timing.durationMs >= 30000);
        auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
        QVERIFY(label->toolTip().isEmpty());
        // Qt sets this attribute when a widget is given a cursor of its own and clears it on
        // unsetCursor(), so it tells "no special pointer" apart from one taken over from the
        // parent.
        QVERIFY(!label->testAttribute(Qt::WA_SetCursor));
        form.setPanelHint(panel, "Сервер БД не отвечает: connection\nrejected");
        QCOMPARE(label->toolTip(), QStringLiteral("Сервер БД не отвечает: connection\nrejected"));
        QCOMPARE(label->toolTipDuration(), timing.durationMs);
        QCOMPARE(label->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, label),
                 timing.delayMs);
        QVERIFY(!label->testAttribute(Qt::WA_SetCursor)); // green: no reason to show
        form.setPanelColour(panel, MainView::Colour::Red);
        QVERIFY(label->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(label->cursor().shape(), Qt::WhatsThisCursor);
        // An empty hint withdraws the reason while the panel stays red.
        form.setPanelHint(panel, "");
        QVERIFY(label->toolTip().isEmpty());
        QVERIFY(!label->testAttribute(Qt::WA_SetCursor)); // red without a reason
        // The colour is not set again: the panel must remember that it is red and bring the
        // pointer back as soon as a reason arrives.
        form.setPanelHint(panel, "Порты не опрошены");
        QCOMPARE(label->cursor().shape(), Qt::WhatsThisCursor);
        form.setPanelColour(panel, MainView::Colour::Green);
        QVERIFY(!label->testAttribute(Qt::WA_SetCursor));
    }
}

// The database's location, longer than Edit3 shows: whole in its hint.
void TestMainWindow::locationHint()
{
    TForm1 form;
    auto* edit3 = control<QLineEdit>(form, "Edit3");
    const std::string location = "db-server.koravel.local/3050:/var/lib/koravel/filialy/"
                                 "kassa-12/koravel.fdb";
    form.setEditText(MainView::Edit::Edit3, location);
    // Guards the test's own premise: the location really is wider than the edit, so the hint is
    // the only place to read it whole.
    QVERIFY(edit3->fontMetrics().horizontalAdvance(edit3->text()) > edit3->width());
    QCOMPARE(edit3->toolTip(), QString::fromStdString(location));
    // Clearing the text must clear the hint as well, or the old location would linger.
    form.setEditText(MainView::Edit::Edit3, "");
    QVERIFY(edit3->toolTip().isEmpty());
}

// A red panel's hint, once up, is still up after Edit4's would have gone.
void TestMainWindow::panelHintStays()
{
    TempWorkstation ws;
    TForm1 form;
    auto* label = control<QLabel>(form, "StaticText1");
    form.setPanelColour(MainView::Panel::StaticText1, MainView::Colour::Red);
    // Colour and reason are both in place before the window is shown, so the pointer comes to rest
    // on a panel that already has its hint.
    form.setPanelHint(MainView::Panel::StaticText1, "Файл БД не удалось открыть: I/O error");
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::mouseMove(label, label->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
    QCOMPARE(QToolTip::text(), label->toolTip());
    // Waits one second past the time Edit4's hint stays up. The panel's hint can still be visible
    // only if its own, longer duration is the one in use.
    QTest::qWait(Layout::hint("Edit4").durationMs + 1000);
    QVERIFY(QToolTip::isVisible());
}

// What the panel shows: its design text in green, then a failure in red, never
// one in the other's colour.
void TestMainWindow::panelColourOnScreen()
{
    TForm1 form;
    auto* panel = control<QLabel>(form, "StaticText2");
    const QColor green(0, 128, 0);
    const QColor red(255, 0, 0);
    // The form has not been told anything yet, so this is the text it is built with. More than ten
    // matching pixels mean that letters were drawn, not just a stray dot.
    QVERIFY(pixelsOfColour(panel, green) > 10);
    QCOMPARE(pixelsOfColour(panel, red), 0);

    form.setPanelColour(MainView::Panel::StaticText2, MainView::Colour::Red);
    form.setPanelText(MainView::Panel::StaticText2, "Не удалось подключится к ККМ!");
    QCOMPARE(panel->text(), QStringLiteral("Не удалось подключится к ККМ!"));
    QVERIFY(pixelsOfColour(panel, red) > 10);
    // No green left shows that the new colour took hold of the whole text and that nothing of the
    // old one stayed on the panel.
    QCOMPARE(pixelsOfColour(panel, green), 0);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
