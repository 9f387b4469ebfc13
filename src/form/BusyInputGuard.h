#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace dokarscan::form {

// While the window is busy, what the operator does to it (clicks, keys,
// wheel, shortcuts) is discarded: never delivered then, never replayed once
// the work is done. Other windows (the prompts of the work, the host's own)
// keep their input.
class BusyInputGuard : public QObject {
public:
    // `drain` lets the pending events run (the window's own event processing).
    BusyInputGuard(QWidget& window, std::function<void()> drain);
    ~BusyInputGuard() override;
    BusyInputGuard(const BusyInputGuard&) = delete;
    BusyInputGuard& operator=(const BusyInputGuard&) = delete;

    // From now on input to the window is discarded; again while held: nothing.
    void hold();
    // Discards what was done to the window meanwhile and is still waiting in
    // the queues, then lets input in again.
    void release();
    bool held() const { return held_; }

    // Whether the event is the operator's input (mouse, keys, wheel, touch,
    // tablet, shortcuts, context menu).
    static bool isUserInput(const QEvent& e);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool aimsAtWindow(QObject* receiver) const;

    QPointer<QWidget> window_;
    std::function<void()> drain_;
    bool held_ = false;
};

}  // namespace dokarscan::form
