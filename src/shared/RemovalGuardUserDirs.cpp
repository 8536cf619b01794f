// The user folders that the desktop's readers take the user-dirs file (user-dirs.dirs) to name. Each reader
// takes the file its own way, and a line that any one of them takes names a folder of the user's:
//  - GLib (file managers and most applications): blanks around "=", the value in double quotes up to the
//    line's last quote, so that a comment may follow; "$HOME" at its start; no escapes;
//  - Qt: "XDG_<name>_DIR=" at the very start of the line, then the rest of the line with its outer double
//    quotes taken off when both are there; "$HOME" at its start;
//  - xdg-user-dir, which has the shell source the file: the line's assignments as the shell reads them, with
//    quotes, escapes, comments, "~" and variables ($HOME, ${HOME}, the environment's, the file's own), and
//    what it prints, the value's words joined by one blank.
// Qt and GLib are asked as well, which also covers what their reading knows and this one does not.

#include <glib.h>

#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <algorithm>
#include <mutex>
#include <optional>

#include "shared/RemovalGuard.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
// Any "XDG_<name>_DIR": xdg-user-dir answers for any name, not only the eight the libraries know.
bool IsUserFolderKey(QByteArrayView key) { return key.size() >= 8 && key.startsWith("XDG_") && key.endsWith("_DIR"); }

qsizetype SkipBlanks(QByteArrayView line, qsizetype i) {
  while (i < line.size() && IsBlank(line[i])) ++i;
  return i;
}

// A value as the libraries take it: "$HOME<rest>" once for each name of the home, anything else as it stands.
void AddUnderHome(QByteArrayView value, const std::vector<QByteArray>& homes, QList<QByteArray>& folders) {
  if (!value.startsWith("$HOME")) {
    folders.push_back(value.toByteArray());
    return;
  }
  const QByteArray rest = value.sliced(5).toByteArray();
  for (const QByteArray& home : homes) {
    folders.push_back(home + rest);
    // GLib builds the path from the two parts, so that "$HOMEx" is a folder in the home as well.
    if (!rest.isEmpty() && rest.front() != '/') folders.push_back(home + '/' + rest);
  }
}

void ReadAsGLib(QByteArrayView line, const std::vector<QByteArray>& homes, QList<QByteArray>& folders) {
  qsizetype i = SkipBlanks(line, 0);
  const qsizetype start = i;
  while (i < line.size() && IsNameChar(line[i])) ++i;
  if (!IsUserFolderKey(line.sliced(start, i - start))) return;
  i = SkipBlanks(line, i);
  if (i >= line.size() || line[i] != '=') return;
  i = SkipBlanks(line, i + 1);
  if (i >= line.size() || line[i] != '"') return;
  const QByteArrayView quoted = line.sliced(i + 1);
  const qsizetype end = quoted.lastIndexOf('"');
  if (end >= 0) AddUnderHome(quoted.first(end), homes, folders);
}

void ReadAsQt(QByteArrayView line, const std::vector<QByteArray>& homes, QList<QByteArray>& folders) {
  // A line is read without its "\r\n", and its name runs up to its last "_DIR=".
  if (line.endsWith('\r')) line.chop(1);
  const qsizetype equals = line.lastIndexOf("_DIR=");
  if (!line.startsWith("XDG_") || equals < 4) return;
  QByteArrayView value = line.sliced(equals + 5);
  if (value.size() > 2 && value.front() == '"' && value.back() == '"') value = value.sliced(1, value.size() - 2);
  AddUnderHome(value, homes, folders);
}

