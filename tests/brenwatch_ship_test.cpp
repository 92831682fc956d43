// brenwatch shipping readings to real databases through the faults of the
// field: each case ends with every reading stored exactly once.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <thread>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/time_series_servers.hpp"

#ifdef BRENWATCH_PATH

namespace {

using time_series::Point;

// A log as brenmark writes it by default (tab, CR LF), two readings each
// second, from `first_second` (UTC; brenwatch runs with TZ=UTC).
struct Log {
  std::string text;
  std::vector<Point> points;
};

Log MakeLog(int count, int64_t first_second) {
  Log log;
  for (int i = 0; i < count; ++i) {
    int64_t second = first_second + i / 2;
    std::time_t t = static_cast<std::time_t>(second);
    std::tm parts;
    gmtime_r(&t, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d\t%H:%M:%S", &parts);
    double value = (i % 400) * 0.25 - 20;
    char line[64];
    std::snprintf(line, sizeof line, "%s\t%.2f\r\n", stamp, value);
    log.text += line;
    if (i % 1000 == 999) log.text += ";Celsius mode on\r\n";
    log.points.emplace_back(second * 1000 + i % 2, value);
  }
  return log;
}

int64_t RecentSecond(int count) {
  // VictoriaMetrics keeps a month: the readings end an hour ago.
  return std::time(nullptr) - count / 2 - 3600;
}

std::vector<std::string> Brenwatch(const std::string& url, const std::string& log,
                                   const TempDir& dir, std::vector<std::string> more = {}) {
  std::vector<std::string> argv = {
      BRENWATCH_PATH,         "--influx", url, "--tag", "host=lab3", "--state",
      dir.Path("ship.state"), log};
  argv.insert(argv.end() - 1, more.begin(), more.end());
  return argv;
}

const std::vector<std::string> kUtc = {"TZ=UTC"};

bool WaitFor(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

std::unique_ptr<time_series::Server> Started(const std::string& kind) {
  if (kind == "influx") {
    auto influx = std::make_unique<time_series::Influx>();
    return influx->Create() ? std::move(influx) : nullptr;
  }
  auto victoria = std::make_unique<time_series::Victoria>();
  return victoria->Start() ? std::move(victoria) : nullptr;
}

class ShipToBothTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const char* program = GetParam() == "influx" ? "/usr/bin/influxd" : "/usr/bin/victoria-metrics";
    if (!time_series::Server::Installed(program) || !FileExists("/usr/bin/curl")) {
      GTEST_SKIP() << program << " or curl is not installed (scripts/test.sh installs them)";
    }
    server_ = Started(GetParam());
    ASSERT_TRUE(server_) << GetParam() << " did not start";
  }
  std::unique_ptr<time_series::Server> server_;
};

TEST_P(ShipToBothTest, BrenwatchKilledAndRestartedOnItsState) {
  constexpr int kCount = 200000;
  TempDir dir;
  Log log = MakeLog(kCount, RecentSecond(kCount));
  std::string file = dir.Write("fridge2.txt", log.text);
  {
    SpawnOptions options;
    options.env = kUtc;
    Child follower(Brenwatch(server_->WriteUrl(), file, dir, {"--from-start"}), options);
    ASSERT_TRUE(WaitFor([&] { return FileExists(dir.Path("ship.state")); }, 60));
    follower.Signal(SIGKILL);
    follower.Wait();
  }
  RunResult rest =
      RunProgram(Brenwatch(server_->WriteUrl(), file, dir, {"--once"}), {}, {}, kUtc, 120000);
  EXPECT_EQ(rest.status, 0) << rest.err;
  EXPECT_EQ(server_->Points(), log.points);
}

INSTANTIATE_TEST_SUITE_P(Databases, ShipToBothTest, ::testing::Values("influx", "victoria"));

class ShipToInfluxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!time_series::Server::Installed("/usr/bin/influxd") || !FileExists("/usr/bin/curl")) {
      GTEST_SKIP() << "influxd or curl is not installed (scripts/test.sh installs them)";
    }
  }
};

