// Games, teams, pairs and tactics boards read a record at a time, as the file's pieces come in:
// the records, the record errors and the errors of damaged text are those of parsing the whole
// text into a value and reading each element; whether the file still counts as our own text
// too. Through a store: a whole list reads as written; a list damaged late reads as empty,
// stays as it is, and is set aside before a write replaces it; a strict read gives its error.
#include "json/json.h"
#include "models/dm_team.h"
#include "models/game.h"
#include "models/tactic_board.h"
#include "models/team.h"
#include "records.h"
#include "storage/json_file_preference_store.h"
#include "storage/list_decoder.h"
#include "storage/local_storage.h"
#include "storage/value_list_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace brumora {
namespace {

// Names with quotes, backslashes, characters of every UTF-8 length and lone surrogates (which
// our writer writes as escapes).
QString oddName(int i) {
  // The digits keep the two surrogates of the third kind apart; side by side they would form one
  // valid character and need no escape.
  static const QString kinds[] = {
      QStringLiteral("Team \"%1\""),
      QStringLiteral("Ж-%1 \\ 𝄞"),
      QString(QChar(0xD800)) + QStringLiteral("%1") + QChar(0xDC01),
      QStringLiteral("%1 \\\\\\\\\\\\\\\\\\\\\\\\\\\\"),
      QStringLiteral("plain %1"),
  };
  // The remainder picks the kind, so five indexes in a row cover all five: i = 7 gives the third
  // kind, a 7 between two lone surrogates. i must not be negative, as the remainder would then
  // index before the array.
  return kinds[i % 5].arg(i);
}

template <class T>
T record(int i);

template <>
Game record<Game>(int i) {
  Game g = test::game(QStringLiteral("game-%1").arg(i));
  g.redTeamName = oddName(i);
  g.yellowTeamName = oddName(i + 1);
  // The two fields are set on different cycles, so records with both, one or neither occur: 12 has
  // both, 3 only the score, 4 only the tournament, 1 neither.
  if (i % 3 == 0) g.finalRedScore = i % 11;
  if (i % 4 == 0) g.tournamentId = QStringLiteral("t-%1").arg(i % 7);
  g.buttonRadiusFeet = 1.6 + i * 1e-3;
  return g;
}

template <>
Team record<Team>(int i) {
  Team t{QStringLiteral("team-%1").arg(i), oddName(i), {}};
  // Team 7 gets two players, numbered 1 and 2; teams 0, 5, 10 and so on have an empty player list.
  for (int p = 0; p < i % 5; ++p) t.players.append(Player{oddName(p), QStringLiteral("L%1").arg(p), p + 1});
  return t;
}

template <>
DmTeam record<DmTeam>(int i) {
  DmTeam t;
  t.storedId = QStringLiteral("pair-%1").arg(i);
  t.name = oddName(i);
  t.lead = DmPlayer{oddName(i + 2), QStringLiteral("Lead")};
  t.second = DmPlayer{QStringLiteral("S"), oddName(i + 3)};
  return t;
}

template <>
TacticBoard record<TacticBoard>(int i) {
  TacticBoard b = test::board(QStringLiteral("board-%1").arg(i));
  b.name = oddName(i);
  // The cycles of 4, 3 and 5 overlap: board 15 has three stones, a stroke and a preview, while
  // board 12 has a stroke alone.
  for (int s = 0; s < i % 4; ++s) {
    b.stones.append(TacticStone{0.1 * s, 0.25 + i * 1e-4, s % 2 ? QStringLiteral("red") : QStringLiteral("yellow")});
  }
  if (i % 3 == 0) {
    b.strokes.append(TacticStroke{{QPointF(0.1, 0.2), QPointF(0.3, 0.4 + i)}, QStringLiteral("#ff00ff00"), 2.5, i % 2 == 0});
  }
  if (i % 5 == 0) b.preview = QStringLiteral("iVBORw0KGgo=");
  return b;
}

template <class T>
std::vector<T> records(int count) {
  std::vector<T> out;
  for (int i = 0; i < count; ++i) out.push_back(record<T>(i));
  return out;
}

// What parsing the whole text into a value and reading each element gives: the records as our
// writer writes them, or the error.
struct Outcome {
  // `result` then holds the parser's message. A list with a bad record is not damaged: its result
  // starts with "record error: ", so the two kinds of failure compare as different.
  bool damaged = false;  // the text is no list
  std::string result;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print both sides when a
// comparison fails.
void PrintTo(const Outcome& o, std::ostream* os) { *os << (o.damaged ? "damaged: " : "") << o.result; }

template <class T>
Outcome throughValues(std::string_view text, const std::string& source = "list.json") {
  json::Value value;
  // Only this block reports damage. What is thrown while the elements are read comes from a
  // well-formed list, so it has its own block and counts as a record error.
  try {
    value = json::parse(text, source);
    // Thrown inside the block, so a well-formed text that is no list, such as an object, ends as
    // damaged just as a syntax error does.
    if (!value.is_array()) throw json::FormatError("Not a JSON list", source);
  } catch (const json::FormatError& e) {
    return {true, e.what()};
  }
  std::vector<T> out;
  try {
    for (const json::Value& item : value.get_array()) {
      out.push_back(T::fromJson(json::asObject(item, "list element")));
    }
  } catch (const std::exception& e) {
    return {false, std::string("record error: ") + e.what()};
  }
  // Records are compared by their encoding, so a difference shows only in what the writer writes.
  return {false, encodeRecordList(out)};
}

// The text handed to the stream as ListFiles hands it: pieces of `piece` bytes appended to what
// it did not take.
template <class T>
struct Streamed {
  Outcome outcome;
  // When set, the fields below and the outcome keep their defaults and mean nothing.
  bool gaveUp = false;
  bool ours = false;
  // The offset just past each record, counted from the start of the whole text.
  std::vector<std::int64_t> ends;
};

template <class T>
Streamed<T> streamInPieces(const std::string& text, std::size_t piece) {
  ValueListStream<T> stream;
  // Between turns `held` is the part of the text from `base` up to `next`: given to the stream but
  // not yet taken.
  std::string held;
  std::int64_t base = 0;
  std::size_t next = 0;
  Streamed<T> out;
  while (true) {
    // `piece` must be above zero, or a text that is not empty would never reach its last turn. An
    // empty text is last on the first turn.
    const std::size_t n = std::min(piece, text.size() - next);
    held.append(text, next, n);
    next += n;
    const bool last = next == text.size();
    const auto taken = stream.take(held, base, last, static_cast<std::int64_t>(text.size()));
    if (!taken) {
      out.gaveUp = true;
      return out;
    }
    // What was not taken is offered again with the next piece in front of it: if 3 of 5 bytes are
    // taken, 2 stay, `base` grows by 3, and the next turn of 5 shows the stream 7 bytes.
    held.erase(0, *taken);
    base += static_cast<std::int64_t>(*taken);
    if (last) break;
  }
  EXPECT_TRUE(stream.done());
  // A bad record does not make the stream give up; the error is kept and asked for at the end,
  // since damage further on would outrank it.
  if (const std::exception_ptr failure = stream.failure()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      out.outcome = {false, std::string("record error: ") + e.what()};
    }
    // Records read before the bad one must not be handed over as if they were the whole list.
    EXPECT_TRUE(stream.takeRecords().empty());
  } else {
    out.outcome = {false, encodeRecordList(stream.takeRecords())};
  }
  out.ours = stream.holdsOurText();
  out.ends = stream.takeEnds();
  return out;
}

// The error a check of the whole text raises, as the store reads it for a file given up.
template <class T>
std::string wholeTextError(const std::string& text) {
  try {
    (void)decodeValueList<T>(text, "list.json", false);
  } catch (const json::FormatError& e) {
    return e.what();
  }
  // Stands for a check that raised nothing, so a text given up without cause shows as a mismatch.
  return "no error";
}

// A change to our text; `from` is how far into it (a fraction) the change is made.
struct TextCase {
  const char* name;
  std::function<std::string(const std::string&)> change;
};

std::size_t late(const std::string& text, const char* what) {
  // Starts four fifths of the way in: a text of 1000 bytes is searched from byte 800. Callers add
  // small offsets to the result, so `what` has to occur in that last part.
  return text.find(what, text.size() * 4 / 5);
}

std::string insertedAt(std::string text, std::size_t at, const std::string& what) {
  return text.insert(at, what);
}

const std::vector<TextCase>& textCases() {
  // Offsets count from the start of the match: after `,{`, + 1 is between two records and + 2 is
  // before the first key of one; after `:"`, + 2 is the first byte of a text value. Inserted
  // fields and elements end in a comma so that what follows still fits. StoredValueListTest looks
  // cases up by name, so renaming one means changing it there too.
  static const std::vector<TextCase> cases = {
      {"our text", [](const std::string& t) { return t; }},
      {"an empty list", [](const std::string&) { return std::string("[]"); }},
      {"blanks around", [](const std::string& t) { return " \n" + t + "\r\n\t"; }},
      {"a blank between records late",
       [](const std::string& t) { return insertedAt(t, late(t, ",{") + 1, " "); }},
      {"a field of another key late",
       [](const std::string& t) { return insertedAt(t, late(t, ",{") + 2, R"("zz":[1,{"a":null}],)"); }},
      {"a byte replaced late",
       [](const std::string& t) {
         std::string s = t;
         // The match is the quote that ends a key, so + 1 is the colon after it: `"a":1` becomes
         // `"a"x1`, which no longer parses.
         s[late(t, "\":") + 1] = 'x';
         return s;
       }},
      {"cut short late", [](const std::string& t) { return t.substr(0, late(t, ",{") + 9); }},
      {"the closing bracket missing", [](const std::string& t) { return t.substr(0, t.size() - 1); }},
      {"text after the list", [](const std::string& t) { return t + " x"; }},
      {"a second list after the list", [](const std::string& t) { return t + "[]"; }},
      {"a byte that is no UTF-8 in a text late",
       [](const std::string& t) { return insertedAt(t, late(t, ":\"") + 2, "\xff"); }},
      {"a byte that is no UTF-8 early in a text with lone surrogates, cut short late",
       [](const std::string& t) {
         // Two faults in one text: the early byte opens a two-byte character that never follows,
         // and the end is missing. The check of the whole text must report the same one as the
         // parse.
         return insertedAt(t.substr(0, late(t, ",{") + 9), t.find(":\"") + 2, "\xc3");
       }},
      {"an encoded surrogate late",
       [](const std::string& t) { return insertedAt(t, late(t, ":\"") + 2, "\xed\xa0\x80"); }},
      {"a broken escape late", [](const std::string& t) { return insertedAt(t, late(t, ":\"") + 2, "\\q"); }},
      {"a lone surrogate escape late",
       [](const std::string& t) { return insertedAt(t, late(t, ":\"") + 2, "\\uDBFFx\\uDC00\\ud800\\udc00"); }},
      {"a number no double holds late",
       [](const std::string& t) { return insertedAt(t, late(t, ",{") + 2, R"("zz":1e999,)"); }},
      {"nested too deeply late",
       [](const std::string& t) {
         // The 70 brackets are closed again, so the syntax is balanced and only the depth is left
         // to object to.
         return insertedAt(t, late(t, ",{") + 2, "\"zz\":" + std::string(70, '[') + std::string(70, ']') + ",");
       }},
      {"an element that is no object late",
       [](const std::string& t) { return insertedAt(t, late(t, ",{") + 1, "[1],"); }},
      {"an element that is no object, then damage",
       [](const std::string& t) { return insertedAt(t, late(t, ",{") + 1, "7,") + "x"; }},
      {"a list of scalars", [](const std::string&) { return std::string(R"([1,"a",null,true,2.5])"); }},
      {"an object", [](const std::string& t) { return "{\"a\":" + t + "}"; }},
      {"a text", [](const std::string&) { return std::string("[\"a\"]x"); }},
      {"a list nested in a list", [](const std::string& t) { return "[" + t + "]"; }},
  };
  return cases;
}

template <class T>
class ValueListReadTest : public ::testing::Test {};

using Kinds = ::testing::Types<Game, Team, DmTeam, TacticBoard>;
// Each test of the suite runs once for each type in Kinds.
TYPED_TEST_SUITE(ValueListReadTest, Kinds);

// Every change, in pieces of many sizes: the stream gives what the whole text gives, or gives
// the text up exactly when the whole text is no list (and a check of the whole text then gives
// its error); the file counts as ours only when it is exactly our text.
TYPED_TEST(ValueListReadTest, PiecesGiveWhatTheWholeTextGives) {
  using T = TypeParam;
  // Sixty is the smallest count in which the cycles of 3, 4 and 5 in the record makers meet in
  // every combination.
  const std::vector<T> written = records<T>(60);
  const std::string ours = encodeRecordList(written);
  for (const TextCase& c : textCases()) {
    const std::string text = c.change(ours);
    const Outcome expected = throughValues<T>(text);
    if (expected.damaged) {
      EXPECT_EQ(wholeTextError<T>(text), expected.result) << c.name;
    } else {
      // decodeList is a third way to read the text and must agree as well; the lambda puts what it
      // throws into the form that throughValues uses.
      EXPECT_EQ((Outcome{false, [&] {
                   try {
                     return encodeRecordList(decodeList<T>(text, "list.json"));
                   } catch (const std::exception& e) {
                     return std::string("record error: ") + e.what();
                   }
                 }()}),
                expected)
          << c.name;
    }
    // One byte at a time splits every token and every multi-byte character; the largest size gives
    // a short text in a single turn.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{13},
                                     std::size_t{256}, std::size_t{1} << 20}) {
      const Streamed<T> got = streamInPieces<T>(text, piece);
      ASSERT_EQ(got.gaveUp, expected.damaged) << c.name << " in pieces of " << piece;
      // There are no records, flag or ends to compare for a text given up.
      if (got.gaveUp) continue;
      EXPECT_EQ(got.outcome, expected) << c.name << " in pieces of " << piece;
      // A blank added between records leaves the records equal but must clear the flag. The empty
      // list counts as ours although it is not the text of `written`.
      const bool isOurs = text == ours || text == "[]";
      EXPECT_EQ(got.ours, isOurs) << c.name << " in pieces of " << piece;
      if (got.ours && text == ours) {
        ASSERT_EQ(got.ends.size(), written.size());
        // Counting starts past the opening bracket, and each record after the first includes its
        // comma: records of 10 and 20 bytes end at 11 and 32.
        std::int64_t at = 1;
        for (std::size_t i = 0; i < written.size(); ++i) {
          std::string own = i > 0 ? "," : "";
          writeRecordTo(own, written[i]);
          at += static_cast<std::int64_t>(own.size());
          EXPECT_EQ(got.ends[i], at) << c.name << " record " << i;
        }
      }
    }
  }
}

