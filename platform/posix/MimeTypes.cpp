#include "platform/posix/MimeTypes.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::posix {
namespace {

// Only ASCII letters change, whatever the locale, so the other bytes of UTF-8 text pass through
// untouched.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool HasWildcard(std::string_view pattern) noexcept {
  return pattern.find_first_of("*?[") != std::string_view::npos;
}

}  // namespace

// The "mime" folders of the data folders, the most important first.
std::vector<std::string> MimeFolders() {
  std::vector<std::string> folders;
  const auto add = [&](std::string_view folder) {
    if (folder.empty() || folder.front() != '/') return;  // only absolute folders count
    std::string path(folder);
    if (path.back() != '/') path.push_back('/');
    folders.push_back(path + "mime/");
  };
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home != nullptr && *home != '\0') {
    add(home);
  } else if (const char* user = std::getenv("HOME"); user != nullptr && *user != '\0') {
    add(std::string(user) + "/.local/share");
  }
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string_view list =
      dirs != nullptr && *dirs != '\0' ? std::string_view(dirs) : "/usr/local/share/:/usr/share/";
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    // When no colon is left, colon is npos and substr takes the whole rest; an empty part, as in
    // "/a::/b", is dropped by add.
    add(list.substr(0, colon));
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return folders;
}

namespace {

// The variables MimeFolders reads, as they are now; absent and empty
// alike count as unset there, so they do here.
struct Environment {
  std::string dataHome;
  std::string home;
  std::string dataDirs;

  static Environment Now() {
    const auto read = [](const char* name) {
      const char* value = std::getenv(name);
      return value != nullptr ? std::string(value) : std::string();
    };
    return {read("XDG_DATA_HOME"), read("HOME"), read("XDG_DATA_DIRS")};
  }
  bool operator==(const Environment&) const = default;
};

// What tells one state of a folder's globs2 from another: whether it is
// there, and its file's device, inode, size and time.
struct GlobsState {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  time_t seconds = 0;
  long nanoseconds = 0;
  bool operator==(const GlobsState&) const = default;
};

// The state of each folder's globs2, in the folders' order.
std::vector<GlobsState> Signature(const std::vector<std::string>& folders) {
  std::vector<GlobsState> states(folders.size());
  std::string path;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    path.assign(folders[i]).append("globs2");
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
      states[i] = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    }
  }
  return states;
}

struct Pattern {
  int weight = 50;
  std::string mime;
  std::string text;  // lower case unless caseSensitive
  bool caseSensitive = false;
};

