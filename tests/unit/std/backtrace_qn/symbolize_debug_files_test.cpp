// Debugging information found outside the object: a separate debug file by debug link
// (beside the object, in its ".debug" folder, below "/usr/lib/debug") and by build id
// (below "/usr/lib/debug/.build-id/", set up on a private tmpfs in a mount namespace),
// supplementary files made by the DWARF compressor, and the build-id path itself.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "std/backtrace_qn/symbolize/locate.h"
#include "support/symbolize_fixtures.h"

using namespace quon;
using namespace quon_test::symbolize;
namespace sym = quon::std::backtrace_qn::symbolize;

namespace {

// The first address of `outer` inside inlined code, with the oracle's frames for it as it
// reads the unstripped file.
struct Expect {
  u32 addr = 0;
  ::std::vector<Frame> frames;
};

Expect expect_inlined(const ::std::string& file) {
  u32 start = symbol_address(file, "_ZN7fixture5outerEi");
  ::std::string cmd = "addr2line -a -i -f -e " + file;
  for (u32 k = 0; k < 64; ++k) cmd += " " + hex(start + k);
  ::std::istringstream in(run(cmd).out);
  ::std::string line;
  Expect cur, best;
  auto done = [&] {
    if (best.frames.size() < 2 && cur.frames.size() >= 2) best = cur;
  };
  while (::std::getline(in, line)) {
    if (line.rfind("0x", 0) == 0) {
      done();
      cur = Expect{u32(::std::stoul(line, nullptr, 16)), {}};
      continue;
    }
    ::std::string loc;
    ::std::getline(in, loc);
    usize d = loc.find(" (discriminator");
    if (d != ::std::string::npos) loc.resize(d);
    Frame f;
    f.name = line;
    f.file = loc.substr(0, loc.rfind(':'));
    f.line = u32(::std::stoul(loc.substr(loc.rfind(':') + 1)));
    cur.frames.push_back(f);
  }
  done();
  return best;
}

// Splits `file` into a stripped object and its debug file `debug` (the object keeps its
// symbol table, so only the debug file can give file names and lines).
bool split_debug(const ::std::string& file, const ::std::string& debug, bool link) {
  if (run("objcopy --only-keep-debug " + file + " " + debug).status != 0) return false;
  if (run("strip --strip-debug " + file).status != 0) return false;
  if (link && run("objcopy --add-gnu-debuglink=" + debug + " " + file).status != 0) return false;
  return true;
}

::std::vector<Frame> resolve_file(const ::std::string& file, u32 addr) {
  sym::cache::Mapping* m = sym::cache::create_mapping_for(bytes(file));
  if (m == nullptr) return {};
  ::std::vector<Frame> got = frames_of(*m, addr);
  sym::cache::drop_mapping(m);
  return got;
}

// Runs `body` in a child with a private mount namespace and a tmpfs on /usr/lib/debug.
// Returns "" when the body passed, "skip: ..." when the namespace could not be had, or
// the failure.
template <class F>
::std::string in_debug_namespace(F body) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipefd[0]);
    auto say = [&](const ::std::string& s) {
      (void)!::write(pipefd[1], s.data(), s.size());
      ::_exit(0);
    };
    if (::unshare(CLONE_NEWNS) != 0) {
      uid_t uid = ::getuid();
      gid_t gid = ::getgid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) say("skip: mount namespaces refused");
      auto write_file = [](const char* p, const ::std::string& s) {
        int fd = ::open(p, O_WRONLY);
        if (fd < 0) return;
        (void)!::write(fd, s.data(), s.size());
        ::close(fd);
      };
      write_file("/proc/self/setgroups", "deny");
      write_file("/proc/self/uid_map", "0 " + ::std::to_string(uid) + " 1");
      write_file("/proc/self/gid_map", "0 " + ::std::to_string(gid) + " 1");
    }
    // Source and type are ignored for a propagation change; named so no checker sees nulls.
    if (::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) say("skip: cannot make mounts private");
    if (::mount("tmpfs", "/usr/lib/debug", "tmpfs", 0, nullptr) != 0) say("skip: cannot mount a tmpfs on /usr/lib/debug");
    say(body());
  }
  ::close(pipefd[1]);
  ::std::string msg;
  char buf[512];
  ssize_t n;
  while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) msg.append(buf, usize(n));
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "child died: " + msg;
  return msg;
}

::std::string check(const ::std::vector<Frame>& got, const Expect& want) {
  if (got == want.frames) return "";
  return "want " + show(want.frames) + " got " + show(got);
}

}  // namespace

