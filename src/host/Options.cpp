/*
 * Turns the command line into a ParsedOptions, and a machine configuration back into option text.
 * ParseHostOptions splits each argument into name and value and hands them to Parser::Apply, which
 * stores the setting or returns an error text; an empty text means success. Rules that involve
 * several options wait for Parser::Finish, after the last argument. The first error ends parsing
 * with one line on err and an empty result, and a request for help also gives an empty result, but
 * with status 0. A new machine option needs its name in the parser's lists, a branch in Apply, a
 * line in HostUsage and a term in MachineOptionsText.
 */
#include "host/Options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "host/Script.h"
#include "platform/dos/DosKernel.h"

namespace pane {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMaxXmsKB = 65535;         // what the XMS driver's 16-bit KB counts can say
constexpr uint32_t kMaxEmsKB = 32768;         // 2048 pages of 16 KB
constexpr uint32_t kMaxUmbKB = 96;            // C800h..DFFFh
constexpr uint32_t kMaxDiskFreeKB = 2097152;  // 2 GB, the most DOS reports
constexpr uint32_t kMaxScale = 16;            // 11520 pixels wide at 720: beyond any screen

struct AdapterName {
  const char* name;
  AdapterKind kind;
};
// Serves both directions: the parser looks names up here and MachineOptionsText writes them from
// here, so what is written can be read back. Names must be lower case and free of commas, because
// the parser lowers its input and splits it at the comma.
constexpr AdapterName kAdapters[] = {
    {"vga", AdapterKind::VGA},         {"ega", AdapterKind::EGA},
    {"cga", AdapterKind::CGA},         {"mcga", AdapterKind::MCGA},
    {"herc", AdapterKind::Hercules},   {"hercplus", AdapterKind::HerculesPlus},
    {"incolor", AdapterKind::InColor}, {"mda", AdapterKind::MDA},
};

// Which display controller an adapter answers at: two adapters cannot share one.
int ControllerOf(AdapterKind k) {
  // The numbers only need to differ between controllers. "vga,cga" gives 2 and 2 and is refused,
  // "vga,mda" gives 2 and 1 and passes; 0 stands for no fixed controller and conflicts with
  // nothing.
  switch (k) {
    case AdapterKind::MDA:
    case AdapterKind::Hercules:
    case AdapterKind::HerculesPlus:
    case AdapterKind::InColor:
      return 1;  // 3B4h
    case AdapterKind::CGA:
    case AdapterKind::MCGA:
    case AdapterKind::VGA:
      return 2;  // 3D4h
    default:
      return 0;  // EGA: either, as its switches set it
  }
}

// Changes ASCII letters only, so the result does not depend on the host's locale.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

class Parser {
 public:
  // Keeps a reference, so the ParsedOptions must outlive the parser. Settings are written as they
  // are read, and after an error the target may be partly filled; ParseHostOptions then returns
  // nothing instead of it.
  explicit Parser(ParsedOptions& o) : o_(o) {}

  // One option with its value (when it takes one); an error text, or "" when it is good.
  std::string Apply(const std::string& name, const std::optional<std::string>& value);
  // To be called once, after the last option: its checks and defaults depend on the whole command
  // line, not on the order of the options.
  std::string Finish();
  bool help = false;

  // Decides whether ParseHostOptions may take the following argument as the value. A name listed
  // here or in Known but without a branch in Apply would be accepted and do nothing.
  static bool TakesValue(const std::string& name) {
    for (const char* n : {"conventional", "drive", "env", "clock", "adapter", "xms", "ems", "umb",
                          "disk-free", "script", "screenshot", "record", "scale"})
      if (name == n) return true;
    return false;
  }
  static bool Known(const std::string& name) {
    if (TakesValue(name)) return true;
    for (const char* n :
         {"svga", "no-mouse", "mouse-iret", "headless", "nearest", "fullscreen", "help"})
      if (name == n) return true;
    return false;
  }

 private:
  // Both bounds are inclusive, and out is written only when the number is good.
  std::string Number(const std::string& name, const std::string& v, uint32_t lo, uint32_t hi,
                     uint32_t& out);
  std::string Drive(const std::string& v);
  std::string Env(const std::string& v);
  std::string Adapter(const std::string& v);

