/*
 * Builds a byte block at compile time holding marker bytes followed by the program's four version
 * numbers, packed two to a 32-bit word, and exposes it as a span. On Linux it also finds where
 * that block sits in the program's file by walking the loaded segments. The numbers come from
 * macros in VersionStamp.h. ByteOf writes each word least significant byte first whatever the
 * host's byte order, so the layout is the same everywhere.
 */
#include "Version.h"

#include "VersionStamp.h"

#if defined(__linux__)
#include <link.h>
#endif

namespace {

constexpr std::uint32_t Major = KRV_VERSION_MAJOR;
constexpr std::uint32_t Minor = KRV_VERSION_MINOR;
constexpr std::uint32_t Release = KRV_VERSION_RELEASE;
constexpr std::uint32_t Build = KRV_VERSION_BUILD;
// Each number must fit in a 16-bit half; a larger Minor or Build would spill into the half holding
// Major or Release.
static_assert(Major <= 0xFFFF && Minor <= 0xFFFF && Release <= 0xFFFF && Build <= 0xFFFF,
              "each version number must fit a 16-bit word");

// For example, version 1.2.3 build 4 gives 0x00010002 and 0x00030004, stored as 02 00 01 00 then
// 04 00 03 00.
constexpr std::uint32_t MostSignificant = Major << 16 | Minor;
constexpr std::uint32_t LeastSignificant = Release << 16 | Build;

constexpr std::uint8_t ByteOf(std::uint32_t Word, int Index) { return static_cast<std::uint8_t>(Word >> (8 * Index)); }

// Kept by the compiler even where nothing reads it, and pulled into every program that asks
// for its version through ProgramVersionBlock.
[[gnu::used]] constexpr std::uint8_t Block[VersionBlockSize] = {
    'K',
    'r',
    'v',
    'F',
    'V',
    'e',
    'r',
    '!',
    ByteOf(MostSignificant, 0),
    ByteOf(MostSignificant, 1),
    ByteOf(MostSignificant, 2),
    ByteOf(MostSignificant, 3),
    ByteOf(LeastSignificant, 0),
    ByteOf(LeastSignificant, 1),
    ByteOf(LeastSignificant, 2),
    ByteOf(LeastSignificant, 3),
};

} // namespace

std::span<const std::uint8_t, VersionBlockSize> ProgramVersionBlock() { return std::span(Block); }

std::optional<std::int64_t> ProgramVersionBlockOffset()
{
#if defined(__linux__)
    struct TSearch {
        ElfW(Addr) Address;
        std::optional<std::int64_t> Offset;
    } search{reinterpret_cast<ElfW(Addr)>(Block), {}};
    // The first object reported is the program itself; the block is linked into it.
    dl_iterate_phdr(
        [](dl_phdr_info *Info, std::size_t, void *Data) {
            auto &found = *static_cast<TSearch *>(Data);
            for (ElfW(Half) i = 0; i < Info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &segment = Info->dlpi_phdr[i];
                const ElfW(Addr) start = Info->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && found.Address >= start &&
                    found.Address + VersionBlockSize <= start + segment.p_filesz) {
                    // The runtime address minus the segment start gives the distance into the
                    // segment, and adding p_offset gives its file position. The p_filesz bound
                    // keeps the block out of a memory-only tail with no file bytes.
                    found.Offset = static_cast<std::int64_t>(found.Address - start + segment.p_offset);
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.Offset;
#else
    return std::nullopt;
#endif
}