TEST_F(ShipToInfluxTest, ServerKilledInTheMiddleOfABacklogAndStartedAgain) {
  constexpr int kCount = 100000;
  time_series::Influx influx;
  ASSERT_TRUE(influx.Create());
  TempDir dir;
  Log log = MakeLog(kCount, 1733700000);
  std::string file = dir.Write("fridge2.txt", log.text);
  SpawnOptions options;
  options.env = kUtc;
  Child follower(Brenwatch(influx.WriteUrl(), file, dir, {"--from-start"}), options);
  ASSERT_TRUE(WaitFor([&] { return FileExists(dir.Path("ship.state")); }, 60));
  influx.Kill();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(influx.Start());
  EXPECT_TRUE(WaitFor([&] { return influx.Count() >= log.points.size(); }, 120));
  follower.Signal(SIGTERM);
  EXPECT_EQ(follower.Wait(), 0);
  EXPECT_NE(follower.err().find("nothing is dropped"), std::string::npos) << follower.err();
  EXPECT_EQ(influx.Points(), log.points);
}

TEST_F(ShipToInfluxTest, AwayFromTheStartThenBrenwatchKilled) {
  time_series::Influx influx;  // not started yet
  TempDir dir;
  Log log = MakeLog(40, 1733700000);
  size_t old_lines = 10;
  std::string old_text;
  for (size_t at = 0, line = 0; line < old_lines; ++line) {
    size_t end = log.text.find('\n', at) + 1;
    old_text += log.text.substr(at, end - at);
    at = end;
  }
  std::string file = dir.Write("fridge2.txt", old_text);
  SpawnOptions options;
  options.env = kUtc;
  Child follower(Brenwatch(influx.WriteUrl(), file, dir), options);
  ASSERT_TRUE(WaitFor([&] { return FileExists(dir.Path("ship.state")); }, 30));
  {
    std::ofstream append(file, std::ios::binary | std::ios::app);  // the logger goes on meanwhile
    append << log.text.substr(old_text.size());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  follower.Signal(SIGKILL);
  follower.Wait();

  ASSERT_TRUE(influx.Create());
  RunResult rest = RunProgram(Brenwatch(influx.WriteUrl(), file, dir, {"--once"}), {}, {}, kUtc, 60000);
  EXPECT_EQ(rest.status, 0) << rest.err;
  EXPECT_EQ(influx.Points(), std::vector<Point>(log.points.begin() + old_lines, log.points.end()));
}

// The points a log's stamped readings make (TZ=UTC): stamp, then value.
std::vector<Point> PointsOf(const std::string& text) {
  std::vector<Point> points;
  int64_t last_second = -1, millisecond = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    int year, month, day, hour, minute, second, used = 0;
    if (std::sscanf(line.c_str(), "%d-%d-%d%*[\t ,:]%d:%d:%d%*[\t ,:]%n", &year, &month, &day, &hour,
                    &minute, &second, &used) != 6 ||
        used == 0) {
      continue;
    }
    char* after;
    double value = std::strtod(line.c_str() + used, &after);
    if (after == line.c_str() + used) continue;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    int64_t utc = timegm(&parts);
    millisecond = utc == last_second ? millisecond + 1 : utc * 1000;
    last_second = utc;
    points.emplace_back(millisecond, value);
  }
  return points;
}