  ParsedOptions& o_;
  // Tells an explicit --clock=real from the default, which Finish may replace with the virtual
  // clock.
  bool clockGiven_ = false;
  // Held back until Finish, which can then see both flags and refuse the pair in either order.
  bool noMouse_ = false, mouseIret_ = false;
};

std::string Parser::Number(const std::string& name, const std::string& v, uint32_t lo, uint32_t hi,
                           uint32_t& out) {
  // Read in 64 bits so that a number just too large for 32, such as 4294967296, gets the message
  // with the allowed range.
  uint64_t n = 0;
  const char* end = v.data() + v.size();
  const auto [p, ec] = std::from_chars(v.data(), end, n);
  // The whole text must be digits: "640k" stops before the k, so p is not the end, and a sign or a
  // leading space fails at once.
  if (v.empty() || ec != std::errc() || p != end)
    return "--" + name + "=" + v + (name == "scale" ? ": not a whole number" : ": not a number of KB");
  if (n < lo || n > hi)
    return "--" + name + "=" + v + ": must be " + std::to_string(lo) + ".." + std::to_string(hi);
  out = uint32_t(n);
  return {};
}

std::string Parser::Drive(const std::string& v) {
  // The shortest good value has three characters, such as "C:." for the current directory; "C:"
  // alone names no directory.
  if (v.size() < 3 || v[1] != ':' || !std::isalpha(static_cast<unsigned char>(v[0])))
    return "--drive=" + v + ": give a drive letter, a colon and a host directory (--drive=C:DIR)";
  const char letter = char(std::toupper(static_cast<unsigned char>(v[0])));
  const std::string dir = v.substr(2);
  std::error_code ec;
  if (!fs::is_directory(dir, ec))
    return "--drive=" + v + ": " + dir + " is not an existing directory";
  // Makes the path absolute and resolves symbolic links, so that Finish can compare it with the
  // directory of a recording.
  const fs::path real = fs::canonical(dir, ec);
  if (ec) return "--drive=" + v + ": " + dir + " cannot be used (" + ec.message() + ")";
  // The letter is already upper case, so c: and C: count as the same drive.
  for (const DriveMapping& d : o_.config.drives)
    if (d.letter == letter) return "--drive=" + v + ": drive " + letter + ": is given twice";
  o_.config.drives.push_back({letter, real.string()});
  return {};
}

std::string Parser::Env(const std::string& v) {
  // Splits at the first equals sign, so "A=B=C" sets A to "B=C". An empty value is accepted here,
  // an empty name is not.
  const std::size_t eq = v.find('=');
  if (eq == std::string::npos || eq == 0)
    return "--env " + v + ": give NAME=VALUE (an empty VALUE removes the variable)";
  const std::string name = v.substr(0, eq), value = v.substr(eq + 1);
  for (const char c : name)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
      return "--env " + v + ": the name may hold only visible ASCII characters";
  // Unlike the name, the value may hold spaces and bytes from 0x80 up.
  for (const char c : value)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return "--env " + v + ": the value may not hold control characters";
  // Appends without looking for the name, so a repeated variable stays in the list twice, in the
  // order given.
  o_.config.env.emplace_back(name, value);
  return {};
}

std::string Parser::Adapter(const std::string& v) {
  const std::string l = Lower(v);
  const std::size_t comma = l.find(',');
  auto kind = [](std::string_view n, AdapterKind& k) {
    for (const AdapterName& a : kAdapters)
      if (n == a.name) {
        k = a.kind;
        return true;
      }
    return false;
  };
  AdapterKind first = AdapterKind::None, second = AdapterKind::None;
  const std::string_view a = std::string_view(l).substr(0, comma);
  const std::string_view b =
      comma == std::string::npos ? std::string_view() : std::string_view(l).substr(comma + 1);
  // With a comma present the second name must be in the table too: "vga," fails on the empty name,
  // and "vga,mda,cga" fails because the rest, "mda,cga", is looked up as one name.
  if (!kind(a, first) || (comma != std::string::npos && !kind(b, second)))
    return "--adapter=" + v +
           ": adapters are vga, ega, cga, mcga, herc, hercplus, incolor, mda (a second one after a "
           "comma)";
  if (second != AdapterKind::None) {
    if (second == first) return "--adapter=" + v + ": the same adapter twice";
    const int c = ControllerOf(first);
    if (c && c == ControllerOf(second))
      return "--adapter=" + v + ": both adapters would answer at the same display controller";
  }
  // Both fields are set only after every check has passed; without a comma the second one is None.
  o_.config.adapter = first;
  o_.config.secondAdapter = second;
  return {};
}

std::string Parser::Apply(const std::string& name, const std::optional<std::string>& value) {
  const std::string v = value.value_or("");
  if (name == "conventional") return Number(name, v, 64, 640, o_.config.conventionalKB);
  if (name == "xms") return Number(name, v, 0, kMaxXmsKB, o_.config.xmsKB);
  if (name == "umb") return Number(name, v, 0, kMaxUmbKB, o_.config.umbKB);
  if (name == "ems") {
    if (auto e = Number(name, v, 0, kMaxEmsKB, o_.config.emsKB); !e.empty()) return e;
    // 40 leaves a remainder of 8 and is refused, while 48 makes three pages. The range check alone
    // would let both through.
    if (o_.config.emsKB % 16) return "--ems=" + v + ": expanded memory comes in pages of 16 KB";
    return {};
  }
  if (name == "disk-free") {
    // Goes through a local because the setting is optional: once assigned, even 0 is a limit that
    // was asked for, distinct from none given.
    uint32_t kb = 0;
    if (auto e = Number(name, v, 0, kMaxDiskFreeKB, kb); !e.empty()) return e;
    o_.config.diskFreeKB = kb;
    return {};
  }
  if (name == "scale") {
    uint32_t n = 0;
    if (auto e = Number(name, v, 1, kMaxScale, n); !e.empty()) return e;
    o_.host.scale = int(n);
    return {};
  }
  if (name == "drive") return Drive(v);
  if (name == "env") return Env(v);
  if (name == "adapter") return Adapter(v);
  if (name == "clock") {
    const std::string l = Lower(v);
    if (l == "real")
      o_.config.clock = ClockMode::Real;
    else if (l == "virtual")
      o_.config.clock = ClockMode::Virtual;
    else
      return "--clock=" + v + ": the clock is real or virtual";
    clockGiven_ = true;
    return {};
  }
  if (name == "script") {
    // A file, or a stream: a pipe, /dev/stdin, a process substitution's /dev/fd/N.
    struct stat st {};
    // Only directories are ruled out by type, so pipes and devices pass. Nothing is read here, as
    // what is taken from a pipe could not be read again.
    if (v.empty() || stat(v.c_str(), &st) != 0 || S_ISDIR(st.st_mode) ||
        access(v.c_str(), R_OK) != 0)
      return "--script=" + v + ": not a readable file";
    o_.host.script = v;
    return {};
  }
  if (name == "screenshot") {
    if (const std::string why = ScreenshotNameProblem(v); !why.empty())
      return "--screenshot=" + v + ": " + why;
    o_.host.screenshot = v;
    return {};
  }
  if (name == "record") {
    // The error_code forms: a name the host cannot even look up (too long, say) is an error
    // to report, not an exception.
    std::error_code ec;
    if (v.empty() || fs::is_directory(v, ec))
      return "--record=" + v + ": give the name of a file to write";
    // A bare file name has an empty parent, which stands for the current directory and needs no
    // check. For "out/run.txt" the directory "out" must exist already.
    const fs::path parent = fs::path(v).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec))
      return "--record=" + v + ": " + parent.string() +
             " is not an existing directory";
    o_.host.record = v;
    return {};
  }
  if (name == "svga")
    o_.config.extendedVga = true;
  else if (name == "no-mouse")
    noMouse_ = true;
  else if (name == "mouse-iret")
    mouseIret_ = true;
  else if (name == "headless")
    o_.host.headless = true;
  else if (name == "nearest")
    o_.host.nearest = true;
  else if (name == "fullscreen")
    o_.host.fullscreen = true;
  else if (name == "help")
    help = true;
  return {};
}

