#include "Unit1.h"

#include "ui_Unit1.h"

#include "app/WindowLogic.h"
#include "ui/Artwork.h"
#include "ui/Layout.h"
#include "ui/MessageBoxes.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>

#include <algorithm>

const QColor TForm1::Red(255, 0, 0);
const QColor TForm1::Green(0, 128, 0);

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// A control's hint comes up after the pointer has rested on it as long as
// the layout table says.
class HintDelayStyle : public QProxyStyle
{
public:
    explicit HintDelayStyle(int delayMs) : delay(delayMs) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return delay;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    int delay;
};

void setTextColour(QLabel* panel, const QColor& colour)
{
    QPalette p = panel->palette();
    p.setColor(QPalette::WindowText, colour);
    panel->setPalette(p);
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>())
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
    for (QLabel* label : {ui->StaticText1, ui->StaticText2, ui->StaticText3}) {
        label->setFont(Artwork::windowFont());
        setTextColour(label, Green);
    }
    // Edit4's hint, and the panels' (the reason behind a red panel), come up
    // and stay as the layout table says: the panels' while the pointer rests
    // on them.
    for (QWidget* w :
         {static_cast<QWidget*>(ui->Edit4), static_cast<QWidget*>(ui->StaticText1),
          static_cast<QWidget*>(ui->StaticText2), static_cast<QWidget*>(ui->StaticText3)}) {
        const Layout::Hint& timing = Layout::hint(w->objectName().toStdString());
        auto* hintStyle = new HintDelayStyle(timing.delayMs);
        hintStyle->setParent(w);
        w->setStyle(hintStyle);
        w->setToolTipDuration(timing.durationMs);
    }

    const QIcon refresh = Artwork::refreshIcon();
    ui->SpeedButton3->setIcon(refresh);
    ui->SpeedButton4->setIcon(refresh);
    ui->BitBtn1->setIcon(Artwork::replaceIcon());
    ui->BitBtn2->setIcon(Artwork::closeIcon());

    // The clicks go to the logic bound at the time; the logic decides
    // whether they do anything.
    connect(ui->SpeedButton3, &QAbstractButton::clicked, this, [this] {
        if (logic)
            logic->SpeedButton3Click();
    });
    connect(ui->SpeedButton4, &QAbstractButton::clicked, this, [this] {
        if (logic)
            logic->SpeedButton4Click();
    });
    connect(ui->BitBtn1, &QAbstractButton::clicked, this, [this] {
        if (logic)
            logic->BitBtn1Click();
    });
    connect(ui->BitBtn2, &QAbstractButton::clicked, this, [this] {
        if (logic)
            logic->BitBtn2Click();
    });
}

TForm1::~TForm1() = default;

void TForm1::bind(WindowLogic* l)
{
    logic = l;
}

void TForm1::showWindow()
{
    QWidget::show();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A window without logic (a test's, the layout's) just closes.
    if (logic && !closeAsked(logic))
        event->ignore();
}

QLabel* TForm1::panel(Panel p) const
{
    switch (p) {
    case Panel::StaticText1:
        return ui->StaticText1;
    case Panel::StaticText2:
        return ui->StaticText2;
    case Panel::StaticText3:
        return ui->StaticText3;
    }
    return nullptr;
}

QLineEdit* TForm1::edit(Edit e) const
{
    switch (e) {
    case Edit::Edit1:
        return ui->Edit1;
    case Edit::Edit2:
        return ui->Edit2;
    case Edit::Edit3:
        return ui->Edit3;
    case Edit::Edit4:
        return ui->Edit4;
    }
    return nullptr;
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

std::string TForm1::caption() const
{
    return windowTitle().toStdString();
}

void TForm1::setCaption(const std::string& caption)
{
    setWindowTitle(fromUtf8(caption));
}

void TForm1::setPanelColour(Panel p, Colour colour)
{
    setTextColour(panel(p), colour == Colour::Red ? Red : Green);
    showPanelReason(p);
}

// A red panel with a reason behind it shows the help pointer: the reason is
// in its hint.
void TForm1::showPanelReason(Panel p)
{
    QLabel* label = panel(p);
    if (label->palette().color(QPalette::WindowText) == Red && !label->toolTip().isEmpty())
        label->setCursor(Qt::WhatsThisCursor);
    else
        label->unsetCursor();
}

void TForm1::setPanelText(Panel p, const std::string& text)
{
    panel(p)->setText(fromUtf8(text));
}

void TForm1::setPanelHint(Panel p, const std::string& hint)
{
    panel(p)->setToolTip(fromUtf8(hint));
    showPanelReason(p);
}

void TForm1::setEditText(Edit e, const std::string& text)
{
    // Shown whole, even where it is longer than the user may type.
    const QString shown = fromUtf8(text);
    edit(e)->setMaxLength(
        std::max(typedLengths[static_cast<std::size_t>(e)], static_cast<int>(shown.size())));
    edit(e)->setText(shown);
    // The database's location, often longer than Edit3 shows: whole in its
    // hint, the server's host and port included.
    if (e == Edit::Edit3)
        edit(e)->setToolTip(fromUtf8(text));
}

std::string TForm1::editText(Edit e) const
{
    return edit(e)->text().toStdString();
}

void TForm1::setEditMaxLength(Edit e, std::size_t characters)
{
    const int typed = static_cast<int>(std::min<std::size_t>(characters, 32767));
    typedLengths[static_cast<std::size_t>(e)] = typed;
    // A longer text already there stays whole (setMaxLength would cut it).
    edit(e)->setMaxLength(std::max(typed, static_cast<int>(edit(e)->text().size())));
}

void TForm1::setPorts(const std::vector<std::string>& ports)
{
    ui->ComboBox1->clear();
    for (const std::string& port : ports)
        ui->ComboBox1->addItem(fromUtf8(port));
    if (ui->ComboBox1->currentIndex() < 0 && ui->ComboBox1->count() > 0)
        ui->ComboBox1->setCurrentIndex(0);
}

void TForm1::selectPort(int index)
{
    ui->ComboBox1->setCurrentIndex(index);
}

void TForm1::setControlsEnabled(const Controls& controls)
{
    ui->BitBtn1->setEnabled(controls.BitBtn1);
    ui->SpeedButton3->setEnabled(controls.SpeedButton3);
    ui->SpeedButton4->setEnabled(controls.SpeedButton4);
    ui->Edit2->setReadOnly(!controls.Edit2);
}

void TForm1::close()
{
    QWidget::close();
}

void TForm1::showMessage(const std::string& text)
{
    MessageBoxes::ShowMessage(fromUtf8(text));
}

void TForm1::showError(const std::string& message)
{
    MessageBoxes::ShowError(fromUtf8(message));
}

bool TForm1::askQuestion(const std::string& text, const std::string& caption)
{
    return MessageBoxes::AskQuestion(fromUtf8(text), fromUtf8(caption));
}

void TForm1::showWarning(const std::string& text, const std::string& caption)
{
    MessageBoxes::ShowWarning(fromUtf8(text), fromUtf8(caption));
}

std::string TForm1::launcherIcon()
{
    return Artwork::writeLauncherIcon();
}

void TForm1::post(std::function<void()> task)
{
    // Queued to the application's thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}
