// Opening book: header checks, binary search over the sorted keys, slot decoding, choice rule.
#include "app/book.h"

#include <algorithm>
#include <fstream>

#include "chess/legal_moves.h"
#include "chess/zobrist.h"
#include "support/random.h"

// Looks up a position in a sorted book file on disk and picks one of the moves stored for it. open
// checks the header and keeps the layout in state, which stays non-null only when the checks pass.
// get_entries then searches the file by hash and decodes the slots behind the matching key;
// pick_book_move draws from such a list. Lookups move the read position of the one shared stream,
// so two of them must not run on the same book at once.
struct simple_book::open_state {
  uint64_t header_size = 0;
  uint64_t moves_per_entry = 0;
  uint64_t entry_size = 0;
  uint64_t entry_count = 0;
  std::ifstream file;
};

simple_book::simple_book() = default;

simple_book::~simple_book() { close(); }

void simple_book::close() { state.reset(); }

bool simple_book::open(std::string const& directory) {
  close();
  state = std::make_unique<open_state>();
  std::ifstream& file = state->file;
  file.open(directory + "quillmore.book", std::ios::in | std::ios::binary);
  if (!file) {
    close();
    return false;
  }
  file.seekg(0, std::ios::end);
  std::streamoff end = file.tellg();
  file.seekg(0, std::ios::beg);
  // The header read below needs five bytes; a failed tellg, which returns -1, ends here too.
  if (end <= 4) {
    close();
    return false;
  }
  uint64_t size = uint64_t(end);
  unsigned char header[5];
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) {
    close();
    return false;
  }
  uint64_t header_size = header[0] + 256u * header[1];
  uint64_t version = header[2] + 256u * header[3];
  uint64_t moves_per_entry = header[4];
  uint64_t entry_size = 8 + 3 * moves_per_entry;
  // The size comparison must come before the unsigned subtraction, which would wrap for a header
  // larger than the file. With 3 moves per entry, an entry takes 8 + 3 * 3 = 17 bytes, and what
  // follows the header must be a multiple of that.
  if (header_size <= 4 || header_size > size || version != 1 || moves_per_entry == 0 ||
      (size - header_size) % entry_size != 0) {
    close();
    return false;
  }
  state->header_size = header_size;
  state->moves_per_entry = moves_per_entry;
  state->entry_size = entry_size;
  state->entry_count = (size - header_size) / entry_size;
  return true;
}

namespace {

uint64_t read_le64(unsigned char const* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

std::vector<book_entry> simple_book::get_entries(position const& p) {
  std::vector<book_entry> result;
  if (!state) return result;
  std::ifstream& file = state->file;
  uint64_t const hash = get_zobrist_hash(p);
  uint64_t low = 0, high = state->entry_count;
  bool found = false;
  uint64_t middle = 0;
  // A match can only lie in [low, high), which holds only if the file's keys ascend as unsigned
  // numbers.
  while (low < high) {
    middle = low + (high - low) / 2;
    unsigned char key_bytes[8];
    // A read that failed in an earlier call leaves the stream in a failed state, in which seekg
    // does nothing.
    file.clear();
    file.seekg(std::streamoff(state->header_size + middle * state->entry_size));
    // The header checks keep every entry inside the file; a failed read can only mean the file
    // changed under us, and then the book simply has nothing to say.
    if (!file.read(reinterpret_cast<char*>(key_bytes), sizeof key_bytes)) return result;
    uint64_t key = read_le64(key_bytes);
    if (key < hash) {
      low = middle + 1;
    } else if (key > hash) {
      high = middle;
    } else {
      found = true;
      break;
    }
  }
  if (!found) return result;

  std::vector<move> moves = legal_moves(p);
  // A slot names its move by place in this sorted list, so a book must be written with the same
  // move order.
  std::sort(moves.begin(), moves.end());
  std::vector<unsigned char> slots(3 * state->moves_per_entry);
  // The stream stands just behind the matching key, so no seek is needed.
  if (!file.read(reinterpret_cast<char*>(slots.data()), std::streamsize(slots.size()))) return result;
  for (uint64_t k = 0; k < state->moves_per_entry; ++k) {
    unsigned char const* slot = &slots[3 * k];
    if (slot[0] == 0) continue;
    size_t index = slot[0] - 1u;
    if (index >= moves.size()) continue;
    // Slot bytes 13, 40, 0 give the move at index 12 with weight 40; weight bytes 255, 255 give
    // -1.
    result.push_back(book_entry{moves[index], int16_t(uint16_t(slot[1] + 256u * slot[2]))});
  }
  return result;
}

book_entry pick_book_move(std::vector<book_entry> const& entries, random_generator& rng) {
  // The list must not be empty. Weights 40, 30, 20 give a count of 2: 30 + 15 reaches 40, 20 + 15
  // does not.
  int const first_weight = entries.front().weight;
  uint64_t count = 1;
  for (size_t i = 1; i < entries.size(); ++i) {
    int w = entries[i].weight;
    if (w >= -29 && w + 15 >= first_weight) ++count;
  }
  // Counted among all entries but drawn from the front of the list: with slots stored best first
  // these are exactly the entries that passed.
  return entries[rng.next() % count];
}