// The patterns of the database, sorted by what they need of a name.
class Globs {
 public:
  void Load(const std::vector<std::string>& folders) {
    std::vector<Pattern> all;
    // The least important folder first: a later one may drop what came
    // before it (__NOGLOBS__), and its own patterns follow.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
      std::ifstream in(*folder + "globs2");
      std::string line;
      while (std::getline(in, line)) {
        Pattern p;
        if (!Parse(line, p)) continue;
        if (p.text == "__NOGLOBS__") {
          // Only the patterns loaded so far for this type go: those of less important folders and
          // of earlier lines in this file.
          std::erase_if(all, [&](const Pattern& q) { return q.mime == p.mime; });
          continue;
        }
        all.push_back(std::move(p));
      }
    }
    for (Pattern& p : all) {
      if (!HasWildcard(p.text)) {
        literals_.push_back(std::move(p));
      } else if (p.text.size() > 2 && p.text.compare(0, 2, "*.") == 0 &&
                 !HasWildcard(std::string_view(p.text).substr(2))) {
        // "*.tar.gz" is filed under ".tar.gz". The key is lower case even for a case-sensitive
        // pattern, so TypeOf finds both sorts with one lookup and checks the exact case
        // afterwards. It must be built before p is moved from.
        std::string suffix = Lower(p.text.substr(1));  // ".txt", the key of any case
        suffixes_.emplace(std::move(suffix), std::move(p));
      } else {
        others_.push_back(std::move(p));
      }
    }
  }

  std::string TypeOf(std::string_view name) const {
    const std::string lower = Lower(name);
    const auto fits = [&](const Pattern& p, std::string_view text) {
      return p.caseSensitive ? text == name : text == lower;
    };
    // A literal name wins over every pattern with wildcards.
    const Pattern* best = nullptr;
    for (const Pattern& p : literals_) {
      if (fits(p, p.text) && Better(p, best)) best = &p;
    }
    if (best != nullptr) return best->mime;
    // "*.ext" patterns: each suffix of the name that starts at a dot.
    for (std::size_t dot = lower.find('.'); dot != std::string::npos;
         dot = lower.find('.', dot + 1)) {
      // "a.tar.gz" is looked up as ".tar.gz" and then as ".gz"; the finds compete through Better,
      // where at equal weight the longer pattern wins.
      const auto range = suffixes_.equal_range(lower.substr(dot));
      for (auto it = range.first; it != range.second; ++it) {
        const Pattern& p = it->second;
        if (p.caseSensitive && name.substr(dot) != std::string_view(p.text).substr(1)) continue;
        if (Better(p, best)) best = &p;
      }
    }
    // These compete with the suffix match already in best, so a heavier general pattern can still
    // win.
    for (const Pattern& p : others_) {
      const std::string& subject = p.caseSensitive ? std::string(name) : lower;
      if (::fnmatch(p.text.c_str(), subject.c_str(), 0) == 0 && Better(p, best)) best = &p;
    }
    return best != nullptr ? best->mime : std::string();
  }

 private:
  // "weight:type:pattern[:flags]"; false for a comment or a line that is
  // not of that form.
  static bool Parse(const std::string& line, Pattern& p) {
    if (line.empty() || line.front() == '#') return false;
    const std::size_t first = line.find(':');
    if (first == std::string::npos) return false;
    const std::size_t second = line.find(':', first + 1);
    if (second == std::string::npos || second == first + 1) return false;
    const std::string weight = line.substr(0, first);
    if (weight.empty() || weight.find_first_not_of("0123456789") != std::string::npos ||
        weight.size() > 3) {
      return false;
    }
    p.weight = std::atoi(weight.c_str());
    p.mime = line.substr(first + 1, second - first - 1);
    std::string rest = line.substr(second + 1);
    if (const std::size_t third = rest.find(':'); third != std::string::npos) {
      // The commas put around the list let the search match whole flags only: "cs" becomes ",cs,"
      // and is found, while "xcs" is not.
      std::string flags = "," + rest.substr(third + 1) + ",";
      p.caseSensitive = flags.find(",cs,") != std::string::npos;
      rest.resize(third);
    }
    if (rest.empty()) return false;
    // The marker keeps its capitals, since Load compares it exactly; other case-insensitive
    // patterns are lowered once here rather than on each match.
    p.text = p.caseSensitive || rest == "__NOGLOBS__" ? rest : Lower(rest);
    return true;
  }

  static bool Better(const Pattern& p, const Pattern* best) noexcept {
    if (best == nullptr) return true;
    // Weight decides first, then pattern length: at weight 50, "*.tar.gz" with 8 characters beats
    // "*.gz" with 4. On a full tie the answer is false and the candidate already held stays.
    if (p.weight != best->weight) return p.weight > best->weight;
    if (p.text.size() != best->text.size()) return p.text.size() > best->text.size();
    return p.caseSensitive && !best->caseSensitive;  // the exact match first
  }

  std::vector<Pattern> literals_;
  std::unordered_multimap<std::string, Pattern> suffixes_;
  std::vector<Pattern> others_;
};

// The text of an XML element's content with the five named entities and
// numeric references replaced.
std::string DecodeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass, in which replaced text is not looked at again: "&amp;lt;" becomes "&lt;" and not
  // "<".
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out.push_back(text[i]);
      continue;
    }
    const std::size_t end = text.find(';', i);
    if (end == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    const std::string_view entity = text.substr(i + 1, end - i - 1);
    static const std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (const auto& [key, c] : kNamed) {
      if (entity == key) {
        out.push_back(c);
        done = true;
      }
    }
    if (!done && entity.size() > 1 && entity.front() == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      const std::string digits(entity.substr(hex ? 2 : 1));
      char* stop = nullptr;
      const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
      // Zero, surrogates and numbers past the last code point are refused, as is a reference with
      // trailing characters. On overflow strtoul yields its largest value, which is refused too.
      if (!digits.empty() && *stop == '\0' && code > 0 && code <= 0x10FFFF &&
          (code < 0xD800 || code > 0xDFFF)) {
        // UTF-8 of the code point.
        if (code < 0x80) {
          out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
          // For 233, which is 0xE9, the top bits give 0xC3 and the low six bits 0xA9.
          out.push_back(static_cast<char>(0xC0 | (code >> 6)));
          out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
          out.push_back(static_cast<char>(0xE0 | (code >> 12)));
          out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
          out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
          out.push_back(static_cast<char>(0xF0 | (code >> 18)));
          out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
          out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
          out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        done = true;
      }
    }
    if (!done) {
      out.append(text.substr(i, end - i + 1));  // not an entity: kept as it stands
    }
    i = end;
  }
  return out;
}

