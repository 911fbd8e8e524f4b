// Starts the program as usual and saves pictures of its windows:
//   tolvik_screenshots OUTPUT-FOLDER HEX-FILE [program options, e.g. --backend sim]
// calibration.png while the start-up calibration runs, then main-window.png
// with HEX-FILE loaded, options.png and about.png, run-message.png, the
// message that ends a run of HEX-FILE (in the mode the options choose),
// verify-message.png, the message of Verify after it, and chip-view.png,
// the chip view then, and command-log.png, the command log of the session;
// then it closes the program.
#include "app/ChipView.h"
#include "app/CommandLog.h"
#include "app/Options.h"
#include "app/Startup.h"
#include "app/Unit4.h"
#include "app/Utolvik.h"
#include "app/help.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace tolvik;

// Lets events through for the given time: the window manager frames and
// the program paints.
void Settle(int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// The window as the desktop shows it, the window manager's frame and title
// bar included: taken from the screen once the window is on it.
bool Save(QWidget& window, const QString& folder, const char* name) {
    QElapsedTimer waited;
    waited.start();
    while ((window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) &&
           waited.elapsed() < 3000)
        Settle(20);
    // The frame arrives a little after the window: take the picture once
    // the screen holds all of it.
    QPixmap picture;
    for (int attempt = 0; attempt < 10; ++attempt) {
        Settle(300);
        const QRect frame = window.frameGeometry();
        picture =
            window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        if (picture.size() == frame.size() && frame.width() > window.width())
            break;
    }
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "tolvik_screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The real timer, taking the notice's picture just before it calibrates:
// the notice is on screen and painted then, and the GUI thread is about to
// be held.
class TNoticeCamera final : public TLineTimer {
public:
    TNoticeCamera(QString folder, TForm1*& form1) : Folder(std::move(folder)), Form1(form1) {}
    TClock& Clock() override { return Inner->Clock(); }
    void SetEnabled(bool enabled) override { Inner->SetEnabled(enabled); }
    void Calibrate(std::uint32_t milliseconds) override {
        if (Form1 != nullptr)
            Ok = Save(Form1->Form4(), Folder, "calibration.png");
        Inner->Calibrate(milliseconds);
    }
    static bool Ok;

private:
    std::unique_ptr<TLineTimer> Inner = MakeHighResLineTimer();
    QString Folder;
    TForm1*& Form1;
};

bool TNoticeCamera::Ok = false;

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tolvik"));
    QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER HEX-FILE [tolvik options]\n", argv[0]);
        return 2;
    }
    const QString folder = arguments.at(1);
    const std::string hexFile =
        QFile::encodeName(QDir().absoluteFilePath(arguments.at(2))).toStdString();
    arguments.remove(1, 2);

    TForm1* form1 = nullptr;
    bool ok = true;
    TAppHooks hooks;
    hooks.MakeLineTimer = [&] { return std::make_unique<TNoticeCamera>(folder, form1); };
    hooks.ChooseFile = [&] { return std::optional<std::string>(hexFile); };
    hooks.WindowCreated = [&](TForm1& window) {
        form1 = &window;
        QObject::connect(&window, &TForm1::StartupCheckFinished, &window, [&] {
            // After the held-back commands, from the event loop.
            QTimer::singleShot(0, form1, [&] {
                form1->Open1Click();
                ok = Save(*form1, folder, "main-window.png") && ok;
                form1->Options1Click();
                ok = Save(form1->Form2(), folder, "options.png") && ok;
                form1->Form2().BitBtn1Click();
                form1->Ab1Click();
                ok = Save(form1->Form3(), folder, "about.png") && ok;
                form1->Form3().BitBtn1Click();
                // A run: its closing message is taken and answered from
                // inside the message box's own loop.
                const char* boxName = "run-message.png";
                QTimer poll;
                poll.setInterval(20);
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    for (QWidget* w : QApplication::topLevelWidgets()) {
                        auto* box = qobject_cast<QMessageBox*>(w);
                        if (box != nullptr && box->isVisible()) {
                            // The first message of each command; a second
                            // one (what the chip holds) is only answered.
                            if (boxName != nullptr)
                                ok = Save(*box, folder, boxName) && ok;
                            boxName = nullptr;
                            box->button(QMessageBox::Ok)->click();
                        }
                    }
                });
                poll.start();
                form1->SpeedButton1Click();
                boxName = "verify-message.png";
                form1->Verify1Click();
                poll.stop();
                form1->ChipView1Click();
                ok = Save(form1->ChipView(), folder, "chip-view.png") && ok;
                form1->ChipView().hide();
                form1->CommandLog1->trigger();
                ok = Save(form1->CommandLog(), folder, "command-log.png") && ok;
                form1->CommandLog().hide();
                form1->close();
            });
        });
    };
    const int status = RunApplication(arguments, hooks);
    return status == 0 && ok && TNoticeCamera::Ok ? 0 : 1;
}