std::string Parser::Finish() {
  if (noMouse_ && mouseIret_) return "--no-mouse and --mouse-iret cannot go together";
  if (noMouse_) o_.config.mouse = MousePresence::NoDriver;
  if (mouseIret_) o_.config.mouse = MousePresence::IretVector;
  // Applies only when no clock was named: --headless with --clock=real keeps the real clock.
  if (o_.host.headless && !clockGiven_) o_.config.clock = ClockMode::Virtual;
  if (!o_.host.headless && (!o_.host.script.empty() || !o_.host.screenshot.empty()))
    return "--script and --screenshot need --headless";
  if (!o_.host.record.empty()) {
    if (o_.host.headless) return "--record is for the window (a headless run follows its script)";
    if (clockGiven_ && o_.config.clock == ClockMode::Real)
      return "--record runs the machine on the virtual clock, paced by real time, so that the "
             "session replays exactly; leave out --clock=real";
    o_.config.clock = ClockMode::Virtual;
    // The recording stays out of the DOS program's drives.
    std::error_code ec;
    const fs::path parent = fs::path(o_.host.record).parent_path();
    // Resolved like the drives' directories, so that a link or a relative path does not hide that
    // both are the same place.
    const fs::path where = fs::canonical(parent.empty() ? fs::path(".") : parent, ec);
    for (const DriveMapping& d : o_.config.drives) {
      const std::string root = fs::path(d.hostDir).string();
      const std::string w = where.string();
      // The added slash makes the prefix end at a whole directory name: /home/ab does not count as
      // lying under /home/a.
      if (!ec && (w == root || w.rfind(root + "/", 0) == 0))
        return "--record=" + o_.host.record + ": lies on drive " + d.letter +
               ": of the program; write the recording elsewhere";
    }
  }
  // Measured once all variables are known, since a later --env can add to the environment or
  // remove from it.
  const std::size_t env = EnvironmentSize(o_.config);
  if (env > kEnvironmentCapacity)
    return "the environment would take " + std::to_string(env) + " bytes; DOS holds at most " +
           std::to_string(kEnvironmentCapacity);
  return {};
}

}  // namespace

