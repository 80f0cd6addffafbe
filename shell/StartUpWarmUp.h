#pragma once
// What the first window needs from the system and not from the window, done on a thread of
// its own while the window's thread loads the platform and builds the window: the font
// configuration, the font list and Qt's picture readers. Any Qt program on Linux reads those
// on its one thread before it can paint; here they are ready, or under way, when the window
// asks. Each is done once: the window's thread waits for the font configuration before it asks
// for its first font (two threads reading it at once would both read all of it), and Qt's own
// locks keep the font list and the picture readers from being made twice.
#include <condition_variable>
#include <mutex>
#include <thread>

class TStartUpWarmUp
{
public:
    // Before the application object: starts reading the font configuration.
    TStartUpWarmUp();
    // Waits for the thread; what was not begun is not begun.
    ~TStartUpWarmUp();
    TStartUpWarmUp(const TStartUpWarmUp &) = delete;
    TStartUpWarmUp &operator=(const TStartUpWarmUp &) = delete;

    // Once the application object exists: the font list, then the picture readers.
    void ApplicationReady();
    // Before the window's first font: returns once the font configuration is read.
    void WaitForFontConfiguration();
    // Ends the thread; called while the application object still exists. Again, it does nothing.
    void Finish();

private:
    bool AwaitApplication();

    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FConfigurationRead = false;
    bool FApplicationReady = false;
    bool FFinished = false;
    std::thread FThread;
};
