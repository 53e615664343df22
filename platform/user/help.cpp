// help.cpp — WinHelpW over the platform's own help files.
//
// A help file is UTF-8 text. Its first line is "QUORL-HELP 1". A line "@contents TITLE"
// starts the contents topic, a line "@topic NUMBER TITLE" starts topic NUMBER; the lines
// after it, up to the next topic, are the topic's text (blank lines at its ends dropped).
// Lines starting with '#' are comments. Without a contents topic, the first topic is the
// contents.
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "kernel/internal.h"
#include "user/internal.h"
#include "winbase.h"

namespace platform::user {

namespace {

constexpr const char* kMagic = "QUORL-HELP 1";
constexpr std::size_t kMaxHelpFileBytes = 1 << 20;

struct Topic {
    long number = 0;
    bool contents = false;
    std::string title;
    std::string text;
};

// The host file behind a help file's name: drive paths map to the drive folders, any other
// path is taken as it is.
std::string HostPath(const std::u16string& file) { return MapDrivePath(Utf16ToUtf8(file)); }

// The file's name as the viewer shows it: the part after the last separator.
std::u16string ShownName(const std::u16string& file) {
    const std::size_t cut = file.find_last_of(u"\\/");
    return cut == std::u16string::npos ? file : file.substr(cut + 1);
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && text[start] == '\n') ++start;
    return text.substr(start);
}

// Reads the topics; none when the file cannot be read or is not a help file (`readable` tells which).
std::optional<std::vector<Topic>> ReadHelpFile(const std::string& path, bool* readable) {
    std::ifstream in(path, std::ios::binary);
    *readable = false;
    if (!in) return std::nullopt;
    std::string content(kMaxHelpFileBytes + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    *readable = true;
    std::istringstream lines(content);
    std::string line;
    if (content.size() > kMaxHelpFileBytes || !std::getline(lines, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != kMagic) return std::nullopt;
    std::vector<Topic> topics;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        if (line.rfind("@contents", 0) == 0) {
            topics.push_back(Topic{0, true, line.size() > 10 ? line.substr(10) : std::string(), std::string()});
        } else if (line.rfind("@topic ", 0) == 0) {
            char* end = nullptr;
            errno = 0;
            const long number = std::strtol(line.c_str() + 7, &end, 10);
            if (end == line.c_str() + 7 || errno != 0) return std::nullopt;
            std::string title = end;
            if (!title.empty() && title[0] == ' ') title.erase(0, 1);
            topics.push_back(Topic{number, false, title, std::string()});
        } else if (!topics.empty()) {
            topics.back().text += line + "\n";
        }
    }
    for (Topic& t : topics) t.text = Trimmed(t.text);
    return topics;
}

const Topic* FindTopic(const std::vector<Topic>& topics, UINT command, ULONG_PTR data) {
    const bool wantContents = command == HELP_CONTENTS || command == HELP_FINDER;
    for (const Topic& t : topics)
        if (wantContents ? t.contents : (!t.contents && static_cast<ULONG_PTR>(t.number) == data)) return &t;
    return wantContents && !topics.empty() ? &topics.front() : nullptr;
}

// Fills the request's topic, or the viewer's report; the last-error code on failure, else 0.
DWORD OpenTopic(uihost::Request* request) {
    const std::u16string name = ShownName(request->file);
    bool readable = false;
    const std::optional<std::vector<Topic>> topics = ReadHelpFile(request->hostFile, &readable);
    if (!topics) {
        request->error = readable ? u"\"" + name + u"\" is not a help file." : u"Cannot open the help file \"" + name + u"\".";
        return readable ? ERROR_INVALID_DATA : ERROR_FILE_NOT_FOUND;
    }
    const Topic* topic = FindTopic(*topics, request->command, request->data);
    if (topic == nullptr) {
        request->error = topics->empty() ? u"\"" + name + u"\" has no topics."
                                         : u"The topic " + Utf8ToUtf16(std::to_string(request->data)) + u" does not exist in \"" + name + u"\".";
        return ERROR_INVALID_DATA;
    }
    request->topic = topic->number;
    request->title = Utf8ToUtf16(topic->title);
    request->topicText = Utf8ToUtf16(topic->text);
    return 0;
}

}  // namespace

}  // namespace platform::user

using namespace platform::user;

PLATFORM_API BOOL WinHelpW(HWND owner, LPCWSTR file, UINT command, ULONG_PTR data) {
    const bool known = command == HELP_CONTEXT || command == HELP_CONTEXTPOPUP || command == HELP_CONTENTS ||
                       command == HELP_FINDER || command == HELP_QUIT;
    if (!known || (file == nullptr && command != HELP_QUIT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uihost::Request request;
    request.kind = uihost::RequestKind::Help;
    request.owner = owner;
    request.file = FromWide(file);
    request.command = command;
    request.data = data;
    DWORD error = 0;
    if (command != HELP_QUIT) {
        request.hostFile = HostPath(request.file);
        error = OpenTopic(&request);
    }
    RaiseRequest(std::move(request), false);
    if (error != 0) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}
