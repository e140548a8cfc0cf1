// Backtraces in panic reports, observed from outside: the short and full line formats, the
// markers that trim the runtime's own frames, the omission lines, the 101-frame cap, a
// panic on a spawned thread, file:line, and inlined frames each numbered (the program is
// built with debugging information). The program's frames carry known names
// (programs/backtrace_demo.cpp); the library frames between the panic machinery and them
// vary with the compiler, so they are checked for their numbering and shape only.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"

using quon_test::ChildResult;

namespace {

constexpr char SHORT_NOTE[] =
    "note: Some details are omitted, run with `QUON_BACKTRACE=full` for a verbose backtrace.\n";

const std::string PROGRAMS = std::string(QUON_SOURCE_ROOT) + "/tests/process/programs";

ChildResult demo(const std::string& scenario, const std::string& style) {
  return quon_test::run({.program = "backtrace_demo",
                         .args = {scenario, PROGRAMS},
                         .env = {{"QUON_BACKTRACE", style}}});
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool is_at_line(const std::string& line) { return line.rfind("             at ", 0) == 0 || line.rfind("                       at ", 0) == 0; }

// The report's backtrace part: everything from "stack backtrace:" on, checked to follow the
// report header of `thread`.
std::string backtrace_part(const ChildResult& r, const std::string& thread) {
  std::string head = "\nthread '" + thread + "' (";
  EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
  size_t at = r.err.find("panicked at src/main.q:4:5:\nboom\nstack backtrace:\n");
  EXPECT_NE(at, std::string::npos) << r.err;
  if (at == std::string::npos) return "";
  return r.err.substr(r.err.find("stack backtrace:\n", at));
}

// Short style: the frames up to the first of the program's are the library's, numbered
// from 0; from there on the text is returned, with the compiler-dependent column of each
// "at" line replaced by "C", and the first program frame's number as `first`.
struct ShortTrace {
  int first = -1;
  std::string tail;
};

ShortTrace short_trace(const std::string& part) {
  ShortTrace t;
  std::vector<std::string> lines = lines_of(part);
  EXPECT_FALSE(lines.empty());
  int expect_number = 0;
  static const std::regex frame(R"(^ {0,3}(\d+): (.+)$)");
  static const std::regex column(R"((:\d+):\d+$)");
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    std::smatch m;
    if (t.first < 0) {
      if (is_at_line(l)) continue;
      if (!std::regex_match(l, m, frame)) {
        ADD_FAILURE() << "not a frame line before the program's frames: " << l;
        return t;
      }
      EXPECT_EQ(std::stoi(m[1]), expect_number) << l;
      ++expect_number;
      if (m[2].str().rfind("demo::", 0) == 0) t.first = std::stoi(m[1]);
      else continue;
    }
    t.tail += (is_at_line(l) ? std::regex_replace(l, column, "$1:C") : l) + "\n";
  }
  return t;
}

// The line of the demo program's source text that carries `// LINE:<tag>`.
int source_line(const std::string& tag) {
  std::string file = PROGRAMS + "/backtrace_demo.cpp";
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    size_t at = line.find("// LINE:" + tag);
    if (at != std::string::npos && at + 8 + tag.size() == line.size()) return n;
  }
  ADD_FAILURE() << "no tag " << tag << " in " << file;
  return -1;
}

// Expected short lines: "#: name" is a frame with the next number, "@tag" its "at" line
// at the demo source's tagged line, anything else is taken as it stands.
std::string expected_tail(int first, const std::vector<std::string>& rows) {
  std::string out;
  int n = first;
  for (const std::string& row : rows) {
    if (row[0] == '#') {
      std::string s = std::to_string(n++);
      out += std::string(4 - s.size(), ' ') + s + row.substr(1) + "\n";
    } else if (row[0] == '@') {
      out += "             at ./backtrace_demo.cpp:" + std::to_string(source_line(row.substr(1))) + ":C\n";
    } else {
      out += row + "\n";
    }
  }
  return out;
}

std::string num(int n) {
  std::string s = std::to_string(n);
  return std::string(4 - s.size(), ' ') + s;
}

}  // namespace

