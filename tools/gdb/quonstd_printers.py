# Pretty-printers for the library's vocabulary types, for gdb's Python.
#
# Installed beside the shared object's auto-load location (see cmake/install.cmake), so gdb
# loads it for every program linked against the library once that location is trusted;
# `source` it by hand otherwise. It reads the values' memory only (it calls nothing in the
# program), so it works on a core file as well as on a live process. Each printer shows a
# value the way the library's own Debug form does, where that form can be read from memory:
#
#   (gdb) print name            "Quon"                       Str, String, CStr, Path, ...
#   (gdb) print squares         Vec(len 3, cap 4) = {1, 4, 9}
#   (gdb) print lookup          Some(7)        (None, Ok(..), Err(..) likewise)
#   (gdb) print timeout         1.5s
#   (gdb) print error           Os { code: 2, message: "No such file or directory" }
#   (gdb) print worker          Thread { id: ThreadId(2), name: Some("worker") }
#
# The script may be loaded more than once (build tree and installed copy, or by hand):
# registering replaces the earlier printers of the same name.
import os
import re

import gdb
import gdb.printing


def _field(value, name):
    """A member by name, looking through base classes and anonymous unions."""
    return value[name]


def _bytes(ptr, length):
    if length == 0:
        return b""
    inferior = gdb.selected_inferior()
    return bytes(inferior.read_memory(int(ptr), int(length)))


