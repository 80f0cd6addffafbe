#pragma once
// The program's pictures by number where more than one place uses them: the icons
// (":/icons/<n>", loaded in order into the window's icon list) and the data pictures
// (":/data/<n>").

// The status bar's icons.
enum TIconNumber : int {
    inPortState = 6,    // the port panel: closed, or open and receiving
    inPortNoData = 7,   // the watchdog expired, or the adapter is awaited
    inTotalFrames = 8,  // the frame count panel
    inLostFrames = 9,   // the lost frame count panel
    inPortFailed = 21,  // the last open failed
    inDataWaiting = 23, // bytes arrived and wait for decoding
    inDataDecoded = 24, // a decoding step ended
    inPortChecking = 25 // the frame timing is being checked
};

enum TDataPicture : int { dpLogo = 0, dpBatteryIdle = 1, dpBatteryCharging = 2 };
