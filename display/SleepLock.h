#pragma once
// How the lock that keeps the computer awake stands: the keep-awake lock reports it, the port
// panel's hint says it.
#include <cstdint>

enum class TSleepLock : std::uint8_t {
    slNotWanted, // the option is off, the port closed, or no channel charges
    slAsking,    // wanted; the desktop's services have not answered yet
    slHeld,
    slUnavailable // wanted, but nothing on the computer grants it now
};
using enum TSleepLock;