// The ranges and defaults in this text are written by hand; a change to the limits above or to the
// adapter table has to be repeated here.
std::string HostUsage(std::string_view program) {
  std::string u = "Usage: " + std::string(program) + " [options]\n";
  u +=
      "Runs the DOS program on a simulated PC. The program itself takes no arguments; these\n"
      "options choose the machine it runs on and how it is shown.\n"
      "\n"
      "The machine:\n"
      "  --conventional=KB     conventional memory, 64..640 (default 640)\n"
      "  --xms=KB              extended memory through an XMS driver, 0..65535; 0: no driver\n"
      "                        (default 4096)\n"
      "  --ems=KB              expanded memory through an EMS driver, 0..32768 in steps of 16;\n"
      "                        0: no driver (default 0)\n"
      "  --umb=KB              upper memory blocks, 0..96 (default 0)\n"
      "  --adapter=A[,B]       display adapter, and a second one after a comma: vga, ega, cga,\n"
      "                        mcga, herc, hercplus, incolor, mda (default vga)\n"
      "  --svga                an extended VGA with the 800x600, 800x564 and 752x564 modes\n"
      "  --no-mouse            no mouse driver (vector 33h empty)\n"
      "  --mouse-iret          no mouse driver, vector 33h at an IRET\n"
      "  --drive=L:DIR         drive L: on the host directory DIR (repeatable; default: C: on a\n"
      "                        fresh private directory, removed after the run)\n"
      "  --disk-free=KB        every drive reports at most this much free space, 0..2097152\n"
      "  --env NAME=VALUE      set a DOS environment variable (repeatable; also --env=NAME=VALUE;\n"
      "                        an empty VALUE removes it). Defaults: COMSPEC, PATH=C:\\DOS;C:\\,\n"
      "                        TMP=C:\\TEMP\n"
      "  --clock=real|virtual  the host's clock, or a virtual one that replays exactly\n"
      "                        (default real; virtual with --headless)\n"
      "\n"
      "The host:\n"
      "  --headless            no window: virtual clock, input from --script\n"
      "  --script=FILE         input script (with --headless)\n"
      "  --screenshot=FILE.png PNG of the screen at the end of the run (with --headless)\n"
      "  --record=FILE         write the window session as a headless script that replays it\n"
      "                        (runs the machine on the virtual clock, paced by real time)\n"
      "  --nearest             plain nearest-neighbour scaling in the window\n"
      "  --fullscreen          the window starts in full screen\n"
      "  --scale=N             the window's first size: N times the screen's 4:3 size, 1..16\n"
      "                        (default: the largest that fits three quarters of the screen)\n"
      "  --help                this text\n";
  return u;
}

