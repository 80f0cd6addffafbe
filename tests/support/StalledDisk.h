#pragma once
// A disk that stops answering while a test says so, as a frozen file system does: an SQLite
// file system of the test's own, made the default one, lets every call through to the system's
// but holds reads, writes, syncs and truncations while the disk is stalled.
namespace StalledDisk {

// Makes it the default for every connection opened from now on; once per process.
void Install();
// Holds every file access until Release, or until MaxMs have passed, so that a test of a
// window that does wait for the disk fails instead of hanging.
void Stall(int MaxMs);
void Release();
// The file accesses held at this moment.
int HoldingNow();

} // namespace StalledDisk