TEST_F(ShipToInfluxTest, ARunningBrenmarksReadingsArriveEachOnce) {
  time_series::Influx influx;
  ASSERT_TRUE(influx.Create());
  TempDir dir;
  Child device({THERMOSIM_PATH, "--quiet", "--interval", "50"});
  ASSERT_TRUE(device.WaitForOutput("\n", 10000));
  std::string port_string = device.out().substr(0, device.out().find('\n'));
  dir.Write("sim.ini", "PORTSTR=" + port_string + "\nFILESTR=Therm.txt\nAPNDTIME=YES\n");
  SpawnOptions in_dir;
  in_dir.cwd = dir.path();
  in_dir.env = kUtc;
  Child watch({BRENWATCH_PATH, "--plain", "--from-start", "--influx", influx.WriteUrl(), "sim.ini"},
              in_dir);
  {
    Child logger({BRENMARK_PATH, "sim.ini"}, in_dir);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    logger.Signal(SIGTERM);
    logger.Wait();
  }
  std::vector<Point> logged = PointsOf(ReadWholeFile(dir.Path("Therm.txt")));
  ASSERT_GT(logged.size(), 10u);
  EXPECT_TRUE(WaitFor([&] { return influx.Count() >= logged.size(); }, 30));
  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(), 0) << watch.err();
  EXPECT_EQ(influx.Points(), logged);
  device.Signal(SIGTERM);
}

TEST_F(ShipToInfluxTest, ARefusedPointGoesToTheRejectedFileAndTheRestIsStored) {
  time_series::Influx influx;
  ASSERT_TRUE(influx.Create());
  TempDir dir;
  Log log = MakeLog(3000, 1733700000);
  // A reading five weeks later, in a shard where `value` is already a string.
  std::string late = "2025-01-13\t00:00:00\t4.5\r\n";
  influx.Write("temperature,host=lab3,sensor=fridge2 value=\"door open\" 1736726400500");
  std::string file = dir.Write("fridge2.txt", log.text + late);
  RunResult run =
      RunProgram(Brenwatch(influx.WriteUrl(), file, dir, {"--once"}), {}, {}, kUtc, 120000);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("refused 1 point"), std::string::npos) << run.err;
  std::string rejected = ReadWholeFile(dir.Path("ship.state.rejected"));
  EXPECT_NE(rejected.find("field type conflict"), std::string::npos) << rejected;
  EXPECT_NE(rejected.find("\ntemperature,host=lab3,sensor=fridge2 value=4.5 1736726400000\n"),
            std::string::npos)
      << rejected;
  EXPECT_EQ(influx.Points(), log.points);  // the string point is no pair of numbers
}

TEST_F(ShipToInfluxTest, WrongCredentialsSaySoAndNothingIsLost) {
  time_series::Influx influx(true);
  ASSERT_TRUE(influx.Create());
  TempDir dir;
  Log log = MakeLog(5000, 1733700000);
  std::string file = dir.Write("fridge2.txt", log.text);
  std::string token = dir.Write("token", "admin:wrong-secret\n");

  RunResult in_url =
      RunProgram(Brenwatch("http://admin:right@127.0.0.1:1/write?db=lab", file, dir), {}, {}, kUtc);
  EXPECT_EQ(in_url.status, 2);
  EXPECT_NE(in_url.err.find("--token-file"), std::string::npos) << in_url.err;
  EXPECT_EQ(in_url.err.find("right"), std::string::npos) << in_url.err;

  SpawnOptions options;
  options.env = kUtc;
  Child refused(Brenwatch(influx.WriteUrl(), file, dir, {"--from-start", "--token-file", token}),
                options);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  refused.Signal(SIGTERM);
  EXPECT_EQ(refused.Wait(), 0);
  EXPECT_NE(refused.err().find("refused the credentials (401, token file " + token + ")"),
            std::string::npos)
      << refused.err();
  EXPECT_EQ(refused.err().find("wrong-secret"), std::string::npos);
  EXPECT_TRUE(influx.Points().empty());

  dir.Write("token", "admin:right\n");
  // Alarms go on beside the shipping, and say so in the exit status.
  RunResult right = RunProgram(
      Brenwatch(influx.WriteUrl(), file, dir, {"--once", "--token-file", token, "--high", "50"}),
      {}, {}, kUtc, 60000);
  EXPECT_EQ(right.status, 4) << right.err;
  EXPECT_NE(right.out.find(",raise,high,50.25,50\n"), std::string::npos) << right.out;
  EXPECT_EQ(influx.Points(), log.points);
}

}  // namespace

#endif
