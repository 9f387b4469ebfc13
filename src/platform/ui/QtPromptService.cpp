#include "platform/ui/QtPromptService.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolTip>

#include "platform/ui/QtTranslations.h"

namespace dokarscan::platform::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QString caption() { return QApplication::applicationDisplayName(); }

// A message box no narrower than its title: the box sizes itself from its text
// and buttons, so the room is asked through its layout.
int execMessageBox(QMessageBox& box) {
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(TitleFittingWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box.exec();
}

}  // namespace

QtPromptService::QtPromptService(QWidget* parent) : parent_(parent) { InstallQtTranslations(); }

QWidget* QtPromptService::owner() const {
    // A dialog of the control may be open over its window: a box owned by the
    // window would open beneath the dialog, which then waits for a box it hides.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return parent_ ? parent_->window() : nullptr;
}

void QtPromptService::showMessage(const std::string& text) {
    QMessageBox box(QMessageBox::Information, caption(), q(text), QMessageBox::Ok, owner());
    execMessageBox(box);
}

// Enter answers the first button (Yes), as the confirmations expect.
PromptService::Answer QtPromptService::confirm(const std::string& text) {
    QMessageBox box(QMessageBox::Question, caption(), q(text), QMessageBox::Yes | QMessageBox::Cancel, owner());
    box.setDefaultButton(QMessageBox::Yes);
    return execMessageBox(box) == QMessageBox::Yes ? Answer::Yes : Answer::Cancel;
}

PromptService::Answer QtPromptService::confirmWithoutIcon(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, caption(), q(text), QMessageBox::Yes | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::Cancel;
}

std::string QtPromptService::inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultText) {
    QInputDialog dialog(owner());
    dialog.setWindowTitle(q(caption));
    dialog.setLabelText(q(prompt));
    dialog.setTextValue(q(defaultText));
    // The dialog's layout sets its size from its contents: the edit is widened.
    if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMinimumWidth(TitleFittingWidth(dialog));
    return dialog.exec() == QDialog::Accepted ? dialog.textValue().toStdString() : defaultText;
}

std::vector<std::string> QtPromptService::openFiles(const std::string& filter, bool multiple) {
    // The platform's filter text "Name|*.a;*.b" becomes Qt's "Name (*.a *.b)".
    QString f = q(filter);
    QStringList parts = f.split('|');
    QStringList qtFilters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        qtFilters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    const QString joined = qtFilters.join(";;");
    std::vector<std::string> out;
    if (multiple) {
        for (const auto& name : QFileDialog::getOpenFileNames(owner(), {}, {}, joined))
            out.push_back(name.toStdString());
    } else {
        QString name = QFileDialog::getOpenFileName(owner(), {}, {}, joined);
        if (!name.isEmpty()) out.push_back(name.toStdString());
    }
    return out;
}

QString ShownTitle(const QWidget& window) {
    // Qt hands the window manager the title followed by the application's
    // display name, unless the title already ends with it.
    const QString title = window.windowTitle();
    const QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty() || title.endsWith(name)) return title.isEmpty() ? name : title;
    return title.isEmpty() ? name : title + QStringLiteral(" \u2014 ") + name;
}

int TitleFittingWidth(const QWidget& dialog) {
    // The window manager's title font is unknown: room for the title in a
    // somewhat larger font than the dialog's, plus the frame's buttons.
    const QFontMetrics fm(dialog.font());
    return fm.horizontalAdvance(ShownTitle(dialog)) * 3 / 2 + 120;
}

void FitTitle(QWidget& dialog) {
    const int width = TitleFittingWidth(dialog);
    if (dialog.minimumWidth() < width) dialog.setMinimumWidth(width);
    if (dialog.width() < width) dialog.resize(width, dialog.height());
}

void ShowControlTip(QWidget* control, int, int icon, const QString& text, const QString& title, unsigned backColor,
                    unsigned textColor) {
    // One tip per process, as the platform's tooltip window is.
    static QPointer<QWidget> current;
    if (control && control == current) return;
    current = control;
    QToolTip::hideText();
    if (!control) return;
    if (icon < 0 || icon > 3) icon = 0;
    QString tip = text;
    if (!title.isEmpty()) tip = "<b>" + title.left(255).toHtmlEscaped() + "</b><br>" + text.toHtmlEscaped();
    if (backColor != 0 || textColor != 0) {
        QPalette pal = QToolTip::palette();
        // Colours arrive as 0x00BBGGRR.
        auto toColor = [](unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
        if (backColor) pal.setColor(QPalette::ToolTipBase, toColor(backColor));
        if (textColor) pal.setColor(QPalette::ToolTipText, toColor(textColor));
        QToolTip::setPalette(pal);
    }
    QToolTip::showText(control->mapToGlobal(control->rect().center()), tip, control, control->rect());
}

}  // namespace dokarscan::platform::ui
