/*
 * Flashes a list of states into table rows and writes the rows as CSV or JSON. runTable works
 * either in this process or through forked workers, each with its own host stream and plug-in
 * session, which send rows back through pipes as JSON lines. A state that cannot be solved becomes
 * a row with a reason, while a worker that breaks down makes the whole table throw. Values stay in
 * SI units until the writers convert them. The order of tableProperties() ties everything
 * together: a row's values are stored and looked up by position in it.
 */
#include "cli/TableRun.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/CliError.h"
#include "cli/EngineDescription.h"
#include "cli/FlashPhases.h"
#include "cli/FlashReport.h"
#include "cli/FlashRun.h"
#include "cli/PluginSession.h"
#include "hostsim/HostControl.h"

namespace kovax::cli {

namespace {

using D = Dimension;

std::string lowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The values of a solved flash, in the order of tableProperties().
std::vector<std::optional<double>> rowValues(const FlashOutcome& f, const FlashView& v) {
  // The last place belongs to the phases column, whose text is kept in TableRow::phases.
  return {f.vapourFraction, v.h, v.s, v.v, v.density, v.z, v.cp, std::nullopt};
}

TableRow tableRow(PluginSession& plugin, const StreamInput& stream, const std::string& package, const TableState& s) {
  TableRow row;
  // The row starts out with the state's own T and P and empty values, which is what a failed state
  // returns.
  row.t = s.t, row.p = s.p;
  row.values.assign(tableProperties().size(), std::nullopt);
  FlashRequest request;
  try {
    request = flashRequestFromPair(s.t, s.p, s.h, s.s, s.vf);
  } catch (const BadInput& e) {
    // Only a state that makes no valid pair is turned into a row here; other exceptions leave the
    // function and end the run.
    row.reason = e.what();
    return row;
  }
  request.package = package;
  // Cleared before each flash, so that a failure is not explained by what an earlier state left
  // behind.
  HostSim_ClearCaptures();
  forgetEngineDescription();
  const FlashOutcome o = runFlash(plugin, stream, request);
  if (o.status != 0) {
    row.reason = takeEngineDescription();
    if (row.reason.empty()) row.reason = "the flash failed with status " + std::to_string(o.status);
    return row;
  }
  const FlashView view = viewOfFlash(stream, o);
  row.solved = true;
  // The solved T and P replace those of the state, which fills them in for a state given by other
  // quantities.
  row.t = o.temperature, row.p = o.pressure;
  // An incipient phase holds none of the feed, so it is not listed. The others are joined as in
  // "vapour+liquid".
  for (const PhaseView& p : view.phases)
    if (!p.incipient) row.phases += (row.phases.empty() ? "" : "+") + p.name;
  row.values = rowValues(o, view);
  return row;
}

// JSON has no NaN or infinity, so these become null; numberOf turns null back into NaN.
nlohmann::json number(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(); }

// A row as one line between a worker and the parent; doubles are written so that they read
// back exactly.
std::string rowLine(std::size_t index, const TableRow& r) {
  nlohmann::json values = nlohmann::json::array();
  for (const auto& v : r.values) values.push_back(v ? number(*v) : nlohmann::json());
  // dump() without an indent writes no line breaks and escapes those inside strings, so the added
  // one is a sure end of the row even if the reason has several lines.
  return nlohmann::json::array({index, r.solved, r.reason, number(r.t), number(r.p), r.phases, values}).dump() + "\n";
}

double numberOf(const nlohmann::json& j) { return j.is_number() ? j.get<double>() : std::nan(""); }

std::pair<std::size_t, TableRow> rowOfLine(const std::string& line) {
  // The positions must match the array that rowLine writes: index, solved, reason, T, P, phases,
  // values.
  const nlohmann::json j = nlohmann::json::parse(line);
  TableRow r;
  r.solved = j[1].get<bool>();
  r.reason = j[2].get<std::string>();
  r.t = numberOf(j[3]);
  r.p = numberOf(j[4]);
  r.phases = j[5].get<std::string>();
  for (const auto& v : j[6]) r.values.push_back(v.is_number() ? std::optional<double>(v.get<double>()) : std::nullopt);
  return {j[0].get<std::size_t>(), r};
}

// Counts finished rows and redraws one line on stderr, which keeps the bar out of a table written
// to stdout. The parent alone advances it, also when workers do the flashes.
class ProgressBar {
 public:
  ProgressBar(bool shown, std::size_t total) : shown_(shown), total_(total) {}
  void advance() {
    ++done_;
    if (!shown_) return;
    // Whole-number division rounds down: 30 of 100 rows fill 40 x 30 / 100 = 12 places. A total of
    // zero counts as full and avoids dividing by zero.
    const std::size_t width = 40, filled = total_ ? width * done_ / total_ : width;
    // Redraws only when the bar grows or ends; with 1000 rows that is once in 25. lastFilled_
    // starts at a value no bar can have, so the first row draws it.
    if (filled == lastFilled_ && done_ != total_) return;
    lastFilled_ = filled;
    std::fprintf(stderr, "\r[%s%s] %zu/%zu rows", std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(), done_, total_);
    // After the last row the line is blanked and the cursor put back at its start.
    if (done_ == total_) std::fprintf(stderr, "\r%s\r", std::string(width + 30, ' ').c_str());
    std::fflush(stderr);
  }

