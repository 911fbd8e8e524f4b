#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/types.h>
#include <thread>

namespace tolvik {

// A thread object that is created without running, started once, asked to
// end through its terminate flag, and waited for. The owner frees it after
// WaitFor has returned. A derived class whose Execute uses its own members
// must end the thread in its own destructor: this base only joins.
class TThread {
public:
    TThread() = default;
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    TThread(TThread&&) = delete;
    TThread& operator=(TThread&&) = delete;

    // Runs Execute on a new thread. Returns once the thread exists, so that
    // Handle can be given to the scheduler at once. Only the first call counts.
    void Start();
    void Terminate();
    bool Terminated() const { return TerminateFlag.load(); }
    // Blocks without time-out until Execute has returned.
    void WaitFor();
    // The thread's id (CallingThreadId), for the scheduler calls; 0 before Start.
    pid_t Handle() const { return Tid; }

protected:
    virtual void Execute() = 0;
    // Called after the terminate flag is set, from the terminating thread:
    // lets a thread that is blocked wake up to see the flag.
    virtual void TerminatedSet() {}

private:
    std::thread Thread;
    std::atomic<bool> TerminateFlag{false};
    std::mutex StartMutex;
    std::condition_variable StartSeen;
    pid_t Tid = 0;
    bool StartCalled = false;
};

// The calling thread's id as the system's scheduler calls take it: the
// kernel thread id on Linux, the thread identifier on Windows.
pid_t CallingThreadId();

} // namespace tolvik
