#pragma once
// One way to fail inside the library: a call that can fail returns a
// Result, its value or a Failure (a code and the text that tells the user
// what is wrong). The discs, their images and the sources fail so; the
// exports' codes and a conversion's file failure travel in the call's
// context (sevrin/CallContext.h).
//
//   sevrin::Result<std::unique_ptr<CDiscImage>> disc = CDiscImage::Open(path);
//   if (!disc) { report(disc.Error().message); return; }
//   use(**disc);
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace sevrin {

namespace disc {

// Why a disc, an image or a source cannot be read.
enum class DiscError {
    kNone,
    kCannotOpen,      // the path itself cannot be reached
    kNotDisc,         // neither an image nor a drive
    kUnreadableImage, // a drive libcdio cannot open, an image that cannot be read
    kMalformedSheet,  // the sheet or table of an image says nothing readable
    kSheetTooLarge,   // a sheet far larger than any real one
    kMissingFile,     // the sheet names a data file that is not there
    kNotRegularFile,  // a folder, device or FIFO where a data file should be
    kImageTooShort,   // a track lies past the end of its data file
    kNoMode2Track,    // no Mode 2 track after the first
    kNoSuchEntry,     // a disc that has no such track or segment item
};

} // namespace disc

struct Failure {
    disc::DiscError code = disc::DiscError::kNone;
    // Names the file concerned; safe to show (sevrin/Escape.h).
    std::string message;

    // For a parser that fails as it reads: records why, and gives false to
    // return.
    bool Fail(disc::DiscError why, std::string what) {
        code = why;
        message = std::move(what);
        return false;
    }
};

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : failure_(std::move(failure)) {}

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    // For a result that is a pointer, the pointer itself: listing->entries.
    auto operator->() {
        if constexpr (std::is_pointer_v<T>)
            return *value_;
        else
            return &*value_;
    }
    auto operator->() const {
        if constexpr (std::is_pointer_v<T>)
            return *value_;
        else
            return &*value_;
    }
    // Why it failed; code kNone and no message when it did not.
    const Failure& Error() const { return failure_; }

private:
    std::optional<T> value_;
    Failure failure_;
};

// A result without a value: success, or why not.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)), failed_(true) {}

    explicit operator bool() const { return !failed_; }
    const Failure& Error() const { return failure_; }

private:
    Failure failure_;
    bool failed_ = false;
};

} // namespace sevrin
