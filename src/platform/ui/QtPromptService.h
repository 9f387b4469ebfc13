#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "platform/ui/PromptService.h"

namespace dokarscan::platform::ui {

// The prompts as Qt dialogs. Each opens above the window the operator uses and
// is modal to it (`PromptOwner`), titled after that window and wide enough for
// its title.
class QtPromptService : public PromptService {
public:
    // Installs Qt's Traditional Chinese texts for the dialogs' buttons.
    explicit QtPromptService(QWidget* parent = nullptr);
    void setParent(QWidget* parent) { parent_ = parent; }

    void showMessage(const std::string& text) override;
    Answer confirm(const std::string& text) override;
    Answer confirmWithoutIcon(const std::string& text) override;
    std::string inputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultText) override;
    std::vector<std::string> openFiles(const std::string& filter, bool multiple) override;

private:
    QWidget* owner() const;

    QPointer<QWidget> parent_;
};

// The window a prompt of the control belongs to, and opens above: the open
// modal dialog, else the active window, else the control's own window.
QWidget* PromptOwner(QWidget* control);
// The platform's input query over the window in use: false on Cancel, else
// the typed text in `value` (which it shows first).
bool InputQuery(QWidget* control, const QString& caption, const QString& prompt, QString& value);
// A choice from a fixed list over the window in use: false on Cancel.
bool ChooseItem(QWidget* control, const QString& caption, const QString& label, const QStringList& items,
                QString& chosen);

// The title the window manager shows for a window (Qt adds the application's
// display name to it).
QString ShownTitle(const QWidget& window);
// The least width at which a dialog's title shows whole in its frame.
int TitleFittingWidth(const QWidget& dialog);
// Widens a dialog, and keeps it at least that wide, so its title shows whole.
void FitTitle(QWidget& dialog);

// Shows a tooltip for a control while the mouse is over it. Nothing happens
// when the tip already belongs to this control. The title goes before the text
// (at most 255 characters of it); icon, background and text colours of 0 keep
// the defaults.
void ShowControlTip(QWidget* control, int unused, int icon, const QString& text, const QString& title = {},
                    unsigned backColor = 0, unsigned textColor = 0);

}  // namespace dokarscan::platform::ui
