// Compiled by the layer tests against one layer's include tree: with PROBE_HEADER a header
// the layer may use it must build, with a header of a higher layer or the host it must not.
#include PROBE_HEADER

int main() { return 0; }