TEST(SymbolizeDebugFiles, BuildIdPathIsTheHexOfTheId) {
  const u8 id[] = {0xab, 0xcd, 0xef};
  auto p = sym::locate::build_id_path(bytes("/usr/lib/debug/.build-id/"), Slice<const u8>{id, 3});
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(p.as_ptr()), p.len()), "/usr/lib/debug/.build-id/ab/cdef.debug");
  EXPECT_TRUE(sym::locate::locate_build_id(Slice<const u8>{id, 1}).is_none());
  struct Pack {
    const char* in;
    const char* out;
  };
  for (Pack c : {Pack{"/a/libx.so", "/a/libx.so.dwp"}, Pack{"/a/prog", "/a/prog.dwp"}, Pack{"/a.b/prog", "/a.b/prog.dwp"}}) {
    auto d = sym::locate::dwarf_pack_path(bytes(c.in));
    EXPECT_EQ(::std::string(reinterpret_cast<const char*>(d.as_ptr()), d.len()), c.out);
  }
}

TEST(SymbolizeDebugFiles, DebugLinkBesideTheObjectAndInItsDebugFolder) {
  if (::std::string why = toolchain_missing(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  for (const char* where : {"", ".debug/"}) {
    SCOPED_TRACE(where);
    ::std::string sub = dir.path + "/" + (*where ? "b" : "a");
    ::mkdir(sub.c_str(), 0755);
    ::mkdir((sub + "/.debug").c_str(), 0755);
    ::std::string file = build_fixture(sub, "liblink", Kind::Shared, "-O2 -gdwarf-5");
    ASSERT_FALSE(file.empty());
    Expect want = expect_inlined(file);
    ASSERT_GT(want.frames.size(), 1u) << "no address of the fixture is inside inlined code";
    ::std::string debug = sub + "/" + where + "liblink.so.debug";
    // The link records the bare file name; the file is then moved where it is looked for.
    ASSERT_TRUE(split_debug(file, sub + "/liblink.so.debug", true));
    if (*where) ASSERT_EQ(::rename((sub + "/liblink.so.debug").c_str(), debug.c_str()), 0);
    EXPECT_EQ(check(resolve_file(file, want.addr), want), "");
    // Without the debug file only the symbol table is left.
    ASSERT_EQ(::unlink(debug.c_str()), 0);
    ::std::vector<Frame> bare = resolve_file(file, want.addr);
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].file, "");
  }
}

TEST(SymbolizeDebugFiles, BuildIdAndGlobalDebugLinkBelowTheDebugFolder) {
  if (::std::string why = toolchain_missing(); !why.empty()) GTEST_SKIP() << why;
  if (::access("/usr/lib/debug", F_OK) != 0) GTEST_SKIP() << "/usr/lib/debug does not exist to mount over";
  TempDir dir;
  ::std::string byid = build_fixture(dir.path, "libid", Kind::Shared, "-O2 -gdwarf-4", "-Wl,--build-id=sha1");
  ::std::string linked = build_fixture(dir.path, "libglobal", Kind::Shared, "-O2 -gdwarf-5");
  ASSERT_FALSE(byid.empty());
  ASSERT_FALSE(linked.empty());
  Expect want_id = expect_inlined(byid), want_link = expect_inlined(linked);
  ASSERT_TRUE(split_debug(byid, dir.path + "/libid.debug", false));
  ASSERT_TRUE(split_debug(linked, dir.path + "/libglobal.so.debug", true));
  ::std::string id = run("readelf -n " + byid + " | sed -n 's/.*Build ID: //p'").out;
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  ASSERT_GT(id.size(), 4u);
  ::std::string canon_dir = run("realpath " + dir.path).out;
  canon_dir.pop_back();
  ::std::string r = in_debug_namespace([&]() -> ::std::string {
    ::std::string d = "/usr/lib/debug/.build-id/" + id.substr(0, 2);
    if (run("mkdir -p " + d + " /usr/lib/debug" + canon_dir).status != 0) return "mkdir failed";
    if (run("cp " + dir.path + "/libid.debug " + d + "/" + id.substr(2) + ".debug").status != 0) return "cp failed";
    if (run("mv " + dir.path + "/libglobal.so.debug /usr/lib/debug" + canon_dir + "/").status != 0) return "mv failed";
    ::std::string a = check(resolve_file(byid, want_id.addr), want_id);
    if (!a.empty()) return "by build id: " + a;
    ::std::string b = check(resolve_file(linked, want_link.addr), want_link);
    if (!b.empty()) return "by global debug link: " + b;
    return "";
  });
  if (r.rfind("skip: ", 0) == 0) GTEST_SKIP() << r.substr(6);
  EXPECT_EQ(r, "");
}

