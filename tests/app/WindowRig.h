#pragma once

// What the window tests share: a line timer on virtual time and a catcher
// that answers message boxes.
#include "app/LineTimer.h"
#include "record/Trace.h"
#include "timing/Clock.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace tolvik::test {

// The line timer as the high-resolution timer behaves, on virtual time:
// waits pass no time until it is enabled; calibrating takes none either.
class TVirtualLineTimer final : public TLineTimer, public TClock {
public:
    explicit TVirtualLineTimer(TVirtualClock& clock, std::ostream* trace = nullptr)
        : Virtual(clock) {
        if (trace != nullptr)
            Tracing = std::make_unique<TTracingClock>(Virtual, *trace);
    }
    TClock& Clock() override { return *this; }
    void SetEnabled(bool enabled) override { Enabled = enabled; }
    void Calibrate(std::uint32_t milliseconds) override {
        Calibrations.push_back(milliseconds);
        EnabledWhenCalibrating = Enabled;
        if (OnCalibrate)
            OnCalibrate();
    }
    void WaitMicroseconds(std::uint32_t us) override {
        if (!Enabled)
            return;
        if (Tracing)
            Tracing->WaitMicroseconds(us);
        else
            Virtual.WaitMicroseconds(us);
    }
    std::int64_t NowNanoseconds() override { return Virtual.NowNanoseconds(); }

    bool Enabled = false;
    bool EnabledWhenCalibrating = false;
    std::vector<std::uint32_t> Calibrations;
    std::function<void()> OnCalibrate;

private:
    TVirtualClock& Virtual;
    std::unique_ptr<TTracingClock> Tracing;
};

// Answers message boxes: each one that appears is read and closed with OK.
class TMessageCatcher final : public QObject {
public:
    TMessageCatcher() {
        Poll.setInterval(5);
        QObject::connect(&Poll, &QTimer::timeout, this, [this] { Look(); });
        Poll.start();
    }
    QStringList Texts;
    QStringList Details;
    // Called with each box before it is answered: what else is on screen.
    std::function<void(QMessageBox&)> OnBox;
    bool OkOnly = true; // every box had one button, OK
    // A box with details: they are opened first, then the box is answered
    // with Enter on the details button, as a user would after clicking it.
    bool EnterWasOk = true;

private:
    void Look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr || !box->isVisible())
                continue;
            Texts << box->text();
            Details << box->detailedText();
            if (OnBox)
                OnBox(*box);
            OkOnly = OkOnly && box->standardButtons() == QMessageBox::Ok;
            if (!box->detailedText().isEmpty() && AnswerWithEnter(*box))
                continue;
            box->button(QMessageBox::Ok)->click();
        }
    }
    bool AnswerWithEnter(QMessageBox& box) {
        for (QPushButton* details : box.findChildren<QPushButton*>()) {
            if (box.buttonRole(details) != QMessageBox::ActionRole)
                continue;
            details->setFocus();
            details->click();
            QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Return);
            EnterWasOk = EnterWasOk && !box.isVisible();
            return !box.isVisible();
        }
        EnterWasOk = false;
        return false;
    }
    QTimer Poll;
};

} // namespace tolvik::test
