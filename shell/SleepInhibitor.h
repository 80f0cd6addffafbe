#pragma once
// A lock that keeps the computer from going to sleep, taken through whatever the desktop offers.
// Asking never waits on the window's thread: answers come later, through Changed.
#include "display/SleepLock.h"

#include <QString>

#include <functional>
#include <memory>

class TSleepInhibitor
{
public:
    // Gives back what is held: the lock is on its way to the service when this returns.
    virtual ~TSleepInhibitor() = default;
    // Asks for the lock, naming the reason, while Wanted; gives it back once not. A lock
    // granted after it stopped being wanted is given back as it arrives.
    virtual void SetWanted(bool Wanted, const QString &Why) = 0;
    virtual TSleepLock State() const = 0;
    // Hears each change of State, on the window's thread; never from the destructor.
    std::function<void(TSleepLock)> Changed;
};

// logind on the system bus, else the screen saver service on the session bus; on Windows the
// thread's execution state.
std::unique_ptr<TSleepInhibitor> MakeSleepInhibitor();