TEST(SymbolizeDebugFiles, SupplementaryFileFromTheDwarfCompressor) {
  if (::std::string why = toolchain_missing(); !why.empty()) GTEST_SKIP() << why;
  if (run("command -v dwz").status != 0) GTEST_SKIP() << "dwz is not installed";
  TempDir dir;
  // Two objects with the same inlined helpers, so the compressor has DIEs to share; one
  // keeps its information in place, the other in a separate debug file.
  ::std::string in_place = build_fixture(dir.path, "libone", Kind::Shared, "-O2 -gdwarf-4", "-Wl,--build-id");
  ::std::string separate = build_fixture(dir.path, "libtwo", Kind::Shared, "-O2 -gdwarf-4", "-Wl,--build-id");
  ASSERT_FALSE(in_place.empty());
  ASSERT_FALSE(separate.empty());
  Expect want_one = expect_inlined(in_place), want_two = expect_inlined(separate);
  ASSERT_GT(want_one.frames.size(), 1u);
  ::std::string debug = dir.path + "/libtwo.so.debug";
  ASSERT_TRUE(split_debug(separate, debug, true));
  RunResult d = run("cd " + dir.path + " && dwz -m common.debug -M common.debug libone.so libtwo.so.debug");
  ASSERT_EQ(d.status, 0) << d.out;
  ::std::string sections = run("readelf -S -W " + in_place).out;
  ASSERT_NE(sections.find(".gnu_debugaltlink"), ::std::string::npos) << "dwz did not make a supplementary file";
  EXPECT_EQ(check(resolve_file(in_place, want_one.addr), want_one), "");
  EXPECT_EQ(check(resolve_file(separate, want_two.addr), want_two), "");
  // A supplementary file whose build id is not the one linked is refused: names that live
  // there are lost, nothing else breaks.
  ASSERT_EQ(run("cd " + dir.path + " && objcopy --remove-section .note.gnu.build-id common.debug").status, 0);
  ::std::vector<Frame> without = resolve_file(in_place, want_one.addr);
  EXPECT_NE(without, want_one.frames);
  EXPECT_FALSE(without.empty());
}

namespace {


}  // namespace

// Split units in a DWARF package: the binutils resolver does not read packages, so the
// oracle is the same source built with its information in place (the code is the same,
// which the test checks).
TEST(SymbolizeDebugFiles, DwarfPackageHoldsTheSplitUnits) {
  if (::std::string why = toolchain_missing(); !why.empty()) GTEST_SKIP() << why;
  if (run("command -v dwp").status != 0) GTEST_SKIP() << "dwp is not installed";
  TempDir dir;
  ::std::string plain = build_fixture(dir.path, "libplain", Kind::Shared, "-O2 -gdwarf-4");
  ::std::string split = build_fixture(dir.path, "libsplit", Kind::Shared, "-O2 -gdwarf-4 -gsplit-dwarf");
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(split.empty());
  RunResult p = run("cd " + dir.path + " && dwp -e libsplit.so -o libsplit.so.dwp");
  ASSERT_EQ(p.status, 0) << "dwp failed";
  ASSERT_EQ(run("cd " + dir.path + " && rm -f *.dwo").status, 0);
  ::std::string t1 = run("objcopy -O binary -j .text " + plain + " /dev/stdout | od -An -tx1").out;
  ::std::string t2 = run("objcopy -O binary -j .text " + split + " /dev/stdout | od -An -tx1").out;
  ASSERT_EQ(t1, t2) << "the two builds differ in code";
  // Every byte of the fixture's functions (not the padding between them, where the
  // binutils resolver names the nearest symbol below whatever its size).
  ::std::vector<u32> addrs;
  {
    auto mm = sym::mmap::Mmap::open(bytes(split));
    auto o = sym::elf::Object::parse(mm->bytes());
    for (const auto& s : o->symbols()) {
      auto n = o->symbol_name(s);
      if (n.is_none() || ::std::string(reinterpret_cast<const char*>(n->ptr), n->len).find("fixture") == ::std::string::npos) continue;
      for (u64 a = s.address; a < s.address + s.size; ++a) addrs.push_back(u32(a));
    }
  }
  auto want = addr2line_frames(plain, addrs);
  ASSERT_EQ(want.size(), addrs.size());
  sym::cache::Mapping* m = sym::cache::create_mapping_for(bytes(split));
  ASSERT_NE(m, nullptr);
  usize inlined = 0, mismatches = 0;
  for (usize i = 0; i < addrs.size(); ++i) {
    if (want[i].size() > 1) ++inlined;
    ::std::vector<Frame> got = frames_of(*m, addrs[i]);
    if (got != want[i] && ++mismatches <= 5)
      ADD_FAILURE() << hex(addrs[i]) << " want " << show(want[i]) << " got " << show(got);
  }
  sym::cache::drop_mapping(m);
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(inlined, 0u);
  // Without the package the inline levels are gone.
  ASSERT_EQ(::unlink((split + ".dwp").c_str()), 0);
  m = sym::cache::create_mapping_for(bytes(split));
  ASSERT_NE(m, nullptr);
  usize still = 0;
  for (usize i = 0; i < addrs.size(); ++i) still += frames_of(*m, addrs[i]).size() > 1;
  sym::cache::drop_mapping(m);
  EXPECT_EQ(still, 0u);
}
