// The I/O error: its two-word layout, the kind table, errno classification, the Display
// forms of each variant, and what allocates.
#include "std/io/error.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "core/fmt/format_args.h"
#include "core/fmt/write.h"
#include "std/io/error/const_error.h"
#include "support/malloc_spy.h"
#include "support/panic_capture.h"

namespace {

using namespace quon;
using quon::std::io::Error;
using quon::std::io::ErrorKind;
using quon::std::io::error::debug_error;
using quon::std::io::error::display_error;
using quon::std::io::error::display_error_kind;
using quon::std::io::error::debug_error_kind;
namespace const_error = quon::std::io::error::const_error;
using core::fmt::format_args::arg;
using core::fmt::format_args::Args;

// Collects formatted pieces in a string. It reports Ok for each piece, so a failure seen by render
// comes from the formatting and not from the sink.
struct TextSink {
  ::std::string out;
  core::fmt::Result write_str(Str s) {
    out.append(s.ptr, s.len);
    return core::fmt::Result::Ok;
  }
};
template <class A>
::std::string render(A& args) {
  TextSink sink;
  EXPECT_EQ(core::fmt::write(core::fmt::as_write(sink), args.get()), core::fmt::Result::Ok);
  return sink.out;
}
::std::string display(const Error& e) {
  // The argument holds the address of e, so the text has to be rendered while e is alive, as it is
  // here.
  Args<"{}"> a{arg(&e, display_error)};
  return render(a);
}
::std::string display_width(const Error& e) {
  // Asks for right alignment in 40 columns, which shows whether a variant passes the caller's
  // options on to its text or ignores them.
  Args<"{:>40}"> a{arg(&e, display_error)};
  return render(a);
}

TEST(ErrorKind, EveryKindHasItsNameAndDescription) {
  struct Row {
    ErrorKind kind;
    const char* name;
    const char* description;
  };
  // The rows must stand in the enum's order, because the loop compares each kind's numeric value
  // with its row index.
  const Row rows[] = {
      {ErrorKind::NotFound, "NotFound", "entity not found"},
      {ErrorKind::PermissionDenied, "PermissionDenied", "permission denied"},
      {ErrorKind::ConnectionRefused, "ConnectionRefused", "connection refused"},
      {ErrorKind::ConnectionReset, "ConnectionReset", "connection reset"},
      {ErrorKind::HostUnreachable, "HostUnreachable", "host unreachable"},
      {ErrorKind::NetworkUnreachable, "NetworkUnreachable", "network unreachable"},
      {ErrorKind::ConnectionAborted, "ConnectionAborted", "connection aborted"},
      {ErrorKind::NotConnected, "NotConnected", "not connected"},
      {ErrorKind::AddrInUse, "AddrInUse", "address in use"},
      {ErrorKind::AddrNotAvailable, "AddrNotAvailable", "address not available"},
      {ErrorKind::NetworkDown, "NetworkDown", "network down"},
      {ErrorKind::BrokenPipe, "BrokenPipe", "broken pipe"},
      {ErrorKind::AlreadyExists, "AlreadyExists", "entity already exists"},
      {ErrorKind::WouldBlock, "WouldBlock", "operation would block"},
      {ErrorKind::NotADirectory, "NotADirectory", "not a directory"},
      {ErrorKind::IsADirectory, "IsADirectory", "is a directory"},
      {ErrorKind::DirectoryNotEmpty, "DirectoryNotEmpty", "directory not empty"},
      {ErrorKind::ReadOnlyFilesystem, "ReadOnlyFilesystem", "read-only filesystem or storage medium"},
      {ErrorKind::FilesystemLoop, "FilesystemLoop",
       "filesystem loop or indirection limit (e.g. symlink loop)"},
      {ErrorKind::StaleNetworkFileHandle, "StaleNetworkFileHandle", "stale network file handle"},
      {ErrorKind::InvalidInput, "InvalidInput", "invalid input parameter"},
      {ErrorKind::InvalidData, "InvalidData", "invalid data"},
      {ErrorKind::TimedOut, "TimedOut", "timed out"},
      {ErrorKind::WriteZero, "WriteZero", "write zero"},
      {ErrorKind::StorageFull, "StorageFull", "no storage space"},
      {ErrorKind::NotSeekable, "NotSeekable", "seek on unseekable file"},
      {ErrorKind::QuotaExceeded, "QuotaExceeded", "quota exceeded"},
      {ErrorKind::FileTooLarge, "FileTooLarge", "file too large"},
      {ErrorKind::ResourceBusy, "ResourceBusy", "resource busy"},
      {ErrorKind::ExecutableFileBusy, "ExecutableFileBusy", "executable file busy"},
      {ErrorKind::Deadlock, "Deadlock", "deadlock"},
      {ErrorKind::CrossesDevices, "CrossesDevices", "cross-device link or rename"},
      {ErrorKind::TooManyLinks, "TooManyLinks", "too many links"},
      {ErrorKind::InvalidFilename, "InvalidFilename", "invalid filename"},
      {ErrorKind::ArgumentListTooLong, "ArgumentListTooLong", "argument list too long"},
      {ErrorKind::Interrupted, "Interrupted", "operation interrupted"},
      {ErrorKind::Unsupported, "Unsupported", "unsupported"},
      {ErrorKind::UnexpectedEof, "UnexpectedEof", "unexpected end of file"},
      {ErrorKind::OutOfMemory, "OutOfMemory", "out of memory"},
      {ErrorKind::InProgress, "InProgress", "in progress"},
      {ErrorKind::Other, "Other", "other error"},
      {ErrorKind::Uncategorized, "Uncategorized", "uncategorized error"},
  };
  // A kind added to the enum without a row here fails at this point, before the loop.
  ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), quon::std::io::error::ERROR_KIND_COUNT);
  for (usize i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(usize(r.kind), i) << r.name;
    // Both renderings go through one format string, so the first row gives "entity not
    // found|NotFound".
    Args<"{}|{}"> a{arg(&r.kind, display_error_kind), arg(&r.kind, debug_error_kind)};
    EXPECT_EQ(render(a), ::std::string(r.description) + "|" + r.name);
    // A Simple error prints the description and classifies as the kind itself.
    Error e = Error::from(r.kind);
    EXPECT_EQ(display(e), r.description);
    EXPECT_EQ(e.kind(), r.kind);
  }
}

