#include "platform/ui/QtPromptService.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolTip>

#include "platform/ui/QtTranslations.h"

namespace dokarscan::platform::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QString caption() { return QApplication::applicationDisplayName(); }

}  // namespace

QtPromptService::QtPromptService(QWidget* parent) : parent_(parent) { InstallQtTranslations(); }

void QtPromptService::showMessage(const std::string& text) { QMessageBox::information(parent_, caption(), q(text)); }

// Enter answers the first button (Yes), as the confirmations expect.
PromptService::Answer QtPromptService::confirm(const std::string& text) {
    auto b =
        QMessageBox::question(parent_, caption(), q(text), QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
    return b == QMessageBox::Yes ? Answer::Yes : Answer::Cancel;
}

PromptService::Answer QtPromptService::confirmWithoutIcon(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, caption(), q(text), QMessageBox::Yes | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::Cancel;
}

std::string QtPromptService::inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultText) {
    QInputDialog dialog(parent_);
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
        for (const auto& name : QFileDialog::getOpenFileNames(parent_, {}, {}, joined))
            out.push_back(name.toStdString());
    } else {
        QString name = QFileDialog::getOpenFileName(parent_, {}, {}, joined);
        if (!name.isEmpty()) out.push_back(name.toStdString());
    }
    return out;
}

int TitleFittingWidth(const QWidget& dialog) {
    // The window manager's title font is unknown: room for the title in a
    // somewhat larger font than the dialog's, plus the frame's buttons.
    const QFontMetrics fm(dialog.font());
    return fm.horizontalAdvance(dialog.windowTitle()) * 3 / 2 + 120;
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
