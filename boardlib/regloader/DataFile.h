#pragma once
// The library names its data files the way its texts show them, with
// backslashes ("Registers\\gem_ns.dat"), relative to the current folder.
// This is the one place where such a name becomes a path to open.
#include <cstdio>
#include <memory>
#include <string>

namespace halvard {

// "Registers\\gem_ns.dat" -> "Registers/gem_ns.dat".
std::string DataFilePath(const std::string& name);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a data file by its system name for reading ("rb"); null on failure.
FilePtr OpenDataFile(const std::string& name);

} // namespace halvard
