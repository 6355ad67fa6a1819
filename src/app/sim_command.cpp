/*
 * Defines the sim subcommand's options and runs the batch: it checks the options and the output
 * folder, hands a grid of jobs to worker processes, and collects their results. Each result takes
 * two paths: a CSV row into a slot of a temporary file, and its numbers into running totals. After
 * the jobs end, the slots become sim.csv and the totals become the JSON and the chart. Bad options
 * are refused before a battle starts, and a stopped run still writes what finished.
 */
#include "app/sim_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>
#include <thread>

#include "app/play_level.h"
#include "app/sim_runner.h"
#include "content/json_reader.h"
#include "platform/cli/cli_numbers.h"
#include "platform/files.h"
#include "profile/profile_content.h"

namespace ts {

// The parser keeps references to the option fields, which live on the heap behind a shared
// pointer, so they stay valid when the SimCommand is returned. `options` must be kept until
// parsing is done.
SimCommand AddSimCommand(CLI::App& app) {
  SimCommand c;
  c.options = std::make_shared<SimOptions>();
  SimOptions& o = *c.options;
  c.cmd = app.add_subcommand("sim", "bot battles in bulk: sim --levels A-B --seeds N [--tank ID ...] [--jobs J] [--out DIR]");
  c.cmd->add_option("--levels", o.levels, "levels A-B (or one level A)")->required();
  AddIntegerOption(*c.cmd, "--seeds", o.seeds, 1, 1'000'000, "seeds 1..N per level and tank")->required();
  c.cmd->add_option("--tank", o.tanks, "tank ids (default: the first tank)")->expected(1, 1 << 16);
  AddIntegerOption(*c.cmd, "--jobs", o.jobs, 1, 1024, "worker processes at once (default: one per core)");
  c.cmd->add_option("--tank-level", o.tankLevel, "every battle's hero tank level: 1 to the tank's maxLevel, or auto");
  AddTextOption(*c.cmd, "--out", o.out, "folder for sim.csv, sim.json and sim.png (default: sim)");
  AddRealOption(*c.cmd, "--max-seconds", o.maxSeconds, 1, kMaxSeconds, "time limit per battle in game seconds (default 900)");
  // Lets options that belong to the parent command be given after `sim` as well.
  c.cmd->fallthrough();
  return c;
}

// Returns 2 for options that can't be used, 1 when loading, writing or a battle fails, and 128 +
// stoppedBy for a run that was stopped with its output written or no battle finished.
int RunSim(const GlobalOptions& opts, const SimOptions& o, std::ostream& out, std::ostream& err) {
  ProfileContent profile;
  try {
    profile = LoadProfileContent(ContentDir());
  } catch (const ContentError& e) {
    err << "content error: " << e.what() << "\n";
    return 1;
  }
  std::string error;
  auto range = ParseLevelRange(o.levels, static_cast<int>(profile.levels.size()), &error);
  if (!range) {
    err << error << "\n";
    return 2;
  }
  if (!o.seeds || *o.seeds < 1) {
    err << "--seeds: expected a whole number from 1\n";
    return 2;
  }
  std::vector<std::string> tanks = o.tanks;
  // The default becomes an ordinary entry of the list, so the checks below cover it too.
  if (tanks.empty() && !profile.catalogue.tanks.empty()) tanks.push_back(profile.catalogue.tanks.front().id);
  for (const std::string& t : tanks)
    if (std::none_of(profile.catalogue.tanks.begin(), profile.catalogue.tanks.end(), [&](const TankInfo& i) { return i.id == t; })) {
      std::string ids;
      for (const TankInfo& i : profile.catalogue.tanks) ids += (ids.empty() ? "" : ", ") + i.id;
      err << "--tank " << t << ": no such tank; tanks are " << ids << "\n";
      return 2;
    }
  // Refused here rather than in every worker: "auto" fits any tank, a number must fit each.
  if (o.tankLevel)
    for (const std::string& t : tanks) {
      // The lookup can't fail, because the loop above has already refused unknown ids.
      const TankInfo& info =
          *std::find_if(profile.catalogue.tanks.begin(), profile.catalogue.tanks.end(), [&](const TankInfo& i) { return i.id == t; });
      // Called for its check alone: the level it finds is dropped, and the workers get the
      // option's text as it was given.
      if (!ResolveTankLevel(*o.tankLevel, t, range->first, static_cast<int>(profile.levels.size()), info.maxLevel, &error)) {
        err << error << "\n";
        return 2;
      }
    }
  // hardware_concurrency may report 0 when the count is unknown, so at least one job is used.
  const int jobs = o.jobs ? static_cast<int>(*o.jobs) : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

  // The output folder must take files before hours of battles are spent.
  const fs::path dir = o.out;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // `ec` still holds the outcome of making the folder, so failing to create it or to write in it
  // ends the run here.
  if (FileResult probe = WriteFileAtomic(dir / ".sim-write-test", "ok\n"); ec || !probe) {
    err << "--out " << dir.string() << ": cannot write there (" << (ec ? ec.message() : probe.error) << ")\n";
    return 2;
  }
  fs::remove(dir / ".sim-write-test", ec);

  // Made one at a time as workers become free.
  const SimJobSource list = SimJobGrid(tanks, range->first, range->second, *o.seeds);

  SimRunConfig config;
  config.worker = o.worker;
  if (config.worker.empty()) {
    // On Linux this link names the running executable, so the workers are the same program.
    config.worker.push_back(fs::read_symlink("/proc/self/exe", ec).string());
    if (ec) {
      err << "sim: cannot find this program to start the workers: " << ec.message() << "\n";
      return 1;
    }
  }
  config.jobs = jobs;
  config.maxSeconds = o.maxSeconds.value_or(900);
  config.tankLevel = o.tankLevel.value_or("");
  config.progress = o.progress ? &err : nullptr;
  // Progress is redrawn in place only when standard error is a terminal.
  config.progressInPlace = o.progress && isatty(2);
  (void)opts;  // each battle's seed is its own; the data folder is a private one per battle

  err << "sim: " << list.count << " battles (levels " << range->first << "-" << range->second << ", " << *o.seeds
      << " seeds, " << tanks.size() << " tank" << (tanks.size() == 1 ? "" : "s") << ") on " << jobs << " job"
      << (jobs == 1 ? "" : "s") << "\n";
  // Each row goes to its place in a file of fixed-size slots as its battle finishes, so
  // that nothing of the battles stays in memory and sim.csv still comes in the jobs'
  // order; the summary is made of running totals.
  size_t longestTank = 0;
  for (const std::string& t : tanks) longestTank = std::max(longestTank, t.size());
  // Room for the row's other fields plus the longest tank id, the same for each slot so that an
  // index alone gives the position.
  const size_t width = 256 + longestTank;
  const fs::path rowsFile = dir / ".sim-rows";
  // Truncating removes rows a previous run may have left, which would otherwise pass for results
  // of this one. Close-on-exec keeps the descriptor out of the worker programs.
  const int rows = open(rowsFile.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (rows < 0) {
    err << "--out " << dir.string() << ": cannot write there (" << std::strerror(errno) << ")\n";
    return 2;
  }
  // Closes and deletes the slot file on each return below. It uses its own error code, so a failed
  // removal neither throws from the destructor nor changes `ec`.
  struct RowsFile {
    int fd;
    fs::path path;
    ~RowsFile() {
      close(fd);
      std::error_code e;
      fs::remove(path, e);
    }
  } rowsGuard{rows, rowsFile};
  SimTotals totals;
  std::string writeError;
  auto keep = [&](size_t index, SimResult&& r) {
    std::string row = SimCsvRow(r);
    // A row must be shorter than its slot so that at least one zero byte follows it. One that
    // doesn't fit is replaced by a failure row, and since `r` itself is changed, the totals count
    // it as failed too.
    if (row.size() >= width) {
      r.ok = false;
      r.failure = "its RESULT line is too long";
      row = SimCsvRow(r);
    }
    row.resize(width, '\0');
    // Results may arrive in any order: with a width of 264, job 3 goes to byte 792 whenever it
    // finishes.
    const off_t at = static_cast<off_t>(index) * static_cast<off_t>(width);
    // The first write error is kept and reported once the jobs are over; the totals go on
    // counting.
    if (pwrite(rows, row.data(), width, at) != static_cast<ssize_t>(width) && writeError.empty())
      writeError = std::strerror(errno);
    totals.Add(index, r);
  };
  const auto start = std::chrono::steady_clock::now();
  int stoppedBy = 0;
  RunSimJobs(list, config, err, keep, &stoppedBy);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // Leaves before sim.csv is touched, so files from an earlier run stay as they are.
  if (stoppedBy && totals.results() == 0) {
    err << "sim: no battle finished: nothing written\n";
    out << "RESULT sim partial=1 battles=0/" << list.count << "\n";
    return 128 + stoppedBy;
  }
  // sim.csv: the filled slots in order, through a temporary file.
  const fs::path csvNew = dir / ".sim.csv.new";
  {
    std::ofstream csv(csvNew, std::ios::binary | std::ios::trunc);
    csv << kSimCsvHeader;
    // 4096 slots are read at a time, so memory doesn't grow with the number of battles; a width of
    // 264 takes about 1 MB.
    std::vector<char> chunk(width * 4096);
    for (size_t k = 0; k < list.count && csv && writeError.empty(); k += 4096) {
      const size_t n = std::min<size_t>(4096, list.count - k);
      const ssize_t got = pread(rows, chunk.data(), n * width, static_cast<off_t>(k) * static_cast<off_t>(width));
      if (got < 0) {
        writeError = std::strerror(errno);
        break;
      }
      // Past the file's end: slots of battles that never finished.
      std::fill(chunk.begin() + got, chunk.begin() + static_cast<std::ptrdiff_t>(n * width), '\0');
      for (size_t i = 0; i < n; ++i) {
        const char* slot = chunk.data() + i * width;
        // A leading zero byte marks a slot that was never filled, and strnlen cuts off the
        // padding. Skipping the gaps keeps the rows in job order.
        if (*slot) csv.write(slot, static_cast<std::streamsize>(strnlen(slot, width)));
      }
    }
    // Buffered data may fail only when flushed, so the stream is tested after this. The block's
    // end closes it before the rename.
    csv.flush();
    if (!csv && writeError.empty()) writeError = "the write failed";
  }
  // The old sim.csv is replaced only once the new one is complete.
  if (writeError.empty()) fs::rename(csvNew, dir / "sim.csv", ec);
  if (!writeError.empty() || ec) {
    fs::remove(csvNew, ec);
    err << "sim: cannot write " << (dir / "sim.csv").string() << ": " << (writeError.empty() ? ec.message() : writeError) << "\n";
    return 1;
  }
  std::vector<SimLevelStats> stats = totals.Stats();
  const std::string png = SimChartPng(stats, (ContentDir() / "fonts" / "DejaVuSans.ttf").string());
  for (auto [name, bytes] : {std::pair<const char*, std::string>{"sim.json", SimJson(stats, static_cast<int>(*o.seeds), wall,
                                                                                        static_cast<int>(totals.results()),
                                                                                        static_cast<int64_t>(list.count))},
                             {"sim.png", png}}) {
    // Empty bytes count as a failure too, so no empty file is written. sim.csv is already in place
    // by then.
    if (bytes.empty() || !WriteFileAtomic(dir / name, bytes)) {
      err << "sim: cannot write " << (dir / name).string() << "\n";
      return 1;
    }
  }
  // results() includes failed battles, so `done` is those that ran properly, and the speed below
  // counts just these: 200 results with 5 failed over 10 s is 19.5 a second.
  const int64_t failed = totals.failed(), wins = totals.wins(), done = totals.results() - failed;
  if (stoppedBy) {
    // What finished is written, marked partial; the exit code says the run was stopped.
    out << "RESULT sim partial=1 battles=" << totals.results() << "/" << list.count << " failed=" << failed << " wins=" << wins
        << " out=" << dir.string() << "\n";
    return 128 + stoppedBy;
  }
  out << "RESULT sim battles=" << list.count << " failed=" << failed << " wins=" << wins << " jobs=" << jobs
      << " wall_s=" << static_cast<int>(wall + 0.5) << " battles_per_s=" << (wall > 0 ? done / wall : 0)
      << " out=" << dir.string() << "\n";
  if (failed) err << "sim: " << failed << " of " << list.count << " battles failed (listed above)\n";
  // One failed battle is enough for exit code 1, although all three files have been written.
  return failed ? 1 : 0;
}

}  // namespace ts
