// manpage: fills a manual page template with the options a program's --help prints, so the
// page and --help never differ.
//   PROGRAM --help | manpage TEMPLATE VERSION > PAGE.1
// The template is roff; its line "%OPTIONS%" becomes the help text and "%VERSION%" anywhere
// becomes VERSION. In the help, the "Usage:" line is left out (the template has a synopsis),
// a line ending in ":" at the margin heads a subsection, "  --option  text" starts an
// option's entry, a deeper indented line goes on with the entry above it, and other lines
// are plain text.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Escapes text for roff: backslashes, and every hyphen of a word that starts with one (an
// option such as "--no-mouse") as a minus, so the page shows the option as typed and it can
// be copied from there; a hyphen inside a plain word stays a hyphen.
std::string Escape(std::string_view text) {
  std::string out;
  bool option = false;  // in a word that started with a hyphen
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char before = i == 0 ? ' ' : text[i - 1];
    if (c == '-' && (before == ' ' || before == '(' || before == '[')) option = true;
    if (c == ' ' || c == ')' || c == ',' || c == ';') option = false;
    if (c == '\\')
      out += "\\e";
    else if (c == '-' && option)
      out += "\\-";
    else
      out += c;
  }
  // A line that starts with a dot or an apostrophe would be read as a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\''))
    out.insert(0, "\\&");
  return out;
}

// "--name=ARG" or "--name ARG" as bold name and italic argument.
std::string OptionTag(std::string_view tag) {
  const std::size_t cut = tag.find_first_of("= ");
  std::string out = "\\fB" + Escape(tag.substr(0, cut)) + "\\fR";
  if (cut != std::string_view::npos)
    out += Escape(tag.substr(cut, 1)) + "\\fI" + Escape(tag.substr(cut + 1)) + "\\fR";
  return out;
}

std::string Trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

std::string OptionsFromHelp(std::istream& help) {
  std::ostringstream out;
  std::string line;
  bool inEntry = false;  // the last line belonged to an option's entry
  bool paragraph = false;  // plain text is being written
  while (std::getline(help, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) {
      if (paragraph) out << ".PP\n";
      paragraph = inEntry = false;
      continue;
    }
    if (indent == 0 && line.rfind("Usage:", 0) == 0) continue;
    if (indent == 0 && line.back() == ':') {
      out << ".SS \"" << Escape(line.substr(0, line.size() - 1)) << "\"\n";
      paragraph = inEntry = false;
    } else if (indent > 0 && indent <= 4 && line[indent] == '-') {
      // The tag ends at the first run of two spaces, or where a long tag meets its text.
      std::size_t gap = line.find("  ", indent);
      std::string tag = line.substr(indent, gap == std::string::npos ? std::string::npos : gap - indent);
      std::string text = gap == std::string::npos ? std::string() : Trim(line.substr(gap));
      if (gap == std::string::npos) {
        const std::size_t space = line.find(' ', indent);
        if (space != std::string::npos && line.compare(indent, 2, "--") == 0 &&
            line.find('=', indent) < space) {
          tag = line.substr(indent, space - indent);
          text = Trim(line.substr(space));
        }
      }
      out << ".TP\n" << OptionTag(tag) << "\n";
      if (!text.empty()) out << Escape(text) << "\n";
      inEntry = true;
      paragraph = false;
    } else if (inEntry) {
      out << Escape(Trim(line)) << "\n";
    } else {
      out << Escape(Trim(line)) << "\n";
      paragraph = true;
    }
  }
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: PROGRAM --help | manpage TEMPLATE VERSION > PAGE.1\n");
    return 2;
  }
  std::ifstream tmpl(argv[1]);
  if (!tmpl) {
    std::fprintf(stderr, "manpage: cannot read the template %s\n", argv[1]);
    return 1;
  }
  const std::string options = OptionsFromHelp(std::cin);
  if (options.find(".TP\n") == std::string::npos) {
    std::fprintf(stderr, "manpage: the help text on the input names no option\n");
    return 1;
  }
  const std::string version = argv[2];
  std::string line;
  while (std::getline(tmpl, line)) {
    if (line == "%OPTIONS%") {
      std::cout << options;
      continue;
    }
    for (std::size_t at; (at = line.find("%VERSION%")) != std::string::npos;)
      line.replace(at, 9, version);
    std::cout << line << "\n";
  }
  return std::cout.good() ? 0 : 1;
}
