#include "platform/ui/QtPromptService.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolTip>

#include "platform/ui/QtTranslations.h"

namespace dokarscan::platform::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A box is titled after the window it belongs to, so the operator sees which
// window asks; a window without a title gives the application's name.
QString captionOf(const QWidget* owner) {
    const QWidget* window = owner ? owner->window() : nullptr;
    const QString title = window ? window->windowTitle() : QString();
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

int execBox(QMessageBox& box) {
    FitTitle(box);
    return box.exec();
}

}  // namespace

QtPromptService::QtPromptService(QWidget* parent) : parent_(parent) { InstallQtTranslations(); }

QWidget* PromptOwner(QWidget* control) {
    // A dialog of the control may be open over its window: a box owned by the
    // window would open beneath the dialog, which then waits for a box it hides.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return control ? control->window() : nullptr;
}

QWidget* QtPromptService::owner() const { return PromptOwner(parent_); }

void QtPromptService::showMessage(const std::string& text) {
    QWidget* o = owner();
    QMessageBox box(QMessageBox::Information, captionOf(o), q(text), QMessageBox::Ok, o);
    execBox(box);
}

// Enter answers the first button (Yes), as the confirmations expect.
PromptService::Answer QtPromptService::confirm(const std::string& text) {
    QWidget* o = owner();
    QMessageBox box(QMessageBox::Question, captionOf(o), q(text), QMessageBox::Yes | QMessageBox::Cancel, o);
    box.setDefaultButton(QMessageBox::Yes);
    return execBox(box) == QMessageBox::Yes ? Answer::Yes : Answer::Cancel;
}

PromptService::Answer QtPromptService::confirmWithoutIcon(const std::string& text) {
    QWidget* o = owner();
    QMessageBox box(QMessageBox::NoIcon, captionOf(o), q(text), QMessageBox::Yes | QMessageBox::Cancel, o);
    box.setDefaultButton(QMessageBox::Yes);
    return execBox(box) == QMessageBox::Yes ? Answer::Yes : Answer::Cancel;
}

std::string QtPromptService::inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultText) {
    QString value = q(defaultText);
    return InputQuery(parent_, q(caption), q(prompt), value) ? value.toStdString() : defaultText;
}

bool InputQuery(QWidget* control, const QString& caption, const QString& prompt, QString& value) {
    QInputDialog dialog(PromptOwner(control));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    FitTitle(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.textValue();
    return true;
}

bool ChooseItem(QWidget* control, const QString& caption, const QString& label, const QStringList& items,
                QString& chosen) {
    QInputDialog dialog(PromptOwner(control));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    FitTitle(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    chosen = dialog.textValue();
    return true;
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
    // Message and input boxes set their own size from their contents, whatever
    // width they were given: the room is asked of the contents. A message box
    // has its layout from the start; an input box makes its layout only when
    // shown, so its label and input fields are widened instead.
    if (qobject_cast<QMessageBox*>(&dialog)) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                          grid->columnCount());
            return;
        }
    }
    if (qobject_cast<QInputDialog*>(&dialog)) {
        for (QWidget* w : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
                w->setMinimumWidth(width);
        return;
    }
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
