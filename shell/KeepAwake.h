#pragma once
// Keeps the computer awake while the port is open and a channel charges, as long as the user
// allows it: a charge left alone must not be cut off by the computer going to sleep.
#include "SleepInhibitor.h"

#include <functional>
#include <memory>

class TKRVCharger;

class TKeepAwake
{
public:
    // Changed hears where the lock stands, as the desktop's services answer.
    TKeepAwake(TKRVCharger &Charger, std::unique_ptr<TSleepInhibitor> Inhibitor,
               std::function<void(TSleepLock)> Changed);
    // Gives the lock back at program end, telling no one.
    ~TKeepAwake();
    TKeepAwake(const TKeepAwake &) = delete;
    TKeepAwake &operator=(const TKeepAwake &) = delete;

    void SetEnabled(bool Enabled);
    // Wants the lock or no longer after a change of the port or of a channel's state.
    void Refresh();
    TSleepLock State() const { return FInhibitor->State(); }

private:
    bool Wanted() const;

    TKRVCharger &FCharger;
    std::unique_ptr<TSleepInhibitor> FInhibitor;
    bool FEnabled = true;
};