TEST(BacktraceProcess, ShortBacktraceShowsTheProgramFramesBetweenTheMarkers) {
  const std::vector<std::string> simple = {"#: demo::inner", "@inner", "#: helper", "@helper",
                                           "#: demo::outer", "@outer", "#: demo::entry", "@entry"};
  struct Case {
    const char* scenario;
    std::vector<std::string> tail;
  } cases[] = {
      {"simple", simple},
      {"omitted1",
       {"#: demo::inner", "@inner", "#: demo::shown", "@shown", "      [... omitted 1 frame ...]",
        "#: demo::entry", "@entry-hidden"}},
      {"omitted2",
       {"#: demo::inner", "@inner", "#: demo::shown", "@shown", "      [... omitted 2 frames ...]",
        "#: demo::entry", "@entry-hidden"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    ChildResult r = demo(c.scenario, "1");
    EXPECT_TRUE(r.exited_with(101)) << r.describe();
    ShortTrace t = short_trace(backtrace_part(r, "main"));
    ASSERT_GE(t.first, 0) << r.err;
    // Nothing from the begin marker on: the note follows the entry frame directly.
    EXPECT_EQ(t.tail, expected_tail(t.first, c.tail) + SHORT_NOTE) << r.err;
  }
}

TEST(BacktraceProcess, FullBacktraceShowsEveryFrameWithAddressAndHash) {
  ChildResult r = demo("simple", "full");
  EXPECT_TRUE(r.exited_with(101)) << r.describe();
  std::string part = backtrace_part(r, "main");
  std::vector<std::string> lines = lines_of(part);
  static const std::regex frame(R"(^([ 0-9]{3}\d): ( {0,8}0x[0-9a-f]{1,8}) - (.+)$)");
  int expect_number = 0;
  std::vector<std::string> names;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (is_at_line(lines[i])) {
      EXPECT_EQ(lines[i].rfind("                       at ", 0), 0u) << lines[i];
      continue;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, frame)) << lines[i];
    EXPECT_EQ(std::stoi(m[1]), expect_number++);
    EXPECT_EQ(m[2].length(), 10) << lines[i];
    names.push_back(m[3]);
  }
  auto index_of = [&](const std::string& needle) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i].find(needle) != std::string::npos) return int(i);
    return -1;
  };
  // Both markers are printed, the walk reaches the process's start, and the program's
  // frames show with their hashes, in calling order.
  int end = index_of("__quon_end_short_backtrace");
  int inner = index_of("demo::inner::h0123456789abcdef");
  ASSERT_GE(end, 0) << part;
  ASSERT_GT(inner, end) << part;
  ASSERT_LT(inner + 3, int(names.size()));
  EXPECT_EQ(names[inner + 1], "helper");
  EXPECT_EQ(names[inner + 2], "demo::outer::h1111111111111111");
  EXPECT_EQ(names[inner + 3], "demo::entry::h2222222222222222");
  EXPECT_GT(index_of("__quon_begin_short_backtrace"), inner + 3) << part;
  // The handler is the end marker, entered by a jump: the panic entry point leaves no
  // frame of its own on the stack.
  EXPECT_EQ(index_of("quon_begin_unwind"), -1) << part;
  EXPECT_GT(index_of("main"), inner + 3) << part;
  EXPECT_EQ(part.find("note:"), std::string::npos) << "full style prints no note";
}

TEST(BacktraceProcess, ShortBacktraceVisitsAtMost101Frames) {
  ChildResult r = demo("deep", "1");
  EXPECT_TRUE(r.exited_with(101)) << r.describe();
  std::string part = backtrace_part(r, "main");
  std::vector<std::string> lines = lines_of(part);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back() + "\n", SHORT_NOTE);
  size_t last_frame = lines.size() - 2;
  while (last_frame > 0 && is_at_line(lines[last_frame])) --last_frame;
  const std::string& last = lines[last_frame];
  EXPECT_NE(last.find("demo::recurse"), std::string::npos) << last;
  // The frames above the end marker are visited too, so fewer than 101 are printed.
  int last_number = std::stoi(last);
  EXPECT_LE(last_number, 100);
  EXPECT_GE(last_number, 50);
  EXPECT_EQ(part.find("demo::entry"), std::string::npos);

  ChildResult full = demo("deep", "full");
  std::string full_part = backtrace_part(full, "main");
  size_t recursions = 0;
  for (size_t at = 0; (at = full_part.find("demo::recurse::h", at)) != std::string::npos; ++at) ++recursions;
  EXPECT_EQ(recursions, 151u);
  EXPECT_NE(full_part.find("demo::entry::h"), std::string::npos);
}

