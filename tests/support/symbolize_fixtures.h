// What the symbolisation tests share: building the fixture objects with the test
// toolchain in a temporary folder, running the oracle and other tools, and collecting the
// symbols a mapping reports for an address as plain strings.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/types.h"
#include "std/backtrace_qn/symbolize/cache.h"
#include "std/backtrace_qn/symbolize/elf.h"
#include "std/backtrace_qn/symbolize/mmap.h"

namespace quon_test::symbolize {

using quon::u32;
using quon::u8;
using quon::usize;
namespace sym = quon::std::backtrace_qn::symbolize;

struct RunResult {
  int status;
  ::std::string out;
};

// Runs a shell command, standard error discarded; its status and standard output.
inline RunResult run(const ::std::string& cmd) {
  RunResult r{-1, ""};
  FILE* p = ::popen((cmd + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  usize n;
  while ((n = ::fread(buf, 1, sizeof buf, p)) != 0) r.out.append(buf, n);
  r.status = ::pclose(p);
  return r;
}

inline ::std::string hex(u32 a) {
  char b[16];
  ::snprintf(b, sizeof b, "0x%x", a);
  return b;
}

inline quon::Slice<const u8> bytes(const ::std::string& s) {
  return quon::Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()};
}

struct TempDir {
  ::std::string path;
  TempDir() {
    char t[] = "/tmp/quon-symbolize-XXXXXX";
    path = ::mkdtemp(t) ? t : "";
  }
  ~TempDir() {
    if (!path.empty()) run("rm -rf " + path);
  }
};

enum class Kind { Pie, NoPie, Shared };

inline ::std::string cc() { return QUON_TEST_CC; }
inline ::std::string cxx() { return QUON_TEST_CXX; }

// Empty when the tools the tests need are there; else why not.
inline ::std::string toolchain_missing() {
  for (const char* tool : {"addr2line", "readelf", "strip", "objcopy"})
    if (run(::std::string("command -v ") + tool).status != 0) return ::std::string(tool) + " is not installed";
  TempDir d;
  ::std::string probe = d.path + "/probe.c";
  run("echo 'int main(void){return 0;}' > " + probe);
  if (run(cc() + " -m32 -o " + d.path + "/probe " + probe).status != 0) return "no 32-bit C toolchain";
  return "";
}

// Builds the fixture as `dir/label` (a library gets ".so"); the file's path, or empty.
// `compiler` replaces the C++ compiler (the link is always the test toolchain's).
inline ::std::string build_fixture(const ::std::string& dir, const ::std::string& label, Kind kind,
                                   const ::std::string& flags, const ::std::string& extra_link = "",
                                   const ::std::string& compiler = "") {
  ::std::string src = QUON_SYMBOLIZE_FIXTURES;
  ::std::string obj = dir + "/" + label + ".o";
  ::std::string pic = kind == Kind::NoPie ? " -fno-pie" : " -fPIC";
  if (run((compiler.empty() ? cxx() : compiler) + " -m32 -c -fno-exceptions -fno-rtti " + flags + pic + " -I" + src + " " + src +
          "/inlined.cpp -o " + obj)
          .status != 0)
    return "";
  ::std::string out = dir + "/" + label + (kind == Kind::Shared ? ".so" : "");
  ::std::string link = cc() + " -m32 " + flags + " -o " + out + " " + obj;
  if (kind == Kind::Shared) link += " -shared";
  else link += (kind == Kind::Pie ? " -fPIE -pie " : " -fno-pie -no-pie ") + src + "/main.c";
  if (run(link + " " + extra_link).status != 0) return "";
  return out;
}

struct Frame {
  ::std::string name;
  ::std::string file;
  u32 line = 0;
  u32 addr = 0;
  bool operator==(const Frame& o) const { return name == o.name && file == o.file && line == o.line; }
};

inline ::std::string show(const ::std::vector<Frame>& fs) {
  ::std::string s;
  for (const Frame& f : fs) s += "[" + f.name + " " + f.file + ":" + ::std::to_string(f.line) + "] ";
  return s;
}

inline void collect(void* ctx, const sym::Symbol& s) {
  Frame f;
  if (auto n = s.name_bytes()) f.name.assign(reinterpret_cast<const char*>(n->ptr), n->len);
  if (auto p = s.filename_raw()) f.file.assign(reinterpret_cast<const char*>(p->ptr), p->len);
  f.line = s.lineno().unwrap_or(0);
  f.addr = u32(reinterpret_cast<usize>(s.addr()));
  static_cast<::std::vector<Frame>*>(ctx)->push_back(f);
}

// The symbols of stated address `a` of a mapping, as plain strings.
inline ::std::vector<Frame> frames_of(sym::cache::Mapping& m, u32 a) {
  ::std::vector<Frame> out;
  sym::cache::symbols_in(m, a, 0, reinterpret_cast<void*>(usize(a)), collect, &out);
  return out;
}

// The stated address of symbol `name` in `file` (0 when absent).
inline u32 symbol_address(const ::std::string& file, const ::std::string& name) {
  auto m = sym::mmap::Mmap::open(bytes(file));
  if (m.is_none()) return 0;
  auto o = sym::elf::Object::parse(m->bytes());
  if (o.is_none()) return 0;
  for (const sym::elf::ParsedSym& s : o->symbols()) {
    auto n = o->symbol_name(s);
    if (n.is_some() && ::std::string(reinterpret_cast<const char*>(n->ptr), n->len) == name) return u32(s.address);
  }
  return 0;
}

// binutils' answers for a list of addresses (`addr2line -a -i -f`, raw names), inner
// inlined level first; unknown names, files and lines read as empty or 0.
inline ::std::vector<::std::vector<Frame>> addr2line_frames(const ::std::string& file, const ::std::vector<u32>& addrs) {
  ::std::string cmd = "addr2line -a -i -f -e " + file;
  for (u32 a : addrs) cmd += " " + hex(a);
  ::std::istringstream in(run(cmd).out);
  ::std::vector<::std::vector<Frame>> out;
  ::std::string line;
  while (::std::getline(in, line)) {
    if (line.rfind("0x", 0) == 0) {
      out.emplace_back();
      continue;
    }
    ::std::string loc;
    ::std::getline(in, loc);
    Frame f;
    f.name = line == "??" ? "" : line;
    usize d = loc.find(" (discriminator");
    if (d != ::std::string::npos) loc.resize(d);
    usize colon = loc.rfind(':');
    f.file = loc.substr(0, colon);
    if (f.file == "??") f.file = "";
    ::std::string n = loc.substr(colon + 1);
    f.line = (n == "?" || n.empty()) ? 0 : u32(::std::stoul(n));
    if (!out.empty()) out.back().push_back(f);
  }
  return out;
}

}  // namespace quon_test::symbolize
