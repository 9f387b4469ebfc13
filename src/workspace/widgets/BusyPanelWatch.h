#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace dokarscan::workspace {

// Shows a busy panel, but never beside a modal window of the application (a
// message box, the print dialog): the panel steps aside while one is open and
// comes back when the last one closes, if the work is still running.
class BusyPanelWatch : public QObject {
public:
    explicit BusyPanelWatch(QWidget* panel);
    ~BusyPanelWatch() override;

    void show();
    void hide();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // A visible modal window other than `except` and the panel's own window.
    bool modalWindowOpen(const QWidget* except = nullptr) const;
    void reveal();

    QPointer<QWidget> panel_;
    bool wanted_ = false;
};

}  // namespace dokarscan::workspace