TEST(BacktraceProcess, PanicOnSpawnedThreadStopsAtTheThreadsBeginMarker) {
  ChildResult r = demo("thread", "1");
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  ShortTrace t = short_trace(backtrace_part(r, "<unnamed>"));
  ASSERT_GE(t.first, 0) << r.err;
  std::string expected = expected_tail(t.first, {"#: demo::inner", "@inner", "#: helper", "@helper",
                                                 "#: demo::outer", "@outer", "#: demo::entry", "@entry"});
  ASSERT_EQ(t.tail.substr(0, expected.size()), expected) << r.err;
  // Below the entry only the spawned closure's own runners may show, never thread start.
  std::vector<std::string> rest = lines_of(t.tail.substr(expected.size()));
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back() + "\n", SHORT_NOTE);
  EXPECT_EQ(t.tail.find("start"), std::string::npos) << t.tail;
  EXPECT_EQ(t.tail.find("clone"), std::string::npos) << t.tail;
}

TEST(BacktraceProcess, InlinedFramesAreNumberedEach) {
  ChildResult r = demo("simple", "full");
  std::string part = backtrace_part(r, "main");
  // The inlined helper and the function it was inlined into share one return address and
  // get a numbered line each.
  static const std::regex pair(R"(( *\d+): +(0x[0-9a-f]+) - [^\n]*helper[^\n]*\n(?: +at [^\n]*\n)?( *\d+): +(0x[0-9a-f]+) - demo::outer)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(part, m, pair)) << part;
  EXPECT_EQ(std::stoi(m[3]), std::stoi(m[1]) + 1);
  EXPECT_EQ(m[2], m[4]);
}

TEST(BacktraceProcess, ConcurrentPanicReportsNeverInterleave) {
  ChildResult r = demo("concurrent", "1");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  // Each report, header to note, is written under the backtrace lock: split at the
  // headers, every piece must be one whole report.
  static const std::regex whole(
      "thread '<unnamed>' \\(\\d+\\) panicked at src/main.q:4:5:\nboom\nstack backtrace:\n"
      "(( {0,3}\\d+: [^\n]+| +at [^\n]+)\n)+" +
      std::string("note: Some details are omitted, run with `QUON_BACKTRACE=full` for a verbose backtrace\\.\n"));
  size_t reports = 0;
  for (size_t at = 0; at < r.err.size();) {
    ASSERT_EQ(r.err.compare(at, 9, "\nthread '"), 0) << r.err.substr(at, 200);
    size_t next = r.err.find("\nthread '", at + 1);
    std::string piece = r.err.substr(at + 1, (next == std::string::npos ? r.err.size() : next) - at - 1);
    EXPECT_TRUE(std::regex_match(piece, whole)) << piece;
    ++reports;
    at = next == std::string::npos ? r.err.size() : next;
  }
  EXPECT_EQ(reports, 40u);
}

TEST(BacktraceProcess, CapturedValueStartsAtTheCallerOfCapture) {
  ChildResult r = quon_test::run({.program = "backtrace_demo", .args = {"value", PROGRAMS}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  // Short Display: no machinery above the caller, which is frame 0 with its file and line.
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_GE(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "   0: demo::capture");
  EXPECT_EQ(std::regex_replace(lines[1], std::regex(R"(:\d+$)"), ""),
            "             at ./backtrace_demo.cpp:" + std::to_string(source_line("capture")));
  EXPECT_EQ(lines[2], "   1: demo::entry");
}