 private:
  bool shown_;
  std::size_t total_, done_ = 0, lastFilled_ = static_cast<std::size_t>(-1);
};

void writeAll(int fd, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    // A pipe may take only part of the text, so the loop goes on from the first byte not yet
    // written.
    const ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);
    at += static_cast<std::size_t>(n);
  }
}

// A worker: its own plug-in session, the states i with i % workers == which, one line each.
[[noreturn]] void runWorker(int fd, const StreamInput& stream, const std::string& package,
                            const std::vector<TableState>& states, int which, int workers) {
  // The exit code is all the parent learns of a failure here; the message itself goes to stderr.
  int code = 0;
  try {
    loadIntoHost(stream);
    PluginSession plugin;
    // With five states and two workers, worker 0 takes 0, 2 and 4 and worker 1 takes 1 and 3. Each
    // row is sent as soon as it is ready, which keeps the parent's bar moving.
    for (std::size_t i = static_cast<std::size_t>(which); i < states.size(); i += static_cast<std::size_t>(workers))
      writeAll(fd, rowLine(i, tableRow(plugin, stream, package, states[i])));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kovax: table worker %d: %s\n", which + 1, e.what());
    code = 2;
  }
  close(fd);
  // _exit skips the exit handlers and stream buffers copied from the parent, which belong to the
  // parent's own ending. The session has been destroyed by now, at the end of the try block.
  _exit(code);
}

