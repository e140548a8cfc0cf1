// Buffered writing, line reading, reading to the end and io::copy against the C and kernel
// peers a C programmer would use, in the same run. After the run, one line per pair:
// "ratio quon/<peer> <case>: <quon time / peer time>" (below 1 is faster than the peer).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ratio_reporter.h"
#include "std/io/buffered/bufreader.h"
#include "std/io/buffered/bufwriter.h"
#include "std/io/copy.h"
#include "std/io/read.h"
#include "std/io/write.h"
#include "std/sys/fd/unix.h"

namespace {

using quon::Slice;
using quon::u8;
using quon::usize;
namespace io = quon::std::io;
using quon::std::sys::fd::unix::FileDesc;

// A descriptor as a reader and writer (what a file is to these algorithms).
struct Fd {
  // The methods below forward to this descriptor and add no buffering of their own.
  FileDesc fd;
  io::Result<usize> read(Slice<u8> b) { return fd.read(b); }
  io::Result<quon::Unit> read_buf(quon::core::io::BorrowedCursor& c) { return fd.read_buf(c); }
  io::Result<usize> write(Slice<const u8> b) { return fd.write(b); }
  // Nothing is held back here, so there is nothing to flush.
  io::Result<quon::Unit> flush() { return quon::Ok(); }
  quon::i32 as_raw_fd() const { return fd.as_raw_fd(); }
};
// The mode 0600 matters only when flags contain O_CREAT, as for the copy target.
Fd open_fd(const char* path, int flags) { return Fd{FileDesc::from_raw_fd(open(path, flags | O_CLOEXEC | O_LARGEFILE, 0600))}; }

// main may replace this from QUON_BENCH_DIR, which must happen before the first path() call so
// that fixtures and benchmarks agree on the place.
std::string g_dir = "/tmp";
std::string path(const char* name) { return g_dir + "/quon_io_bench_" + name; }

// Writes whole 1 MiB chunks, so size is rounded up to a multiple of that.
void make_file(const char* name, usize size, bool lines) {
  std::string p = path(name);
  int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_LARGEFILE, 0600);
  std::string chunk(1 << 20, 'x');
  if (lines) {
    // Gives lines of 23 letters and a newline. 1 MiB is not a multiple of 24: each chunk ends with
    // 16 letters and no newline, which join the next chunk's first line into one of 39 letters,
    // and the file ends without a newline.
    for (usize i = 0; i < chunk.size(); ++i) chunk[i] = (i % 24 == 23) ? '\n' : char('a' + i % 26);
  }
  for (usize done = 0; done < size; done += chunk.size()) (void)!write(fd, chunk.data(), chunk.size());
  close(fd);
}

// 262,144 records per iteration: 4 MiB in all at 16 bytes each, 16 MiB at 64.
constexpr usize WRITES = 1 << 18;
// Source of every record; N must not exceed its 64 bytes.
char g_record[64];

// Writing to /dev/null leaves mostly the cost of buffering. The capacity of 8192 equals the buffer
// given to fwrite's stream, so 512 records of 16 bytes fill either one.
template <usize N>
void BM_quon_bufwriter(benchmark::State& state) {
  for (auto _ : state) {
    io::buffered::bufwriter::BufWriter<Fd> w(8192, open_fd("/dev/null", O_WRONLY));
    for (usize i = 0; i < WRITES; ++i) {
      (void)w.write_all(Slice<const u8>{reinterpret_cast<const u8*>(g_record), N});
    }
    (void)w.flush();
  }
  state.SetBytesProcessed(state.iterations() * WRITES * N);
}
template <usize N>
void BM_fwrite(benchmark::State& state) {
  // Static, so it outlives the stream that setvbuf hands it to.
  static char buf[8192];
  for (auto _ : state) {
    FILE* f = fopen("/dev/null", "w");
    // Has to come before any other operation on the stream.
    setvbuf(f, buf, _IOFBF, sizeof buf);
    for (usize i = 0; i < WRITES; ++i) fwrite(g_record, 1, N, f);
    fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * WRITES * N);
}