// The shell's word that begins at `i`, up to a blank or an operator outside quotes; `i` is left after it.
// None when the shell would have to run something for it ($(...), `...`) or its quotes do not close.
std::optional<QByteArray> ShellWord(QByteArrayView line, qsizetype& i, const QHash<QByteArray, QByteArray>& variables) {
  const auto variable = [&](const QByteArray& name) {
    return variables.contains(name) ? variables.value(name) : qgetenv(name.constData());
  };
  QByteArray word;
  const qsizetype n = line.size();
  const auto ends = [&](qsizetype at) { return at >= n || QByteArrayView(" \t;&|<>()").contains(line[at]); };
  if (i < n && line[i] == '~' && (ends(i + 1) || line[i + 1] == '/')) {
    word += variable("HOME");
    ++i;
  }
  bool quoted = false;
  while (i < n && (quoted || !ends(i))) {
    const char c = line[i];
    if (c == '`') return std::nullopt;
    if (c == '"') {
      quoted = !quoted;
      ++i;
    } else if (c == '\\') {
      // Outside quotes it keeps any character as it is; inside, only these.
      if (i + 1 < n && (!quoted || QByteArrayView("$`\"\\").contains(line[i + 1]))) ++i;
      if (i < n) word += line[i];
      ++i;
    } else if (c == '\'' && !quoted) {
      const qsizetype close = line.indexOf('\'', i + 1);
      if (close < 0) return std::nullopt;
      word += line.sliced(i + 1, close - i - 1);
      i = close + 1;
    } else if (c == '$' && i + 1 < n && line[i + 1] == '{') {
      const qsizetype close = line.indexOf('}', i + 2);
      if (close < 0) return std::nullopt;
      const QByteArrayView name = line.sliced(i + 2, close - i - 2);
      // "${NAME:-default}" and the like are not followed.
      if (name.isEmpty() || !IsNameStart(name.front()) ||
          !std::all_of(name.begin(), name.end(), [](char ch) { return IsNameChar(ch); })) {
        return std::nullopt;
      }
      word += variable(name.toByteArray());
      i = close + 1;
    } else if (c == '$' && i + 1 < n && IsNameStart(line[i + 1])) {
      qsizetype end = i + 1;
      while (end < n && IsNameChar(line[end])) ++end;
      word += variable(line.sliced(i + 1, end - i - 1).toByteArray());
      i = end;
    } else if (c == '$' && i + 1 < n && QByteArrayView("(0123456789$?!#*@-").contains(line[i + 1])) {
      return std::nullopt;  // $(...), $1, $$ and the like
    } else {
      word += c;
      ++i;
    }
  }
  if (quoted) return std::nullopt;
  return word;
}

// The line's commands of assignments ("export" before them, ";" between them) as the shell runs them, up to
// a comment or anything else. Each assignment is noted for the lines after it.
void ReadAsShell(QByteArrayView line, QHash<QByteArray, QByteArray>& variables, QList<QByteArray>& folders) {
  qsizetype i = 0;
  while (true) {
    while (i < line.size() && (IsBlank(line[i]) || line[i] == ';')) ++i;
    if (i >= line.size() || !IsNameStart(line[i])) return;
    const qsizetype start = i;
    while (i < line.size() && IsNameChar(line[i])) ++i;
    const QByteArrayView name = line.sliced(start, i - start);
    if (name == "export" && i < line.size() && IsBlank(line[i])) continue;
    if (i >= line.size() || line[i] != '=') return;
    ++i;
    const auto value = ShellWord(line, i, variables);
    if (!value) return;
    if (IsUserFolderKey(name)) {
      folders.push_back(*value);
      // What xdg-user-dir prints: the shell splits the value into words, which echo joins by one blank.
      folders.push_back(value->simplified());
    }
    variables.insert(name.toByteArray(), *value);
  }
}

}  // namespace

QList<QByteArray> RemovalGuard::UserDirsFolders(QByteArrayView text, const std::vector<QByteArray>& homes) {
  QList<QByteArray> folders;
  QHash<QByteArray, QByteArray> variables;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    const QByteArrayView line = text.sliced(start, end - start);
    ReadAsGLib(line, homes, folders);
    ReadAsQt(line, homes, folders);
    ReadAsShell(line, variables, folders);
    start = end + 1;
  }
  return folders;
}

QList<QByteArray> RemovalGuard::LibraryUserFolders() {
  QList<QByteArray> folders;
  for (const auto location :
       {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
        QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation, QStandardPaths::PicturesLocation,
        QStandardPaths::PublicShareLocation, QStandardPaths::TemplatesLocation}) {
    folders.push_back(QFile::encodeName(QStandardPaths::writableLocation(location)));
  }
  // GLib keeps what it read for the process; it reads the file again here. A folder it answered before may be
  // freed by the reading, so no two threads ask at once.
  static std::mutex glib;
  const std::lock_guard<std::mutex> lock(glib);
  g_reload_user_special_dirs_cache();
  for (int directory = 0; directory < G_USER_N_DIRECTORIES; ++directory) {
    if (const gchar* folder = g_get_user_special_dir(static_cast<GUserDirectory>(directory))) {
      folders.push_back(QByteArray(folder));
    }
  }
  return folders;
}
