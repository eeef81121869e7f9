// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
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

// A path from UTF-8 text, which is what the tests' strings hold (the build's
// folders among them): on Windows a narrow string would otherwise go through
// the C library's code page, which mangles every letter beyond ASCII.
std::filesystem::path Utf8Path(const std::string &text);

// A file's name as a test has it: a std::filesystem::path, or UTF-8 text.
struct FilePath {
    std::filesystem::path path;
    FilePath(std::filesystem::path p) : path(std::move(p)) {}
    FilePath(const std::string &utf8) : path(Utf8Path(utf8)) {}
    FilePath(const char *utf8) : path(Utf8Path(utf8)) {}
    operator const std::filesystem::path &() const { return path; }
};

std::vector<uint8_t> ReadFileBytes(const FilePath &path);
// The same bytes as a string, for what a program printed.
std::string ReadFileText(const FilePath &path);
void WriteFileBytes(const FilePath &path, const std::vector<uint8_t> &bytes);
// Every file below the folder, by its path from there with / between folders.
std::set<std::string> FilesUnder(const FilePath &root);
// The names in the folder itself, sorted.
std::vector<std::string> FolderEntries(const FilePath &folder);
bool FileExists(const FilePath &path);

// How the program shows a name it was given (UTF-8 text) on standard
// output: Windows hands over the UTF-16 command line, so the name itself;
// POSIX arguments are bytes, each echoed as one character.
std::string EchoedName(const std::string &utf8);

// Lower-case hex SHA-256 of a byte run, for checking decoded pixels against
// the corpus manifest.
std::string Sha256Hex(const uint8_t *data, size_t size);
