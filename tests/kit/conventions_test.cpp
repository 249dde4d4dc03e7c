// The conventions every call shares: the version, the names and sentences of codes (the
// library's and the engine's), and freeing what the library hands out.
#include <gtest/gtest.h>

#include <string>

#include "tarvo.h"
#include "tarvo/kit.h"

namespace {

TEST(KitConventions, VersionIsTheEngineVersionItWasBuiltWith) {
  // Compares the string inside the built library with the macro from the header this test was
  // compiled with, so a library and header that don't match fail here.
  EXPECT_STREQ(tkVersion(), TARVO_VERSION);
}

struct CodeCase {
  TKErr code;
  const char *name;
};

class KitCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(KitCodeTest, CodeHasItsNameAndASentence) {
  const CodeCase &c = GetParam();
  EXPECT_STREQ(tkCodeName(c.code), c.name);
  // Fatal, because the next line builds a std::string from the pointer.
  ASSERT_NE(tkCodeText(c.code), nullptr);
  const std::string sentence = tkCodeText(c.code);
  EXPECT_FALSE(sentence.empty());
  EXPECT_EQ(sentence.back(), '.');
}

// Code 0 goes by the engine's name, SF_OK. The list mixes codes of both tables, since one pair of
// functions answers for both.
INSTANTIATE_TEST_SUITE_P(Codes, KitCodeTest,
                         ::testing::Values(CodeCase{0, "SF_OK"},
                                           CodeCase{SF_ERR_FORMAT, "SF_ERR_FORMAT"},
                                           CodeCase{SF_ERR_NOMEM, "SF_ERR_NOMEM"},
                                           CodeCase{TK_ERR_ARGUMENT, "TK_ERR_ARGUMENT"},
                                           CodeCase{TK_ERR_SYNTAX, "TK_ERR_SYNTAX"},
                                           CodeCase{TK_ERR_RANGE, "TK_ERR_RANGE"},
                                           CodeCase{TK_ERR_INTERNAL, "TK_ERR_INTERNAL"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(KitConventions, UnknownCodesHaveNoText) {
  // A number in neither table gives null for the name and for the sentence, so callers must test
  // for null before they print either.
  for (const TKErr code : {6u, 8999u, 9098u, 123456u}) {
    EXPECT_EQ(tkCodeName(code), nullptr) << code;
    EXPECT_EQ(tkCodeText(code), nullptr) << code;
  }
}

TEST(KitConventions, KitCodesStayClearOfEngineCodes) {
// Applied to each row of the error table. rfind with position 0 matches at the start alone, so 0
// means that the name begins with "TK_"; a kit number that came back under an engine name would
// fail. Zero is left out because its name is SF_OK.
#define KIT_TEST_NOT_ENGINE(name, value, text)                              \
  if ((value) != 0) {                                                       \
    EXPECT_EQ(std::string(tkCodeName(value)).rfind("TK_", 0), 0u) << #name; \
  }
  TK_ERROR_TABLE(KIT_TEST_NOT_ENGINE)
#undef KIT_TEST_NOT_ENGINE
}

TEST(KitConventions, FreeTakesNull) { tkFree(nullptr); }

}  // namespace