void BM_quon_read_line(benchmark::State& state) {
  for (auto _ : state) {
    io::buffered::bufreader::BufReader<Fd> r(open_fd(path("lines").c_str(), O_RDONLY));
    quon::String line;
    usize n = 0;
    for (;;) {
      // The same string serves every line; it is emptied first so that it holds one line at a
      // time, and its storage can be reused as getline reuses its own.
      line.clear();
      io::Result<usize> k = r.read_line(line);
      // A count of zero means end of file; an empty line would still count its newline.
      if (k.is_err() || k.value() == 0) break;
      ++n;
    }
    benchmark::DoNotOptimize(n);
  }
}
void BM_getline(benchmark::State& state) {
  for (auto _ : state) {
    FILE* f = fopen(path("lines").c_str(), "r");
    // A null pointer with zero capacity makes getline allocate the buffer and grow it as needed,
    // so it is freed after the loop.
    char* line = nullptr;
    size_t cap = 0;
    usize n = 0;
    while (getline(&line, &cap, f) > 0) ++n;
    free(line);
    fclose(f);
    benchmark::DoNotOptimize(n);
  }
}

constexpr usize BIG = 64u << 20;
void BM_quon_read_to_end_file(benchmark::State& state) {
  for (auto _ : state) {
    Fd f = open_fd(path("big").c_str(), O_RDONLY);
    quon::Vec<u8> v;
    (void)io::read::read_to_end_with_size_hint(f, v, quon::Option<usize>(BIG));
    benchmark::DoNotOptimize(v.as_ptr());
  }
}
// The peers read into a buffer of the final size allocated in the iteration, as the
// vector is: both pay for fresh pages, neither grows.
void BM_read_loop_file(benchmark::State& state) {
  for (auto _ : state) {
    // The extra byte leaves room after all BIG bytes are in, so the last read returns 0 because of
    // end of file and not because it was asked for nothing.
    std::vector<char> buf(BIG + 1);
    int fd = open(path("big").c_str(), O_RDONLY | O_LARGEFILE);
    usize got = 0;
    ssize_t n;
    while ((n = read(fd, buf.data() + got, buf.size() - got)) > 0) got += usize(n);
    close(fd);
    benchmark::DoNotOptimize(buf.data());
  }
}

// A thread that writes BIG bytes into a pipe and closes it.
struct Feeder {
  // Whoever creates the Feeder must close this end; the thread closes only the write end.
  int read_end;
  std::thread t;
  Feeder() {
    int fds[2];
    (void)!pipe2(fds, O_CLOEXEC);
    read_end = fds[0];
    int w = fds[1];
    // Captures w by value, because fds is gone once the constructor returns.
    t = std::thread([w] {
      static std::string chunk(1 << 16, 'p');
      for (usize done = 0; done < BIG; done += chunk.size()) (void)!write(w, chunk.data(), chunk.size());
      // The reader sees end of file only once the write end is closed; without this its loop would
      // never finish.
      close(w);
    });
  }
  // Destroying a thread that is still joinable would end the program.
  ~Feeder() { t.join(); }
};
void BM_quon_read_to_end_pipe(benchmark::State& state) {
  for (auto _ : state) {
    // Declared before f and v, so it is destroyed, and the thread joined, after both of them.
    Feeder feed;
    Fd f{FileDesc::from_raw_fd(feed.read_end)};
    quon::Vec<u8> v;
    (void)io::read::read_to_end(f, v);
    benchmark::DoNotOptimize(v.as_ptr());
  }
}
void BM_read_loop_pipe(benchmark::State& state) {
  for (auto _ : state) {
    // Allocated before the Feeder starts, so the writer is not running while the buffer is filled
    // with zeros.
    std::vector<char> buf(BIG + 1);
    Feeder feed;
    usize got = 0;
    ssize_t n;
    while ((n = read(feed.read_end, buf.data() + got, buf.size() - got)) > 0) got += usize(n);
    close(feed.read_end);
    benchmark::DoNotOptimize(buf.data());
  }
}

