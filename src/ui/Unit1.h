#pragma once

#include "app/Program.h"

#include <QWidget>

#include <array>
#include <cstddef>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class WindowLogic;

namespace Ui {
class TForm1;
}

// The one main window in Qt: three status groups (host database, registrar,
// counter window), Replace and Close, laid out by Unit1.ui. It shows what the
// window's logic tells it and forwards the clicks to it.
class TForm1 : public QWidget, public ProgramWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // ProgramWindow: the logic the buttons and the close box are forwarded
    // to (none when null), and showing the window.
    void bind(WindowLogic* logic) override;
    void showWindow() override;

    // Status colours of the panels.
    static const QColor Red;
    static const QColor Green;

    // MainView
    void centreOnScreen() override;
    std::string caption() const override;
    void setCaption(const std::string& caption) override;
    void setPanelColour(Panel panel, Colour colour) override;
    void setPanelText(Panel panel, const std::string& text) override;
    void setPanelHint(Panel panel, const std::string& hint) override;
    void setEditText(Edit edit, const std::string& text) override;
    std::string editText(Edit edit) const override;
    void setEditMaxLength(Edit edit, std::size_t characters) override;
    void setPorts(const std::vector<std::string>& ports) override;
    void selectPort(int index) override;
    void setControlsEnabled(const Controls& controls) override;
    void close() override;
    void showMessage(const std::string& text) override;
    void showError(const std::string& message) override;
    bool askQuestion(const std::string& text, const std::string& caption) override;
    void showWarning(const std::string& text, const std::string& caption) override;
    std::string launcherIcon() override;
    void post(std::function<void()> task) override;

protected:
    // Asks the logic first (closeAsked): while a replacement runs, the
    // window waits for its outcome.
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* panel(Panel panel) const;
    void showPanelReason(Panel panel);
    QLineEdit* edit(Edit edit) const;

    std::unique_ptr<Ui::TForm1> ui;
    WindowLogic* logic = nullptr;
    // The most characters each edit takes from the user (QLineEdit's own
    // default until the logic sets one); the edit's own maximum may be
    // longer while it shows a longer text the logic set.
    std::array<int, 4> typedLengths{32767, 32767, 32767, 32767};
};
