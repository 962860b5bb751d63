// Opening book reader on generated files: header checks, lookups, slot decoding, choice rule.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/book.h"
#include "support/random.h"
#include "uci/engine_helpers.h"

namespace {

// Gives each test a fresh temporary directory and a closed book. The file name is appended to dir
// as it stands, so dir has to end in a separator. The engine tables are set up once, before the
// first test hashes a position.
class BookFile : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_engine_tables(); }
  void SetUp() override { dir = make_temp_dir(); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Overwrites the same file and reopens the same book object, so a test can go through several
  // files in turn, and each open() has to replace the state left by the one before.
  bool open_with(std::string const& bytes) {
    write_file(dir + "quillmore.book", bytes);
    return book.open(dir);
  }
  std::string dir;
  simple_book book;
};

}  // namespace

TEST_F(BookFile, HeaderChecks) {
  position start;
  uint64_t key = get_zobrist_hash(start);
  std::string good = book_bytes({{key, {{1, 10}, {2, 5}, {0, 0}}}}, 3);
  // An entry with three slots takes 17 bytes, so dropping the last byte leaves a body that is not
  // a whole number of entries.
  std::string body_short = good.substr(0, good.size() - 1);
  std::string header_four = book_bytes({}, 3, 16);
  // The first byte holds the low part of the header size. Here it claims 4 bytes; below it claims
  // 17 in a file of only 16.
  header_four[0] = 4;
  std::string header_beyond = book_bytes({}, 3, 16);
  header_beyond[0] = 17;
  struct {
    char const* what;
    std::string bytes;
    bool opens;
  } cases[] = {
      {"valid", good, true},
      {"four bytes", good.substr(0, 4), false},
      {"header size 4", header_four, false},
      {"header size beyond the file", header_beyond, false},
      {"version 2", book_bytes({{key, {{1, 10}}}}, 3, 16, 2), false},
      {"no slots per entry", book_bytes({{key, {}}}, 0), false},
      {"partial entry", body_short, false},
      {"header only", book_bytes({}, 3), true},
      {"five-byte header", book_bytes({{key, {{1, 1}}}}, 1, 5), true},
  };
  // The valid file comes first on purpose of the order in the table: the refused one after it must
  // also leave the book closed, with lookups that return nothing.
  for (auto const& c : cases) {
    EXPECT_EQ(open_with(c.bytes), c.opens) << c.what;
    EXPECT_EQ(book.is_open(), c.opens) << c.what;
    if (!c.opens) {
      EXPECT_TRUE(book.get_entries(start).empty()) << c.what;
    }
  }
  book.close();
  std::filesystem::remove(dir + "quillmore.book");
  EXPECT_FALSE(book.open(dir));
  book.close();  // closing a closed book does nothing
  EXPECT_FALSE(book.is_open());
}

TEST_F(BookFile, EmptyDirectoryMeansTheCurrentOne) {
  // A program started without a path has no directory of its own and reads the book from here.
  write_file(dir + "quillmore.book", book_bytes({{1, {{1, 1}}}}, 1));
  // The current directory belongs to the whole process. It is put back before the check, so that
  // neither a failure nor the removal of dir in TearDown leaves later tests in a directory that is
  // gone.
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  bool opened = book.open("");
  std::filesystem::current_path(previous);
  EXPECT_TRUE(opened);
}

