// bookpick: the Bible book picker. The 66 books, named in Chinese, in a picklist of a
// full-screen frame; Up, Down, Page Up, Page Down, the scroll buttons and the slider move
// through them, the selected name shown above the list; Enter or a click on a row picks the
// book, whose name then stays in a box near the bottom of the screen. "Easy Out", or
// Ctrl+Break, ends the program with "BYE...".
//
// Headless, e.g.: bookpick --headless --script=FILE (see --help for the host options)
#include "app/BookpickMain.h"
#include "host/HostMain.h"

int main(int argc, char** argv) {
  return pane::HostMain(argc, argv, [] { pane::BookpickMain(); });
}
