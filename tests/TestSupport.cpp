// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "TestSupport.h"

#include "TestPlatform.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

// Gives tests a randomly named scratch folder that lives as long as its object, whole-file reads
// and writes, folder listings and a self-contained SHA-256. Text reads go through the byte reader,
// so both see the file's bytes unconverted. For a digest, Sha256Hex cuts the data into 64-byte
// blocks and Sha256Block folds each into a running eight-word state. A file that cannot be opened
// reads as empty, while a folder that cannot be listed throws.
TempDir::TempDir()
{
    // create_directory makes a folder only where none is, so two tests never
    // share one.
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // A name already taken by a folder returns false and leads to another draw; other errors, such
    // as a missing base folder, throw at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "cubestrip-test-%08x", unsigned(random()));
        if (std::filesystem::create_directory(base / name)) {
            _path = base / name;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    // With an error code remove_all reports failure instead of throwing, which in a destructor
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

std::filesystem::path Utf8Path(const std::string &text)
{
    // The char8_t string marks the text as UTF-8; from plain char, Windows would decode it by the
    // active code page.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Where names are bytes, each byte counts as one character and is encoded as UTF-8 by itself. The
// two bytes C3 A9 thus become C3 83 C2 A9.
std::string EchoedName(const std::string &utf8)
{
    if (SystemTextIsUtf16())
        return utf8;
    std::string text;
    // Unsigned matters: as a signed char, a byte from 0x80 up would be negative and pass for
    // ASCII.
    for (unsigned char c : utf8) {
        if (c < 0x80) {
            text += char(c);
        } else {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        }
    }
    return text;
}

std::vector<uint8_t> ReadFileBytes(const FilePath &path)
{
    std::ifstream in(path.path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFileText(const FilePath &path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteFileBytes(const FilePath &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path.path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const FilePath &path)
{
    // A link whose target is gone counts as absent, and so does a path that cannot be examined.
    std::error_code ignored;
    return std::filesystem::exists(path.path, ignored);
}

namespace {
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must stay within 1 to 31, since 0 would shift by the full 32 bits, which is undefined.
uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void Sha256Block(uint32_t state[8], const uint8_t *block)
{
    uint32_t w[64];
    // Words are read big-endian whatever the machine. The casts come before the shifts because a
    // byte would otherwise promote to signed int.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 |
               uint32_t(block[4 * i + 2]) << 8 | block[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6],
             h = state[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding to the old state chains the blocks, so they must be passed in order.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}
} // namespace

std::string Sha256Hex(const uint8_t *data, size_t size)
{
    uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // Rounds down to whole blocks: 150 bytes give 128 here and leave 22 for the tail.
    size_t full = size / 64 * 64;
    for (size_t i = 0; i < full; i += 64)
        Sha256Block(state, data + i);
    uint8_t tail[128] = {};
    size_t rest = size - full;
    for (size_t i = 0; i < rest; ++i)
        tail[i] = data[full + i];
    tail[rest] = 0x80;
    // The 0x80 marker and the 8-byte length need 9 bytes, so a rest of 55 still fits one block and
    // 56 takes two.
    size_t tailSize = rest + 9 <= 64 ? 64 : 128;
    uint64_t bits = uint64_t(size) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = uint8_t(bits >> (8 * i));
    for (size_t i = 0; i < tailSize; i += 64)
        Sha256Block(state, tail + i);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // Taking the high digit first and keeping leading zeros makes the result 64 characters long.
    for (uint32_t word : state)
        for (int shift = 28; shift >= 0; shift -= 4)
            out += hex[(word >> shift) & 0xF];
    return out;
}

std::set<std::string> FilesUnder(const FilePath &root)
{
    // A link to a folder counts as a folder, so it is neither listed nor entered; a dangling link
    // is listed.
    std::set<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root.path))
        if (!entry.is_directory())
            // Lexically: relative() would follow a link to the file it names.
            files.insert(entry.path().lexically_relative(root.path).generic_string());
    return files;
}

std::vector<std::string> FolderEntries(const FilePath &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder.path))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}
