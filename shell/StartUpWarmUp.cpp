#include "StartUpWarmUp.h"

#include "settings/Constant.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImageReader>

#if defined(KRV_FONTCONFIG) && !defined(_WIN32)
#include <fontconfig/fontconfig.h>
#define KRV_READ_FONT_CONFIGURATION
#endif

namespace {

void ReadFontConfiguration()
{
#ifdef KRV_READ_FONT_CONFIGURATION
    FcInit();
#endif
}

// Qt asks every picture reader it has whether it reads PNG before it takes its own, so one
// question loads them all: the window's first icon then finds them in memory.
void LoadPictureReaders()
{
    QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    QBuffer buffer(&signature);
    QImageReader reader(&buffer, "png");
    reader.canRead();
}

} // namespace

TStartUpWarmUp::TStartUpWarmUp()
{
    FThread = std::thread([this] {
        ReadFontConfiguration();
        {
            const std::lock_guard lock(FMutex);
            FConfigurationRead = true;
        }
        FChanged.notify_all();
        if (!AwaitApplication())
            return;
        // The window's font asks for the font list first.
        DialogFont();
        LoadPictureReaders();
    });
}

TStartUpWarmUp::~TStartUpWarmUp() { Finish(); }

void TStartUpWarmUp::ApplicationReady()
{
    {
        const std::lock_guard lock(FMutex);
        if (FFinished)
            return;
        FApplicationReady = true;
    }
    FChanged.notify_all();
}

void TStartUpWarmUp::WaitForFontConfiguration()
{
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return FConfigurationRead; });
}

void TStartUpWarmUp::Finish()
{
    {
        const std::lock_guard lock(FMutex);
        FFinished = true;
    }
    FChanged.notify_all();
    if (FThread.joinable())
        FThread.join();
}

bool TStartUpWarmUp::AwaitApplication()
{
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return FApplicationReady || FFinished; });
    return FApplicationReady;
}