TEST(ErrorKind, ErrnoValuesClassifyByTheTable) {
  struct Row {
    i32 code;
    ErrorKind kind;
  };
  // The codes are Linux errno values. Several may share a kind, as 1 and 13 do for
  // PermissionDenied and 38 and 95 for Unsupported, so a kind cannot be turned back into its code.
  const Row rows[] = {
      {1, ErrorKind::PermissionDenied},   {2, ErrorKind::NotFound},
      {4, ErrorKind::Interrupted},        {7, ErrorKind::ArgumentListTooLong},
      {11, ErrorKind::WouldBlock},        {12, ErrorKind::OutOfMemory},
      {13, ErrorKind::PermissionDenied},  {16, ErrorKind::ResourceBusy},
      {17, ErrorKind::AlreadyExists},     {18, ErrorKind::CrossesDevices},
      {20, ErrorKind::NotADirectory},     {21, ErrorKind::IsADirectory},
      {22, ErrorKind::InvalidInput},      {26, ErrorKind::ExecutableFileBusy},
      {27, ErrorKind::FileTooLarge},      {28, ErrorKind::StorageFull},
      {29, ErrorKind::NotSeekable},       {30, ErrorKind::ReadOnlyFilesystem},
      {31, ErrorKind::TooManyLinks},      {32, ErrorKind::BrokenPipe},
      {35, ErrorKind::Deadlock},          {36, ErrorKind::InvalidFilename},
      {38, ErrorKind::Unsupported},       {39, ErrorKind::DirectoryNotEmpty},
      {40, ErrorKind::FilesystemLoop},    {95, ErrorKind::Unsupported},
      {98, ErrorKind::AddrInUse},         {99, ErrorKind::AddrNotAvailable},
      {100, ErrorKind::NetworkDown},      {101, ErrorKind::NetworkUnreachable},
      {103, ErrorKind::ConnectionAborted}, {104, ErrorKind::ConnectionReset},
      {107, ErrorKind::NotConnected},     {110, ErrorKind::TimedOut},
      {111, ErrorKind::ConnectionRefused}, {113, ErrorKind::HostUnreachable},
      {115, ErrorKind::InProgress},       {116, ErrorKind::StaleNetworkFileHandle},
      {122, ErrorKind::QuotaExceeded},
      // Unnamed numbers, the ends of the dense range and beyond it.
      {0, ErrorKind::Uncategorized},      {-1, ErrorKind::Uncategorized},
      {3, ErrorKind::Uncategorized},      {9, ErrorKind::Uncategorized},
      {121, ErrorKind::Uncategorized},    {123, ErrorKind::Uncategorized},
      {1000, ErrorKind::Uncategorized},   {INT32_MIN, ErrorKind::Uncategorized},
  };
  for (const Row& r : rows) {
    // Every row fails on this same line, so the code is printed to tell which one it was.
    EXPECT_EQ(Error::from_raw_os_error(r.code).kind(), r.kind) << r.code;
  }
}

