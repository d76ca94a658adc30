// BibleTypes: the name languages (`lang`) and the books of the Bible (`Tbn`, COVER then
// GENESIS..REVELATION with their fixed ordinals 0..66). Both are plain enums so that the
// name tables index naturally as bbname[b][l] and loops run over ordinals.
#pragma once

#include <cstdint>

namespace pane {

enum lang : uint8_t { none = 0, english = 1, chinese = 2, pinyin = 3, greek = 4 };

enum Tbn : uint8_t {
  COVER = 0,
  GENESIS,
  EXODUS,
  LEVITICUS,
  NUMBERS,
  DEUTERONOMY,
  JOSHUA,
  JUDGES,
  RUTH,
  ISAMUEL,
  IISAMUEL,
  IKINGS,
  IIKINGS,
  ICHRONICLES,
  IICHRONICLES,
  EZRA,
  NEHEMIAH,
  ESTHER,
  JOB,
  PSALMS,
  PROVERBS,
  ECCLESIASTES,
  SONGOFSOLOMON,
  ISAIAH,
  JEREMIAH,
  LAMENTATIONS,
  EZEKIEL,
  DANIEL,
  HOSEA,
  JOEL,
  AMOS,
  OBADIAH,
  JONAH,
  MICAH,
  NAHUM,
  HABAKKUK,
  ZEPHANIAH,
  HAGGAI,
  ZECHARIAH,
  MALACHI,  // 39
  MATTHEW,  // 40
  Mark,     // spelled this way on purpose
  LUKE,
  JOHN,
  ACTS,
  ROMANS,
  ICORINTHIANS,
  IICORINTHIANS,
  GALATIANS,
  EPHESIANS,
  PHILIPPIANS,
  COLOSSIANS,
  ITHESSALONIANS,
  IITHESSALONIANS,
  ITIMOTHY,
  IITIMOTHY,
  TITUS,
  PHILEMON,
  HEBREWS,
  JAMES,
  IPETER,
  IIPETER,
  IJOHN,
  IIJOHN,
  IIIJOHN,
  JUDE,
  REVELATION  // 66
};

static_assert(MALACHI == 39 && MATTHEW == 40 && Mark == 41 && REVELATION == 66);

}  // namespace pane
