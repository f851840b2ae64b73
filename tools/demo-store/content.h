#pragma once
// Deterministic content of generated files. Any byte can be computed from its offset alone, so a
// file of several GiB needs no disk space and a range can be served (or checked by a test) without
// producing what comes before it. Header-only: the test support library checks downloads with it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace demostore {

// Seed of a generated file: FNV-1a of its file name, so two files differ and a test can recompute
// the bytes knowing only the name.
inline std::uint64_t ContentSeed(std::string_view fileName) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : fileName) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

inline std::uint64_t MixBlock(std::uint64_t seed, std::uint64_t block) {
  std::uint64_t z = seed + (block + 1) * 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Fills out[0, length) with the bytes at [offset, offset + length) of the generated content.
inline void GenerateContent(std::uint64_t seed, std::uint64_t offset, char* out,
                            std::size_t length) {
  std::size_t written = 0;
  while (written < length) {
    const std::uint64_t position = offset + written;
    const std::uint64_t block = MixBlock(seed, position / 8);
    for (unsigned lane = static_cast<unsigned>(position % 8); lane < 8 && written < length;
         ++lane) {
      out[written++] = static_cast<char>((block >> (lane * 8)) & 0xFF);
    }
  }
}

// Seed of a later version of a generated file (the "version" fault switch): version 0 is the
// file as first published, every other version has different bytes at every block.
inline std::uint64_t VersionSeed(std::string_view fileName, std::uint64_t version) {
  const std::uint64_t seed = ContentSeed(fileName);
  return version == 0 ? seed : MixBlock(seed, ~version);
}

inline std::string GeneratedBytes(std::string_view fileName, std::uint64_t offset,
                                  std::size_t length, std::uint64_t version = 0) {
  std::string bytes(length, '\0');
  GenerateContent(VersionSeed(fileName, version), offset, bytes.data(), length);
  return bytes;
}

}  // namespace demostore