std::vector<TableRow> runInWorkers(const StreamInput& stream, const std::string& package,
                                   const std::vector<TableState>& states, int workers, ProgressBar& bar) {
  // Flushed before the fork, since a child would otherwise start with a copy of any output still
  // waiting.
  std::cout.flush();
  std::fflush(nullptr);
  std::vector<pid_t> children;
  std::vector<pollfd> pipes;
  for (int w = 0; w < workers; ++w) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("cannot make a pipe for a table worker");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start a table worker process");
    if (pid == 0) {
      close(fds[0]);
      // A child inherits the reading ends of the workers started before it and has no use for
      // them.
      for (const pollfd& p : pipes) close(p.fd);
      runWorker(fds[1], stream, package, states, w, workers);
    }
    // The parent must give up its writing end before the next fork: the pipe reports its end only
    // when no process holds that side open.
    close(fds[1]);
    children.push_back(pid);
    pipes.push_back({fds[0], POLLIN, 0});
  }
  // Rows arrive in any order between workers; each is placed by its index, and a place still empty
  // at the end shows that its row never came.
  std::vector<std::optional<TableRow>> rows(states.size());
  std::vector<std::string> pending(pipes.size());
  std::size_t open = pipes.size();
  while (open > 0) {
    // Waits without a time limit until some worker has written or closed its pipe. poll skips
    // entries whose descriptor is negative, which is how finished pipes are marked below.
    if (poll(pipes.data(), pipes.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("waiting for the table workers failed");
    }
    for (std::size_t w = 0; w < pipes.size(); ++w) {
      if (pipes[w].fd < 0 || !(pipes[w].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t n = read(pipes[w].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes means that the worker has closed its end, and an error is treated the same way.
      if (n <= 0) {
        close(pipes[w].fd);
        pipes[w].fd = -1;
        --open;
        continue;
      }
      pending[w].append(buffer, static_cast<std::size_t>(n));
      // One read may bring several lines or stop within one; the unfinished tail waits in pending
      // for the next read.
      for (std::size_t end; (end = pending[w].find('\n')) != std::string::npos;) {
        auto [index, row] = rowOfLine(pending[w].substr(0, end));
        pending[w].erase(0, end + 1);
        if (index < rows.size()) rows[index] = row;
        bar.advance();
      }
    }
  }
  bool allWell = true;
  for (pid_t pid : children) {
    int status = 0;
    // Called once the pipes are drained; waiting earlier could hang on a worker blocked by a full
    // pipe. It also reaps the child.
    waitpid(pid, &status, 0);
    // allWell only decides whether the error below points to a worker's message.
    allWell = allWell && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::vector<TableRow> out;
  for (auto& r : rows) {
    if (!r)
      throw std::runtime_error("a table worker ended before answering its rows" +
                               std::string(allWell ? "" : " (see its line above)"));
    out.push_back(*r);
  }
  return out;
}

std::string unitOf(const TableProperty& p, const OutputUnits& units) {
  // An empty fixedUnit means that the unit follows the output units chosen for the dimension.
  return *p.fixedUnit ? p.fixedUnit : units.of(p.dimension).name;
}

std::optional<double> shown(const TableProperty& p, const std::optional<double>& si, const OutputUnits& units,
                            double molarMass) {
  if (!si) return std::nullopt;
  // A value with a fixed unit is shown as it was computed.
  if (*p.fixedUnit) return si;
  // Energy, entropy and volume are held per kmol, so they are first changed to the output basis
  // with the molar mass and then to the output unit. Density has no such basis and gets only the
  // unit.
  const bool perAmount = p.dimension == D::Energy || p.dimension == D::Entropy || p.dimension == D::Volume;
  return fromSi(units.of(p.dimension),
                changeBasis(p.dimension, *si, perAmount ? Basis::Molar : Basis::None, units.basis, molarMass));
}

// Works only for pointers into the static vector of tableProperties(), as findTableProperties
// returns them; the address of a copy would give a meaningless index.
std::size_t indexOf(const TableProperty* p) { return static_cast<std::size_t>(p - tableProperties().data()); }

}  // namespace

const std::vector<TableProperty>& tableProperties() {
  // The order must match rowValues, for example VF at 0 and Cp at 6. A new column needs a place in
  // both. The vector is static, so pointers to its elements stay valid.
  static const std::vector<TableProperty> properties = {
      {"VF", D::Fraction, "mol/mol", "vapour fraction"},
      {"H", D::Energy, "", "enthalpy of the stream, its phases mixed"},
      {"S", D::Entropy, "", "entropy of the stream"},
      {"V", D::Volume, "", "volume of the stream"},
      {"rho", D::Density, "", "density of the stream: molar mass / V"},
      {"Z", D::Dimensionless, "-", "P V / (R T) of the stream"},
      {"Cp", D::Entropy, "", "isobaric heat capacity, for a single phase only"},
      {"phases", D::Dimensionless, "", "the phases there, e.g. vapour+liquid"},
  };
  return properties;
}

std::vector<const TableProperty*> findTableProperties(const std::string& list) {
  std::vector<const TableProperty*> found;
  for (const std::string& item : splitList(list)) {
    const TableProperty* match = nullptr;
    // Case is ignored, so "cp" finds Cp. Columns keep the order of the list, and a name given
    // twice appears twice.
    for (const TableProperty& p : tableProperties())
      if (lowerCase(p.name) == lowerCase(item)) match = &p;
    if (!match) {
      std::string names;
      for (const TableProperty& p : tableProperties()) names += (names.empty() ? "" : ",") + std::string(p.name);
      throw BadInput("--property: '" + item + "' is not a table column; use one or more of " + names);
    }
    found.push_back(match);
  }
  return found;
}

std::vector<TableRow> runTable(const StreamInput& stream, const std::string& package,
                               const std::vector<TableState>& states, int workers, bool progress) {
  ProgressBar bar(progress, states.size());
  // More workers than states would be idle: 8 workers for 3 states become 3. With no states the
  // count falls to 0, and the path below returns an empty table.
  if (workers > static_cast<int>(states.size())) workers = static_cast<int>(states.size());
  if (workers > 1) return runInWorkers(stream, package, states, workers, bar);
  // This path changes the host of the calling process itself, whereas workers load the stream into
  // their own copies.
  loadIntoHost(stream);
  PluginSession plugin;
  std::vector<TableRow> rows;
  for (const TableState& s : states) {
    rows.push_back(tableRow(plugin, stream, package, s));
    bar.advance();
  }
  return rows;
}

void writeTableCsv(std::ostream& out, const std::vector<TableRow>& rows,
                   const std::vector<const TableProperty*>& columns, const OutputUnits& units, double molarMass) {
  const Unit& t = units.of(D::Temperature);
  const Unit& p = units.of(D::Pressure);
  out << "T [" << t.name << "],P [" << p.name << "],status,reason";
  for (const TableProperty* c : columns)
    out << ',' << csvField(std::string(c->name) + (unitOf(*c, units).empty() ? "" : " [" + unitOf(*c, units) + "]"));
  out << '\n';
  for (const TableRow& r : rows) {
    // A T or P that is not finite, as a failed state may leave it, goes to csvNumber as a missing
    // value.
    out << csvNumber(std::isfinite(r.t) ? std::optional<double>(fromSi(t, r.t)) : std::nullopt) << ','
        << csvNumber(std::isfinite(r.p) ? std::optional<double>(fromSi(p, r.p)) : std::nullopt) << ','
        << (r.solved ? "solved" : "failed") << ',' << csvField(r.reason);
    for (const TableProperty* c : columns) {
      // The phases column is text and comes from the row itself, not from values.
      if (std::string(c->name) == "phases")
        out << ',' << csvField(r.phases);
      else
        out << ',' << csvNumber(shown(*c, r.values[indexOf(c)], units, molarMass));
    }
    out << '\n';
  }
}

nlohmann::json tableJson(const StreamInput& stream, const std::string& package, const std::vector<TableRow>& rows,
                         const std::vector<const TableProperty*>& columns, const OutputUnits& units) {
  const Unit& t = units.of(D::Temperature);
  const Unit& p = units.of(D::Pressure);
  nlohmann::json j;
  j["package"] = package;
  j["feed"] = {{"components", stream.components}, {"x", stream.fractions()}};
  nlohmann::json u = {{"T", t.name}, {"P", p.name}};
  for (const TableProperty* c : columns)
    if (!unitOf(*c, units).empty()) u[c->name] = unitOf(*c, units);
  j["units"] = u;
  nlohmann::json list = nlohmann::json::array();
  for (const TableRow& r : rows) {
    nlohmann::json row;
    row["T"] = std::isfinite(r.t) ? nlohmann::json(fromSi(t, r.t)) : nlohmann::json();
    row["P"] = std::isfinite(r.p) ? nlohmann::json(fromSi(p, r.p)) : nlohmann::json();
    row["status"] = r.solved ? "solved" : "failed";
    row["reason"] = r.reason.empty() ? nlohmann::json() : nlohmann::json(r.reason);
    for (const TableProperty* c : columns) {
      if (std::string(c->name) == "phases") {
        // A failed row gives null here, so an empty text is not mistaken for an answer.
        row["phases"] = r.solved ? nlohmann::json(r.phases) : nlohmann::json();
        continue;
      }
      // The molar mass comes from the stream here, whereas writeTableCsv has it passed in; the two
      // must agree for both outputs to show the same numbers.
      const std::optional<double> v = shown(*c, r.values[indexOf(c)], units, stream.molecularWeight());
      row[c->name] = v ? nlohmann::json(*v) : nlohmann::json();
    }
    list.push_back(row);
  }
  j["rows"] = list;
  return j;
}

}  // namespace kovax::cli
