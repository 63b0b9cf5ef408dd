#include "Unit1.h"

#include "ui_Unit1.h"

#include "Version.h"
#include "hostdb/AliasStore.h"
#include "hostdb/HostDatabase.h"
#include "registrar/Detection.h"
#include "registrar/SerialPorts.h"
#include "ui/Artwork.h"
#include "ui/MessageBoxes.h"
#include "workstation/DesktopShortcut.h"
#include "workstation/Files.h"
#include "workstation/HostProgramGuard.h"
#include "workstation/WindowNumber.h"

#include <QGuiApplication>
#include <QProxyStyle>
#include <QScreen>

#include <exception>

const QColor TForm1::Red(255, 0, 0);
const QColor TForm1::Green(0, 128, 0);

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// The hint of Edit4 comes up after the pointer has rested half a second.
class HintDelayStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return 500;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TForm1::TForm1(Workstation ws, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), workstation(std::move(ws)),
      database(std::make_unique<HostDatabase>(
          HostDatabase::Credentials{workstation.settings.dbUser, workstation.settings.dbPassword}))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(275, 276);
    setFont(Artwork::windowFont());
    setWindowIcon(Artwork::windowIcon());

    // Labels take the width of their text, as designed: in a font wider than
    // the designed one they grow rather than clip. The status panels keep
    // their size.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->frameShape() != QFrame::NoFrame)
            continue;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (needed > label->width())
            label->resize(needed, label->height());
    }

    // Read-only edits and the port list wear the light 3-D face colour: a shade
    // below the button face, as the system's 3-D light is.
    const QColor light3dFace = palette().color(QPalette::Button).darker(106);
    for (QWidget* w : {static_cast<QWidget*>(ui->Edit3), static_cast<QWidget*>(ui->Edit1),
                       static_cast<QWidget*>(ui->Edit4), static_cast<QWidget*>(ui->ComboBox1)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, light3dFace);
        p.setColor(QPalette::Button, light3dFace);
        w->setPalette(p);
    }
    for (QLabel* panel : {ui->StaticText1, ui->StaticText2, ui->StaticText3}) {
        panel->setFont(Artwork::windowFont());
        setColour(panel, Green);
    }
    auto* hintStyle = new HintDelayStyle;
    hintStyle->setParent(ui->Edit4);
    ui->Edit4->setStyle(hintStyle);

    const QIcon refresh = Artwork::refreshIcon();
    ui->SpeedButton3->setIcon(refresh);
    ui->SpeedButton4->setIcon(refresh);
    ui->BitBtn1->setIcon(Artwork::replaceIcon());
    ui->BitBtn2->setIcon(Artwork::closeIcon());

    bindHandler(ui->SpeedButton3, &TForm1::SpeedButton3Click);
    bindHandler(ui->SpeedButton4, &TForm1::SpeedButton4Click);
    bindHandler(ui->BitBtn1, &TForm1::BitBtn1Click);
    bindHandler(ui->BitBtn2, &TForm1::BitBtn2Click);
}

TForm1::~TForm1() = default;

// An error that a handler does not handle itself is shown in the error box,
// and the program goes on.
void TForm1::bindHandler(QAbstractButton* button, void (TForm1::*handler)())
{
    connect(button, &QAbstractButton::clicked, this, [this, handler] {
        try {
            (this->*handler)();
        } catch (const std::exception& e) {
            MessageBoxes::ShowError(QString::fromUtf8(e.what()));
        } catch (...) {
            MessageBoxes::ShowError(QString());
        }
    });
}

void TForm1::setColour(QLabel* panel, const QColor& colour)
{
    QPalette p = panel->palette();
    p.setColor(QPalette::WindowText, colour);
    panel->setPalette(p);
}

void TForm1::setStatus(QLabel* panel, const QColor& colour, const QString& text)
{
    setColour(panel, colour);
    panel->setText(text);
}

void TForm1::disableReplace()
{
    ui->BitBtn1->setEnabled(false);
}

void TForm1::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize screenSize = screen->geometry().size();
    const QSize outer = frameGeometry().size();
    move(screenSize.width() / 2 - outer.width() / 2, screenSize.height() / 2 - outer.height() / 2);
}

// ---- Workstation environment ------------------------------------------------

void TForm1::ShowVersionInCaption()
{
    setWindowTitle(windowTitle() + QLatin1Char(' ') + QStringLiteral(VENDRAL_VERSION));
}

