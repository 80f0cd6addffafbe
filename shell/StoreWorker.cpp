/*
 * Owns a store on its own thread: Post queues jobs under FMutex, and Loop runs them first in,
 * first out with the lock released. Answer queues calls to FReceiver, which lives on the owner's
 * thread.
 */
#include "StoreWorker.h"

#include <QMetaObject>

TStoreWorker::TStoreWorker(std::unique_ptr<TRecordingStore> Store)
    : FStore(std::move(Store)), FOpening(FStore->Opening())
{
    // Started last, once every member the thread uses exists.
    FThread = std::thread([this] { Loop(); });
}

TStoreWorker::~TStoreWorker()
{
    {
        const std::lock_guard lock(FMutex);
        FStop = true;
        // Jobs not yet begun are dropped.
        FJobs.clear();
    }
    FWake.notify_one();
    FThread.join();
}

void TStoreWorker::Post(std::function<void(TRecordingStore &)> Job)
{
    {
        const std::lock_guard lock(FMutex);
        FJobs.push_back(std::move(Job));
    }
    FWake.notify_one();
}

void TStoreWorker::Answer(std::function<void()> Call)
{
    QMetaObject::invokeMethod(&FReceiver, std::move(Call), Qt::QueuedConnection);
}

void TStoreWorker::Loop()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FStop || !FJobs.empty(); });
        if (FStop)
            break;
        std::function<void(TRecordingStore &)> job = std::move(FJobs.front());
        FJobs.pop_front();
        // Unlocked so that Post never waits for a running job.
        lock.unlock();
        job(*FStore);
        // The job and its captures are released before relocking.
        job = nullptr;
        lock.lock();
    }
    lock.unlock();
    // Closing the last connection may write (a checkpoint): here too, not on the owner's thread.
    FStore.reset();
}
