// Built twice: against the shared jsoncpp and against the copy compiled into the windowless
// sender, whose number reading and assertions are rebuilt without streams. Both must agree.
#include <gtest/gtest.h>
#include <json/json.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(Jsoncpp, ReadsNumbersWithFractionOrExponent) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"1.5", true, 1.5},
      {"-0.25e1", true, -2.5},
      {"2E+2", true, 200.0},
      {"1e-400", true, 0.0},  // below the smallest double: zero, not an error
      {"123456789012345678901234567890", true, 1.2345678901234568e29},
      {"1e400", false, 0},  // beyond double
      {"-1e400", false, 0},
      {"1.", true, 1.0},
      {"1e", false, 0},
      {"1.5e+", false, 0},
  };
  for (const Case& c : cases) {
    Json::Reader reader;
    Json::Value root;
    const std::string text = std::string("[") + c.text + "]";
    const bool ok = reader.parse(text, root, false);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok && c.ok) {
      ASSERT_TRUE(root[0].isDouble()) << c.text;
      EXPECT_DOUBLE_EQ(root[0].asDouble(), c.value) << c.text;
    }
    if (!ok) EXPECT_NE(reader.getFormattedErrorMessages().find("is not a number"), std::string::npos) << c.text;
  }
}

TEST(Jsoncpp, ReadsDecimalPointWhateverTheLocale) {
  // The C library's number reading follows LC_NUMERIC; a program that sets a German locale
  // must still read JSON's decimal point. The locale is built here: machines seldom have one.
  char folder[] = "/tmp/bugpost-locale.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string built = std::string(folder) + "/de_DE.UTF-8";
  if (std::system(("localedef -i de_DE -f UTF-8 " + built + " 2>/dev/null").c_str()) != 0 ||
      setenv("LOCPATH", folder, 1) != 0 || std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    std::system(("rm -rf " + std::string(folder)).c_str());
    GTEST_SKIP() << "no German locale could be built";
  }
  char comma[8];
  std::snprintf(comma, sizeof comma, "%.1f", 0.5);
  EXPECT_STREQ(comma, "0,5");  // the locale is in force
  Json::Reader reader;
  Json::Value root;
  EXPECT_TRUE(reader.parse("[0.5]", root, false));
  EXPECT_DOUBLE_EQ(root[0].asDouble(), 0.5);
  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  std::system(("rm -rf " + std::string(folder)).c_str());
}

TEST(Jsoncpp, MisuseThrowsTheLibrarysMessage) {
  const std::pair<void (*)(), const char*> cases[] = {
      {[] { (void)Json::Value("x").asInt(); }, "Value is not convertible to Int."},
      {[] { (void)Json::Value(Json::objectValue).asString(); }, "Type is not convertible to string"},
      {[] { (void)Json::Value(-1).asUInt(); }, "LargestInt out of UInt range"},
      {[] { Json::Value v(1); v.resize(2); }, "in Json::Value::resize(): requires arrayValue"},
  };
  for (const auto& [call, message] : cases) {
    try {
      call();
      ADD_FAILURE() << "no exception for: " << message;
    } catch (const Json::LogicError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

}  // namespace