TEST(Error, IsTwoWordsAndOnlyCustomAllocates) {
  static_assert(sizeof(Error) == 2 * sizeof(void*));
  // Pointers have 4 bytes on this target, so an Error takes 8 and the Result adds a single word to
  // it.
  static_assert(sizeof(quon::std::io::Result<usize>) == 12);
  quon_test::MallocSpy spy;
  {
    Error os = Error::from_raw_os_error(2);
    Error simple = Error::from(ErrorKind::NotFound);
    Error fixed = Error::from_static(&const_error::WRITE_ALL_EOF);
    // Moving a fixed error must not allocate either, and the kind has to survive the move.
    Error moved = static_cast<Error&&>(fixed);
    EXPECT_EQ(moved.kind(), ErrorKind::WriteZero);
  }
  // The errors have been destroyed by now, so the zero covers their destructors as well as their
  // construction and the move.
  EXPECT_EQ(spy.count(), 0u);
  {
    // The inner block destroys the error before the counts are read, so its frees are among them.
    Error custom = Error::new_(ErrorKind::Other, "boom"_s);
    EXPECT_EQ(custom.kind(), ErrorKind::Other);
  }
  // The text, the text object and the record; all three returned.
  EXPECT_EQ(spy.count(quon_test::AllocCall::Malloc) + spy.count(quon_test::AllocCall::PosixMemalign),
            3u);
  EXPECT_EQ(spy.count(quon_test::AllocCall::Free), 3u);
}

TEST(Error, DisplayOfEachVariant) {
  Error os = Error::from_raw_os_error(2);
  // The expected text comes from strerror, so the test follows the C library's wording and checks
  // only that the code is appended.
  EXPECT_EQ(display(os), ::std::string(strerror(2)) + " (os error 2)");
  // Options of the caller apply to neither the Os nor the Simple form.
  EXPECT_EQ(display_width(os), display(os));
  Error unknown = Error::from_raw_os_error(1000);
  // The C library has no message for 1000 and supplies its generic text, which already contains
  // the number; the suffix is still added.
  EXPECT_EQ(display(unknown), "Unknown error 1000 (os error 1000)");

  Error simple = Error::from(ErrorKind::NotFound);
  // The text has 16 characters, so honouring the width would have put 24 spaces in front.
  EXPECT_EQ(display_width(simple), "entity not found");

  Error fixed = Error::from_static(&const_error::READ_EXACT_EOF);
  EXPECT_EQ(display(fixed), "failed to fill whole buffer");
  // A fixed message does obey the width: 27 characters leave 13 spaces of the 40.
  EXPECT_EQ(display_width(fixed), "             failed to fill whole buffer");

  Error custom = Error::new_(ErrorKind::Other, "word"_s);
  EXPECT_EQ(display(custom), "word");
  // The caller's options reach the text inside a custom error too: 36 spaces and 4 letters.
  EXPECT_EQ(display_width(custom), ::std::string(36, ' ') + "word");
}

::std::string debug(const Error& e) {
  Args<"{:?}"> a{arg(&e, debug_error)};
  return render(a);
}
::std::string pretty(const Error& e) {
  // The # flag selects the form with one field to a line, each indented by four spaces and
  // followed by a comma.
  Args<"{:#?}"> a{arg(&e, debug_error)};
  return render(a);
}