// ---- Through a store ----

template <class T>
struct Store;

// Each specialization takes both storages, so the tests need no case per type: pairs use the
// double mixed one and ignore the classic one, the other three do the reverse.
template <>
struct Store<Game> {
  static constexpr const char* file = "games.json";
  static std::vector<Game> load(LocalStorage& s, LocalStorage&, bool strict) { return s.games().load(strict); }
  static void add(LocalStorage& s, LocalStorage&) { s.gameStore().addGame(test::game("new")); }
};
template <>
struct Store<Team> {
  static constexpr const char* file = "teams.json";
  static std::vector<Team> load(LocalStorage& s, LocalStorage&, bool strict) { return s.teams().loadClassic(strict); }
  static void add(LocalStorage& s, LocalStorage&) { s.teams().save({Team{QString("new"), "New", {}}}); }
};
template <>
struct Store<DmTeam> {
  static constexpr const char* file = "dm_teams.json";
  static std::vector<DmTeam> load(LocalStorage&, LocalStorage& dm, bool strict) { return dm.teams().loadDm(strict); }
  static void add(LocalStorage&, LocalStorage& dm) {
    DmTeam t;
    t.storedId = QStringLiteral("new");
    t.name = QStringLiteral("New");
    dm.teams().save(std::vector<DmTeam>{t});
  }
};
template <>
struct Store<TacticBoard> {
  static constexpr const char* file = "tactic_boards.json";
  static std::vector<TacticBoard> load(LocalStorage& s, LocalStorage&, bool strict) {
    return s.tacticBoards().load(strict);
  }
  static void add(LocalStorage& s, LocalStorage&) { s.tacticBoards().add(test::board("new")); }
};

