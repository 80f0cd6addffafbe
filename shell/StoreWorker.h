#pragma once
// The recordings store away from the window's thread. Listing, loading, deleting and marking
// recordings wait for the disk (a slow or frozen file system, another copy's long write), and
// the window must not: a thread of its own owns a store, with its own connection, and runs the
// jobs handed to it one after another in the order they came. Each answer is queued back to
// the thread that made the worker, and dropped when the object it was asked for is gone.
#include "recordings/RecordingStore.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

class TStoreWorker
{
public:
    // Takes over a store that is open.
    explicit TStoreWorker(std::unique_ptr<TRecordingStore> Store);
    // Drops the jobs not yet begun and waits for the one under way.
    ~TStoreWorker();
    TStoreWorker(const TStoreWorker &) = delete;
    TStoreWorker &operator=(const TStoreWorker &) = delete;

    const TStoreOpening &Opening() const { return FOpening; }

    // Runs Job(store) on the store's thread, then Done(result) on the owner's thread if Context
    // still lives.
    template <typename TJob, typename TDone> void Run(TJob Job, QObject *Context, TDone Done)
    {
        using TResult = std::invoke_result_t<TJob &, TRecordingStore &>;
        Post([this, Job = std::move(Job), Context = QPointer<QObject>(Context),
              Done = std::move(Done)](TRecordingStore &Store) mutable {
            // Shared, so that a loaded recording is never copied on its way.
            auto result = std::make_shared<TResult>(Job(Store));
            Answer([Context, Done, result] {
                if (Context)
                    Done(std::move(*result));
            });
        });
    }
    // Runs Job on the store's thread; nothing comes back.
    void Post(std::function<void(TRecordingStore &)> Job);

private:
    void Answer(std::function<void()> Call);
    void Loop();

    std::unique_ptr<TRecordingStore> FStore; // the worker thread's alone once it runs
    const TStoreOpening FOpening;
    QObject FReceiver; // lives on the owner's thread; answers are queued to it
    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::function<void(TRecordingStore &)>> FJobs; // guarded by FMutex
    bool FStop = false;                                       // guarded by FMutex
    std::thread FThread;
};
