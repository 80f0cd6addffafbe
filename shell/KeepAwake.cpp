/*
 * Ties the sleep inhibitor to the charger's state. Refresh asks Wanted, which holds only while the
 * user allows it, the port is open and any channel is csWorking. It passes that wish to the
 * inhibitor with the reason text. The Changed callback is set in the constructor and cleared in
 * the destructor.
 */
#include "KeepAwake.h"

#include "charger/ComPort.h"
#include "charger/KRVCharger.h"
#include "resources/Texts.h"

TKeepAwake::TKeepAwake(TKRVCharger &Charger, std::unique_ptr<TSleepInhibitor> Inhibitor,
                       std::function<void(TSleepLock)> Changed)
    : FCharger(Charger), FInhibitor(std::move(Inhibitor))
{
    FInhibitor->Changed = std::move(Changed);
}

// Cleared first, so that the inhibitor, ending after this, calls no one while the window is torn
// down.
TKeepAwake::~TKeepAwake() { FInhibitor->Changed = nullptr; }

void TKeepAwake::SetEnabled(bool Enabled)
{
    FEnabled = Enabled;
    Refresh();
}

bool TKeepAwake::Wanted() const
{
    if (!FEnabled || !FCharger.Port().Open())
        return false;
    const TKRVChannels &channels = FCharger.Channels();
    for (int i = 0; i < channels.Count(); ++i)
        if (channels.Items(i).State == csWorking)
            return true;
    return false;
}

void TKeepAwake::Refresh() { FInhibitor->SetWanted(Wanted(), LoadStr(TTextId::KeepAwakeReason)); }
