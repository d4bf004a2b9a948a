#pragma once

#include <cstddef>

// How many descriptors the network mode may hold open at once.
namespace tagpush::net {

/// The descriptors kept free for what runs beside the queries: a print's connection and its
/// label file, and a name lookup under way (the resolver's files and socket), with room to spare.
inline constexpr size_t kKeptForPrint = 10;

/// How many more descriptors this process may open now: its limit (RLIMIT_NOFILE) less those
/// open.
size_t descriptors_free();

/// How many query connections may be open at once: `most`, or fewer where the descriptors free,
/// less kKeptForPrint, do not allow as many; at least one.
size_t query_window(size_t most);

}  // namespace tagpush::net