// A data folder with its stores, the list file of `T` holding `text`.
template <class T>
struct Folder {
  explicit Folder(const std::string& text) {
    // The members are built before this body runs, so the stores exist before the list file does.
    // The file is closed at the end of the body, before a test can load it.
    QFile file(path());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size()));
  }
  [[nodiscard]] QString path() const { return dir.filePath(QString::fromLatin1(Store<T>::file)); }
  [[nodiscard]] static QByteArray bytes(const QString& p) {
    QFile file(p);
    // A text no list file holds, so a file that cannot be opened is told apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  [[nodiscard]] QStringList setAside() const {
    return QDir(dir.path()).entryList({QString::fromLatin1(Store<T>::file) + ".damaged-*"}, QDir::Files);
  }
  std::vector<T> load(bool strict) { return Store<T>::load(classic, dm, strict); }

  // The order of these members matters: each is built from those above it, and destruction runs
  // backwards, so the folder is removed after the stores that use it.
  QTemporaryDir dir;
  DataPaths paths{dir.path()};
  JsonFilePreferenceStore prefs{paths.preferencesFile()};
  LocalStorage classic{GameDiscipline::classic, paths, prefs};
  LocalStorage dm{GameDiscipline::doubleMixed, paths, prefs};
};

template <class T>
class StoredValueListTest : public ::testing::Test {};