TEST(Error, DebugOfEachVariant) {
  // Copied into a string at once, because strerror may reuse its storage on a later call.
  const ::std::string text2 = strerror(2);
  EXPECT_EQ(debug(Error::from_raw_os_error(2)),
            "Os { code: 2, kind: NotFound, message: \"" + text2 + "\" }");
  EXPECT_EQ(pretty(Error::from_raw_os_error(2)),
            "Os {\n    code: 2,\n    kind: NotFound,\n    message: \"" + text2 + "\",\n}");
  // The message leaves out the "(os error 1000)" that Display appends, since the code has a field
  // of its own.
  EXPECT_EQ(debug(Error::from_raw_os_error(1000)),
            "Os { code: 1000, kind: Uncategorized, message: \"Unknown error 1000\" }");
  // An error made from a bare kind has no message to show, so it prints as a one-element tuple and
  // not as a struct.
  EXPECT_EQ(debug(Error::from(ErrorKind::NotFound)), "Kind(NotFound)");
  EXPECT_EQ(pretty(Error::from(ErrorKind::NotFound)), "Kind(\n    NotFound,\n)");
  EXPECT_EQ(debug(Error::from_static(&const_error::READ_EXACT_EOF)),
            "Error { kind: UnexpectedEof, message: \"failed to fill whole buffer\" }");
  EXPECT_EQ(debug(Error::new_(ErrorKind::Other, "word"_s)), "Custom { kind: Other, error: \"word\" }");
  // The inner text is printed in its own debug form, so quotes and the newline come out escaped:
  // the line break becomes a backslash and an n.
  EXPECT_EQ(debug(Error::new_(ErrorKind::InvalidData, "say \"hi\"\n"_s)),
            "Custom { kind: InvalidData, error: \"say \\\"hi\\\"\\n\" }");
}

TEST(Error, InspectionByVariant) {
  Error os = Error::from_raw_os_error(2);
  ASSERT_TRUE(os.raw_os_error().is_some());
  EXPECT_EQ(*os.raw_os_error(), 2);
  // An OS error carries only a number, so there is no object to refer to.
  EXPECT_TRUE(os.get_ref().is_none());

  Error custom = Error::other("word"_s);
  EXPECT_TRUE(custom.raw_os_error().is_none());
  ASSERT_TRUE(custom.get_ref().is_some());
  // The table's address identifies the object's type: a plain string given to other is wrapped as
  // a StringError.
  EXPECT_EQ((*custom.get_ref()).vtable, &quon::std::io::error::STRING_ERROR_VTABLE);
  EXPECT_TRUE(custom.source().is_none());

  // downcast: the wrong type gives the error back, the right one the object.
  auto wrong = static_cast<Error&&>(custom).downcast<int>();
  ASSERT_TRUE(wrong.is_err());
  // The failed downcast moved the error out of custom, so the second attempt has to start from the
  // one handed back. That it succeeds shows the object survived the first.
  auto right = static_cast<Error&&>(wrong.err()).downcast<quon::std::io::error::StringError>();
  ASSERT_TRUE(right.is_ok());
  EXPECT_TRUE(right.value().text.as_str() == "word"_s);

  // The downcasts used up the earlier error, so into_inner gets a new one.
  Error other = Error::other("x"_s);
  auto inner = static_cast<Error&&>(other).into_inner();
  EXPECT_TRUE(inner.is_some());
  // With no object inside, into_inner yields none even though the error itself is consumed.
  EXPECT_TRUE(static_cast<Error&&>(Error::from_raw_os_error(1)).into_inner().is_none());
}

// Stands in for a custom error's object whose destructor panics, which happens while the error
// that owns it is being destroyed.
struct PanickingObject {
  quon::test::PanicsOnDrop bomb{"object destructor"};
};
// After the type header come the display text, the debug text, the type id and the source. The
// functions ignore the object pointer because their answers are fixed, and the pair of null
// pointers means there is no source.
const quon::std::io::error::ErrorVTable PANICKING_OBJECT_VTABLE{
    core::dynamic::header_of<PanickingObject>(),
    [](const void*, core::fmt::Formatter* f) { return f->write_str("bomb"_s); },
    [](const void*, core::fmt::Formatter* f) { return f->write_str("Bomb"_s); },
    [](const void*) { return core::any::type_id_of<PanickingObject>(); },
    [](const void*) { return quon::std::io::error::ErrorRef{nullptr, nullptr}; },
};