def _quoted(data):
    """Text as the library's Debug shows it: quoted, invalid UTF-8 replaced."""
    text = data.decode("utf-8", errors="replace")
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\t":
            out.append("\\t")
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append("\\u{%x}" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def _show(value):
    """A value through whatever printer applies to it."""
    try:
        return value.format_string()
    except gdb.error:
        return str(value)


def _vec_parts(vec):
    inner = _field(_field(vec, "buf_"), "inner")
    return inner["ptr"], int(inner["cap"]), int(vec["len_"])


class TextPrinter:
    """Text held as (pointer, length): shown quoted."""

    def __init__(self, ptr, length):
        self.ptr, self.length = ptr, length

    def to_string(self):
        try:
            return _quoted(_bytes(self.ptr, self.length))
        except gdb.MemoryError:
            return "<unreadable text at %#x, %d bytes>" % (int(self.ptr), self.length)


def str_printer(val):
    return TextPrinter(val["ptr"], int(val["len"]))


def slice_text_printer(slice_value):
    return TextPrinter(slice_value["ptr"], int(slice_value["len"]))


def string_printer(val):
    ptr, _, length = _vec_parts(_field(val, "vec_"))
    return TextPrinter(ptr, length)


def c_str_printer(val):
    # The bytes include the NUL; Debug shows them without it.
    b = val["bytes_"]
    return TextPrinter(b["ptr"], max(int(b["len"]) - 1, 0))


def c_string_printer(val):
    return TextPrinter(val["ptr_"], max(int(val["len_"]) - 1, 0))


def os_str_printer(val):
    return slice_text_printer(_field(val["inner_"], "inner"))


def os_string_printer(val):
    ptr, _, length = _vec_parts(_field(val["inner_"], "inner"))
    return TextPrinter(ptr, length)


def path_printer(val):
    return slice_text_printer(val["inner_"])


def path_buf_printer(val):
    return os_string_printer(val["inner_"])


class VecPrinter:
    def __init__(self, val):
        self.ptr, self.cap, self.len = _vec_parts(val)
        self.elem = val.type.strip_typedefs().template_argument(0)

    def to_string(self):
        return "Vec(len %d, cap %d)" % (self.len, self.cap)

    def children(self):
        base = self.ptr.cast(self.elem.pointer())
        for i in range(self.len):
            yield "[%d]" % i, (base + i).dereference()

    def display_hint(self):
        return "array"


class OptionPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        if not bool(self.val["some_"]):
            return "None"
        return "Some(%s)" % _show(self.val["value_"])


class ResultPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        if bool(self.val["ok_"]):
            return "Ok(%s)" % _show(self.val["value_"])
        return "Err(%s)" % _show(self.val["error_"])


class DurationPrinter:
    """The Debug form: the largest unit that keeps a whole part, trailing zeros dropped."""

    def __init__(self, val):
        self.secs, self.nanos = int(val["secs"]), int(val["nanos"])

    def to_string(self):
        if self.secs > 0:
            return _decimal(self.secs, self.nanos, 9) + "s"
        if self.nanos >= 1000000:
            return _decimal(self.nanos // 1000000, self.nanos % 1000000, 6) + "ms"
        if self.nanos >= 1000:
            return _decimal(self.nanos // 1000, self.nanos % 1000, 3) + "\u00b5s"
        return "%dns" % self.nanos


def _decimal(whole, fraction, digits):
    if fraction == 0:
        return str(whole)
    return "%d.%s" % (whole, ("%0*d" % (digits, fraction)).rstrip("0"))


def _enumerator(type_name, number):
    """The name of an enumerator of a scoped enumeration, from the debug information."""
    try:
        named = gdb.Value(number).cast(gdb.lookup_type(type_name))
        return str(named).rsplit("::", 1)[-1]
    except gdb.error:
        return str(number)


ERROR_KIND = "quon::std::io::error::ErrorKind"


class IoErrorPrinter:
    # The tags of the two-word error: Os, Simple, SimpleMessage, Custom.
    def __init__(self, val):
        self.val = val

    def to_string(self):
        tag = int(self.val["tag_"])
        payload = self.val["payload_"]
        if tag == 0:
            code = int(payload["code"])
            return "Os { code: %d, message: %s }" % (code, _quoted(os.strerror(code).encode()))
        if tag == 1:
            return "Kind(%s)" % _enumerator(ERROR_KIND, int(payload["kind"]) & 0xFF)
        if tag == 2:
            message = payload["message"].dereference()
            return 'Error { kind: %s, message: %s }' % (
                _enumerator(ERROR_KIND, int(message["kind"])),
                slice_text_printer(message["message"]).to_string())
        if tag == 3:
            custom = payload["custom"].dereference()
            return "Custom { kind: %s, error: %s }" % (
                _enumerator(ERROR_KIND, int(custom["kind"])), _custom_object(custom["error"]))
        return "<io::Error with tag %d>" % tag


def _custom_object(box):
    """The error object of a Custom error: its text where it is the library's string error."""
    ref = _field(box, "ref_")
    data, table = ref["data"], ref["vtable"]
    symbol = gdb.execute("info symbol %d" % int(table), to_string=True)
    if "StringError" in symbol or "STRING_ERROR" in symbol:
        try:
            string_type = gdb.lookup_type("quon::alloc::string::String")
            return string_printer(data.cast(string_type.pointer()).dereference()).to_string()
        except gdb.error:
            pass
    return "<error object at %#x>" % int(data)


class ThreadPrinter:
    def __init__(self, val):
        self.ptr = val["ptr_"]

    def to_string(self):
        if int(self.ptr) == 0:
            return "Thread(moved out)"
        inner = self.ptr.dereference()["inner"]
        ident = int(inner["id"]["value"])
        name_ptr, name_len = inner["name"], int(inner["name_len"])
        if int(name_ptr) != 0:
            name = "Some(%s)" % TextPrinter(name_ptr, max(name_len - 1, 0)).to_string()
        elif _is_main_thread(ident):
            name = 'Some("main")'
        else:
            name = "None"
        return "Thread { id: ThreadId(%d), name: %s }" % (ident, name)


def _is_main_thread(ident):
    # The main thread's name is not stored: the library derives it from the id it recorded
    # at start-up.
    try:
        main = gdb.parse_and_eval("quon::std::thread::MAIN_THREAD_ID")
        return int(main["_M_i"]) == ident
    except gdb.error:
        return False


def build_printers():
    pp = gdb.printing.RegexpCollectionPrettyPrinter("quonstd")
    add = pp.add_printer
    add("Str", r"^quon::core::str::Str$", str_printer)
    add("String", r"^quon::alloc::string::String$", string_printer)
    add("Vec", r"^quon::alloc::vec::Vec<.*>$", VecPrinter)
    add("Option", r"^quon::core::option::Option<.*>$", OptionPrinter)
    add("Result", r"^quon::core::result::Result<.*>$", ResultPrinter)
    add("CStr", r"^quon::core::ffi::c_str::CStr$", c_str_printer)
    add("CString", r"^quon::alloc::ffi::c_str::CString$", c_string_printer)
    add("OsStr", r"^quon::std::ffi::os_str::OsStr$", os_str_printer)
    add("OsString", r"^quon::std::ffi::os_str::OsString$", os_string_printer)
    add("Path", r"^quon::std::path::Path$", path_printer)
    add("PathBuf", r"^quon::std::path::PathBuf$", path_buf_printer)
    add("Duration", r"^quon::core::time::Duration$", DurationPrinter)
    add("io::Error", r"^quon::std::io::error::Error$", IoErrorPrinter)
    add("Thread", r"^quon::std::thread::thread::Thread$", ThreadPrinter)
    return pp


gdb.printing.register_pretty_printer(gdb.current_objfile(), build_printers(), replace=True)