TYPED_TEST_SUITE(StoredValueListTest, Kinds);

// Longer than several of the read's pieces (4 MiB each).
template <class T>
std::vector<T> longList() {
  // The counts differ because records of the four types differ in length.
  return records<T>(std::is_same_v<T, Team> ? 48000 : std::is_same_v<T, DmTeam> ? 55000 : 45000);
}

TYPED_TEST(StoredValueListTest, WholeListReadsAsWritten) {
  using T = TypeParam;
  const std::vector<T> written = longList<T>();
  const std::string text = encodeRecordList(written);
  // 8 MiB is two pieces, so a longer text makes the read join records across at least two borders
  // between pieces.
  ASSERT_GT(text.size(), std::size_t{8} << 20);
  Folder<T> folder(text);
  EXPECT_EQ(encodeRecordList(folder.load(true)), text);
  EXPECT_EQ(encodeRecordList(folder.load(false)), text);
}

TYPED_TEST(StoredValueListTest, ListDamagedLateIsKeptAndSetAside) {
  using T = TypeParam;
  const std::string ours = encodeRecordList(longList<T>());
  for (const char* name : {"a byte replaced late", "cut short late", "a number no double holds late",
                           "a byte that is no UTF-8 in a text late"}) {
    // The names above must match those in textCases() letter for letter, since the result is used
    // directly.
    const auto c = std::find_if(textCases().begin(), textCases().end(),
                                [&](const TextCase& t) { return std::string_view(t.name) == name; });
    const std::string text = c->change(ours);
    // The store's file name goes in as the source, so that the message can equal the one from the
    // strict read.
    const Outcome expected = throughValues<T>(text, Store<T>::file);
    ASSERT_TRUE(expected.damaged) << name;
    Folder<T> folder(text);
    std::string strictError = "no error";
    try {
      (void)folder.load(true);
    } catch (const json::FormatError& e) {
      strictError = e.what();
    }
    EXPECT_EQ(strictError, expected.result) << name;
    // Neither kind of read may touch the file: the bytes are still the same and nothing is set
    // aside until the write below.
    EXPECT_TRUE(folder.load(false).empty()) << name;
    EXPECT_EQ(folder.bytes(folder.path()), QByteArray::fromStdString(text)) << name;
    EXPECT_TRUE(folder.setAside().isEmpty()) << name;
    Store<T>::add(folder.classic, folder.dm);
    const QStringList aside = folder.setAside();
    ASSERT_EQ(aside.size(), 1) << name;
    EXPECT_EQ(folder.bytes(folder.dir.filePath(aside.front())), QByteArray::fromStdString(text)) << name;
    // Just the added record: nothing of the damaged list is carried over into the new file.
    EXPECT_EQ(folder.load(true).size(), 1u) << name;
  }
}

}  // namespace
}  // namespace brumora
