/*
 * Puts an SQLite file system in front of the default one that can freeze file access on demand.
 * Install copies the default file system, replaces only its open call and registers the copy as
 * the new default. Open lets the system open each file, then swaps the file's method table for a
 * copy whose read, write, truncate, sync and fetch first wait through Held. Stall sets a deadline,
 * Release clears it, and HoldingNow counts the calls waiting at that moment.
 */
#include "StalledDisk.h"

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

// Every held call compares the current steady-clock time against this deadline.
std::atomic<std::int64_t> StalledUntilMs{0};
std::atomic<int> Holding{0};
sqlite3_vfs *System = nullptr;
sqlite3_vfs Stalling;
// The system's tables of file methods (one for database files, one for their logs), each with
// a copy whose reads and writes wait standing in for it.
struct TMethods {
    const sqlite3_io_methods *System = nullptr;
    sqlite3_io_methods Stalling{};
};
// Each distinct system method table gets one slot; a fifth distinct table finds no slot, and its
// files keep the system's methods unwrapped.
std::array<TMethods, 4> Tables;
std::mutex TablesMutex;

const sqlite3_io_methods &SystemMethods(sqlite3_file *File)
{
    // This works because pMethods points at the Stalling member of a Tables entry, so stepping
    // back by its offset finds the entry and its system table.
    const auto *stalling = reinterpret_cast<const char *>(File->pMethods);
    return *reinterpret_cast<const TMethods *>(stalling - offsetof(TMethods, Stalling))->System;
}

std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void WaitWhileStalled()
{
    if (NowMs() >= StalledUntilMs.load())
        return;
    ++Holding;
    // Polling every 5 ms means a Release takes effect within about 5 ms; with Stall(1000), a read
    // waits at most about a second.
    while (NowMs() < StalledUntilMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --Holding;
}

// A file method that waits while the disk is stalled, then calls the system's own.
template <auto Method, typename... TArgs> int Held(sqlite3_file *File, TArgs... Args)
{
    WaitWhileStalled();
    return (SystemMethods(File).*Method)(File, Args...);
}

int Open(sqlite3_vfs *, sqlite3_filename Name, sqlite3_file *File, int Flags, int *OutFlags)
{
    const int code = System->xOpen(System, Name, File, Flags, OutFlags);
    // A failed open that left no methods has nothing to wrap.
    if (File->pMethods == nullptr)
        return code;
    // Files can be opened from several threads at once, and the slots are shared.
    const std::lock_guard lock(TablesMutex);
    for (TMethods &table : Tables) {
        // An empty slot takes the new table and then matches it in the test below.
        if (table.System == nullptr) {
            table.System = File->pMethods;
            table.Stalling = *File->pMethods;
            table.Stalling.xRead = Held<&sqlite3_io_methods::xRead>;
            table.Stalling.xWrite = Held<&sqlite3_io_methods::xWrite>;
            table.Stalling.xTruncate = Held<&sqlite3_io_methods::xTruncate>;
            table.Stalling.xSync = Held<&sqlite3_io_methods::xSync>;
            table.Stalling.xFetch = Held<&sqlite3_io_methods::xFetch>;
        }
        if (table.System == File->pMethods) {
            File->pMethods = &table.Stalling;
            break;
        }
    }
    return code;
}

} // namespace

namespace StalledDisk {

void Install()
{
    // Later calls do nothing, so the system file system is never replaced by the stalling one.
    if (System)
        return;
    System = sqlite3_vfs_find(nullptr);
    Stalling = *System;
    Stalling.pNext = nullptr;
    Stalling.zName = "stalled-disk";
    Stalling.xOpen = Open;
    // The copy keeps the system's sizes and other calls; the 1 makes it the default.
    sqlite3_vfs_register(&Stalling, 1);
}

void Stall(int MaxMs) { StalledUntilMs = NowMs() + MaxMs; }

void Release() { StalledUntilMs = 0; }

int HoldingNow() { return Holding.load(); }

} // namespace StalledDisk