TEST_F(BookFile, BinarySearchEnds) {
  // Three real positions ordered by hash: lo, mid, hi.
  std::vector<position> positions = {position(), position_after("", {"e2e4"}), position_after("", {"d2d4"})};
  std::sort(positions.begin(), positions.end(),
            [](position const& a, position const& b) { return get_zobrist_hash(a) < get_zobrist_hash(b); });
  uint64_t lo = get_zobrist_hash(positions[0]);
  uint64_t mid = get_zobrist_hash(positions[1]);
  uint64_t hi = get_zobrist_hash(positions[2]);
  // The gaps keep the made-up keys apart: the spread keys below stay strictly between lo and hi,
  // and the 100 keys around mid reach neither of them.
  ASSERT_TRUE(mid - lo > 1000 && hi - mid > 1000);

  // 100 entries of 17 bytes after a 16-byte header, lo first and hi last.
  std::vector<book_record> records;
  records.push_back({lo, {{1, 7}}});
  // Keys must ascend for the search. The step is a hundredth of the range, so even i = 98 stays
  // below hi. Their slot differs from those of lo and hi, so a hit on a wrong entry shows up as
  // another move.
  for (uint64_t i = 1; i < 99; ++i) records.push_back({lo + i * ((hi - lo) / 100) + 1, {{2, 3}}});
  records.push_back({hi, {{3, 9}}});
  std::string bytes = book_bytes(records, 3);
  ASSERT_EQ(bytes.size(), 16u + 17u * 100u);
  ASSERT_TRUE(open_with(bytes));
  auto first = book.get_entries(positions[0]);
  ASSERT_EQ(first.size(), 1u);
  // Move numbers in a slot count from 1, so slot value 1 is element 0 of the sorted legal moves.
  EXPECT_EQ(first[0].move, sorted_legal_moves(positions[0])[0]);
  EXPECT_EQ(first[0].weight, 7);
  auto last = book.get_entries(positions[2]);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].move, sorted_legal_moves(positions[2])[2]);
  EXPECT_EQ(last[0].weight, 9);
  // The hash of this position lies inside the range of keys but is not one of them, so the search
  // has to end without a match.
  EXPECT_TRUE(book.get_entries(positions[1]).empty());

  // Keys around mid only: lo lies below the first key and hi above the last.
  records.clear();
  // 100 consecutive keys with mid as the fiftieth. Only mid has move number 4, so landing on a
  // neighbour would give the first move instead of the fourth.
  for (uint64_t k = mid - 49; k <= mid + 50; ++k) records.push_back({k, {{uint8_t(k == mid ? 4 : 1), -1}}});
  ASSERT_TRUE(open_with(book_bytes(records, 1)));
  EXPECT_TRUE(book.get_entries(positions[0]).empty());
  EXPECT_TRUE(book.get_entries(positions[2]).empty());
  auto middle = book.get_entries(positions[1]);
  ASSERT_EQ(middle.size(), 1u);
  EXPECT_EQ(middle[0].move, sorted_legal_moves(positions[1])[3]);
  EXPECT_EQ(middle[0].weight, -1);
}

TEST_F(BookFile, MoveIndexRule) {
  position start;
  std::vector<::move> sorted = sorted_legal_moves(start);
  ASSERT_EQ(sorted.size(), 20u);
  // The start position has 20 legal moves, so 20 is the last valid number and 21 is out of range.
  // The 0 is skipped but does not end the list, since the slot after it is still expected. The
  // weight -300 needs more than one signed byte.
  ASSERT_TRUE(open_with(book_bytes({{get_zobrist_hash(start), {{20, 1}, {21, 2}, {0, 3}, {1, -300}}}}, 4)));
  auto entries = book.get_entries(start);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].move, sorted[19]);  // index 20: the highest-coded move
  EXPECT_EQ(entries[0].weight, 1);
  EXPECT_EQ(entries[1].move, sorted[0]);
  EXPECT_EQ(entries[1].weight, -300);

  // The key is found here, but neither slot names a move, so the result is as empty as for an
  // unknown position.
  ASSERT_TRUE(open_with(book_bytes({{get_zobrist_hash(start), {{0, 3}, {21, 2}}}}, 2)));
  EXPECT_TRUE(book.get_entries(start).empty());
}

TEST(BookChoice, PicksAmongTheFirstCountedEntries) {
  // The expected entries go by place in the list, not by weight alone: in {10, -20, 20} entry 1
  // can be drawn with -20, while entry 2 with 20 cannot.
  struct {
    std::vector<int16_t> weights;
    std::vector<size_t> possible;
  } cases[] = {
      {{100, 90, 85, 50}, {0, 1, 2}}, {{-40, -35}, {0}}, {{10, -20, 20}, {0, 1}}, {{5}, {0}},
      {{-100, -29, -30}, {0, 1}},
  };
  random_generator rng;
  for (auto const& c : cases) {
    std::vector<book_entry> entries;
    // The move code is the index plus one, which lets the draw loop count each result under
    // seen[e.move - 1].
    for (size_t i = 0; i < c.weights.size(); ++i) entries.push_back({::move(i + 1), c.weights[i]});
    std::vector<int> seen(entries.size(), 0);
    for (int draw = 0; draw < 400; ++draw) {
      book_entry e = pick_book_move(entries, rng);
      seen[e.move - 1]++;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      bool possible = std::find(c.possible.begin(), c.possible.end(), i) != c.possible.end();
      // 400 uniform draws among at most three entries miss one with negligible probability.
      EXPECT_EQ(seen[i] > 0, possible) << "entry " << i << " of case starting " << c.weights[0];
    }
  }
}
