/*
 * Reads, makes or replaces the player's key file, and reports failure as an empty or false result
 * with the reason in *error. BoardKey and ImportBoardKey both start from ReadKey, whose outcome
 * decides what may be written: a missing file can be filled, while a damaged one stops BoardKey
 * and is set aside by ImportBoardKey. Nothing is kept in memory between calls, so the file itself
 * is the state that running programs share.
 */
#include "platform/sdl/board/board_key.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/whole_file.h"
#include "platform/shared/text_lines.h"
#include "replay/messages.h"

namespace rowfall {
namespace {

// A key file holds the key and a line end; anything much larger is not one.
constexpr size_t kLargestKeyFile = 256;
// Around the key: a line's blanks and its line end.
constexpr std::string_view kKeyBlanks = " \t\r\n";

std::string Where(const std::string& path) {
  return replay::QuotedPath(path);
}

// Makes the folder that `path` lies in, not `path` itself. Folders already there are no error, so
// callers need not look first.
bool MakeFolder(const std::string& path, std::string* error) {
  std::error_code failed;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), failed);
  if (!failed) return true;
  *error = "cannot make the folder of " + Where(path) + ": " + failed.message();
  return false;
}

// 32 bytes from the kernel's generator, as hexadecimal digits.
std::optional<std::string> NewKey(std::string* error) {
  unsigned char bytes[kBoardKeyDigits / 2];
  size_t got = 0;
  // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // from `got`: after 20 bytes it asks for the other 12. A result of zero ends it as a failure,
  // since it would otherwise spin.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = std::string("cannot make a board key: getrandom: ") + std::strerror(errno);
      return std::nullopt;
    }
    got += static_cast<size_t>(n);
  }
  constexpr char kDigits[] = "0123456789abcdef";
  std::string key;
  // High half first, two digits for each byte: 0xa7 gives "a7" and 0x05 gives "05". Leading zeros
  // stay, so 32 bytes come to exactly kBoardKeyDigits.
  for (const unsigned char b : bytes) {
    key += kDigits[b >> 4];
    key += kDigits[b & 15];
  }
  return key;
}

// kMissing is kept apart from kFault because only a file that is not there may be filled with a
// new key; making one over a damaged file would lose the old.
enum class Kept { kKey, kMissing, kFault };

// Sets *key only on kKey and *error only on kFault. On kMissing both are left as they were, which
// BoardKey relies on for its last message.
Kept ReadKey(const std::string& path, std::string* key, std::string* error) {
  std::string text, reason;
  switch (files::ReadRegularFile(path, kLargestKeyFile, &text, &reason)) {
    case files::FileRead::kMissing:
      return Kept::kMissing;
    case files::FileRead::kRead:
      break;
    default:
      *error = "cannot read the board key " + Where(path) + ": " + reason;
      return Kept::kFault;
  }
  if (!IsBoardKey(Trimmed(text, kKeyBlanks))) {
    *error = "the board key " + Where(path) +
             " is not 64 lowercase hexadecimal digits; move it away, or --board-key-import one";
    return Kept::kFault;
  }
  *key = Trimmed(text, kKeyBlanks);
  return Kept::kKey;
}

}  // namespace

// Capitals are refused, so a key has one spelling and ImportBoardKey can compare two keys as plain
// text.
bool IsBoardKey(std::string_view text) {
  if (text.size() != kBoardKeyDigits) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::string> BoardKey(const std::string& path, std::string* error) {
  std::string key;
  switch (ReadKey(path, &key, error)) {
    case Kept::kKey:
      return key;
    case Kept::kFault:
      return std::nullopt;
    case Kept::kMissing:
      break;
  }
  if (!MakeFolder(path, error)) return std::nullopt;
  const std::optional<std::string> made = NewKey(error);
  if (!made) return std::nullopt;
  // Written whole beside the key's place, then linked there: a key that another program put
  // there meanwhile is never replaced, and is the one both go on with.
  files::NewFile file;
  std::string reason;
  // The key is flushed to disk before it gets its final name, so a crash cannot leave `path`
  // naming a half-written key.
  if (!file.Create(path, 0600, &reason) || !file.WriteAll(*made + "\n", &reason) ||
      fsync(file.Fd()) != 0) {
    // `reason` is still empty when fsync was the step that failed, and errno then tells why.
    if (reason.empty()) reason = std::strerror(errno);
    *error = "cannot write the board key " + Where(path) + ": " + reason;
    return std::nullopt;
  }
  if (link(file.NewPath().c_str(), path.c_str()) != 0 && errno != EEXIST) {
    *error = "cannot write the board key " + Where(path) + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // Read back instead of returning `made`: after EEXIST the file holds the other program's key,
  // and that is the one to use.
  if (ReadKey(path, &key, error) != Kept::kKey) {
    if (error->empty()) *error = "the board key " + Where(path) + " went away as it was made";
    return std::nullopt;
  }
  return key;
}

bool ImportBoardKey(const std::string& path, std::string_view text, std::string* note,
                    std::string* error) {
  const std::string_view key = Trimmed(text, kKeyBlanks);
  if (!IsBoardKey(key)) {
    *error = "a board key is 64 lowercase hexadecimal digits, as --board-key-export prints it";
    return false;
  }
  std::string old;
  std::string reason;
  // The fault goes to `reason`, not *error, because a damaged file does not stop an import; it is
  // replaced like an old key.
  const Kept kept = ReadKey(path, &old, &reason);
  if (kept == Kept::kKey && old == key) {
    *note = "the board key " + Where(path) + " is that key already";
    return true;
  }
  if (!MakeFolder(path, error)) return false;
  // Whatever was there (a key, or a damaged file) is kept beside it, never lost.
  if (kept != Kept::kMissing) {
    std::string was;
    // Read again for the raw bytes, since `old` is trimmed and is empty for a damaged file. The
    // copy is made before `path` is touched, so a failure here leaves the file in place.
    if (files::ReadRegularFile(path, kLargestKeyFile, &was, &reason) != files::FileRead::kRead ||
        !files::ReplaceFile(path + ".old", was, 0600, &reason)) {
      *error = "cannot keep the board key " + Where(path) + " aside: " + reason;
      return false;
    }
  }
  if (!files::ReplaceFile(path, std::string(key) + "\n", 0600, &reason)) {
    *error = "cannot write the board key " + Where(path) + ": " + reason;
    return false;
  }
  *note = kept == Kept::kMissing ? "the board key is in " + Where(path)
                                 : "the board key is in " + Where(path) +
                                       "; the one it replaces is in " + Where(path + ".old");
  return true;
}

}  // namespace rowfall
