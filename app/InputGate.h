#pragma once

#include <QObject>

#include <functional>

class QEvent;
class QWidget;

namespace tolvik {

// Drops keyboard, mouse and other user input to every window of the
// program for as long as it exists; everything else passes. Esc, and a
// press on the stop button when one is given, call onStop instead.
class TInputGate final : public QObject {
public:
    explicit TInputGate(QWidget* stopButton = nullptr, std::function<void()> onStop = {});
    ~TInputGate() override;
    TInputGate(const TInputGate&) = delete;
    TInputGate& operator=(const TInputGate&) = delete;

    // Open, every input passes: a question asked inside the pass is answered.
    void SetOpen(bool open) { Open = open; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool AsksToStop(QObject* watched, QEvent* event) const;
    // The menu bar and its menus stay in use: Stop and Exit are reached there.
    static bool ForMenus(QObject* watched, QEvent* event);

    QWidget* StopButton;
    bool Open = false;
    std::function<void()> OnStop;
};

} // namespace tolvik
