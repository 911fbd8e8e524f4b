#include "timing/Thread.h"

namespace tolvik {

TThread::~TThread() {
    WaitFor();
}

void TThread::Start() {
    if (StartCalled) {
        return;
    }
    StartCalled = true;
    Thread = std::thread([this] {
        {
            const std::lock_guard lock(StartMutex);
            Tid = CallingThreadId();
        }
        StartSeen.notify_all();
        Execute();
    });
    std::unique_lock lock(StartMutex);
    StartSeen.wait(lock, [this] { return Tid != 0; });
}

void TThread::Terminate() {
    TerminateFlag.store(true);
    TerminatedSet();
}

void TThread::WaitFor() {
    if (Thread.joinable()) {
        Thread.join();
    }
}

} // namespace tolvik
