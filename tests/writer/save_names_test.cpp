// The temporary save file and backup names, and the path comparison of a save.
#include "writer/save_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tarvo::kSaveNameSize;

// One path with the two names expected from it. An empty expected name also means that the call
// must return false, so a row needs no separate flag for refusal.
struct NameCase {
  const char *name;
  std::string path;
  std::string temp;    // "" when refused
  std::string backup;  // "" when refused
  // GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
  // messages instead of dumping the struct's bytes.
  friend void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }
};

class SaveNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SaveNames, FromTheTargetPath) {
  const NameCase c = GetParam();
  char temp[kSaveNameSize];
  char backup[kSaveNameSize];
  // Attempt 0 gives the plain name, with no number before the extension.
  EXPECT_EQ(tarvo::tempSaveName(c.path.c_str(), 0, temp), !c.temp.empty());
  EXPECT_EQ(tarvo::backupName(c.path.c_str(), backup), !c.backup.empty());
  // Checked after a refusal too, so a refused call must still leave an empty, terminated string in
  // the buffer.
  EXPECT_EQ(std::string(temp), c.temp);
  EXPECT_EQ(std::string(backup), c.backup);
}

// Eight more characters make a path of 255, the longest accepted here.
const std::string kDir250 = std::string(246, 'd') + "/";  // 247 characters

// Both names cut the file name at its first '.', not its last, and a '.' in a directory is
// ignored: "/a.b/piano.x.sf2" gives "piano.bak". Without a '.', the extension is appended, so a
// path of 255 characters can still be refused: 247 + "~bcdefgh.tmp" is 259. A path of 256 is
// refused although its extension would only be swapped.
INSTANTIATE_TEST_SUITE_P(
    Paths, SaveNames,
    ::testing::Values(
        NameCase{"WindowsPath", "C:\\Banks\\piano.sf2", "C:\\Banks\\~iano.tmp",
                 "C:\\Banks\\piano.bak"},
        NameCase{"SlashPath", "/banks/piano.sf2", "/banks/~iano.tmp", "/banks/piano.bak"},
        NameCase{"OneLetter", "c:\\B\\X.SF2", "c:\\B\\~.tmp", "c:\\B\\X.bak"},
        NameCase{"MixedSeparators", "a\\b/c\\d.sf2", "a\\b/c\\~.tmp", "a\\b/c\\d.bak"},
        NameCase{"NoSeparator", "piano.sf2", "~iano.tmp", "piano.bak"},
        NameCase{"FirstDotOfFileName", "/a.b/piano.x.sf2", "/a.b/~iano.tmp", "/a.b/piano.bak"},
        NameCase{"NoDot", "/banks/piano", "/banks/~iano.tmp", "/banks/piano.bak"},
        NameCase{"NoFileName", "/banks/", "", ""},
        NameCase{"Fits255", kDir250 + "abcd.sf2", kDir250 + "~bcd.tmp", kDir250 + "abcd.bak"},
        NameCase{"TooLongForName", kDir250 + "abcdefgh", "", ""},
        NameCase{"PathOf256", std::string(252, 'p') + ".sf2", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct AttemptCase {
  const char *name;
  std::string path;
  unsigned attempt;
  std::string temp;  // "" when refused
  friend void PrintTo(const AttemptCase &c, std::ostream *os) { *os << c.name; }
};

class TempSaveAttempts : public ::testing::TestWithParam<AttemptCase> {};

// Names after the first keep the pattern: '~' first, ".tmp" last, the number before the '.'.
TEST_P(TempSaveAttempts, NumberBeforeTheDot) {
  const AttemptCase c = GetParam();
  char temp[kSaveNameSize];
  // The empty expected name again stands for a refusal.
  EXPECT_EQ(tarvo::tempSaveName(c.path.c_str(), c.attempt, temp), !c.temp.empty());
  EXPECT_EQ(std::string(temp), c.temp);
}

// The number adds to the length: 247 + "~bcd100.tmp" is 258, refused, though the same path fits
// without a number. For ".sf2" the '~' replaces the '.' itself at attempt 0, giving "~tmp", while
// attempt 5 gives "~5.tmp".
INSTANTIATE_TEST_SUITE_P(
    Paths, TempSaveAttempts,
    ::testing::Values(AttemptCase{"Second", "/banks/piano.sf2", 1, "/banks/~iano1.tmp"},
                      AttemptCase{"Later", "C:\\B\\piano.x.sf2", 37, "C:\\B\\~iano37.tmp"},
                      AttemptCase{"OneLetter", "/b/X.SF2", 2, "/b/~2.tmp"},
                      AttemptCase{"NoDot", "/banks/piano", 4, "/banks/~iano4.tmp"},
                      AttemptCase{"LeadingDot", "/banks/.sf2", 5, "/banks/~5.tmp"},
                      AttemptCase{"LeadingDotFirst", "/banks/.sf2", 0, "/banks/~tmp"},
                      AttemptCase{"NumberDoesNotFit", kDir250 + "abcd.sf2", 100, ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct CompareCase {
  const char *name;
  std::string a;
  std::string b;
  bool same;
  friend void PrintTo(const CompareCase &c, std::ostream *os) { *os << c.name; }
};

class PathCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(PathCompare, NamesTheSameFile) {
  const CompareCase c = GetParam();
  EXPECT_EQ(tarvo::pathsName(c.a.c_str(), c.b.c_str()), c.same);
  // Swapped arguments must give the same answer, so trailing blanks are ignored on either side.
  EXPECT_EQ(tarvo::pathsName(c.b.c_str(), c.a.c_str()), c.same);
}

const std::string k255(255, 'q');
// One character past the limit: even two identical paths of this length do not compare as the same
// file.
const std::string k256(256, 'q');

// Blanks and tabs at the end are skipped only within the length limit: 255 characters plus two
// blanks is 257, so that pair differs.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathCompare,
    ::testing::Values(CompareCase{"Identical", "/a/b.sf2", "/a/b.sf2", true},
                      CompareCase{"CaseIgnored", "C:\\b\\x.sf2", "c:\\B\\X.SF2", true},
                      CompareCase{"TrailingBlanks", "/a/b.sf2", "/a/b.sf2 \t ", true},
                      CompareCase{"TrailingOther", "/a/b.sf2", "/a/b.sf2 x", false},
                      CompareCase{"Prefix", "/a/b.sf2", "/a/b.sf", false},
                      CompareCase{"Different", "/a/b.sf2", "/a/c.sf2", false},
                      CompareCase{"Equal255", k255, k255, true},
                      CompareCase{"Equal256", k256, k256, false},
                      CompareCase{"BlanksPast256", k255, k255 + "  ", false}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
