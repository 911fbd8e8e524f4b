#pragma once

#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace tolvik {

// Every file the programmer writes goes through here, so that a failed or
// stopped command never leaves a half-written file in the old one's place.
// A regular file is written under a temporary name beside it and renamed
// over it only when every write, the flush and the close succeeded; a
// symbolic link's target is the file replaced, not the link; an existing
// file keeps its permissions. A character device or a pipe (/dev/full,
// /dev/stdout) cannot be replaced: it is written directly, its errors
// caught all the same. "-" is standard output, flushed and checked, never
// closed.
//
// A recording that grows while the command runs (a line trace, a VCD) is
// written in place instead, so that it can be watched as it grows; its
// errors are caught the same way.
enum class TOutputKind { Replaced, Growing };

class TOutputFile {
public:
    explicit TOutputFile(std::string path, TOutputKind kind = TOutputKind::Replaced);
    ~TOutputFile(); // the temporary is removed unless committed
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Empty, or the system's reason the file cannot be written ("Is a
    // directory", "Permission denied"). Nothing is replaced yet.
    std::string Open();
    void Write(std::string_view text);
    // The same writes, for a recorder that streams into an std::ostream.
    std::ostream& Stream() { return StreamOut; }
    // Empty once the file holds everything written, or the first failure's
    // reason ("No space left on device"); the old file is then as it was.
    std::string Commit();

    const std::string& Path() const { return Given; }
    bool IsOpen() const { return File != nullptr; }

private:
    class TBuffer final : public std::streambuf {
    public:
        explicit TBuffer(TOutputFile& owner) : Owner(owner) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;

    private:
        TOutputFile& Owner;
    };

    void Fail(int error);
    void Discard();

    std::string Given;  // as the user named it
    std::string Target; // the file that ends up holding the text (a link resolved)
    std::string Temp;   // empty when written directly
    std::FILE* File = nullptr;
    TOutputKind Kind;
    bool ToStdout = false;
    bool Committed = false;
    int FirstError = 0;
    std::string RenameError; // the system's words, which are not errno's on every system
    TBuffer Buffer{*this};
    std::ostream StreamOut{&Buffer};
};

// The whole text into path through a TOutputFile: empty, or the reason.
std::string WriteOutputFile(const std::string& path, std::string_view text);

} // namespace tolvik