void TForm1::OfferDesktopShortcut()
{
    const std::string folder = desktopFolder();
    if (folder.empty() || !directoryExists(folder))
        return;
    const std::string launcher = launcherPath(folder);
    if (fileExists(launcher))
        return;
    if (!MessageBoxes::AskQuestion(QStringLiteral("Создать ярлык на рабочем столе?"),
                                   QStringLiteral("Ярлык")))
        return;
    writeLauncher(launcher, workstation.exePath, workstation.exeDir, Artwork::writeLauncherIcon());
}

bool TForm1::IsProcessRunning(const std::string& name)
{
    const ProcessSearch found = findProcess(name);
    if (found == ProcessSearch::SnapshotFailed) {
        MessageBoxes::ShowWarning(QStringLiteral("oblom"), QStringLiteral("oblom"));
        return false;
    }
    return found == ProcessSearch::Found;
}

bool TForm1::ReadWindowNumber()
{
    return ::ReadWindowNumber(workstation.exeDir, data->windowId);
}

// ---- Registrar --------------------------------------------------------------

void TForm1::FillPortList()
{
    const std::vector<std::string> ports =
        workstation.settings.serialPorts ? *workstation.settings.serialPorts : listSerialPorts();
    ui->ComboBox1->clear();
    for (const std::string& port : ports)
        ui->ComboBox1->addItem(fromUtf8(port));
    if (ui->ComboBox1->currentIndex() < 0 && ui->ComboBox1->count() > 0)
        ui->ComboBox1->setCurrentIndex(0);
}

bool TForm1::ConnectRegistrar()
{
    FillPortList();
    std::vector<std::string> ports;
    for (int i = 0; i < ui->ComboBox1->count(); ++i)
        ports.push_back(ui->ComboBox1->itemText(i).toStdString());
    data->kkmSerial.clear();

    const Detection found =
        DetectRegistrar(ports, workstation.exeDir, workstation.settings.kkmPassword);
    if (found.portIndex >= 0)
        ui->ComboBox1->setCurrentIndex(found.portIndex);
    data->kkmSerial = found.serial;
    setStatus(ui->StaticText2, found.connected ? Green : Red, fromUtf8(found.status));
    return found.connected;
}

// ---- Host database ----------------------------------------------------------

bool TForm1::ReadDatabasePath()
{
    // A store that cannot be read raises its error to the caller.
    const auto parameters = aliasParameters(workstation.settings.aliasFile, "KoravelDB");
    if (!parameters) {
        MessageBoxes::ShowMessage(QStringLiteral("Не найден псевданим BD KoravelDB."));
        return false;
    }
    dbPath = databasePathFromAlias(*parameters);
    return true;
}

void TForm1::showDatabaseStatus()
{
    if (!ReadDatabasePath()) {
        disableReplace();
        setStatus(ui->StaticText1, Red, QStringLiteral("Псевдоним koraveldb не найден."));
    } else if (database->ReadWindowBinding(dbPath, *data)) {
        setStatus(ui->StaticText1, Green, QStringLiteral("Подключено"));
        ui->Edit1->setText(fromUtf8(data->windowId));
        ui->Edit4->setText(fromUtf8(data->boundSerial));
    } else {
        disableReplace();
        setStatus(ui->StaticText1, Red, QStringLiteral("Нет подключения"));
    }
    ui->Edit3->setText(fromUtf8(dbPath));
}

// ---- Handlers ---------------------------------------------------------------

void TForm1::SpeedButton3Click()
{
    if (data)
        showDatabaseStatus();
}

void TForm1::SpeedButton4Click()
{
    if (!data)
        return;
    kkmConnected = ConnectRegistrar();
    ui->Edit2->setText(fromUtf8(data->kkmSerial));
}

void TForm1::BitBtn1Click()
{
    if (!data)
        return;
    if (data->kkmSerial.empty()) {
        const std::string typed = ui->Edit2->text().toStdString();
        if (typed.empty())
            return;
        data->kkmSerial = typed;
    }

    const HostDatabase::Outcome outcome = database->ReplaceRegistrar(dbPath, *data);
    if (!outcome.ok) {
        setColour(ui->StaticText1, Red);
        MessageBoxes::ShowError(fromUtf8(outcome.error));
        ui->StaticText1->setText(QStringLiteral("Не удалось сменить ККМ "));
        return;
    }
    MessageBoxes::ShowMessage(QStringLiteral("ККМ успешно заменен!"));
    close();
}

void TForm1::BitBtn2Click()
{
    close();
}