// A thread that drains a pipe.
struct Drain {
  int write_end;
  std::thread t;
  Drain() {
    int fds[2];
    (void)!pipe2(fds, O_CLOEXEC);
    write_end = fds[1];
    int r = fds[0];
    t = std::thread([r] {
      static char buf[1 << 16];
      while (read(r, buf, sizeof buf) > 0) {
      }
      close(r);
    });
  }
  // Must be called once per Drain. Closing comes first: the thread leaves its loop at end of file,
  // so joining before that would wait forever.
  void finish() {
    close(write_end);
    t.join();
  }
};

void BM_quon_copy_file(benchmark::State& state) {
  for (auto _ : state) {
    Fd in = open_fd(path("huge").c_str(), O_RDONLY);
    Fd out = open_fd(path("huge_out").c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    benchmark::DoNotOptimize(io::copy::copy(in, out).is_ok());
  }
}
void BM_copy_file_range_file(benchmark::State& state) {
  for (auto _ : state) {
    int in = open(path("huge").c_str(), O_RDONLY | O_LARGEFILE);
    int out = open(path("huge_out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_LARGEFILE, 0600);
    // Null offsets make the call use and advance both file positions, so each round continues
    // where the last ended, until it returns 0 at the end of the input.
    while (copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0) > 0) {
    }
    close(in);
    close(out);
  }
}
void BM_rw_loop_file(benchmark::State& state) {
  static char buf[128 << 10];
  for (auto _ : state) {
    int in = open(path("huge").c_str(), O_RDONLY | O_LARGEFILE);
    int out = open(path("huge_out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_LARGEFILE, 0600);
    ssize_t n;
    while ((n = read(in, buf, sizeof buf)) > 0) (void)!write(out, buf, usize(n));
    close(in);
    close(out);
  }
}
void BM_quon_copy_pipe(benchmark::State& state) {
  for (auto _ : state) {
    Drain d;
    Fd in = open_fd(path("huge").c_str(), O_RDONLY);
    {
      Fd out{FileDesc::from_raw_fd(d.write_end)};
      benchmark::DoNotOptimize(io::copy::copy(in, out).is_ok());
      // Takes the descriptor back before out goes out of scope, so that finish() is the one to
      // close it and the draining thread sees end of file then.
      d.write_end = out.fd.into_raw_fd();
    }
    d.finish();
  }
}
void BM_sendfile_pipe(benchmark::State& state) {
  for (auto _ : state) {
    Drain d;
    int in = open(path("huge").c_str(), O_RDONLY | O_LARGEFILE);
    // One request may cover more than the 256 MiB file, but a call can send less, so it repeats
    // until nothing is left.
    while (sendfile64(d.write_end, in, nullptr, 2147479552) > 0) {
    }
    close(in);
    d.finish();
  }
}
void BM_rw_loop_pipe(benchmark::State& state) {
  static char buf[128 << 10];
  for (auto _ : state) {
    Drain d;
    int in = open(path("huge").c_str(), O_RDONLY | O_LARGEFILE);
    ssize_t n;
    while ((n = read(in, buf, sizeof buf)) > 0) (void)!write(d.write_end, buf, usize(n));
    close(in);
    d.finish();
  }
}

// (peer, case, ours, theirs) for the ratio lines.
struct Pair {
  const char* peer;
  const char* name;
  // This name and the next must match the registered ones exactly, with the "/iterations:N" and
  // "/repeats:N" parts the library appends; peer and name are just labels for the printed line.
  const char* quon;
  const char* theirs;
};
const Pair PAIRS[] = {
    {"fwrite", "bufwriter 16-byte writes", "quon_bufwriter_16", "fwrite_16"},
    {"fwrite", "bufwriter 64-byte writes", "quon_bufwriter_64", "fwrite_64"},
    {"getline", "read_line over a 16 MiB file", "quon_read_line", "getline"},
    {"read_loop", "read_to_end 64 MiB file", "quon_read_to_end_file/iterations:10", "read_loop_file/iterations:10"},
    {"read_loop", "read_to_end 64 MiB pipe", "quon_read_to_end_pipe/iterations:10/repeats:9", "read_loop_pipe/iterations:10/repeats:9"},
    {"copy_file_range", "copy 256 MiB file to file", "quon_copy_file/iterations:3", "copy_file_range_file/iterations:3"},
    {"rw_loop_128k", "copy 256 MiB file to file", "quon_copy_file/iterations:3", "rw_loop_file/iterations:3"},
    {"sendfile", "copy 256 MiB file to pipe", "quon_copy_pipe/iterations:3", "sendfile_pipe/iterations:3"},
    {"rw_loop_128k", "copy 256 MiB file to pipe", "quon_copy_pipe/iterations:3", "rw_loop_pipe/iterations:3"},
};

}  // namespace

int main(int argc, char** argv) {
  if (const char* d = getenv("QUON_BENCH_DIR")) g_dir = d;
  memset(g_record, 'r', sizeof g_record);
  make_file("lines", 16u << 20, true);
  make_file("big", BIG, false);
  make_file("huge", 256u << 20, false);
  benchmark::RegisterBenchmark("quon_bufwriter_16", BM_quon_bufwriter<16>);
  benchmark::RegisterBenchmark("fwrite_16", BM_fwrite<16>);
  benchmark::RegisterBenchmark("quon_bufwriter_64", BM_quon_bufwriter<64>);
  benchmark::RegisterBenchmark("fwrite_64", BM_fwrite<64>);
  benchmark::RegisterBenchmark("quon_read_line", BM_quon_read_line);
  benchmark::RegisterBenchmark("getline", BM_getline);
  benchmark::RegisterBenchmark("quon_read_to_end_file", BM_quon_read_to_end_file)->Iterations(10);
  benchmark::RegisterBenchmark("read_loop_file", BM_read_loop_file)->Iterations(10);
  // A pipe's throughput follows how the two threads are scheduled, so on a busy machine
  // the pair drifts apart when all runs of one side come first: both repeat, their
  // repetitions interleaved (below), and the medians are compared.
  benchmark::RegisterBenchmark("quon_read_to_end_pipe", BM_quon_read_to_end_pipe)->Iterations(10)->Repetitions(9);
  benchmark::RegisterBenchmark("read_loop_pipe", BM_read_loop_pipe)->Iterations(10)->Repetitions(9);
  benchmark::RegisterBenchmark("quon_copy_file", BM_quon_copy_file)->Iterations(3);
  benchmark::RegisterBenchmark("copy_file_range_file", BM_copy_file_range_file)->Iterations(3);
  benchmark::RegisterBenchmark("rw_loop_file", BM_rw_loop_file)->Iterations(3);
  benchmark::RegisterBenchmark("quon_copy_pipe", BM_quon_copy_pipe)->Iterations(3);
  benchmark::RegisterBenchmark("sendfile_pipe", BM_sendfile_pipe)->Iterations(3);
  benchmark::RegisterBenchmark("rw_loop_pipe", BM_rw_loop_pipe)->Iterations(3);
  // Works on a copy of the argument list, so that a flag can be added.
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  bool chosen = false;
  // Compares only the flag's name, so a caller's "=false" also counts as a choice and is kept.
  for (char* a : args) chosen |= strncmp(a, interleave, strlen("--benchmark_enable_random_interleaving")) == 0;
  // Goes right after the program name, ahead of the caller's arguments.
  if (!chosen) args.insert(args.begin() + 1, interleave);
  // Counted before the closing null is added: a bare start gives 2, the program name and the
  // inserted flag.
  int n = int(args.size());
  args.push_back(nullptr);
  quon_bench::RatioReporter rep;
  bool ran = quon_bench::run(&n, args.data(), rep);
  // Removes the fixtures before the result is examined, so they go after a failed run too. If no
  // copy case was selected, huge_out does not exist and its unlink simply fails.
  for (const char* f : {"lines", "big", "huge", "huge_out"}) unlink(path(f).c_str());
  if (!ran) return 1;
  for (const Pair& p : PAIRS) rep.ratio(p.peer, p.name, p.quon, p.theirs);
  return 0;
}
