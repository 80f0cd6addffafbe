/*
 * Copies a channel's current values, its index, state and the report flag into the compact frame
 * the recorder stores, stamped with the charger's sample step.
 */
#include "ChannelFrame.h"

#include "charger/KRVCharger.h"

TRecordedFrame RecordedFrame(const TKRVChannel &Channel, std::int32_t Flag)
{
    TRecordedFrame frame;
    frame.Step = Channel.GetCharger()->SampleCount();
    frame.MilliVolts = Channel.GetValue(vtUnLoadVoltage);
    frame.MilliAmps = Channel.GetValue(vtCurrent);
    frame.Minutes = Channel.GetValue(vtWorkingTime);
    frame.MilliAmpHours = Channel.GetValue(vtCapacity);
    frame.Temperature = Channel.GetValue(vtTemperature);
    frame.Channel = static_cast<std::uint8_t>(Channel.Index());
    frame.State = static_cast<std::uint8_t>(Channel.State);
    frame.Flag = static_cast<std::uint8_t>(Flag);
    return frame;
}
