// The function-key table: the stored and editable forms of F1..F12 and the
// key file, one 1200-byte record of twelve space-filled 100-byte fields.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "store/store_io.h"

namespace zuduze {

struct Globals;

inline constexpr std::size_t kKeyFieldLength = 100;
inline constexpr std::size_t kKeyRecordLength = 12 * kKeyFieldLength;
// Stands for a literal caret while "^M" and "^E" are resolved; the editor
// filter drops it, so it cannot come from the user.
inline constexpr char kCaretPlaceholder = static_cast<char>(213);

// Stored form → editable form: "^" → "^^", CR → "^M", ESC → "^E".
std::string EditableKeyText(const std::string& stored);

// Editable form → stored form, cut or space-filled to 100 characters;
// characters outside 32..127 are dropped. Trailing spaces of the input are ignored.
std::string StoredKeyText(const std::string& editable);

// Loads the key file into all 24 texts. A missing file or one of the wrong
// length is rewritten as exactly 1200 bytes (padded with spaces or cut). Not
// ok when the file could not be read (it is then left as it is and the keys
// are empty) or could not be repaired (the texts hold what was read).
StoreResult ReadFunctionKeys(Globals& g, const std::string& keyPath);

// The editor's twelve texts become the editable (12..23) and stored (0..11) forms.
void StoreFunctionKeys(Globals& g, const std::array<std::string, 12>& editorTexts);

// The 1200-byte record: stored text i at offset 100 × i.
std::string FunctionKeyRecord(const Globals& g);

// Writes the record as the whole key file (the editor's save).
StoreResult SaveFunctionKeys(const Globals& g, const std::string& keyPath);

// What F1..F12 (key codes 112..123) send: the stored text without its filling
// blanks; empty for any other key code.
std::string FunctionKeySendText(const Globals& g, int keyCode);

}  // namespace zuduze