// The error dies at the end of the lambda, after the display check, so the panic starts in its
// destructor and unwinds from there. Both allocations must still be released on that path.
TEST(Error, APanickingObjectDestructorUnwindsAndFreesEverything) {
  quon::test::PanicCapture cap;
  quon_test::MallocSpy spy;
  usize made = 0;
  ::std::string text = cap.caught_text([&] {
    Error e = Error::_new(ErrorKind::Other,
                          quon::std::io::error::ErrorBox::make(PanickingObject{}, &PANICKING_OBJECT_VTABLE));
    // The count is taken before display runs, because rendering and the panic may allocate too and
    // those calls must not be mistaken for the error's own.
    made = spy.count();  // the object and the record
    EXPECT_EQ(display(e), "bomb");
  });
  EXPECT_EQ(text, "object destructor");
  // This has to stop the test when it fails, since the loop treats the first two records as the
  // object and the error's record.
  ASSERT_EQ(made, 2u);
  for (usize i = 0; i < made; ++i) {
    bool freed = false;
    // Looks for a free of the same pointer among the later calls. Comparing totals would not do,
    // as other allocations can be mixed in after the first two.
    for (usize j = made; j < spy.count(); ++j) {
      freed |= spy[j].kind == quon_test::AllocCall::Free && spy[j].ptr == spy[i].result;
    }
    EXPECT_TRUE(freed) << "allocation " << i;
  }
}

TEST(Error, IsInterrupted) {
  // Code 4 classifies as Interrupted and 11 as WouldBlock, so the answer follows the kind
  // whichever variant holds it.
  EXPECT_TRUE(Error::from_raw_os_error(4).is_interrupted());
  EXPECT_FALSE(Error::from_raw_os_error(11).is_interrupted());
  EXPECT_TRUE(Error::from(ErrorKind::Interrupted).is_interrupted());
  EXPECT_TRUE(Error::new_(ErrorKind::Interrupted, "x"_s).is_interrupted());
  EXPECT_FALSE(Error::new_(ErrorKind::Other, "x"_s).is_interrupted());
}

TEST(Error, ANulErrorBecomesTheFixedErrorAndIsFreed) {
  quon_test::MallocSpy spy;
  {
    // The NUL between the letters makes the conversion fail, and the resulting NulError is what
    // the next step consumes.
    auto c = quon::alloc::ffi::c_str::CString::new_("a\0b"_s);
    ASSERT_TRUE(c.is_err());
    Error e = quon::std::io::error::from_nul_error(static_cast<quon::alloc::ffi::c_str::NulError&&>(c.err()));
    // Comparing addresses shows that the error points at the shared constant and not at a copy
    // with the same text.
    EXPECT_EQ(e.simple_message(), &const_error::NUL_IN_DATA);
    EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
  }
  // Both the failed result and the error are gone here, so every allocation must have its free.
  // The two allocation calls are added up because either may have been used.
  EXPECT_EQ(spy.count(quon_test::AllocCall::Free),
            spy.count(quon_test::AllocCall::Malloc) + spy.count(quon_test::AllocCall::PosixMemalign));
}

TEST(Error, FixedErrorsCarryTheirKinds) {
  struct Row {
    const quon::std::io::SimpleMessage* m;
    ErrorKind kind;
    const char* text;
  };
  // Kind and text are checked together because kinds repeat: WRITE_ALL_EOF and WRITE_BUFFERED_EOF
  // are both WriteZero and differ only in their message.
  const Row rows[] = {
      {&const_error::READ_EXACT_EOF, ErrorKind::UnexpectedEof, "failed to fill whole buffer"},
      {&const_error::WRITE_ALL_EOF, ErrorKind::WriteZero, "failed to write whole buffer"},
      {&const_error::WRITE_BUFFERED_EOF, ErrorKind::WriteZero, "failed to write the buffered data"},
      {&const_error::INVALID_UTF8, ErrorKind::InvalidData, "stream did not contain valid UTF-8"},
      {&const_error::NUL_IN_NAME, ErrorKind::InvalidInput, "file name contained an unexpected NUL byte"},
      {&const_error::NUL_IN_DATA, ErrorKind::InvalidInput, "data provided contains a nul byte"},
      {&const_error::CREATE_TREE_FAILED, ErrorKind::Uncategorized, "failed to create whole tree"},
      {&const_error::NO_PROC_SELF_EXE, ErrorKind::Uncategorized,
       "no /proc/self/exe available. Is /proc mounted?"},
      {&const_error::PARALLELISM_UNKNOWN, ErrorKind::NotFound,
       "the number of hardware threads is not known for the target platform"},
      {&const_error::CONNECT_TIMED_OUT, ErrorKind::TimedOut, "connection timed out"},
      {&const_error::CREATED_UNAVAILABLE_FS, ErrorKind::Unsupported,
       "creation time is not available for the filesystem"},
  };
  for (const Row& r : rows) {
    Error e = Error::from_static(r.m);
    EXPECT_EQ(e.kind(), r.kind) << r.text;
    EXPECT_EQ(display(e), r.text);
  }
}

}  // namespace
