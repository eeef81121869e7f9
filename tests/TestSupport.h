// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &Path() const { return _path; }
    std::string File(const std::string &name) const { return (_path / name).string(); }

  private:
    std::filesystem::path _path;
};

// Paths as std::filesystem takes them: UTF-16 on Windows, bytes elsewhere.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path &path);
// The same bytes as a string, for what a program printed.
std::string ReadFileText(const std::filesystem::path &path);
void WriteFileBytes(const std::filesystem::path &path, const std::vector<uint8_t> &bytes);
// Every file below the folder, by its path from there with / between folders.
std::set<std::string> FilesUnder(const std::filesystem::path &root);
// The names in the folder itself, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path &folder);
bool FileExists(const std::filesystem::path &path);

// Lower-case hex SHA-256 of a byte run, for checking decoded pixels against
// the corpus manifest.
std::string Sha256Hex(const uint8_t *data, size_t size);
