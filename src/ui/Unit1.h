#pragma once

#include "app/Workstation.h"
#include "app/alldata.h"

#include <QWidget>

#include <memory>
#include <string>

class QLabel;
class HostDatabase;

namespace Ui {
class TForm1;
}

// The one main window: three status groups (host database, registrar, counter
// window), Replace and Close. Its operations fill `alldata` and the controls;
// the work itself is done by the subsystems they call.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    // Loads the database client library; throws std::runtime_error with the
    // text for the error box when it cannot.
    explicit TForm1(Workstation workstation, QWidget* parent = nullptr);
    ~TForm1() override;

    // The start-up sequence; true unless the host program guard asked the
    // application to end.
    bool FormCreate();

    const alldata* state() const { return data.get(); }
    const std::string& databasePath() const { return dbPath; }

    // Operations of the window.
    void ShowVersionInCaption();
    void OfferDesktopShortcut();
    bool IsProcessRunning(const std::string& name);
    bool ReadWindowNumber();
    void FillPortList();
    bool ConnectRegistrar();
    bool ReadDatabasePath();

    // Status colours of the panels.
    static const QColor Red;
    static const QColor Green;

public slots:
    void SpeedButton3Click();
    void SpeedButton4Click();
    void BitBtn1Click();
    void BitBtn2Click();

private:
    void bindHandler(class QAbstractButton* button, void (TForm1::*handler)());
    void centreOnScreen();
    void disableReplace();
    // Sets the panel's colour first, then its text.
    static void setStatus(QLabel* panel, const QColor& colour, const QString& text);
    static void setColour(QLabel* panel, const QColor& colour);
    // Step 9 of the start-up sequence and the refresh button.
    void showDatabaseStatus();

    std::unique_ptr<Ui::TForm1> ui;
    Workstation workstation;
    std::unique_ptr<HostDatabase> database; // IBDatabase1, IBTransaction1, IBQuery1
    std::string dbPath;
    std::unique_ptr<alldata> data;
    bool kkmConnected = false;
};
