// The committee's passwords and sessions, the per-address buckets, the ZIP
// archive of the logs, and the texts of times.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/run_command.h"
#include "tools/robot/committee_login.h"
#include "tools/robot/rate_limit.h"
#include "tools/robot/robot_time.h"
#include "tools/robot/zip_file.h"

namespace kvaro::test {
namespace {

using robot::Committee;

TEST(CommitteeLogin, ChecksThePasswordOfTheMemberNamed) {
  const std::string text = "# the committee\n\nchair:" + robot::HashPassword("s3cret pass", 1000) +
                           "\r\nmember:" + robot::HashPassword("other", 1000) + "\n";
  std::string error;
  const std::optional<Committee> c = Committee::FromText(text, "pw", error);
  ASSERT_TRUE(c) << error;
  EXPECT_TRUE(c->Verify("chair", "s3cret pass"));
  EXPECT_TRUE(c->Verify("member", "other"));
  EXPECT_FALSE(c->Verify("chair", "other"));
  EXPECT_FALSE(c->Verify("chair", "s3cret pas"));
  EXPECT_FALSE(c->Verify("nobody", "s3cret pass"));
  EXPECT_FALSE(c->Verify("", ""));
  // Two hashes of one password differ by their salt.
  EXPECT_NE(robot::HashPassword("x", 1000), robot::HashPassword("x", 1000));
}

TEST(CommitteeLogin, RefusesAPasswordFileItCannotRead) {
  const std::string good = robot::HashPassword("x", 1000);
  const struct {
    std::string text, error;
  } cases[] = {
      {"", "pw: names no member"},
      {"# only a comment\n", "pw: names no member"},
      {"chair\n", "pw:1: not NAME:HASH"},
      {":" + good + "\n", "pw:1: not NAME:HASH"},
      {"\nchair:x" + good, "pw:2: the hash is not pbkdf2-sha256"},
      {"chair:pbkdf2-sha256$1000$abcd\n",
       "pw:1: the hash is not pbkdf2-sha256$ITERATIONS$SALT$KEY"},
      {"chair:pbkdf2-sha256$10$00112233445566778899$00112233445566778899aabbccddeeff\n",
       "pw:1: the hash's iterations"},
      {"chair:pbkdf2-sha256$1000$zz112233445566778899$00112233445566778899aabbccddeeff\n",
       "pw:1: the hash's iterations"},
      {"chair:" + good + "\nchair:" + good + "\n", "pw:2: the member is named twice"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Committee::FromText(c.text, "pw", error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(CommitteeLogin, SessionsAreFoundByTheirTokenOnly) {
  robot::Sessions sessions;
  const std::string a = sessions.Start("chair"), b = sessions.Start("member");
  EXPECT_EQ(a.size(), 64u);
  ASSERT_TRUE(sessions.Find(a));
  EXPECT_EQ(sessions.Find(a)->member, "chair");
  EXPECT_EQ(sessions.Find(b)->member, "member");
  EXPECT_NE(sessions.Find(a)->csrf, sessions.Find(b)->csrf);
  EXPECT_FALSE(sessions.Find(""));
  EXPECT_FALSE(sessions.Find(a.substr(0, 63)));
  sessions.End(a);
  EXPECT_FALSE(sessions.Find(a));
  EXPECT_TRUE(sessions.Find(b));
}

TEST(RateLimit, ABucketPerKeyRefilledOverTime) {
  robot::RateLimit limit(2, 60, 3);  // 2 at once, one a minute
  const auto t0 = robot::RateLimit::Clock::now();
  EXPECT_TRUE(limit.Take("a", t0));
  EXPECT_TRUE(limit.Take("a", t0));
  EXPECT_FALSE(limit.Take("a", t0));
  EXPECT_TRUE(limit.Take("b", t0));  // another address has its own
  EXPECT_FALSE(limit.Take("a", t0 + std::chrono::seconds(59)));
  EXPECT_TRUE(limit.Take("a", t0 + std::chrono::seconds(61)));
  EXPECT_FALSE(limit.Has("a", t0 + std::chrono::seconds(61)));
  limit.Forget("a");
  EXPECT_TRUE(limit.Has("a", t0 + std::chrono::seconds(61)));
  // The table holds at most 3 keys: new ones still get a full bucket.
  for (const char* key : {"c", "d", "e", "f"})
    EXPECT_TRUE(limit.Take(key, t0 + std::chrono::seconds(62)));
  // No limit at all.
  robot::RateLimit none(1, 0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(none.Take("a", t0));
}

TEST(RobotTime, SecondsAsTheyAreShown) {
  EXPECT_EQ(robot::UtcText(1687003259), "2023-06-17 12:00:59");
  EXPECT_EQ(robot::IsoText(1687003259), "2023-06-17T12:00:59Z");
  EXPECT_EQ(robot::UtcText(0), "1970-01-01 00:00:00");
  EXPECT_EQ(robot::UtcText(1709251199), "2024-02-29 23:59:59");
}

class ZipFileTest : public TempDirTest {};

TEST_F(ZipFileTest, PythonsZipReaderFindsEachFileWithItsCrc) {
  EXPECT_EQ(robot::Crc32("123456789"), 0xCBF43926u);
  const std::string a = "START-OF-LOG: 3.0\r\n", b(3, '\0');
  WriteFile("logs.zip", robot::ZipArchive({{"SV1AAA.log", a, 1687003200}, {"K1ZZ.log", b, 0}}));
  const Outcome run = RunCommand(
      "python3",
      "-c \"import zipfile; z = zipfile.ZipFile('logs.zip'); assert z.testzip() is None; "
      "print([(i.filename, i.file_size, i.date_time) for i in z.infolist()]); "
      "print(repr(z.read('SV1AAA.log')), repr(z.read('K1ZZ.log')))\"");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.out,
      "[('SV1AAA.log', 19, (2023, 6, 17, 12, 0, 0)), ('K1ZZ.log', 3, (1980, 1, 1, 0, 0, 0))]\n"
      "b'START-OF-LOG: 3.0\\r\\n' b'\\x00\\x00\\x00'\n");
}

}  // namespace
}  // namespace kvaro::test
