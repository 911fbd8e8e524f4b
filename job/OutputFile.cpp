#include "job/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tolvik {
namespace {

// The file a path ends at once every symbolic link on the way is followed,
// even one whose target does not exist yet (it is then created).
fs::path Resolved(const fs::path& given) {
    fs::path path = given;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(path, ec); ++hops) {
        const fs::path next = fs::read_symlink(path, ec);
        if (ec)
            break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

std::FILE* OpenTemporary(const fs::path& target, std::string& temp) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string stem = "." + target.filename().string() + ".tolvik-";
#ifdef _WIN32
    static unsigned counter = 0;
    temp = (dir / (stem + std::to_string(_getpid()) + "-" + std::to_string(++counter))).string();
    return std::fopen(temp.c_str(), "wb");
#else
    std::string pattern = (dir / (stem + "XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return nullptr;
    temp = pattern;
    // mkstemp makes the file private; a new output file gets the mode any
    // other new file of the user's would.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
        const int error = errno;
        close(fd);
        std::remove(temp.c_str());
        errno = error;
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        std::remove(temp.c_str());
        errno = error;
    }
    return file;
#endif
}

} // namespace

TOutputFile::TOutputFile(std::string path, TOutputKind kind) : Given(std::move(path)), Kind(kind) {}

TOutputFile::~TOutputFile() {
    Discard();
}

void TOutputFile::Discard() {
    if (File != nullptr && !ToStdout)
        std::fclose(File);
    File = nullptr;
    if (!Temp.empty() && !Committed) {
        std::remove(Temp.c_str());
        Temp.clear();
    }
}

void TOutputFile::Fail(int error) {
    if (FirstError == 0)
        FirstError = error != 0 ? error : EIO;
}

std::string TOutputFile::Open() {
    if (Given == "-") {
        ToStdout = true;
        File = stdout;
        return {};
    }
    const fs::path target = Resolved(Given);
    Target = target.string();
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (fs::is_directory(status))
        return std::strerror(EISDIR);
#ifndef _WIN32
    // Renaming over a file would replace one the user may not write.
    if (fs::exists(status) && access(Target.c_str(), W_OK) != 0)
        return std::strerror(errno);
#endif
    errno = 0;
    if ((fs::exists(status) && !fs::is_regular_file(status)) || Kind == TOutputKind::Growing) {
        // A device or a pipe: there is nothing to rename over.
        File = std::fopen(Target.c_str(), "wb");
    } else {
        File = OpenTemporary(target, Temp);
        if (File != nullptr && fs::exists(status))
            fs::permissions(Temp, status.permissions(), fs::perm_options::replace, ec);
    }
    if (File == nullptr)
        return std::strerror(errno != 0 ? errno : EIO);
    return {};
}

void TOutputFile::Write(std::string_view text) {
    if (File == nullptr || FirstError != 0 || text.empty())
        return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), File) != text.size())
        Fail(errno);
}

TOutputFile::TBuffer::int_type TOutputFile::TBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    Owner.Write(std::string_view(&ch, 1));
    return c;
}

std::streamsize TOutputFile::TBuffer::xsputn(const char* s, std::streamsize n) {
    Owner.Write(std::string_view(s, static_cast<std::size_t>(n)));
    return n;
}

std::string TOutputFile::Commit() {
    if (File == nullptr)
        return std::strerror(FirstError != 0 ? FirstError : EBADF);
    errno = 0;
    if (std::fflush(File) != 0)
        Fail(errno);
    if (ToStdout) {
        if (std::ferror(File) != 0)
            Fail(errno);
        File = nullptr;
    } else {
#ifndef _WIN32
        // Some file systems report a full disk only when the data goes out.
        if (!Temp.empty() && FirstError == 0 && fsync(fileno(File)) != 0)
            Fail(errno);
#endif
        errno = 0;
        if (std::fclose(File) != 0)
            Fail(errno);
        File = nullptr;
    }
    if (FirstError == 0 && !Temp.empty()) {
        std::error_code ec;
        fs::rename(Temp, Target, ec); // replaces the old file on every system
        if (ec) {
            Fail(EIO);
            RenameError = ec.message();
        } else
            Committed = true;
    }
    if (FirstError != 0) {
        Discard();
        return RenameError.empty() ? std::strerror(FirstError) : RenameError;
    }
    Committed = true;
    return {};
}

std::string WriteOutputFile(const std::string& path, std::string_view text) {
    TOutputFile file(path);
    if (std::string error = file.Open(); !error.empty())
        return error;
    file.Write(text);
    return file.Commit();
}

} // namespace tolvik
