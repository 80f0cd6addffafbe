#pragma once
// The frame a channel report hands to the recorder: the values as the window reads them.
#include "RecordingTypes.h"

class TKRVChannel;

// The charger's sample step, the channel's values, state and the report's flag; the recorder
// stamps the time.
TRecordedFrame RecordedFrame(const TKRVChannel &Channel, std::int32_t Flag);
