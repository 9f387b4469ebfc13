#pragma once

#include <string>
#include <vector>

namespace dokarscan::platform::ui {

// Every message box, input box and file dialog of the control goes through
// this interface, so that tests answer them.
class PromptService {
public:
    enum class Answer { Yes, Cancel };

    virtual ~PromptService() = default;
    // A plain information box with an OK button.
    virtual void showMessage(const std::string& text) = 0;
    // A question with Yes and Cancel.
    virtual Answer confirm(const std::string& text) = 0;
    // The same question in a box without an icon.
    virtual Answer confirmWithoutIcon(const std::string& text) { return confirm(text); }
    // An input box; Cancel gives the default text back.
    virtual std::string inputBox(const std::string& caption, const std::string& prompt,
                                 const std::string& defaultText) = 0;
    // An open-file dialog; an empty list when cancelled.
    virtual std::vector<std::string> openFiles(const std::string& filter, bool multiple) = 0;
};

// Records what was shown and answers from queues (tests).
class ScriptedPromptService : public PromptService {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    Answer confirmWithoutIcon(const std::string& text) override {
        withoutIcon.push_back(text);
        return confirm(text);
    }
    Answer confirm(const std::string& text) override {
        messages.push_back(text);
        if (confirmAnswers.empty()) return Answer::Cancel;
        auto a = confirmAnswers.front();
        confirmAnswers.erase(confirmAnswers.begin());
        return a;
    }
    std::string inputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultText) override {
        messages.push_back(caption + ": " + prompt);
        if (inputAnswers.empty()) return defaultText;
        auto a = inputAnswers.front();
        inputAnswers.erase(inputAnswers.begin());
        return a;
    }
    std::vector<std::string> openFiles(const std::string&, bool) override {
        if (fileAnswers.empty()) return {};
        auto a = fileAnswers.front();
        fileAnswers.erase(fileAnswers.begin());
        return a;
    }

    std::vector<std::string> messages;
    std::vector<std::string> withoutIcon;  // the questions asked without an icon
    std::vector<Answer> confirmAnswers;
    std::vector<std::string> inputAnswers;
    std::vector<std::vector<std::string>> fileAnswers;
};

}  // namespace dokarscan::platform::ui
