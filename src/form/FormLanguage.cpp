#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>
#include <map>

#include "form/TLN_DOKARScanX.h"
#include "platform/ui/QtPromptService.h"
#include "support/IniFile.h"
#include "support/MessageLookup.h"
#include "support/StringHelpers.h"
#include "ui_LN_DOKARScanX.h"

namespace dokarscan::form {

namespace {

// One section of the language file, read once; keys ignore ASCII case and the
// first occurrence wins, as profile reads do.
class LanguageSection {
public:
    LanguageSection(const std::filesystem::path& file, const std::string& section) {
        if (!std::filesystem::exists(file)) return;
        for (const auto& line : support::IniFile(file).readSectionValues(section)) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            values_.emplace(support::AsciiLower(line.substr(0, eq)), line.substr(eq + 1));
        }
    }
    bool has(const std::string& key) const { return values_.count(support::AsciiLower(key)) != 0; }
    // A missing key reads empty.
    QString text(const std::string& key) const {
        auto it = values_.find(support::AsciiLower(key));
        return it == values_.end() ? QString() : QString::fromStdString(it->second);
    }

private:
    std::map<std::string, std::string> values_;
};

}  // namespace

void TLN_DOKARScanX::ApplyLanguage(QWidget* form) {
    if (!form) return;
    const auto file = s_.workDir / "Language.Lng";
    support::MsgFile = file.string();
    if (s_.props.language.empty()) s_.props.language = "zh_tw";
    support::MsgSection = s_.props.language;

    // Without a file (the server had none) the form keeps its own texts
    // instead of losing every caption.
    if (!std::filesystem::exists(file)) {
        if (form != this && form->isWindow()) platform::ui::FitTitle(*form);
        return;
    }
    const LanguageSection lang(file, s_.props.language);
    const std::string formName = form->objectName().toStdString();
    // Dialogs carry their title; the main form, embedded in the page, has none.
    // A file without a dialog's title leaves it its own, rather than a blank
    // that the window manager fills with the application's name.
    if (form != this && form->isWindow()) {
        const QString title = lang.text(formName + ".FormTitle");
        if (!title.isEmpty()) form->setWindowTitle(title);
        platform::ui::FitTitle(*form);
    }

    // The form's components in creation order: its actions first, then its widgets.
    QList<QObject*> components;
    for (QAction* a : form->findChildren<QAction*>()) components << a;
    for (QWidget* w : form->findChildren<QWidget*>()) components << w;

    for (QObject* c : components) {
        const QString kind = c->property("componentKind").toString();
        if (kind.isEmpty()) continue;
        const std::string key = formName + "." + c->objectName().toStdString();
        if (kind == "Button" || kind == "CheckBox") {
            static_cast<QAbstractButton*>(c)->setText(lang.text(key));
        } else if (kind == "Label") {
            static_cast<QLabel*>(c)->setText(lang.text(key));
        } else if (kind == "GroupBox") {
            static_cast<QGroupBox*>(c)->setTitle(lang.text(key));
        } else if (kind == "BitBtn") {
            auto* b = static_cast<QWidget*>(c);
            // A picture button says what it does only in its hint: without an
            // entry it keeps its own.
            if (lang.has(key)) b->setToolTip(lang.text(key));
            b->removeEventFilter(this);
            b->installEventFilter(this);  // mouse enter shows the hint at once
        } else if (kind == "MenuItem") {
            if (lang.has(key)) static_cast<QAction*>(c)->setText(lang.text(key));
        } else if (kind == "MenuSpeedButton") {
            static_cast<QWidget*>(c)->setToolTip(lang.text(key));
        } else if (kind == "ListView") {
            auto* lv = static_cast<QTreeWidget*>(c);
            for (int n = 0; n < lv->columnCount(); ++n)
                lv->headerItem()->setText(n, lang.text(key + "_" + std::to_string(n)));
        } else if (kind == "RadioGroup") {
            auto* g = static_cast<QGroupBox*>(c);
            g->setTitle(lang.text(key));
            int n = 0;
            for (QRadioButton* r : g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
                r->setText(lang.text(key + "_" + std::to_string(n++)));
        }
    }
}

void TLN_DOKARScanX::BitBtnMouseEnter(QWidget* button) {
    platform::ui::ShowControlTip(button, 0, 0, button->toolTip());
}

}  // namespace dokarscan::form
