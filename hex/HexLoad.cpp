#include "hex/HexProgrammer.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace tolvik {

namespace {

constexpr char EndOfTextMark = 26;

// A file read as text one 8-bit character at a time, without code-page or
// line-end conversion. The text ends at the end of the file or at the first
// character 26; a read at the end yields 26 and does not fail.
class TTextReader {
public:
    explicit TTextReader(std::FILE* file) : File(file) {}

    bool AtEnd() {
        Peek();
        return Ended;
    }
    // The counting pass reads nothing from a text that starts at a line end.
    bool AtLineEnd() { return AtEnd() || Peek() == '\r'; }

    char Next() {
        const char c = Peek();
        if (!Ended)
            Ahead.reset();
        return c;
    }

    // The system's text for a failed read; empty when every read succeeded.
    const std::string& Error() const { return ReadError; }

private:
    char Peek() {
        if (Ended)
            return EndOfTextMark;
        if (!Ahead) {
            errno = 0;
            const int c = std::fgetc(File);
            if (c == EOF || c == EndOfTextMark) {
                if (c == EOF && std::ferror(File) != 0)
                    ReadError = std::strerror(errno != 0 ? errno : EIO);
                Ended = true;
                return EndOfTextMark;
            }
            Ahead = static_cast<char>(c);
        }
        return *Ahead;
    }

    std::FILE* File;
    std::optional<char> Ahead;
    bool Ended = false;
    std::string ReadError;
};

// Opens name into HexFile; the system's text on failure.
std::optional<std::string> OpenText(ProgrammerState& state, const std::string& name) {
    errno = 0;
    state.HexFile.reset(std::fopen(name.c_str(), "rb"));
    if (!state.HexFile)
        return std::string(std::strerror(errno != 0 ? errno : EIO));
    return std::nullopt;
}

// Closes HexFile; the system's text on failure.
std::optional<std::string> CloseText(ProgrammerState& state) {
    errno = 0;
    if (std::fclose(state.HexFile.release()) != 0)
        return std::string(std::strerror(errno != 0 ? errno : EIO));
    return std::nullopt;
}

} // namespace

bool THexProgrammer::LoadHexFile() {
    const std::optional<std::string> name = Services.ChooseHexFile();
    if (!name)
        return false;
    Services.SetCaption("TOLVIK - " + *name);

    // A failed load leaves nothing that a run could write: a partly copied
    // text must never reach a chip.
    auto fail = [this](TMessageKind kind, const std::string& text) {
        State.HexFile.reset();
        State.HexLast = -1;
        Loaded = false;
        Services.SetRunCommandEnabled(false);
        Services.ShowMessage(kind, text);
        return false;
    };

    // Counting pass: byte count / 2 of every record whose word address is
    // program memory of the part selected now or one of its configuration
    // words, whatever its type.
    if (auto error = OpenText(State, *name))
        return fail(TMessageKind::FileError, *error);
    std::uint16_t count = 0;
    const TPart& part = Services.SelectedPart();
    {
        TTextReader reader(State.HexFile.get());
        if (!reader.AtLineEnd()) {
            while (!reader.AtEnd()) {
                if (reader.Next() != ':')
                    continue;
                char field[6];
                for (char& c : field)
                    c = reader.Next();
                const auto byteCount = static_cast<std::uint16_t>(HexFieldValue(field, 2));
                const auto wordAddress =
                    static_cast<std::uint16_t>((HexFieldValue(field + 2, 4) & 0xFFFFu) / 2);
                if (wordAddress < part.ProgramWords || part.IsConfigWord(wordAddress))
                    count = static_cast<std::uint16_t>(count + byteCount / 2);
            }
        }
        if (!reader.Error().empty())
            return fail(TMessageKind::FileError, reader.Error());
    }
    if (auto error = CloseText(State))
        return fail(TMessageKind::FileError, *error);
    Services.SetWordCountText("  " + std::to_string(count));
    State.WordTotal = count;

    // Buffering pass: the text byte for byte, never beyond HexBuffer.
    if (auto error = OpenText(State, *name))
        return fail(TMessageKind::FileError, *error);
    {
        TTextReader reader(State.HexFile.get());
        State.HexLast = 0;
        while (!reader.AtEnd()) {
            if (State.HexLast >= HexBufferSize)
                return fail(TMessageKind::FileTooLong, FileTooLongText());
            State.HexBuffer[static_cast<std::size_t>(State.HexLast)] = reader.Next();
            ++State.HexLast;
        }
        --State.HexLast;
        if (!reader.Error().empty())
            return fail(TMessageKind::FileError, reader.Error());
    }
    if (auto error = CloseText(State))
        return fail(TMessageKind::FileError, *error);

    Loaded = true;
    Services.SetRunCommandEnabled(true);
    return true;
}

} // namespace tolvik