// The untranslated <comment> of a type's XML file; "" where it has none.
std::string CommentOfFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream all;
  all << in.rdbuf();
  const std::string xml = all.str();
  // The closing bracket is part of the search text, so a comment element with an attribute, such
  // as xml:lang, is passed over.
  static constexpr std::string_view kOpen = "<comment>";
  const std::size_t start = xml.find(kOpen);
  if (start == std::string::npos) return {};
  const std::size_t from = start + kOpen.size();
  const std::size_t end = xml.find("</comment>", from);
  if (end == std::string::npos) return {};
  return DecodeXml(std::string_view(xml).substr(from, end - from));
}

// The type becomes part of a file path in CommentOf, so it must be exactly two non-empty parts,
// neither of them a dot name: "text/plain" passes, while "text", "a/b/c" and "../x" do not.
bool ValidMimeName(std::string_view mime) {
  const std::size_t slash = mime.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == mime.size()) return false;
  if (mime.find('/', slash + 1) != std::string_view::npos) return false;
  for (const char c : mime) {
    if (c == '\0' || c == '\\') return false;
  }
  return mime.substr(0, slash) != ".." && mime.substr(slash + 1) != ".." &&
         mime.substr(0, slash) != "." && mime.substr(slash + 1) != ".";
}

// The database as last read, read again when the folders (the variables
// that name them) or the state of a globs2 change.
struct Database {
  // A name's type, once found, until the database is read again; at most
  // this many names are kept.
  static constexpr std::size_t kMostNames = 4096;

  std::mutex mutex;
  bool loaded = false;
  Environment environment;
  std::vector<GlobsState> signature;
  std::vector<std::string> folders;
  Globs globs;
  std::map<std::string, std::string, std::less<>> comments;
  std::unordered_map<std::string, std::string> types;  // name -> type

  // Brings the database up to date; called with `mutex` held.
  void Refresh() {
    Environment now = Environment::Now();
    const bool moved = !loaded || now != environment;
    std::vector<std::string> where = moved ? MimeFolders() : folders;
    std::vector<GlobsState> sig = Signature(where);
    if (!moved && sig == signature) return;
    loaded = true;
    environment = std::move(now);
    signature = std::move(sig);
    folders = std::move(where);
    globs = Globs();
    globs.Load(folders);
    comments.clear();
    types.clear();
  }

  // The type of `name` (Globs::TypeOf); called with `mutex` held.
  const std::string& TypeOf(std::string_view name) {
    const std::string key(name);
    if (const auto it = types.find(key); it != types.end()) return it->second;
    if (types.size() >= kMostNames) types.clear();
    return types.emplace(key, globs.TypeOf(name)).first->second;
  }

  // The comment of the valid type `mime`, from the first folder that has
  // one; called with `mutex` held.
  const std::string& CommentOf(std::string_view mime) {
    if (const auto it = comments.find(mime); it != comments.end()) return it->second;
    std::string comment;
    for (const std::string& folder : folders) {
      comment = CommentOfFile(folder + std::string(mime) + ".xml");
      if (!comment.empty()) break;
    }
    // The reference points into the map, which the next reload clears, so callers copy the string
    // while they still hold the mutex.
    return comments.emplace(std::string(mime), std::move(comment)).first->second;
  }
};

Database& TheDatabase() {
  static Database* database = new Database;  // lives to the end of the process
  return *database;
}

}  // namespace

std::string MimeTypeOfName(std::string_view name) {
  if (name.empty()) return {};
  Database& db = TheDatabase();
  const std::lock_guard<std::mutex> lock(db.mutex);
  db.Refresh();
  return db.TypeOf(name);
}

std::string MimeComment(std::string_view mime) {
  if (!ValidMimeName(mime)) return {};
  Database& db = TheDatabase();
  const std::lock_guard<std::mutex> lock(db.mutex);
  db.Refresh();
  return db.CommentOf(mime);
}

std::string MimeCommentOfName(std::string_view name) {
  if (name.empty()) return {};
  Database& db = TheDatabase();
  const std::lock_guard<std::mutex> lock(db.mutex);
  db.Refresh();
  const std::string& mime = db.TypeOf(name);
  return ValidMimeName(mime) ? db.CommentOf(mime) : std::string();
}

}  // namespace platform::posix