namespace {
std::string ShellQuoted(const std::string& s) {
  bool plain = !s.empty();
  for (const char c : s)
    plain &= std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-_=:/.,+@%").find(c) != std::string_view::npos;
  if (plain) return s;
  std::string q = "'";
  // Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an
  // escaped quote and opens them again: it's becomes 'it'\''s'.
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
}  // namespace

// The order is fixed and the memory sizes are written even at their defaults, so equal
// configurations give equal text. HostMainWith compares this text with the one stored in a
// recording; a change of format would make earlier recordings draw its warning.
std::string MachineOptionsText(const MachineConfig& c) {
  std::string adapter;
  for (const AdapterName& a : kAdapters) {
    if (a.kind == c.adapter) adapter = a.name;
  }
  for (const AdapterName& a : kAdapters)
    if (c.secondAdapter != AdapterKind::None && a.kind == c.secondAdapter) adapter += std::string(",") + a.name;
  std::string t = "--adapter=" + adapter + " --conventional=" + std::to_string(c.conventionalKB) +
                  " --xms=" + std::to_string(c.xmsKB) + " --ems=" + std::to_string(c.emsKB) +
                  " --umb=" + std::to_string(c.umbKB);
  if (c.extendedVga) t += " --svga";
  if (c.mouse == MousePresence::NoDriver) t += " --no-mouse";
  if (c.mouse == MousePresence::IretVector) t += " --mouse-iret";
  // Tests whether a limit was given, not its value, so a limit of 0 is written too.
  if (c.diskFreeKB) t += " --disk-free=" + std::to_string(*c.diskFreeKB);
  for (const DriveMapping& d : c.drives)
    t += " " + ShellQuoted("--drive=" + std::string(1, d.letter) + ":" + d.hostDir);
  // Uses the form with an equals sign, which keeps option, name and value in one quoted word. An
  // empty value is written as well, so the removal of a variable is replayed.
  for (const auto& [name, value] : c.env) t += " " + ShellQuoted("--env=" + name + "=" + value);
  return t;
}

std::optional<ParsedOptions> ParseHostOptions(int argc, const char* const* argv, std::ostream& out,
                                              std::ostream& err, int& status) {
  const std::string program =
      argc > 0 && argv && argv[0] ? fs::path(argv[0]).filename().string() : std::string("pane");
  ParsedOptions o;
  Parser p(o);
  auto bad = [&](const std::string& why) -> std::optional<ParsedOptions> {
    // One line, with what the user typed escaped: the whole usage would scroll the reason
    // away, and a control character could work on the terminal.
    err << program << ": " << EscapedForMessage(why) << "; try --help\n";
    status = kBadOptionsStatus;
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    if (arg == "-h") {
      // Only noted here, so the remaining arguments are still checked: --help followed by an
      // unknown option reports the error. The checks in Finish are skipped when help is shown.
      p.help = true;
      continue;
    }
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0)
      return bad("unexpected argument \"" + arg + "\": the DOS program takes no arguments");
    const std::size_t eq = arg.find('=');
    // For "--xms=512" the equals sign is at 5, so 3 characters from position 2 give "xms". Later
    // equals signs stay in the value, as --env=NAME=VALUE needs.
    const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    if (!Parser::Known(name)) return bad("unknown option \"" + arg + "\"");
    std::optional<std::string> value;
    if (eq != std::string::npos) value = arg.substr(eq + 1);
    if (Parser::TakesValue(name)) {
      // "--xms=" has a value, an empty one, and is left for Apply to judge. Without an equals sign
      // the next argument is taken whatever it looks like: "--script --headless" looks for a file
      // named "--headless".
      if (!value) {
        if (i + 1 >= argc || !argv[i + 1]) return bad("--" + name + " needs a value");
        value = argv[++i];
      }
    } else if (value) {
      return bad("--" + name + " takes no value");
    }
    if (const std::string why = p.Apply(name, value); !why.empty()) return bad(why);
  }
  if (p.help) {
    out << HostUsage(program);
    status = 0;
    return std::nullopt;
  }
  if (const std::string why = p.Finish(); !why.empty()) return bad(why);
  status = 0;
  return o;
}

// Sends the help text to standard output, while errors go to the stream given.
std::optional<ParsedOptions> ParseHostOptions(int argc, const char* const* argv, std::ostream& err,
                                              int& status) {
  return ParseHostOptions(argc, argv, std::cout, err, status);
}

}  // namespace pane
